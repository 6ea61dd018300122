// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFile.h"
#include "Provenance.h"
#include "StoredTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// A stored row the country file lists with other values.
struct RowUpdate
{
    StoredRow before;
    PrefixRecord after; // its key is the stored spelling
    QStringList fields; // the country-file fields whose values change
    bool card = false;  // the memo is the generated card of the old values and becomes the new card
};

// What a refresh does to one table, the prefix table or the exact calls.
struct TablePlan
{
    QList<PrefixRecord> added;
    QList<RowUpdate> updated;
    QList<StoredRow> kept;    // rows the file no longer lists, left as they are
    QList<StoredRow> removed; // rows the file no longer lists that nothing of the user's is in, pruned
    qsizetype unchanged = 0;
    bool createsTable = false;

    bool changesNothing() const { return added.isEmpty() && updated.isEmpty() && removed.isEmpty() && !createsTable; }
    // "added N, updated N, kept N, removed N, unchanged N"
    QString counts() const;
};

struct EntityRename
{
    QString from;
    QString to;
    qsizetype rows = 0; // the rows that change their entity by it
};

// The entities, named by the rows' Country, that a refresh adds, drops from the file's view or renames.
struct EntityChanges
{
    QStringList added;    // the file lists them, the table holds no row of them
    QStringList unlisted; // the table holds rows of them, the file lists them no more
    QList<EntityRename> renamed;
};

// How a refresh goes.
struct RefreshOptions
{
    bool carryNumbers = true; // the records carry entity numbers (a cty.csv; a cty.dat carries none)
    bool prune = false;       // remove the untouched rows the records no longer list
};

// What a refresh would change, computed from the tables as they are before anything is written.
struct RefreshPlan
{
    TablePlan prefixes;
    TablePlan exactCalls;
    EntityChanges entities;
    bool createsEntityTable = false;  // the table file lacks Entities (made before it was written)
    std::optional<Provenance> before; // the table file's record before the refresh

    // Rows match by key without regard to case; the first stored row of a key answers for it.
    // Records that carry no entity numbers (of a cty.dat) take each entity's number from the table: the
    // number most of the entity's rows carry, a renamed entity's from its old name; an entity the
    // table does not number gets none, while the rows that stay in their entity keep theirs.
    // With prune, the rows the file no longer lists are removed where they are untouched.
    static RefreshPlan make(const StoredTable &prefixTable, const StoredTable &exactCallTable,
                            const PrefixRecords &records, bool carryNumbers, bool prune);

    bool changesNothing() const
    {
        return prefixes.changesNothing() && exactCalls.changesNothing() && !createsEntityTable;
    }
};

// What a table made before every entity had a row lacks of a file's records, which it is not to
// take otherwise (the file is not newer than the table's): the entity-only rows of the entities
// that no row of the table names (by Country) and whose key no row holds, and the table Entities.
struct EntityRowsPlan
{
    QList<PrefixRecord> added;
    bool createsEntityTable = false;

    bool changesNothing() const { return added.isEmpty() && !createsEntityTable; }
    // The rows of records.entityRows to write into a new Entities, once the added rows are in: those
    // whose key the prefix table then holds for the same entity.
    QList<EntityRow> entityRows;
};
// Records without entity numbers take them from the tables, as make() gives them.
EntityRowsPlan missingEntityRows(const StoredTable &prefixTable, const StoredTable &exactCallTable,
                                 const PrefixRecords &records, bool carryNumbers, bool entityTableExists);

// The records of a file without entity numbers, each given its entity's number as make() finds it
// in the tables (and the card that says so); an entity the tables do not number gets none.
PrefixRecords withTableNumbers(const StoredTable &prefixTable, const StoredTable &exactCallTable,
                               const PrefixRecords &records);
