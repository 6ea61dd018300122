// SPDX-License-Identifier: MIT
#include "AdifLog.h"
#include "CliRun.h"
#include "CountryFileServer.h"
#include "Schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Run = CliRun;

// Forwards to runCliCommand, passing programDir on as given. importDefaultsBesideProgram uses
// programDir to check where an import with no TABLE operand writes its table. Every other caller
// passes nothing.
Run run(const QStringList &arguments, const QString &programDir = QString())
{
    return runCliCommand(arguments, programDir);
}

// Holds three entities in cty.csv form. England and Scotland each have three prefixes and one
// exact call. The line starting with '*' lists Shetland, whose only prefix MM is already
// Scotland's. importCreatesTable expects 7 prefixes, 3 entities, 3 exact calls and 1 skipped
// duplicate from it, with the Shetland row keyed GM/S. The file has no version marker.
const QByteArray countryFile = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC;\n"
                               "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM =GB2ABC;\n"
                               "*GM/s,Shetland Islands,279,EU,14,27,60.50,1.50,0.0,MM =GB0SI;\n";

// A cty.csv of count entities, P1 to Pcount, of this version marker.
QByteArray entities(int count, const char *version)
{
    // Builds a file with one line per entity.
    QByteArray text;
    // Entity i gets prefix Pi, DXCC number i and exact call PiABC. Only the first line also
    // carries " =" plus the version, so entities(10, "VER20230502") gives ten prefixes and one
    // version marker. An empty version leaves a bare " =" on that line, which onlyANewerFile
    // strips.
    for (int i = 1; i <= count; ++i)
        text += QByteArray("P%1,Entity %1,%1,EU,14,27,50.00,-1.00,0.0,P%1 =P%1ABC").replace("%1", QByteArray::number(i))
                + (i == 1 ? QByteArray(" =") + version : QByteArray()) + ";\n";
    // Ends in ";\n" per line, with no header, as the country file lines above.
    return text;
}

// The files of a folder, hidden ones too, sorted.
QStringList filesIn(const QString &folder)
{
    // QDir::Hidden is needed to list the dot-named partial files of a replace, such as
    // .DXCC22.db.Ab12Cd, which several tests must prove gone or kept. QDir::System also lists
    // special entries. The sort makes comparisons against fixed lists independent of directory
    // order.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.sort();
    return files;
}

// prefixbook-cli with these arguments as a user whom file modes stop: as is for a user, and as
// nobody for root, who then gets the paths given. Empty when nobody is unknown.
QStringList unprivileged(const QStringList &arguments, const QStringList &nobodysPaths)
{
    // The first element is the program itself, as runProcess expects: it starts command.first()
    // with the rest as arguments.
    const QStringList command = QStringList{QStringLiteral(PREFIXBOOK_CLI)} + arguments;
    // For a user who is not root, file modes already apply, so the command runs as it is. Root
    // passes mode checks, so it has to drop to nobody for a refusal to be tested at all.
    if (::geteuid() != 0)
        return command;
    const passwd *nobody = ::getpwnam("nobody");
    // With no nobody account the unprivileged run cannot be built. The empty list makes the
    // callers' !command.isEmpty() check fail.
    if (!nobody)
        return {};
    // Each given path is handed to nobody, so that the unprivileged run may write what the
    // scenario says its user owns. lchown changes a symbolic link itself, not its target. Any
    // failure gives the empty list rather than a half-prepared run.
    for (const QString &path : nobodysPaths) {
        if (::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return {};
    }
    // setpriv sets the real and effective user and group ids to nobody's and clears supplementary
    // groups. This way no group that root belongs to can grant access that the modes deny.
    return QStringList{u"setpriv"_s, u"--reuid=%1"_s.arg(nobody->pw_uid), u"--regid=%1"_s.arg(nobody->pw_gid),
                       u"--clear-groups"_s}
           + command;
}

// Holds the result of runProcess: the exit code, and standard error as text.
struct Finished
{
    // Stays -1 when the process did not finish, so no comparison with 0 or 2 can pass by accident.
    int exitCode = -1;
    QString err;
};

// Used for commands that are not the program started directly, such as the setpriv wrapper from
// unprivileged().
Finished runProcess(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    // Waits up to 60 seconds. On a timeout it returns the default Finished, with exit code -1 and
    // no errors. Standard output is never read.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// Most slots write a country file and import a table in their own QTemporaryDir, run
// prefixbook-cli as a child process, then compare the exit code, output, error text and the files
// left behind. Slots ending in _data supply the rows of the slot of the same name.
class TestPrefixbookCli : public QObject
{
    Q_OBJECT
private slots:
    void usage_data();
    void usage();
    void optionsAlikeInEveryCommand_data();
    void optionsAlikeInEveryCommand();
    void helpOfEachCommand();
    void importCreatesTable();
    void importDefaultsBesideProgram();
    void dryRunCreatesNothing();
    void malformedFileChangesNothing_data();
    void malformedFileChangesNothing();
    void failedOutputIsAnError_data();
    void failedOutputIsAnError();
    void replaceThroughLinkKeepsOwnerAndMode();
    void linkInAReadOnlyFolder_data();
    void linkInAReadOnlyFolder();
    void readOnlyTableRefused_data();
    void readOnlyTableRefused();
    void tableWithoutWriteBitsRefused_data();
    void tableWithoutWriteBitsRefused();
    void noFollowOnlyARegularFile_data();
    void noFollowOnlyARegularFile();
    void lockedTableNotReplaced();
    void interruptedReplaceLeavesNothing();
    void staleFilesRemoved_data();
    void staleFilesRemoved();
    void cutOrOlderFile_data();
    void cutOrOlderFile();
    void onlyANewerFile_data();
    void onlyANewerFile();
    void importTimeOfABuild();
    void entitiesCountedOneWay();
    void datIntoNewTable();
    void messages_data();
    void messages();
    void tableTextShownEscaped_data();
    void tableTextShownEscaped();
    void namesNotUtf8Refused_data();
    void namesNotUtf8Refused();
};

// Covers argument lists refused before any file is read or written, plus --version. Exit code 2
// marks both usage and file errors, and 0 marks success.
void TestPrefixbookCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Usage errors end with the "Try" hint line. Errors about files, such as a missing country
    // file or no such table, carry no hint, so those rows spell their whole text out.
    const auto error = [](const char *what) {
        return u"prefixbook-cli: %1\nTry 'prefixbook-cli --help'.\n"_s.arg(QString::fromUtf8(what));
    };
    // An empty argument list is itself a usage error, not a request for help.
    QTest::newRow("nothing") << QStringList{} << 2 << QString() << error("no command given");
    QTest::newRow("unknown command") << QStringList{u"export"_s} << 2 << QString() << error("unknown command 'export'");
    QTest::newRow("import without file") << QStringList{u"import"_s} << 2 << QString()
                                         << error("import needs a COUNTRY-FILE");
    QTest::newRow("unknown option") << QStringList{u"import"_s, u"--insecure"_s, u"cty.csv"_s} << 2 << QString()
                                    << error("unknown option '--insecure'");
    QTest::newRow("too many operands") << QStringList{u"import"_s, u"a"_s, u"b"_s, u"c"_s} << 2 << QString()
                                       << error("import takes COUNTRY-FILE and TABLE, not 'c'");
    QTest::newRow("version") << QStringList{u"--version"_s} << 0
                             << u"prefixbook-cli %1\n"_s.arg(QStringLiteral(PREFIXBOOK_VERSION)) << QString();
    // The reason after "cannot open the file" is the system's error text for a missing file.
    QTest::newRow("missing country file")
        << QStringList{u"import"_s, u"/nonexistent/cty.csv"_s, u"x"_s} << 2 << QString()
        << u"prefixbook-cli: /nonexistent/cty.csv: cannot open the file: "
           "No such file or directory\n"_s;
    // update's and info's own (what every command shares is in optionsAlikeInEveryCommand).
    QTest::newRow("update, no such table") << QStringList{u"update"_s, u"--table"_s, u"/nonexistent/T"_s} << 2
                                           << QString() << u"prefixbook-cli: /nonexistent/T.db: no such table file\n"_s;
    // info names the file as given, since it already ends in .db. The update row above shows
    // /nonexistent/T with .db added.
    QTest::newRow("info, no such table") << QStringList{u"info"_s, u"/nonexistent/T.db"_s} << 2 << QString()
                                         << u"prefixbook-cli: /nonexistent/T.db: no such table file\n"_s;
    // --timeout must be a whole number of at least 1. "soon" and "--timeout=0" both get the same
    // message, and the value is accepted both as a separate argument and after '='.
    QTest::newRow("update, timeout not a number")
        << QStringList{u"update"_s, u"--timeout"_s, u"soon"_s} << 2 << QString()
        << error("--timeout needs a number of seconds, 1 or more");
    QTest::newRow("update, timeout zero") << QStringList{u"update"_s, u"--timeout=0"_s} << 2 << QString()
                                          << error("--timeout needs a number of seconds, 1 or more");
    QTest::newRow("update, url without value")
        << QStringList{u"update"_s, u"--url"_s} << 2 << QString() << error("--url needs a URL");
    QTest::newRow("update, an operand") << QStringList{u"update"_s, u"cty.csv"_s} << 2 << QString()
                                        << error("update takes no operand 'cty.csv'");
    QTest::newRow("info, two tables") << QStringList{u"info"_s, u"a"_s, u"b"_s} << 2 << QString()
                                      << error("info takes one TABLE, not 'b'");
}

// QTEST compares each value with the data column of that name. Exit code, standard output and
// standard error must all match exactly, so any extra line fails the row.
void TestPrefixbookCli::usage()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QTEST(result.exitCode, "exitCode");
    QTEST(result.out, "out");
    QTEST(result.err, "err");
}

