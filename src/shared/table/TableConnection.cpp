// SPDX-License-Identifier: MIT
#include "TableConnection.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace TableConnection {

namespace {

using Clock = std::chrono::steady_clock;

// Per thread: the window's preload reads on a thread of its own while the window starts.
thread_local Clock::time_point deadline = Clock::time_point::max();
thread_local std::chrono::milliseconds workLimit = WorkLimit;

// Called by SQLite every few thousand steps of a statement; non-zero stops it.
int pastDeadline(void *)
{
    return Clock::now() > deadline ? 1 : 0;
}

void configure(sqlite3 *db, int option, int value)
{
    if (const int rc = sqlite3_db_config(db, option, value, nullptr); rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
}

} // namespace

SQLite::Database open(const std::string &path, int flags, int busyTimeoutMs)
{
    SQLite::Database db(path, flags, busyTimeoutMs);
    sqlite3 *const handle = db.getHandle();
    configure(handle, SQLITE_DBCONFIG_DEFENSIVE, 1);
    configure(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    configure(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
    // What SQLite can still run of the file's own (it may be named like a table the programs read,
    // or fire on their writes) is refused before it runs.
    configure(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
    configure(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0);
    sqlite3_progress_handler(handle, 10000, pastDeadline, nullptr);
    startWork();
    return db;
}

void startWork(std::chrono::milliseconds limit)
{
    workLimit = limit;
    deadline = Clock::now() + limit;
}

bool ranOutOfTime(const std::exception &error)
{
    const auto *engine = dynamic_cast<const SQLite::Exception *>(&error);
    return engine && (engine->getErrorCode() & 0xff) == SQLITE_INTERRUPT;
}

QString outOfTimeMessage(const QString &fileName)
{
    return u"%1: stopped after %2 s: reading or writing a real table file takes a fraction of that"_s.arg(
        fileName, QString::number(double(workLimit.count()) / 1000));
}

} // namespace TableConnection
