// SPDX-License-Identifier: MIT
#pragma once

#include "StoredTable.h"

#include <SQLiteCpp/Database.h>

#include <QString>

// An existing table file as the commands open it.
namespace TableFile {

// Opens fileName (SQLite::OPEN_READONLY or OPEN_READWRITE), waiting a while for a program that is
// writing it at the same moment. Throws Error "FILE: no such table file" when there is no file.
SQLite::Database open(const QString &fileName, int flags);

// The prefix table (named like the file) and the exact calls of an open table file. Throws Error
// "FILE: the file holds no table NAME" when the prefix table is missing.
struct Tables
{
    StoredTable prefixes;
    StoredTable exactCalls;
};
Tables read(SQLite::Database &db, const QString &fileName);

// Throws the same Error as read() when the prefix table is missing, without reading its rows.
void requirePrefixTable(SQLite::Database &db, const QString &fileName);

// The table name that the file of this name holds: "DXCC22.db" holds "DXCC22".
QString tableName(const QString &fileName);

} // namespace TableFile
