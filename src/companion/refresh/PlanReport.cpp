// SPDX-License-Identifier: MIT
#include "PlanReport.h"

#include "Schema.h"
#include "TextEscape.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// The width past which Groups::write wraps a line of keys.
constexpr qsizetype lineWidth = 100;

// Null reads "none". Doubles go through QString::number, so 40.0 reads "40" and 1.5 reads "1.5".
QString valueText(const QVariant &value)
{
    if (value.isNull())
        return u"none"_s;
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble());
    return value.toString();
}

// Rows with an empty Country are grouped under "(no entity)".
QString entityText(const QString &country)
{
    return country.isEmpty() ? u"(no entity)"_s : country;
}

// Lines in the order their first key came, each a label and the keys it lists.
class Groups
{
public:
    // A label's first key fixes the place of its group. m_index gives each label's position in
    // m_groups.
    void add(const QString &label, const QString &key)
    {
        auto found = m_index.constFind(label);
        if (found == m_index.cend()) {
            found = m_index.insert(label, m_groups.size());
            m_groups.append({label, {}});
        }
        m_groups[*found].second << key;
    }

    // "heading:" then each group as "  LABEL (N): KEY KEY ...", wrapped.
    void write(QStringList &out, const QString &heading) const
    {
        // An empty set of groups writes nothing, not even its heading.
        if (m_groups.isEmpty())
            return;
        out << heading + u':';
        for (const auto &[label, keys] : m_groups) {
            QString line = u"  %1 (%2):"_s.arg(label).arg(keys.size());
            for (const QString &key : keys) {
                // Wraps before a key that would pass the width. A line of 97 characters plus the
                // key "K1AB" would make 102, so "K1AB" starts a continuation line indented five
                // spaces. A key longer than the width still goes on a line alone.
                if (line.size() + 1 + key.size() > lineWidth) {
                    out << line;
                    line = u"     "_s;
                }
                line += u' ' + key;
            }
            out << line;
        }
    }

private:
    QList<QPair<QString, QStringList>> m_groups;
    QHash<QString, qsizetype> m_index;
};

// How a change of one field reads: "CQ zone 17 → 18"; latitude and longitude read as one position.
QString changeText(const RowUpdate &update, const QString &field)
{
    // Shows the field's value before and after, as valueText writes them.
    const auto change = [&](const QString &what) {
        return u"%1 %2 → %3"_s.arg(what, valueText(update.before.value(field)), valueText(update.after.value(field)));
    };
    if (field == Schema::Field::Dxcc)
        return change(u"DXCC number"_s);
    if (field == Schema::Field::Continent)
        return change(u"continent"_s);
    if (field == Schema::Field::Cq)
        return change(u"CQ zone"_s);
    if (field == Schema::Field::Itu)
        return change(u"ITU zone"_s);
    if (field == Schema::Field::Utc)
        return change(u"time offset"_s);
    // Any field not named above reads as the latitude/longitude pair, both before and after.
    const auto position = [](const QVariant &latitude, const QVariant &longitude) {
        return u"%1/%2"_s.arg(valueText(latitude), valueText(longitude));
    };
    return u"position %1 → %2"_s.arg(
        position(update.before.value(Schema::Field::Latitude), update.before.value(Schema::Field::Longitude)),
        position(update.after.value(Schema::Field::Latitude), update.after.value(Schema::Field::Longitude)));
}

