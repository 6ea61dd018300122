// SPDX-License-Identifier: MIT
#include "Error.h"
#include "Schema.h"
#include "FileContents.h"
#include "TablePath.h"
#include "TableFile.h"
#include "TableWriter.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a record whose place is the same for every call: continent EU, ITU 27, latitude 52.77,
// longitude -1.47, UTC 0.0. Rows therefore differ only in prefix, country, entity number and CQ
// zone. The last field, seen as F7 in the dumps, is the country followed by a newline and "card".
PrefixRecord record(const QString &prefix, const QString &country, std::optional<int> dxcc, int cqZone = 14)
{
    return PrefixRecord{prefix, country, dxcc, Location{u"EU"_s, cqZone, 27, 52.77, -1.47, 0.0}, country + u"\ncard"_s};
}

// Every row of the table as "field=value|..." in prefix order, NULL written as such.
QStringList dump(const QString &fileName, const char *table = "DXCC22")
{
    SQLite::Database db(QFile::encodeName(fileName).toStdString());
    // The table name goes into the SQL unquoted, so only plain names work here. SQLite matches
    // identifiers without regard to case, so ORDER BY Prefix also sorts a table whose field is
    // spelt "prefix".
    SQLite::Statement query(db, std::string("SELECT * FROM ") + table + " ORDER BY Prefix");
    QStringList rows;
    while (query.executeStep()) {
        QStringList values;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column column = query.getColumn(i);
            // Names come from the result, so columns added by a user, such as Notes, appear too.
            // NULL is written as NULL so that it differs from an empty text.
            values << u"%1=%2"_s.arg(QString::fromUtf8(column.getName()),
                                     column.isNull() ? u"NULL"_s : QString::fromUtf8(column.getText()));
        }
        rows << values.join(u'|');
    }
    return rows;
}

// Gives the name in the file system's encoding, the form SQLite opens it by.
std::string native(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// Refreshes the prefix table by the records and returns its counts.
QString refresh(const QString &fileName, const QList<PrefixRecord> &records, bool numbered)
{
    // Wraps the records in a PrefixRecords with its other four members empty. The flag is passed
    // as the first option: the tests pass true when the records carry entity numbers and false
    // when those numbers are reset.
    return TableWriter::refresh(fileName, PrefixRecords{records, {}, {}, {}, {}}, {numbered, false}).prefixes.counts();
}

} // namespace

class TestTableWriter : public QObject
{
    Q_OBJECT
private slots:
    void tableNameFromFile_data();
    void tableNameFromFile();
    void writesRecords();
    void replacesExistingFile();
    void failureKeepsExistingFile();
    void refreshMerges();
    void refreshFillsOnlyTheTablesFields();
    void refreshFailures_data();
    void refreshFailures();
};

void TestTableWriter::tableNameFromFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("table");
    // For a file named DXCC22.db in any folder, the table is the schema's default name.
    QTest::newRow("default") << u"/opt/prefixbook/DXCC22.db"_s << Schema::TableName;
    // Only the last suffix is dropped, so "my.prefixes.db" gives the table "my.prefixes".
    QTest::newRow("dots in the name") << u"my.prefixes.db"_s << u"my.prefixes"_s;
}

void TestTableWriter::tableNameFromFile()
{
    QFETCH(QString, fileName);
    QTEST(TablePath::tableNameIn(fileName), "table");
}

void TestTableWriter::writesRecords()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A name that needs quoting in SQL.
    const QString fileName = dir.filePath(u"my \"prefixes\".db"_s);
    TableWriter::create(fileName, {record(u"G"_s, u"England"_s, 223), record(u"2E"_s, u"England"_s, std::nullopt),
                                   record(u"GM"_s, u"Scotland"_s, 279)});

    SQLite::Database db(native(fileName));
    // The table is named after the file, so its inner quotes are doubled when the identifier is
    // quoted. Ordering by rowid checks that rows are stored in the order given (G, 2E, GM), not
    // sorted.
    SQLite::Statement query(db, "SELECT Prefix, Country, DXCC, Continent, CQ, ITU, Latitude, Longitude, UTC, F7 "
                                "FROM \"my \"\"prefixes\"\"\" ORDER BY rowid");
    QStringList rows;
    while (query.executeStep()) {
        QStringList values;
        for (int i = 0; i < query.getColumnCount(); ++i)
            values << (query.getColumn(i).isNull() ? u"NULL"_s : QString::fromUtf8(query.getColumn(i).getText()));
        rows << values.join(u'|');
    }
    // 2E has no entity number, so its DXCC is stored as NULL rather than as 0.
    QCOMPARE(rows, QStringList({u"G|England|223|EU|14|27|52.77|-1.47|0.0|England\ncard"_s,
                                u"2E|England|NULL|EU|14|27|52.77|-1.47|0.0|England\ncard"_s,
                                u"GM|Scotland|279|EU|14|27|52.77|-1.47|0.0|Scotland\ncard"_s}));
    // The declared type of Country is checked as well as the values.
    QCOMPARE(QString::fromUtf8(db.execAndGet("SELECT type FROM pragma_table_info('my \"prefixes\"') "
                                             "WHERE name = 'Country'")
                                   .getText()),
             u"VARCHAR(8)"_s);
    // Nothing but the table is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"my \"prefixes\".db"_s});
}

