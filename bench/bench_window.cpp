// SPDX-License-Identifier: MIT
// The search and the grid on one table, each against its floor:
//   bench_window FOLDER [RUNS]     (FOLDER holds DXCC22.db; run with QT_QPA_PLATFORM=offscreen)
// Prints one line per figure: name, median in microseconds, floor, ratio. When the table holds the
// country file's exact calls, the search is also timed along each of its rules, then once more on
// a copy of the table without them, and the reading of the rules is timed as the window does it.
#include "Application.h"
#include "CallAnswer.h"
#include "CallRules.h"
#include "DBGrid.h"
#include "ErrorReport.h"
#include "MessageDialog.h"
#include "PrefixSearch.h"
#include "Schema.h"
#include "TForm1.h"
#include "Table.h"
#include "TableRows.h"
#include "TableRules.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The median time of work(i) over the runs, with an untimed setup() before each run.
template<typename Setup, typename Work>
double medianMicroseconds(int runs, Setup &&setup, Work &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work(i);
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template<typename Work>
double medianMicroseconds(int runs, Work &&work)
{
    return medianMicroseconds(
        runs, [] {}, std::forward<Work>(work));
}

void report(const char *name, double value, double floor = 0)
{
    if (floor > 0)
        std::printf("%-44s %12.1f us   floor %10.1f us   ratio %5.2f\n", name, value, floor, value / floor);
    else
        std::printf("%-44s %12.1f us\n", name, value);
    std::fflush(stdout);
}

// A figure with what it measured beside it: "search, exact call  12.3 us   KC4AAA -> CE9 Antarctica".
void report(const QString &name, double value, const QString &what)
{
    std::printf("%-44s %12.1f us   %s\n", qPrintable(name), value, qPrintable(what));
    std::fflush(stdout);
}

// A callsign for each way the search can decide, on a table with the country file's exact calls.
struct RuleCase
{
    const char *name;
    QString callsign;
};
const std::vector<RuleCase> ruleCases{
    {"plain call (longest prefix)", u"DL1XYZ"_s},
    {"exact call", u"KC4AAA"_s},
    {"exact call, entity without prefix", u"3Y0J"_s},
    {"portable prefix", u"W1AW/KH6"_s},
    {"call area", u"UA9ABC/3"_s},
    {"operating suffix", u"DL1XYZ/P"_s},
    {"maritime mobile", u"W1AW/MM"_s},
};

// The search through the field and Button1 on each case, as the window shows it, then the answer
// alone (CallAnswer over the window's dataset, nothing shown) with the rules the window holds.
void reportRuleCases(TForm1 &form, const CallRules *rules, int runs)
{
    QString lastMessage;
    setMessageInterceptor([&](const MessageRequest &request) {
        lastMessage = request.text;
        return MessageButton::Ok;
    });
    // Each search starts from the first record, so that the one found is made current and shown,
    // as in the figure of Button1Click above. A case that takes more than 50 ms (a scan of the
    // table) is run 11 times, not RUNS times.
    Table &table = *form.Table1;
    const auto fromFirst = [&] {
        table.first();
        QCoreApplication::processEvents();
    };
    const auto timed = [&](auto &&work) {
        const double first = medianMicroseconds(1, fromFirst, work);
        const int times = first > 50000 ? std::min(runs, 11) : runs;
        return std::pair{medianMicroseconds(times, fromFirst, work),
                         times == runs ? QString() : u" (%1 runs)"_s.arg(times)};
    };
    for (const RuleCase &rule : ruleCases) {
        lastMessage.clear();
        const auto [median, fewer] = timed([&](int) {
            form.Edit1->setText(rule.callsign);
            form.Button1Click(form.Button1);
            QCoreApplication::processEvents();
        });
        QString what = rule.callsign + fewer + u" -> "_s;
        if (!lastMessage.isEmpty())
            what += u"message: "_s + lastMessage;
        else
            what +=
                table.value(Schema::Field::Prefix).toString() + u' ' + table.value(Schema::Field::Country).toString();
        report(u"search, "_s + QString::fromUtf8(rule.name), median, what);
    }
    TableRows rows(table);
    for (const RuleCase &rule : ruleCases) {
        lastMessage.clear();
        const auto [median, fewer] = timed([&](int) { (void)CallAnswer::answer(rule.callsign, rows, rules); });
        report(u"answer alone, "_s + QString::fromUtf8(rule.name), median, rule.callsign + fewer);
    }
    setMessageInterceptor([](const MessageRequest &) { return MessageButton::Ok; });
}

} // namespace

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window FOLDER [RUNS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 201;
    int messages = 0;
    setMessageInterceptor([&](const MessageRequest &) {
        ++messages;
        return MessageButton::Ok;
    });
    setErrorReportInterceptor([](const ErrorReportRequest &request) {
        std::fprintf(stderr, "error: %s\n", qPrintable(request.text));
        std::exit(1);
    });

    TForm1 form(folder);
    form.show();
    QTest::qWaitForWindowExposed(&form);
    Table &table = *form.Table1;
    std::printf("%s: %d rows\n", qPrintable(folder), table.recordCount());

    // Callsigns whose prefix is in the default table, and ones no prefix of which is.
    const QStringList found{u"UA9ABC"_s, u"DL1XYZ"_s, u"K1ABC"_s, u"JA1AAA"_s, u"VK2DEF"_s, u"G4ABC"_s};
    const QStringList missing{u"1N7N"_s, u"1X1X"_s, u"QQ9QQ"_s};

    const auto search = [&](const QString &callsign) {
        form.Edit1->setText(callsign);
        form.Button1Click(form.Button1);
        QCoreApplication::processEvents(); // the grid and the memo repaint
    };
    report("Button1Click, found, views updated",
           medianMicroseconds(runs, [&](int i) { search(found[i % found.size()]); }));
    messages = 0;
    report("Button1Click, not found (11 lookups)",
           medianMicroseconds(runs, [&](int i) { search(missing[i % missing.size()]); }));
    if (messages != runs)
        std::fprintf(stderr, "expected %d not-found messages, saw %d\n", runs, messages);

    // The bare lookup sequence against 11 indexed point queries by another connection.
    const auto lookups = [&](const QString &callsign) {
        findPrefix(callsign, [&](const QString &key) { return table.locate(Schema::Field::Prefix, key); });
    };
    SQLite::Database db((folder + u'/' + Schema::FileName).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement point(db, "SELECT rowid FROM DXCC22 WHERE Prefix = ? COLLATE NOCASE LIMIT 1");
    std::vector<std::vector<std::string>> keysOf; // the keys the search tries, callsign by callsign
    for (const QString &callsign : missing) {
        std::vector<std::string> keys;
        findPrefix(callsign, [&](const QString &key) {
            keys.push_back(key.toStdString());
            return false;
        });
        keysOf.push_back(keys);
    }
    const double floor = medianMicroseconds(runs, [&](int i) {
        for (const std::string &key : keysOf[size_t(i) % keysOf.size()]) {
            point.bind(1, key);
            (void)point.executeStep();
            point.reset();
        }
    });
    report("lookups, not found, no views",
           medianMicroseconds(runs, [&](int i) { lookups(missing[i % missing.size()]); }), floor);
    report("lookups, found, no views", medianMicroseconds(runs, [&](int i) { lookups(found[i % found.size()]); }));

    // The grid: jumps to either end, and paging down through the rows.
    DBGrid &grid = *form.DBGrid1;
    grid.setFocus();
    report("jump to the last record (Ctrl+End)", medianMicroseconds(std::min(runs, 51), [&](int) {
               table.first();
               QCoreApplication::processEvents();
               QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
               QCoreApplication::processEvents();
           }));
    table.first();
    QCoreApplication::processEvents();
    const int pages = std::min(2000, std::max(1, table.recordCount() / 5));
    QElapsedTimer paging;
    paging.start();
    int steps = 0;
    while (steps < pages && !table.eof()) {
        QTest::keyClick(&grid, Qt::Key_PageDown);
        QCoreApplication::processEvents();
        ++steps;
    }
    const double perPage = double(paging.nsecsElapsed()) / 1000.0 / std::max(1, steps);
    report("Page Down, per page", perPage);
    const int rowsPerPage = std::max(1, table.currentRow() / std::max(1, steps));
    std::printf("%-44s %12.2f s  (%d rows a page)\n", "paging first to last, extrapolated",
                perPage * (double(table.recordCount()) / rowsPerPage) / 1e6, rowsPerPage);

    // The country file's rules: read once as the window reads them, then a search along each rule.
    const QString fileName = folder + u'/' + Schema::FileName;
    const int reads = std::min(runs, 11);
    std::unique_ptr<CallRules> rules = CallRules::read(fileName);
    if (!rules) {
        std::printf("no exact calls in the table: the search is the longest prefix alone\n");
        return 0;
    }
    const long long exactCalls = SQLite::Database(fileName.toStdString(), SQLite::OPEN_READONLY)
                                     .execAndGet("SELECT count(*) FROM ExactCalls")
                                     .getInt64();
    std::printf("rules: %lld exact calls\n", exactCalls);
    report("rules read (CallRules::read)", medianMicroseconds(reads, [&](int) { (void)CallRules::read(fileName); }));
    report("rules ready on the worker (TableRules)", medianMicroseconds(reads, [&](int) {
               TableRules reading(&table);
               reading.load();
               (void)reading.rules();
           }));
    reportRuleCases(form, rules.get(), runs);

    // The same searches on a copy of the table without its exact calls: the longest prefix alone.
    form.hide();
    QTemporaryDir copy;
    const QString copyName = copy.filePath(Schema::FileName);
    if (!copy.isValid() || !QFile::copy(fileName, copyName)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(fileName));
        return 1;
    }
    SQLite::Database(copyName.toStdString(), SQLite::OPEN_READWRITE).exec("DROP TABLE ExactCalls");
    TForm1 plain(copy.path());
    plain.show();
    (void)QTest::qWaitForWindowExposed(&plain);
    if (CallRules::read(copyName))
        std::fprintf(stderr, "the copy still has rules\n");
    std::printf("the same on a copy of the table without its exact calls:\n");
    reportRuleCases(plain, nullptr, runs);
    return 0;
}