void tableDetails(QStringList &out, const TablePlan &plan, const QString &what, const EntityChanges &entities)
{
    // The entity renames, so that a row whose Country changed as part of a rename is not listed as
    // moved.
    QSet<QPair<QString, QString>> renames;
    for (const EntityRename &rename : entities.renamed)
        renames.insert({rename.from, rename.to});

    Groups added;
    // Entity-only rows all go into one group, keyed by prefix, instead of one line per entity.
    for (const PrefixRecord &record : plan.added)
        added.add(record.entityOnly ? PlanReport::EntityOnlyLabel : record.country, record.prefix);
    added.write(out, u"%1 added"_s.arg(what));

    Groups kept;
    for (const StoredRow &row : plan.kept)
        kept.add(entityText(row.country()), row.key);
    kept.write(out, u"%1 no longer listed, kept"_s.arg(what));
    Groups removed;
    for (const StoredRow &row : plan.removed)
        removed.add(entityText(row.country()), row.key);
    removed.write(out, u"%1 no longer listed, removed"_s.arg(what));

    Groups moved;
    Groups changed;
    for (const RowUpdate &update : plan.updated) {
        const QString from = update.before.country();
        const QString to = update.after.country;
        QStringList fields = update.fields;
        // The Country change is taken out of the field list; the remaining fields decide the
        // "changed" lines.
        const bool renamed = fields.removeAll(Schema::Field::Country) > 0;
        if (renamed && !renames.contains({from, to})) {
            moved.add(u"%1 → %2"_s.arg(entityText(from), to), update.before.key);
            continue; // a moved row takes its new entity's place; its other changes say nothing more
        }
        // Longitude folds into Latitude, so a change of either or both gives one position line. If
        // only longitude changed, fields becomes [Latitude], and changeText reads it as both.
        if (fields.removeAll(Schema::Field::Longitude) > 0 && !fields.contains(Schema::Field::Latitude))
            fields << Schema::Field::Latitude; // one position change
        for (const QString &field : std::as_const(fields))
            changed.add(u"%1: %2"_s.arg(to, changeText(update, field)), update.before.key);
        if (fields.isEmpty() && update.card && !renamed) // a rename's new cards go without saying
            changed.add(u"%1: card rewritten"_s.arg(to), update.before.key);
    }
    moved.write(out, u"%1 moved to another entity"_s.arg(what));
    changed.write(out, u"%1 changed"_s.arg(what));
}

} // namespace

namespace PlanReport {

// The two table parts come from TablePlan::counts; the entity counts come from the plan's entity
// changes.
QString summary(const RefreshPlan &plan)
{
    return u"prefixes: %1; exact calls: %2; entities: added %3, renamed %4, no longer listed %5"_s
        .arg(plan.prefixes.counts(), plan.exactCalls.counts())
        .arg(plan.entities.added.size())
        .arg(plan.entities.renamed.size())
        .arg(plan.entities.unlisted.size());
}

QString details(const RefreshPlan &plan)
{
    QStringList out;
    for (const QString &name : plan.entities.added)
        out << u"entity added: %1"_s.arg(name);
    for (const EntityRename &rename : plan.entities.renamed)
        out << u"entity renamed: %1 → %2 (%3 %4)"_s.arg(rename.from, rename.to)
                   .arg(rename.rows)
                   .arg(rename.rows == 1 ? u"row"_s : u"rows"_s);
    for (const QString &name : plan.entities.unlisted)
        out << u"entity no longer listed: %1"_s.arg(name);
    // Both tables are reported against the same entity changes.
    tableDetails(out, plan.prefixes, u"prefixes"_s, plan.entities);
    if (plan.exactCalls.createsTable)
        out << u"the table %1 is created"_s.arg(Schema::ExactCallTable);
    tableDetails(out, plan.exactCalls, u"exact calls"_s, plan.entities);
    if (plan.createsEntityTable)
        out << u"the table %1 is created"_s.arg(Schema::EntityTable);
    // Names and keys come from the table and the country file: a line break of theirs would make a
    // line of its own.
    for (QString &line : out)
        line = QString::fromStdString(controlsEscaped(line.toStdString()));
    // Each line is escaped before the join, so the joining line breaks stay real. No change gives
    // an empty string; otherwise the text ends with a line break.
    return out.isEmpty() ? QString() : out.join(u'\n') + u'\n';
}

} // namespace PlanReport
