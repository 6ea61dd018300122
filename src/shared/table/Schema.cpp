// SPDX-License-Identifier: MIT
#include "Schema.h"

#include "SqlIdentifier.h"

using namespace Qt::Literals::StringLiterals;

namespace Schema {

namespace {

// The fields after the key, shared by the prefix and the exact-call tables.
QString placeAndMemoColumns(int countryWidth)
{
    // Field::fromDeclaration reads Country VARCHAR(n) as a String of n characters and F7 CLOB as a
    // Memo.
    return u"Country VARCHAR(%1), DXCC INTEGER, Continent CHAR(2), CQ INTEGER, ITU INTEGER, "
           "Latitude REAL, Longitude REAL, UTC REAL, F7 CLOB"_s.arg(countryWidth);
}

} // namespace

QString createPrefixTable(const QString &table, int countryWidth)
{
    // The CHECK rejects an empty prefix, and NOCASE makes prefixes that differ only in ASCII case
    // collide on the key.
    return u"CREATE TABLE %1 (Prefix VARCHAR(9) NOT NULL COLLATE NOCASE PRIMARY KEY CHECK (Prefix <> ''), %2)"_s.arg(
        quotedIdentifier(table), placeAndMemoColumns(countryWidth));
}

QString createExactCallTable()
{
    // VARCHAR without a length gives the editor width 20 and no maxLength.
    return u"CREATE TABLE %1 (Call VARCHAR NOT NULL COLLATE NOCASE PRIMARY KEY CHECK (Call <> ''), %2)"_s.arg(
        quotedIdentifier(ExactCallTable), placeAndMemoColumns(40));
}

QString createEntityTable()
{
    // With Country as the key, each entity has at most one row.
    return u"CREATE TABLE %1 (Country TEXT PRIMARY KEY, Prefix TEXT NOT NULL, EntityOnly INTEGER NOT NULL DEFAULT 0)"_s
        .arg(quotedIdentifier(EntityTable));
}

QString createSourceTable()
{
    return u"CREATE TABLE %1 (Version TEXT, Source TEXT, Imported TEXT, LastModified TEXT, ETag TEXT)"_s.arg(
        quotedIdentifier(SourceTable));
}

} // namespace Schema
