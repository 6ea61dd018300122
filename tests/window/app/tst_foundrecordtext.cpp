// SPDX-License-Identifier: MIT
#include "PrefixTableFixture.h"
#include "PrefixTables.h"
#include "Schema.h"
#include "Table.h"
#include "WindowAccessibility.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What a screen reader is told after a search: the found record's prefix, entity and the first
// line of its notes, on the program's table and on tables that lack some of those fields.
class TestFoundRecordText : public QObject
{
    Q_OBJECT
private slots:
    // An empty oddTable uses the program's table; otherwise the text is the statement that creates
    // a table lacking a field.
    void spokenFields_data()
    {
        QTest::addColumn<QByteArray>("oddTable"); // empty: the program's own table
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("spoken");

        const QByteArray own;
        QTest::newRow("notes add a line")
            << own << u"Moscow region\nDXCC entity 54"_s << u"UA3, European Russia, Moscow region"_s;
        // A first line of notes that repeats the entity is not said again.
        QTest::newRow("notes begin with the entity: said once")
            << own << u"European Russia\nDXCC entity 54"_s << u"UA3, European Russia"_s;
        QTest::newRow("empty notes") << own << QString() << u"UA3, European Russia"_s;
        QTest::newRow("notes begin with an empty line") << own << u"\nDXCC entity 54"_s << u"UA3, European Russia"_s;
        QTest::newRow("a table without notes")
            << QByteArray("CREATE TABLE DXCC22 (Prefix VARCHAR(9) PRIMARY KEY, Country VARCHAR(40));") << QString()
            << u"UA3, European Russia"_s;
        // Without an entity field, the first line of the notes follows the prefix.
        QTest::newRow("a table without entities")
            << QByteArray("CREATE TABLE DXCC22 (Prefix VARCHAR(9) PRIMARY KEY, F7 CLOB);") << u"Moscow\n"_s
            << u"UA3, Moscow"_s;
    }

    void spokenFields()
    {
        QFETCH(QByteArray, oddTable);
        QFETCH(QString, notes);
        QFETCH(QString, spoken);

        PrefixTableFixture fixture(-1, oddTable);
        {
            using namespace Schema::Field;
            QStringList fields{Prefix};
            QVariantList row{u"UA3"_s};
            // A field is filled only when the odd table's statement names it, so the row matches
            // that table's columns.
            if (oddTable.isEmpty() || oddTable.contains(Country.toUtf8())) {
                fields << Country;
                row << u"European Russia"_s;
            }
            if (oddTable.isEmpty() || oddTable.contains(Memo.toUtf8())) {
                fields << Memo;
                row << notes;
            }
            // Scoped, so the database is closed before Table opens it.
            SQLite::Database db(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
            PrefixTables::insert(db, fields, {row});
        }
        Table table;
        table.setTableName(fixture.tableName());
        table.open();
        QVERIFY(table.locate(Schema::Field::Prefix, u"ua3"_s, true));
        // The prefix, the entity and the first line of the notes, joined by ", ", with empty or
        // repeated parts left out.
        QCOMPARE(WindowAccessibility::foundRecordText(table), spoken);
    }
};

QTEST_MAIN(TestFoundRecordText)
#include "tst_foundrecordtext.moc"
