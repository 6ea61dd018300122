// SPDX-License-Identifier: MIT
#include "TableWriter.h"

#include "Error.h"
#include "ReplacementFile.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TablePath.h"
#include "TableFile.h"
#include "TableSql.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The country file fills every field but the memo of existing rows.
using Schema::CountryFileFields;
// References to the schema's field names, not copies, so they always match what Schema defines.
const QString &prefixField = Schema::Field::Prefix;
const QString &memoField = Schema::Field::Memo;

// Binds the record's values of the fields to ?1, ?2, ... of a statement run before.
void bindRecord(SQLite::Statement &statement, const QStringList &fields, const PrefixRecord &record)
{
    // Resets and clears the earlier bindings so that a statement reused for the next record starts
    // fresh; any parameter left unbound is NULL.
    statement.reset();
    statement.clearBindings();
    for (qsizetype i = 0; i < fields.size(); ++i)
        bindValue(statement, int(i + 1), record.value(fields[i]));
}

void insertRecord(SQLite::Statement &insert, const QStringList &fields, const PrefixRecord &record)
{
    bindRecord(insert, fields, record);
    insert.exec();
}

// Counts the rows written for a progress bar shared by the tables of one file.
class WrittenRows
{
public:
    // Keeps a reference to the callback, so the Progress passed in must outlive this counter;
    // addEntityRows keeps its empty one alive for that reason.
    WrittenRows(qsizetype total, const TableWriter::Progress &progress) : m_total(total), m_progress(progress) {}
    void next()
    {
        // The test on m_progress comes first, so nothing is counted when there is no callback. The
        // post-increment reports at the first row and after every 1024: old counts 0, 1024 and
        // 2048 report done as 1, 1025 and 2049.
        if (m_progress && m_done++ % 1024 == 0)
            m_progress(m_done, m_total);
    }

private:
    qsizetype m_done = 0;
    qsizetype m_total;
    const TableWriter::Progress &m_progress;
};

void insertAll(SQLite::Database &db, const QString &table, const QString &keyField, const QList<PrefixRecord> &records,
               WrittenRows &written)
{
    // Key first, then the country-file fields, then the memo; bindRecord binds in this same order
    // to ?1, ?2, ….
    const QStringList fields = QStringList{keyField} + CountryFileFields + QStringList{memoField};
    SQLite::Statement insert(db, utf8(TableSql::insert(table, fields)));
    for (const PrefixRecord &record : records) {
        insertRecord(insert, fields, record);
        written.next();
    }
}

