// SPDX-License-Identifier: MIT
// prefixbook-cli lookup answers as the window's search does, for arguments and standard input.
#include "CliRun.h"
#include "PrefixSearch.h"
#include "PrefixTables.h"
#include "Schema.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTemporaryDir>
#include <QTest>


using namespace Qt::Literals::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

Run runLookup(const QStringList &arguments, const QByteArray &input = {})
{
    const CliRun run(QStringList{u"lookup"_s} + arguments, input);
    return Run{run.exitCode, QString::fromUtf8(run.output), run.err};
}

class Fixture
{
public:
    Fixture()
    {
        using namespace Schema::Field;
        PrefixTables::write(path(), {Prefix, Country, Cq, Latitude, Memo},
                            {{u"U"_s, u"Russia"_s, 16, 55.5, QVariant()},
                             {u"UA"_s, u"European Russia"_s, 16, 55.75,
                              u"line one\nline two\twith a tab \\ and a backslash"_s},
                             {u"UA3"_s, u"Central Russia"_s, 16, 55.75, u""_s},
                             {u"UA9"_s, u"Asiatic Russia"_s, 17, 55, u"Siberia"_s},
                             {u"УА3"_s, u"Cyrillic"_s, 16, QVariant(), QVariant()},
                             {u"ABCDEFGHI"_s, u"Nine"_s, 1, 1, QVariant()},
                             {u"K"_s, u"United States"_s, 5, 37.6, QVariant()}});
    }
    QString path() const { return dir.filePath(Schema::FileName); }
    QString tableName() const { return dir.filePath(Schema::TableName); }
    QTemporaryDir dir;
};

} // namespace

class TestLookupCli : public QObject
{
    Q_OBJECT
private slots:
    void answersAsTheWindowsSearch_data();
    void answersAsTheWindowsSearch();
    void printsWholeRowsEscaped();
    void readsStandardInput();
    void escapesTheCallsign_data();
    void escapesTheCallsign();
    void errors_data();
    void errors();
};

void TestLookupCli::answersAsTheWindowsSearch_data()
{
    QTest::addColumn<QString>("callsign");
    for (const char *call : {"ua3abc", "UA9XYZ", "ua", "u", "K1ABC", "kh6", "уа3абв", "УА3", "abcdefghijklmnopqrstuvwx",
                             "abcdefghijklmnopqrstuvwxyz0123", "dl1abc", "UA9/DL1ABC/P", "q", "ЖЖ3"})
        QTest::newRow(call) << QString::fromUtf8(call);
}

void TestLookupCli::answersAsTheWindowsSearch()
{
    QFETCH(QString, callsign);
    Fixture fixture;
    // The window's way: the search with Locate on the table.
    Table table;
    table.setTableName(fixture.tableName());
    table.open();
    const auto key = findPrefix(callsign, [&](const QString &k) { return table.locate(Schema::Field::Prefix, k); });
    const QString expected = key ? table.value(Schema::Field::Prefix).toString() : QString();

    const Run run = runLookup({u"--table"_s, fixture.path(), callsign});
    const QStringList fields = run.output.chopped(1).split(u'\t');
    QCOMPARE(fields.first(), callsign);
    if (key) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(fields.value(1), expected);
    } else {
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(fields, (QStringList{callsign, u"not found"_s}));
    }
}

