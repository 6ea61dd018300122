// SPDX-License-Identifier: MIT
#include "DataSource.h"
#include "PrefixIndex.h"
#include "PrefixTables.h"
#include "Schema.h"
#include "Table.h"
#include "TablePreload.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// One stored record for the fixture: prefix, country and CQ zone. The memo is derived from the
// prefix when the fixture fills the table.
struct Row
{
    const char *prefix;
    const char *country;
    int cq;
};

// Seven records, listed in an order other than the key order the table opens in. UA3 and УА3
// differ only in script, Latin against Cyrillic.
const Row Rows[] = {
    {"K", "United States", 5},     {"U", "Russia", 16},
    {"UA", "European Russia", 16}, {"UA3", "European Russia", 16},
    {"UA9", "Asiatic Russia", 17}, {"УА3", "Cyrillic test", 16},
    {"VE", "Canada", 5},
};

// SHA-256 of the whole file, used to prove a file was not written. A missing or unreadable file
// gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Builds the database file in its own temporary folder, which is removed with the fixture. It also
// gives tests separate connections that see only what has been committed.
class Fixture
{
public:
    // The program's table, or an odd one that oddTable creates.
    explicit Fixture(const QByteArray &oddTable = {}, bool fill = true)
    {
        // This is the file that Table opens for tableName's path, as the error text in
        // missingFileIsNeverCreated shows.
        path = dir.filePath(Schema::FileName);
        // OPEN_CREATE is used only here. The connection closes at the end of the constructor,
        // before any Table opens the file.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // An empty oddTable means the program's own schema. Otherwise the given SQL creates the
        // table, and with fill on it must still have the Prefix, Country, CQ and memo columns.
        if (oddTable.isEmpty())
            PrefixTables::create(db);
        else
            db.exec(oddTable.toStdString());
        if (fill) {
            // Each row gets a memo "Card of " plus its prefix, which opensInKeyOrder and
            // editPostAndCancel rely on.
            PrefixTables::Rows rows;
            for (const Row &row : Rows)
                rows << QVariantList{QString::fromUtf8(row.prefix), QString::fromUtf8(row.country), row.cq,
                                     u"Card of "_s + QString::fromUtf8(row.prefix)};
            using namespace Schema::Field;
            PrefixTables::insert(db, {Prefix, Country, Cq, Memo}, rows);
        }
    }
    QString tableName() const { return dir.filePath(Schema::TableName); }
    void open(Table &table) const
    {
        table.setTableName(tableName());
        table.open();
    }
    // What another program reading the file sees.
    QVariant stored(const QString &sql) const
    {
        // A fresh read-only connection per call, so only committed data is seen, as another
        // program would see it.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, sql.toStdString());
        // No row gives an invalid QVariant, and so does NULL, so tests use isValid to check that a
        // record is gone.
        if (!query.executeStep())
            return {};
        const auto column = query.getColumn(0);
        if (column.isNull())
            return {};
        // Integers come back as qlonglong; anything else, reals included, comes back as text.
        if (column.isInteger())
            return qlonglong(column.getInt64());
        return QString::fromUtf8(column.getText());
    }
    void exec(const char *sql) const
    {
        // Writes through a connection of its own, standing for another program changing the file
        // while a Table holds it open.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }

    QTemporaryDir dir;
    QString path;
};

// Runs action and returns the message of the Error it throws. When nothing is thrown it returns a
// marker text, so a comparison with an expected error fails; other exception types pass through.
QString message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.message();
    }
    return u"(no error)"_s;
}

QString currentPrefix(const Table &table)
{
    return table.value(Schema::Field::Prefix).toString();
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT
private slots:
    void opensInKeyOrderWithFieldsFromTheFile();
    void displayWidthsFromDeclaredTypes_data();
    void displayWidthsFromDeclaredTypes();
    void errorTexts_data();
    void errorTexts();
    void missingFileIsNeverCreated();
    void notADatabase();
    void openAndCloseLeaveTheFileUntouched();
    void preloadIsTakenByTheFirstOpen();
    void preloadedOpenFailsAsAPlainOne_data();
    void preloadedOpenFailsAsAPlainOne();
    void locate_data();
    void locate();
    void locateTakesFirstInTableOrder();
    void locateNotFoundLeavesCurrentRecord();
    void navigation();
    void settleSavesChangedRecordBeforeMoving();
    void settleDropsUnchangedRecord();
    void editPostAndCancel();
    void insertInTheMiddleAndAppend();
    void unchangedInsertIsDroppedOnMove();
    void deleteRecord();
    void closeDropsPendingChange();
    void failedSaveKeepsRecordEditing();
    void savedRecordStaysSavedWhenTheTableCannotBeReadAgain_data();
    void savedRecordStaysSavedWhenTheTableCannotBeReadAgain();
    void typedTextIsCheckedAgainstFieldType_data();
    void typedTextIsCheckedAgainstFieldType();
    void readOnlyFileRefusesChanges();
    void oddColumnNamesAreStillNames();
    void tableBehindALink();
    void refreshSeesOtherProgramsChanges();
    void tableWithoutPrimaryKeyKeepsRowOrder();
    void rowidsBeyond32Bits_data();
    void rowidsBeyond32Bits();
    void twoProgramsShareTheTable();
    void fileRemovedReplacedOrMadeReadOnly();
    void prefixIndexAnswersAsLocate_data();
    void prefixIndexAnswersAsLocate();
    void dataSourceAutoEdit();
};

