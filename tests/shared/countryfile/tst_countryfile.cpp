// SPDX-License-Identifier: MIT
#include "CountryFile.h"
#include "EntityRows.h"
#include "Error.h"
#include "PrefixCard.h"
#include "RequiredTest.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// The same entities in both formats; west and time zones west of Greenwich are positive in both.
const QString csvFixture =
    uR"(UA9,Asiatic Russia,15,AS,17,30,55.88,-84.08,-7.0,UA9 UA0(19)[33] R8<61.50/-70.25> RZ0{EU}~-3.5~ R9[31](18) =UA9XYZ(18) =R8FF/0;
K,United States,291,NA,5,8,37.60,91.87,5.0,K AA0(4)[7] KH6<21.12/157.48>~10~ =K1ABC/MM(7);
3D2/c,Conway Reef,489,OC,32,56,-22.00,-175.00,-12.0,=3D2C =3D2CR;
G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M;
)"_s;

// The same four entities as csvFixture, in cty.dat layout. Each has a header of eight ':'-ended
// fields (name, CQ, ITU, continent, latitude, longitude, UTC offset, primary prefix) and then its
// prefix list on indented lines, ended by ';'. There is no entity-number field, which is why the
// dat rows of prefixRows expect dxcc 0.
const QString datFixture = uR"(Asiatic Russia:           17:  30:  AS:   55.88:   -84.08:    -7.0:  UA9:
    UA9,UA0(19)[33],R8<61.50/-70.25>,RZ0{EU}~-3.5~,
    R9[31](18),=UA9XYZ(18),=R8FF/0;
United States:            05:  08:  NA:   37.60:    91.87:     5.0:  K:
    K,AA0(4)[7],KH6<21.12/157.48>~10~,=K1ABC/MM(7);
Conway Reef:              32:  56:  OC:  -22.00:  -175.00:   -12.0:  3D2/c:
    =3D2C,=3D2CR;
England:                  14:  27:  EU:   52.77:     1.47:     0.0:  G:
    G,2E,M;
)"_s;

// Linear search on the exact, case-sensitive prefix. It returns a pointer into the list, valid
// only while that list lives, or nullptr when no record has the prefix.
const PrefixRecord *findRecord(const QList<PrefixRecord> &records, const QString &prefix)
{
    for (const PrefixRecord &record : records) {
        if (record.prefix == prefix)
            return &record;
    }
    return nullptr;
}

// "PREFIX=Country" in list order, so one comparison shows both the keys and the entities they went
// to.
QStringList prefixesOf(const QList<PrefixRecord> &records)
{
    QStringList prefixes;
    for (const PrefixRecord &record : records)
        prefixes << u"%1=%2"_s.arg(record.prefix, record.country);
    return prefixes;
}

// Returns the Error's message, or "(no error)" when parsing succeeds, so a missing error fails the
// comparison with a readable value. Other exception types are not caught.
QString parseError(const QString &text, const QString &sourceName)
{
    try {
        CountryFile::parse(text, sourceName);
    } catch (const Error &e) {
        return e.message();
    }
    return u"(no error)"_s;
}

} // namespace

// Each slot parses fixture text with CountryFile::parse or read, then checks the records, exact
// calls, entity rows, skipped duplicates or the error message.
class TestCountryFile : public QObject
{
    Q_OBJECT
private slots:
    void prefixRows_data();
    void prefixRows();
    void exactCallsAreNotRows_data();
    void exactCallsAreNotRows();
    void entityRows_data();
    void entityRows();
    void entityOnlyRowKeepsTheEntitysPlace();
    void exactCallRecords_data();
    void exactCallRecords();
    void version_data();
    void version();
    void formatComesFromContent();
    void duplicates_data();
    void duplicates();
    void exactCallDuplicates();
    void malformed_data();
    void malformed();
    void readsWindowsLineEnds();
    void readsALineAtATime_data();
    void readsALineAtATime();
    void card_data();
    void card();
    void packagedFormatsAgree();
};