void TestLookupCli::printsWholeRowsEscaped()
{
    Fixture fixture;
    const Run run = runLookup({u"--table"_s, fixture.tableName(), u"ua1aa"_s, u"UA9AA"_s, u"ua3x"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output,
             u"ua1aa\tUA\tEuropean Russia\t\t\t16\t\t55.75\t\t\tline one\\nline two\\twith a tab \\\\ and a backslash\n"
             "UA9AA\tUA9\tAsiatic Russia\t\t\t17\t\t55\t\t\tSiberia\n"
             "ua3x\tUA3\tCentral Russia\t\t\t16\t\t55.75\t\t\t\n"_s);
}

void TestLookupCli::readsStandardInput()
{
    Fixture fixture;
    QByteArray input;
    QString expected;
    // Many lines, Windows line ends, blank lines and spaces around, and no line end at the end.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray call = (i % 3 == 0) ? "  ua9a" + QByteArray::number(i) : "dl" + QByteArray::number(i);
        input += call + (i % 2 ? "\r\n" : "\n\n");
        const QString trimmedCall = QString::fromLatin1(call.trimmed());
        expected += trimmedCall + (i % 3 == 0 ? u"\tUA9\tAsiatic Russia\t\t\t17\t\t55\t\t\tSiberia\n"_s : u"\tnot found\n"_s);
    }
    input += "k9zz";
    expected += u"k9zz\tK\tUnited States\t\t\t5\t\t37.6\t\t\t\n"_s;
    const Run run = runLookup({u"--table"_s, fixture.path()}, input);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.output.size(), expected.size());
    QCOMPARE(run.output, expected);

    const Run allFound = runLookup({u"--table"_s, fixture.path()}, "ua9a\nk1\n");
    QCOMPARE(allFound.exitCode, 0);
}

void TestLookupCli::escapesTheCallsign_data()
{
    QTest::addColumn<QByteArray>("callsign");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("prefix"); // empty: not found
    QTest::newRow("tab") << QByteArray("ua1\tx") << u"ua1\\tx"_s << u"UA"_s;
    QTest::newRow("backslash") << QByteArray("ua\\9") << u"ua\\\\9"_s << u"UA"_s;
    QTest::newRow("NUL") << QByteArray("k\0z", 3) << u"k\\0z"_s << u"K"_s;
    QTest::newRow("carriage return") << QByteArray("k\rz") << u"k\\rz"_s << u"K"_s;
    QTest::newRow("not found") << QByteArray("q\t\\") << u"q\\t\\\\"_s << QString();
}

// A callsign's tab, backslash or NUL never shifts the columns: each line has as many fields as
// the callsign's answer, whether the callsign came as an argument or on standard input.
void TestLookupCli::escapesTheCallsign()
{
    QFETCH(QByteArray, callsign);
    QFETCH(QString, written);
    QFETCH(QString, prefix);
    Fixture fixture;
    const Run plain = runLookup({u"--table"_s, fixture.path(), prefix.isEmpty() ? u"q"_s : prefix});
    const qsizetype fields = plain.output.count(u'\t') + 1;
    const auto check = [&](const Run &run) {
        QCOMPARE(run.exitCode, prefix.isEmpty() ? 1 : 0);
        QVERIFY2(run.output.endsWith(u'\n') && run.output.count(u'\n') == 1, qPrintable(run.output));
        const QStringList line = run.output.chopped(1).split(u'\t');
        QCOMPARE(line.size(), fields);
        QCOMPARE(line[0], written);
        QCOMPARE(line[1], prefix.isEmpty() ? u"not found"_s : prefix);
    };
    check(runLookup({u"--table"_s, fixture.path()}, callsign + '\n'));
    if (QTest::currentTestFailed())
        return;
    check(runLookup({u"--table"_s, fixture.path(), QString::fromUtf8(callsign)}));
}

void TestLookupCli::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing table") << QStringList{u"K"_s} << u"none"_s << u"DXCC22.db: no such table file"_s;
    QTest::newRow("no Prefix") << QStringList{u"K"_s} << u"no-prefix"_s << u"Field 'Prefix' not found"_s;
    QTest::newRow("not a database") << QStringList{u"K"_s} << u"garbage"_s << u"file is not a database"_s;
    QTest::newRow("unknown option") << QStringList{u"--fast"_s} << u"none"_s << u"unknown option '--fast'"_s;
    QTest::newRow("--table alone") << QStringList{u"--table"_s} << u"none"_s << u"--table needs a TABLE"_s;
}

void TestLookupCli::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(Schema::FileName);
    if (setup == u"no-prefix"_s) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE DXCC22 (Call TEXT, F7 CLOB); INSERT INTO DXCC22 VALUES ('K', NULL)");
    } else if (setup == u"garbage"_s) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'P'));
    }
    const Run run = runLookup(QStringList{u"--table"_s, path} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(run.output.isEmpty());
}

QTEST_APPLESS_MAIN(TestLookupCli)
#include "tst_lookupcli.moc"