void TestTable::opensInKeyOrderWithFieldsFromTheFile()
{
    Fixture fixture;
    Table table;
    // Counts stateChanged, so opening is seen to change state exactly once, from Inactive to
    // Browse.
    QSignalSpy states(&table, &Table::stateChanged);
    QCOMPARE(table.state(), DatasetState::Inactive);
    fixture.open(table);
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(states.count(), 1);
    // All seven rows are read at open, and the current row is the first in key order.
    QCOMPARE(table.recordCount(), int(std::size(Rows)));
    QCOMPARE(table.currentRow(), 0);
    QCOMPARE(currentPrefix(table), u"K"_s);
    QCOMPARE(table.value(Schema::Field::Memo).toString(), u"Card of K"_s);

    QStringList names;
    // The field list comes from the file's columns, so it includes columns the fixture never
    // filled.
    for (const Field &field : table.fields())
        names.append(field.name);
    QCOMPARE(names,
             (QStringList{Schema::Field::Prefix, Schema::Field::Country, Schema::Field::Dxcc, Schema::Field::Continent,
                          Schema::Field::Cq, Schema::Field::Itu, Schema::Field::Latitude, Schema::Field::Longitude,
                          Schema::Field::Utc, Schema::Field::Memo}));
    // The lower-case name f7 must still find the memo field.
    QVERIFY(table.fieldByName(u"f7"_s).isMemo());

    // Key order (NOCASE), not insertion order.
    QStringList order;
    // NOCASE folds only ASCII letters, so the Latin keys sort together while the Cyrillic УА3
    // comes last.
    for (int row = 0; row < table.rowCount(); ++row)
        order.append(table.valueAt(row, 0).toString());
    QCOMPARE(order, (QStringList{u"K"_s, u"U"_s, u"UA"_s, u"UA3"_s, u"UA9"_s, u"VE"_s, u"УА3"_s}));

    table.close();
    QCOMPARE(table.state(), DatasetState::Inactive);
    // Closing drops the rows as well as the state.
    QCOMPARE(table.rowCount(), 0);
}

void TestTable::displayWidthsFromDeclaredTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    // The width comes from the length in VARCHAR(n) or CHAR(n); NUMERIC(8,2) is a float and gets
    // 10, not 8.
    QTest::newRow("varchar") << u"VARCHAR(9)"_s << int(FieldKind::String) << 9;
    QTest::newRow("char") << u"CHAR(2)"_s << int(FieldKind::String) << 2;
    // TEXT and a column with no declared type both become strings of width 20.
    QTest::newRow("text") << u"TEXT"_s << int(FieldKind::String) << 20;
    QTest::newRow("integer") << u"INTEGER"_s << int(FieldKind::Integer) << 11;
    QTest::newRow("real") << u"REAL"_s << int(FieldKind::Float) << 10;
    QTest::newRow("numeric") << u"NUMERIC(8,2)"_s << int(FieldKind::Float) << 10;
    QTest::newRow("clob") << u"CLOB"_s << int(FieldKind::Memo) << 10;
    // The type name is matched ignoring case: memo in lower case is a memo, like CLOB.
    QTest::newRow("memo") << u"memo"_s << int(FieldKind::Memo) << 10;
    QTest::newRow("blob") << u"BLOB"_s << int(FieldKind::Blob) << 10;
    QTest::newRow("untyped") << QString() << int(FieldKind::String) << 20;
}

void TestTable::displayWidthsFromDeclaredTypes()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(int, width);
    const Field field = Field::fromDeclaration(u"X"_s, type);
    QCOMPARE(int(field.kind), kind);
    QCOMPARE(field.displayWidth, width);
}

void TestTable::errorTexts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    // Each expected text is only a start, and more may follow it. With an object name set, the
    // table's own messages start with that name and a colon.
    QTest::newRow("locate closed") << u"locate-closed"_s
                                   << u"Table1: Cannot perform this operation on a closed dataset"_s;
    QTest::newRow("next closed") << u"next-closed"_s << u"Table1: Cannot perform this operation on a closed dataset"_s;
    QTest::newRow("missing field") << u"missing-field"_s << u"Table1: Field 'Prefix' not found"_s;
    QTest::newRow("rename open") << u"rename-open"_s << u"Table1: Cannot perform this operation on an open dataset"_s;
    QTest::newRow("post browsing") << u"post-browse"_s << u"Table1: Dataset not in edit or insert mode"_s;
    // SQLite's own message is passed through without the object name in front.
    QTest::newRow("no such table") << u"no-table"_s << u"no such table: DXCC22"_s;
    // Without an object name the message has no prefix at all.
    QTest::newRow("unnamed closed") << u"unnamed-closed"_s << u"Cannot perform this operation on a closed dataset"_s;
}

void TestTable::errorTexts()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    Fixture fixture;
    Table table;
    // Every operation except unnamed-closed runs on a table named Table1.
    if (operation != u"unnamed-closed"_s)
        table.setObjectName(u"Table1"_s); // as the window's form names it
    table.setTableName(fixture.tableName());
    QString text;
    if (operation == u"unnamed-closed"_s) {
        text = message([&] { table.next(); }); // a library table has no name of its own to put first
    } else if (operation == u"locate-closed"_s) {
        text = message([&] { table.locate(Schema::Field::Prefix, u"UA"_s); });
    } else if (operation == u"next-closed"_s) {
        text = message([&] { table.next(); });
    } else if (operation == u"missing-field"_s) {
        // Renaming the column leaves the table openable; the missing field shows only when locate
        // asks for it by name.
        fixture.exec("ALTER TABLE DXCC22 RENAME COLUMN Prefix TO Pfx");
        table.open();
        text = message([&] { table.locate(Schema::Field::Prefix, u"UA"_s); });
    } else if (operation == u"rename-open"_s) {
        table.open();
        // Changing the name of an open table is refused, and the old name stays.
        text = message([&] { table.setTableName(u"/elsewhere/DXCC22"_s); });
        QCOMPARE(table.tableName(), fixture.tableName());
    } else if (operation == u"post-browse"_s) {
        table.open();
        text = message([&] { table.post(); });
    } else if (operation == u"no-table"_s) {
        // With DXCC22 renamed, open fails inside SQLite and the table stays inactive.
        fixture.exec("ALTER TABLE DXCC22 RENAME TO Other");
        text = message([&] { table.open(); });
        QVERIFY(!table.isActive());
    }
    // On failure the actual text is printed.
    QVERIFY2(text.startsWith(expected), qPrintable(text));
}

void TestTable::missingFileIsNeverCreated()
{
    QTemporaryDir dir;
    Table table;
    table.setTableName(dir.filePath(Schema::TableName));
    // The error is SQLite's own and names the database file's full path, and no file appears, so
    // open must not create one.
    const QString text = message([&] { table.open(); });
    QVERIFY2(text.startsWith(u"unable to open database file"_s), qPrintable(text));
    QVERIFY(text.contains(dir.filePath(Schema::FileName)));
    QVERIFY(!QFile::exists(dir.filePath(Schema::FileName)));
    QVERIFY(!table.isActive());
    QCOMPARE(table.state(), DatasetState::Inactive);
}

void TestTable::notADatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Schema::FileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of a single value, with no valid SQLite header, so open must fail.
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    const QByteArray before = fileHash(path);
    Table table;
    table.setTableName(dir.filePath(Schema::TableName));
    const QString text = message([&] { table.open(); });
    // The message must be exactly SQLite's, and the hash check below shows open wrote nothing to
    // the foreign file.
    QCOMPARE(text, u"file is not a database"_s);
    QVERIFY(!table.isActive());
    QCOMPARE(fileHash(path), before);
}