void TestCountryFile::prefixRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("country");
    // For dat rows the expected dxcc is 0, and prefixRows turns 0 into an expected empty optional.
    QTest::addColumn<int>("dxcc"); // 0: the format has no entity numbers
    QTest::addColumn<QString>("continent");
    QTest::addColumn<int>("cq");
    QTest::addColumn<int>("itu");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("utc");

    struct Case
    {
        const char *tag;
        const char *prefix;
        const char *country;
        int dxcc;
        const char *continent;
        int cq, itu;
        double latitude, longitude, utc;
    };
    // Expected values use the record's signs, the opposite of the file's. For example, UA9's file
    // longitude -84.08 and offset -7.0 become 84.08 and 7.0, and K's 91.87 and 5.0 become -91.87
    // and -5.0.
    const Case cases[] = {
        {"entity's own values, east", "UA9", "Asiatic Russia", 15, "AS", 17, 30, 55.88, 84.08, 7.0},
        {"(cq) and [itu]", "UA0", "Asiatic Russia", 15, "AS", 19, 33, 55.88, 84.08, 7.0},
        {"[itu] before (cq)", "R9", "Asiatic Russia", 15, "AS", 18, 31, 55.88, 84.08, 7.0},
        {"<lat/lon>", "R8", "Asiatic Russia", 15, "AS", 17, 30, 61.50, 70.25, 7.0},
        {"{continent} and ~utc~", "RZ0", "Asiatic Russia", 15, "EU", 17, 30, 55.88, 84.08, 3.5},
        {"entity's own values, west", "K", "United States", 291, "NA", 5, 8, 37.60, -91.87, -5.0},
        {"zones only", "AA0", "United States", 291, "NA", 4, 7, 37.60, -91.87, -5.0},
        {"<lat/lon> and ~utc~", "KH6", "United States", 291, "NA", 5, 8, 21.12, -157.48, -10.0},
        {"Greenwich", "2E", "England", 223, "EU", 14, 27, 52.77, -1.47, 0.0},
    };
    // Every case is added once per format, so both readers must give identical records for the
    // same entity.
    for (const auto &[format, text, hasDxcc] :
         {std::tuple{"csv", csvFixture, true}, std::tuple{"dat", datFixture, false}}) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", format, c.tag)
                << text << QString::fromLatin1(c.prefix) << QString::fromLatin1(c.country) << (hasDxcc ? c.dxcc : 0)
                << QString::fromLatin1(c.continent) << c.cq << c.itu << c.latitude << c.longitude << c.utc;
        }
    }
}

void TestCountryFile::prefixRows()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(int, dxcc);
    QFETCH(double, utc);

    const PrefixRecords records = CountryFile::parse(text, u"fixture"_s).records();
    const PrefixRecord *record = findRecord(records.records, prefix);
    QVERIFY2(record, qPrintable(prefix));
    QTEST(record->country, "country");
    // 0 in the data means the record must carry no DXCC number at all.
    QCOMPARE(record->dxcc, dxcc ? std::optional<int>(dxcc) : std::nullopt);
    QTEST(record->place.continent, "continent");
    QTEST(record->place.cqZone, "cq");
    QTEST(record->place.ituZone, "itu");
    QTEST(record->place.latitude, "latitude");
    QTEST(record->place.longitude, "longitude");
    QCOMPARE(record->place.utcOffset, utc);
    // Negating a Greenwich 0.0 gives -0.0, which compares equal to 0 and passes QCOMPARE. Only
    // signbit catches it.
    QVERIFY2(!std::signbit(record->place.longitude) || record->place.longitude != 0, "longitude -0");
    QVERIFY2(!std::signbit(record->place.utcOffset) || record->place.utcOffset != 0, "UTC offset -0");
}

void TestCountryFile::exactCallsAreNotRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("csv") << csvFixture;
    QTest::newRow("dat") << datFixture;
}

void TestCountryFile::exactCallsAreNotRows()
{
    QFETCH(QString, text);
    const CountryFile file = CountryFile::parse(text, u"fixture"_s);
    const PrefixRecords records = file.records();

    // The exact calls give no prefix rows; the entity of exact callsigns only gets the one row that
    // every entity has, keyed by its primary prefix.
    QCOMPARE(
        prefixesOf(records.records),
        QStringList({u"UA9=Asiatic Russia"_s, u"UA0=Asiatic Russia"_s, u"R8=Asiatic Russia"_s, u"RZ0=Asiatic Russia"_s,
                     u"R9=Asiatic Russia"_s, u"K=United States"_s, u"AA0=United States"_s, u"KH6=United States"_s,
                     u"3D2/C=Conway Reef"_s, u"G=England"_s, u"2E=England"_s, u"M=England"_s}));
    // The fixture repeats no prefix, so nothing may be skipped.
    QVERIFY(records.skipped.isEmpty());
    // Entities keep file order: Asiatic Russia 0, United States 1, Conway Reef 2, England 3.
    QCOMPARE(file.entities().size(), 4);
    QCOMPARE(file.entities()[2].name, u"Conway Reef"_s);
    // The entity keeps its primary prefix as written ("3D2/c"), while its record key above is
    // upper-cased ("3D2/C").
    QCOMPARE(file.entities()[2].primaryPrefix, u"3D2/c"_s);
    QCOMPARE(file.entities()[2].exactCalls.size(), 2);
    // Asiatic Russia's two are =UA9XYZ(18) and =R8FF/0.
    QCOMPARE(file.entities()[0].exactCalls.size(), 2);
}