// Writes one table's part of a plan, with the fields the table has, as it spells them.
void applyTable(SQLite::Database &db, const StoredTable &table, const TablePlan &plan, WrittenRows &written)
{
    // The table created here is always ExactCalls, under the schema's own field names, so its rows
    // are inserted as create() inserts them rather than through the stored table's spellings.
    if (plan.createsTable) {
        db.exec(utf8(Schema::createExactCallTable()));
        insertAll(db, Schema::ExactCallTable, Schema::ExactCallField::Call, plan.added, written);
        return;
    }
    // Only the country-file fields this table has are written; the memo is written only if the
    // table has that field.
    const QStringList fields = table.countryFileFields();
    const bool hasMemo = table.has(memoField);
    // Maps field names to the table's own spelling of its columns, because rows are matched
    // without regard to case and the SQL must name the columns as they are stored.
    const auto spelled = [&](const QStringList &names) {
        QStringList columns;
        for (const QString &name : names)
            columns << table.column(name);
        return columns;
    };
    const QString key = table.column(table.keyField());

    if (!plan.added.isEmpty()) {
        const QStringList inserted =
            QStringList{table.keyField()} + fields + (hasMemo ? QStringList{memoField} : QStringList());
        SQLite::Statement insert(db, utf8(TableSql::insert(table.name(), spelled(inserted))));
        for (const PrefixRecord &record : plan.added) {
            insertRecord(insert, inserted, record);
            written.next();
        }
    }

    // ?1.. the file's values, the last one the stored key.
    const auto updateStatement = [&](const QStringList &set) {
        return utf8(TableSql::update(table.name(), spelled(set), key));
    };
    // A card update also rewrites the memo. Each of the two UPDATE forms is prepared at most once,
    // the first time an update needs it.
    const QStringList withCard = fields + QStringList{memoField};
    std::optional<SQLite::Statement> updateFields;
    std::optional<SQLite::Statement> updateWithCard;
    for (const RowUpdate &update : plan.updated) {
        const QStringList &set = update.card ? withCard : fields;
        std::optional<SQLite::Statement> &statement = update.card ? updateWithCard : updateFields;
        // A table with none of the country-file fields has nothing to set in a plain update.
        if (set.isEmpty())
            continue;
        if (!statement)
            statement.emplace(db, updateStatement(set));
        bindRecord(*statement, set, update.after);
        // The key goes in the parameter after the set fields, for the WHERE. It is the stored
        // spelling of the key, so the UPDATE finds the row as it is stored.
        bindValue(*statement, int(set.size() + 1), update.before.key);
        statement->exec();
        written.next();
    }

    if (!plan.removed.isEmpty()) {
        // Only rows the plan prunes are deleted; kept rows are never touched.
        SQLite::Statement remove(db, utf8(TableSql::remove(table.name(), key)));
        for (const StoredRow &row : plan.removed) {
            // The single parameter is rebound each time, so a reset is enough here without
            // clearing the bindings.
            remove.reset();
            bindValue(remove, 1, row.key);
            remove.exec();
            written.next();
        }
    }
}

// Entities anew, with rows: derived from the country file, it holds nothing of the user's.
void writeEntityTable(SQLite::Database &db, const QList<EntityRow> &rows)
{
    // The table is dropped and created again, so afterwards it holds exactly the given rows and
    // none from before.
    db.exec(utf8(u"DROP TABLE IF EXISTS %1"_s.arg(quotedIdentifier(Schema::EntityTable))));
    db.exec(utf8(Schema::createEntityTable()));
    SQLite::Statement insert(
        db, utf8(TableSql::insert(Schema::EntityTable, {Schema::EntityField::Country, Schema::EntityField::Prefix,
                                                        Schema::EntityField::EntityOnly})));
    for (const EntityRow &row : rows) {
        insert.reset();
        bindValue(insert, 1, row.country);
        bindValue(insert, 2, row.prefix);
        // The entity-only flag is stored as the integer 0 or 1.
        bindValue(insert, 3, int(row.entityOnly));
        insert.exec();
    }
}

} // namespace

void TableWriter::create(const QString &fileName, const QList<PrefixRecord> &prefixes,
                         const QList<PrefixRecord> &exactCalls, const QList<EntityRow> &entityRows,
                         const std::optional<Provenance> &provenance, const Progress &progress)
{
    // The table is named after the file, so a name that gives no table name is refused before any
    // file is created.
    const QString table = TablePath::tableNameIn(fileName);
    if (table.isEmpty())
        throw Error(u"%1: the file name gives no table name"_s.arg(fileName));

    // Through a symbolic link to the file it names: the link stays, the file behind it is replaced
    // (unless links are refused: then only a regular file or none is).
    ReplacementFile partial(TableFile::fileBehind(fileName), fileName);
    try {
        // Opens the temporary file that ReplacementFile provides, not fileName, so the existing
        // file stays as it is until partial.commit().
        SQLite::Database db = TableFile::open(partial.fileName(), SQLite::OPEN_READWRITE);
        // Starting at 1 keeps the width at least 1 when there are no records or the countries are
        // empty; with a longest country of 24 characters the column is created 24 wide.
        qsizetype countryWidth = 1;
        for (const PrefixRecord &record : prefixes)
            countryWidth = std::max(countryWidth, record.country.size());

        // Every table, the entity rows and the provenance go in one transaction; if anything
        // throws before the commit, the SQLiteCpp Transaction rolls it back when it is destroyed.
        SQLite::Transaction transaction(db);
        db.exec(utf8(Schema::createPrefixTable(table, int(countryWidth))));
        db.exec(utf8(Schema::createExactCallTable()));
        db.exec(utf8(Schema::createSourceTable()));
        WrittenRows written(prefixes.size() + exactCalls.size(), progress);
        insertAll(db, table, prefixField, prefixes, written);
        insertAll(db, Schema::ExactCallTable, Schema::ExactCallField::Call, exactCalls, written);
        writeEntityTable(db, entityRows);
        if (provenance)
            provenance->write(db);
        transaction.commit();
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(fileName, e);
    }
    // Outside the try block, so the database has been closed before the finished file replaces the
    // old one; after a failure this line is never reached.
    partial.commit();
}

