// SPDX-License-Identifier: MIT
#include "RefreshPlanner.h"

#include "TableFile.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace RefreshPlanner {

// Follows the same reading steps as TableWriter::refresh, but opens the file read-only and never
// commits, so a dry run reports what refresh would do without writing anything. Any SQLite
// exception is rethrown as the engine error naming the file.
RefreshPlan plan(const QString &fileName, const PrefixRecords &records, const RefreshOptions &how)
{
    try {
        SQLite::Database db = TableFile::open(fileName, SQLite::OPEN_READONLY);
        SQLite::Transaction reading(db); // one consistent view of both tables; rolled back
        const TableFile::Tables tables = TableFile::read(db, fileName);
        RefreshPlan plan = RefreshPlan::make(tables.prefixes, tables.exactCalls, records, how.carryNumbers, how.prune);
        // Filled in after make(), as refresh does, so the plan returned here matches the one
        // refresh returns.
        plan.before = Provenance::read(db);
        plan.createsEntityTable = !TableFile::hasEntityTable(db);
        return plan;
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(fileName, e);
    }
}

EntityRowsPlan missingEntityRows(const QString &fileName, const PrefixRecords &records, bool carryNumbers)
{
    try {
        SQLite::Database db = TableFile::open(fileName, SQLite::OPEN_READONLY);
        SQLite::Transaction reading(db);
        const TableFile::Tables tables = TableFile::read(db, fileName);
        // The leading :: is needed: inside this namespace an unqualified name finds
        // RefreshPlanner::missingEntityRows and stops there, and that overload does not take these
        // arguments.
        return ::missingEntityRows(tables.prefixes, tables.exactCalls, records, carryNumbers,
                                   TableFile::hasEntityTable(db));
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(fileName, e);
    }
}

PrefixRecords withTableNumbers(const QString &fileName, const PrefixRecords &records)
{
    try {
        SQLite::Database db = TableFile::open(fileName, SQLite::OPEN_READONLY);
        SQLite::Transaction reading(db);
        const TableFile::Tables tables = TableFile::read(db, fileName);
        // Qualified for the same reason: this calls the free function that works on the tables
        // that were read, not this namespace's overload.
        return ::withTableNumbers(tables.prefixes, tables.exactCalls, records);
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(fileName, e);
    }
}

} // namespace RefreshPlanner
