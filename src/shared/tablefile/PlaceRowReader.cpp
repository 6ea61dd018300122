// SPDX-License-Identifier: MIT
#include "PlaceRowReader.h"

#include "Error.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TableColumns.h"
#include "TableSql.h"
#include "TableFile.h"
#include "TablePath.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// A number as SQLite writes it (a real always with a point or an exponent: 5.0, 37.6), made here:
// SQLite's own conversion costs more than reading the whole table.
void setNumberText(std::string &number, sqlite3_stmt *select, int column, int type)
{
    char text[32];
    if (type == SQLITE_INTEGER) {
        number.assign(text, std::to_chars(text, text + sizeof text, sqlite3_column_int64(select, column)).ptr);
        return;
    }
    const double value = sqlite3_column_double(select, column);
    number.assign(text, std::to_chars(text, text + sizeof text, value).ptr);
    if (std::isfinite(value) && number.find_first_of(".e") == std::string::npos)
        number += ".0";
}

// A field's number as the row before left it: the rows of one entity follow each other and share
// their zones and position, so that nearly every number is made into text once, not once a row.
struct LastNumber
{
    int type = SQLITE_NULL;
    uint64_t bits = 0;

    bool sameAs(int rowType, sqlite3_stmt *select, int column)
    {
        uint64_t rowBits;
        if (rowType == SQLITE_INTEGER) {
            rowBits = uint64_t(sqlite3_column_int64(select, column));
        } else {
            const double value = sqlite3_column_double(select, column);
            std::memcpy(&rowBits, &value, sizeof value);
        }
        const bool same = rowType == type && rowBits == bits;
        type = rowType;
        bits = rowBits;
        return same;
    }
};

} // namespace

const QString &PlaceField::name(Index field)
{
    static const std::array<QString, Count> names{
        Schema::Field::Country, Schema::Field::Dxcc,     Schema::Field::Continent, Schema::Field::Cq,
        Schema::Field::Itu,     Schema::Field::Latitude, Schema::Field::Longitude, Schema::Field::Utc};
    return names[field];
}

PlaceRowReader::PlaceRowReader(const QString &tableArgument) : m_fileName(TablePath::fileNameFor(tableArgument))
{
    // One thread reads it: SQLite's own mutexes would only cost time.
    m_db =
        std::make_unique<SQLite::Database>(TableFile::open(m_fileName, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX));
    try {
        // Each table is read once, from start to end: a small page cache, reused, keeps the memory
        // that is touched (and its page faults, the larger cost) small.
        m_db->exec("PRAGMA cache_size = -256");
        m_prefixTable = TableFile::prefixTable(*m_db, m_fileName);
    } catch (const SQLite::Exception &error) {
        throw TableFile::engineError(m_fileName, error);
    }
}

PlaceRowReader::~PlaceRowReader() = default;

bool PlaceRowReader::hasTable(const QString &table) const
{
    try {
        return !storedTableName(*m_db, table).isEmpty();
    } catch (const SQLite::Exception &error) {
        throw TableFile::engineError(m_fileName, error);
    }
}

size_t PlaceRowReader::rowCount(const QString &table) const
{
    try {
        return size_t(m_db->execAndGet(utf8(u"SELECT count(*) FROM %1"_s.arg(quotedIdentifier(table)))).getInt64());
    } catch (const SQLite::Exception &error) {
        throw TableFile::engineError(m_fileName, error);
    }
}

void PlaceRowReader::forEachPlaceRow(const QString &table, const QString &keyField,
                                     const std::function<void(const PlaceRow &row)> &visit) const
{
    try {
        const TableColumns present = TableColumns::read(*m_db, table);
        present.requireKey(m_fileName, keyField);
        const auto column = [&](const QString &field) {
            return present.has(field) ? quotedIdentifier(present.column(field)) : QString();
        };
        QStringList columns{column(keyField)};
        for (size_t field = 0; field < PlaceField::Count; ++field) {
            const QString name = column(PlaceField::name(PlaceField::Index(field)));
            columns << (name.isEmpty() ? u"NULL"_s : name);
        }
        // The engine's own calls: the wrapper's columns cost more than the values they hand out.
        sqlite3 *const db = m_db->getHandle();
        sqlite3_stmt *prepared = nullptr;
        const std::string query = utf8(u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), quotedIdentifier(table)));
        if (const int prepare = sqlite3_prepare_v2(db, query.c_str(), int(query.size()), &prepared, nullptr);
            prepare != SQLITE_OK)
            throw SQLite::Exception(db, prepare);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> select(prepared, sqlite3_finalize);
        sqlite3_stmt *const statement = select.get();
        PlaceRow row;
        std::array<LastNumber, std::tuple_size_v<decltype(row.place)>> lastNumbers;
        for (int step; (step = sqlite3_step(statement)) != SQLITE_DONE;) {
            if (step != SQLITE_ROW)
                throw SQLite::Exception(db, step);
            const char *const key = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            row.key.assign(key ? key : "", size_t(sqlite3_column_bytes(statement, 0)));
            for (int i = 0; i < int(row.place.size()); ++i) {
                const int column = i + 1;
                TableValue &value = row.place[size_t(i)];
                switch (const int type = sqlite3_column_type(statement, column)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    // The text stays from the row before when the number did.
                    if (!lastNumbers[size_t(i)].sameAs(type, statement, column)
                        || value.kind != TableValue::Kind::Number)
                        setNumberText(value.text, statement, column, type);
                    value.kind = TableValue::Kind::Number;
                    break;
                case SQLITE_TEXT:
                    value.kind = TableValue::Kind::Text;
                    value.text.assign(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                      size_t(sqlite3_column_bytes(statement, column)));
                    break;
                default:
                    value.kind = TableValue::Kind::Null;
                    value.text.clear();
                    break;
                }
            }
            visit(row);
        }
    } catch (const SQLite::Exception &error) {
        throw TableFile::engineError(m_fileName, error);
    }
}

std::vector<std::pair<std::string, std::string>> PlaceRowReader::entityRows() const
{
    std::vector<std::pair<std::string, std::string>> rows;
    if (!hasTable(Schema::EntityTable))
        return rows;
    try {
        SQLite::Statement select(*m_db, utf8(TableSql::select(Schema::EntityTable, {Schema::EntityField::Country,
                                                                                    Schema::EntityField::Prefix})));
        while (select.executeStep())
            rows.emplace_back(select.getColumn(0).getString(), select.getColumn(1).getString());
    } catch (const SQLite::Exception &error) {
        throw TableFile::engineError(m_fileName, error);
    }
    return rows;
}