void TestCountryFile::entityRows_data()
{
    QTest::addColumn<QString>("text");
    // Each entity's row as "Country=KEY", "+" after a key made for an entity-only row.
    QTest::addColumn<QStringList>("rows");

    // The entity lambda fills %1 and %2 in one arg call, then the lowest remaining marker each
    // time. So the DXCC number goes into %3 and the list into %4.
    const QString line = u"%1,%2,%3,EU,14,27,50.00,0.00,0.0,%4;\n"_s;
    const auto entity = [&](const char *primary, const char *name, int dxcc, const char *list) {
        return line.arg(QString::fromLatin1(primary), QString::fromLatin1(name))
            .arg(dxcc)
            .arg(QString::fromLatin1(list));
    };
    // An entity with only exact calls gets an entity-only key. A primary with a '/' is used
    // upper-cased: "3Y/b" gives "3Y/B".
    QTest::newRow("the primary prefix with a '/', upper-cased")
        << entity("3Y/b", "Bouvet", 24, "=3Y0J =3Y0E") << QStringList{u"Bouvet=3Y/B+"_s};
    // Without a '/', the key is the primary, a '/' and the name's first letter: "4U1I" and "ITU
    // HQ" give "4U1I/I".
    QTest::newRow("without a '/': '/' and the name's first letter")
        << entity("4U1I", "ITU HQ", 117, "=4U1ITU") + entity("BS7", "Scarborough Reef", 506, "=BS7H")
               + entity("VK0H", "Heard Island", 111, "=VK0EK")
        << QStringList{u"ITU HQ=4U1I/I+"_s, u"Scarborough Reef=BS7/S+"_s, u"Heard Island=VK0H/H+"_s};
    // Digits are passed over for the first letter: "1st Vienna" gives 'S', so the key is "4U1V/S".
    QTest::newRow("a name that begins with a digit gives its first letter")
        << entity("4U1V", "1st Vienna", 206, "=4U1VIC") << QStringList{u"1st Vienna=4U1V/S+"_s};
    // Italy keeps IT9 (a DXCC entity beats the '*'-marked Sicily), so Sicily, left with no prefix,
    // gets the entity-only key "IT9/S". The '*' mark is not part of the key.
    QTest::newRow("every prefix taken by another entity")
        << entity("I", "Italy", 248, "I IT9") + entity("*IT9", "Sicily", 248, "IT9 =IT9ABC")
        << QStringList{u"Italy=I"_s, u"Sicily=IT9/S+"_s};
    // "3Y/B" is taken by Xland's prefix, so a number is added after another '/', counting from 2:
    // "3Y/B/2", then "3Y/B/3" for the next.
    QTest::newRow("a key taken by a prefix, then by an entity-only row")
        << entity("X", "Xland", 1, "X 3Y/B") + entity("3Y/b", "Bouvet", 24, "=3Y0J")
               + entity("3Y/B", "Bouvet Again", 25, "=3Y0X")
        << QStringList{u"Xland=X"_s, u"Bouvet=3Y/B/2+"_s, u"Bouvet Again=3Y/B/3+"_s};
    // Both expected keys are nine characters. "ABCDEFGHI" is cut to "ABCDEFG" to leave room for
    // "/L", and "ABCDEFGH/XYZ" loses letters before its '/' to give "ABCDE/XYZ".
    QTest::newRow("a primary prefix longer than a key gives way at its end")
        << entity("ABCDEFGHI", "Long", 1, "=ABC1") + entity("ABCDEFGH/xyz", "Longer", 2, "=ABC2")
        << QStringList{u"Long=ABCDEFG/L+"_s, u"Longer=ABCDE/XYZ+"_s};
    // The list's "k" matches the primary "K" without regard to case and is used as written.
    QTest::newRow("the primary prefix's own row, whatever its case and place")
        << entity("K", "United States", 291, "AA k =K1ABC") << QStringList{u"United States=k"_s};
    // England's list lacks its primary G, so its first prefix, 2E, is its row. Scotland's list has
    // its primary GM, which is used even though G comes first.
    QTest::newRow("else the entity's first prefix")
        << entity("G", "England", 223, "2E M") + entity("GM", "Scotland", 279, "G GM")
        << QStringList{u"England=2E"_s, u"Scotland=GM"_s};
    // Entity rows are one per name: the second "Twice" adds none.
    QTest::newRow("a name written twice keeps its first entity's")
        << entity("A", "Twice", 1, "AA") + entity("B", "Twice", 2, "=B1B") << QStringList{u"Twice=AA"_s};
}

void TestCountryFile::entityRows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    const CountryFile file = CountryFile::parse(text, u"cty.csv"_s);
    const PrefixRecords records = file.records();

    QStringList actual;
    // A '+' marks an entity-only row, matching the data's notation.
    for (const EntityRow &row : records.entityRows)
        actual << u"%1=%2%3"_s.arg(row.country, row.prefix, row.entityOnly ? u"+"_s : QString());
    QCOMPARE(actual, rows);

    // Each names a record of its entity.
    for (const EntityRow &row : records.entityRows) {
        // The row's key must name a record of the same country and the same entity-only state.
        const PrefixRecord *record = findRecord(records.records, row.prefix);
        QVERIFY2(record, qPrintable(row.prefix));
        QCOMPARE(record->country, row.country);
        QCOMPARE(record->entityOnly, row.entityOnly);
    }
    // Every entity has a record; the keys stay unique, and an entity-only row's fits the table's key
    // and holds a '/': no plain callsign begins with it.
    QSet<QString> keys;
    QSet<QString> countries;
    for (const PrefixRecord &record : records.records) {
        // Keys are gathered upper-cased, so the size check below fails on keys that differ only in
        // case.
        keys.insert(record.prefix.toUpper());
        countries.insert(record.country);
        if (record.entityOnly) {
            QVERIFY2(record.prefix.contains(u'/'), qPrintable(record.prefix));
            QVERIFY2(record.prefix.size() <= EntityRows::MaxKeyLength, qPrintable(record.prefix));
        }
    }
    QCOMPARE(keys.size(), records.records.size());
    for (const Entity &entity : file.entities())
        QVERIFY2(countries.contains(entity.name), qPrintable(entity.name));
}

