// SPDX-License-Identifier: MIT
#include "CliRun.h"
#include "Schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

using Run = CliRun;

// Runs the command line in this process, so no executable is needed. programDir is taken as the
// program's own folder: import without a TABLE writes Schema::FileName there, as
// importDefaultsBesideProgram checks.
Run run(const QStringList &arguments, const QString &programDir = QString())
{
    return runCliCommand(arguments, programDir);
}

// Three entities with 3 + 3 + 1 prefixes. Shetland's MM is already Scotland's, so 6 prefixes are
// kept and 1 is skipped as a duplicate. The three =-entries are the 3 exact callsigns that the
// import output counts.
const QByteArray countryFile = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M =GB0ABC;\n"
                               "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM 2M MM =GB2ABC;\n"
                               "*GM/s,Shetland Islands,279,EU,14,27,60.50,1.50,0.0,MM =GB0SI;\n";

} // namespace

// Every scenario works in a QTemporaryDir of its own, so no run sees files left by another.
class TestPrefixbookCli : public QObject
{
    Q_OBJECT
private slots:
    void usage_data();
    void usage();
    void importCreatesTable();
    void importDefaultsBesideProgram();
    void dryRunCreatesNothing();
    void malformedFileChangesNothing_data();
    void malformedFileChangesNothing();
    void failedOutputIsAnError_data();
    void failedOutputIsAnError();
};

// Each row gives the arguments and the exact exit code, standard output and standard error
// expected. Mistakes in the command line end with 2 and a hint to --help, while a file that cannot
// be opened ends with 1 and no hint.
void TestPrefixbookCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The two-line text every usage error prints: the error itself, then the line pointing to
    // --help.
    const auto error = [](const char *what) {
        return u"prefixbook-cli: %1\nTry 'prefixbook-cli --help'.\n"_s.arg(QString::fromUtf8(what));
    };
    QTest::newRow("nothing") << QStringList{} << 2 << QString() << error("no command given");
    QTest::newRow("unknown command") << QStringList{u"export"_s} << 2 << QString()
                                     << error("unknown command 'export'");
    QTest::newRow("import without file") << QStringList{u"import"_s} << 2 << QString()
                                         << error("import needs a COUNTRY-FILE");
    QTest::newRow("unknown option") << QStringList{u"import"_s, u"--force"_s, u"cty.csv"_s} << 2 << QString()
                                    << error("unknown option '--force'");
    // Import takes at most two operands, so the third, 'c', is the one named in the message.
    QTest::newRow("too many operands") << QStringList{u"import"_s, u"a"_s, u"b"_s, u"c"_s} << 2 << QString()
                                       << error("import takes COUNTRY-FILE and TABLE, not 'c'");
    QTest::newRow("version") << QStringList{u"--version"_s} << 0
                             << u"prefixbook-cli %1\n"_s.arg(QStringLiteral(PREFIXBOOK_VERSION)) << QString();
    // The text after the file name is the system's own message for a missing file, which is why
    // this case ends with 1, not 2.
    QTest::newRow("missing country file") << QStringList{u"import"_s, u"/nonexistent/cty.csv"_s, u"x"_s} << 1
                                          << QString()
                                          << u"prefixbook-cli: /nonexistent/cty.csv: cannot open the file: "
                                             "No such file or directory\n"_s;
}

// Output and error are compared whole, so even an added blank line makes the row fail.
void TestPrefixbookCli::usage()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QTEST(result.exitCode, "exitCode");
    QTEST(result.out, "out");
    QTEST(result.err, "err");
}