// Every command parses its options the same way: --help and -h, an unknown option, an option
// without its value, "--" before operands that look like options, and "-" as an operand. TABLE
// stands for a table file made for the test.
void TestPrefixbookCli::optionsAlikeInEveryCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("out");

    // This is the same usage-error shape as in usage_data, for the rows built here.
    const auto usage = [](const QString &what) {
        return u"prefixbook-cli: %1\nTry 'prefixbook-cli --help'.\n"_s.arg(what);
    };
    const QString tab = u"\t"_s;
    // Describes what differs per command when "--bogus" follows "--" or "-" is given as an
    // operand. import tries to open them as the country file. info adds .db and looks for a table.
    // update refuses any operand. lookup and resolve treat them as callsigns and exit 1. adif
    // gives a bogus input file exit 2, but "-" reads zero records and exits 0.
    struct Command
    {
        QString name;
        QStringList table;   // the arguments that name the table file
        QString afterDashes; // what "--bogus" after "--" gives: exit code, err, out
        int afterDashesCode;
        QString afterDashesOut;
        QString dash; // what "-" gives
        int dashCode;
        QString dashOut;
    };
    // For resolve, the invalid line is the callsign, "invalid" and nine empty fields after it.
    // import and info name no table in the arguments, since their TABLE is an operand.
    const QList<Command> commands{
        {u"import"_s,
         {},
         u"prefixbook-cli: --bogus: cannot open the file: No such file or directory\n"_s,
         2,
         {},
         u"prefixbook-cli: -: cannot open the file: No such file or directory\n"_s,
         2,
         {}},
        {u"update"_s,
         {u"--table"_s, u"TABLE"_s},
         usage(u"update takes no operand '--bogus'"_s),
         2,
         {},
         usage(u"update takes no operand '-'"_s),
         2,
         {}},
        {u"info"_s,
         {},
         u"prefixbook-cli: --bogus.db: no such table file\n"_s,
         2,
         {},
         u"prefixbook-cli: -.db: no such table file\n"_s,
         2,
         {}},
        {u"lookup"_s, {u"--table"_s, u"TABLE"_s}, {}, 1, u"--bogus\tnot found\n"_s, {}, 1, u"-\tnot found\n"_s},
        {u"resolve"_s,
         {u"--table"_s, u"TABLE"_s},
         {},
         1,
         u"--bogus\tinvalid"_s + tab.repeated(9) + u'\n',
         {},
         1,
         u"-\tinvalid"_s + tab.repeated(9) + u'\n'},
        {u"adif"_s,
         {u"--table"_s, u"TABLE"_s},
         u"prefixbook-cli: --bogus: No such file or directory\n"_s,
         2,
         {},
         u"0 records read: 0 filled, 0 changed, 0 unchanged, 0 left alone (0 without CALL, 0 not resolved)\n"_s,
         0,
         {}},
    };
    // Each command gets five rows, and six commands give thirty rows in all.
    for (const Command &command : commands) {
        const QString &name = command.name;
        // Prefixing the command's name keeps the QTest row names unique across commands.
        const auto row = [&](const char *what) { return (name + u": "_s + QString::fromUtf8(what)).toUtf8(); };
        QTest::newRow(row("unknown option").constData())
            << QStringList{name, u"--bogus"_s} << 2 << usage(u"unknown option '--bogus'"_s) << QString();
        // An option that takes no value rejects an attached one as unknown. It is not silently
        // ignored.
        QTest::newRow(row("an option taking no value given one").constData())
            << QStringList{name, u"--help=yes"_s} << 2 << usage(u"unknown option '--help=yes'"_s) << QString();
        // import's TABLE is an operand: --table is none of its options.
        QTest::newRow(row("missing value").constData())
            << QStringList{name, u"--table"_s} << 2
            << usage(command.table.isEmpty() ? u"unknown option '--table'"_s : u"--table needs a TABLE"_s) << QString();
        // "--" ends option parsing, so "--bogus" after it becomes an operand and gets the
        // command's afterDashes outcome instead of "unknown option".
        QTest::newRow(row("-- before an operand").constData())
            << QStringList{name} + command.table + QStringList{u"--"_s, u"--bogus"_s} << command.afterDashesCode
            << command.afterDashes << command.afterDashesOut;
        // A lone "-" is an operand, not an option.
        QTest::newRow(row("- as an operand").constData()) << QStringList{name} + command.table + QStringList{u"-"_s}
                                                          << command.dashCode << command.dash << command.dashOut;
    }
}

// A real table is imported first, so that "--table TABLE" names an existing file. TABLE in a row's
// arguments is then replaced by that file's path.
void TestPrefixbookCli::optionsAlikeInEveryCommand()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString table = dir.filePath(u"T.db"_s);
    const QString source = dir.filePath(u"cty.csv"_s);
    // Three entities with a version marker are enough for each command to open the table.
    QVERIFY(writeFile(source, entities(3, "VER20240101")));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    arguments.replaceInStrings(u"TABLE"_s, table);
    // Relative names fall in the test's folder, where nothing of the kind exists.
    const QString before = QDir::currentPath();
    // Running inside the empty temporary folder makes relative operands like "--bogus" and "-"
    // resolve there, where no such file exists, so the messages read the same everywhere. The
    // previous folder is restored before any QTEST can return early on a failure.
    QVERIFY(QDir::setCurrent(dir.path()));
    const Run result = run(arguments);
    QVERIFY(QDir::setCurrent(before));
    QTEST(result.exitCode, "exitCode");
    QTEST(result.err, "err");
    QTEST(result.out, "out");
}

// "prefixbook-cli COMMAND --help" (or -h) shows that command's usage, its paragraph of the whole
// help and its options, and nothing else.
void TestPrefixbookCli::helpOfEachCommand()
{
    // The whole help is the reference. Each command's paragraph and option lines must appear in it
    // word for word.
    const QString whole = run({u"--help"_s}).out;
    // Lists all six commands of the program, so a new command has to be added here for its help to
    // be checked.
    const QStringList commands{u"import"_s, u"update"_s, u"info"_s, u"lookup"_s, u"resolve"_s, u"adif"_s};
    const QStringList options{u"--table"_s, u"--replace"_s, u"--dry-run"_s, u"--prune"_s,     u"--url"_s,
                              u"--force"_s, u"--timeout"_s, u"--format"_s,  u"--overwrite"_s, u"--report"_s};
    for (const QString &command : commands) {
        const Run help = run({command, u"--help"_s});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.err.isEmpty());
        QCOMPARE(run({command, u"-h"_s}).out, help.out);
        // The help is split at blank lines. Section 0 is the usage line, and section 1 is the
        // paragraph it shares with the whole help.
        const QString usage = help.out.section(u"\n\n"_s, 0, 0);
        const QString paragraph = help.out.section(u"\n\n"_s, 1, 1);
        QVERIFY2(usage.startsWith(u"Usage: prefixbook-cli %1 "_s.arg(command)), qPrintable(usage));
        // Searching with a blank line on each side ensures the paragraph is a complete paragraph
        // of the whole help, not a fragment of one.
        QVERIFY2(paragraph.startsWith(command + u' ') && whole.contains(u"\n\n"_s + paragraph + u"\n\n"_s),
                 qPrintable(command));
        // Every command's help ends with the --help line, so nothing may follow it.
        QVERIFY(help.out.endsWith(u"  --help         show this help and exit\n"_s));
        // The options its usage names are those it lists, with the whole help's lines.
        for (const QString &option : options) {
            // Takes the text after an option's name on its own line of the whole help, up to the
            // line end. It is empty only when the whole help lacks that option, which the next
            // check rejects.
            const QString line = whole.section(u"\n  "_s + option + u' ', 1, 1).section(u'\n', 0, 0);
            QVERIFY(!line.isEmpty());
            // The equality holds both ways. A command lists an option's line exactly when its
            // usage names "[option", and the line it lists must match the whole help's text.
            QCOMPARE(help.out.contains(u"\n  "_s + option + u' ' + line + u'\n'), usage.contains(u"["_s + option));
        }
    }
}

