// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QIODevice;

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

// One row of the prefix table.
struct PrefixRecord
{
    QString prefix;
    QString country;
    std::optional<int> dxcc;
    Location place;
    QString card; // the memo F7
    bool listOnly = false; // of an entity marked '*'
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
    QString prefix;           // the key of the row, as the records spell it
    bool entityOnly = false;  // the row was made for the entity, which has no prefix of its own

    bool operator==(const EntityRow &) const = default;
};

// The rows a country file gives: its prefixes, and its exact callsigns (a record's prefix holding
// the callsign), each list in file order. Every entity has at least one record: one without a
// prefix of its own gets an entity-only row (see EntityRows), and entityRows names each entity's.
struct PrefixRecords
{
    QList<PrefixRecord> records;
    QList<SkippedPrefix> skipped;
    QList<PrefixRecord> exactCalls;
    QList<SkippedPrefix> skippedExactCalls;
    QList<EntityRow> entityRows; // one per entity name, in file order

    EntityCount entityCount() const;
    qsizetype entityOnlyRows() const; // the records that are entity-only rows
};

// The Big CTY country file in either of its formats:
//  cty.csv  one entity a line: prefix,name,DXCC,continent,CQ,ITU,lat,lon,UTC,prefix list;
//  cty.dat  a header "name: CQ: ITU: continent: lat: lon: UTC: prefix:" and the prefix list
//           on the following lines, comma-separated;
// both lists end with ';'. A list item is a prefix or "=CALL", followed by any of the overrides
// (CQ) [ITU] <lat/lon> {continent} ~UTC~. Longitudes and time offsets are written west-positive.
class CountryFile
{
public:
    enum class Format { Csv, Dat };

    // Recognises the format from the text itself; sourceName prefixes every error message.
    // Throws Error "SOURCE:LINE: what is wrong" for a malformed text.
    static CountryFile parse(const QString &text, const QString &sourceName);
    static CountryFile parse(const QByteArray &bytes, const QString &sourceName); // UTF-8 or Latin-1
    static CountryFile read(const QString &fileName);
    // Reads the device from where it stands a line at a time, each line UTF-8 or else Latin-1: a text
    // that is no country file is refused at its first line without reading on, and no line may be
    // longer than MaxLineBytes (the longest real one is about 70 KB).
    static CountryFile read(QIODevice &device, const QString &sourceName);
    static constexpr qsizetype MaxLineBytes = 1024 * 1024;

    Format format() const { return m_format; }
    // The version marker "VERyyyymmdd" the file carries as "=VERyyyymmdd", or empty.
    QString version() const { return m_version; }
    // Whether the file numbers its entities (cty.csv does, cty.dat does not).
    bool carriesDxccNumbers() const { return m_format == Format::Csv; }
    const QList<Entity> &entities() const { return m_entities; }

    // One record per prefix, and one per exact callsign, each case-insensitively unique. An entry
    // written twice keeps its first occurrence in file order, except that the entities marked '*'
    // only get the entries that no DXCC entity has: the marked lists overlap DXCC entities (Sicily
    // lies in Italy). An entity left without a prefix record gets its entity-only row among the
    // prefix records, at its place in file order (EntityRows).
    PrefixRecords records() const;

private:
    CountryFile(Format format, const QString &version, QList<Entity> entities);

    Format m_format = Format::Csv;
    QString m_version;
    QList<Entity> m_entities;
};