// Conway Reef, entity 2, has only exact calls, so its one record is the entity-only "3D2/C". It
// must copy the entity's country, number and place, in both formats.
void TestCountryFile::entityOnlyRowKeepsTheEntitysPlace()
{
    for (const QString &text : {csvFixture, datFixture}) {
        const CountryFile file = CountryFile::parse(text, u"fixture"_s);
        const PrefixRecords records = file.records();
        const PrefixRecord *record = findRecord(records.records, u"3D2/C"_s);
        QVERIFY(record);
        const Entity &conway = file.entities()[2];
        QCOMPARE(record->country, conway.name);
        QCOMPARE(record->dxcc, conway.dxcc);
        QCOMPARE(record->place, conway.place);
        QVERIFY(!record->listOnly);
        // The card a refresh recognises as the import's own, so that it follows the file.
        QVERIFY(isPrefixCard(record->card, record->country, record->dxcc, record->place));
    }
}

// Exact calls and what each resolves to. UA9XYZ(18) overrides the CQ zone, R8FF/0 takes its
// entity's place, K1ABC/MM(7) has slashes and a CQ override, and 3D2CR belongs to an entity of
// exact calls only.
void TestCountryFile::exactCallRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("cq");
    QTest::addColumn<int>("itu");
    QTest::addColumn<double>("latitude");

    for (const auto &[format, text] : {std::pair{"csv", csvFixture}, std::pair{"dat", datFixture}}) {
        QTest::addRow("%s: own CQ zone", format) << text << u"UA9XYZ"_s << u"Asiatic Russia"_s << 18 << 30 << 55.88;
        QTest::addRow("%s: the entity's place", format)
            << text << u"R8FF/0"_s << u"Asiatic Russia"_s << 17 << 30 << 55.88;
        QTest::addRow("%s: with slashes and an override", format)
            << text << u"K1ABC/MM"_s << u"United States"_s << 7 << 8 << 37.60;
        QTest::addRow("%s: of an entity of exact calls only", format)
            << text << u"3D2CR"_s << u"Conway Reef"_s << 32 << 56 << -22.00;
    }
}

void TestCountryFile::exactCallRecords()
{
    QFETCH(QString, text);
    QFETCH(QString, call);
    const PrefixRecords records = CountryFile::parse(text, u"fixture"_s).records();
    // The fixture's exact calls are UA9XYZ, R8FF/0, K1ABC/MM, 3D2C and 3D2CR, five in all.
    QCOMPARE(records.exactCalls.size(), 5);
    const PrefixRecord *record = findRecord(records.exactCalls, call);
    QVERIFY2(record, qPrintable(call));
    QTEST(record->country, "country");
    QTEST(record->place.cqZone, "cq");
    QTEST(record->place.ituZone, "itu");
    QTEST(record->place.latitude, "latitude");
    // An exact call never also appears among the prefix records.
    QVERIFY(!findRecord(records.records, call));
}

void TestCountryFile::version_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("exactCalls"); // of the first entity

    // Every row puts the marker among the first entity's exact calls. The marker must be taken out
    // of that list, while anything else stays there as a call.
    const QString entity = u"A,Alpha,1,EU,1,1,0,0,0,A %1;\n"_s;
    QTest::newRow("csv") << entity.arg(u"=A1B =VER20230502"_s) << u"VER20230502"_s << QStringList{u"A1B"_s};
    QTest::newRow("dat, on a continued line") << u"Alpha: 1: 1: EU: 0: 0: 0: A:\n    A,=A1B,\n    =VER20250930;\n"_s
                                              << u"VER20250930"_s << QStringList{u"A1B"_s};
    QTest::newRow("none") << entity.arg(u"=A1B"_s) << QString() << QStringList{u"A1B"_s};
    // "=VERSION" carries no date, so it is an ordinary callsign and the file has no version.
    QTest::newRow("=VERSION is a callsign") << entity.arg(u"=VERSION"_s) << QString() << QStringList{u"VERSION"_s};
    // 'VER' is quoted as literal text in the QDate format, so this gives "VER" and eight digits.
    // Three days ahead is accepted, while four is refused in malformed_data.
    const QString latest = QDate::currentDate().addDays(3).toString(u"'VER'yyyyMMdd"_s);
    QTest::newRow("dated three days ahead") << entity.arg(u"="_s + latest) << latest << QStringList();
    // The same marker twice is one version; two different markers are an error in malformed_data.
    QTest::newRow("the same marker twice")
        << entity.arg(u"=VER20230502"_s) + entity.arg(u"=VER20230502"_s) << u"VER20230502"_s << QStringList();
}

