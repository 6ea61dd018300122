// SPDX-License-Identifier: MIT
// The default prefix table as the build generates it from resources/cty/cty-20250930.dat,
// numbered by the 2023 cty.csv.
#include "Schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// PREFIXBOOK_DEFAULT_TABLE is a macro defined outside this file that gives the path of the
// generated table. Every test opens or copies this one file, so the whole suite checks that single
// build output.
const QString tableFile = QStringLiteral(PREFIXBOOK_DEFAULT_TABLE);

// Decodes a column's bytes as UTF-8. The memos hold non-ASCII text such as the degree sign, so
// they must be decoded this way to compare equal with the expected QStrings.
QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(column.getText());
}

} // namespace

// The private slots run in declaration order after initTestCase. rows runs once for each row that
// rows_data adds.
class TestDefaultTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void plainSqliteFile();
    void schema();
    void constraintsAndIndex();
    void rows_data();
    void rows();
    void oneRowPerPrefix();
    void noRowsForExactCallsOrEntityMarks();
    void everyEntityHasARow();
    void entityOnlyRows();
    void everyRowNumbered();
    void provenance();
    void memo();

private:
    // Opened read-only once in initTestCase and shared by every test. The one test that writes
    // works on its own copy, so no test can change what the others read.
    std::unique_ptr<SQLite::Database> m_db;
};

void TestDefaultTable::initTestCase()
{
    // Stops with the path in the message when the file is absent. QtTest then skips the remaining
    // tests instead of letting each one fail on a null database.
    QVERIFY2(QFile::exists(tableFile), qPrintable(tableFile));
    // encodeName gives the path in the file system's encoding for SQLiteCpp's std::string.
    // OPEN_READONLY keeps the tests from altering the shipped table.
    m_db = std::make_unique<SQLite::Database>(QFile::encodeName(tableFile).toStdString(), SQLite::OPEN_READONLY);
}

