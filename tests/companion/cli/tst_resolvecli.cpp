// SPDX-License-Identifier: MIT
// prefixbook-cli resolve: its lines in both formats, standard input, exit codes and the table
// file's errors, which every command that reads a table shares.
#include "CliRun.h"
#include "CountryFileTable.h"
#include "Error.h"
#include "PlaceRowReader.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Drives the command line through CliRun and checks, for each case, the bytes on standard output
// (output, or out as text), the text on standard error (err) and the exit code; every case except
// the table-file errors reads the one table built in initTestCase.
class TestResolveCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void jsonIsValidForAnyInput_data();
    void jsonIsValidForAnyInput();
    void standardInput();
    void inputShapes_data();
    void inputShapes();
    void manyLinesAcrossBlocks();
    void exitCode_data();
    void exitCode();
    void tableFileErrors_data();
    void tableFileErrors();
    void lockedTableNamesTheFile();

private:
    // Prepends resolve and --table with the shared table's path, so each case gives only its own
    // options and calls; input, empty by default, is handed to the run as standard input.
    CliRun resolve(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return CliRun(QStringList{u"resolve"_s, u"--table"_s, m_table->path()} + arguments, input);
    }
    // Built once before the first case and kept for the whole run, so m_table->path() names the
    // same file in every slot that reads it.
    std::unique_ptr<CountryFileTable> m_table;
};

void TestResolveCli::initTestCase()
{
    // Later rows depend on what this table holds, e.g. 3Y0J answering as an exact match while
    // w1abc/0 and DL1ABC answer through a prefix.
    m_table = std::make_unique<CountryFileTable>(QStringList{u"K"_s, u"KL"_s, u"DL"_s, u"3Y/b"_s});
}

void TestResolveCli::lines_data()
{
    // Columns: the value for --format, the call given, and the one exact line expected on standard
    // output.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QByteArray>("line");
    // The country file writes west as positive; the table and its answers east.
    QTest::newRow("tsv prefix") << u"tsv"_s << QByteArray("w1abc/0")
                                << QByteArray(
                                       "w1abc/0\tprefix\tW0\tUnited States\t291\tNA\t4\t7\t37.6\t-91.87\t-5.0\n");
    // A TSV line always holds eleven columns; when a rule has no place data (maritime, not found,
    // invalid) the trailing columns are empty but every tab is still written, e.g. not found is
    // followed by nine tabs.
    QTest::newRow("tsv exact") << u"tsv"_s << QByteArray("3Y0J")
                               << QByteArray("3Y0J\texact\t3Y0J\tBouvet\t24\tAF\t38\t67\t-54.42\t3.38\t1.0\n");
    QTest::newRow("tsv maritime") << u"tsv"_s << QByteArray("DL1ABC/MM")
                                  << QByteArray("DL1ABC/MM\tmaritime\t/MM\t\t0\t\t\t\t\t\t\n");
    QTest::newRow("tsv not found") << u"tsv"_s << QByteArray("QQ1QQ")
                                   << QByteArray("QQ1QQ\tnot found\t\t\t\t\t\t\t\t\t\n");
    // A tab or backslash inside the call is written as \t and \\, so each answer stays on one line
    // with its columns intact.
    QTest::newRow("tsv invalid, escaped")
        << u"tsv"_s << QByteArray("W1\tA\\B") << QByteArray("W1\\tA\\\\B\tinvalid\t\t\t\t\t\t\t\t\t\n");
    // The explicit length of 5 keeps the NUL byte that a C string would end at; it comes back as
    // the two characters backslash and 0.
    QTest::newRow("tsv invalid, NUL escaped")
        << u"tsv"_s << QByteArray("W1\0AB", 5) << QByteArray("W1\\0AB\tinvalid\t\t\t\t\t\t\t\t\t\n");
    QTest::newRow("json prefix")
        << u"json"_s << QByteArray("w1abc/0")
        << QByteArray(R"({"call":"w1abc/0","rule":"prefix","match":"W0","country":"United States",)"
                      R"("dxcc":291,"continent":"NA","cq":4,"itu":7,"lat":37.6,"lon":-91.87,"utc":-5.0})"
                      "\n");
    // JSON writes null where TSV leaves a column empty: aeronautical, like maritime, still gives
    // dxcc 0, while invalid also sets match and dxcc to null.
    QTest::newRow("json aeronautical") << u"json"_s << QByteArray("K1ABC/AM")
                                       << QByteArray(R"({"call":"K1ABC/AM","rule":"aeronautical","match":"/AM",)"
                                                     R"("country":null,"dxcc":0,"continent":null,"cq":null,"itu":null,)"
                                                     R"("lat":null,"lon":null,"utc":null})"
                                                     "\n");
    QTest::newRow("json invalid") << u"json"_s << QByteArray("W1ABC//P")
                                  << QByteArray(
                                         R"({"call":"W1ABC//P","rule":"invalid","match":null,"country":null,)"
                                         R"("dxcc":null,"continent":null,"cq":null,"itu":null,"lat":null,"lon":null,)"
                                         R"("utc":null})"
                                         "\n");
}

