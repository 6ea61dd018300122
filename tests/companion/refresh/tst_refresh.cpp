// SPDX-License-Identifier: MIT
// The refresh of an existing table by a newer country file: what its plan says, what it writes,
// what --prune takes away, and the dry run of the real files of 2023 and 2025.
#include "CliRun.h"
#include "CountryFile.h"
#include "CountryFileTable.h"
#include "PlanReport.h"
#include "RefreshPlanner.h"
#include "TableWriter.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each row as "KEY Country DXCC CQ", in key order.
QStringList rows(const QString &fileName, const char *table, const char *key)
{
    SQLite::Database db(QFile::encodeName(fileName).toStdString());
    SQLite::Statement query(db, u"SELECT %1 || ' ' || Country || ' ' || ifnull(DXCC, '-') || ' ' || CQ FROM %2 "
                                "ORDER BY %1"_s.arg(QString::fromLatin1(key), QString::fromLatin1(table))
                                    .toStdString());
    QStringList result;
    while (query.executeStep())
        result << QString::fromUtf8(query.getColumn(0).getText());
    return result;
}

// Alpha Land is renamed Alpha; Beta gets AD's neighbour CC from Gamma, a zone for BB and a new
// callsign, and no longer lists BC and B9Z; Delta is new. The newer file is a cty.dat: no numbers.
const QString start = u"A,Alpha Land,1,EU,14,27,50.00,-10.00,-1.0,A AA AB =A1X;\n"
                      "B,Beta,2,EU,15,28,40.00,-20.00,-2.0,B BB BC =B9Z;\n"
                      "C,Gamma,3,AS,20,30,30.00,-90.00,-7.0,C CC;\n"_s;
const QString newer = u"Alpha:  14: 27: EU: 50.00: -10.00: -1.0: A:\n"
                      "    A,AA,AB,AD,=A1X;\n"
                      "Beta:   15: 28: EU: 40.00: -20.00: -2.0: B:\n"
                      "    B,BB(16),CC,=B1Y;\n"
                      "Gamma:  20: 30: AS: 30.00: -90.00: -7.0: C:\n"
                      "    C,=VER20250930;\n"
                      "Delta:  21: 31: AS: 35.00: -100.00: -8.0: D:\n"
                      "    D;\n"_s;

// The table imported from start.
const CountryFileTable::Source Start{start, u"start"_s};

// Bouvet and Heard Island are listed by exact calls only, one with a '/' in its primary prefix, one
// without. The newer file, a cty.dat, moves Bouvet to CQ zone 37 and Heard to ITU zone 69.
const QString entityOnlyStart = u"A,Alpha,1,EU,14,27,50.00,-10.00,-1.0,A AA =A1X;\n"
                                "3Y/b,Bouvet,24,AF,38,67,-54.42,-3.38,-1.0,=3Y0J =3Y0E;\n"
                                "VK0H,Heard Island,111,AF,39,68,-53.08,-73.50,-5.0,=VK0EK;\n"
                                "B,Beta,2,EU,15,28,40.00,-20.00,-2.0,B =VER20230502;\n"_s;
const QString entityOnlyNewer = u"Alpha:  14: 27: EU:  50.00: -10.00: -1.0: A:\n"
                                "    A,AA,=A1X;\n"
                                "Bouvet: 37: 67: AF: -54.42:  -3.38: -1.0: 3Y/b:\n"
                                "    =3Y0J,=3Y0E;\n"
                                "Heard Island: 39: 69: AF: -53.08: -73.50: -5.0: VK0H:\n"
                                "    =VK0EK;\n"
                                "Beta:   15: 28: EU:  40.00: -20.00: -2.0: B:\n"
                                "    B,=VER20250930;\n"_s;

// A file of text in the folder.
QString writeSource(const QTemporaryDir &dir, const char *name, const QString &text)
{
    const QString fileName = dir.filePath(QString::fromLatin1(name));
    return writeFile(fileName, text.toUtf8()) ? fileName : QString();
}

// Entities as "Country=KEY", "+" after an entity-only row's key, in Country order; "(none)" without the table.
QStringList entityTable(const QString &fileName)
{
    SQLite::Database db(QFile::encodeName(fileName).toStdString());
    if (!db.tableExists("Entities"))
        return {u"(none)"_s};
    SQLite::Statement query(db, "SELECT Country || '=' || Prefix || CASE WHEN EntityOnly THEN '+' ELSE '' END "
                                "FROM Entities ORDER BY Country");
    QStringList result;
    while (query.executeStep())
        result << QString::fromUtf8(query.getColumn(0).getText());
    return result;
}