void TestDefaultTable::plainSqliteFile()
{
    QFile file(tableFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every SQLite 3 database begins with this 15-character text and a NUL. The length of 16 makes
    // QByteArray keep the terminating zero, so all 16 bytes are compared.
    QCOMPARE(file.read(16), QByteArray("SQLite format 3", 16));
    // Bytes 18 and 19 are 1 for the rollback journal, 2 for WAL.
    file.seek(18);
    // Both bytes must be 1. A file left in WAL mode would fail here, even if its contents were
    // right.
    QCOMPARE(file.read(2), QByteArray("\x01\x01", 2));

    SQLite::Statement tables(*m_db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    QStringList names;
    while (tables.executeStep())
        names << text(tables.getColumn(0));
    // The names are compared in the order the query returns them. An extra, missing or renamed
    // table fails the test.
    QCOMPARE(names, QStringList({Schema::TableName, Schema::ExactCallTable, Schema::SourceTable, Schema::EntityTable}));
}

void TestDefaultTable::schema()
{
    // The Country column is declared with the width of the longest stored name, so the expected
    // declaration reads that width from the data. "South Shetland Islands", checked in rows, alone
    // has 22 characters.
    const int countryWidth = m_db->execAndGet("SELECT max(length(Country)) FROM DXCC22").getInt();
    QVERIFY(countryWidth >= 20);

    SQLite::Statement info(*m_db, "PRAGMA table_info(DXCC22)");
    QStringList columns;
    while (info.executeStep()) {
        // Each column becomes one line of name, declared type, NOT NULL flag and primary-key
        // position, so one comparison checks the order, the types and that Prefix alone is the
        // key.
        columns << u"%1 %2 notnull=%3 pk=%4"_s.arg(text(info.getColumn("name")), text(info.getColumn("type")),
                                                   QString::number(info.getColumn("notnull").getInt()),
                                                   QString::number(info.getColumn("pk").getInt()));
    }
    QCOMPARE(columns, QStringList({
                          u"Prefix VARCHAR(9) notnull=1 pk=1"_s,
                          u"Country VARCHAR(%1) notnull=0 pk=0"_s.arg(countryWidth),
                          u"DXCC INTEGER notnull=0 pk=0"_s,
                          u"Continent CHAR(2) notnull=0 pk=0"_s,
                          u"CQ INTEGER notnull=0 pk=0"_s,
                          u"ITU INTEGER notnull=0 pk=0"_s,
                          u"Latitude REAL notnull=0 pk=0"_s,
                          u"Longitude REAL notnull=0 pk=0"_s,
                          u"UTC REAL notnull=0 pk=0"_s,
                          u"F7 CLOB notnull=0 pk=0"_s,
                      }));
}

void TestDefaultTable::constraintsAndIndex()
{
    // Lookups that ignore case are served by the primary key's index.
    SQLite::Statement plan(*m_db, "EXPLAIN QUERY PLAN SELECT * FROM DXCC22 WHERE Prefix = 'ua9'");
    QVERIFY(plan.executeStep());
    QVERIFY2(text(plan.getColumn("detail")).contains(u"USING INDEX"_s), plan.getColumn("detail").getText());
    // The lower-case 'ua9' finds the row, and the row still gives back its stored upper-case
    // spelling.
    QCOMPARE(text(m_db->execAndGet("SELECT Prefix FROM DXCC22 WHERE Prefix = 'ua9'")), u"UA9"_s);

    // The constraints hold for a writer without any function of this program: try them on a copy.
    QTemporaryDir dir;
    // QTemporaryDir deletes the copy when it goes out of scope. The copy is made writable by its
    // owner in case it takes over the source file's read-only permissions.
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(Schema::FileName);
    QVERIFY(QFile::copy(tableFile, copy));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SQLite::Database db(QFile::encodeName(copy).toStdString(), SQLite::OPEN_READWRITE);
    // Each of these inserts must throw. The empty prefix must be refused, and 'ua9' and 'Ua9' must
    // collide with the existing 'UA9' although they differ from it in case.
    for (const char *prefix : {"", "ua9", "Ua9"}) {
        SQLite::Statement insert(db, "INSERT INTO DXCC22 (Prefix, Country) VALUES (?, 'Test')");
        insert.bind(1, prefix);
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, insert.exec());
    }
    SQLite::Statement nullPrefix(db, "INSERT INTO DXCC22 (Prefix, Country) VALUES (NULL, 'Test')");
    // Matches notnull=1 in the schema test. A NULL key must fail even though SQLite would
    // otherwise let a NULL into a primary key that is not an integer.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, nullPrefix.exec());
    // A new prefix that collides with nothing is accepted and changes one row. This shows the
    // refusals above come from the constraints, not from a copy that can't be written.
    QCOMPARE(db.exec("INSERT INTO DXCC22 (Prefix, Country) VALUES ('QZ', 'Test')"), 1);
}

void TestDefaultTable::rows_data()
{
    // Longitudes are negative to the west and UTC offsets are in hours. For example, India's 5.5
    // is UTC+5:30, and the memo test shows CE9's -58.67 printed as 58.67° W.
    QTest::addColumn<QString>("prefix"); // "=CALL": an exact callsign, in ExactCalls
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("dxcc");
    QTest::addColumn<QString>("continent");
    QTest::addColumn<int>("cq");
    QTest::addColumn<int>("itu");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("utc");

    QTest::newRow("UA9") << u"UA9"_s << u"Asiatic Russia"_s << 15 << u"AS"_s << 17 << 30 << 55.88 << 84.08 << 7.0;
    // UA0 shares UA9's entity and position but keeps zones 19 and 33 of its own. Zone values are
    // stored per prefix, not per entity.
    QTest::newRow("UA0 with its own zones")
        << u"UA0"_s << u"Asiatic Russia"_s << 15 << u"AS"_s << 19 << 33 << 55.88 << 84.08 << 7.0;
    QTest::newRow("R9X of European Russia")
        << u"R9X"_s << u"European Russia"_s << 54 << u"EU"_s << 17 << 20 << 53.65 << 41.37 << 4.0;
    QTest::newRow("K") << u"K"_s << u"United States"_s << 291 << u"NA"_s << 5 << 8 << 37.60 << -91.87 << -5.0;
    QTest::newRow("KH6") << u"KH6"_s << u"Hawaii"_s << 110 << u"OC"_s << 31 << 61 << 21.12 << -157.48 << -10.0;
    QTest::newRow("3D2") << u"3D2"_s << u"Fiji"_s << 176 << u"OC"_s << 32 << 56 << -17.78 << 177.92 << 12.0;
    QTest::newRow("VU") << u"VU"_s << u"India"_s << 324 << u"AS"_s << 22 << 41 << 22.50 << 77.58 << 5.5;
    QTest::newRow("CE9") << u"CE9"_s << u"South Shetland Islands"_s << 241 << u"SA"_s << 13 << 73 << -62.08 << -58.67
                         << -4.0;
    QTest::newRow("G") << u"G"_s << u"England"_s << 223 << u"EU"_s << 14 << 27 << 52.77 << -1.47 << 0.0;
    QTest::newRow("IT9 of the marked Sicily")
        << u"IT9"_s << u"Sicily"_s << 248 << u"EU"_s << 15 << 28 << 37.50 << 14.00 << 1.0;
    QTest::newRow("=3D2C of an entity of exact calls only")
        << u"=3D2C"_s << u"Conway Reef"_s << 489 << u"OC"_s << 32 << 56 << -22.00 << 175.00 << 12.0;
    QTest::newRow("=KC4AAA with its own CQ zone")
        << u"=KC4AAA"_s << u"Antarctica"_s << 13 << u"SA"_s << 39 << 74 << -90.00 << 0.00 << 0.0;
    QTest::newRow("=AA0NN, a prefix of longer calls")
        << u"=AA0NN"_s << u"Alaska"_s << 6 << u"NA"_s << 1 << 1 << 61.40 << -148.87 << -8.0;
    QTest::newRow("=VERSION, a callsign")
        << u"=VERSION"_s << u"Mali"_s << 442 << u"AF"_s << 35 << 46 << 18.00 << -2.58 << 0.0;
}

void TestDefaultTable::rows()
{
    QFETCH(QString, prefix);
    // A leading '=' selects the ExactCalls table and is removed before the lookup. "=VERSION"
    // therefore looks up the callsign VERSION.
    const bool exactCall = prefix.startsWith(u'=');
    if (exactCall)
        prefix.remove(0, 1);
    SQLite::Statement query(*m_db, exactCall ? "SELECT Call, Country, DXCC, Continent, CQ, ITU, Latitude, Longitude, "
                                               "UTC, F7 FROM ExactCalls WHERE Call = ?"
                                             : "SELECT Prefix, Country, DXCC, Continent, CQ, ITU, Latitude, Longitude, "
                                               "UTC, F7 FROM DXCC22 WHERE Prefix = ?");
    // The key is bound in lower case, so every row also checks matching without case. Column 0
    // must still return the stored spelling.
    query.bind(1, prefix.toLower().toStdString());
    QVERIFY2(query.executeStep(), qPrintable(prefix));
    QCOMPARE(text(query.getColumn(0)), prefix);
    QTEST(text(query.getColumn(1)), "country");
    // isInteger and isFloat check how SQLite stored the values, not only that they convert. A DXCC
    // stored as text, or a latitude stored as an integer, such as KC4AAA's -90, would fail.
    QVERIFY(query.getColumn(2).isInteger());
    QTEST(query.getColumn(2).getInt(), "dxcc");
    QTEST(text(query.getColumn(3)), "continent");
    QTEST(query.getColumn(4).getInt(), "cq");
    QTEST(query.getColumn(5).getInt(), "itu");
    QVERIFY(query.getColumn(6).isFloat());
    QTEST(query.getColumn(6).getDouble(), "latitude");
    QTEST(query.getColumn(7).getDouble(), "longitude");
    QTEST(query.getColumn(8).getDouble(), "utc");
    QVERIFY(query.getColumn(9).isText());
    // A second row for the same key fails the test. Each prefix or call must give exactly one row.
    QVERIFY(!query.executeStep());
}

void TestDefaultTable::oneRowPerPrefix()
{
    // cty-20250930.dat lists 7,223 prefixes, each once, and 21,992 exact-call entries, as the notes
    // that come with the data count them; of those entries one is the version marker =VER20250930
    // and 62 name a callsign listed before, which leaves 21,929 callsigns. 23 entities have a row
    // besides, of their own (entityOnlyRows).
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM DXCC22").getInt(), 7223 + 23);
    // The number of distinct upper-cased keys equals the number of rows, so no two prefixes differ
    // only in case.
    QCOMPARE(m_db->execAndGet("SELECT count(DISTINCT upper(Prefix)) FROM DXCC22").getInt(), 7223 + 23);
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM ExactCalls").getInt(), 21929);
    // The same check for exact calls: 21,929 rows and 21,929 distinct spellings.
    QCOMPARE(m_db->execAndGet("SELECT count(DISTINCT upper(Call)) FROM ExactCalls").getInt(), 21929);
}

void TestDefaultTable::noRowsForExactCallsOrEntityMarks()
{
    // =3D2C is Conway Reef's only kind of entry; 3D2/c and *IT9 name entities; =4U1A is a callsign.
    // Conway Reef's one row is the one made for it (entityOnlyRows).
    SQLite::Statement query(*m_db, "SELECT count(*) FROM DXCC22 WHERE Prefix IN ('3D2C', '*IT9', '4U1A') "
                                   "OR Prefix LIKE '=%' OR Prefix LIKE '*%' "
                                   "OR (Country = 'Conway Reef' AND Prefix <> '3D2/C')");
    // The count covers every row that should not exist. A prefix table key with '=' or '*', the
    // keys 3D2C or 4U1A, or a Conway Reef row under a key other than 3D2/C each makes it nonzero.
    QVERIFY(query.executeStep());
    QCOMPARE(query.getColumn(0).getInt(), 0);
}

void TestDefaultTable::everyEntityHasARow()
{
    // The file's 346 entities, each named by Entities with a row of the prefix table of its own.
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM Entities").getInt(), 346);
    // The join needs both prefix and country to match, so each entity's own row must also carry
    // that entity's name.
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM Entities e JOIN DXCC22 p "
                              "ON p.Prefix = e.Prefix AND p.Country = e.Country")
                 .getInt(),
             346);
    // The prefix table names exactly as many countries as there are entities.
    QCOMPARE(m_db->execAndGet("SELECT count(DISTINCT Country) FROM DXCC22").getInt(), 346);
    // A primary prefix of the file's that is a prefix too stands for its entity.
    QCOMPARE(m_db->execAndGet("SELECT group_concat(Prefix) FROM Entities WHERE Country IN ('England', 'Sicily') "
                              "ORDER BY Country")
                 .getString(),
             std::string("G,IT9"));
}