void TestCountryFile::version()
{
    QFETCH(QString, text);
    const CountryFile file = CountryFile::parse(text, u"cty.csv"_s);
    QTEST(file.version(), "version");
    QStringList calls;
    for (const CountryPrefix &call : file.entities().first().exactCalls)
        calls << call.prefix;
    QTEST(calls, "exactCalls");
}

void TestCountryFile::formatComesFromContent()
{
    // Each fixture is given the other format's file name: the format is judged from the text
    // alone.
    QCOMPARE(CountryFile::parse(csvFixture, u"cty.dat"_s).format(), CountryFile::Format::Csv);
    QCOMPARE(CountryFile::parse(datFixture, u"cty.csv"_s).format(), CountryFile::Format::Dat);
}

void TestCountryFile::duplicates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    // Each skipped entry is the prefix as written, the entity it was in, the entity that kept it,
    // and that entity line's number, counting from 1.
    QTest::addColumn<QStringList>("skipped"); // prefix, its entity, the entity kept, line

    QTest::newRow("twice in one entity") << u"A,Alpha,1,EU,1,1,0,0,0,AA AB AA;\n"_s
                                         << QStringList{u"AA=Alpha"_s, u"AB=Alpha"_s}
                                         << QStringList{u"AA Alpha Alpha 1"_s};
    QTest::newRow("first entity keeps it")
        << u"A,Alpha,1,EU,1,1,0,0,0,AA XX;\nB,Beta,2,EU,1,1,0,0,0,XX BB;\n"_s
        << QStringList{u"AA=Alpha"_s, u"XX=Alpha"_s, u"BB=Beta"_s} << QStringList{u"XX Beta Alpha 2"_s};
    // The two spellings in Beta are skipped separately, each reported as written.
    QTest::newRow("without regard to case")
        << u"A,Alpha,1,EU,1,1,0,0,0,Xy;\nB,Beta,2,EU,1,1,0,0,0,XY xy B;\n"_s << QStringList{u"Xy=Alpha"_s, u"B=Beta"_s}
        << QStringList{u"XY Beta Alpha 2"_s, u"xy Beta Alpha 2"_s};
    QTest::newRow("a marked entity yields to a later DXCC entity")
        << u"*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9 IB9;\nI,Italy,248,EU,15,28,42.82,-12.58,-1.0,I IT9;\n"_s
        << QStringList{u"IT9=Italy"_s, u"IB9=Sicily"_s, u"I=Italy"_s} << QStringList{u"IT9 Sicily Italy 1"_s};
    QTest::newRow("between marked entities the first wins")
        << u"*A,Alpha,1,EU,1,1,0,0,0,AA;\n*B,Beta,2,EU,1,1,0,0,0,AA BB;\n"_s << QStringList{u"AA=Alpha"_s, u"BB=Beta"_s}
        << QStringList{u"AA Beta Alpha 2"_s};
}

void TestCountryFile::duplicates()
{
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, skipped);

    const PrefixRecords records = CountryFile::parse(text, u"cty.csv"_s).records();
    QStringList keptActual = prefixesOf(records.records);
    QStringList skippedActual;
    for (const SkippedPrefix &s : records.skipped)
        skippedActual << u"%1 %2 %3 %4"_s.arg(s.prefix, s.entity, s.keptFor, QString::number(s.line));
    // The records come in file order; compare as sets where the order across entities is not the point.
    keptActual.sort();
    kept.sort();
    QCOMPARE(keptActual, kept);
    QCOMPARE(skippedActual, skipped);
}

void TestCountryFile::exactCallDuplicates()
{
    // The same rule as for prefixes: DXCC entities first, a marked entity only where none has it.
    const PrefixRecords records =
        CountryFile::parse(u"*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9 =IT9ABC =IT9XYZ(33);\n"
                           "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I =IT9ABC =I1AB =i1ab;\n"_s,
                           u"cty.csv"_s)
            .records();
    // "i1ab" repeats "I1AB" within Italy without regard to case, and Sicily's IT9ABC yields to
    // Italy's. IT9XYZ exists only in Sicily, so Sicily keeps it.
    QCOMPARE(prefixesOf(records.exactCalls), QStringList({u"IT9XYZ=Sicily"_s, u"IT9ABC=Italy"_s, u"I1AB=Italy"_s}));
    QStringList skipped;
    for (const SkippedPrefix &s : records.skippedExactCalls)
        skipped << u"%1 %2 %3 %4"_s.arg(s.prefix, s.entity, s.keptFor, QString::number(s.line));
    QCOMPARE(skipped, QStringList({u"IT9ABC Sicily Italy 1"_s, u"i1ab Italy Italy 2"_s}));
    // The kept exact call keeps its own (33) CQ override.
    QCOMPARE(findRecord(records.exactCalls, u"IT9XYZ"_s)->place.cqZone, 33);
}