// The table as a table file made before every entity had a row: without the entity-only rows and Entities.
void makeOld(const QString &fileName)
{
    SQLite::Database db(QFile::encodeName(fileName).toStdString(), SQLite::OPEN_READWRITE);
    db.exec("DELETE FROM DXCC22 WHERE Prefix IN (SELECT Prefix FROM Entities WHERE EntityOnly); DROP TABLE Entities");
}

} // namespace

class TestRefresh : public QObject
{
    Q_OBJECT
private slots:
    void planThenRefresh();
    void prune_data();
    void prune();
    void replaceKeepsNumbers();
    void realFilesDryRun();
    void reportLineBreaksEscaped();
    void entityOnlyRowsFollowTheFile();
    void oldTableGetsEntityRows_data();
    void oldTableGetsEntityRows();
    void notNewerFileAddsOnlyEntityRows_data();
    void notNewerFileAddsOnlyEntityRows();
};

void TestRefresh::planThenRefresh()
{
    const CountryFileTable imported(Start);
    const QString table = imported.path();
    const CountryFile file = CountryFile::parse(newer, u"newer"_s);
    const PrefixRecords records = file.records();
    const RefreshOptions how{file.carriesDxccNumbers(), false};
    const QByteArray before = contents(table);

    const RefreshPlan plan = RefreshPlanner::plan(table, records, how);
    QCOMPARE(contents(table), before);
    QCOMPARE(PlanReport::summary(plan),
             u"prefixes: added 2, updated 5, kept 1, removed 0, unchanged 2; exact calls: added 1, updated 1, "
             "kept 1, removed 0, unchanged 0; entities: added 1, renamed 1, no longer listed 0"_s);
    QCOMPARE(PlanReport::details(plan), u"entity added: Delta\n"
                                        "entity renamed: Alpha Land → Alpha (4 rows)\n"
                                        "prefixes added:\n"
                                        "  Alpha (1): AD\n"
                                        "  Delta (1): D\n"
                                        "prefixes no longer listed, kept:\n"
                                        "  Beta (1): BC\n"
                                        "prefixes moved to another entity:\n"
                                        "  Gamma → Beta (1): CC\n"
                                        "prefixes changed:\n"
                                        "  Beta: CQ zone 15 → 16 (1): BB\n"
                                        "exact calls added:\n"
                                        "  Beta (1): B1Y\n"
                                        "exact calls no longer listed, kept:\n"
                                        "  Beta (1): B9Z\n"_s);

    const RefreshPlan done = TableWriter::refresh(table, records, how, Provenance::now(file.version(), u"newer"_s));
    QCOMPARE(PlanReport::summary(done), PlanReport::summary(plan));
    // The renamed entity keeps its number under its new name, for its new prefix too; a moved
    // prefix takes its new entity's number; the entity the table never numbered gets none.
    QCOMPARE(
        rows(table, "DXCC22", "Prefix"),
        QStringList({u"A Alpha 1 14"_s, u"AA Alpha 1 14"_s, u"AB Alpha 1 14"_s, u"AD Alpha 1 14"_s, u"B Beta 2 15"_s,
                     u"BB Beta 2 16"_s, u"BC Beta 2 15"_s, u"C Gamma 3 20"_s, u"CC Beta 2 15"_s, u"D Delta - 21"_s}));
    QCOMPARE(rows(table, "ExactCalls", "Call"),
             QStringList({u"A1X Alpha 1 14"_s, u"B1Y Beta 2 15"_s, u"B9Z Beta 2 15"_s}));
    // The cards follow their rows' new values.
    SQLite::Database db(QFile::encodeName(table).toStdString());
    QCOMPARE(QString::fromUtf8(db.execAndGet("SELECT F7 FROM DXCC22 WHERE Prefix = 'BB'").getText()),
             u"Beta\nDXCC entity 2\nContinent: Europe (EU)\nCQ zone 16, ITU zone 28\n"
             "Position: 40.00° N, 20.00° E\nLocal time: UTC+2"_s);
    QVERIFY(QString::fromUtf8(db.execAndGet("SELECT F7 FROM DXCC22 WHERE Prefix = 'AD'").getText())
                .startsWith(u"Alpha\nDXCC entity 1\n"_s));
    QCOMPARE(db.execAndGet("SELECT Version || ' ' || Source FROM CountryFileSource").getString(),
             std::string("VER20250930 newer"));

    // Once applied, the same file changes nothing more.
    QVERIFY(RefreshPlanner::plan(table, records, how).changesNothing());
}