void TestTable::preloadIsTakenByTheFirstOpen()
{
    // A two-column table without the fixture's rows. The file is then made read-only, so the
    // preload records it as such.
    Fixture fixture("CREATE TABLE DXCC22 (Prefix VARCHAR(9) PRIMARY KEY, F7 CLOB)", false);
    fixture.exec("INSERT INTO DXCC22 VALUES ('W', 'w'), ('A', 'a'), ('K', 'k')");
    QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::ReadUser);
    const TablePreload preload(fixture.tableName());
    // The preload finishes reading before the file is changed, so the first open can only have
    // seen the old state through it.
    preload.wait();
    // Changed after the preload read it: the first open sees the table as it was read.
    QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    fixture.exec("DELETE FROM DXCC22 WHERE Prefix = 'K'");
    Table first;
    fixture.open(first);
    // Three records although one was deleted, and read-only although the file is writable again:
    // both come from the preload.
    QCOMPARE(first.recordCount(), 3);
    QVERIFY(first.isReadOnly());
    QCOMPARE(first.fields().size(), 2);
    // Key order is A, K, W, not insertion order W, A, K.
    QCOMPARE(first.valueAt(0, 0).toString(), u"A"_s);
    QCOMPARE(first.valueAt(2, 1).toString(), u"w"_s);
    // Lower-case w finds W at row 2, so locate ignores case on the preloaded rows too.
    QVERIFY(first.locate(Schema::Field::Prefix, u"w"_s));
    QCOMPARE(first.currentRow(), 2);
    // Any later open reads the file afresh.
    Table second;
    fixture.open(second);
    // The second open sees the deletion and the writable file, so the preload served one open
    // only.
    QCOMPARE(second.recordCount(), 2);
    QVERIFY(!second.isReadOnly());
}

void TestTable::preloadedOpenFailsAsAPlainOne_data()
{
    QTest::addColumn<QByteArray>("content"); // of DXCC22.db; empty: no file
    QTest::addColumn<QString>("expected");
    QTest::newRow("no file") << QByteArray() << u"unable to open database file"_s;
    QTest::newRow("not a database") << QByteArray(4096, '\x5a') << u"file is not a database"_s;
}

// The same open is made twice, without and with a preload. Both must fail with the identical
// message, create no file and leave the table inactive.
void TestTable::preloadedOpenFailsAsAPlainOne()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The file is written and then closed at the end of this block, before any open.
    if (!content.isEmpty()) {
        QFile file(dir.filePath(Schema::FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString tableName = dir.filePath(Schema::TableName);
    Table plain;
    plain.setTableName(tableName);
    const QString plainText = message([&] { plain.open(); });
    QVERIFY2(plainText.startsWith(expected), qPrintable(plainText));

    const TablePreload preload(tableName);
    Table table;
    table.setTableName(tableName);
    QCOMPARE(message([&] { table.open(); }), plainText);
    QVERIFY(!table.isActive());
    QCOMPARE(QFile::exists(dir.filePath(Schema::FileName)), !content.isEmpty());
}

// Opening, moving, a locate, an edit and a close with the edit still pending must leave the file
// byte for byte the same.
void TestTable::openAndCloseLeaveTheFileUntouched()
{
    Fixture fixture;
    const QByteArray before = fileHash(fixture.path);
    {
        Table table;
        fixture.open(table);
        table.last();
        QVERIFY(table.locate(Schema::Field::Prefix, u"ua9"_s));
        table.edit();
        table.setText(1, u"changed but never saved"_s);
        table.close();
    }
    QCOMPARE(fileHash(fixture.path), before);
}

void TestTable::locate_data()
{
    QTest::addColumn<QString>("key");
    // When caseInsensitive is false, locate compares case too.
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("found"); // empty: not found

    QTest::newRow("exact") << u"UA3"_s << true << u"UA3"_s;
    QTest::newRow("lower Latin") << u"ua9"_s << true << u"UA9"_s;
    QTest::newRow("mixed Latin") << u"uA"_s << true << u"UA"_s;
    // Case folding here covers Cyrillic, which NOCASE would not.
    QTest::newRow("lower Cyrillic") << u"уа3"_s << true << u"УА3"_s;
    // A key matches only a whole value: UA3A does not find UA3, and V does not find VE.
    QTest::newRow("whole value only") << u"UA3A"_s << true << QString();
    QTest::newRow("no partial match") << u"V"_s << true << QString();
    QTest::newRow("empty key") << QString() << true << QString();
    QTest::newRow("case sensitive hit") << u"UA"_s << false << u"UA"_s;
    QTest::newRow("case sensitive miss") << u"ua"_s << false << QString();
    // Quotes and SQL in the key are just text to compare, giving no match and no error.
    QTest::newRow("quote in key") << u"U'A"_s << true << QString();
    QTest::newRow("SQL in key") << u"' OR 1=1 --"_s << true << QString();
}

void TestTable::locate()
{
    QFETCH(QString, key);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, found);
    Fixture fixture;
    Table table;
    fixture.open(table);
    // Starting on the last row makes a miss visible as staying there.
    table.last();
    const bool hit = table.locate(Schema::Field::Prefix, key, caseInsensitive);
    QCOMPARE(hit, !found.isEmpty());
    if (hit) {
        QCOMPARE(currentPrefix(table), found);
        // valueAt at the current row must agree with value, so the row index and the record it
        // reads match.
        QCOMPARE(table.valueAt(table.currentRow(), 0).toString(), found);
    } else {
        QCOMPARE(table.currentRow(), table.recordCount() - 1);
    }
}

void TestTable::locateTakesFirstInTableOrder()
{
    // Without a key the order is the row order, and case-only duplicates can exist.
    Fixture fixture("CREATE TABLE DXCC22 (Prefix TEXT, Country TEXT, F7 CLOB)", false);
    // Zz comes before zZ, and ЖЖ before жж, in row order, so each lookup must return the earlier
    // row.
    fixture.exec("INSERT INTO DXCC22 VALUES ('Zz', 'first', NULL), ('zZ', 'second', NULL), "
                 "('ЖЖ', 'third', NULL), ('жж', 'fourth', NULL), ('ЖЖЖЖЖЖЖЖЖЖ', 'many', NULL)");
    Table table;
    fixture.open(table);
    table.last();
    QVERIFY(table.locate(Schema::Field::Prefix, u"ZZ"_s));
    QCOMPARE(table.value(Schema::Field::Country).toString(), u"first"_s);
    QVERIFY(table.locate(Schema::Field::Prefix, u"жЖ"_s));
    QCOMPARE(table.value(Schema::Field::Country).toString(), u"third"_s);
    // More non-ASCII letters than are worth spelling out.
    QVERIFY(table.locate(Schema::Field::Prefix, u"жжжжжжжжжж"_s));
    QCOMPARE(table.value(Schema::Field::Country).toString(), u"many"_s);
}

void TestTable::locateNotFoundLeavesCurrentRecord()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"UA"_s));
    // The spy is made after the first locate, so it counts only what the failed one does.
    QSignalSpy moves(&table, &Table::currentRowChanged);
    QVERIFY(!table.locate(Schema::Field::Prefix, u"ZZZ"_s));
    QCOMPARE(moves.count(), 0);
    QCOMPARE(currentPrefix(table), u"UA"_s);
}

