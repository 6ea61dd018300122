// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFile.h"
#include "Provenance.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

// The one way a country file reaches a table file, for import and update alike: a missing table
// is created, an existing one refreshed in one transaction (or only planned, for a dry run), and
// the file's version, source and time recorded.
class CountryFileImport
{
public:
    struct Options
    {
        bool dryRun = false;  // print what would change, write nothing
        bool prune = false;   // remove the untouched rows the file no longer lists
        bool replace = false; // create the table anew even when it exists
        bool force = false;   // apply a file that looks cut off
        bool ifNewer = false; // leave the table as it is unless the file is newer than its own
    };

    // What an existing table file holds before an import: the record of its file and how many
    // entities its rows name (see EntityCount).
    struct TableState
    {
        std::optional<Provenance> record;
        qsizetype entities = 0;
    };
    // Throws Error when fileName is no table file (TableFile::NotATableFile when it is a file that
    // holds no table, or one that holds triggers or views, which no import writes into) or cannot
    // be read.
    static TableState stateOf(const QString &table);

    // Told how many rows are written so far, now and then while the table is written.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    // Given the lines that say what the import does, each ending in a line break, as they come.
    using Say = std::function<void(const QString &text)>;

    // Brings table up to file, read from source, and says what it did (or would do). A file that
    // names far fewer entities than a table that came from a country file is refused as cut off
    // unless forced; one older than the table's is applied with a line that says so. The record
    // keeps the validators the server sent with the file, if any. Throws Error.
    static void run(const CountryFile &file, const QString &source, const QString &table, const Options &options,
                    const QElapsedTimer &started, const Say &say, const Progress &progress = {},
                    const HttpValidators &validators = {});
};
