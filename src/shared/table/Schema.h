// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The table file: its name, the tables it holds, their fields and the statements that create
// them. The window reads only the prefix table; prefixbook-cli writes all of them.
namespace Schema {

// The prefix table beside the executable: the file, and the name the window opens it by (the
// path without the engine's extension). A file of another name holds a table named like the file.
inline const QString FileName = QStringLiteral("DXCC22.db");
inline const QString TableName = QStringLiteral("DXCC22");
inline const QString FileExtension = QStringLiteral(".db");

// The prefix table's fields, in table order.
namespace Field {
inline const QString Prefix = QStringLiteral("Prefix");
inline const QString Country = QStringLiteral("Country");
inline const QString Dxcc = QStringLiteral("DXCC");
inline const QString Continent = QStringLiteral("Continent");
inline const QString Cq = QStringLiteral("CQ");
inline const QString Itu = QStringLiteral("ITU");
inline const QString Latitude = QStringLiteral("Latitude");
inline const QString Longitude = QStringLiteral("Longitude");
inline const QString Utc = QStringLiteral("UTC");
inline const QString Memo = QStringLiteral("F7");
} // namespace Field

// The fields a country file fills, in table order (all but the key and the memo).
inline const QStringList CountryFileFields = {Field::Country, Field::Dxcc,     Field::Continent, Field::Cq,
                                              Field::Itu,     Field::Latitude, Field::Longitude, Field::Utc};

// CREATE TABLE for a prefix table named table. NOCASE keeps the prefixes unique without regard
// to case and lets its index serve lookups that ignore case; CLOB marks F7 as a memo while keeping
// text affinity. countryWidth is the width of Country, the longest name it is made for.
QString createPrefixTable(const QString &table, int countryWidth = 40);

// The country file's exact callsigns ("=CALL" entries), each with its own place, kept apart from
// the prefix table: in it, a callsign would answer every longer call that begins with it.
inline const QString ExactCallTable = QStringLiteral("ExactCalls");
namespace ExactCallField {
inline const QString Call = QStringLiteral("Call");
} // namespace ExactCallField
// The same fields as the prefix table, with Call in place of Prefix; calls have no length limit.
QString createExactCallTable();

// The row of the prefix table that stands for each entity of the country file (the window's row
// for it), derived from the file by each import or update, which rewrite it whole.
inline const QString EntityTable = QStringLiteral("Entities");
namespace EntityField {
inline const QString Country = QStringLiteral("Country"); // the entity's name, as the rows' Country
inline const QString Prefix = QStringLiteral("Prefix");   // the key of its row in the prefix table
// 1 when that row was made for the entity, which has no prefix of its own (it is listed by exact
// calls only), else 0.
inline const QString EntityOnly = QStringLiteral("EntityOnly");
} // namespace EntityField
QString createEntityTable();

// Where the file's rows came from: one row, written by each import or update.
inline const QString SourceTable = QStringLiteral("CountryFileSource");
namespace SourceField {
inline const QString Version = QStringLiteral("Version");   // the country file's marker, VERyyyymmdd
inline const QString Source = QStringLiteral("Source");     // the file's path or URL
inline const QString Imported = QStringLiteral("Imported"); // when, ISO 8601 UTC
// The server's validators of the file fetched, for a conditional request by the next update; NULL
// for a file read from disk or a server that sent none. Tables of older versions lack the columns.
inline const QString LastModified = QStringLiteral("LastModified"); // the Last-Modified header as sent
inline const QString ETag = QStringLiteral("ETag");                 // the ETag header as sent
} // namespace SourceField
QString createSourceTable();

} // namespace Schema