void TestTable::navigation()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    // Right after open the table is at the first row, so bof is set and eof is not.
    QVERIFY(table.bof());
    QVERIFY(!table.eof());
    // prior at the first row stays there.
    table.prior();
    QCOMPARE(table.currentRow(), 0);
    table.next();
    QCOMPARE(currentPrefix(table), u"U"_s);
    table.last();
    QVERIFY(table.eof());
    QCOMPARE(currentPrefix(table), u"УА3"_s);
    // next at the last row stays on it.
    table.next();
    QCOMPARE(table.currentRow(), table.recordCount() - 1);
    // From row 6, moving back three lands on row 3, which is UA3.
    table.moveBy(-3);
    QCOMPARE(currentPrefix(table), u"UA3"_s);
    table.first();
    QCOMPARE(currentPrefix(table), u"K"_s);
}

void TestTable::settleSavesChangedRecordBeforeMoving()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"VE"_s));
    table.edit();
    table.setText(table.fieldIndex(Schema::Field::Country), u"Canada (edited)"_s);
    QCOMPARE(table.state(), DatasetState::Edit);
    QVERIFY(table.isModified());
    QVERIFY(table.locate(Schema::Field::Prefix, u"K"_s)); // the lookup saves first
    QCOMPARE(table.state(), DatasetState::Browse);
    // stored reads through another connection, so the edit is committed, not only held in the
    // table.
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'VE'"_s).toString(), u"Canada (edited)"_s);

    table.edit();
    // The locate left K current. The following next saves CQ for K, with the text turned into the
    // integer 4.
    table.setText(table.fieldIndex(Schema::Field::Cq), u"4"_s);
    table.next();
    QCOMPARE(fixture.stored(u"SELECT CQ FROM DXCC22 WHERE Prefix = 'K'"_s).toLongLong(), 4);
    QCOMPARE(currentPrefix(table), u"U"_s);
}

void TestTable::settleDropsUnchangedRecord()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    table.edit();
    // Typing the stored text back does not count as a change.
    table.setText(1, u"United States"_s); // the same text as stored
    QVERIFY(!table.isModified());
    // With nothing modified, next ends the edit without a save and still moves on.
    table.next();
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(currentPrefix(table), u"U"_s);
}

void TestTable::editPostAndCancel()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"UA9"_s));
    const int f7 = table.fieldIndex(Schema::Field::Memo);
    table.edit();
    table.setText(f7, u"My own notes\nline two"_s);
    // cancel restores the memo from before the edit.
    table.cancel();
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(table.value(f7).toString(), u"Card of UA9"_s);

    table.edit();
    table.setText(f7, u"My own notes\nline two"_s);
    // A comma is taken as the decimal point: 55,75 is stored as the real 55.75.
    table.setText(table.fieldIndex(Schema::Field::Latitude), u"55,75"_s);
    table.post();
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(currentPrefix(table), u"UA9"_s);
    QCOMPARE(fixture.stored(u"SELECT F7 FROM DXCC22 WHERE Prefix = 'UA9'"_s).toString(), u"My own notes\nline two"_s);
    QCOMPARE(
        fixture.stored(u"SELECT typeof(Latitude) || ':' || Latitude FROM DXCC22 WHERE Prefix = 'UA9'"_s).toString(),
        u"real:55.75"_s);

    // Renaming the key moves the record to its new place in the order.
    table.edit();
    // A1 sorts before K, so after the post the record moves to row 0.
    table.setText(0, u"A1"_s);
    table.post();
    QCOMPARE(table.currentRow(), 0);
    QCOMPARE(currentPrefix(table), u"A1"_s);
    // The renamed record keeps the memo saved before.
    QCOMPARE(table.value(f7).toString(), u"My own notes\nline two"_s);
}

void TestTable::insertInTheMiddleAndAppend()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"UA"_s));
    const int row = table.currentRow();
    // insert places the new row at the current row, which is UA's row 2.
    table.insert();
    QCOMPARE(table.state(), DatasetState::Insert);
    QCOMPARE(table.insertRow(), row);
    // rowCount counts the pending row, while recordCount counts only stored records.
    QCOMPARE(table.rowCount(), table.recordCount() + 1);
    QCOMPARE(table.valueAt(row + 1, 0).toString(), u"UA"_s); // the rows below move down
    table.setText(0, u"R1FJ"_s);
    table.setText(1, u"Franz Josef Land"_s);
    // R1FJ sorts between K and U under NOCASE, so after the post it stands at row 1, right after
    // K.
    table.post();
    QCOMPARE(table.recordCount(), int(std::size(Rows)) + 1);
    QCOMPARE(currentPrefix(table), u"R1FJ"_s);
    QCOMPARE(table.valueAt(table.currentRow() - 1, 0).toString(), u"K"_s);
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'R1FJ'"_s).toString(), u"Franz Josef Land"_s);

    table.append();
    // append places the pending row after the last stored record.
    QCOMPARE(table.insertRow(), table.recordCount());
    table.setText(0, u"ZS"_s);
    table.post();
    QCOMPARE(currentPrefix(table), u"ZS"_s);
    // Nine stored rows: the seven, plus R1FJ and ZS.
    QCOMPARE(fixture.stored(u"SELECT count(*) FROM DXCC22"_s).toLongLong(), qlonglong(std::size(Rows)) + 2);
}

