// SPDX-License-Identifier: MIT
#include "TableFile.h"

#include "Error.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TablePath.h"
#include "TableColumns.h"
#include "TableConnection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace TableFile {

namespace {

// One value for the whole process, read by fileBehind and open. LinksWhile sets it for a scope and
// puts the earlier value back.
Links linkPolicy = Links::Follow;

} // namespace

// The policy in force is saved before it is replaced, so nested LinksWhile objects unwind
// correctly, each destructor restoring what the one before had set.
LinksWhile::LinksWhile(Links links) : m_before(linkPolicy)
{
    linkPolicy = links;
}

LinksWhile::~LinksWhile()
{
    linkPolicy = m_before;
}

// With Refuse, only the last name is examined with lstat, so a link at that name is seen rather
// than followed. The folders above it are resolved.
QString fileBehind(const QString &fileName)
{
    if (linkPolicy == Links::Follow)
        return TablePath::realFile(fileName);
    // The folders on the way are the caller's (a /var that is a link elsewhere); the name in the
    // folder, which others may write, is not followed.
    const QFileInfo given(fileName);
    // canonicalFilePath is empty when the folder does not exist. The name is then used as given.
    const QString folder = QFileInfo(given.absolutePath()).canonicalFilePath();
    const QString file = folder.isEmpty() ? fileName : folder + u'/' + given.fileName();
    struct stat status = {};
    // lstat reports on the name itself, never on what a link points to, so a link shows up as
    // S_ISLNK here.
    if (::lstat(QFile::encodeName(file).constData(), &status) != 0) {
        if (errno == ENOENT)
            return file; // a new file, created under a temporary name and renamed onto the name
        // Any failure other than a missing name, such as a denied permission, is thrown with the
        // system's message.
        throw Error(u"%1: %2"_s.arg(fileName, qt_error_string(errno)));
    }
    if (S_ISLNK(status.st_mode))
        throw Error(u"%1: a symbolic link; --no-follow works only on a regular file"_s.arg(fileName));
    if (!S_ISREG(status.st_mode))
        throw Error(u"%1: not a regular file; --no-follow works only on a regular file"_s.arg(fileName));
    return file;
}

// With Refuse, the checks below still look at fileName as given, while the engine opens the path
// that fileBehind returned.
SQLite::Database open(const QString &fileName, int flags)
{
    QString opened = fileName;
    if (linkPolicy == Links::Refuse) {
        opened = fileBehind(fileName); // a regular file or none, by the path of its folder
        flags |= SQLITE_OPEN_NOFOLLOW; // nor a link put in its place after the check
    }
    const QFileInfo file(fileName);
    if (file.isDir())
        throw Error(u"%1: a folder, not a table file"_s.arg(fileName));
    if (!file.isFile()) {
        // "base.adi" became "base.adi.db"; "mine" the folder "mine.db".
        const QFileInfo given(fileName.endsWith(u".db"_s, Qt::CaseInsensitive) ? fileName.chopped(3) : QString());
        if (given.isDir())
            throw Error(u"%1: a folder, not a table file"_s.arg(given.filePath()));
        if (given.isFile() && !given.suffix().isEmpty())
            throw Error(u"%1: no such table file; %2 is none: a table file's name ends in .db"_s.arg(fileName,
                                                                                                     given.filePath()));
        throw Error(u"%1: no such table file"_s.arg(fileName));
    }
    try {
        return TableConnection::open(QFile::encodeName(opened).toStdString(), flags, 5000);
    } catch (const SQLite::Exception &e) {
        // SQLite gives SQLITE_CANTOPEN_SYMLINK when SQLITE_OPEN_NOFOLLOW meets a link, here one
        // placed after fileBehind checked the name. It is reported with fileBehind's wording.
        if (e.getExtendedErrorCode() == SQLITE_CANTOPEN_SYMLINK)
            throw Error(u"%1: a symbolic link; --no-follow works only on a regular file"_s.arg(fileName));
        throw engineError(fileName, e);
    }
}

// prefixTable runs first, so a file that is no database, or lacks the prefix table, throws
// NotATableFile before either table is read. ExactCalls is read by its fixed name.
Tables read(SQLite::Database &db, const QString &fileName)
{
    const QString prefixes = prefixTable(db, fileName);
    return Tables{StoredTable::read(db, fileName, prefixes, Schema::Field::Prefix),
                  StoredTable::read(db, fileName, Schema::ExactCallTable, Schema::ExactCallField::Call)};
}

