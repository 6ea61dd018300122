// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a country file says of its entities (CountryFile reads them, PrefixRecords makes rows of them).

// Where an entity or one of its prefixes lies, in the table's conventions: north, east and
// time zones east of Greenwich are positive (the country files write west as positive).
struct Location
{
    QString continent; // AF, AN, AS, EU, NA, OC or SA
    int cqZone = 0;
    int ituZone = 0;
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    double utcOffset = 0; // hours

    bool operator==(const Location &) const = default;
};

// A prefix of an entity, with the entity's place changed by the prefix's own overrides.
struct CountryPrefix
{
    QString prefix; // as written, without its overrides
    Location place;
    int line = 0;

    bool operator==(const CountryPrefix &) const = default;
};

// One entity of a country file.
struct Entity
{
    QString name;
    QString primaryPrefix;   // without the '*' mark
    std::optional<int> dxcc; // cty.dat carries no entity numbers
    bool listOnly = false;   // marked '*': an entity of the WAE or other award lists, not of DXCC
    Location place;
    QList<CountryPrefix> prefixes;
    QList<CountryPrefix> exactCalls; // "=CALL" entries (without the '='): single callsigns, not prefixes;
                                     // the version marker "=VERyyyymmdd" is not one of them
    int line = 0;
};
