// SPDX-License-Identifier: MIT
#include "UpdateCommand.h"

#include "CommandLine.h"
#include "CountryFile.h"
#include "CountryFileImport.h"
#include "Download.h"
#include "Error.h"
#include "Provenance.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TableFile.h"
#include "TerminalProgress.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryFile>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

struct Request
{
    QString table;
    QString url = DefaultCountryFileUrl;
    bool force = false;
    CountryFileImport::Options options;
    Download::Limits limits;
};

// What the table holds before the update: the record of its file, and how many entities its
// prefixes name.
struct Before
{
    std::optional<Provenance> record;
    qsizetype entities = 0;
};

Before tableBefore(const QString &table)
{
    try {
        SQLite::Database db = TableFile::open(table, SQLite::OPEN_READONLY);
        TableFile::requirePrefixTable(db, table); // a file without it is no table to update
        Before before{Provenance::read(db)};
        try {
            before.entities = db.execAndGet(utf8(u"SELECT count(DISTINCT %1) FROM %2"_s.arg(
                                                quotedIdentifier(Schema::Field::Country),
                                                quotedIdentifier(TableFile::tableName(table)))))
                                  .getInt64();
        } catch (const SQLite::Exception &) {
            // a table of the user's own without Country: nothing to measure a download by
        }
        return before;
    } catch (const SQLite::Exception &e) {
        throw Error(u"%1: %2"_s.arg(table, QString::fromUtf8(e.what())));
    }
}

// A server that closes the connection without having announced the length can end a transfer at
// a line boundary, and the file then parses. Entities are seldom deleted from the lists, so a file
// that names far fewer of them than the table is taken as cut off.
void requireWholeFile(const CountryFile &file, const Before &before, const QString &url)
{
    QSet<QString> names;
    for (const Entity &entity : file.entities())
        names.insert(entity.name);
    if (names.size() * 10 < before.entities * 9)
        throw Error(u"%1: the file lists %2 entities, the table %3: it looks cut off; --force "
                    "applies it anyway"_s.arg(url).arg(names.size()).arg(before.entities));
}

// The whole download, checked before anything is written: a country file with a version marker.
CountryFile download(const Request &request)
{
    QTemporaryFile file;
    if (!file.open())
        throw Error(u"cannot download %1: cannot create a temporary file: %2"_s.arg(request.url, file.errorString()));
    {
        TerminalProgress progress;
        Download::fetch(request.url, file, request.limits, [&](qint64 done, qint64 total) {
            if (total > 0)
                progress.update(done, total);
        });
    }
    if (file.size() == 0)
        throw Error(u"cannot download %1: the server sent an empty file"_s.arg(request.url));
    file.seek(0);
    CountryFile countryFile = CountryFile::parse(file.readAll(), request.url);
    if (countryFile.version().isEmpty())
        throw Error(u"%1: the file carries no version marker (=VERyyyymmdd)"_s.arg(request.url));
    return countryFile;
}

int update(const Request &request, QTextStream &out, QTextStream &err)
{
    QElapsedTimer started;
    started.start();
    const Before state = tableBefore(request.table);
    const std::optional<Provenance> &before = state.record;
    try {
        if (!request.options.dryRun)
            CountryFileImport::checkWritable(request.table);
        const CountryFile file = download(request);
        const int newer = compareVersions(file.version(), before);
        if (newer == 0 && !request.force) {
            out << u"%1: already current (%2)"_s.arg(request.table, file.version()) << '\n';
            return Done;
        }
        if (newer < 0 && !request.force) {
            error(err, u"%1: %2 is older than the table's %3; --force applies it anyway"_s.arg(
                           request.url, file.version(), versionText(before)));
            error(err, u"%1 is unchanged (%2)"_s.arg(request.table, versionText(before)));
            return Usage;
        }
        if (before && !request.force) // a table of the user's own making names entities of no file
            requireWholeFile(file, state, request.url);
        CountryFileImport::run(file, request.url, request.table, request.options, started, out);
        return Done;
    } catch (const Error &e) {
        error(err, e.message());
        error(err, u"%1 is unchanged (%2)"_s.arg(request.table, versionText(before)));
        return Failed;
    }
}

} // namespace

int runUpdate(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err)
{
    Request request;
    QString table;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString value;
        if (takeOption(arguments, i, u"--table"_s, value)) {
            if (value.isEmpty())
                return usageError(err, u"--table needs a TABLE"_s);
            table = value;
        } else if (takeOption(arguments, i, u"--url"_s, value)) {
            if (value.isEmpty())
                return usageError(err, u"--url needs a URL"_s);
            request.url = value;
        } else if (takeOption(arguments, i, u"--timeout"_s, value)) {
            bool ok = false;
            request.limits.stallSeconds = value.toInt(&ok);
            if (!ok || request.limits.stallSeconds < 1)
                return usageError(err, u"--timeout needs a number of seconds, 1 or more"_s);
        } else if (argument == u"--dry-run"_s) {
            request.options.dryRun = true;
        } else if (argument == u"--force"_s) {
            request.force = true;
        } else if (argument == u"--prune"_s) {
            request.options.prune = true;
        } else if (argument.startsWith(u'-')) {
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        } else {
            return usageError(err, u"update takes no operand '%1'"_s.arg(argument));
        }
    }
    request.table = tableFile(table, programDir);

    try {
        return update(request, out, err);
    } catch (const Error &e) {
        error(err, e.message()); // the table could not be read: nothing was written either
        return Failed;
    }
}