void TestDefaultTable::entityOnlyRows()
{
    // The entities that the file lists by exact calls only (Shetland's GM and Bear Island's JW
    // prefixes are Scotland's and Svalbard's), keyed by their primary prefix, with the letter of
    // their name after a '/' where the prefix has none.
    SQLite::Statement query(*m_db, "SELECT e.Country || '=' || e.Prefix || ' ' || ifnull(p.DXCC, '-') || ' ' || p.CQ "
                                   "FROM Entities e JOIN DXCC22 p ON p.Prefix = e.Prefix WHERE e.EntityOnly "
                                   "ORDER BY e.Prefix");
    QStringList rows;
    while (query.executeStep())
        rows << text(query.getColumn(0));
    // Sorted by prefix. Each line reads entity=prefix, then the DXCC number, then the CQ zone. For
    // example, Conway Reef's key 3D2/C carries 489 and zone 32, as its exact call =3D2C does in
    // rows_data.
    QCOMPARE(rows, QStringList({u"Conway Reef=3D2/C 489 32"_s,
                                u"Rotuma Island=3D2/R 460 32"_s,
                                u"Bouvet=3Y/B 24 38"_s,
                                u"Peter 1 Island=3Y/P 199 12"_s,
                                u"ITU HQ=4U1I/I 117 14"_s,
                                u"United Nations HQ=4U1U/U 289 5"_s,
                                u"Vienna Intl Ctr=4U1V/V 206 15"_s,
                                u"Scarborough Reef=BS7/S 506 27"_s,
                                u"North Cook Islands=E5/N 191 32"_s,
                                u"Chesterfield Islands=FK/C 512 30"_s,
                                u"Austral Islands=FO/A 508 32"_s,
                                u"Clipperton Island=FO/C 36 7"_s,
                                u"Marquesas Islands=FO/M 509 31"_s,
                                u"Shetland Islands=GM/S 279 14"_s,
                                u"Minami Torishima=JD/M 177 27"_s,
                                u"Bear Island=JW/B 259 40"_s,
                                u"Swains Island=KH8/S 515 32"_s,
                                u"Mount Athos=SV/A 180 20"_s,
                                u"Heard Island=VK0H/H 111 39"_s,
                                u"Macquarie Island=VK0M/M 153 30"_s,
                                u"Lord Howe Island=VK9L/L 147 30"_s,
                                u"Ducie Island=VP6/D 513 32"_s,
                                u"South Orkney Islands=VP8/O 238 13"_s}));
}

