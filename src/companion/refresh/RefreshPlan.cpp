// SPDX-License-Identifier: MIT
#include "RefreshPlan.h"

#include "PrefixCard.h"
#include "Schema.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// A stored value holds the file's value: the same text, or the same number (stored as a number
// or as its text, as a column without numeric affinity keeps it).
bool holds(const QVariant &stored, const QVariant &wanted)
{
    // Null matches only null.
    if (wanted.isNull() || stored.isNull())
        return wanted.isNull() && stored.isNull();
    // A text value needs stored text equal to it; a stored number never matches text.
    if (wanted.typeId() == QMetaType::QString)
        return stored.typeId() == QMetaType::QString && stored.toString() == wanted.toString();
    // A numeric value matches a stored number, or stored text that parses to the same double, such
    // as stored "14" for 14. A stored byte array never matches, even when it parses.
    bool ok = false;
    const double number = stored.toDouble(&ok);
    return ok && stored.typeId() != QMetaType::QByteArray && number == wanted.toDouble();
}

// The value counted most often, with its count; the first in the map's order on a tie.
template<typename Value>
std::pair<Value, qsizetype> mostCommon(const std::map<Value, qsizetype> &counts)
{
    // max_element keeps the first of equal maxima, and a std::map is ordered by key, so {110: 3,
    // 291: 3} gives 110.
    return *std::max_element(counts.cbegin(), counts.cend(),
                             [](const auto &a, const auto &b) { return a.second < b.second; });
}

using StoredIndex = QHash<QString, qsizetype>; // upper-case key → the first stored row of it

// Keys are compared in upper case. For rows "k1" then "K1", the index maps "K1" to 0, and row 1
// counts as a duplicate in table().
StoredIndex indexOf(const StoredTable &table)
{
    StoredIndex index;
    for (qsizetype i = table.rows().size() - 1; i >= 0; --i) // the first row of a key is inserted last
        index.insert(table.rows()[i].key.toUpper(), i);
    return index;
}

class Planner
{
public:
    // Index 0 is always the prefix table with its records, and index 1 the exact calls; each table
    // is indexed once here.
    Planner(const StoredTable &prefixTable, const StoredTable &exactCallTable, const PrefixRecords &records,
            bool carryNumbers)
        : m_tables{&prefixTable, &exactCallTable},
          m_lists{&records.records, &records.exactCalls},
          m_carryNumbers(carryNumbers)
    {
        for (int t = 0; t < 2; ++t)
            m_indexes[t] = indexOf(*m_tables[t]);
    }

    EntityChanges entities()
    {
        QSet<QString> before;
        QSet<QString> after;
        QStringList beforeInOrder;
        QStringList afterInOrder;
        // Names are gathered in first-seen order, prefix table before exact calls, and the lists
        // returned follow that order. A row with an empty Country names no entity in before.
        for (int t = 0; t < 2; ++t) {
            for (const StoredRow &row : m_tables[t]->rows()) {
                const QString country = row.country();
                if (!country.isEmpty() && !before.contains(country)) {
                    before.insert(country);
                    beforeInOrder << country;
                }
            }
            for (const PrefixRecord &record : *m_lists[t]) {
                if (!after.contains(record.country)) {
                    after.insert(record.country);
                    afterInOrder << record.country;
                }
            }
        }

        // A name the file dropped whose rows the file now lists under a name the table lacks is
        // a rename when the two names choose each other by the most rows.
        std::map<QString, std::map<QString, qsizetype>> votes;
        // A vote counts a stored row now listed under a new name while its stored name is gone
        // from the file. Stored K1 and K2 under Old, now listed under New, give votes[Old][New] =
        // 2.
        for (int t = 0; t < 2; ++t) {
            for (const PrefixRecord &record : *m_lists[t]) {
                const StoredRow *row = stored(t, record);
                if (!row || after.contains(row->country()) || before.contains(record.country))
                    continue;
                // A row with no stored Country votes for nothing.
                if (!row->country().isEmpty())
                    ++votes[row->country()][record.country];
            }
        }
        // The same votes seen from the new name's side, so that the choice can be checked both
        // ways.
        std::map<QString, std::map<QString, qsizetype>> reverse;
        for (const auto &[from, counts] : votes) {
            for (const auto &[to, count] : counts)
                reverse[to][from] = count;
        }

        EntityChanges changes;
        QSet<QString> renamedFrom;
        QSet<QString> renamedTo;
        for (const QString &from : std::as_const(beforeInOrder)) {
            const auto found = votes.find(from);
            if (found == votes.end())
                continue;
            // If Old has {New: 2, Other: 1}, it picks New. The rename holds only if reverse[New]
            // picks Old back, as with {Old: 2, Gone: 1}; otherwise Old stays unlisted.
            const auto [to, count] = mostCommon(found->second);
            if (mostCommon(reverse[to]).first != from)
                continue;
            changes.renamed.append(EntityRename{from, to, count});
            // takeNumbersFromTable reads m_renames, so entities() must run first.
            m_renames.insert(from, to);
            renamedFrom.insert(from);
            renamedTo.insert(to);
        }
        // Names that became renames are neither added nor unlisted.
        for (const QString &name : std::as_const(afterInOrder)) {
            if (!before.contains(name) && !renamedTo.contains(name))
                changes.added << name;
        }
        for (const QString &name : std::as_const(beforeInOrder)) {
            if (!after.contains(name) && !renamedFrom.contains(name))
                changes.unlisted << name;
        }
        return changes;
    }