void TestCountryFile::malformed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("message");

    const QString good = u"A,Alpha,1,EU,1,1,0,0,0,A;\n"_s;
    const auto csv = [&](const char *tag, const QString &line, const QString &message) {
        QTest::newRow(tag) << good + line << u"cty.csv"_s << message;
    };
    csv("DXCC number", u"B,Beta,x,EU,1,1,0,0,0,B;"_s, u"cty.csv:2: DXCC entity number 'x' is not a number"_s);
    csv("too few fields", u"B,Beta,2,EU,1,1,0,0,B;"_s, u"cty.csv:2: expected 10 comma-separated fields, found 9"_s);
    csv("list without ';'", u"B,Beta,2,EU,1,1,0,0,0,B"_s, u"cty.csv:2: the prefix list does not end with ';'"_s);
    csv("CQ zone out of range", u"B,Beta,2,EU,41,1,0,0,0,B;"_s, u"cty.csv:2: CQ zone 41 is out of range (1 to 40)"_s);
    csv("continent", u"B,Beta,2,XX,1,1,0,0,0,B;"_s,
        u"cty.csv:2: continent 'XX' is not one of AF, AN, AS, EU, NA, OC, SA"_s);
    csv("latitude", u"B,Beta,2,EU,1,1,north,0,0,B;"_s, u"cty.csv:2: latitude 'north' is not a number"_s);
    csv("no name", u"B,,2,EU,1,1,0,0,0,B;"_s, u"cty.csv:2: the entity has no name"_s);
    csv("unclosed override", u"B,Beta,2,EU,1,1,0,0,0,B(5;"_s, u"cty.csv:2: 'B(5' lacks the closing ')'"_s);
    csv("ITU override", u"B,Beta,2,EU,1,1,0,0,0,B[x];"_s, u"cty.csv:2: ITU zone 'x' is not a number"_s);
    csv("UTC override", u"B,Beta,2,EU,1,1,0,0,0,B~16~;"_s, u"cty.csv:2: UTC offset 16 is out of range (-15 to 15)"_s);
    csv("position override", u"B,Beta,2,EU,1,1,0,0,0,B<10>;"_s,
        u"cty.csv:2: position '<10>' is not written <latitude/longitude>"_s);
    csv("character in a prefix", u"B,Beta,2,EU,1,1,0,0,0,B-1;"_s, u"cty.csv:2: unexpected character '-' in 'B-1'"_s);
    csv("text after an override", u"B,Beta,2,EU,1,1,0,0,0,B(5)x;"_s,
        u"cty.csv:2: unexpected character 'x' in 'B(5)x'"_s);
    csv("override without a prefix", u"B,Beta,2,EU,1,1,0,0,0,(5);"_s, u"cty.csv:2: '(5)' names no prefix"_s);
    csv("prefix too long", u"B,Beta,2,EU,1,1,0,0,0,ABCDEFGHIJ;"_s,
        u"cty.csv:2: prefix 'ABCDEFGHIJ' is longer than 9 characters"_s);
    QTest::newRow("a second version marker")
        << u"A,Alpha,1,EU,1,1,0,0,0,A =VER20230502;\nB,Beta,2,EU,1,1,0,0,0,B =VER20250930;\n"_s << u"cty.csv"_s
        << u"cty.csv:2: a second version marker VER20250930 (the first is VER20230502)"_s;
    QTest::newRow("a marker that is no date") << good + u"B,Beta,2,EU,1,1,0,0,0,B =VER20231345;\n"_s << u"cty.csv"_s
                                              << u"cty.csv:2: version marker VER20231345 is not a valid date"_s;
    const QDate today = QDate::currentDate();
    const QString ahead = today.addDays(4).toString(u"'VER'yyyyMMdd"_s);
    QTest::newRow("a marker four days ahead")
        << good + u"B,Beta,2,EU,1,1,0,0,0,B =%1;\n"_s.arg(ahead) << u"cty.csv"_s
        << u"cty.csv:2: version marker %1 lies 4 days after today (%2); a file is never made that far ahead, so its "
           "marker is wrong"_s.arg(ahead, today.toString(Qt::ISODate));
    // Blank lines count: two blanks, the good line at 3 and a blank at 4 put the bad line at 5.
    QTest::newRow("line numbers count blank lines")
        << u"\n\n"_s + good + u"\nB,Beta,x,EU,1,1,0,0,0,B;\n"_s << u"cty.csv"_s
        << u"cty.csv:5: DXCC entity number 'x' is not a number"_s;

    const QString header = u"Alpha: 1: 1: EU: 0: 0: 0: A:\n"_s;
    // Beta's header has seven ':'-ended fields, one short, so the error is on its line, 3.
    QTest::newRow("dat header fields") << header + u"    A;\nBeta: 1: 1: EU: 0: 0: B:\n    B;\n"_s << u"cty.dat"_s
                                       << u"cty.dat:3: expected an entity header of 8 fields, each ended by ':'"_s;
    QTest::newRow("dat longitude") << header + u"    A;\nBeta: 1: 1: EU: 0: 1.2.3: 0: B:\n    B;\n"_s << u"cty.dat"_s
                                   << u"cty.dat:3: longitude '1.2.3' is not a number"_s;
    QTest::newRow("dat item on a continued line")
        << header + u"    AA,\n    AB,A*B;\n"_s << u"cty.dat"_s << u"cty.dat:3: unexpected character '*' in 'A*B'"_s;
    // Alpha's list ends with ',' and the next header follows. The error names Alpha but points at
    // the line where the next entity starts.
    QTest::newRow("dat list runs into the next entity")
        << header + u"    A,\nBeta: 1: 1: EU: 0: 0: 0: B:\n    B;\n"_s << u"cty.dat"_s
        << u"cty.dat:3: the prefix list of 'Alpha' does not end with ';' before the next entity"_s;
    QTest::newRow("dat list runs to the end") << header + u"    A,\n    B\n"_s << u"cty.dat"_s
                                              << u"cty.dat:1: the prefix list of 'Alpha' does not end with ';'"_s;
    QTest::newRow("dat text after ';'") << header + u"    A; B\n"_s << u"cty.dat"_s
                                        << u"cty.dat:2: unexpected text after ';'"_s;

    QTest::newRow("neither format") << u"\nhello, world\n"_s << u"notes.txt"_s
                                    << u"notes.txt:2: not a country file: expected an entity of cty.csv "
                                       "(ten comma-separated fields) or a header of cty.dat (fields ended by ':')"_s;
    // With no entity found there is no line to blame, so the message has no line number.
    QTest::newRow("empty") << u" \n\n"_s << u"cty.csv"_s << u"cty.csv: the file holds no entities"_s;
}