void TestPrefixbookCli::importCreatesTable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    QVERIFY(writeFile(source, countryFile));

    // ".db" is added to a table name without it; the table is named after the file.
    const Run result = run({u"import"_s, source, dir.filePath(u"Prefixes"_s)});
    // Errors are compared first, so that a failure shows the program's message instead of a bare
    // exit code.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // This is the name the program made by adding .db. The table inside is named Prefixes, after
    // the file.
    const QString table = dir.filePath(u"Prefixes.db"_s);
    // Shetland's only prefix is Scotland's: it gets a row of its own all the same.
    QVERIFY2(
        result.out.startsWith(u"%1:3: skipped prefix MM of Shetland Islands: already a prefix of Scotland\n"
                              "%2: created table Prefixes with 7 prefixes of 3 entities and 3 exact callsigns; "
                              "skipped 1 duplicate prefixes and 0 duplicate exact callsigns ("_s.arg(source, table)),
        qPrintable(result.out));
    // The timing in parentheses varies from run to run. The start and the end of the output are
    // therefore checked separately around it.
    QVERIFY2(result.out.endsWith(
                 u" ms)\n%1: 1 of the prefixes is the row of an entity listed by exact calls only\n"_s.arg(table)),
             qPrintable(result.out));

    {
        SQLite::Database db(QFile::encodeName(table).toStdString());
        // Ordering by rowid shows the rows stored in file order, each line's prefixes before the
        // next line's. Shetland's own row is keyed GM/S, uppercased from "GM/s".
        QCOMPARE(db.execAndGet("SELECT group_concat(row, ' ') FROM "
                               "(SELECT Prefix || '=' || Country AS row FROM Prefixes ORDER BY rowid)")
                     .getString(),
                 std::string("G=England 2E=England M=England GM=Scotland 2M=Scotland MM=Scotland "
                             "GM/S=Shetland Islands"));
    }

    // An existing table is refreshed unless asked to be created anew.
    const Run again = run({u"import"_s, source, table});
    // A second import of the same file, without --replace, refreshes the table in place.
    QCOMPARE(again.err, QString());
    QCOMPARE(again.exitCode, 0);
    // The same file again changes nothing: every prefix and exact call counts as unchanged, and no
    // entity is added or renamed.
    QVERIFY2(again.out.endsWith(u"\nprefixes: added 0, updated 0, kept 0, removed 0, unchanged 7; exact calls: "
                                "added 0, updated 0, kept 0, removed 0, unchanged 3; entities: added 0, renamed 0, "
                                "no longer listed 0\n"_s),
             qPrintable(again.out));
    // The file is cut down to England and prefix G alone. The next import only passes with
    // --force, and --replace drops every row the file no longer lists.
    QVERIFY(writeFile(source, "G,England,223,EU,14,27,52.77,1.47,0.0,G;\n"));
    // One entity of three looks like a cut file: --force says it is meant.
    QCOMPARE(run({u"import"_s, u"--replace"_s, u"--force"_s, source, table}).exitCode, 0);
    SQLite::Database db(QFile::encodeName(table).toStdString());
    // Only G is left, showing that --replace removed the other six prefixes and did not merge with
    // them.
    QCOMPARE(db.execAndGet("SELECT group_concat(Prefix) FROM Prefixes").getString(), std::string("G"));
}

// Checks that an import given only a COUNTRY-FILE writes Schema::FileName into the program folder
// passed to run.
void TestPrefixbookCli::importDefaultsBesideProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.dat"_s);
    // A cty.dat carries no DXCC numbers. England's three prefix rows G, 2E and M therefore have a
    // NULL DXCC, which the count below expects.
    QVERIFY(writeFile(source, "England: 14: 27: EU: 52.77: 1.47: 0.0: G:\n    G,2E,M;\n"));
    const QString programDir = dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(programDir));

    // No TABLE operand is given, so the table's place comes from the program folder alone.
    QCOMPARE(run({u"import"_s, source}, programDir).exitCode, 0);
    SQLite::Database db(QFile::encodeName(programDir + u'/' + Schema::FileName).toStdString());
    // The table inside the default file is DXCC22, as the query names it.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM DXCC22 WHERE DXCC IS NULL").getInt(), 3);
}

void TestPrefixbookCli::dryRunCreatesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    QVERIFY(writeFile(source, countryFile));
    const QString table = dir.filePath(u"DXCC22.db"_s);

    // --dry-run still parses the file and reports what it would create, including the entity-only
    // row.
    const Run result = run({u"import"_s, u"--dry-run"_s, source, table});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.endsWith(
                 u"%1: dry run, nothing written: would create table DXCC22 with 7 prefixes of 3 "
                 "entities and 3 exact callsigns from %2 (no version marker)\n"
                 "%1: 1 of the prefixes is the row of an entity listed by exact calls only\n"_s.arg(table, source)),
             qPrintable(result.out));
    // Only the country file is left. The Hidden flag makes sure no dot-named partial file or
    // journal escapes the check either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"cty.csv"_s});
}

void TestPrefixbookCli::malformedFileChangesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    // Both ways of writing, refresh in place and --replace, must leave the table untouched when
    // the file is bad.
    QTest::newRow("refresh") << QStringList{};
    QTest::newRow("replace") << QStringList{u"--replace"_s};
}

void TestPrefixbookCli::malformedFileChangesNothing()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(Schema::FileName);
    QVERIFY(writeFile(source, countryFile));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    // The bytes of the good table, compared after the failed import.
    const QByteArray before = contents(table);

    // A good first line that would change the table, then a broken one.
    QVERIFY(writeFile(source, "G,England,223,EU,15,27,52.77,1.47,0.0,G GX;\n"
                              "GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD(14;\n"));
    // The first line alone would change the table: CQ 14 becomes 15, and prefix GX is new. Exit 2
    // and unchanged bytes show that nothing of it is written when a later line fails.
    const Run result = run(QStringList{u"import"_s} + options + QStringList{source, table});
    QCOMPARE(result.exitCode, 2);
    // The message names the file and the line, counted from 1, of the unbalanced parenthesis.
    QCOMPARE(result.err, u"prefixbook-cli: %1:2: 'GD(14' lacks the closing ')'\n"_s.arg(source));
    QCOMPARE(contents(table), before);
    // No partial file or journal stays beside the table after the failure.
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, QStringList({Schema::FileName, u"cty.csv"_s}));
}

void TestPrefixbookCli::failedOutputIsAnError_data()
{
    QTest::addColumn<QStringList>("arguments"); // TABLE, SOURCE and URL stand for the files of the test
    QTest::addColumn<QByteArray>("input");
    // Both --help and --version only print, so they too must notice a failed write.
    QTest::newRow("--help") << QStringList{u"--help"_s} << QByteArray();
    QTest::newRow("--version") << QStringList{u"--version"_s} << QByteArray();
    QTest::newRow("info") << QStringList{u"info"_s, u"TABLE"_s} << QByteArray();
    QTest::newRow("import") << QStringList{u"import"_s, u"SOURCE"_s, u"TABLE"_s} << QByteArray();
    QTest::newRow("import --dry-run") << QStringList{u"import"_s, u"--dry-run"_s, u"SOURCE"_s, u"TABLE"_s}
                                      << QByteArray();
    // update needs the test's own server. URL in the arguments is replaced once the server runs
    // and its port is known.
    QTest::newRow("update --dry-run") << QStringList{u"update"_s, u"--dry-run"_s, u"--table"_s,
                                                     u"TABLE"_s,  u"--url"_s,     u"URL"_s}
                                      << QByteArray();
    QTest::newRow("lookup") << QStringList{u"lookup"_s, u"--table"_s, u"TABLE"_s, u"G1ABC"_s} << QByteArray();
    // lookup and resolve are checked both with an argument and with standard input, as they may
    // print by different paths.
    QTest::newRow("lookup, standard input")
        << QStringList{u"lookup"_s, u"--table"_s, u"TABLE"_s} << QByteArray("G1ABC\n");
    QTest::newRow("resolve") << QStringList{u"resolve"_s, u"--table"_s, u"TABLE"_s, u"G1ABC"_s} << QByteArray();
    QTest::newRow("resolve, standard input")
        << QStringList{u"resolve"_s, u"--table"_s, u"TABLE"_s} << QByteArray("G1ABC\n");
    QTest::newRow("adif") << QStringList{u"adif"_s, u"--table"_s, u"TABLE"_s} << QByteArray("<CALL:5>G1ABC<EOR>\n");
}

// The program itself, its standard output a device that is always full: every command sees the
// write fail and ends in an error, whichever way it prints.
void TestPrefixbookCli::failedOutputIsAnError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(Schema::FileName);
    // The exact call "=VER20250101" gives the table a version, older than the VER20250201 of the
    // file served below.
    QVERIFY(writeFile(source, QByteArray(countryFile).replace("=GB0ABC;", "=GB0ABC =VER20250101;")));
    // Import rows make the table themselves. Every other row needs it to exist beforehand.
    if (!arguments.contains(u"import"_s))
        QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);

    // update fetches the country file from a server of the test's own, ended with the test.
    CountryFileServer server;
    QString url;
    if (arguments.contains(u"URL"_s)) {
        // This is the file update fetches: the table's name plus .csv, in the folder the server
        // serves. It has an extra prefix 2F and a newer version marker.
        QVERIFY(writeFile(table + u".csv"_s,
                          QByteArray(countryFile).replace("G 2E M =GB0ABC;", "G 2E 2F M =GB0ABC =VER20250201;")));
        const QString failure = server.start(dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        url = u"http://127.0.0.1:%1/files/DXCC22.db.csv"_s.arg(server.httpPort());
    }
    // Placeholders become real paths only now, since the URL depends on the port the server got.
    for (QString &argument : arguments)
        argument = argument == u"TABLE"_s    ? table
                   : argument == u"SOURCE"_s ? source
                   : argument == u"URL"_s    ? url
                                             : argument;

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"no_proxy"_s, u"127.0.0.1"_s);
    cli.setProcessEnvironment(environment);
    // /dev/full can be opened, but every write to it fails with "No space left on device". The
    // program's output fails however it buffers it.
    cli.setStandardOutputFile(u"/dev/full"_s);
    cli.start(QStringLiteral(PREFIXBOOK_CLI), arguments);
    QVERIFY2(cli.waitForStarted(10000), qPrintable(cli.errorString()));
    // Closing the write channel after the row's input lets lookup and resolve see the end of input
    // instead of waiting for more.
    cli.write(input);
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // NormalExit with code 2 means the program noticed the failure itself, rather than dying of a
    // signal.
    QCOMPARE(cli.exitCode(), 2);
    const QString message = u"prefixbook-cli: cannot write the output: No space left on device\n"_s;
    // The message must come exactly once and last, so the failure is reported once after whatever
    // else went to standard error.
    QVERIFY2(err.endsWith(message) && err.count(message) == 1, qPrintable(err));
}

