// SPDX-License-Identifier: MIT
#include "EntityRows.h"

#include "PrefixCard.h"

#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first letter of the name, upper-cased; a name without one gives its first digit, or X.
QChar initialOf(const QString &name)
{
    for (const bool letters : {true, false}) {
        for (const QChar c : name) {
            const QChar upper = c.toUpper();
            if (letters ? (upper >= u'A' && upper <= u'Z') : (upper >= u'0' && upper <= u'9'))
                return upper;
        }
    }
    return u'X';
}

// stem + tail + ending in at most MaxKeyLength characters: the ending (a number) stays whole, the
// stem gives way first, down to one character, then the tail, down to its '/' and one more.
QString fitted(QString stem, QString tail, const QString &ending = {})
{
    const qsizetype room = EntityRows::MaxKeyLength - ending.size();
    tail.truncate(std::max<qsizetype>(2, room - 1));
    stem.truncate(std::max<qsizetype>(1, room - tail.size()));
    return stem + tail + ending;
}

// The key's two parts: before the primary prefix's '/' and from it on.
std::pair<QString, QString> keyParts(const Entity &entity)
{
    const QString primary = entity.primaryPrefix.toUpper();
    const qsizetype slash = primary.indexOf(u'/');
    if (slash < 0)
        return {primary, u"/"_s + initialOf(entity.name)};
    return {primary.left(slash), primary.mid(slash)};
}

} // namespace

QString EntityRows::key(const Entity &entity)
{
    const auto [stem, tail] = keyParts(entity);
    return fitted(stem, tail);
}

void EntityRows::complete(const QList<Entity> &entities, const QList<qsizetype> &owners, PrefixRecords &records)
{
    QSet<QString> taken;
    for (const PrefixRecord &record : std::as_const(records.records))
        taken.insert(record.prefix.toUpper());

    QList<PrefixRecord> completed;
    completed.reserve(records.records.size() + entities.size());
    QSet<QString> named;
    qsizetype next = 0;
    for (qsizetype e = 0; e < entities.size(); ++e) {
        const Entity &entity = entities[e];
        std::optional<QString> primary;
        std::optional<QString> first;
        for (; next < records.records.size() && owners[next] == e; ++next) {
            const PrefixRecord &record = records.records[next];
            if (!first)
                first = record.prefix;
            if (!primary && record.prefix.compare(entity.primaryPrefix, Qt::CaseInsensitive) == 0)
                primary = record.prefix;
            completed.append(record);
        }
        QString stands = primary ? *primary : first ? *first : QString();
        if (!first) {
            const auto [stem, tail] = keyParts(entity);
            stands = fitted(stem, tail);
            for (int n = 2; taken.contains(stands.toUpper()); ++n)
                stands = fitted(stem, tail, u"/%1"_s.arg(n));
            taken.insert(stands.toUpper());
            completed.append(PrefixRecord{stands, entity.name, entity.dxcc, entity.place,
                                          prefixCard(entity, entity.place), entity.listOnly, true});
        }
        if (!named.contains(entity.name)) {
            named.insert(entity.name);
            records.entityRows.append(EntityRow{entity.name, stands, !first});
        }
    }
    records.records = std::move(completed);
}
