// SPDX-License-Identifier: MIT
#pragma once

#include "Error.h"
#include "StoredTable.h"

#include <SQLiteCpp/Database.h>

#include <QString>

// An existing table file as the commands open it.
namespace TableFile {

// Opens fileName (SQLite::OPEN_READONLY or OPEN_READWRITE), waiting a while for a program that is
// writing it at the same moment. Throws Error "FILE: no such table file" when there is no file, and
// says so when the name is a folder's or the ".db" added to a file's name found nothing.
SQLite::Database open(const QString &fileName, int flags);

// The prefix table (named like the file) and the exact calls of an open table file. Throws
// noTableError when the prefix table is missing.
struct Tables
{
    StoredTable prefixes;
    StoredTable exactCalls;
};
Tables read(SQLite::Database &db, const QString &fileName);

// Throws the same Error as read() when the prefix table is missing, without reading its rows.
void requirePrefixTable(SQLite::Database &db, const QString &fileName);

// "FILE: the file holds no table NAME: a table file holds the table named after the file"
Error noTableError(const QString &fileName);

// The entities the rows of the prefix table and ExactCalls name (see EntityCount); a table without
// Country names none, a table without DXCC numbers none of them.
EntityCount entityCount(SQLite::Database &db, const QString &fileName);

// The file that fileName is, behind any symbolic links, as an absolute path: the file that is
// written and whose folder holds the journal. fileName itself when it is no link.
QString realFile(const QString &fileName);

// The table name that the file of this name holds: "DXCC22.db" holds "DXCC22".
QString tableName(const QString &fileName);

} // namespace TableFile