void TestPrefixbookCli::replaceThroughLinkKeepsOwnerAndMode()
{
    // As a packaged table lies: a link in one folder to the file in another, owned by someone else.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString real = dir.filePath(u"var/DXCC22.db"_s);
    const QString link = dir.filePath(u"lib/DXCC22.db"_s);
    // The real file and the link that names it live in two separate folders, var and lib.
    QVERIFY(QDir().mkpath(dir.filePath(u"var"_s)) && QDir().mkpath(dir.filePath(u"lib"_s)));
    QVERIFY(writeFile(source, entities(10, "VER20230502")));
    QCOMPARE(run({u"import"_s, source, real}).exitCode, 0);
    // The link is made after the import, so the first table is a plain file in var.
    QVERIFY(QFile::link(real, link));
    // Only root may give the file to other ids. The test then checks that the replaced file keeps
    // the owner and group set here.
    const bool root = ::geteuid() == 0;
    const QByteArray native = QFile::encodeName(real);
    if (root)
        QCOMPARE(::chown(native.constData(), 12345, 23456), 0);
    // This mode must carry over to the file that replaces the old one.
    QCOMPARE(::chmod(native.constData(), 0640), 0);

    QVERIFY(writeFile(source, entities(11, "VER20250930")));
    // A replace with eleven entities, given the link's path rather than the real file.
    const Run result = run({u"import"_s, u"--replace"_s, source, link});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // The link itself stays and still names var's file. The replace wrote its target and put no
    // plain file at the link's name.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    {
        SQLite::Database db(native.toStdString());
        // Eleven rows show that the new file's content reached the real file.
        QCOMPARE(db.execAndGet("SELECT count(*) FROM DXCC22").getInt(), 11);
    }
    struct stat status = {};
    QCOMPARE(::stat(native.constData(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits of st_mode.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    if (root) {
        QCOMPARE(status.st_uid, uid_t(12345));
        QCOMPARE(status.st_gid, gid_t(23456));
    }
    // Each folder holds only its one entry, so no temporary file or journal is left on either
    // side.
    QCOMPARE(filesIn(dir.filePath(u"var"_s)), QStringList{u"DXCC22.db"_s});
    QCOMPARE(filesIn(dir.filePath(u"lib"_s)), QStringList{u"DXCC22.db"_s});
}

void TestPrefixbookCli::linkInAReadOnlyFolder_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("refresh") << QStringList{};
    QTest::newRow("replace") << QStringList{u"--replace"_s};
}

void TestPrefixbookCli::linkInAReadOnlyFolder()
{
    // As a package installs it: the link in a folder its user cannot write, the file (and the
    // journal of a change) in one they can.
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString real = dir.filePath(u"var/DXCC22.db"_s);
    const QString lib = dir.filePath(u"lib"_s);
    const QString link = lib + u"/DXCC22.db"_s;
    QVERIFY(QDir().mkpath(dir.filePath(u"var"_s)) && QDir().mkpath(lib));
    QVERIFY(writeFile(source, entities(10, "VER20230502")));
    QCOMPARE(run({u"import"_s, source, real}).exitCode, 0);
    QVERIFY(QFile::link(real, link));
    QVERIFY(writeFile(source, entities(11, "VER20250930")));
    // Both folders are made traversable by others, so nobody can reach var's file through them
    // when the test runs as root.
    for (const QString &folder : {dir.path(), lib})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // lib becomes read-only for everyone. The guard restores its write bit, so that QTemporaryDir
    // can delete the link at cleanup even when a check fails.
    QCOMPARE(::chmod(QFile::encodeName(lib).constData(), 0555), 0);
    const auto removable = qScopeGuard([&] { ::chmod(QFile::encodeName(lib).constData(), 0755); });
    // nobody is given var and the real table, so the folder that holds the file and any journal
    // stays writable to them, while lib does not.
    const QStringList command =
        unprivileged(QStringList{u"import"_s} + options + QStringList{source, link}, {dir.filePath(u"var"_s), real});
    // An empty command means no unprivileged run could be set up, which fails the test instead of
    // skipping it.
    QVERIFY(!command.isEmpty());

    const Finished cli = runProcess(command);
    QCOMPARE(cli.err, QString());
    QCOMPARE(cli.exitCode, 0);
    QVERIFY(QFileInfo(link).isSymLink());
    SQLite::Database db(QFile::encodeName(real).toStdString());
    // Eleven rows: the import succeeded through a link it could not replace.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM DXCC22").getInt(), 11);
}

void TestPrefixbookCli::readOnlyTableRefused_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("refresh") << QStringList{};
    QTest::newRow("replace") << QStringList{u"--replace"_s};
    // Even --force does not get past a table its user cannot write.
    QTest::newRow("replace, forced") << QStringList{u"--replace"_s, u"--force"_s};
}

void TestPrefixbookCli::readOnlyTableRefused()
{
    // A file its user cannot write, in a folder they can: root is run as nobody, whom modes stop.
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(source, entities(10, "VER20230502")));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    QVERIFY(writeFile(source, entities(10, "VER20250930")));
    // 0444 makes the file read-only for everyone. The folder stays writable to its owner (nobody,
    // after the handover), so only the file's mode can cause the refusal.
    QCOMPARE(::chmod(QFile::encodeName(table).constData(), 0444), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // nobody is given the folder and the table, so as root the file's mode is the only thing
    // stopping the write.
    const QStringList command =
        unprivileged(QStringList{u"import"_s} + options + QStringList{source, table}, {dir.path(), table});
    QVERIFY(!command.isEmpty());
    const QByteArray before = contents(table);

    const Finished cli = runProcess(command);
    QCOMPARE(cli.err, u"prefixbook-cli: %1: the table file is read-only\n"_s.arg(table));
    QCOMPARE(cli.exitCode, 2);
    QCOMPARE(contents(table), before);
    // No temporary file was left beside the refused table.
    QCOMPARE(filesIn(dir.path()), QStringList({u"DXCC22.db"_s, u"cty.csv"_s}));
}

void TestPrefixbookCli::tableWithoutWriteBitsRefused_data()
{
    // The same three option sets as readOnlyTableRefused.
    readOnlyTableRefused_data();
}

void TestPrefixbookCli::tableWithoutWriteBitsRefused()
{
    // Made read-only, a table stays so for whoever runs the import, root too (as in the window).
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(source, entities(10, "VER20230502")));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    QVERIFY(writeFile(source, entities(10, "VER20250930")));
    QCOMPARE(::chmod(QFile::encodeName(table).constData(), 0444), 0);
    const QByteArray before = contents(table);

    // The program is run directly, not through unprivileged. Even as root, whom modes do not stop,
    // a table with no write bits is refused.
    const Run cli = run(QStringList{u"import"_s} + options + QStringList{source, table});
    QCOMPARE(cli.err, u"prefixbook-cli: %1: the table file is read-only\n"_s.arg(table));
    QCOMPARE(cli.exitCode, 2);
    QCOMPARE(contents(table), before);
    QCOMPARE(filesIn(dir.path()), QStringList({u"DXCC22.db"_s, u"cty.csv"_s}));
}

void TestPrefixbookCli::noFollowOnlyARegularFile_data()
{
    // What a member of the package's group may put at the shared table's name, for the service's
    // update and the maintainer scripts' import: TABLE in the arguments stands for it.
    QTest::addColumn<QStringList>("arguments");
    // "link to a table", "dangling link", "link to a folder", "table", "nothing", or "table in a
    // linked folder" (the folders on the way are the caller's: followed)
    QTest::addColumn<QString>("planted");
    QTest::addColumn<int>("exitCode");
    // Three commands with --no-follow. In each, TABLE and SOURCE are replaced in the test.
    const QList<QStringList> commands{
        {u"import"_s, u"--no-follow"_s, u"--if-newer"_s, u"SOURCE"_s, u"TABLE"_s},
        {u"import"_s, u"--no-follow"_s, u"--replace"_s, u"SOURCE"_s, u"TABLE"_s},
        // Refused before anything is downloaded: nothing listens on the discard port.
        {u"update"_s, u"--no-follow"_s, u"--table"_s, u"TABLE"_s, u"--url"_s, u"http://127.0.0.1:9/cty.csv"_s},
    };
    for (const QStringList &command : commands) {
        // The first three arguments, such as "import --no-follow --if-newer", name the rows.
        const QString name = command.mid(0, 3).join(u' ');
        // Each command must refuse all three kinds of link with exit code 2.
        for (const char *planted : {"link to a table", "dangling link", "link to a folder"})
            QTest::newRow(qPrintable(name + u": "_s + QLatin1StringView(planted)))
                << command << QString::fromLatin1(planted) << 2;
    }
    // Only the --if-newer import is checked in the cases that must pass: a regular table, nothing
    // yet, and a path through a linked folder. Each must exit 0.
    QTest::newRow("import: a regular table") << commands[0] << u"table"_s << 0;
    QTest::newRow("import: nothing") << commands[0] << u"nothing"_s << 0;
    QTest::newRow("import: a table in a linked folder") << commands[0] << u"table in a linked folder"_s << 0;
}