// An entity's name comes from the table, which others may write: its line break makes no line.
void TestRefresh::reportLineBreaksEscaped()
{
    const CountryFileTable imported(
        Start, u"UPDATE DXCC22 SET Country = 'Beta' || char(10) || 'forged' WHERE Prefix = 'BC'"_s);
    const QString table = imported.path();
    const CountryFile file = CountryFile::parse(newer, u"newer"_s);
    const RefreshPlan plan =
        RefreshPlanner::plan(table, file.records(), RefreshOptions{file.carriesDxccNumbers(), false});
    const QString details = PlanReport::details(plan);
    QVERIFY2(details.contains(u"  Beta\\x0aforged (1): BC\n"_s), qPrintable(details));
    QVERIFY2(!details.contains(u"\nforged"_s), qPrintable(details));
}

void TestRefresh::prune_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QStringList>("left"); // of BC and B9Z, which the newer file no longer lists

    QTest::newRow("as imported") << QByteArray() << QStringList();
    QTest::newRow("notes in F7") << QByteArray("UPDATE DXCC22 SET F7 = 'worked 1998' WHERE Prefix = 'BC'")
                                 << QStringList{u"BC"_s};
    QTest::newRow("F7 emptied") << QByteArray("UPDATE ExactCalls SET F7 = NULL WHERE Call = 'B9Z'")
                                << QStringList{u"B9Z"_s};
    QTest::newRow("a field changed, the card not")
        << QByteArray("UPDATE DXCC22 SET CQ = 99 WHERE Prefix = 'BC'") << QStringList{u"BC"_s};
    QTest::newRow("a column of the user's filled")
        << QByteArray("ALTER TABLE DXCC22 ADD COLUMN Remark TEXT; UPDATE DXCC22 SET Remark = 'QSL' WHERE Prefix = 'BC'")
        << QStringList{u"BC"_s};
    QTest::newRow("a column of the user's at its default text")
        << QByteArray("ALTER TABLE DXCC22 ADD COLUMN Remark TEXT DEFAULT 'it''s none'") << QStringList();
    QTest::newRow("a column of the user's at its default number")
        << QByteArray("ALTER TABLE ExactCalls ADD COLUMN QSOs INTEGER DEFAULT -1") << QStringList();
    QTest::newRow("a column of the user's off its default")
        << QByteArray("ALTER TABLE ExactCalls ADD COLUMN QSOs INTEGER DEFAULT 0; UPDATE ExactCalls SET QSOs = 3")
        << QStringList{u"B9Z"_s};
}

void TestRefresh::prune()
{
    QFETCH(QByteArray, changes);
    const CountryFileTable imported(Start, QString::fromUtf8(changes));
    const QString table = imported.path();
    const CountryFile file = CountryFile::parse(newer, u"newer"_s);

    TableWriter::refresh(table, file.records(), {file.carriesDxccNumbers(), true});
    QStringList left;
    SQLite::Database db(QFile::encodeName(table).toStdString());
    SQLite::Statement query(db, "SELECT Prefix FROM DXCC22 WHERE Prefix = 'BC' UNION ALL "
                                "SELECT Call FROM ExactCalls WHERE Call = 'B9Z'");
    while (query.executeStep())
        left << QString::fromUtf8(query.getColumn(0).getText());
    QTEST(left, "left");
    // What the file lists is all there, whatever was pruned.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM DXCC22 WHERE Prefix IN ('A', 'AA', 'AB', 'AD', 'B', 'BB', 'CC', "
                           "'C', 'D')")
                 .getInt(),
             9);
}

