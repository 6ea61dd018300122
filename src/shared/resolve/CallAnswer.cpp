// SPDX-License-Identifier: MIT
#include "CallAnswer.h"

#include "CallRules.h"
#include "PrefixSearch.h"
#include "Schema.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

using Rule = CallResolver::Rule;
using Form = CallResolver::Form;

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Which rule decided, for which call: "3Y0J — отдельный позывной в файле стран".
QString ruleText(const CallResolver::Resolution &resolution, const QString &call, const QString &key)
{
    if (resolution.rule == Rule::Exact) {
        switch (resolution.form) {
        case Form::WithoutSuffix:
            return u"%1 — отдельный позывной в файле стран, суффикс страну не меняет"_s.arg(key);
        case Form::Swapped:
            return u"%1 — отдельный позывной в файле стран, записанный в обратном порядке"_s.arg(key);
        default:
            return u"%1 — отдельный позывной в файле стран"_s.arg(key);
        }
    }
    switch (resolution.form) {
    case Form::LocationPart:
        return u"%1 — работа с префиксом %2"_s.arg(call, key);
    case Form::CallArea:
        return u"%1 — работа из другого района, префикс %2"_s.arg(call, key);
    case Form::CallPart:
        return u"%1 — страна основного позывного, префикс %2"_s.arg(call, key);
    case Form::WithoutSuffix:
        return u"%1 — суффикс страну не меняет, префикс %2"_s.arg(call, key);
    case Form::Whole:
    case Form::Swapped:
        break;
    }
    return u"%1 — самый длинный префикс %2"_s.arg(call, key);
}

bool sameNumber(const QString &a, std::string_view b)
{
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = fromView(b).toDouble(&bNumber);
    return aNumber && bNumber ? x == y : a == fromView(b);
}

// The exact call's own zones and position, those that are not the record's.
QString ownPlace(const CallResolver::Place &place, PrefixRows &rows, int row)
{
    const auto value = [&](PlaceField::Index field) { return fromView(place.fields[field].text); };
    const auto differs = [&](PlaceField::Index field) {
        return !sameNumber(rows.text(row, PlaceField::name(field)), place.fields[field].text);
    };
    QStringList own;
    if (differs(PlaceField::Cq))
        own << u"CQ %1"_s.arg(value(PlaceField::Cq));
    if (differs(PlaceField::Itu))
        own << u"ITU %1"_s.arg(value(PlaceField::Itu));
    if (differs(PlaceField::Latitude) || differs(PlaceField::Longitude))
        own << u"широта %1, долгота %2"_s.arg(value(PlaceField::Latitude), value(PlaceField::Longitude));
    return own.isEmpty() ? QString() : u"; у позывного свои данные: "_s + own.join(u", "_s);
}

// The record that stands for the entity: the deciding prefix's when it is of the entity, else the
// one the prefix search of the text found when it is (an exact call of the United States stays on
// K), else the one the file names for it, else its first.
int entityRow(const CallRules &rules, int32_t decided, int searched, const QString &entity, PrefixRows &rows)
{
    const CallResolver &resolver = rules.resolver();
    const auto ofEntity = [&](int row) { return row >= 0 && rows.text(row, Schema::Field::Country) == entity; };
    if (!resolver.isExactCall(decided))
        if (const int row = rows.find(fromView(resolver.place(decided).key)); ofEntity(row))
            return row;
    if (ofEntity(searched))
        return searched;
    if (const std::optional<QString> key = rules.entityKey(entity))
        if (const int row = rows.find(*key); ofEntity(row))
            return row;
    return rows.firstOf(entity);
}

} // namespace

CallAnswer CallAnswer::answer(const QString &entered, PrefixRows &rows, const CallRules *rules)
{
    int searched = -1; // the prefix search's row
    const std::optional<QString> longest = findPrefix(entered, [&](const QString &key) {
        searched = rows.find(key);
        return searched >= 0;
    });
    CallAnswer bySearch;
    if (longest) {
        bySearch.kind = Kind::Found;
        bySearch.key = *longest;
    }
    if (!rules)
        return bySearch;

    const QString call = entered.toUpper();
    const QByteArray text = entered.toUtf8();
    const CallResolver::Resolution resolution =
        rules->resolver().resolve(std::string_view(text.data(), size_t(text.size())));
    switch (resolution.rule) {
    case Rule::Maritime:
        return {Kind::Maritime, {}, u"%1 — морская подвижная станция: она не относится ни к одной стране"_s.arg(call)};
    case Rule::Aeronautical:
        return {Kind::Aeronautical,
                {},
                u"%1 — воздушная подвижная станция: она не относится ни к одной стране"_s.arg(call)};
    case Rule::Invalid:
    case Rule::NotFound:
        return bySearch;
    case Rule::Prefix:
        // A plain call, and a key of the table typed whole (3Y/B, the row of an entity listed by
        // exact calls only, which no rule decides for): the prefix search's row.
        if (!entered.contains(u'/') || (longest && longest->size() == entered.size()))
            return bySearch;
        break;
    case Rule::Exact:
        break;
    }

    const CallResolver::Place place = rules->resolver().place(resolution.place);
    const QString entity = fromView(place.fields[PlaceField::Country].text);
    QString why = u"%1: %2"_s.arg(entity, ruleText(resolution, call, fromView(place.key)));
    const int row = entityRow(*rules, resolution.place, searched, entity, rows);
    if (row < 0)
        return {Kind::NoRow, {}, why + u". В таблице нет строки этой страны: её добавит обновление таблицы"_s};
    const QString own = resolution.rule == Rule::Exact ? ownPlace(place, rows, row) : QString();
    if (own.isEmpty() && searched == row)
        why.clear(); // the prefix search of the text gives the same record, and nothing more is to say
    else
        why += own;
    return {Kind::Found, rows.text(row, Schema::Field::Prefix), why};
}
