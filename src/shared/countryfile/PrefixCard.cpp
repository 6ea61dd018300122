// SPDX-License-Identifier: MIT
#include "PrefixCard.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes the absolute value with two decimals and picks the letter by sign, so zero counts as
// positive: -73.5 with 'E'/'W' gives "73.50° W".
QString degrees(double value, QChar positive, QChar negative)
{
    return u"%1° %2"_s.arg(QString::number(std::fabs(value), 'f', 2)).arg(value < 0 ? negative : positive);
}

QString utcText(double hours)
{
    // Rounds to whole minutes before splitting into hours and minutes: 5.75 gives 345 minutes,
    // "UTC+5:45"; -3.5 gives -210, "UTC-3:30"; 0 gives "UTC+0" with no minutes part.
    const int minutes = int(std::lround(hours * 60));
    const int absolute = std::abs(minutes);
    QString text = u"UTC%1%2"_s.arg(minutes < 0 ? QChar(u'-') : QChar(u'+')).arg(absolute / 60);
    if (absolute % 60)
        text += u":%1"_s.arg(absolute % 60, 2, 10, QChar(u'0'));
    return text;
}

QString continentName(const QString &code)
{
    // A code not in the table names itself, so the card reads "Continent: XX (XX)" rather than
    // leaving the name empty.
    static const QHash<QString, QString> names = {
        {u"AF"_s, u"Africa"_s},        {u"AN"_s, u"Antarctica"_s},    {u"AS"_s, u"Asia"_s},
        {u"EU"_s, u"Europe"_s},        {u"NA"_s, u"North America"_s}, {u"OC"_s, u"Oceania"_s},
        {u"SA"_s, u"South America"_s},
    };
    return names.value(code, code);
}

} // namespace

QString prefixCard(const Entity &entity, const Location &place)
{
    QStringList lines{entity.name};
    // The second line depends on the '*' mark and the number together; an unmarked entity without
    // a number gets no second line at all.
    if (entity.listOnly && entity.dxcc)
        lines << u"On the WAE and CQ lists; DXCC entity %1"_s.arg(*entity.dxcc);
    else if (entity.listOnly)
        lines << u"On the WAE and CQ lists"_s;
    else if (entity.dxcc)
        lines << u"DXCC entity %1"_s.arg(*entity.dxcc);
    lines << u"Continent: %1 (%2)"_s.arg(continentName(place.continent), place.continent)
          << u"CQ zone %1, ITU zone %2"_s.arg(place.cqZone).arg(place.ituZone)
          << u"Position: %1, %2"_s.arg(degrees(place.latitude, u'N', u'S'), degrees(place.longitude, u'E', u'W'))
          << u"Local time: %1"_s.arg(utcText(place.utcOffset));
    return lines.join(u'\n');
}

QString prefixCard(const PrefixRecord &record)
{
    // The card reads only the name, number and mark of the entity, so these three fields are
    // enough to rebuild it from a record.
    Entity entity;
    entity.name = record.country;
    entity.dxcc = record.dxcc;
    entity.listOnly = record.listOnly;
    return prefixCard(entity, record.place);
}

bool isPrefixCard(const QString &text, const QString &country, std::optional<int> dxcc, const Location &place)
{
    // The mark is not passed in, so it is read back from the card's second line; the whole card is
    // then rebuilt and compared, so any edit to the text makes it no longer a card.
    if (!text.startsWith(country + u'\n'))
        return false;
    Entity entity;
    entity.name = country;
    entity.dxcc = dxcc;
    entity.listOnly = text.section(u'\n', 1, 1).startsWith(u"On the WAE and CQ lists"_s);
    return prefixCard(entity, place) == text;
}