void TestTable::unchangedInsertIsDroppedOnMove()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    table.last();
    // append and then prior: the untouched new row is dropped, and prior moves from the last
    // record rather than from the dropped row, so no record is skipped.
    table.append();
    table.prior();
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(table.rowCount(), int(std::size(Rows)));
    QCOMPARE(currentPrefix(table), u"УА3"_s); // back on the last record, not the one before it

    QVERIFY(table.locate(Schema::Field::Prefix, u"UA"_s));
    table.insert();
    // A failed locate still settles the untouched insert. It is dropped, nothing reaches the file,
    // and UA stays current.
    QVERIFY(!table.locate(Schema::Field::Prefix, u"nothing"_s));
    QCOMPARE(table.state(), DatasetState::Browse);
    QCOMPARE(currentPrefix(table), u"UA"_s);
    QCOMPARE(fixture.stored(u"SELECT count(*) FROM DXCC22"_s).toLongLong(), qlonglong(std::size(Rows)));
}

void TestTable::deleteRecord()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"UA3"_s));
    // After a delete, the current record is the one that takes the deleted one's row.
    table.deleteRecord();
    QCOMPARE(currentPrefix(table), u"UA9"_s);
    QVERIFY(!fixture.stored(u"SELECT 1 FROM DXCC22 WHERE Prefix = 'UA3'"_s).isValid());
    table.last();
    // Deleting the last record makes the one before it current.
    table.deleteRecord();
    QCOMPARE(currentPrefix(table), u"VE"_s);
    while (!table.isEmpty())
        table.deleteRecord();
    // An empty table has current row -1 and is at both bof and eof.
    QCOMPARE(table.currentRow(), -1);
    QVERIFY(table.bof() && table.eof());
    // Without an object name the refusal has no prefix.
    QCOMPARE(message([&] { table.deleteRecord(); }), u"Cannot perform this operation on an empty dataset"_s);
    table.edit(); // an empty table inserts instead
    QCOMPARE(table.state(), DatasetState::Insert);
}

void TestTable::closeDropsPendingChange()
{
    Fixture fixture;
    {
        Table table;
        fixture.open(table);
        table.edit();
        // K is the current record after open, so this edits K's Country.
        table.setText(1, u"never saved"_s);
        table.append();
        // append settled the edit: that one is saved; the appended record is then dropped by close
        table.setText(0, u"NEW"_s);
        table.close();
        QCOMPARE(table.state(), DatasetState::Inactive);
    }
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'K'"_s).toString(), u"never saved"_s);
    QVERIFY(!fixture.stored(u"SELECT 1 FROM DXCC22 WHERE Prefix = 'NEW'"_s).isValid());
}

void TestTable::failedSaveKeepsRecordEditing()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"VE"_s));
    table.edit();
    // The key column is NOCASE, so ua clashes with the stored UA and the UNIQUE constraint refuses
    // the save.
    table.setText(0, u"ua"_s); // differs from UA only in case
    table.setText(1, u"typed by the user"_s);
    const QString text = message([&] { table.post(); });
    QVERIFY2(text.contains(u"UNIQUE constraint failed"_s), qPrintable(text));
    // A failed save keeps the Edit state and everything typed.
    QCOMPARE(table.state(), DatasetState::Edit);
    QCOMPARE(table.value(1).toString(), u"typed by the user"_s);
    // next tries the save first, fails with the same text and does not move.
    QCOMPARE(message([&] { table.next(); }), text); // moving retries the save and fails alike
    QCOMPARE(currentPrefix(table), u"ua"_s);

    table.setText(0, QString());
    // An empty key is refused before SQLite is asked, with the table's own message.
    QCOMPARE(message([&] { table.post(); }), u"Field 'Prefix' must have a value"_s);
    table.setText(0, u"VE2"_s);
    table.post();
    // The country typed before the failures is saved along with the new key.
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'VE2'"_s).toString(), u"typed by the user"_s);
}

void TestTable::savedRecordStaysSavedWhenTheTableCannotBeReadAgain_data()
{
    QTest::addColumn<QByteArray>("schema"); // empty: the program's own table
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("prefix"); // the saved record's Prefix
    QTest::addColumn<int>("records");    // stored records once it is saved
    QTest::addColumn<int>("savedRow");   // where it stands then; -1: where it was edited or inserted
    const QByteArray noKey("CREATE TABLE DXCC22 (Prefix VARCHAR(9), Country VARCHAR(40), CQ INTEGER, F7 CLOB)");
    const QByteArray integerKey("CREATE TABLE DXCC22 (Id INTEGER PRIMARY KEY, Prefix VARCHAR(9), Country VARCHAR(40), "
                                "CQ INTEGER, F7 CLOB)");
    // The keyed insert stays at UA3's row 3, where it was typed, rather than at the row key order
    // would give UB after UA9.
    QTest::newRow("insert, keyed") << QByteArray() << true << u"UB"_s << 8 << -1;
    // In row order a new record goes last.
    QTest::newRow("insert, row order") << noKey << true << u"UB"_s << 8 << 7;
    // A table keyed by an integer id also puts the new record last, at row 7.
    QTest::newRow("insert, integer key") << integerKey << true << u"UB"_s << 8 << 7;
    // Renaming UA3 to UB keeps seven records.
    QTest::newRow("edit of the key") << QByteArray() << false << u"UB"_s << 7 << -1;
    QTest::newRow("edit of another field") << QByteArray() << false << u"UA3"_s << 7 << -1;
}