    // The number most of each entity's rows carry (the smaller one on a tie); a renamed entity
    // keeps its number under the new name.
    void takeNumbersFromTable()
    {
        // Rows without a number or without an entity are not counted.
        std::map<QString, std::map<int, qsizetype>> counts;
        for (int t = 0; t < 2; ++t) {
            for (const StoredRow &row : m_tables[t]->rows()) {
                if (const std::optional<int> dxcc = row.dxcc(); dxcc && !row.country().isEmpty())
                    ++counts[row.country()][*dxcc];
            }
        }
        for (const auto &[country, numbers] : counts)
            m_numbers.insert(country, mostCommon(numbers).first);
        // The new name takes the old name's number only when no row under the new name gives it
        // one.
        for (auto it = m_renames.cbegin(); it != m_renames.cend(); ++it) {
            if (m_numbers.contains(it.key()) && !m_numbers.contains(it.value()))
                m_numbers.insert(it.value(), m_numbers.value(it.key()));
        }
    }

    // The records with the numbers the tables give their entities.
    PrefixRecords withTableNumbers(PrefixRecords records) const
    {
        // Every record's number is replaced, with none where the tables give its entity no number,
        // and its card is rebuilt from the changed record.
        for (QList<PrefixRecord> *list : {&records.records, &records.exactCalls}) {
            for (PrefixRecord &record : *list) {
                record.dxcc =
                    m_numbers.contains(record.country) ? std::optional(m_numbers.value(record.country)) : std::nullopt;
                record.card = prefixCard(record);
            }
        }
        return records;
    }

    // Matches each file record to the stored row of its key, without regard to case, and sorts
    // everything into added, updated, unchanged, kept and removed.
    TablePlan table(int t, bool prune) const
    {
        const StoredTable &table = *m_tables[t];
        TablePlan plan;
        plan.createsTable = !table.exists();
        // An existing table is compared on the country-file columns it has; a table still to be
        // created is given all of them.
        const QStringList fields = table.exists() ? table.countryFileFields() : Schema::CountryFileFields;
        // A table still to be created will have a memo column, so cards count for it.
        const bool hasMemo = !table.exists() || table.has(Schema::Field::Memo);

        QSet<qsizetype> listed;
        // Taken by value, so the number and card changes below stay within this plan.
        for (PrefixRecord record : *m_lists[t]) {
            const StoredRow *row = stored(t, record);
            // Without carried numbers, the entity's most common number in the tables wins. Failing
            // that, the matched row's own number is used when the row has the same entity;
            // otherwise the record keeps its own number.
            if (!m_carryNumbers) {
                if (m_numbers.contains(record.country))
                    record.dxcc = m_numbers.value(record.country);
                else if (row && row->country() == record.country)
                    record.dxcc = row->dxcc();
                record.card = prefixCard(record);
            }
            if (!row) {
                plan.added.append(record);
                continue;
            }
            // Marks only the key's first row as listed; any later rows of the same key stay
            // unlisted.
            listed.insert(m_indexes[t].value(record.prefix.toUpper()));
            RowUpdate update{*row, record, {}, false};
            // The stored key's spelling is kept, so "k1" stored and "K1" in the file updates no
            // key.
            update.after.prefix = row->key;
            for (const QString &field : fields) {
                if (!holds(row->value(field), record.value(field)))
                    update.fields << field;
            }
            // The card is rewritten only where a memo column exists and the row's memo holds a
            // generated card that differs from the new one.
            update.card = hasMemo && row->cardIsGenerated && row->memo.toString() != record.card;
            if (update.fields.isEmpty() && !update.card)
                ++plan.unchanged;
            else
                plan.updated.append(update);
        }
        // These are rows no record matched. A later duplicate of a key, or a row that is not
        // untouched, is always kept; prune removes the rest.
        for (qsizetype i = 0; i < table.rows().size(); ++i) {
            if (listed.contains(i))
                continue;
            const StoredRow &row = table.rows()[i];
            const bool duplicate = m_indexes[t].value(row.key.toUpper()) != i;
            if (prune && !duplicate && row.untouched())
                plan.removed.append(row);
            else
                plan.kept.append(row);
        }
        return plan;
    }

private:
    const StoredRow *stored(int t, const PrefixRecord &record) const
    {
        const auto found = m_indexes[t].constFind(record.prefix.toUpper());
        // Null when the key is not stored; otherwise the first stored row of that key.
        return found == m_indexes[t].cend() ? nullptr : &m_tables[t]->rows()[*found];
    }