void TestRefresh::replaceKeepsNumbers()
{
    // A table written anew from a file without numbers numbers its entities as the old table did.
    const CountryFileTable imported(Start);
    const QString table = imported.path();
    const QString source = imported.folder() + u"/cty.dat"_s;
    QVERIFY(writeFile(source, newer.toUtf8()));
    QCOMPARE(runCliCommand({u"import"_s, u"--replace"_s, source, table}).exitCode, 0);
    QCOMPARE(rows(table, "DXCC22", "Prefix"), QStringList({u"A Alpha 1 14"_s, u"AA Alpha 1 14"_s, u"AB Alpha 1 14"_s,
                                                           u"AD Alpha 1 14"_s, u"B Beta 2 15"_s, u"BB Beta 2 16"_s,
                                                           u"C Gamma 3 20"_s, u"CC Beta 2 15"_s, u"D Delta - 21"_s}));
    QCOMPARE(rows(table, "ExactCalls", "Call"), QStringList({u"A1X Alpha 1 14"_s, u"B1Y Beta 2 15"_s}));

    // Over a file that is no table there is nothing to number by.
    QVERIFY(QFile::remove(table) && QFile::copy(source, table));
    const CliRun over = runCliCommand({u"import"_s, u"--replace"_s, source, table});
    QCOMPARE(over.err, QString());
    QCOMPARE(over.exitCode, 0);
    QCOMPARE(rows(table, "DXCC22", "Prefix").first(), u"A Alpha - 14"_s);
}

void TestRefresh::realFilesDryRun()
{
    const QString csv = QStringLiteral(PREFIXBOOK_CTY_DIR "/cty.csv");
    const QString dat = QStringLiteral(PREFIXBOOK_CTY_DIR "/cty-20250930.dat");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QCOMPARE(runCliCommand({u"import"_s, csv, table}).exitCode, 0);
    const QByteArray before = contents(table);

    const CliRun dryRun = runCliCommand({u"import"_s, u"--dry-run"_s, dat, table});
    QCOMPARE(dryRun.err, QString());
    QCOMPARE(dryRun.exitCode, 0);
    QCOMPARE(contents(table), before);

    const QStringList lines = dryRun.out.split(u'\n');
    QCOMPARE(lines[0],
             u"%1: dry run, nothing written: %2 (VER20250930; the table holds VER20230502)"_s.arg(table, dat));
    // The notes that come with the data count 30 prefixes new in the 2025 file and 545 no longer
    // listed, 7,223 in all: the other 7,193 are in both files, updated or unchanged. Of the exact
    // callsigns 3,677 are new, 392 no longer listed and 18,252 in both (counted once from the two
    // files' lists, overrides cut and the version markers left out). 22 entities are listed by
    // exact calls only in both files, each with its row unchanged; Lord Howe Island, whose prefixes
    // the 2025 file no longer lists, gets its row VK9L/L.
    QCOMPARE(lines[1],
             u"prefixes: added 31, updated 111, kept 545, removed 0, unchanged 7104; exact calls: added 3677, "
             "updated 250, kept 392, removed 0, unchanged 18002; entities: added 0, renamed 2, no longer "
             "listed 0"_s);
    QVERIFY(lines.contains(u"entity renamed: Juan de Nova & Europa → Juan de Nova, Europa (22 rows)"_s));
    QVERIFY(lines.contains(u"  entities listed by exact calls only (1): VK9L/L"_s));
}