void TestTable::savedRecordStaysSavedWhenTheTableCannotBeReadAgain()
{
    // Another program takes the file's lock right after the save and keeps it longer than the
    // table waits: the record is stored all the same, and nothing of it may stay pending.
    QFETCH(QByteArray, schema);
    QFETCH(bool, inserting);
    QFETCH(QString, prefix);
    QFETCH(int, records);
    QFETCH(int, savedRow);
    Fixture fixture(schema);
    Table table;
    fixture.open(table);
    const int prefixField = table.fieldIndex(Schema::Field::Prefix);
    const int countryField = table.fieldIndex(Schema::Field::Country);
    QVERIFY(table.locate(Schema::Field::Prefix, u"UA3"_s));
    const int row = table.currentRow();
    if (inserting)
        table.insert();
    else
        table.edit();
    table.setText(prefixField, prefix);
    table.setText(countryField, u"saved once"_s);

    std::unique_ptr<SQLite::Database> other;
    // Right after the commit, another connection takes an exclusive lock, so the table's reread of
    // the file fails.
    connect(&table, &Table::committed, this, [&] {
        other = std::make_unique<SQLite::Database>(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
        other->exec("BEGIN EXCLUSIVE");
    });
    const QString text = message([&] { table.post(); });
    QVERIFY(other);
    // Closing the other connection ends its transaction and frees the file for the checks below.
    other.reset(); // the other program lets go
    QVERIFY2(text.startsWith(u"The record was saved, but the table could not be read again: "
                             "The table is in use by another program"_s),
             qPrintable(text));
    QCOMPARE(table.state(), DatasetState::Browse);
    QVERIFY(!table.isModified());
    // A negative savedRow means the record stays at the row where it was edited or inserted.
    QCOMPARE(table.currentRow(), savedRow < 0 ? row : savedRow);
    QCOMPARE(table.value(prefixField).toString(), prefix);
    QCOMPARE(table.value(countryField).toString(), u"saved once"_s);
    QCOMPARE(table.rowCount(), records);

    // Moving, saving and reading again store nothing more.
    table.next();
    table.first();
    table.refresh();
    // The count has not grown and exactly one record carries the text, so neither the moves nor
    // the refresh saved again.
    QCOMPARE(fixture.stored(u"SELECT count(*) FROM DXCC22"_s).toInt(), records);
    QCOMPARE(fixture.stored(u"SELECT count(*) FROM DXCC22 WHERE Country = 'saved once'"_s).toInt(), 1);
    QCOMPARE(table.recordCount(), records);
    QVERIFY(table.locate(Schema::Field::Prefix, prefix));
    QCOMPARE(table.value(countryField).toString(), u"saved once"_s);
}

void TestTable::typedTextIsCheckedAgainstFieldType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("integer") << Schema::Field::Cq << u"1x"_s << u"'1x' is not a valid integer value"_s;
    QTest::newRow("float") << Schema::Field::Latitude << u"north"_s << u"'north' is not a valid floating point value"_s;
    // Spaces around an integer are accepted.
    QTest::newRow("integer ok") << Schema::Field::Cq << u" 17 "_s << QString();
    // A comma decimal is accepted for a float field such as Utc.
    QTest::newRow("float comma") << Schema::Field::Utc << u"-3,5"_s << QString();
}

void TestTable::typedTextIsCheckedAgainstFieldType()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    Fixture fixture;
    Table table;
    fixture.open(table);
    table.edit();
    const int index = table.fieldIndex(field);
    const QVariant before = table.value(index);
    if (error.isEmpty()) {
        // K is current after open. A valid text is saved, and typeof shows it was stored as a
        // number, not as text.
        table.setText(index, text);
        table.post();
        QVERIFY(fixture.stored(u"SELECT typeof(%1) FROM DXCC22 WHERE Prefix = 'K'"_s.arg(field)).toString()
                != u"text"_s);
    } else {
        // The check happens in setText itself: it throws, the field keeps its old value and the
        // edit stays open.
        QCOMPARE(message([&] { table.setText(index, text); }), error);
        QCOMPARE(table.value(index), before);
        QCOMPARE(table.state(), DatasetState::Edit);
    }
}

void TestTable::readOnlyFileRefusesChanges()
{
    Fixture fixture;
    // Read permission only, for everyone.
    QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = fileHash(fixture.path);
    Table table;
    fixture.open(table);
    // The file's permissions alone make the table read-only, and opening still succeeds.
    QVERIFY(table.isReadOnly());
    QVERIFY(!table.canModify());
    QVERIFY(table.locate(Schema::Field::Prefix, u"ua3"_s));
    const QString refused = u"Cannot modify a read-only dataset"_s;
    // Each change is refused at once, and the state stays Browse.
    QCOMPARE(message([&] { table.edit(); }), refused);
    QCOMPARE(message([&] { table.insert(); }), refused);
    QCOMPARE(message([&] { table.deleteRecord(); }), refused);
    QCOMPARE(table.state(), DatasetState::Browse);
    table.refresh();
    table.close();
    // refresh and close after the refusals still leave the file unchanged.
    QCOMPARE(fileHash(fixture.path), before);
}

// Installed, the table beside the program is a link into a folder of its own, and no one writes
// the program's folder: whether the table can be written is the real file's and its folder's, and
// a change reaches the real file, the link staying a link.
void TestTable::tableBehindALink()
{
    Fixture fixture;
    QTemporaryDir programDir;
    const QString link = QDir(programDir.path()).filePath(Schema::FileName);
    // The link lies in programDir and points at the fixture's real file.
    QVERIFY(QFile::link(fixture.path, link));
    const auto readable =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // programDir loses its write bit, so only the real file's folder stays writable.
    QVERIFY(QFile::setPermissions(programDir.path(), readable));
    // Restores write permission to programDir on exit, whether or not a check fails, so the
    // temporary folder can be removed.
    const auto writableAgain =
        qScopeGuard([&] { QFile::setPermissions(programDir.path(), readable | QFile::WriteOwner); });
    Table table;
    table.setTableName(QDir(programDir.path()).filePath(Schema::TableName));
    table.open();
    // The table is writable because the real file and its folder are, although the link's folder
    // is not.
    QVERIFY(!table.isReadOnly());
    QVERIFY(table.locate(Schema::Field::Prefix, u"VE"_s));
    table.edit();
    table.setText(table.fieldIndex(Schema::Field::Memo), u"A note of mine"_s);
    table.post();
    table.close();
    QCOMPARE(fixture.stored(u"SELECT F7 FROM DXCC22 WHERE Prefix = 'VE'"_s).toString(), u"A note of mine"_s);
    // The save went to the real file and left the link a link, not replaced by a file.
    QVERIFY(QFileInfo(link).isSymLink());

    // A read-only real file is read-only through the link too.
    QVERIFY(QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Table again;
    again.setTableName(QDir(programDir.path()).filePath(Schema::TableName));
    again.open();
    QVERIFY(again.isReadOnly());
}

void TestTable::refreshSeesOtherProgramsChanges()
{
    Fixture fixture;
    Table table;
    fixture.open(table);
    QVERIFY(table.locate(Schema::Field::Prefix, u"VE"_s));
    // Another connection adds A4 and changes VE's Country while the table holds its own rows.
    fixture.exec("INSERT INTO DXCC22 (Prefix, Country) VALUES ('A4', 'Oman'); "
                 "UPDATE DXCC22 SET Country = 'Canada!' WHERE Prefix = 'VE'");
    // The table works on the rows read at open, so A4 is unknown before a refresh.
    QVERIFY(!table.locate(Schema::Field::Prefix, u"A4"_s)); // not seen before a refresh
    table.refresh();
    // refresh keeps VE as the current record, although A4 shifts it down one row.
    QCOMPARE(currentPrefix(table), u"VE"_s);
    QCOMPARE(table.value(Schema::Field::Country).toString(), u"Canada!"_s);
    QVERIFY(table.locate(Schema::Field::Prefix, u"a4"_s));
    // A4 sorts first under NOCASE.
    QCOMPARE(table.currentRow(), 0);

    fixture.exec("DELETE FROM DXCC22 WHERE Prefix = 'A4'");
    // edit checks that the current record is still stored.
    QCOMPARE(message([&] { table.edit(); }), u"The record was deleted by another user"_s);
}

void TestTable::oddColumnNamesAreStillNames()
{
    // A quote or a "%1" in a column's name must reach SQLite as part of the name, in every
    // statement that saves: insert, update and delete.
    Fixture fixture(R"(CREATE TABLE DXCC22 (Prefix TEXT PRIMARY KEY, "say ""hi""" TEXT, "Note %1" TEXT))", false);
    fixture.exec(R"(INSERT INTO DXCC22 VALUES ('A', 'x', 'y'), ('B', 'x', 'y'))");
    Table table;
    fixture.open(table);
    table.insert();
    table.setText(0, u"C"_s);
    table.setText(1, u"quoted"_s);
    table.setText(2, u"percent"_s);
    table.post();
    QVERIFY(table.locate(Schema::Field::Prefix, u"A"_s));
    table.edit();
    table.setText(1, u"edited"_s);
    table.setText(2, u"edited too"_s);
    table.post();
    QVERIFY(table.locate(Schema::Field::Prefix, u"B"_s));
    table.deleteRecord();
    // A was edited, B deleted and C inserted.
    QCOMPARE(
        fixture.stored(uR"(SELECT group_concat(Prefix || '=' || "say ""hi""" || '/' || "Note %1", ' ') FROM DXCC22)"_s)
            .toString(),
        u"A=edited/edited too C=quoted/percent"_s);
}

