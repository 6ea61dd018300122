// SPDX-License-Identifier: MIT
#pragma once

#include <SQLiteCpp/Database.h>

#include <QString>

#include <chrono>
#include <exception>
#include <string>

// A connection to a table file, made as SQLite advises for a file someone else may have written
// (sqlite.org/security.html): the shared table is written by every member of a group and read by
// everyone, root's scripts among them. Nothing the file holds runs (no trigger, view, extension,
// nor a function of its schema that SQLite does not know to be harmless), no SQL can damage the
// file, and work on it ends by a deadline. The one way the window and the companion open a table
// file; the programs make neither triggers nor views.
namespace TableConnection {

// How long one piece of work on a table file may take: far longer than reading or refreshing the
// largest real table takes, yet an end to one that would never end.
inline constexpr std::chrono::seconds WorkLimit{60};

// Opens path (in the system's encoding) with SQLite::OPEN_* flags, waiting up to busyTimeoutMs for
// another program's lock, and starts this thread's work (startWork). Throws SQLite::Exception.
SQLite::Database open(const std::string &path, int flags, int busyTimeoutMs);

// This thread's work on table files may go on for limit from now; past that, every statement run
// on this thread over a connection of open() stops with SQLITE_INTERRUPT.
void startWork(std::chrono::milliseconds limit = WorkLimit);

// Whether error is a statement stopped by the deadline.
bool ranOutOfTime(const std::exception &error);

// "FILE: stopped after 60 s: ..." for such an error about fileName.
QString outOfTimeMessage(const QString &fileName);

} // namespace TableConnection