void TestCountryFile::malformed()
{
    QFETCH(QString, text);
    QFETCH(QString, sourceName);
    QTEST(parseError(text, sourceName), "message");
}

void TestCountryFile::readsWindowsLineEnds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(u"cty.csv"_s);
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A UTF-8 byte-order mark, CRLF line ends and a last line with no line end must all be read as
    // a plain cty.csv.
    file.write("\xEF\xBB\xBF"
               "A,Alpha,1,EU,1,1,0,0,0,AA =A1B;\r\nB,Beta,2,EU,1,1,0,0,0,BB;\r\nC,Gamma,3,EU,1,1,0,0,0,CC;");
    file.close();

    const CountryFile read = CountryFile::read(fileName);
    QCOMPARE(read.format(), CountryFile::Format::Csv);
    QCOMPARE(prefixesOf(read.records().records), QStringList({u"AA=Alpha"_s, u"BB=Beta"_s, u"CC=Gamma"_s}));

    // Opening with WriteOnly truncates, so the file now holds only these two lines. The '\r' left
    // before "\n" must not count as the list's end.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A,Alpha,1,EU,1,1,0,0,0,AA;\r\nB,Beta,2,EU,1,1,0,0,0,BB\r\n");
    file.close();
    try {
        CountryFile::read(fileName);
        QFAIL("no error");
    } catch (const Error &e) {
        // read with a path reports errors under the full path.
        QCOMPARE(e.message(), fileName + u":2: the prefix list does not end with ';'"_s);
    }
}

void TestCountryFile::readsALineAtATime_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: read whole
    // The reader must stop soon after an error rather than read the rest. The 64 KiB allowance
    // leaves room for buffering.
    QTest::addColumn<qint64>("readUpTo"); // at most this many bytes read when the reading stops

    // 17 bytes repeated 262,144 times gives 4,456,448 bytes.
    const QByteArray rest = QByteArray("0123456789abcdef\n").repeated(256 * 1024); // 4.5 MB
    const QByteArray good = "G,England,223,EU,14,27,52.77,1.47,0.0,G 2E M;\n";
    QTest::newRow("garbage refused at line 1")
        << QByteArray("hello, world\n") + rest
        << u"in:1: not a country file: expected an entity of cty.csv (ten "
           "comma-separated fields) or a header of cty.dat (fields ended by ':')"_s
        << qint64(64 * 1024);
    QTest::newRow("a bad line after good ones")
        << good + QByteArray("GD,Isle of Man,114,EU,14,27,54.20,4.53,0.0,GD(14;\n") + rest
        << u"in:2: 'GD(14' lacks the closing ')'"_s << qint64(64 * 1024);
    // One 'G' line, MaxLineBytes + 10 bytes long and with no line end: the reader gives up once
    // past the limit instead of holding all of it.
    QTest::newRow("a line without end") << good + QByteArray(CountryFile::MaxLineBytes + 10, 'G')
                                        << u"in:2: the line is longer than 1 MiB, too long for a country file"_s
                                        << qint64(CountryFile::MaxLineBytes + 64 * 1024);
    // The first line holds a lone 0xC5 byte, not valid UTF-8, that must read as Latin-1 'Å'. The
    // second is UTF-8 'ä'. Each line is decoded on its own.
    QTest::newRow("Latin-1 and UTF-8 lines")
        << QByteArray("OH0,\xc5land Islands,5,EU,15,18,60.13,-20.37,-2.0,OH0;\n"
                      "OJ0,M\xc3\xa4rket Reef,167,EU,15,18,60.30,-19.13,-2.0,OJ0;\n")
        << QString() << qint64(-1);
}

