// SPDX-License-Identifier: MIT
#pragma once

#include "Entity.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The rows of the prefix table and of ExactCalls that the entities of a country file give.

// One row of the prefix table.
struct PrefixRecord
{
    QString prefix;
    QString country;
    std::optional<int> dxcc;
    Location place;
    QString card;            // the memo F7
    bool listOnly = false;   // of an entity marked '*'
    bool entityOnly = false; // the row of an entity that has no prefix of its own (see EntityRows)

    // The value of a field of the table (Schema::Field), the key whatever its name; null for no value.
    QVariant value(const QString &field) const;

    bool operator==(const PrefixRecord &) const = default;
};

// A prefix left out because another entity (or the same one, earlier) already has it.
struct SkippedPrefix
{
    QString prefix;
    QString entity;
    QString keptFor; // the entity whose row was kept
    int line = 0;
};

// The entities that rows name, as every command counts them: the distinct Country values, compared
// as written, of the prefixes and the exact calls together; a row without a country names none. An
// entity is unnumbered when some row of it has no DXCC number.
class EntityCount
{
public:
    void add(const QString &country, bool numbered);
    qsizetype entities() const { return m_numbered.size(); }
    qsizetype unnumbered() const;

private:
    QHash<QString, bool> m_numbered; // entity → every row of it carries a number
};

// The row of the prefix table that stands for an entity: the one the window shows for it.
struct EntityRow
{
    QString country;
    QString prefix;          // the key of the row, as the records spell it
    bool entityOnly = false; // the row was made for the entity, which has no prefix of its own

    bool operator==(const EntityRow &) const = default;
};

// The rows a country file gives: its prefixes, and its exact callsigns (a record's prefix holding
// the callsign), each list in file order. Every entity has at least one record: one without a
// prefix of its own gets an entity-only row (see EntityRows), and entityRows names each entity's.
struct PrefixRecords
{
    // One record per prefix, and one per exact callsign, each case-insensitively unique. An entry
    // written twice keeps its first occurrence in file order, except that the entities marked '*'
    // only get the entries that no DXCC entity has: the marked lists overlap DXCC entities (Sicily
    // lies in Italy). An entity left without a prefix record gets its entity-only row among the
    // prefix records, at its place in file order (EntityRows).
    static PrefixRecords of(const QList<Entity> &entities);

    QList<PrefixRecord> records;
    QList<SkippedPrefix> skipped;
    QList<PrefixRecord> exactCalls;
    QList<SkippedPrefix> skippedExactCalls;
    QList<EntityRow> entityRows; // one per entity name, in file order

    EntityCount entityCount() const;
    qsizetype entityOnlyRows() const; // the records that are entity-only rows
};
