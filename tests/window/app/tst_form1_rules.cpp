// SPDX-License-Identifier: MIT
// The callsign search on a table that holds the country file's exact calls: the window (the field
// and Enter) and prefixbook-cli lookup answer each call alike, by the country file's rules.
#include "Announcement.h"
#include "CliRun.h"
#include "CountryFileTable.h"
#include "DBMemo.h"
#include "MessageDialog.h"
#include "Schema.h"
#include "ShownMessages.h"
#include "ShownWindow.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A cut of the real country file: entities with prefixes, entities listed by exact calls only
// (Bouvet, Swains Island, Clipperton Island), and the neighbours a longest-prefix search lands on.
const QStringList Entities = {u"K"_s,  u"KH6"_s, u"KH8"_s, u"KH8/s"_s, u"3Y/b"_s, u"CE9"_s,
                              u"LA"_s, u"UA"_s,  u"UA9"_s, u"F"_s,     u"FO/c"_s};

// The expected explanation for the call 3Y0J; tableWithoutTheEntityRowSaysSo also uses it as the
// start of its longer message.
const QString Bouvet = u"Bouvet: 3Y0J — отдельный позывной в файле стран"_s;

} // namespace

class TestForm1Rules : public QObject
{
    Q_OBJECT
private slots:
    void window_data();
    void window();
    // The command-line lookup runs on the same rows as the window, so both must agree call by
    // call.
    void lookup_data() { window_data(); }
    void lookup();
    void tableWithoutTheEntityRowSaysSo();
    void rulesFollowAnEdit();

private:
    // Shared by window and lookup, which only read it; the two tests that change table data build
    // tables of their own.
    CountryFileTable m_table{Entities};
};

void TestForm1Rules::window_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("current"); // the record found; empty when none answers
    QTest::addColumn<QString>("said");    // why that record, or the message when none answers

    // For example, "ua9abc" finds UA9 rather than UA, the longest prefix, and has nothing to
    // explain.
    QTest::newRow("plain call: the longest prefix") << u"ua9abc"_s << u"UA9"_s << QString();
    QTest::newRow("a prefix finds itself") << u"KH6"_s << u"KH6"_s << QString();
    QTest::newRow("the row of an entity listed by exact calls only finds itself")
        << u"fo/c"_s << u"FO/C"_s << QString();
    QTest::newRow("exact call of an entity without prefixes") << u"3y0j"_s << u"3Y/B"_s << Bouvet;
    QTest::newRow("exact call with an operating suffix")
        << u"3Y0J/P"_s << u"3Y/B"_s << u"Bouvet: 3Y0J — отдельный позывной в файле стран, суффикс страну не меняет"_s;
    QTest::newRow("exact call written the other way round")
        << u"W8TN/KH8S"_s << u"KH8/S"_s
        << u"Swains Island: KH8S/W8TN — отдельный позывной в файле стран, записанный в обратном порядке"_s;
    QTest::newRow("exact call of an entity with prefixes")
        << u"KC4AAA"_s << u"AY1Z"_s
        << u"Antarctica: KC4AAA — отдельный позывной в файле стран; у позывного свои данные: CQ 39, ITU 74"_s;
    QTest::newRow("exact call with its own zones, on its entity's prefix")
        << u"R0FK"_s << u"R0F"_s
        << u"Asiatic Russia: R0FK — отдельный позывной в файле стран; у позывного свои данные: CQ 40, ITU 75"_s;
    QTest::newRow("exact call before maritime mobile") << u"N2NL/MM"_s << u"N"_s
                                                       << u"United States: N2NL/MM — отдельный позывной в файле стран; "
                                                          "у позывного свои данные: CQ 7"_s;
    QTest::newRow("portable prefix after the call")
        << u"W1AW/KH6"_s << u"KH6"_s << u"Hawaii: W1AW/KH6 — работа с префиксом KH6"_s;
    QTest::newRow("portable prefix before the call: the longest prefix, nothing to say")
        << u"F/W1AW"_s << u"F"_s << QString();
    QTest::newRow("portable suffix keeps the home entity") << u"UA9ABC/P"_s << u"UA9"_s << QString();
    QTest::newRow("call area") << u"UA9ABC/3"_s << u"U"_s
                               << u"European Russia: UA9ABC/3 — работа из другого района, префикс U"_s;
    // An empty current means no record answers, and the text in said is shown as a warning.
    QTest::newRow("maritime mobile") << u"UA9ABC/MM"_s << QString()
                                     << u"UA9ABC/MM — морская подвижная станция: она не относится ни к одной стране"_s;
    QTest::newRow("aeronautical mobile")
        << u"la1abc/am"_s << QString()
        << u"LA1ABC/AM — воздушная подвижная станция: она не относится ни к одной стране"_s;
}