void TestTableWriter::replacesExistingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(Schema::FileName);
    {
        // The block closes this connection before create runs on the same file.
        SQLite::Database old(native(fileName), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The old file holds a DXCC22 of another shape and a second table, Other.
        old.exec("CREATE TABLE DXCC22 (Prefix TEXT, Notes TEXT); CREATE TABLE Other (x); "
                 "INSERT INTO DXCC22 VALUES ('ZZ', 'old')");
    }
    TableWriter::create(fileName, {record(u"G"_s, u"England"_s, 223)});

    SQLite::Database db(native(fileName));
    // After create, only the four schema tables are left, in the order sqlite_master lists them.
    // The row ZZ is gone, so create replaces the file rather than merging into it.
    QCOMPARE(db.execAndGet("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'").getString(),
             std::string("DXCC22,ExactCalls,CountryFileSource,Entities"));
    QCOMPARE(db.execAndGet("SELECT group_concat(Prefix) FROM DXCC22").getString(), std::string("G"));
}

void TestTableWriter::failureKeepsExistingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(Schema::FileName);
    TableWriter::create(fileName, {record(u"G"_s, u"England"_s, 223)});
    // A byte snapshot of the file, so that after the failure the file can be compared whole.
    const QByteArray before = contents(fileName);
    QVERIFY(!before.isEmpty());

    // Prefixes unique only with regard to case break the primary key halfway through the writing.
    try {
        TableWriter::create(fileName, {record(u"GM"_s, u"Scotland"_s, 279), record(u"gm"_s, u"Scotland"_s, 279)});
        QFAIL("no error");
    } catch (const Error &e) {
        // The error is the file name followed by SQLite's message.
        QCOMPARE(e.message(), fileName + u": UNIQUE constraint failed: DXCC22.Prefix"_s);
    }
    // The failed create leaves the bytes as they were and no journal or temporary file beside
    // them.
    QCOMPARE(contents(fileName), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Schema::FileName});
}

void TestTableWriter::refreshMerges()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(Schema::FileName);
    TableWriter::create(fileName, {record(u"G"_s, u"England"_s, 223), record(u"GM"_s, u"Scotland"_s, 279),
                                   record(u"MM"_s, u"Scotland"_s, 279)});
    {
        // The user's own work: a memo, an added column, a prefix of their own.
        SQLite::Database db(native(fileName), SQLite::OPEN_READWRITE);
        db.exec("ALTER TABLE DXCC22 ADD COLUMN Notes TEXT DEFAULT 'none';"
                "UPDATE DXCC22 SET F7 = 'my memo', Notes = 'worked 1998' WHERE Prefix = 'G';"
                "INSERT INTO DXCC22 (Prefix, Country, F7) VALUES ('GB', 'Special events', 'mine')");
    }

    // G's CQ zone changed; gm is GM without regard to case; MM and GB are gone; GD is new.
    const QList<PrefixRecord> file = {record(u"G"_s, u"England"_s, 223, 15), record(u"gm"_s, u"Scotland"_s, 279),
                                      record(u"GD"_s, u"Isle of Man"_s, 114)};
    // Traced: GD is added (1); G changes CQ from 14 to 15 (updated 1); gm matches GM with nothing
    // changed (unchanged 1); MM and GB are missing from the file but stay (kept 2, removed 0).
    QCOMPARE(refresh(fileName, file, true), u"added 1, updated 1, kept 2, removed 0, unchanged 1"_s);

    // G takes the new CQ zone but keeps the user's F7 memo and Notes, so an update writes no memo
    // over the stored one. GM keeps its upper-case prefix. GB keeps its NULLs, and the new GD
    // takes the column default 'none'.
    QCOMPARE(dump(fileName),
             QStringList({u"Prefix=G|Country=England|DXCC=223|Continent=EU|CQ=15|ITU=27|Latitude=52.77|"
                          "Longitude=-1.47|UTC=0.0|F7=my memo|Notes=worked 1998"_s,
                          u"Prefix=GB|Country=Special events|DXCC=NULL|Continent=NULL|CQ=NULL|ITU=NULL|"
                          "Latitude=NULL|Longitude=NULL|UTC=NULL|F7=mine|Notes=none"_s,
                          u"Prefix=GD|Country=Isle of Man|DXCC=114|Continent=EU|CQ=14|ITU=27|Latitude=52.77|"
                          "Longitude=-1.47|UTC=0.0|F7=Isle of Man\ncard|Notes=none"_s,
                          u"Prefix=GM|Country=Scotland|DXCC=279|Continent=EU|CQ=14|ITU=27|Latitude=52.77|"
                          "Longitude=-1.47|UTC=0.0|F7=Scotland\ncard|Notes=none"_s,
                          u"Prefix=MM|Country=Scotland|DXCC=279|Continent=EU|CQ=14|ITU=27|Latitude=52.77|"
                          "Longitude=-1.47|UTC=0.0|F7=Scotland\ncard|Notes=none"_s}));

    // A file without entity numbers (cty.dat) leaves the stored ones alone.
    QList<PrefixRecord> withoutNumbers = file;
    for (PrefixRecord &r : withoutNumbers)
        r.dxcc.reset();
    const QStringList before = dump(fileName);
    // With the numbers reset and the flag false, G, GM and GD all count as unchanged; a missing
    // number does not count as a change.
    QCOMPARE(refresh(fileName, withoutNumbers, false), u"added 0, updated 0, kept 2, removed 0, unchanged 3"_s);
    // The stored DXCC values stay as they were.
    QCOMPARE(dump(fileName), before);
}