void TestDefaultTable::everyRowNumbered()
{
    // cty.dat numbers no entity; the 2023 cty.csv numbers every one the 2025 file has.
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM DXCC22 WHERE DXCC IS NULL").getInt(), 0);
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM ExactCalls WHERE DXCC IS NULL").getInt(), 0);
    // Renamed since 2023, numbered all the same.
    QCOMPARE(m_db->execAndGet("SELECT group_concat(DISTINCT DXCC) FROM DXCC22 WHERE Country = 'Juan de Nova, Europa'")
                 .getString(),
             std::string("124"));
}

void TestDefaultTable::provenance()
{
    SQLite::Statement query(*m_db, "SELECT Version, Source, Imported FROM CountryFileSource");
    // Imported must be a UTC timestamp, written as date, 'T', time to the second and 'Z'.
    QVERIFY(query.executeStep());
    QCOMPARE(text(query.getColumn(0)), u"VER20250930"_s);
    QCOMPARE(text(query.getColumn(1)), u"cty-20250930.dat"_s);
    QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s)
                 .match(text(query.getColumn(2)))
                 .hasMatch(),
             query.getColumn(2).getText());
    // A second row would make the table's version ambiguous, so exactly one is allowed.
    QVERIFY(!query.executeStep());
    // The marker is the file's version, not a callsign.
    QCOMPARE(m_db->execAndGet("SELECT count(*) FROM ExactCalls WHERE Call LIKE 'VER2%'").getInt(), 0);
}

void TestDefaultTable::memo()
{
    // F7 holds a memo of six lines built from the row's own values. Signs become hemisphere
    // letters, and whole UTC offsets print without decimals, so 7.0 becomes UTC+7 and CE9's -4.0
    // becomes UTC-4.
    QCOMPARE(text(m_db->execAndGet("SELECT F7 FROM DXCC22 WHERE Prefix = 'UA0'")),
             u"Asiatic Russia\nDXCC entity 15\nContinent: Asia (AS)\nCQ zone 19, ITU zone 33\n"
             "Position: 55.88° N, 84.08° E\nLocal time: UTC+7"_s);
    QCOMPARE(text(m_db->execAndGet("SELECT F7 FROM DXCC22 WHERE Prefix = 'CE9'")),
             u"South Shetland Islands\nDXCC entity 241\nContinent: South America (SA)\nCQ zone 13, ITU zone 73\n"
             "Position: 62.08° S, 58.67° W\nLocal time: UTC-4"_s);
}

// The test runs without a QApplication object. The moc include supplies the meta-object code that
// Q_OBJECT needs for a class defined in a .cpp file.
QTEST_APPLESS_MAIN(TestDefaultTable)
#include "tst_defaulttable.moc"