// Imports the fixture, checks the report and the rows, then refreshes the table with the same
// file, and finally replaces it with a smaller one.
void TestPrefixbookCli::importCreatesTable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    QVERIFY(writeFile(source, countryFile));

    // ".db" is added to a table name without it; the table is named after the file.
    const Run result = run({u"import"_s, source, dir.filePath(u"Prefixes"_s)});
    // The error text is compared before the exit code, so a failed import shows its message rather
    // than just a wrong number.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QString table = dir.filePath(u"Prefixes.db"_s);
    QVERIFY2(result.out.startsWith(u"%1:3: skipped prefix MM of Shetland Islands: already a prefix of Scotland\n"
                                  "%2: created table Prefixes with 6 prefixes of 3 entities and 3 exact callsigns; "
                                  "skipped 1 duplicate prefixes and 0 duplicate exact callsigns ("_s.arg(source, table)),
              qPrintable(result.out));

    {
        SQLite::Database db(QFile::encodeName(table).toStdString());
        // Ordered by rowid, the rows come out in the order they were written: file order, with
        // Shetland's MM missing.
        QCOMPARE(db.execAndGet("SELECT group_concat(row, ' ') FROM "
                               "(SELECT Prefix || '=' || Country AS row FROM Prefixes ORDER BY rowid)")
                     .getString(),
                 std::string("G=England 2E=England M=England GM=Scotland 2M=Scotland MM=Scotland"));
    }

    // An existing table is refreshed unless asked to be created anew.
    const Run again = run({u"import"_s, source, table});
    QCOMPARE(again.err, QString());
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.endsWith(u"\nprefixes: added 0, updated 0, kept 0, removed 0, unchanged 6; exact calls: "
                                "added 0, updated 0, kept 0, removed 0, unchanged 3; entities: added 0, renamed 0, "
                                "no longer listed 0\n"_s),
             qPrintable(again.out));
    // The source now holds a single prefix. With --replace, the table is made anew from that file
    // alone, so only G remains.
    QVERIFY(writeFile(source, "G,England,223,EU,14,27,52.77,1.47,0.0,G;\n"));
    QCOMPARE(run({u"import"_s, u"--replace"_s, source, table}).exitCode, 0);
    SQLite::Database db(QFile::encodeName(table).toStdString());
    QCOMPARE(db.execAndGet("SELECT group_concat(Prefix) FROM Prefixes").getString(), std::string("G"));
}

// Reads the colon-separated country file format, which this test names cty.dat. No TABLE is given,
// so the table goes into programDir as Schema::FileName.
void TestPrefixbookCli::importDefaultsBesideProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.dat"_s);
    QVERIFY(writeFile(source, "England: 14: 27: EU: 52.77: 1.47: 0.0: G:\n    G,2E,M;\n"));
    const QString programDir = dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(programDir));

    QCOMPARE(run({u"import"_s, source}, programDir).exitCode, 0);
    SQLite::Database db(QFile::encodeName(programDir + u'/' + Schema::FileName).toStdString());
    // The entry gives no DXCC number, so all three prefixes (G, 2E and M) are stored with DXCC
    // NULL.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM DXCC22 WHERE DXCC IS NULL").getInt(), 3);
}

void TestPrefixbookCli::dryRunCreatesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    QVERIFY(writeFile(source, countryFile));
    const QString table = dir.filePath(u"DXCC22.db"_s);

    const Run result = run({u"import"_s, u"--dry-run"_s, source, table});
    QCOMPARE(result.exitCode, 0);
    // The dry run reports what it would create, the same counts as a real import, and that the
    // source has no version marker.
    QVERIFY2(result.out.endsWith(u"%1: dry run, nothing written: would create table DXCC22 with 6 prefixes of 3 "
                                 "entities and 3 exact callsigns from %2 (no version marker)\n"_s.arg(table, source)),
             qPrintable(result.out));
    // QDir::Hidden is part of the filter, so a journal or temporary file left beside the table
    // would be listed too. Only the source file may be there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"cty.csv"_s});
}

// Each row runs the same broken import once as a refresh and once with --replace.
void TestPrefixbookCli::malformedFileChangesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("refresh") << QStringList{};
    QTest::newRow("replace") << QStringList{u"--replace"_s};
}

// The table is first made from the good fixture, and its bytes are kept to compare afterwards.
void TestPrefixbookCli::malformedFileChangesNothing()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"cty.csv"_s);
    const QString table = dir.filePath(Schema::FileName);
    QVERIFY(writeFile(source, countryFile));
    QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);
    const QByteArray before = contents(table);

    // A good first line that would change the table, then a broken one.
    QVERIFY(writeFile(source, "G,England,223,EU,15,27,52.77,1.47,0.0,G GX;\n"
                              "GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD(14;\n"));
    // The first line would give England CQ zone 15 and a new prefix GX. The import is refused as a
    // whole, so that change is not written either.
    const Run result = run(QStringList{u"import"_s} + options + QStringList{source, table});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, u"prefixbook-cli: %1:2: 'GD(14' lacks the closing ')'\n"_s.arg(source));
    // The table must be the same byte for byte, and no extra file may be left in the folder.
    QCOMPARE(contents(table), before);
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, QStringList({Schema::FileName, u"cty.csv"_s}));
}

