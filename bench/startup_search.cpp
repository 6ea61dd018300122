// SPDX-License-Identifier: MIT
// Start-up probe with a first search, run by bench/startup.py: starts as the program does (the
// table read ahead, the window built and shown), and once the event loop is idle prints the
// CLOCK_MONOTONIC time in nanoseconds, then searches for a callsign (KC4AAA, an exact call of the
// country file, unless one is given) through the field and Button1 as a user would, and prints
// the time the answer is shown. The first search waits for whatever the window still reads for
// it, so the second time is when a user could have the first answer at the earliest. A message
// (a table without the call's record) is answered at once, as though shown and closed.
#include "Application.h"
#include "MessageDialog.h"
#include "TForm1.h"
#include "TablePreload.h"
#include "TableRules.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>

static long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int main(int argc, char *argv[])
{
    const QString folder = Application::executableFolder();
    const TablePreload preload(TForm1::tableNameIn(folder));
    const RulesPreload rules(TForm1::tableNameIn(folder));
    Application application(argc, argv);
    const QString callsign = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("KC4AAA");
    setMessageInterceptor([](const MessageRequest &request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return MessageButton::Ok;
    });
    TForm1 window(folder);
    window.show();
    QTimer::singleShot(0, [&] {
        const long long shown = monotonicNanoseconds();
        window.Edit1->setText(callsign);
        window.Button1Click(window.Button1);
        QCoreApplication::processEvents(); // the grid and the memo repaint
        std::printf("%lld %lld\n", shown, monotonicNanoseconds());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
