// SPDX-License-Identifier: MIT
#include "PrefixTableFixture.h"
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
    void spokenFields_data()
    {
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("spoken");

        const QByteArray full = PrefixTableFixture::Schema;
        QTest::newRow("notes add a line") << full << u"Moscow region\nDXCC entity 54"_s
                                          << u"UA3, European Russia, Moscow region"_s;
        QTest::newRow("notes begin with the entity: said once") << full << u"European Russia\nDXCC entity 54"_s
                                                               << u"UA3, European Russia"_s;
        QTest::newRow("empty notes") << full << QString() << u"UA3, European Russia"_s;
        QTest::newRow("notes begin with an empty line") << full << u"\nDXCC entity 54"_s << u"UA3, European Russia"_s;
        QTest::newRow("a table without notes")
            << QByteArray("CREATE TABLE DXCC22 (Prefix VARCHAR(9) PRIMARY KEY, Country VARCHAR(40));") << QString()
            << u"UA3, European Russia"_s;
        QTest::newRow("a table without entities")
            << QByteArray("CREATE TABLE DXCC22 (Prefix VARCHAR(9) PRIMARY KEY, F7 CLOB);") << u"Moscow\n"_s
            << u"UA3, Moscow"_s;
    }

    void spokenFields()
    {
        QFETCH(QByteArray, schema);
        QFETCH(QString, notes);
        QFETCH(QString, spoken);

        PrefixTableFixture fixture(-1, schema.constData());
        {
            SQLite::Database db(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
            const bool country = schema.contains("Country");
            const bool memo = schema.contains("F7");
            std::string sql = "INSERT INTO DXCC22 (Prefix";
            sql += country ? ", Country" : "";
            sql += memo ? ", F7" : "";
            sql += ") VALUES ('UA3'";
            sql += country ? ", 'European Russia'" : "";
            sql += memo ? ", ?" : "";
            sql += ")";
            SQLite::Statement insert(db, sql);
            if (memo)
                insert.bind(1, notes.toStdString());
            insert.exec();
        }
        Table table;
        table.setTableName(fixture.tableName());
        table.open();
        QVERIFY(table.locate(u"Prefix"_s, u"ua3"_s, true));
        QCOMPARE(WindowAccessibility::foundRecordText(table), spoken);
    }
};

QTEST_MAIN(TestFoundRecordText)
#include "tst_foundrecordtext.moc"
