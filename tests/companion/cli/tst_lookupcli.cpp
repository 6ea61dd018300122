// SPDX-License-Identifier: MIT
// prefixbook-cli lookup: the row of the longest prefix (nine characters at most) of each callsign, for
// arguments and standard input.
#include "CliRun.h"
#include "PrefixTables.h"
#include "Schema.h"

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
        PrefixTables::write(
            path(), {Prefix, Country, Cq, Latitude, Memo},
            {{u"U"_s, u"Russia"_s, 16, 55.5, QVariant()},
             {u"UA"_s, u"European Russia"_s, 16, 55.75, u"line one\nline two\twith a tab \\ and a backslash"_s},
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
    void findsTheLongestPrefix_data();
    void findsTheLongestPrefix();
    void printsWholeRowsEscaped();
    void readsStandardInput();
    void escapesTheCallsign_data();
    void escapesTheCallsign();
};

void TestLookupCli::findsTheLongestPrefix_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("line"); // what lookup prints for it; exit code 0 when found, 1 when not

    const QString europeanRussia = u"\tUA\tEuropean Russia\t\t\t16\t\t55.75\t\t\tline one\\nline two\\twith a tab \\\\ "
                                   "and a backslash\n"_s;
    const QString centralRussia = u"\tUA3\tCentral Russia\t\t\t16\t\t55.75\t\t\t\n"_s;
    const QString asiaticRussia = u"\tUA9\tAsiatic Russia\t\t\t17\t\t55\t\t\tSiberia\n"_s;
    const QString cyrillic = u"\tУА3\tCyrillic\t\t\t16\t\t\t\t\t\n"_s;
    const QString nine = u"\tABCDEFGHI\tNine\t\t\t1\t\t1\t\t\t\n"_s;
    const QString unitedStates = u"\tK\tUnited States\t\t\t5\t\t37.6\t\t\t\n"_s;
    const QString notFound = u"\tnot found\n"_s;
    const auto row = [](const char *callsign, const QString &answer) {
        const QString call = QString::fromUtf8(callsign);
        QTest::newRow(callsign) << call << call + answer;
    };
    row("ua3abc", centralRussia); // UA3 over UA and U, whatever the case
    row("UA9XYZ", asiaticRussia);
    row("ua", europeanRussia); // a prefix itself
    row("u", u"\tU\tRussia\t\t\t16\t\t55.5\t\t\t\n"_s);
    row("K1ABC", unitedStates);
    row("kh6", unitedStates);
    row("уа3абв", cyrillic); // Cyrillic letters, case ignored as for Latin ones
    row("УА3", cyrillic);
    // 24 characters: the first nine are the first key tried. Beyond 24 the first key is the
    // first nine and the characters from the 25th on, and later keys never come back to the nine.
    row("abcdefghijklmnopqrstuvwx", nine);
    row("abcdefghijklmnopqrstuvwxyz0123", notFound);
    row("dl1abc", notFound);
    row("UA9/DL1ABC/P", asiaticRussia);
    row("q", notFound);
    row("ЖЖ3", notFound);
}

void TestLookupCli::findsTheLongestPrefix()
{
    QFETCH(QString, callsign);
    QFETCH(QString, line);
    Fixture fixture;
    const Run run = runLookup({u"--table"_s, fixture.path(), callsign});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.output, line);
    QCOMPARE(run.exitCode, line.endsWith(u"\tnot found\n"_s) ? 1 : 0);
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
        expected +=
            trimmedCall + (i % 3 == 0 ? u"\tUA9\tAsiatic Russia\t\t\t17\t\t55\t\t\tSiberia\n"_s : u"\tnot found\n"_s);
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
    QTest::newRow("ESC sequence") << QByteArray("k\x1b]0;x\x07") << u"k\\x1b]0;x\\x07"_s << u"K"_s;
    QTest::newRow("DEL and C1 in UTF-8") << QByteArray("k\x7f\xc2\x9b") << u"k\\x7f\\x9b"_s << u"K"_s;
    // Letters whose UTF-8 holds bytes of the C1 range (0x80 to 0x9F) are no control characters.
    QTest::newRow("letters, not C1") << QByteArray("k\xc4\x80\xc5\x9b") << u"k\u0100\u015b"_s << u"K"_s;
}

// A callsign's tab, backslash, NUL or control character never shifts the columns nor reaches a
// terminal as it is: each line has as many fields as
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
    // On standard input a carriage return ends a line (tst_resolvecli's inputShapes).
    if (!callsign.contains('\r'))
        check(runLookup({u"--table"_s, fixture.path()}, callsign + '\n'));
    if (QTest::currentTestFailed())
        return;
    check(runLookup({u"--table"_s, fixture.path(), QString::fromUtf8(callsign)}));
}

QTEST_APPLESS_MAIN(TestLookupCli)
#include "tst_lookupcli.moc"
