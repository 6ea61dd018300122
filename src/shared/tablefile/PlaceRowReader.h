// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

// A value as the table file holds it; numbers as SQLite writes them as text.
struct TableValue
{
    enum class Kind { Null, Number, Text };
    Kind kind = Kind::Null;
    std::string text;
};

// The place fields of a row by name: their positions in PlaceRow::place (and in the fields of
// CallResolver's entries, which keep this order), as Schema::CountryFileFields orders them.
namespace PlaceField {
enum Index : size_t { Country, Dxcc, Continent, Cq, Itu, Latitude, Longitude, Utc, Count };
// The field of the table that each position holds: Schema::Field::Country for Country, ...
const QString &name(Index field);
} // namespace PlaceField

// A row of the prefix or the exact-call table: its key and the place fields, place[PlaceField::Dxcc]
// its DXCC and so on.
struct PlaceRow
{
    std::string key;
    std::array<TableValue, PlaceField::Count> place;
};

// A table file opened for reading the place rows of its prefixes and exact calls, as resolve and
// adif take them in. Opening it checks it first, so that a wrong path is told in one line that
// names it rather than in the database engine's words.
class PlaceRowReader
{
public:
    // tableArgument as --table takes it: the file, ".db" added when missing. Throws Error
    // "PATH: no such table file", "PATH: the file holds no table NAME" or "PATH: <the engine's
    // message>" (a file that is no database).
    explicit PlaceRowReader(const QString &tableArgument);
    ~PlaceRowReader();

    QString fileName() const { return m_fileName; }
    QString prefixTable() const { return m_prefixTable; } // as the file spells it

    bool hasTable(const QString &table) const;
    size_t rowCount(const QString &table) const;

    // Visits every row of table with keyField as its key, in the table's own order, through one
    // row object that each row overwrites. Place fields the table lacks are Null; a table without
    // keyField throws MissingKeyField "PATH: the table T has no field F".
    void forEachPlaceRow(const QString &table, const QString &keyField,
                         const std::function<void(const PlaceRow &row)> &visit) const;

    // The entities of the Entities table, each with the key of the prefix row that stands for it,
    // in the table's order; none when the file has no such table.
    std::vector<std::pair<std::string, std::string>> entityRows() const;

private:
    QString m_fileName;
    QString m_prefixTable;
    std::unique_ptr<SQLite::Database> m_db;
};
