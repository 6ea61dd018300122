// SPDX-License-Identifier: MIT
#pragma once

#include "Error.h"
#include "StoredTable.h"

#include <SQLiteCpp/Database.h>

#include <QString>

// An existing table file as the commands open it: the one way the companion opens a table file,
// tells whether it holds a table and says that it cannot be written.
namespace TableFile {

// Whether the companion follows a symbolic link to the table file it names. The user's own table
// may lie behind one (the package's DXCC22.db beside the programs is such a link); the package's
// service and maintainer scripts work in a folder that others may write and ask for Refuse
// (--no-follow): only a regular file at the very name, opened without following any link, so that
// a link planted there cannot direct a read or a write anywhere else.
enum class Links { Follow, Refuse };

// The way links are met while it lives (a command's run); the one before is restored after.
class LinksWhile
{
public:
    explicit LinksWhile(Links links);
    ~LinksWhile();
    LinksWhile(const LinksWhile &) = delete;
    LinksWhile &operator=(const LinksWhile &) = delete;

private:
    Links m_before;
};

// The file that fileName names, as the companion writes it: with Follow, the file behind any
// symbolic link (TablePath::realFile); with Refuse, the name itself in its folder (the folder's path
// resolved: the folders on the way are the caller's), when it is a regular file or nothing. Throws
// Error "FILE: a symbolic link (or: not a regular file); --no-follow works only on a regular file"
// otherwise.
QString fileBehind(const QString &fileName);

// Opens fileName (SQLite::OPEN_READONLY or OPEN_READWRITE, with OPEN_NOMUTEX for a reader of one
// thread), its name in the system's encoding, waiting a while for a program that is writing it at
// the same moment. Throws Error "FILE: no such table file" when there is no file, and says so when
// the name is a folder's or the ".db" added to a file's name found nothing; "FILE: <the engine's
// message>" when the engine cannot open it. With Links::Refuse the file must be a regular one
// (fileBehind), opened by its folder's resolved path without following a link (SQLITE_OPEN_NOFOLLOW).
SQLite::Database open(const QString &fileName, int flags);

// The prefix table (named like the file) and the exact calls of an open table file. Throws
// the Error of prefixTable when the prefix table is missing.
struct Tables
{
    StoredTable prefixes;
    StoredTable exactCalls;
};
Tables read(SQLite::Database &db, const QString &fileName);

// The rows of the same tables counted (StoredTable::count), not kept.
struct RowCounts
{
    StoredTable::RowCount prefixes;
    StoredTable::RowCount exactCalls;
};
RowCounts count(SQLite::Database &db, const QString &fileName);

// A file that is there but holds no table to read or write: no database, a damaged one, one without
// the table named after the file or with something else than a table in place of one of the
// programs' tables, or, for a writer, one that holds triggers or views. --replace may make a table
// of it; no other failure allows that.
class NotATableFile : public Error
{
public:
    using Error::Error;
};

// The prefix table of the open table file fileName, as the file spells it: the first read of every
// reader. Throws NotATableFile "FILE: the file holds no table NAME: a table file holds the table
// named after the file" when it is missing, "FILE: ExactCalls is a view, not a table" when the
// prefix table, ExactCalls, Entities or CountryFileSource is something else than a table of stored rows
// (which no reader then queries), or "FILE: <the engine's message>" when the file is no database
// or a damaged one; any other failure of the engine (a file another program holds locked) as
// SQLite::Exception.
QString prefixTable(SQLite::Database &db, const QString &fileName);

// The entities the rows of the prefix table and ExactCalls name (see EntityCount); a table without
// Country names none, a table without DXCC numbers none of them.
EntityCount entityCount(SQLite::Database &db, const QString &fileName);

// Whether the open table file holds the table Entities (Schema::EntityTable); tables made before
// it was written lack it.
bool hasEntityTable(SQLite::Database &db);

// Throws NotATableFile "FILE: the file holds triggers or views (N), which prefixbook never makes: ..."
// when the open file holds any: the writers write into no such file. A writer checks inside its
// transaction, where nobody can add one before it writes.
void requireNoTriggersOrViews(SQLite::Database &db, const QString &fileName);

// Throws Error when the existing table file cannot be changed: the file behind any symbolic
// link, or its folder (where the journal of a change or the replacing file lies), is read-only
// (by the rule both programs apply, TablePath::isWritable).
void checkWritable(const QString &fileName);

// "FILE: MESSAGE" for an exception of the database engine about the file; for a statement stopped
// by the deadline of TableConnection, "FILE: stopped after 60 s: ...".
Error engineError(const QString &fileName, const std::exception &error);

} // namespace TableFile
