// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

// Where the rows of a table file came from: the country file's version marker, the file's path or
// URL and when it was imported, kept in the table file's own table of one row (Schema::SourceTable).
struct Provenance
{
    QString version;  // "VER20250930"; empty when the file carried no marker
    QString source;   // as given: a path or a URL
    QString imported; // ISO 8601, UTC

    // Now, for a file of this version read from source (recorded as withoutUserInfo gives it).
    static Provenance now(const QString &version, const QString &source);

    // The record of db, or none when the file holds none (made before records were kept, or by hand).
    static std::optional<Provenance> read(SQLite::Database &db);
    // Replaces the record, creating its table when missing; inside the caller's transaction.
    void write(SQLite::Database &db) const;
};

// A path or URL as the program stores and shows it: a URL without the user-information part
// ("user:password@") that a download may have needed; anything else as given.
QString withoutUserInfo(const QString &source);

// A version as the program shows it: the marker, or "unknown".
QString versionText(const std::optional<Provenance> &provenance);

// Whether a file of version file is newer than what the table holds. A table without a record
// or without a version is older than any file; a file without a version is newer than nothing.
int compareVersions(const QString &file, const std::optional<Provenance> &table);
