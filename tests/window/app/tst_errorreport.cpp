// SPDX-License-Identifier: MIT
#include "ApplicationTitle.h"
#include "Error.h"
#include "ErrorReport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Data-driven checks of three free functions used in error reporting: errorReportText,
// errorMessage and applicationTitle. None of them needs a window, so the suite runs without an
// application object.
class TestErrorReport : public QObject
{
    Q_OBJECT
private slots:
    void fullStopRule_data();
    void fullStopRule();
    void messageOfAnError();
    void applicationTitleFromExecutable_data();
    void applicationTitleFromExecutable();
};

// The rows pin the full-stop rule by character code. A stop is added only when the last
// character's Windows-1251 code lies above the full stop's; the ellipsis counts as 0x85, and a
// character with no such code counts as above. So a hyphen, a quote, a space or a line break
// leaves the text as it is, while a slash, a digit or any letter gains the stop. An empty message
// stays empty.
void TestErrorReport::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ends in a letter") << u"Table1: Field 'Prefix' not found"_s
                                      << u"Table1: Field 'Prefix' not found."_s;
    QTest::newRow("ends in a full stop") << u"Done."_s << u"Done."_s;
    QTest::newRow("exclamation mark") << u"Stop!"_s << u"Stop!"_s;
    QTest::newRow("closing parenthesis") << u"error (0x2B04)"_s << u"error (0x2B04)"_s;
    QTest::newRow("space") << u"trailing "_s << u"trailing "_s;
    QTest::newRow("line break") << u"line\n"_s << u"line\n"_s;
    QTest::newRow("hyphen, below the stop") << u"a -"_s << u"a -"_s;
    QTest::newRow("slash, just above the stop") << u"path /"_s << u"path /."_s;
    QTest::newRow("digit") << u"error 42"_s << u"error 42."_s;
    QTest::newRow("quote") << u"file 'x'"_s << u"file 'x'"_s;
    QTest::newRow("double quote") << u"file \"x\""_s << u"file \"x\""_s;
    QTest::newRow("Cyrillic letter") << u"Ошибка"_s << u"Ошибка."_s;
    QTest::newRow("ellipsis (0x85 in Windows-1251)") << u"wait…"_s << u"wait…."_s;
    QTest::newRow("no Windows-1251 code") << u"日本"_s << u"日本."_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestErrorReport::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorReportText(message), shown);
}

void TestErrorReport::messageOfAnError()
{
    // Each value is wrapped in an exception pointer, as a catch-all handler would hold it. The
    // narrow runtime_error text is read as UTF-8, and a thrown value of no known type, here an
    // int, gives the fixed fallback text.
    const auto messageOf = [](auto &&error) { return errorMessage(std::make_exception_ptr(error)); };
    QCOMPARE(messageOf(Error(u"Поле не найдено"_s)), u"Поле не найдено"_s);
    QCOMPARE(messageOf(std::runtime_error("Файл занят")), u"Файл занят"_s);
    QCOMPARE(messageOf(42), u"Unknown error"_s);
}

// The title is the file name without its folders, cut at its first full stop, with every character
// after the first lower-cased. The first character is kept as it is: a lower-case name stays
// lower-case, and a character outside the BMP moves as one unit, not two halves. A name that
// starts with a full stop gives an empty title.
void TestErrorReport::applicationTitleFromExecutable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");

    QTest::newRow("program: the first character stays lower case")
        << u"/opt/prefixbook/prefixbook"_s << u"prefixbook"_s;
    QTest::newRow("upper case with extension") << u"C:/PB/PREFIXBOOK.EXE"_s << u"Prefixbook"_s;
    QTest::newRow("mixed case") << u"/opt/pb/PrefixBook"_s << u"Prefixbook"_s;
    QTest::newRow("cut at the first full stop") << u"/usr/bin/pb.v2.run"_s << u"pb"_s;
    QTest::newRow("folder with a full stop") << u"/home/a.b/tool"_s << u"tool"_s;
    QTest::newRow("Cyrillic") << u"/opt/СПРАВОЧНИК"_s << u"Справочник"_s;
    QTest::newRow("Cyrillic, lower case first") << u"/opt/сПРАВОЧНИК"_s << u"справочник"_s;
    QTest::newRow("first character beyond the BMP stays whole")
        << u"/opt/\U00010400\U00010400B"_s << u"\U00010400\U00010428b"_s;
    QTest::newRow("hidden file") << u"/tmp/.run"_s << QString();
}

void TestErrorReport::applicationTitleFromExecutable()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(executable), title);
}

QTEST_APPLESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