void TestRefresh::entityOnlyRowsFollowTheFile()
{
    // Entity-only rows are rows like any other: the file's values reach them, the user's note on one
    // stays, its card follows where it is the import's own, and --prune leaves them, as listed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QCOMPARE(runCliCommand({u"import"_s, writeSource(dir, "cty.csv", entityOnlyStart), table}).exitCode, 0);
    const QStringList entities{u"Alpha=A"_s, u"Beta=B"_s, u"Bouvet=3Y/B+"_s, u"Heard Island=VK0H/H+"_s};
    QCOMPARE(entityTable(table), entities);
    {
        SQLite::Database db(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE DXCC22 SET F7 = 'worked 3Y0J in 2023' WHERE Prefix = '3Y/B'");
    }

    const CliRun refresh =
        runCliCommand({u"import"_s, u"--prune"_s, writeSource(dir, "cty.dat", entityOnlyNewer), table});
    QCOMPARE(refresh.err, QString());
    QCOMPARE(refresh.exitCode, 0);
    QVERIFY2(refresh.out.contains(u"\nprefixes: added 0, updated 2, kept 0, removed 0, unchanged 3;"_s),
             qPrintable(refresh.out));
    QCOMPARE(rows(table, "DXCC22", "Prefix"),
             QStringList({u"3Y/B Bouvet 24 37"_s, u"A Alpha 1 14"_s, u"AA Alpha 1 14"_s, u"B Beta 2 15"_s,
                          u"VK0H/H Heard Island 111 39"_s}));
    SQLite::Database db(QFile::encodeName(table).toStdString());
    QCOMPARE(db.execAndGet("SELECT F7 FROM DXCC22 WHERE Prefix = '3Y/B'").getString(),
             std::string("worked 3Y0J in 2023"));
    QCOMPARE(
        db.execAndGet("SELECT ITU || ' ' || (F7 LIKE '%ITU zone 69%') FROM DXCC22 WHERE Prefix = 'VK0H/H'").getString(),
        std::string("69 1"));
    QCOMPARE(entityTable(table), entities);
}

void TestRefresh::oldTableGetsEntityRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("dryRunSaid"); // a line of the dry run's output
    QTest::addColumn<QString>("said");       // a line of the output

    const QString refreshDryRun = u"  entities listed by exact calls only (2): 3Y/B VK0H/H"_s;
    QTest::newRow("refresh") << QStringList() << refreshDryRun
                             << u"%1: 2 of the prefixes added are rows of entities listed by exact calls only"_s;
    QTest::newRow("refresh, pruned") << QStringList{u"--prune"_s} << refreshDryRun
                                     << u"prefixes: added 2, updated 0, kept 0, removed 0, unchanged 3; exact "
                                        "calls: added 0, updated 0, kept 0, removed 0, unchanged 4; entities: "
                                        "added 0, renamed 0, no longer listed 0"_s;
    QTest::newRow("--if-newer, the same file")
        << QStringList{u"--if-newer"_s}
        << u"%1: dry run, nothing written: already current (VER20230502); would add only what it lacks: the rows "
           "of 2 entities listed by exact calls only and the table Entities"_s
        << u"%1: already current (VER20230502); added only what it lacked: the rows of 2 entities listed by "
           "exact calls only and the table Entities; nothing else changed"_s;
}

void TestRefresh::oldTableGetsEntityRows()
{
    QFETCH(QStringList, options);
    QFETCH(QString, dryRunSaid);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(u"DXCC22.db"_s);
    const QString source = writeSource(dir, "cty.csv", entityOnlyStart);
    QCOMPARE(runCliCommand({u"import"_s, source, table}).exitCode, 0);
    const QStringList made = rows(table, "DXCC22", "Prefix");
    const QStringList entities = entityTable(table);
    makeOld(table);
    QCOMPARE(entityTable(table), QStringList{u"(none)"_s});

    // The dry run says what would come and writes nothing.
    const QByteArray old = contents(table);
    const CliRun dryRun =
        runCliCommand(QStringList{u"import"_s, u"--dry-run"_s} + options + QStringList{source, table});
    QCOMPARE(dryRun.exitCode, 0);
    QVERIFY2(dryRun.out.split(u'\n').contains(dryRunSaid.arg(table)), qPrintable(dryRun.out));
    QCOMPARE(contents(table), old);

    const CliRun import = runCliCommand(QStringList{u"import"_s} + options + QStringList{source, table});
    QCOMPARE(import.err, QString());
    QCOMPARE(import.exitCode, 0);
    QVERIFY2(import.out.split(u'\n').contains(said.arg(table)), qPrintable(import.out));
    QCOMPARE(rows(table, "DXCC22", "Prefix"), made);
    QCOMPARE(entityTable(table), entities);
    const CliRun info = runCliCommand({u"info"_s, table});
    QVERIFY2(info.out.contains(u"\nentity rows: 2 for entities listed by exact calls only\n"_s), qPrintable(info.out));
}