RefreshPlan TableWriter::refresh(const QString &fileName, const PrefixRecords &records, const RefreshOptions &how,
                                 const std::optional<Provenance> &provenance, const Progress &progress)
{
    try {
        SQLite::Database db = TableFile::open(fileName, SQLite::OPEN_READWRITE);
        // Taken before reading, so that nobody writes between the plan and its writing.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        // Refuses the file before anything is read or written, inside the transaction that is
        // already held.
        TableFile::requireNoTriggersOrViews(db, fileName);
        const TableFile::Tables tables = TableFile::read(db, fileName);
        // The plan is computed from the tables as they are inside this write transaction, so it is
        // exactly what gets applied.
        RefreshPlan plan = RefreshPlan::make(tables.prefixes, tables.exactCalls, records, how.carryNumbers, how.prune);
        plan.before = Provenance::read(db);
        plan.createsEntityTable = !TableFile::hasEntityTable(db);
        const TablePlan &p = plan.prefixes;
        const TablePlan &e = plan.exactCalls;
        // The total counts only the rows that applyTable writes (added, updated and removed in
        // both tables); the rewritten Entities rows are not part of the progress.
        WrittenRows written(p.added.size() + p.updated.size() + p.removed.size() + e.added.size() + e.updated.size()
                                + e.removed.size(),
                            progress);
        applyTable(db, tables.prefixes, plan.prefixes, written);
        applyTable(db, tables.exactCalls, plan.exactCalls, written);
        // Entities is rewritten from the records on every refresh, whether or not any row changed.
        writeEntityTable(db, records.entityRows);
        if (provenance)
            provenance->write(db);
        transaction.commit();
        // The returned plan also carries the provenance record as it was before this refresh wrote
        // its own.
        return plan;
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(fileName, e);
    }
}

EntityRowsPlan TableWriter::addEntityRows(const QString &fileName, const PrefixRecords &records, bool carryNumbers)
{
    try {
        SQLite::Database db = TableFile::open(fileName, SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        TableFile::requireNoTriggersOrViews(db, fileName);
        const TableFile::Tables tables = TableFile::read(db, fileName);
        const EntityRowsPlan plan =
            missingEntityRows(tables.prefixes, tables.exactCalls, records, carryNumbers, TableFile::hasEntityTable(db));
        // A plan that holds only added rows, with createsTable false, makes applyTable insert into
        // the existing prefix table and update or remove nothing.
        TablePlan rows;
        rows.added = plan.added;
        // An empty Progress, kept alive for as long as written holds its reference, so no progress
        // is reported.
        const Progress quiet;
        WrittenRows written(rows.added.size(), quiet);
        applyTable(db, tables.prefixes, rows, written);
        // An existing Entities table is left as it is; neither the provenance nor the exact calls
        // are touched.
        if (plan.createsEntityTable)
            writeEntityTable(db, plan.entityRows);
        transaction.commit();
        return plan;
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(fileName, e);
    }
}