void TestTable::tableWithoutPrimaryKeyKeepsRowOrder()
{
    Fixture fixture("CREATE TABLE DXCC22 (Prefix TEXT, Notes TEXT)", false);
    fixture.exec("INSERT INTO DXCC22 VALUES ('Z', 'a'), ('A', 'b'), ('M', 'c')");
    Table table;
    fixture.open(table);
    // Without a primary key the rows come in row order: Z, A, M.
    QCOMPARE(table.valueAt(0, 0).toString(), u"Z"_s);
    QCOMPARE(table.valueAt(2, 0).toString(), u"M"_s);
    QVERIFY(table.locate(Schema::Field::Prefix, u"a"_s));
    QCOMPARE(table.currentRow(), 1);
    // fieldIndex gives -1 for a field the table lacks, without throwing.
    QCOMPARE(table.fieldIndex(Schema::Field::Memo), -1);
    table.insert();
    table.setText(0, u"B"_s);
    table.post();
    QCOMPARE(table.currentRow(), 3); // a new row goes last in row order
}

void TestTable::rowidsBeyond32Bits_data()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<QStringList>("order");
    // With a key, rows are ordered by key (A, M, Z) whatever their rowids.
    QTest::newRow("keyed") << QByteArray("CREATE TABLE DXCC22 (Prefix TEXT PRIMARY KEY, F7 CLOB)")
                           << QStringList{u"A"_s, u"M"_s, u"Z"_s};
    // Row order follows the rowids -7, 5 and 8589934593, giving M, A, Z.
    QTest::newRow("row order") << QByteArray("CREATE TABLE DXCC22 (Prefix TEXT, F7 CLOB)")
                               << QStringList{u"M"_s, u"A"_s, u"Z"_s};
}

void TestTable::rowidsBeyond32Bits()
{
    // Rowids are 64-bit and may be negative: a table order that holds them is no longer compact.
    QFETCH(QByteArray, schema);
    QFETCH(QStringList, order);
    Fixture fixture(schema, false);
    // 8589934593 is 2^33 + 1, beyond any 32-bit integer, and -7 is negative.
    fixture.exec("INSERT INTO DXCC22 (rowid, Prefix) VALUES (-7, 'M'), (5, 'A'), (8589934593, 'Z')");
    Table table;
    fixture.open(table);
    QCOMPARE(table.recordCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table.valueAt(row, 0).toString(), order[row]);
    QVERIFY(table.locate(Schema::Field::Prefix, u"z"_s));
    QCOMPARE(table.currentRow(), 2);
    // Deleting row 1 must remove that row's record even with such rowids; the stored count below
    // shows the right one went.
    table.moveTo(1);
    table.deleteRecord();
    QCOMPARE(table.recordCount(), 2);
    QCOMPARE(fixture.stored(u"SELECT count(*) FROM DXCC22 WHERE Prefix = '%1'"_s.arg(order[1])).toInt(), 0);
    // The record after it moves up to row 1.
    QVERIFY(table.locate(Schema::Field::Prefix, order[2]));
    QCOMPARE(table.currentRow(), 1);
}