void TestCountryFile::readsALineAtATime()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(qint64, readUpTo);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    try {
        const CountryFile file = CountryFile::read(buffer, u"in"_s);
        QVERIFY2(message.isEmpty(), "no error");
        QCOMPARE(file.entities().size(), 2);
        QCOMPARE(file.entities()[0].name, u"\u00c5land Islands"_s);
        QCOMPARE(file.entities()[1].name, u"M\u00e4rket Reef"_s);
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
        QVERIFY2(buffer.pos() <= readUpTo, qPrintable(QString::number(buffer.pos())));
    }
}

void TestCountryFile::card_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("card");

    // The file's -77.58 (west positive) is shown as 77.58° E, and its -5.5 as UTC+5:30.
    QTest::newRow("north east, half hour") << u"VU,India,324,AS,22,41,22.50,-77.58,-5.5,VU;"_s << u"VU"_s
                                           << u"India\nDXCC entity 324\nContinent: Asia (AS)\nCQ zone 22, ITU zone 41\n"
                                              "Position: 22.50° N, 77.58° E\nLocal time: UTC+5:30"_s;
    // CE9's overrides replace zones, position and offset: <-62.00/58.50> shows as 62.00° S, 58.50°
    // W, and ~3.5~ as UTC-3:30.
    QTest::newRow("south west, with overrides")
        << u"CE,Chile,112,SA,12,14,-30.00,71.00,4.0,CE CE9(13)[73]<-62.00/58.50>~3.5~;"_s << u"CE9"_s
        << u"Chile\nDXCC entity 112\nContinent: South America (SA)\nCQ zone 13, ITU zone 73\n"
           "Position: 62.00° S, 58.50° W\nLocal time: UTC-3:30"_s;
    // A '*'-marked entity's card says it is on the WAE and CQ lists. The file's -12.75 becomes
    // UTC+12:45.
    QTest::newRow("marked entity, quarter hour")
        << u"*ZL7,Chatham Test,34,OC,32,60,-43.85,176.48,-12.75,ZL7;"_s << u"ZL7"_s
        << u"Chatham Test\nOn the WAE and CQ lists; DXCC entity 34\nContinent: Oceania (OC)\n"
           "CQ zone 32, ITU zone 60\nPosition: 43.85° S, 176.48° W\nLocal time: UTC+12:45"_s;
    // A cty.dat entity has no number, so its card has no DXCC line. An offset of zero is shown as
    // UTC+0.
    QTest::newRow("no entity number, Greenwich")
        << u"Null Island: 35: 47: AF: 0.00: 0.00: 0.0: 0N:\n    0N;"_s << u"0N"_s
        << u"Null Island\nContinent: Africa (AF)\nCQ zone 35, ITU zone 47\n"
           "Position: 0.00° N, 0.00° E\nLocal time: UTC+0"_s;
}

void TestCountryFile::card()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    const PrefixRecords records = CountryFile::parse(text, u"fixture"_s).records();
    const PrefixRecord *record = findRecord(records.records, prefix);
    QVERIFY(record);
    QTEST(record->card, "card");
}

void TestCountryFile::packagedFormatsAgree()
{
    const QString folder = QStringLiteral(HAMRADIO_FILES_DIR);
    if (!QFile::exists(folder + u"/cty.csv"_s) || !QFile::exists(folder + u"/cty.dat"_s))
        SKIP_UNLESS_REQUIRED("the package hamradio-files is not installed");

    const CountryFile csv = CountryFile::read(folder + u"/cty.csv"_s);
    const CountryFile dat = CountryFile::read(folder + u"/cty.dat"_s);
    QCOMPARE(csv.format(), CountryFile::Format::Csv);
    QCOMPARE(dat.format(), CountryFile::Format::Dat);
    // The installed cty.csv and cty.dat must give the same entities, and below, the same records
    // index by index. The reader of each keeps the same order.
    QCOMPARE(dat.entities().size(), csv.entities().size());

    // Both carry the same prefixes and places; some entity names are spelled differently.
    const QList<PrefixRecord> fromCsv = csv.records().records;
    const QList<PrefixRecord> fromDat = dat.records().records;
    QVERIFY(fromCsv.size() > 5000);
    QCOMPARE(fromDat.size(), fromCsv.size());
    for (qsizetype i = 0; i < fromCsv.size(); ++i) {
        QCOMPARE(fromDat[i].prefix, fromCsv[i].prefix);
        QCOMPARE(fromDat[i].place, fromCsv[i].place);
        // Only the csv carries DXCC numbers. Names are not compared, since some are spelled
        // differently in the two files.
        QVERIFY(fromCsv[i].dxcc.has_value());
        QVERIFY(!fromDat[i].dxcc.has_value());
    }
}

// These tests make no widgets, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestCountryFile)
#include "tst_countryfile.moc"