void TestPrefixbookCli::noFollowOnlyARegularFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, planted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString shared = dir.filePath(u"shared"_s);
    const QString elsewhere = dir.filePath(u"elsewhere"_s); // what the link names, out of the folder
    const QString table = shared + u"/DXCC22.db"_s;
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(elsewhere));
    QVERIFY(writeFile(source, entities(10, "VER20250930")));
    // A link to a folder names elsewhere itself. The other links name a DXCC22.db inside it.
    const QString target = elsewhere + (planted == u"link to a folder"_s ? QString() : u"/DXCC22.db"_s);
    // Where the scenario needs an existing table, an older one (VER20240101) is made first. The
    // source is then made newer, so that --if-newer has a reason to write.
    if (planted == u"link to a table"_s || planted.startsWith(u"table"_s)) {
        const QString made = planted.startsWith(u"table"_s) ? table : target;
        QVERIFY(writeFile(source, entities(10, "VER20240101")));
        QCOMPARE(run({u"import"_s, source, made}).exitCode, 0);
        QVERIFY(writeFile(source, entities(10, "VER20250930")));
    }
    // "dangling link" does not start with "link", hence the second test. Its target in elsewhere
    // is never made.
    if (planted.startsWith(u"link"_s) || planted == u"dangling link"_s)
        QVERIFY(QFile::link(target, table));
    // The link's target bytes are kept to show afterwards that the refused run did not touch them.
    const QByteArray before = planted == u"link to a table"_s ? contents(target) : QByteArray();
    arguments.replaceInStrings(u"SOURCE"_s, source);
    QString given = table;
    // The folders on the way are followed. Only the last component of the path must be a regular
    // file, so the table reached through "linked" passes.
    if (planted == u"table in a linked folder"_s) {
        QVERIFY(QFile::link(shared, dir.filePath(u"linked"_s)));
        given = dir.filePath(u"linked/DXCC22.db"_s);
    }
    arguments.replaceInStrings(u"TABLE"_s, given);

    const Run result = run(arguments);
    QTEST(result.exitCode, "exitCode");
    // A passing row returns here, so the checks below apply only to refusals.
    if (result.exitCode == 0) {
        // Written at the very name, a regular file, brought to the file's version.
        QCOMPARE(result.err, QString());
        QVERIFY(QFileInfo(table).isFile() && !QFileInfo(table).isSymLink());
        SQLite::Database db(QFile::encodeName(table).toStdString());
        QCOMPARE(db.execAndGet("SELECT count(*) FROM DXCC22").getInt(), 10);
        // info shows the source's newer version, proving the table was written and not just left
        // as it was.
        QVERIFY(run({u"info"_s, table}).out.contains(u"VER20250930"_s));
        return;
    }
    QVERIFY2(result.err.startsWith(
                 u"prefixbook-cli: %1: a symbolic link; --no-follow works only on a regular file\n"_s.arg(table)),
             qPrintable(result.err));
    // The link is left as it was, and nothing was made or changed where it points.
    QCOMPARE(QFileInfo(table).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    // AllEntries with NoDotAndDotDot lists links, folders and hidden files alike, so a stray
    // temporary file or journal would show up.
    const auto entries = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    // shared still holds only the planted link, or the table in the passing cases.
    QCOMPARE(entries(shared), QStringList{u"DXCC22.db"_s});
    // elsewhere stays empty except for the table made for "link to a table".
    QCOMPARE(entries(elsewhere), planted == u"link to a table"_s ? QStringList{u"DXCC22.db"_s} : QStringList());
    if (planted == u"link to a table"_s)
        QCOMPARE(contents(target), before);
}

void TestPrefixbookCli::lockedTableNotReplaced()
{
    // A table another program holds locked is no file --replace may make a table of, and its
    // numbers are not lost to a cty.dat: the import waits, then fails with the engine's reason.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString csv = dir.filePath(u"cty.csv"_s);
    const QString dat = dir.filePath(u"cty.dat"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(csv, countryFile));
    // A cty.dat with England alone. Replacing the table with it would drop the DXCC numbers the
    // csv gave.
    QVERIFY(writeFile(dat, "England: 14: 27: EU: 52.77: 1.47: 0.0: G:\n    G,2E,M;\n"));
    QCOMPARE(run({u"import"_s, csv, table}).exitCode, 0);
    const QByteArray before = contents(table);

    // A separate connection holds an exclusive transaction for the whole import. The import gives
    // up and exits with SQLite's "database is locked".
    SQLite::Database other(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    const Run replace = run({u"import"_s, u"--replace"_s, dat, table});
    // The lock is released only after the import has returned.
    other.exec("ROLLBACK");
    QCOMPARE(replace.err, u"prefixbook-cli: %1: database is locked\n"_s.arg(table));
    QCOMPARE(replace.exitCode, 2);
    QCOMPARE(contents(table), before);
    // Neither the dat nor any leftover partial file appears beside the table.
    QCOMPARE(filesIn(dir.path()), QStringList({u"DXCC22.db"_s, u"cty.csv"_s, u"cty.dat"_s}));
}

void TestPrefixbookCli::interruptedReplaceLeavesNothing()
{
    // Enough exact calls that writing them takes a while: SIGTERM comes while the new file is written.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(source, countryFile));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    const QByteArray before = contents(table);
    {
        QFile big(source);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Ten entities with 30000 exact calls each make 300000 exact calls, enough to catch the
        // replacing file while it is being written.
        for (int e = 0; e < 10; ++e) {
            QByteArray line = "P" + QByteArray::number(e) + ",Entity " + QByteArray::number(e) + ","
                              + QByteArray::number(e + 1) + ",EU,14,27,50.00,-1.00,0.0,P" + QByteArray::number(e);
            for (int c = 0; c < 30000; ++c)
                line += " =X" + QByteArray::number(e) + "Y" + QByteArray::number(c);
            QVERIFY(big.write(line + ";\n") > 0);
        }
    }

    QProcess cli;
    cli.start(QStringLiteral(PREFIXBOOK_CLI), {u"import"_s, u"--replace"_s, source, table});
    QVERIFY(cli.waitForStarted());
    // The replacing file: a dot, the table's name and a six-character suffix of letters and
    // digits, in the table's own folder.
    const QRegularExpression partial(u"^\\.DXCC22\\.db\\.[A-Za-z0-9]{6}$"_s);
    QElapsedTimer waited;
    waited.start();
    bool seen = false;
    // Polls the folder until the partial file shows. It gives up after 60 seconds, or when the
    // import ends first. waitForFinished(5) paces each round at about 5 ms.
    while (!seen && waited.elapsed() < 60000) {
        seen = !filesIn(dir.path()).filter(partial).isEmpty();
        if (!seen && cli.waitForFinished(5))
            break;
    }
    QVERIFY2(seen, "the replacing file never appeared while the import ran");
    cli.terminate(); // SIGTERM
    QVERIFY(cli.waitForFinished(30000));
    // A normal exit would mean the import had already finished before the signal came.
    QCOMPARE(cli.exitStatus(), QProcess::CrashExit); // ended by the signal, not done before it
    // After the signal, only the table and the source remain: the partial file is gone.
    QCOMPARE(filesIn(dir.path()).join(u' '), u"DXCC22.db cty.csv"_s);
    // The old table is intact, so an interrupted replace leaves nothing half-written in its place.
    QCOMPARE(contents(table), before);
}

void TestPrefixbookCli::staleFilesRemoved_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("replace") << QStringList{u"--replace"_s};
    QTest::newRow("refresh") << QStringList{};
}

void TestPrefixbookCli::staleFilesRemoved()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(source, countryFile));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    // Left by runs that died: a file with its journal, and a journal alone; a file a running
    // process holds and the files of another table stay.
    for (const char *name : {".DXCC22.db.Ab12Cd", ".DXCC22.db.Ab12Cd-journal", ".DXCC22.db.Zz99Yy-journal",
                             ".DXCC22.db.Held01", ".Other.db.Ab12Cd"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name)), "partial"));
    // Holding an exclusive flock on Held01 stands for a running process still writing it. The
    // import must leave that file where it is.
    const int held = ::open(QFile::encodeName(dir.filePath(u".DXCC22.db.Held01"_s)).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    // The lock is released only after the import has returned.
    const Run result = run(QStringList{u"import"_s} + options + QStringList{source, table});
    ::close(held);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // Ab12Cd with its journal and the lone Zz99Yy journal are removed. Held01, locked at the time,
    // and the other table's file stay.
    QCOMPARE(filesIn(dir.path()),
             QStringList({u".DXCC22.db.Held01"_s, u".Other.db.Ab12Cd"_s, u"DXCC22.db"_s, u"cty.csv"_s}));
}