void TestResolveCli::lines()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, call);
    QFETCH(QByteArray, line);
    // The same line from an argument and from standard input.
    const CliRun fromArgument = resolve({u"--format"_s, format, QString::fromUtf8(call)});
    QCOMPARE(fromArgument.output, line);
    // A run from an argument must write nothing to standard error; the message is shown if it
    // does.
    QVERIFY2(fromArgument.err.isEmpty(), qPrintable(fromArgument.err));
    // The argument run passes --format and its value as two arguments, this one uses the --format=
    // spelling, so both forms of the option are covered.
    const CliRun fromInput = resolve({u"--format="_s + format}, call + '\n');
    QCOMPARE(fromInput.output, line);
}

void TestResolveCli::jsonIsValidForAnyInput_data()
{
    // No row here is a call the table can answer, so each one must come back as invalid with exit
    // code 1.
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("quotes and backslashes") << QByteArray("\"W1ABC\\\"");
    QTest::newRow("control characters") << QByteArray("W1\x01"
                                                      "ABC\x1f");
    QTest::newRow("broken UTF-8") << QByteArray("W1\xc3");
    QTest::newRow("UTF-16 surrogate in UTF-8") << QByteArray("\xed\xa0\x80");
    QTest::newRow("overlong slash") << QByteArray("W1ABC\xc0\xafP");
    QTest::newRow("Latin-1") << QByteArray("M\xfcller");
    QTest::newRow("valid UTF-8") << QByteArray("\xd0\xa3\xd0\x90"
                                               "3");
}

