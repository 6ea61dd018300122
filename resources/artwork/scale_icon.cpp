// SPDX-License-Identifier: MIT
// Writes the application icon at the sizes desktops ask for, from the 32 × 32 original:
//   scale_icon <icon.png> <output folder> <size>...  →  <output folder>/<size>x<size>/prefixbook.png
// The icon is drawn pixel by pixel in 16 colours: whole multiples keep its pixels square and
// sharp; other sizes are smoothed rather than given pixels of uneven widths.
#include <QDir>
#include <QImage>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: scale_icon <icon.png> <output folder> <size>...\n");
        return 2;
    }
    const QImage original = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (original.isNull()) {
        std::fprintf(stderr, "scale_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "scale_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        const Qt::TransformationMode mode =
            size % original.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QString folder = u"%1x%1"_s.arg(size);
        output.mkpath(folder);
        const QString file = output.filePath(folder + u"/prefixbook.png"_s);
        if (!original.scaled(size, size, Qt::IgnoreAspectRatio, mode).save(file)) {
            std::fprintf(stderr, "scale_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