void TestPrefixbookCli::cutOrOlderFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1 the country file; the start of out, or err when refused
    QTest::addColumn<int>("rows");        // the prefixes of the table afterwards

    // Going from 10 entities to 1 trips the cut-file check, and the table keeps its 10 rows.
    const QString cut = u"prefixbook-cli: %1: the file lists 1 entities, the table 10: it looks cut off; --force "
                        "applies it anyway\n"_s;
    const QByteArray one = entities(1, "VER20250930");
    QTest::newRow("prune, cut") << QStringList{u"--prune"_s} << one << 2 << cut << 10;
    QTest::newRow("refresh, cut") << QStringList{} << one << 2 << cut << 10;
    QTest::newRow("replace, cut") << QStringList{u"--replace"_s} << one << 2 << cut << 10;
    // With --force the one-entity file is applied, leaving one prefix after --prune and after
    // --replace alike.
    QTest::newRow("prune, cut, forced") << QStringList{u"--prune"_s, u"--force"_s} << one << 0 << QString() << 1;
    QTest::newRow("replace, cut, forced") << QStringList{u"--replace"_s, u"--force"_s} << one << 0 << QString() << 1;
    // Nine of ten entities passes the check, and with --prune the table ends with nine prefixes.
    QTest::newRow("nine of ten") << QStringList{u"--prune"_s} << entities(9, "VER20250930") << 0 << QString() << 9;
    // A file older than the table's VER20230502 is still applied, with a note on standard output.
    // The 11 rows show it was written.
    QTest::newRow("older") << QStringList{} << entities(11, "VER20200101") << 0
                           << u"%1: VER20200101 is older than the table's VER20230502\n"_s << 11;
    QTest::newRow("older, replaced") << QStringList{u"--replace"_s} << entities(11, "VER20200101") << 0
                                     << u"%1: VER20200101 is older than the table's VER20230502\n"_s << 11;
}

void TestPrefixbookCli::cutOrOlderFile()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(source, entities(10, "VER20230502")));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    const QByteArray before = contents(table);

    QVERIFY(writeFile(source, file));
    const Run result = run(QStringList{u"import"_s} + options + QStringList{source, table});
    QCOMPARE(result.exitCode, exitCode);
    // A refused import prints its reason on standard error and must leave the table's bytes
    // exactly as they were.
    if (exitCode != 0) {
        QCOMPARE(result.err, message.arg(source));
        QCOMPARE(contents(table), before);
    } else {
        QCOMPARE(result.err, QString());
        // The count of " is older than " is 1 for the older rows and 0 otherwise. int() of the
        // message's non-emptiness gives that number.
        QVERIFY2(result.out.startsWith(message.arg(source))
                     && result.out.count(u" is older than "_s) == int(!message.isEmpty()),
                 qPrintable(result.out));
    }
    SQLite::Database db(QFile::encodeName(table).toStdString());
    // The rows column holds the prefix count expected after each case.
    QTEST(db.execAndGet("SELECT count(*) FROM DXCC22").getInt(), "rows");
}

void TestPrefixbookCli::onlyANewerFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("written");

    QTest::newRow("older") << entities(11, "VER20200101") << false;
    QTest::newRow("the table's own version") << entities(11, "VER20230502") << false;
    // entities() with an empty version leaves " =" on the first line. Removing it gives a file
    // with no marker, which --if-newer must not take as newer.
    QTest::newRow("no version") << entities(11, "").replace(" =;", ";") << false;
    QTest::newRow("newer") << entities(11, "VER20240101") << true;
}

void TestPrefixbookCli::onlyANewerFile()
{
    // What a package's scripts run when they bring a country file: a table is refreshed by a newer
    // file only, and a table that is missing is made.
    QFETCH(QByteArray, file);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(source, entities(10, "VER20230502")));
    // The table is missing, so --if-newer creates it.
    const Run created = run({u"import"_s, u"--if-newer"_s, source, table});
    QCOMPARE(created.exitCode, 0);
    QVERIFY2(created.out.contains(u": created table DXCC22 "_s), qPrintable(created.out));
    const QByteArray before = contents(table);

    QVERIFY(writeFile(source, file));
    const Run result = run({u"import"_s, u"--if-newer"_s, source, table});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    if (written) {
        // The newer file has 11 entities, one more than the table, so exactly one prefix is added.
        QVERIFY2(result.out.contains(u"prefixes: added 1, "_s), qPrintable(result.out));
        QVERIFY(contents(table) != before);
    } else {
        // Older, equal and missing versions all get the same one-line answer naming the table's
        // version, and exit 0.
        QCOMPARE(result.out, u"%1: already current (VER20230502)\n"_s.arg(table));
        QCOMPARE(contents(table), before);
    }
}

void TestPrefixbookCli::importTimeOfABuild()
{
    // A build that makes a table from the same file at another time makes the same bytes.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    QVERIFY(writeFile(source, countryFile));
    // SOURCE_DATE_EPOCH fixes the import time recorded in the table. The guard unsets it again
    // however the test ends.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    const auto unset = qScopeGuard([] { qunsetenv("SOURCE_DATE_EPOCH"); });
    const QString first = dir.filePath(u"DXCC22.db"_s);
    const QString second = dir.filePath(u"again/DXCC22.db"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"again"_s));
    QCOMPARE(run({u"import"_s, source, first}).exitCode, 0);
    // More than a second passes, so any clock time in seconds would differ between the two
    // imports.
    QTest::qWait(1100);
    QCOMPARE(run({u"import"_s, source, second}).exitCode, 0);
    // The bytes of both files are identical, not merely their rows.
    QCOMPARE(contents(second), contents(first));
    const QString info = run({u"info"_s, first}).out;
    // 1700000000 seconds after the Unix epoch is 2023-11-14T22:13:20Z, the time info must show.
    QVERIFY2(info.contains(u"\nimported:    2023-11-14T22:13:20Z\n"_s), qPrintable(info));
}

void TestPrefixbookCli::entitiesCountedOneWay()
{
    // The real file: import, info and the check for a cut file name the same number of entities.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The build supplies PREFIXBOOK_CTY_DIR, the folder holding the real cty.csv.
    const QString source = QStringLiteral(PREFIXBOOK_CTY_DIR "/cty.csv");
    const QString table = dir.filePath(u"DXCC22.db"_s);
    const Run import = run({u"import"_s, source, table});
    QCOMPARE(import.exitCode, 0);
    // Captures the entity count from the import's "prefixes of N entities".
    const QRegularExpressionMatch created = QRegularExpression(u"prefixes of (\\d+) entities"_s).match(import.out);
    QVERIFY2(created.hasMatch(), qPrintable(import.out));
    const QString count = created.captured(1);
    const QString info = run({u"info"_s, table}).out;
    // info must report the same count the import did.
    QVERIFY2(info.contains(u"\nentities:    %1\n"_s.arg(count)), qPrintable(info));

    const QString cut = dir.filePath(u"cut.csv"_s);
    // The file is kept up to just before the line starting with "K,", so every entity from K on is
    // cut and the file lists fewer entities than the table.
    QVERIFY(writeFile(cut, contents(source).left(contents(source).indexOf("\nK,"))));
    const Run refused = run({u"import"_s, u"--prune"_s, cut, table});
    QCOMPARE(refused.exitCode, 2);
    // The cut-file message must name the table's count, the same number import and info reported.
    QVERIFY2(refused.err.contains(u", the table %1: it looks cut off"_s.arg(count)), qPrintable(refused.err));
}

void TestPrefixbookCli::datIntoNewTable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dat = dir.filePath(u"cty.dat"_s);
    const QString table = dir.filePath(u"DXCC22.db"_s);
    // Two entities with no DXCC numbers, and one exact call.
    QVERIFY(writeFile(dat, "England: 14: 27: EU: 52.77: 1.47: 0.0: G:\n    G,2E,M,=GB0ABC;\n"
                           "Scotland: 14: 27: EU: 56.82: 4.18: 0.0: GM:\n    GM,2M,MM;\n"));
    const Run import = run({u"import"_s, dat, table});
    QCOMPARE(import.exitCode, 0);
    // The import ends with a hint that both entities lack a DXCC number.
    QVERIFY2(import.out.endsWith(u"\n%1: 2 of 2 entities have no DXCC number (a cty.dat carries none); import a "
                                 "cty.csv, before or after, to supply them\n"_s.arg(table)),
             qPrintable(import.out));
    const auto noDxccLine = [&] {
        const QString info = run({u"info"_s, table}).out;
        // The ninth line of info's output, counted from the first, is the no-DXCC summary.
        return info.section(u'\n', 8, 8);
    };
    QCOMPARE(noDxccLine(), u"no DXCC:     2 entities have rows without a DXCC number; importing a cty.csv supplies "
                           "them"_s);

    // The numbers come with a cty.csv, and a cty.dat after it keeps them.
    const QString csv = dir.filePath(u"cty.csv"_s);
    // England and Scotland only, without Shetland, so the csv supplies both entities of the dat
    // with their numbers.
    QVERIFY(writeFile(csv, countryFile.left(countryFile.indexOf("*GM/s"))));
    QCOMPARE(run({u"import"_s, csv, table}).exitCode, 0);
    QCOMPARE(noDxccLine(), u"no DXCC:     0 entities"_s);
    // Importing the dat again does not erase the numbers the csv brought, and no DXCC hint is
    // printed.
    const Run again = run({u"import"_s, dat, table});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(!again.out.contains(u"DXCC number"_s), qPrintable(again.out));
    QCOMPARE(noDxccLine(), u"no DXCC:     0 entities"_s);
}