void TestResolveCli::jsonIsValidForAnyInput()
{
    QFETCH(QByteArray, input);
    const CliRun run = resolve({u"--format"_s, u"json"_s}, input + '\n');
    QCOMPARE(run.exitCode, 1);
    // Exactly one line, ending in its line end, so the whole output must parse as a single JSON
    // document.
    QVERIFY(run.output.endsWith('\n'));
    QCOMPARE(run.output.count('\n'), 1);
    QJsonParseError error;
    const QJsonDocument line = QJsonDocument::fromJson(run.output, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(line.object().value(u"rule"_s).toString(), u"invalid"_s);
    // What was valid text comes back as it was; the rest as U+FFFD.
    const QString call = line.object().value(u"call"_s).toString();
    const QString asText = QString::fromUtf8(input);
    // Decoding and re-encoding give back the same bytes only for valid UTF-8: the valid UTF-8 row
    // passes this test, while M followed by the lone byte 0xfc does not and must show a
    // replacement character.
    if (asText.toUtf8() == input)
        QCOMPARE(call, asText);
    else
        QVERIFY(call.contains(QChar::ReplacementCharacter));
}

void TestResolveCli::standardInput()
{
    // Junk is answered as invalid in its place, blank lines are skipped (as lookup skips them);
    // blanks around a call, Windows line ends and a last line without its line end are read as
    // the call.
    const CliRun run = resolve({}, "w1abc\n\n  dl/w1abc/p \r\n/\r\nQQ1QQ\nK1ABC/MM");
    QCOMPARE(run.exitCode, 1);
    const QList<QByteArray> lines = run.output.split('\n');
    // Five calls give five lines; split also returns the empty piece after the final line end as a
    // sixth element.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.last(), QByteArray());
    QByteArrayList callAndRule;
    for (qsizetype i = 0; i < 5; ++i)
        callAndRule << lines[i].split('\t').mid(0, 2).join(' ');
    QCOMPARE(callAndRule, (QByteArrayList{"w1abc prefix", "dl/w1abc/p prefix", "/ invalid", "QQ1QQ not found",
                                          "K1ABC/MM maritime"}));
}

namespace {

// Each QChar becomes two bytes, low byte first when littleEndian; with byteOrderMark the text
// starts with U+FEFF, i.e. FF FE little-endian or FE FF big-endian.
QByteArray utf16(const QString &text, bool littleEndian, bool byteOrderMark)
{
    QByteArray bytes;
    for (const QChar ch : (byteOrderMark ? QString(QChar(0xfeff)) : QString()) + text) {
        const char low = char(ch.unicode() & 0xff), high = char(ch.unicode() >> 8);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

} // namespace

// lookup and resolve read standard input alike, whatever its shape; UTF-16, which would come out
// as garbled calls, is refused by both in the same words, before any line is written.
void TestResolveCli::inputShapes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("calls"); // the first column of each line; none when refused
    QTest::addColumn<QString>("encoding");  // named by the refusal
    const QStringList both{u"W1ABC"_s, u"DL1ABC"_s};
    // Every row that is not refused must give the same two calls, whatever line ends, blank lines
    // or UTF-8 byte order mark surround them.
    QTest::newRow("plain") << QByteArray("W1ABC\nDL1ABC\n") << both << QString();
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfW1ABC\nDL1ABC\n") << both << QString();
    QTest::newRow("blank lines") << QByteArray("\n\nW1ABC\n \t\n\r\n\nDL1ABC\n\n") << both << QString();
    QTest::newRow("carriage returns only") << QByteArray("W1ABC\rDL1ABC\r") << both << QString();
    QTest::newRow("Windows line ends") << QByteArray("W1ABC\r\nDL1ABC\r\n") << both << QString();
    QTest::newRow("byte order mark, carriage return, no end")
        << QByteArray("\xef\xbb\xbfW1ABC\rDL1ABC") << both << QString();
    const QString text = u"W1ABC\r\nDL1ABC\r\n"_s;
    QTest::newRow("UTF-16LE") << utf16(text, true, true) << QStringList() << u"UTF-16LE"_s;
    QTest::newRow("UTF-16BE") << utf16(text, false, true) << QStringList() << u"UTF-16BE"_s;
    // The refusal must name the byte order even when no byte order mark is present.
    QTest::newRow("UTF-16LE without byte order mark") << utf16(text, true, false) << QStringList() << u"UTF-16LE"_s;
    QTest::newRow("UTF-16BE without byte order mark") << utf16(text, false, false) << QStringList() << u"UTF-16BE"_s;
}

void TestResolveCli::inputShapes()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, calls);
    QFETCH(QString, encoding);
    // Both commands get the same input and must give the same refusal or the same calls.
    for (const QString &command : {u"lookup"_s, u"resolve"_s}) {
        const CliRun run(QStringList{command, u"--table"_s, m_table->path()}, input);
        // A refused input gives exit code 2, nothing on standard output and one message naming the
        // encoding twice through %1.
        if (calls.isEmpty()) {
            QCOMPARE(run.exitCode, 2);
            QCOMPARE(run.output, QByteArray());
            QCOMPARE(run.err, u"prefixbook-cli: the input is %1 text, not UTF-8; convert it first, e.g. with iconv -f "
                              "%1 -t UTF-8\n"_s.arg(encoding));
            continue;
        }
        QCOMPARE(run.err, QString());
        QStringList first;
        // SkipEmptyParts drops the piece after the last line end; section keeps the text before
        // the first tab.
        for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
            first << line.section(u'\t', 0, 0);
        QVERIFY2(run.out.endsWith(u'\n'), qPrintable(command));
        QCOMPARE(first, calls);
        QCOMPARE(run.exitCode, 0);
    }
}

void TestResolveCli::manyLinesAcrossBlocks()
{
    // Far more than one block of input and output: no line is cut, lost or doubled.
    const QByteArrayList calls{"W1ABC", "dl/w1abc/p", "3Y0J", "K1ABC/MM", "AA0NN"};
    // The expected line for each call is taken from a run with that call as its only argument, so
    // standard input is checked against the argument path.
    QHash<QByteArray, QByteArray> answer;
    for (const QByteArray &call : calls)
        answer[call] = resolve({QString::fromLatin1(call)}).output;
    QByteArray input, expected;
    // 120000 lines cycle through the five calls, with odd i ending in \r\n and even i in \n, e.g.
    // i = 7 is 3Y0J with \r\n.
    for (int i = 0; i < 120000; ++i) {
        const QByteArray &call = calls[i % calls.size()];
        input += call + (i % 2 ? "\r\n" : "\n");
        expected += answer[call];
    }
    const CliRun run = resolve({}, input);
    QCOMPARE(run.exitCode, 0);
    // A size mismatch is reported with both lengths; the full comparison that follows uses
    // QVERIFY, which does not print the arrays.
    QCOMPARE(run.output.size(), expected.size());
    QVERIFY(run.output == expected);
}

