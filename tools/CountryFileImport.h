// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFile.h"

#include <QElapsedTimer>
#include <QString>

class QTextStream;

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
    };

    // Brings table up to file, read from source, and reports to out what it did (or would do).
    // Throws Error.
    static void run(const CountryFile &file, const QString &source, const QString &table, const Options &options,
                    const QElapsedTimer &started, QTextStream &out);

    // Throws Error when the existing table file cannot be changed: the file or its folder (where
    // the journal of a change lies) is read-only.
    static void checkWritable(const QString &table);
};