void TestForm1Rules::window()
{
    QFETCH(QString, entered);
    QFETCH(QString, current);
    QFETCH(QString, said);

    Shown shown;
    ShownWindow form(m_table.folder());
    QVERIFY(form.showOnScreen());
    // Kept so the failure branch can check that the record did not move.
    const QString before = form.currentPrefix();
    // The label must not move when it gets its text.
    const QRect labelPlace = form.Label2->geometry();
    form.Edit1->setText(entered);
    QTest::keyClick(form.Edit1, Qt::Key_Return);

    QVERIFY(shown.reports.isEmpty());
    if (current.isEmpty()) {
        QCOMPARE(shown.messageTexts(), QStringList{said});
        QCOMPARE(shown.messages.front().type, MessageType::Warning);
        QCOMPARE(form.currentPrefix(), before); // the record stays
        QVERIFY(form.Label2->text().isEmpty());
        return;
    }
    QCOMPARE(shown.messageTexts(), QStringList());
    QCOMPARE(form.currentPrefix(), current);
    QCOMPARE(form.Label2->text(), said);
    QCOMPARE(form.Label2->geometry(), labelPlace);
    // memo.indexOf returns -1 when there is no newline, and left(-1) then returns the whole memo.
    const QString memo = form.DBMemo1->toPlainText();
    const QString announced = form.findChild<Announcement *>()->text();
    QVERIFY2(announced.startsWith(current + u", "_s), qPrintable(announced));
    QVERIFY2(announced.contains(memo.left(memo.indexOf(u'\n'))), qPrintable(announced));
    // A record found with nothing to say leaves " — " out; otherwise the explanation ends the
    // announcement after ". ".
    if (said.isEmpty())
        QVERIFY2(!announced.contains(u" — "_s), qPrintable(announced));
    else
        QVERIFY2(announced.endsWith(u". "_s + said), qPrintable(announced));
}

void TestForm1Rules::lookup()
{
    QFETCH(QString, entered);
    QFETCH(QString, current);
    QFETCH(QString, said);

    const CliRun run({u"lookup"_s, u"--table"_s, m_table.path(), entered});
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The output is one line of tab-separated fields; chopped(1) removes its newline.
    QVERIFY(run.out.endsWith(u'\n'));
    const QStringList fields = run.out.chopped(1).split(u'\t');
    QCOMPARE(fields.front(), entered);
    if (current.isEmpty()) {
        // When no record answers, the output is the call and the message, and the exit code is 1.
        QCOMPARE(fields, QStringList({entered, said}));
        QCOMPARE(run.exitCode, 1);
        return;
    }
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(fields.value(1), current);
    // The record's fields (the memo is the last), then why when the rules chose it.
    const int recordFields = 10;
    // For example, a row with an explanation gives 1 + 10 + 1 = 12 fields, and a row without one
    // gives 11.
    QCOMPARE(fields.size(), 1 + recordFields + (said.isEmpty() ? 0 : 1));
    if (!said.isEmpty())
        QCOMPARE(fields.back(), said);
}

void TestForm1Rules::tableWithoutTheEntityRowSaysSo()
{
    // A table written before every entity had a row: the rules still name the entity.
    CountryFileTable table(Entities);
    {
        // Scoped, so the database is closed before the window opens the file.
        SQLite::Database db(table.path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM DXCC22 WHERE Country = 'Bouvet'");
        db.exec("DROP TABLE IF EXISTS Entities");
    }
    const QString message = Bouvet + u". В таблице нет строки этой страны: её добавит обновление таблицы"_s;

    Shown shown;
    ShownWindow form(table.folder());
    QVERIFY(form.showOnScreen());
    const QString before = form.currentPrefix();
    form.Edit1->setText(u"3Y0J"_s);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QCOMPARE(shown.messageTexts(), QStringList{message});
    // The message names the entity, but the record stays where it was.
    QCOMPARE(form.currentPrefix(), before);

    const CliRun run({u"lookup"_s, u"--table"_s, table.path(), u"3Y0J"_s});
    // The command-line lookup prints the same message after the call and a tab.
    QCOMPARE(run.out, u"3Y0J\t"_s + message + u'\n');
    QCOMPARE(run.exitCode, 1);
}

// Renames KH6's entity and moves back to the first record, so the search must find KH6 again and
// take the new name from the edited row.
void TestForm1Rules::rulesFollowAnEdit()
{
    CountryFileTable table(Entities);
    Shown shown;
    ShownWindow form(table.folder());
    QVERIFY(form.showOnScreen());
    QVERIFY(form.Table1->locate(Schema::Field::Prefix, u"KH6"_s));
    form.Table1->edit();
    form.Table1->setValue(form.Table1->fieldIndex(Schema::Field::Country), u"Hawaii, Big Island"_s);
    form.Table1->post();
    form.Table1->first();

    form.Edit1->setText(u"W1AW/KH6"_s);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QCOMPARE(shown.messageTexts(), QStringList());
    QCOMPARE(form.currentPrefix(), u"KH6"_s);
    QCOMPARE(form.Label2->text(), u"Hawaii, Big Island: W1AW/KH6 — работа с префиксом KH6"_s);
}

QTEST_MAIN(TestForm1Rules)
#include "tst_form1_rules.moc"