// Every command that prints something. Each row's input is written to the program's standard
// input, and its standard input is then closed.
void TestPrefixbookCli::failedOutputIsAnError_data()
{
    QTest::addColumn<QStringList>("arguments"); // TABLE, SOURCE and URL stand for the files of the test
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("--help") << QStringList{u"--help"_s} << QByteArray();
    QTest::newRow("--version") << QStringList{u"--version"_s} << QByteArray();
    QTest::newRow("info") << QStringList{u"info"_s, u"TABLE"_s} << QByteArray();
    QTest::newRow("import") << QStringList{u"import"_s, u"SOURCE"_s, u"TABLE"_s} << QByteArray();
    QTest::newRow("import --dry-run") << QStringList{u"import"_s, u"--dry-run"_s, u"SOURCE"_s, u"TABLE"_s}
                                      << QByteArray();
    QTest::newRow("update --dry-run") << QStringList{u"update"_s, u"--dry-run"_s, u"--table"_s, u"TABLE"_s,
                                                     u"--url"_s, u"URL"_s}
                                      << QByteArray();
    QTest::newRow("lookup") << QStringList{u"lookup"_s, u"--table"_s, u"TABLE"_s, u"G1ABC"_s} << QByteArray();
    QTest::newRow("lookup, standard input") << QStringList{u"lookup"_s, u"--table"_s, u"TABLE"_s}
                                            << QByteArray("G1ABC\n");
    QTest::newRow("resolve") << QStringList{u"resolve"_s, u"--table"_s, u"TABLE"_s, u"G1ABC"_s} << QByteArray();
    QTest::newRow("resolve, standard input") << QStringList{u"resolve"_s, u"--table"_s, u"TABLE"_s}
                                             << QByteArray("G1ABC\n");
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
    QVERIFY(writeFile(source, QByteArray(countryFile).replace("=GB0ABC;", "=GB0ABC =VER20250101;")));
    // Every command except import needs an existing table. The import rows create the table
    // themselves.
    if (!arguments.contains(u"import"_s))
        QCOMPARE(run({u"import"_s, source, table}).exitCode, 0);

    // update fetches the country file from a server of the test's own, for two minutes at most.
    QProcess server;
    QString url;
    // For update, the served file is written beside the table, and Python's http.server serves the
    // folder. Port 0 lets the system choose a free port, -u keeps the banner unbuffered, and
    // timeout ends the server after 120 s if the test does not.
    if (arguments.contains(u"URL"_s)) {
        QVERIFY(writeFile(table + u".csv"_s,
                          QByteArray(countryFile).replace("G 2E M =GB0ABC;", "G 2E 2F M =GB0ABC =VER20250201;")));
        server.start(u"timeout"_s, {u"120"_s, u"python3"_s, u"-u"_s, u"-m"_s, u"http.server"_s, u"--bind"_s,
                                    u"127.0.0.1"_s, u"--directory"_s, dir.path(), u"0"_s});
        QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
        QString banner;
        QRegularExpressionMatch port;
        // Reads the server's output until its banner names the port, or until 30 s pass with
        // nothing new. A banner that never names a port fails the check below.
        while (!(port = QRegularExpression(u"port (\\d+)"_s).match(banner)).hasMatch() && server.waitForReadyRead(30000))
            banner += QString::fromUtf8(server.readAllStandardOutput());
        QVERIFY2(port.hasMatch(), qPrintable(banner));
        url = u"http://127.0.0.1:%1/DXCC22.db.csv"_s.arg(port.captured(1));
    }
    // Turns the placeholder words of the data rows into this run's paths and URL, and leaves every
    // other argument as it is.
    for (QString &argument : arguments)
        argument = argument == u"TABLE"_s ? table : argument == u"SOURCE"_s ? source : argument == u"URL"_s ? url : argument;

    // Unlike run(), this starts the built executable as a separate process, so its standard output
    // can be sent to /dev/full.
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no_proxy set, a proxy named in the environment is not used for the request to the local
    // server.
    environment.insert(u"no_proxy"_s, u"127.0.0.1"_s);
    cli.setProcessEnvironment(environment);
    // Each write to /dev/full fails with ENOSPC, which is why the expected message ends in "No
    // space left on device".
    cli.setStandardOutputFile(u"/dev/full"_s);
    cli.start(QStringLiteral(PREFIXBOOK_CLI), arguments);
    QVERIFY2(cli.waitForStarted(10000), qPrintable(cli.errorString()));
    cli.write(input);
    // Closing standard input ends the input for lookup, resolve and adif, which read from it when
    // no callsign is given.
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(60000));
    // The server is stopped here whether or not this row started it.
    server.kill();
    server.waitForFinished(10000);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // A failed write ends in exit code 2, and the program exits normally rather than crashing.
    QCOMPARE(cli.exitCode(), 2);
    const QString message = u"prefixbook-cli: cannot write the output: No space left on device\n"_s;
    // The message must be the last text on standard error, and must appear only once, even when a
    // command prints many lines.
    QVERIFY2(err.endsWith(message) && err.count(message) == 1, qPrintable(err));
}

// There is no QApplication: the command line runs without a GUI.
QTEST_APPLESS_MAIN(TestPrefixbookCli)
#include "tst_prefixbookcli.moc"