    const StoredTable *m_tables[2];
    const QList<PrefixRecord> *m_lists[2];
    StoredIndex m_indexes[2];
    bool m_carryNumbers; // the records carry the entity numbers of their file
    // Old entity name → new name, filled by entities().
    QHash<QString, QString> m_renames;
    // Entity name → the number its rows most often carry. It stays empty unless
    // takeNumbersFromTable ran.
    QHash<QString, int> m_numbers;
};

} // namespace

QString TablePlan::counts() const
{
    return u"added %1, updated %2, kept %3, removed %4, unchanged %5"_s.arg(added.size())
        .arg(updated.size())
        .arg(kept.size())
        .arg(removed.size())
        .arg(unchanged);
}

// entities() runs before takeNumbersFromTable because the numbers follow its renames. With
// carryNumbers, the records' own numbers stand and no table numbers are taken.
RefreshPlan RefreshPlan::make(const StoredTable &prefixTable, const StoredTable &exactCallTable,
                              const PrefixRecords &records, bool carryNumbers, bool prune)
{
    Planner planner(prefixTable, exactCallTable, records, carryNumbers);
    RefreshPlan plan;
    plan.entities = planner.entities();
    if (!carryNumbers)
        planner.takeNumbersFromTable();
    plan.prefixes = planner.table(0, prune);
    plan.exactCalls = planner.table(1, prune);
    return plan;
}

PrefixRecords withTableNumbers(const StoredTable &prefixTable, const StoredTable &exactCallTable,
                               const PrefixRecords &records)
{
    Planner planner(prefixTable, exactCallTable, records, false);
    // Called only for the renames it records; its returned changes are dropped.
    planner.entities();
    planner.takeNumbersFromTable();
    return planner.withTableNumbers(records);
}

// Plans the entity-only rows the prefix table lacks and, when the Entities table is new, the
// entity rows to fill it.
EntityRowsPlan missingEntityRows(const StoredTable &prefixTable, const StoredTable &exactCallTable,
                                 const PrefixRecords &records, bool carryNumbers, bool entityTableExists)
{
    QHash<QString, QString> stored; // upper-case key → the Country of its first row
    QSet<QString> countries;
    for (const StoredRow &row : prefixTable.rows()) {
        if (!stored.contains(row.key.toUpper()))
            stored.insert(row.key.toUpper(), row.country());
        countries.insert(row.country());
    }

    PrefixRecords missing;
    for (const PrefixRecord &record : records.records) {
        // An entity-only record is missing when no prefix row names its entity and its key is not
        // stored.
        if (record.entityOnly && !countries.contains(record.country) && !stored.contains(record.prefix.toUpper()))
            missing.records.append(record);
    }
    EntityRowsPlan plan;
    // Without carried numbers, the rows get the numbers the tables give their entities.
    plan.added = carryNumbers ? missing.records : withTableNumbers(prefixTable, exactCallTable, missing).records;
    plan.createsEntityTable = !entityTableExists;
    // An existing Entities table gets no rows from this plan.
    if (!plan.createsEntityTable)
        return plan;
    // The rows about to be added count as stored, so that their entity rows are kept too.
    for (const PrefixRecord &record : std::as_const(plan.added))
        stored.insert(record.prefix.toUpper(), record.country);
    for (const EntityRow &row : records.entityRows) {
        const auto found = stored.constFind(row.prefix.toUpper());
        // An entity row is kept only when its key's first stored row, or the row being added,
        // names the same entity.
        if (found != stored.cend() && *found == row.country)
            plan.entityRows.append(row);
    }
    return plan;
}
