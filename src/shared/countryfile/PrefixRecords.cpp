// SPDX-License-Identifier: MIT
#include "PrefixRecords.h"

#include "EntityRows.h"
#include "PrefixCard.h"
#include "Schema.h"

#include <QHash>

#include <algorithm>

namespace {

// One record per entry of the list (prefixes or exact callsigns), case-insensitively unique: DXCC
// entities first, then the marked ones, each in file order; the records come in file order, and
// owners, when given, receives the index of each record's entity.
void uniqueEntries(const QList<Entity> &entities, QList<CountryPrefix> Entity::*list, QList<PrefixRecord> &records,
                   QList<SkippedPrefix> &skipped, QList<qsizetype> *recordOwners = nullptr)
{
    // Where the kept occurrence of an entry lies: its entity's index and its position in that
    // entity's list.
    struct Owner
    {
        qsizetype entity;
        qsizetype entry;
    };
    QHash<QString, Owner> owners;

    // Unmarked entities claim entries in the first pass and marked ones in the second, so a marked
    // entity keeps only what no DXCC entity has; within a pass, file order decides.
    for (const bool listOnly : {false, true}) {
        for (qsizetype e = 0; e < entities.size(); ++e) {
            const Entity &entity = entities[e];
            if (entity.listOnly != listOnly)
                continue;
            const QList<CountryPrefix> &entries = entity.*list;
            for (qsizetype p = 0; p < entries.size(); ++p) {
                const QString key = entries[p].prefix.toUpper();
                const auto found = owners.constFind(key);
                if (found == owners.cend()) {
                    owners.insert(key, Owner{e, p});
                    continue;
                }
                // A later occurrence, even one in the same entity, is skipped and names the entity
                // that kept the entry.
                skipped.append(
                    SkippedPrefix{entries[p].prefix, entity.name, entities[found->entity].name, entries[p].line});
            }
        }
    }

    // The second walk goes in file order and emits only the recorded owner of each key, so every
    // key comes out once even when it is written twice in one entity.
    for (qsizetype e = 0; e < entities.size(); ++e) {
        const Entity &entity = entities[e];
        const QList<CountryPrefix> &entries = entity.*list;
        for (qsizetype p = 0; p < entries.size(); ++p) {
            const CountryPrefix &entry = entries[p];
            // Every entry got an owner in the first pass, so this lookup always finds one.
            const Owner owner = owners.value(entry.prefix.toUpper());
            if (owner.entity != e || owner.entry != p)
                continue;
            records.append(PrefixRecord{entry.prefix, entity.name, entity.dxcc, entry.place,
                                        prefixCard(entity, entry.place), entity.listOnly});
            if (recordOwners)
                recordOwners->append(e);
        }
    }
    // The skipped entries were gathered pass by pass; sorting by line puts them in file order, and
    // the stable sort keeps the pass order for entries on the same line.
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const SkippedPrefix &a, const SkippedPrefix &b) { return a.line < b.line; });
}

} // namespace

PrefixRecords PrefixRecords::of(const QList<Entity> &entities)
{
    PrefixRecords result;
    QList<qsizetype> owners;
    // Only the prefix records collect owners, because EntityRows::complete walks them alongside
    // the records to find each entity's rows; exact calls get no entity rows.
    uniqueEntries(entities, &Entity::prefixes, result.records, result.skipped, &owners);
    uniqueEntries(entities, &Entity::exactCalls, result.exactCalls, result.skippedExactCalls);
    // This must run last: it inserts rows and relies on the owners list matching the records one
    // for one.
    EntityRows::complete(entities, owners, result);
    return result;
}

void EntityCount::add(const QString &country, bool numbered)
{
    if (country.isEmpty())
        return;
    // The first row of a country stores its flag, and later rows are ANDed in, so a single row
    // without a number makes the whole entity unnumbered.
    auto it = m_numbered.find(country);
    if (it == m_numbered.end())
        m_numbered.insert(country, numbered);
    else
        *it = *it && numbered;
}

qsizetype EntityCount::unnumbered() const
{
    return std::count(m_numbered.cbegin(), m_numbered.cend(), false);
}

EntityCount PrefixRecords::entityCount() const
{
    EntityCount count;
    // Both lists feed one count, so a country named by prefixes and by exact calls counts once.
    for (const QList<PrefixRecord> *list : {&records, &exactCalls}) {
        for (const PrefixRecord &record : *list)
            count.add(record.country, record.dxcc.has_value());
    }
    return count;
}

qsizetype PrefixRecords::entityOnlyRows() const
{
    return std::count_if(records.cbegin(), records.cend(), [](const PrefixRecord &r) { return r.entityOnly; });
}

QVariant PrefixRecord::value(const QString &field) const
{
    if (field == Schema::Field::Country)
        return country;
    if (field == Schema::Field::Dxcc)
        return dxcc ? QVariant(*dxcc) : QVariant();
    if (field == Schema::Field::Continent)
        return place.continent;
    if (field == Schema::Field::Cq)
        return place.cqZone;
    if (field == Schema::Field::Itu)
        return place.ituZone;
    if (field == Schema::Field::Latitude)
        return place.latitude;
    if (field == Schema::Field::Longitude)
        return place.longitude;
    if (field == Schema::Field::Utc)
        return place.utcOffset;
    if (field == Schema::Field::Memo)
        return card;
    // Any other field name, whatever the key column is called, gives the prefix.
    return prefix;
}
