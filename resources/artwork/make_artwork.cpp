// SPDX-License-Identifier: MIT
// Draws the window's logo (172 × 99, 256 colours) and the application icon (32 × 32, the 16
// VGA colours) and writes them as palette PNGs: make_artwork <resources folder>.
#include <QGuiApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Land masses as rough outlines on a unit disc (x, y in -1..1), enough to read as a globe.
QPainterPath landMasses()
{
    QPainterPath land;
    // Five outlines in the disc's coordinates, with y growing downward as on screen, so negative y
    // is the top of the globe.
    const QList<QList<QPointF>> shapes = {
        {{-0.62, -0.55},
         {-0.30, -0.72},
         {-0.05, -0.60},
         {-0.12, -0.38},
         {-0.30, -0.22},
         {-0.22, 0.02},
         {-0.38, 0.10},
         {-0.55, -0.12},
         {-0.70, -0.30}},
        {{-0.28, 0.18}, {-0.08, 0.22}, {-0.02, 0.45}, {-0.15, 0.78}, {-0.30, 0.62}, {-0.36, 0.38}},
        {{0.18, -0.70}, {0.55, -0.62}, {0.80, -0.40}, {0.72, -0.12}, {0.48, -0.05}, {0.30, -0.18}, {0.12, -0.35}},
        {{0.25, 0.05}, {0.48, 0.10}, {0.52, 0.38}, {0.38, 0.62}, {0.22, 0.40}},
        {{0.62, 0.42}, {0.80, 0.45}, {0.78, 0.60}, {0.62, 0.58}},
    };
    for (const auto &shape : shapes) {
        QPolygonF polygon(shape);
        // Repeating the first point closes each outline, and each shape becomes its own closed
        // subpath of land.
        polygon << shape.first();
        land.addPolygon(polygon);
        land.closeSubpath();
    }
    return land;
}

// Paints a globe filling box by mapping the unit disc onto it: sea, clipped land, a grid of
// meridians and parallels, and a rim.
void drawGlobe(QPainter &p, const QRectF &box, bool smooth)
{
    p.save();
    // The box becomes the unit disc. For the logo's box 5,14,70,70, the centre is 40,49 and the
    // scale is 35, so x = 1 falls on pixel 75.
    p.translate(box.center());
    p.scale(box.width() / 2, box.height() / 2);
    // The gradient's centre sits up and to the left of the middle, and its radius of 1.4 reaches
    // past the far rim.
    QRadialGradient sea(QPointF(-0.35, -0.35), 1.4);
    sea.setColorAt(0.0, QColor(120, 190, 255));
    sea.setColorAt(1.0, QColor(0, 40, 140));
    p.setPen(Qt::NoPen);
    // Without smooth, flat colours replace the gradient here and the tinted grid and rim below.
    p.setBrush(smooth ? QBrush(sea) : QBrush(QColor(0, 0, 170)));
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.setBrush(smooth ? QColor(60, 170, 70) : QColor(0, 170, 0));
    QPainterPath disc;
    disc.addEllipse(QPointF(0, 0), 1.0, 1.0);
    // Clipping to the disc keeps any outline that strays past radius 1 inside the globe.
    p.drawPath(landMasses().intersected(disc));
    QPen grid(smooth ? QColor(255, 255, 255, 110) : QColor(85, 255, 255), 0);
    // A cosmetic pen keeps the lines one device pixel wide whatever the scale set above.
    grid.setCosmetic(true);
    p.setPen(grid);
    p.setBrush(Qt::NoBrush);
    // Two meridians drawn as ellipses narrower than the disc, with the central one as a straight
    // line below.
    for (const qreal rx : {0.35, 0.75})
        p.drawEllipse(QPointF(0, 0), rx, 1.0);
    p.drawLine(QPointF(0, -1), QPointF(0, 1));
    for (const qreal y : {-0.5, 0.0, 0.5}) {
        // Each parallel ends on the rim: at y = 0.5, half = sqrt(0.75) ≈ 0.866.
        const qreal half = std::sqrt(1.0 - y * y);
        p.drawLine(QPointF(-half, y), QPointF(half, y));
    }
    QPen rim(smooth ? QColor(0, 20, 80) : QColor(0, 0, 0), 0);
    rim.setCosmetic(true);
    p.setPen(rim);
    // The rim is drawn last, so it covers the ends of the grid lines and the edges of the land.
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();
}

// A lattice mast with radio waves from its top.
void drawMast(QPainter &p, QPointF base, qreal height, const QColor &steel, const QColor &waves, qreal line)
{
    const QPointF top(base.x(), base.y() - height);
    // Each leg spreads 16% of the height from the centre line; for the logo's 44 that is 7.04
    // pixels.
    const qreal spread = height * 0.16;
    p.setPen(QPen(steel, line));
    p.drawLine(top, QPointF(base.x() - spread, base.y()));
    p.drawLine(top, QPointF(base.x() + spread, base.y()));
    // Crossed pairs join level i to level i + 1 of five, the fifth being the base. For the logo at
    // i = 1, half-widths go from 1.408 at top + 8.8 to 2.816 at top + 17.6.
    for (int i = 1; i < 5; ++i) {
        const qreal t = i / 5.0;
        const qreal y = top.y() + height * t;
        const qreal w = spread * t;
        const qreal yNext = top.y() + height * (i + 1) / 5.0;
        const qreal wNext = spread * (i + 1) / 5.0;
        p.drawLine(QPointF(base.x() - w, y), QPointF(base.x() + wNext, yNext));
        p.drawLine(QPointF(base.x() + w, y), QPointF(base.x() - wNext, yNext));
    }
    p.setPen(QPen(waves, line));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
        // The radii step by 14% of the height: 6.16, 12.32 and 18.48 pixels for the logo.
        const qreal r = height * 0.14 * i;
        const QRectF arc(top.x() - r, top.y() - r, 2 * r, 2 * r);
        // Qt angles are in sixteenths of a degree, so each arc spans 80°, centred on 0° (right)
        // and on 180° (left).
        p.drawArc(arc, -40 * 16, 80 * 16);
        p.drawArc(arc, 140 * 16, 80 * 16);
    }
}