RowCounts count(SQLite::Database &db, const QString &fileName)
{
    const QString prefixes = prefixTable(db, fileName);
    return RowCounts{StoredTable::count(db, fileName, prefixes, Schema::Field::Prefix),
                     StoredTable::count(db, fileName, Schema::ExactCallTable, Schema::ExactCallField::Call)};
}

QString prefixTable(SQLite::Database &db, const QString &fileName)
{
    const QString wanted = TablePath::tableNameIn(fileName);
    QString table;
    try {
        // The first read: it also tells a file that is no database.
        for (const QString &name : {wanted, Schema::ExactCallTable, Schema::EntityTable, Schema::SourceTable}) {
            // An empty kind (the name is absent) or "table" passes. So a file without ExactCalls,
            // Entities or CountryFileSource is accepted here, and only a view or other object
            // under one of these names is refused.
            if (const QString kind = schemaObjectKind(db, name); !kind.isEmpty() && kind != u"table"_s)
                throw NotATableFile(u"%1: %2"_s.arg(fileName, notATableText(name, kind)));
        }
        table = storedTableName(db, wanted);
    } catch (const SQLite::Exception &e) {
        // Masking keeps the primary code, so any extended variant of SQLITE_CORRUPT still counts.
        // Other failures, such as a lock, are rethrown unchanged.
        if (const int code = e.getErrorCode() & 0xff; code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw NotATableFile(engineError(fileName, e).message());
        throw;
    }
    if (table.isEmpty())
        throw NotATableFile(u"%1: the file holds no table %2: a table file holds the table named after the file"_s.arg(
            fileName, wanted));
    return table;
}

EntityCount entityCount(SQLite::Database &db, const QString &fileName)
{
    EntityCount count;
    // Both tables feed one count. A missing table reads as having no columns and is skipped by the
    // Country check.
    for (const QString &table : {TablePath::tableNameIn(fileName), Schema::ExactCallTable}) {
        const TableColumns columns = TableColumns::read(db, table);
        if (!columns.has(Schema::Field::Country))
            continue;
        // Without a DXCC column, the literal NULL makes the second result 0 on every row, so no
        // row counts as having a number.
        const QString dxcc =
            columns.has(Schema::Field::Dxcc) ? quotedIdentifier(columns.column(Schema::Field::Dxcc)) : u"NULL"_s;
        SQLite::Statement rows(
            db, utf8(u"SELECT %1, %2 IS NOT NULL FROM %3"_s.arg(
                    quotedIdentifier(columns.column(Schema::Field::Country)), dxcc, quotedIdentifier(table))));
        while (rows.executeStep()) {
            const SQLite::Column country = rows.getColumn(0);
            // A NULL country reaches add as an empty QString.
            count.add(country.isNull() ? QString() : QString::fromUtf8(country.getText()), rows.getColumn(1).getInt());
        }
    }
    return count;
}

bool hasEntityTable(SQLite::Database &db)
{
    // A view or other object named Entities gives false, since storedTableName only finds a table
    // of stored rows.
    return !storedTableName(db, Schema::EntityTable).isEmpty();
}

void requireNoTriggersOrViews(SQLite::Database &db, const QString &fileName)
{
    if (const int count = triggersAndViews(db); count > 0)
        throw NotATableFile(u"%1: the file holds triggers or views (%2), which prefixbook never makes: it changes "
                            "no table file that would run code of its own; remove them, or make the table anew "
                            "with import --replace"_s.arg(fileName)
                                .arg(count));
}

void checkWritable(const QString &fileName)
{
    // Both checks use fileBehind's result, so with Follow the folder checked is the one holding
    // the real file, not the one holding a link.
    const QFileInfo file(fileBehind(fileName));
    if (!TablePath::isWritable(file.filePath()))
        throw Error(u"%1: the table file is read-only"_s.arg(fileName));
    if (!TablePath::isWritable(file.absolutePath()))
        throw Error(u"%1: the folder %2 is read-only, and a change needs its journal there"_s.arg(fileName,
                                                                                                  file.absolutePath()));
}

Error engineError(const QString &fileName, const std::exception &error)
{
    if (TableConnection::ranOutOfTime(error))
        return Error(TableConnection::outOfTimeMessage(fileName));
    // Otherwise the engine's own text follows the name, e.g. "FILE: database is locked".
    return Error(u"%1: %2"_s.arg(fileName, QString::fromUtf8(error.what())));
}

} // namespace TableFile