void TestPrefixbookCli::messages_data()
{
    QTest::addColumn<QStringList>("arguments"); // %D the test's folder, with cty.csv in it
    QTest::addColumn<QString>("err");

    // T.db is a folder made by the test, so every command naming it as a table must refuse it.
    const QString folder = u"prefixbook-cli: %D/T.db: a folder, not a table file\n"_s;
    QTest::newRow("info, a folder") << QStringList{u"info"_s, u"%D/T.db"_s} << folder;
    // U is also a folder, and the message names it as given, without .db added.
    QTest::newRow("info, a folder named without .db")
        << QStringList{u"info"_s, u"%D/U"_s} << u"prefixbook-cli: %D/U: a folder, not a table file\n"_s;
    QTest::newRow("update, a folder") << QStringList{u"update"_s, u"--table"_s, u"%D/T.db"_s} << folder;
    QTest::newRow("import, a folder") << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/T.db"_s} << folder;
    QTest::newRow("import --replace, a folder")
        << QStringList{u"import"_s, u"--replace"_s, u"%D/cty.csv"_s, u"%D/T.db"_s} << folder;
    QTest::newRow("info, another extension")
        << QStringList{u"info"_s, u"%D/base.adi"_s}
        << u"prefixbook-cli: %D/base.adi: not a table file: a table file's name ends in .db\n"_s;
    // A TABLE of another kind is refused, for import too, which would make base.adi.db beside it.
    const QString notATable = u"prefixbook-cli: %1: not a table file: a table file's name ends in .db\n"_s;
    QTest::newRow("import, another extension")
        << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/base.adi"_s} << notATable.arg(u"%D/base.adi"_s);
    // Passing the country file as TABLE too is refused by its extension before it could be
    // overwritten.
    QTest::newRow("import, the country file as TABLE")
        << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/cty.csv"_s} << notATable.arg(u"%D/cty.csv"_s);
    QTest::newRow("lookup, another extension")
        << QStringList{u"lookup"_s, u"--table"_s, u"%D/base.adi"_s, u"K1ABC"_s} << notATable.arg(u"%D/base.adi"_s);
    // A .db given as the country file makes the import name the likely mix-up of the operands
    // instead of parsing it.
    QTest::newRow("import, arguments swapped")
        << QStringList{u"import"_s, u"%D/DXCC22.db"_s, u"%D/cty"_s}
        << u"prefixbook-cli: %D/DXCC22.db: this looks like a table file, not a country file; import takes the "
           "COUNTRY-FILE first, then the TABLE\n"_s;
    // These names are refused because they name the tables a table file holds, or SQLite's own
    // sqlite_ tables.
    const QString reserved = u"prefixbook-cli: %D/%1: a table file may not be named after the tables it holds "
                             "(ExactCalls, Entities, CountryFileSource) nor as SQLite's own (sqlite_...); name it "
                             "after its prefix table, as DXCC22.db\n"_s;
    QTest::newRow("import, named after ExactCalls")
        << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/ExactCalls"_s} << reserved.arg(u"ExactCalls.db"_s);
    QTest::newRow("import, named after Entities")
        << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/Entities.db"_s} << reserved.arg(u"Entities.db"_s);
    // The reserved names are matched without regard to case.
    QTest::newRow("import, named after CountryFileSource, in another case")
        << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/countryfilesource.db"_s}
        << reserved.arg(u"countryfilesource.db"_s);
    QTest::newRow("import, named as SQLite's own")
        << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/sqlite_stat1.db"_s} << reserved.arg(u"sqlite_stat1.db"_s);
    // adif's OUT or report onto the table it reads, by any name, would replace it.
    QTest::newRow("adif, OUT the table")
        << QStringList{u"adif"_s, u"--table"_s, u"%D/DXCC22.db"_s, u"%D/base.adi"_s, u"%D/DXCC22.db"_s}
        << u"prefixbook-cli: %D/DXCC22.db: the filled log would replace the table file %D/DXCC22.db that it is filled "
           "from; OUT names the log to write, --table the table\n"_s;
    // A symbolic link and a hard link reach the same file. The message names the table as --table
    // gave it.
    QTest::newRow("adif, OUT a link to the table")
        << QStringList{u"adif"_s, u"--table"_s, u"%D/DXCC22.db"_s, u"%D/base.adi"_s, u"%D/link.db"_s}
        << u"prefixbook-cli: %D/link.db: the filled log would replace the table file %D/DXCC22.db that it is filled "
           "from; OUT names the log to write, --table the table\n"_s;
    QTest::newRow("adif, OUT a hard link to the table")
        << QStringList{u"adif"_s, u"--table"_s, u"%D/DXCC22.db"_s, u"%D/base.adi"_s, u"%D/hard.db"_s}
        << u"prefixbook-cli: %D/hard.db: the filled log would replace the table file %D/DXCC22.db that it is filled "
           "from; OUT names the log to write, --table the table\n"_s;
    // As the package's DXCC22.db beside the program is a link to the shared table.
    QTest::newRow("adif, the table through a link, OUT the table")
        << QStringList{u"adif"_s, u"--table"_s, u"%D/shared/DXCC22.db"_s, u"%D/base.adi"_s, u"%D/DXCC22.db"_s}
        << u"prefixbook-cli: %D/DXCC22.db: the filled log would replace the table file %D/shared/DXCC22.db that it is "
           "filled from; OUT names the log to write, --table the table\n"_s;
    // A --report aimed at a link to the table is refused just as OUT is.
    QTest::newRow("adif, the report onto the table")
        << QStringList{u"adif"_s,       u"--table"_s,     u"%D/DXCC22.db"_s, u"--report"_s,
                       u"%D/link.db"_s, u"%D/base.adi"_s, u"%D/filled.adi"_s}
        << u"prefixbook-cli: %D/link.db: the report would replace the table file %D/DXCC22.db that the log is filled "
           "from\n"_s;
    // backup.db is a copy of DXCC22.db, so the table inside it is DXCC22, not backup.
    QTest::newRow("info, the table under another name")
        << QStringList{u"info"_s, u"%D/backup.db"_s}
        << u"prefixbook-cli: %D/backup.db: the file holds no table backup: a table file holds the table named after "
           "the file\n"_s;
}

void TestPrefixbookCli::messages()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three entities give a table every command can read.
    QVERIFY(writeFile(dir.filePath(u"cty.csv"_s), entities(3, "VER20230502")));
    // T.db and U are folders, for the rows refusing a folder as a table.
    QVERIFY(QDir(dir.path()).mkdir(u"T.db"_s) && QDir(dir.path()).mkdir(u"U"_s));
    // A one-record log for the adif rows.
    QVERIFY(writeFile(dir.filePath(u"base.adi"_s), AdifLog::record({{"CALL", "G4XY"}})));
    QCOMPARE(run({u"import"_s, dir.filePath(u"cty.csv"_s), dir.filePath(u"DXCC22.db"_s)}).exitCode, 0);
    // A byte-for-byte copy of the table under another name, for the last row of messages_data.
    QVERIFY(QFile::copy(dir.filePath(u"DXCC22.db"_s), dir.filePath(u"backup.db"_s)));
    // More names of the table: symbolic links and a hard link.
    QVERIFY(QFile::link(u"DXCC22.db"_s, dir.filePath(u"link.db"_s)));
    // shared/DXCC22.db is a relative link back up to the table.
    QVERIFY(QDir(dir.path()).mkdir(u"shared"_s) && QFile::link(u"../DXCC22.db"_s, dir.filePath(u"shared/DXCC22.db"_s)));
    // hard.db is a second directory entry for the table's own file.
    QCOMPARE(::link(QFile::encodeName(dir.filePath(u"DXCC22.db"_s)).constData(),
                    QFile::encodeName(dir.filePath(u"hard.db"_s)).constData()),
             0);
    // Records each file's contents, hidden ones included, keyed by name, so a changed or new file
    // shows as a difference.
    const auto snapshot = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &name : filesIn(dir.path()))
            files.insert(name, contents(dir.filePath(name)));
        return files;
    };
    const QMap<QString, QByteArray> before = snapshot();

    for (QString &argument : arguments)
        argument.replace(u"%D"_s, dir.path());
    const Run result = run(arguments);
    // Every row is refused with exit 2 and prints nothing on standard output.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QFETCH(QString, err);
    QCOMPARE(result.err, err.replace(u"%D"_s, dir.path()));
    // Refused before anything was written: no file made, none changed.
    QCOMPARE(snapshot(), before);
}