QImage logo()
{
    // Drawn in full colour first, then reduced to a palette of at most 256 entries on return.
    QImage image(172, 99, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, 99);
    sky.setColorAt(0.0, QColor(10, 20, 70));
    sky.setColorAt(1.0, QColor(40, 90, 170));
    p.fillRect(image.rect(), sky);
    drawGlobe(p, QRectF(5, 14, 70, 70), true);
    // The mast stands near the right edge, with its base at 160,93 and its top at 160,49.
    drawMast(p, QPointF(160, 93), 44, QColor(200, 200, 210), QColor(255, 210, 60), 1.2);

    QFont title(u"Liberation Sans"_s);
    title.setPixelSize(27);
    title.setBold(true);
    p.setFont(title);
    // A dark, half-transparent copy 2 pixels right and down makes a shadow under the gold title
    // drawn next.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(QPointF(83, 36), u"DXCC"_s);
    p.setPen(QColor(255, 215, 60));
    p.drawText(QPointF(81, 34), u"DXCC"_s);

    QFont caption(u"Liberation Sans"_s);
    caption.setPixelSize(11);
    caption.setBold(true);
    p.setFont(caption);
    p.setPen(QColor(230, 240, 255));
    // Both caption lines start at x = 82, under the title.
    p.drawText(QPointF(82, 52), u"ПРЕФИКСЫ"_s);
    p.setPen(QColor(170, 200, 240));
    caption.setBold(false);
    caption.setPixelSize(10);
    p.setFont(caption);
    p.drawText(QPointF(82, 66), u"справочник"_s);

    p.setPen(QColor(255, 255, 255, 60));
    p.setBrush(Qt::NoBrush);
    // The 0.5 offset centres the one-pixel frame on the edge pixels, so antialiasing does not
    // smear it over two.
    p.drawRect(QRectF(0.5, 0.5, 171, 98));
    p.end();
    // Indexed8 holds at most 256 colours, and dithering spreads the rounding error of the
    // gradients rather than leaving bands.
    return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
}

// The 16 colours of the VGA palette, the colours of a 16-colour icon.
QList<QRgb> vgaColours()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage icon()
{
    // Starts fully transparent, so everything outside the disc and mast can map to the clear
    // palette entry.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Without antialiasing, edges stay whole pixels in the drawn colours, which are VGA colours
    // themselves.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath disc;
    // The 22-pixel disc sits at 0,9, leaving the right side for the mast.
    disc.addEllipse(QRectF(0, 9, 22, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawPath(disc);
    p.setBrush(QColor(0, 128, 0));
    QTransform toDisc;
    // Puts the unit disc on the drawn one: centre 11,20 (0 + 11, 9 + 11), radius 11.
    toDisc.translate(11, 20);
    toDisc.scale(11, 11);
    p.drawPath(toDisc.map(landMasses()).intersected(disc));
    p.setPen(QColor(0, 0, 0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(0, 9, 22, 22));
    // Base at 26,30 and top at 26,10, with legs spreading 3.2 pixels each side.
    drawMast(p, QPointF(26, 30), 20, QColor(0, 0, 0), QColor(255, 0, 0), 1.0);
    p.end();

    // Map every pixel to the nearest VGA colour; fully transparent pixels get a 17th, clear entry.
    const QList<QRgb> colours = vgaColours();
    QImage indexed(image.size(), QImage::Format_Indexed8);
    QList<QRgb> table = colours;
    // The clear colour becomes index 16, after the sixteen VGA colours.
    table << qRgba(0, 0, 0, 0);
    indexed.setColorTable(table);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Alpha below 128 counts as clear; any pixel at 128 or above takes its nearest colour,
            // and its alpha is ignored.
            if (qAlpha(pixel) < 128) {
                indexed.setPixel(x, y, 16);
                continue;
            }
            int best = 0;
            int bestDistance = INT_MAX;
            for (int i = 0; i < colours.size(); ++i) {
                const int dr = qRed(pixel) - qRed(colours[i]);
                const int dg = qGreen(pixel) - qGreen(colours[i]);
                const int db = qBlue(pixel) - qBlue(colours[i]);
                // Squared RGB distance: (100,100,100) is 2352 from grey (128,128,128) and 30000
                // from black, so index 8 is chosen.
                const int distance = dr * dr + dg * dg + db * db;
                // The strict < keeps the lower index when two colours tie.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            indexed.setPixel(x, y, best);
        }
    }
    return indexed;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    // The count is checked after QGuiApplication is built, which takes its own options out of argc
    // and argv first.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork <resources folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // QImage::save picks PNG from the suffix; if the logo fails, || skips writing the icon.
    if (!logo().save(folder + u"/logo.png"_s) || !icon().save(folder + u"/prefixbook.png"_s)) {
        std::fprintf(stderr, "make_artwork: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
