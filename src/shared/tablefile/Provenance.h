// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

// What a web server said identifies the file it sent (its Last-Modified and ETag headers, as sent):
// asked back with If-Modified-Since and If-None-Match, a server answers 304 while the file is the same.
struct HttpValidators
{
    QString lastModified;
    QString etag;
    bool isEmpty() const { return lastModified.isEmpty() && etag.isEmpty(); }
    bool operator==(const HttpValidators &) const = default;
};

// Where the rows of a table file came from: the country file's version marker, the file's path or
// URL and when it was imported, kept in the table file's own table of one row (Schema::SourceTable).
struct Provenance
{
    QString version;           // "VER20250930"; empty when the file carried no marker
    QString source;            // as given: a path or a URL
    QString imported;          // ISO 8601, UTC
    HttpValidators validators; // of a download; empty for a file, and in tables of older versions

    // Now, for a file of this version read from source (recorded as withoutUserInfo gives it).
    static Provenance now(const QString &version, const QString &source, const HttpValidators &validators = {});

    // The record of db, or none when the file holds none (made before records were kept, or by hand).
    static std::optional<Provenance> read(SQLite::Database &db);
    // Replaces the record, creating its table when missing and adding the columns an older
    // version's table lacks; inside the caller's transaction.
    void write(SQLite::Database &db) const;
};

// A path or URL as the program stores and shows it: a URL without the user-information part
// ("user:password@") that a download may have needed; anything else as given.
QString withoutUserInfo(const QString &source);

// A version as the program shows it: the marker, or "unknown"; control characters and line
// breaks written as \xHH.
QString versionText(const std::optional<Provenance> &provenance);

// Whether a file of version file is newer than what the table holds. A table without a record,
// without a version or with one that is no valid marker (see VersionMarker) is older than any
// file; a file without a version is newer than nothing.
int compareVersions(const QString &file, const std::optional<Provenance> &table);