void TestRefresh::notNewerFileAddsOnlyEntityRows_data()
{
    QTest::addColumn<QString>("changes"); // SQL, on the table made from the newer file
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("added"); // rows as rows() gives them; Bouvet in the older file's zone 38
    QTest::addColumn<QStringList>("entities");

    const QStringList all{u"Alpha=A"_s, u"Beta=B"_s, u"Bouvet=3Y/B+"_s, u"Heard Island=VK0H/H+"_s};
    QTest::newRow("rows and Entities missing")
        << u"DELETE FROM DXCC22 WHERE Prefix IN ('3Y/B', 'VK0H/H'); DROP TABLE Entities"_s
        << u"%1: already current (VER20250930); added only what it lacked: the rows of 2 entities listed by exact "
           "calls only and the table Entities; nothing else changed"_s
        << QStringList{u"3Y/B Bouvet 24 38"_s, u"VK0H/H Heard Island 111 39"_s} << all;
    QTest::newRow("a row missing, Entities there")
        << u"DELETE FROM DXCC22 WHERE Prefix = '3Y/B'"_s
        << u"%1: already current (VER20250930); added only what it lacked: the row of 1 entity listed by exact "
           "calls only; nothing else changed"_s
        << QStringList{u"3Y/B Bouvet 24 38"_s} << all;
    // Heard Island has a row of the user's: it needs none more; Entities names only rows that are there.
    QTest::newRow("an entity with a row of the user's")
        << u"DELETE FROM DXCC22 WHERE Prefix IN ('3Y/B', 'VK0H/H'); DROP TABLE Entities; "
           "INSERT INTO DXCC22 (Prefix, Country, CQ) VALUES ('VK0EK', 'Heard Island', 39)"_s
        << u"%1: already current (VER20250930); added only what it lacked: the row of 1 entity listed by exact "
           "calls only and the table Entities; nothing else changed"_s
        << QStringList{u"3Y/B Bouvet 24 38"_s} << QStringList{u"Alpha=A"_s, u"Beta=B"_s, u"Bouvet=3Y/B+"_s};
    QTest::newRow("nothing missing") << QString() << u"%1: already current (VER20250930)"_s << QStringList() << all;
}

void TestRefresh::notNewerFileAddsOnlyEntityRows()
{
    // The package's upgrade runs import --if-newer with the file it ships: a table of a newer file
    // than that gets the rows it lacks of the entities listed by exact calls only, and nothing of the
    // older file else; a table that lacks nothing is left as it is.
    QFETCH(QString, changes);
    QFETCH(QString, said);
    QFETCH(QStringList, added);
    QFETCH(QStringList, entities);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(u"DXCC22.db"_s);
    const QString older = writeSource(dir, "cty.csv", entityOnlyStart);
    QCOMPARE(runCliCommand({u"import"_s, older, table}).exitCode, 0);
    QCOMPARE(runCliCommand({u"import"_s, writeSource(dir, "cty.dat", entityOnlyNewer), table}).exitCode, 0);
    {
        SQLite::Database db(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE);
        db.exec(changes.toStdString());
    }
    const QStringList before = rows(table, "DXCC22", "Prefix");
    const QStringList calls = rows(table, "ExactCalls", "Call");
    const QString source = [&] {
        SQLite::Database db(QFile::encodeName(table).toStdString());
        return QString::fromStdString(db.execAndGet("SELECT Version || ' ' || Source || ' ' || Imported "
                                                    "FROM CountryFileSource")
                                          .getString());
    }();

    const QByteArray unchanged = contents(table);
    const CliRun dryRun = runCliCommand({u"import"_s, u"--if-newer"_s, u"--dry-run"_s, older, table});
    QCOMPARE(dryRun.exitCode, 0);
    QCOMPARE(contents(table), unchanged);

    const CliRun import = runCliCommand({u"import"_s, u"--if-newer"_s, older, table});
    QCOMPARE(import.err, QString());
    QCOMPARE(import.exitCode, 0);
    QCOMPARE(import.out, said.arg(table) + u'\n');
    if (changes.isEmpty())
        QCOMPARE(contents(table), unchanged);

    // The rows that were there hold the newer file's values still (Heard in ITU zone 69); the rows
    // added are the older file's, numbered as it numbers them; the record still names the newer file.
    QStringList after = rows(table, "DXCC22", "Prefix");
    for (const QString &row : before)
        QVERIFY2(after.removeOne(row), qPrintable(row));
    QCOMPARE(after, added);
    QCOMPARE(rows(table, "ExactCalls", "Call"), calls);
    QCOMPARE(entityTable(table), entities);
    SQLite::Database db(QFile::encodeName(table).toStdString());
    QCOMPARE(QString::fromStdString(db.execAndGet("SELECT Version || ' ' || Source || ' ' || Imported "
                                                  "FROM CountryFileSource")
                                        .getString()),
             source);
}

QTEST_APPLESS_MAIN(TestRefresh)
#include "tst_refresh.moc"