void TestTableWriter::refreshFillsOnlyTheTablesFields()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(u"Mine.db"_s);
    {
        SQLite::Database db(native(fileName), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The table is named after Mine.db, has lower-case field names, lacks most fields, and has
        // one field of the user's own.
        db.exec("CREATE TABLE Mine (prefix TEXT PRIMARY KEY, cq INTEGER, Remark TEXT);"
                "INSERT INTO Mine VALUES ('G', 14, 'home')");
    }
    // Only the fields the table has are written. G's cq goes from 14 to 15 (updated 1) while
    // Remark keeps "home"; GM is added with cq 14 and Remark NULL (added 1).
    QCOMPARE(refresh(fileName, {record(u"G"_s, u"England"_s, 223, 15), record(u"GM"_s, u"Scotland"_s, 279)}, true),
             u"added 1, updated 1, kept 0, removed 0, unchanged 0"_s);
    QCOMPARE(dump(fileName, "Mine"), QStringList({u"prefix=G|cq=15|Remark=home"_s, u"prefix=GM|cq=14|Remark=NULL"_s}));
}

void TestTableWriter::refreshFailures_data()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<QString>("message"); // after "FILE: "

    QTest::newRow("no such table")
        << QByteArray("CREATE TABLE Other (Prefix TEXT)")
        << u"the file holds no table DXCC22: a table file holds the table named after the file"_s;
    QTest::newRow("no Prefix field") << QByteArray("CREATE TABLE DXCC22 (Call TEXT, CQ INTEGER)")
                                     << u"the table DXCC22 has no field Prefix"_s;
    // The update of G goes through before the new GM breaks the user's own rule: all is undone.
    QTest::newRow("a user's constraint fails halfway")
        << QByteArray("CREATE TABLE DXCC22 (Prefix TEXT PRIMARY KEY, CQ INTEGER, Owner TEXT NOT NULL);"
                      "INSERT INTO DXCC22 VALUES ('G', 14, 'me')")
        << u"NOT NULL constraint failed: DXCC22.Owner"_s;
    // An empty schema stands for a file written as plain text rather than as a database.
    QTest::newRow("not a database") << QByteArray() << u"file is not a database"_s;
}

void TestTableWriter::refreshFailures()
{
    QFETCH(QByteArray, schema);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(Schema::FileName);
    if (schema.isEmpty()) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("G,England,223,EU,14,27,52.77,1.47,0.0,G;\n");
    } else {
        SQLite::Database db(native(fileName), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // exec runs every statement in the schema text, so a case can create a table and fill it.
        db.exec(schema.constData());
    }
    // Taken before the refresh so that the catch below can be checked for leaving the file byte
    // for byte.
    const QByteArray before = contents(fileName);

    try {
        refresh(fileName, {record(u"G"_s, u"England"_s, 223, 15), record(u"GM"_s, u"Scotland"_s, 279)}, true);
        QFAIL("no error");
    } catch (const Error &e) {
        QFETCH(QString, message);
        QCOMPARE(e.message(), fileName + u": "_s + message);
    }
    // Whatever failed, and at whatever step, the file is unchanged and nothing else is left in the
    // folder.
    QCOMPARE(contents(fileName), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Schema::FileName});
}

// Runs the tests with no application object created.
QTEST_APPLESS_MAIN(TestTableWriter)
#include "tst_tablewriter.moc"