void TestTable::twoProgramsShareTheTable()
{
    Fixture fixture;
    Table first, second;
    // Two Table objects on the same file act as two programs.
    for (Table *table : {&first, &second}) {
        table->setTableName(fixture.tableName());
        table->open();
    }
    // A pending edit holds no lock: the other reads, finds and saves meanwhile.
    first.edit();
    // K is first's current record and UA9 is second's, so the two edits touch different records.
    first.setText(1, u"first's edit"_s);
    QVERIFY(second.locate(Schema::Field::Prefix, u"ua9"_s));
    second.edit();
    second.setText(1, u"second's edit"_s);
    second.post();
    first.post();
    // second saved before first, and each saved only its own record.
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'K'"_s).toString(), u"first's edit"_s);
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'UA9'"_s).toString(), u"second's edit"_s);

    // A save that meets another program's write lock waits a bounded time, then says so.
    SQLite::Database locker(fixture.path.toStdString(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock and holds it until COMMIT.
    locker.exec("BEGIN IMMEDIATE");
    first.edit();
    first.setText(1, u"waits"_s);
    QElapsedTimer clock;
    clock.start();
    const QString text = message([&] { first.post(); });
    QVERIFY2(text.startsWith(u"The table is in use by another program"_s), qPrintable(text));
    // The save waits at least 1.5 s and less than 10 s before it gives up.
    QVERIFY(clock.elapsed() >= 1500 && clock.elapsed() < 10000);
    QCOMPARE(first.state(), DatasetState::Edit);
    QCOMPARE(first.value(1).toString(), u"waits"_s);
    locker.exec("COMMIT");
    // With the lock released, the same pending edit saves.
    first.post();
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'K'"_s).toString(), u"waits"_s);
}

void TestTable::fileRemovedReplacedOrMadeReadOnly()
{
    Fixture fixture;
    Table table;
    table.setObjectName(u"Table1"_s); // as the window's form names it
    fixture.open(table);

    // Made read-only while open: the save is refused, the typing kept.
    QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    table.edit();
    table.setText(1, u"typed"_s);
    // Permissions are checked at save time, not only at open, and the refusal carries the object
    // name.
    QCOMPARE(message([&] { table.post(); }), u"Table1: Cannot modify a read-only dataset"_s);
    QCOMPARE(table.state(), DatasetState::Edit);
    // Write permission is restored for the owner, and the edit kept from before now saves.
    QFile::setPermissions(fixture.path, QFile::ReadOwner | QFile::WriteOwner);
    table.post();
    QCOMPARE(fixture.stored(u"SELECT Country FROM DXCC22 WHERE Prefix = 'K'"_s).toString(), u"typed"_s);

    // Replaced by another file: a save would go to the old one, so it is refused; refresh reads the new.
    const QString replacement = fixture.dir.filePath(u"new.db"_s);
    QVERIFY(QFile::copy(fixture.path, replacement));
    {
        SQLite::Database db(replacement.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE DXCC22 SET Country = 'replaced' WHERE Prefix = 'K'");
    }
    // rename puts the copy in the file's place, so the path now names a different file than the
    // one the table opened.
    QVERIFY(::rename(replacement.toLocal8Bit().constData(), fixture.path.toLocal8Bit().constData()) == 0);
    table.edit();
    table.setText(1, u"lost?"_s);
    // The save is refused, and the edit is kept.
    QVERIFY(message([&] { table.post(); }).contains(u"has been removed or replaced by another program"_s));
    QCOMPARE(table.state(), DatasetState::Edit);
    table.cancel();
    // After cancel, refresh opens the file now at the path and reads its change.
    table.refresh();
    QCOMPARE(table.value(1).toString(), u"replaced"_s);

    // Removed: saves and refresh say so, and the table stays readable.
    QVERIFY(QFile::remove(fixture.path));
    table.edit();
    table.setText(1, u"nowhere"_s);
    QVERIFY(message([&] { table.post(); }).contains(u"has been removed or replaced"_s));
    table.cancel();
    // refresh fails on the removed file but leaves the table open with the rows it had.
    QVERIFY(message([&] { table.refresh(); }).contains(u"has been removed by another program"_s));
    QVERIFY(table.isActive());
    QVERIFY(table.locate(Schema::Field::Prefix, u"ua9"_s));
    // Neither the save nor the refresh recreated the file.
    QVERIFY(!QFile::exists(fixture.path));
}

void TestTable::prefixIndexAnswersAsLocate_data()
{
    QTest::addColumn<QString>("key");
    // Each key becomes a data row named by itself. Several of the letters have case rules that
    // differ from plain ASCII folding.
    for (const char *key :
         {"UA3",
          "ua3",
          "Ua9",
          "уа3",
          "УА3",
          "Уа3",
          "ya3",
          "zz",
          "zZ",
          "Zz",
          "ЖЖ",
          "жж",
          "ёж",
          "ЁЖ",
          "K",
          "k",
          "",
          " ",
          "UA3 ",
          "ǅ",
          "ǆ",
          "K",
          "ﬀ",
          "i",
          "İ",
          "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ",
          "LONGLONGLONGLONGLONGLONGLONGLONGLONGLONGLONG"})
        QTest::newRow(key) << QString::fromUtf8(key);
}

void TestTable::prefixIndexAnswersAsLocate()
{
    QFETCH(QString, key);
    // A table without a key, so locate's answer is the first match in row order; the index is
    // checked against that answer.
    Fixture fixture("CREATE TABLE DXCC22 (Prefix TEXT, Country TEXT)", false);
    // Row order, case-only duplicates, Cyrillic, NULL and empty values, letters with odd case rules.
    fixture.exec(
        "INSERT INTO DXCC22 VALUES ('UA3', '1'), ('ua3', '2'), (NULL, '3'), ('', '4'), ('УА3', '5'), "
        "('уа3', '6'), ('zZ', '7'), ('Zz', '8'), ('жж', '9'), ('ЖЖ', '10'), ('ЁЖ', '11'), ('K', '12'), "
        "('ǆ', '13'), ('k', '14'), ('ﬀ', '15'), ('İ', '16'), ('UA9', '17'), "
        "('longlonglonglonglonglonglonglonglonglonglong', '18'), "
        "('жжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжж', '19')");
    Table table;
    fixture.open(table);
    // The index is built from the table's rows after open.
    const PrefixIndex index(table, Schema::Field::Prefix);
    table.last();
    // locate's row, or -1 when it misses, is what find must return for the same key.
    const int expected = table.locate(Schema::Field::Prefix, key) ? table.currentRow() : -1;
    QCOMPARE(index.find(key), expected);
    // findAscii takes bytes, so it is checked only for keys whose every character is below 0x80.
    // For those keys, toStdString gives the same characters as bytes.
    bool ascii = true;
    for (QChar ch : key)
        ascii = ascii && ch.unicode() < 0x80;
    if (ascii)
        QCOMPARE(index.findAscii(key.toStdString()), expected);
}

void TestTable::dataSourceAutoEdit()
{
    Fixture fixture;
    Table table;
    DataSource source;
    source.setDataSet(&table);
    // On a closed table, edit returns false.
    QVERIFY(!source.edit()); // closed
    fixture.open(table);
    source.setAutoEdit(false);
    // With autoEdit off, edit refuses and the table stays in Browse.
    QVERIFY(!source.edit());
    QCOMPARE(table.state(), DatasetState::Browse);
    source.setAutoEdit(true);
    // With autoEdit on, edit puts the table into Edit and returns true.
    QVERIFY(source.edit());
    QCOMPARE(table.state(), DatasetState::Edit);
}

QTEST_APPLESS_MAIN(TestTable)
#include "tst_table.moc"
