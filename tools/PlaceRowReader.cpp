// SPDX-License-Identifier: MIT
#include "PlaceRowReader.h"

#include "Error.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TableFile.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QStringList>

#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A number as SQLite writes it (a real always with a point or an exponent: 5.0, 37.6), made here:
// SQLite's own conversion costs more than reading the whole table.
std::string numberText(const SQLite::Column &field)
{
    // 32 bytes hold any 64-bit integer and the shortest round-trip form that to_chars gives for
    // any double.
    char text[32];
    if (field.getType() == SQLITE_INTEGER)
        return std::string(text, std::to_chars(text, text + sizeof text, field.getInt64()).ptr);
    const double value = field.getDouble();
    std::string number(text, std::to_chars(text, text + sizeof text, value).ptr);
    // to_chars writes 5.0 as "5", so ".0" is appended. 37.6 and 1e+25 already contain a point or
    // an exponent, and inf and nan are left as they are.
    if (std::isfinite(value) && number.find_first_of(".e") == std::string::npos)
        number += ".0";
    return number;
}

} // namespace

// Opens the file read-only and looks for the prefix table by name without regard to case, keeping
// the spelling the file stores. A missing table or any SQLite failure becomes an Error naming the
// file.
PlaceRowReader::PlaceRowReader(const QString &tableArgument) : m_fileName(Table::fileNameFor(tableArgument))
{
    const QString wanted = TableFile::tableName(m_fileName);
    try {
        // One thread reads it: SQLite's own mutexes would only cost time.
        m_db = std::make_unique<SQLite::Database>(
            TableFile::open(m_fileName, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX));
        // Each table is read once, from start to end: a small page cache, reused, keeps the memory
        // that is touched (and its page faults, the larger cost) small.
        m_db->exec("PRAGMA cache_size = -256");
        SQLite::Statement table(*m_db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
        table.bind(1, utf8(wanted));
        // Only the first match is used. m_prefixTable stays empty when none is found, and the
        // check below turns that into an Error.
        if (table.executeStep())
            m_prefixTable = QString::fromUtf8(table.getColumn(0).getText());
    } catch (const SQLite::Exception &error) {
        throw Error(u"%1: %2"_s.arg(m_fileName, QString::fromUtf8(error.getErrorStr())));
    }
    if (m_prefixTable.isEmpty())
        throw Error(u"%1: the file holds no table %2"_s.arg(m_fileName, wanted));
}

PlaceRowReader::~PlaceRowReader() = default;

// Matches the name without regard to case, like the constructor's search.
bool PlaceRowReader::hasTable(const QString &table) const
{
    SQLite::Statement query(*m_db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
    query.bind(1, utf8(table));
    return query.executeStep();
}

size_t PlaceRowReader::rowCount(const QString &table) const
{
    try {
        // The table name is quoted as an identifier, because a name cannot be bound as a
        // parameter.
        return size_t(m_db->execAndGet(utf8(u"SELECT count(*) FROM %1"_s.arg(quotedIdentifier(table)))).getInt64());
    } catch (const SQLite::Exception &error) {
        throw Error(u"%1: %2"_s.arg(m_fileName, QString::fromUtf8(error.getErrorStr())));
    }
}

// Reads the key field and each of Schema::CountryFileFields from every row, calling visit once per
// row in the order SQLite returns them.
void PlaceRowReader::forEachPlaceRow(const QString &table, const QString &keyField,
                                const std::function<void(const PlaceRow &row)> &visit) const
{
    try {
        // The fields the table has, matched without regard to case as the window matches them.
        QStringList present;
        // Column 1 of table_info holds the column's name.
        SQLite::Statement info(*m_db, utf8(u"PRAGMA table_info(%1)"_s.arg(quotedIdentifier(table))));
        while (info.executeStep())
            present << QString::fromUtf8(info.getColumn(1).getText());
        // Gives the stored name, quoted, of the first column matching field without regard to
        // case, or an empty string when none matches.
        const auto column = [&](const QString &field) {
            for (const QString &name : std::as_const(present))
                if (name.compare(field, Qt::CaseInsensitive) == 0)
                    return quotedIdentifier(name);
            return QString();
        };
        if (column(keyField).isEmpty())
            throw Error(u"%1: the table %2 has no field %3"_s.arg(m_fileName, table, keyField));
        // The key comes first, then one column for each country-file field, with a missing field
        // selected as NULL so that every field keeps its position. Result column i + 1 fills
        // row.place[i], so row.place has as many slots as Schema::CountryFileFields.
        QStringList columns{column(keyField)};
        for (const QString &field : Schema::CountryFileFields) {
            const QString name = column(field);
            columns << (name.isEmpty() ? u"NULL"_s : name);
        }
        SQLite::Statement select(*m_db, utf8(u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), quotedIdentifier(table))));
        // One row object is reused. Every slot is overwritten for each row, so visit copies
        // anything it keeps beyond its call.
        PlaceRow row;
        while (select.executeStep()) {
            const SQLite::Column key = select.getColumn(0);
            // A NULL key reads as the empty default. Using the byte count keeps text with embedded
            // zero bytes whole.
            row.key.assign(key.getText(""), size_t(key.getBytes()));
            for (int i = 0; i < int(row.place.size()); ++i) {
                const SQLite::Column field = select.getColumn(i + 1);
                TableValue &value = row.place[size_t(i)];
                switch (field.getType()) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    value.kind = TableValue::Kind::Number;
                    value.text = numberText(field);
                    break;
                case SQLITE_TEXT:
                    value.kind = TableValue::Kind::Text;
                    value.text.assign(field.getText(), size_t(field.getBytes()));
                    break;
                // NULL and blob values both become Null with empty text.
                default:
                    value.kind = TableValue::Kind::Null;
                    value.text.clear();
                    break;
                }
            }
            visit(row);
        }
    } catch (const SQLite::Exception &error) {
        throw Error(u"%1: %2"_s.arg(m_fileName, QString::fromUtf8(error.getErrorStr())));
    }
}