// Whoever may write the table chooses its text: a version, a source, an entity's name holding
// escape sequences, DEL and C1 characters reach no terminal and no log as they are, whichever
// command prints them.
void TestPrefixbookCli::tableTextShownEscaped_data()
{
    QTest::addColumn<QStringList>("arguments"); // %D the test's folder, with DXCC22.db, log.adi and bare.adi
    QTest::addColumn<QString>("file");          // a file written, checked too; empty for none
    QTest::addColumn<QString>("shown");         // what the output holds, the file's or the messages'

    // The country as it must be shown: ESC, the C1 character and DEL written as \x escapes.
    const QString country = u"Entity\\x1b[31m 1\\x9b\\x7f"_s;
    const QStringList table{u"--table"_s, u"%D/DXCC22.db"_s};
    // info shows each CountryFileSource field escaped, including the newline at the version's end,
    // shown as \x0a.
    QTest::newRow("info") << QStringList{u"info"_s, u"%D/DXCC22.db"_s} << QString()
                          << u"version:     VER2023\\x1b[2J0502\\x0a\n"
                             "source:      \\x1b]0;owned\\x07/tmp/cty.csv\n"
                             "imported:    \\x9b31m\n"_s;
    QTest::newRow("lookup") << QStringList{u"lookup"_s} + table + QStringList{u"P1XYZ"_s} << QString()
                            << u"\t"_s + country + u'\t';
    QTest::newRow("resolve") << QStringList{u"resolve"_s} + table + QStringList{u"P1XYZ"_s} << QString()
                             << u"P1XYZ\tprefix\tP1\t"_s + country + u'\t';
    QTest::newRow("resolve, JSON") << QStringList{u"resolve"_s, u"--format=json"_s} + table + QStringList{u"P1XYZ"_s}
                                   << QString() << u"\"country\":\"Entity\\u001b[31m 1\\u009b\\u007f\""_s;
    const QByteArray escaped = country.toUtf8();
    // In the ADIF log the COUNTRY field's length is the byte count of the escaped text, so the
    // escaped form is what is written to the log.
    QTest::newRow("adif, the log") << QStringList{u"adif"_s} + table + QStringList{u"%D/bare.adi"_s, u"%D/filled.adi"_s}
                                   << u"filled.adi"_s << u"<COUNTRY:%1>%2"_s.arg(escaped.size()).arg(country);
    // --overwrite makes the report show the log's "Old" country changing to the new one.
    QTest::newRow("adif, the report") << QStringList{u"adif"_s, u"--overwrite"_s} + table
                                             + QStringList{u"%D/log.adi"_s, u"%D/filled.adi"_s}
                                      << QString() << u"COUNTRY: Old \u2192 "_s + country + u'\n';
    // A message: the version within it cannot start a line of its own.
    QTest::newRow("update's message") << QStringList{u"update"_s, u"--url=file:///cty.csv"_s} + table << QString()
                                      << u" is unchanged (VER2023\\x1b[2J0502\\x0a)\n"_s;
}

void TestPrefixbookCli::tableTextShownEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(writeFile(dir.filePath(u"cty.csv"_s), entities(3, "VER20230502")));
    QCOMPARE(run({u"import"_s, dir.filePath(u"cty.csv"_s), table}).exitCode, 0);
    QVERIFY(writeFile(dir.filePath(u"log.adi"_s),
                      AdifLog::header("log\n") + AdifLog::record({{"CALL", "P1XYZ"}, {"COUNTRY", "Old"}})));
    QVERIFY(writeFile(dir.filePath(u"bare.adi"_s), AdifLog::header("log\n") + AdifLog::record({{"CALL", "P1XYZ"}})));
    {
        // The hostile text is written straight into the table, as anyone who may write it could
        // do.
        SQLite::Database db(table.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement source(db, "UPDATE CountryFileSource SET Version = ?, Source = ?, Imported = ?");
        source.bind(1, std::string("VER2023\x1b[2J0502\n"));
        source.bind(2, std::string("\x1b]0;owned\x07/tmp/cty.csv"));
        // The bytes C2 9B are U+009B in UTF-8, a C1 character. The literal is split so that "31"
        // is not read as more hex digits of the \x9b escape.
        source.bind(3, std::string("\xc2\x9b"
                                   "31m"));
        // CountryFileSource is expected to hold exactly one row.
        QCOMPARE(source.exec(), 1);
        SQLite::Statement country(db, "UPDATE DXCC22 SET Country = ? WHERE Country = 'Entity 1'");
        country.bind(1, std::string("Entity\x1b[31m 1\xc2\x9b\x7f"));
        // Every prefix row of Entity 1 gets the new country, and at least one must exist.
        QVERIFY(country.exec() > 0);
    }
    arguments.replaceInStrings(u"%D"_s, dir.path());
    const Run result = run(arguments);
    // A file written by the command, read as UTF-8; empty when the row names no file.
    const QString written = file.isEmpty() ? QString() : QString::fromUtf8(contents(dir.filePath(file)));
    // Line breaks and the tab-separated lines' tabs are the program's own; nothing else is a
    // control character.
    for (const QString &text : {result.out, result.err, written}) {
        // Any Unicode control character other than newline and tab fails the test, which names its
        // code point and the text it was found in.
        const auto control = std::find_if(text.begin(), text.end(), [](QChar ch) {
            return ch.category() == QChar::Other_Control && ch != u'\n' && ch != u'\t';
        });
        if (control != text.end())
            QFAIL(qPrintable(u"U+%1 in: %2"_s.arg(int(control->unicode()), 4, 16, QChar(u'0')).arg(text)));
    }
    // The expected text is looked for in the written file when there is one, and otherwise in both
    // output streams together.
    const QString where = file.isEmpty() ? result.out + result.err : written;
    QVERIFY2(where.contains(shown), qPrintable(where));
}

// A file name that is not UTF-8 reaches the program as U+FFFD: it is refused by name rather
// than taken for another file (not found, or written under another name). Run as a process, with
// the byte 0xFF in the arguments where they say ^FF, in a UTF-8 locale.
void TestPrefixbookCli::namesNotUtf8Refused_data()
{
    QTest::addColumn<QStringList>("arguments"); // %D the test's folder, with cty.csv, DXCC22.db and log.adi
    QTest::addColumn<QString>("named");         // the name the message shows, U+FFFD for 0xFF
    // In the arguments, ^FF marks where bash puts the byte 0xFF.
    QTest::newRow("import's TABLE") << QStringList{u"import"_s, u"%D/cty.csv"_s, u"%D/T^FF"_s} << u"%D/T\ufffd"_s;
    QTest::newRow("import's COUNTRY-FILE")
        << QStringList{u"import"_s, u"%D/c^FF.csv"_s, u"%D/T"_s} << u"%D/c\ufffd.csv"_s;
    // The table named with 0xFF does not exist, but the name must be refused before that is found.
    QTest::newRow("lookup's --table") << QStringList{u"lookup"_s, u"--table"_s, u"%D/^FF.db"_s, u"K1ABC"_s}
                                      << u"%D/\ufffd.db"_s;
    QTest::newRow("adif's IN") << QStringList{u"adif"_s, u"--table"_s, u"%D/DXCC22.db"_s, u"%D/log^FF.adi"_s}
                               << u"%D/log\ufffd.adi"_s;
    QTest::newRow("adif's OUT") << QStringList{u"adif"_s, u"--table"_s, u"%D/DXCC22.db"_s, u"%D/log.adi"_s,
                                               u"%D/out^FF.adi"_s}
                                << u"%D/out\ufffd.adi"_s;
    QTest::newRow("adif's report") << QStringList{u"adif"_s,    u"--table"_s,    u"%D/DXCC22.db"_s, u"--report"_s,
                                                  u"%D/r^FF"_s, u"%D/log.adi"_s, u"%D/out.adi"_s}
                                   << u"%D/r\ufffd"_s;
}

void TestPrefixbookCli::namesNotUtf8Refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(u"cty.csv"_s), entities(3, "VER20230502")));
    // A table and a log exist so that the adif rows reach their own file name.
    QCOMPARE(run({u"import"_s, dir.filePath(u"cty.csv"_s), dir.filePath(u"DXCC22.db"_s)}).exitCode, 0);
    QVERIFY(writeFile(dir.filePath(u"log.adi"_s), AdifLog::header({}) + AdifLog::record({{"CALL", "P1XYZ"}})));
    // The files named with the byte exist too, so that only the name can fail.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Hard links give the 0xFF names the contents of existing files.
    QCOMPARE(::link(QByteArray(folder + "cty.csv").constData(), QByteArray(folder + "c\xff.csv").constData()), 0);
    QCOMPARE(::link(QByteArray(folder + "log.adi").constData(), QByteArray(folder + "log\xff.adi").constData()), 0);
    const auto listing = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList before = listing();

    arguments.replaceInStrings(u"%D"_s, dir.path());
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale is set, and LC_ALL is removed so it cannot override LANG.
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    environment.remove(u"LC_ALL"_s);
    cli.setProcessEnvironment(environment);
    // bash puts the byte in each argument: QProcess could pass only text.
    cli.start(u"bash"_s, QStringList{u"-c"_s, u"b=$(printf '\\377'); exec \"$0\" \"${@//^FF/$b}\""_s,
                                     QStringLiteral(PREFIXBOOK_CLI)}
                             + arguments);
    // The run is direct, through bash only, and 30 seconds is ample for it.
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 2);
    // The message shows U+FFFD in place of the byte.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             u"prefixbook-cli: %1: the name is not UTF-8 (shown with U+FFFD); file names are read as UTF-8: rename "
             "the file, e.g. with convmv\n"_s.arg(named.replace(u"%D"_s, dir.path())));
    // Nothing is printed on standard output.
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    // No file was created, removed or renamed.
    QCOMPARE(listing(), before);
}

// Runs the slots with a QCoreApplication in place, which the event loop behind QProcess and
// QTest::qWait relies on.
QTEST_GUILESS_MAIN(TestPrefixbookCli)
#include "tst_prefixbookcli.moc"