void TestResolveCli::exitCode_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("exitCode");
    // W1ABC/MM and K1A/AM come back as maritime and aeronautical, which still count as resolved
    // for exit code 0.
    QTest::newRow("all resolved") << QStringList{u"W1ABC"_s, u"3Y0J"_s, u"W1ABC/MM"_s, u"K1A/AM"_s} << 0;
    QTest::newRow("one not found") << QStringList{u"W1ABC"_s, u"QQ1QQ"_s} << 1;
    QTest::newRow("one invalid") << QStringList{u"W1ABC//P"_s, u"W1ABC"_s} << 1;
    // Skipped, as a blank line of standard input is, and as lookup skips it.
    QTest::newRow("an empty argument") << QStringList{QString(), u"W1ABC"_s} << 0;
}

void TestResolveCli::exitCode()
{
    QFETCH(QStringList, calls);
    QFETCH(int, exitCode);
    const CliRun run = resolve(calls);
    QCOMPARE(run.exitCode, exitCode);
    // One output line per non-empty call: for an empty argument and W1ABC that is 2 − 1 = 1 line.
    QCOMPARE(run.output.count('\n'), calls.size() - calls.count(QString()));
}

void TestResolveCli::tableFileErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // %1: the table file's path
    // Each of the three commands reads the table file, so each must report these five failures in
    // the same words.
    for (const QString &command : {u"lookup"_s, u"resolve"_s, u"adif"_s}) {
        QTest::addRow("%s: no file", qPrintable(command)) << command << u"none"_s << u"%1: no such table file"_s;
        QTest::addRow("%s: a folder", qPrintable(command))
            << command << u"folder"_s << u"%1: a folder, not a table file"_s;
        QTest::addRow("%s: another table", qPrintable(command))
            << command << u"other"_s
            << u"%1: the file holds no table DXCC22: a table file holds the table named after the file"_s;
        QTest::addRow("%s: no database", qPrintable(command))
            << command << u"garbage"_s << u"%1: file is not a database"_s;
        QTest::addRow("%s: no Prefix", qPrintable(command))
            << command << u"no-prefix"_s << u"%1: the table DXCC22 has no field Prefix"_s;
    }
}

void TestResolveCli::tableFileErrors()
{
    QFETCH(QString, command);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The path with its .db extension is the one the message must name, though the command is
    // given the name without it.
    const QString path = dir.filePath(u"DXCC22.db"_s);
    // setup decides what sits at that path: none leaves it absent, folder makes a directory,
    // garbage writes 2048 bytes that do not open as a database, other creates a database whose
    // table has another name, no-prefix a DXCC22 table lacking Prefix.
    if (setup == u"folder"_s) {
        QVERIFY(QDir(dir.path()).mkdir(u"DXCC22.db"_s));
    } else if (setup == u"garbage"_s) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'P'));
    } else if (setup != u"none"_s) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The table without Prefix holds a row: no command may get past it by finding the table empty.
        db.exec(setup == u"other"_s
                    ? "CREATE TABLE Prefixes (Prefix TEXT)"
                    : "CREATE TABLE DXCC22 (Call TEXT, F7 CLOB); INSERT INTO DXCC22 VALUES ('W1ABC', NULL)");
    }
    // The table named without its extension is the same file.
    const CliRun run(QStringList{command, u"--table"_s, dir.filePath(u"DXCC22"_s), u"W1ABC"_s});
    // Every failure exits with 2, writes nothing to standard output and writes one line to
    // standard error, prefixed with the program's name.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.output.isEmpty());
    QCOMPARE(run.err, u"prefixbook-cli: "_s + message.arg(path) + u'\n');
}

void TestResolveCli::lockedTableNamesTheFile()
{
    // Whether the file holds the exact calls is asked after the reader opened it: a table another
    // program locked in between is told as every other failure, in one line naming the file.
    const PlaceRowReader reader(m_table->path());
    // The reader has already opened the file; the exclusive transaction on a second connection
    // makes its next query fail with SQLite's database-is-locked error.
    SQLite::Database other(m_table->path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    QString message;
    // When no Error is thrown, message stays empty and the comparison below fails.
    try {
        reader.hasTable(u"ExactCalls"_s);
    } catch (const Error &e) {
        message = e.message();
    }
    // The lock is released before the comparison, whatever the reader did.
    other.exec("ROLLBACK");
    QCOMPARE(message, m_table->path() + u": database is locked"_s);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestResolveCli)
#include "tst_resolvecli.moc"
