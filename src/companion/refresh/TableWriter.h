// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFile.h"
#include "Provenance.h"
#include "RefreshPlan.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Writes a country file's rows into a table file: an SQLite 3 file holding the prefix table, named
// like the file without its extension ("DXCC22.db" holds "DXCC22"), with the fields Prefix,
// Country, DXCC, Continent, CQ, ITU, Latitude, Longitude, UTC and F7; the exact callsigns in
// ExactCalls; the row that stands for each entity in Entities; and the record of where they came
// from. Every failure throws Error naming the file.
class TableWriter
{
public:
    // Told how many of the rows are written so far, now and then while a table is written.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    // Creates the file anew with the records, replacing an existing file (the file a symbolic link
    // names, keeping its owner, group and mode). The file is written under a temporary name in the
    // same folder and renamed over it only when complete, so that a failure or an interruption
    // leaves an existing file as it was (see ReplacementFile).
    // Entities holds entityRows (PrefixRecords::entityRows).
    static void create(const QString &fileName, const QList<PrefixRecord> &prefixes,
                       const QList<PrefixRecord> &exactCalls = {}, const QList<EntityRow> &entityRows = {},
                       const std::optional<Provenance> &provenance = std::nullopt, const Progress &progress = {});

    // Merges the records into the existing table file in one transaction and returns what it did.
    // Rows match by key without regard to case: new keys are added with their card; existing rows
    // get the country-file fields the table has (their memo too while it is still the card of the
    // old values) and keep every other field, columns the user added included; rows the records
    // no longer list stay unless pruned. ExactCalls is created when missing; Entities, derived from
    // the file alone, is rewritten whole (created when missing); the provenance replaces the file's
    // record. A table without Prefix is refused, and so is a file that holds triggers or views
    // (TableFile::requireNoTriggersOrViews).
    static RefreshPlan refresh(const QString &fileName, const PrefixRecords &records, const RefreshOptions &how,
                               const std::optional<Provenance> &provenance = std::nullopt,
                               const Progress &progress = {});

    // Adds to a table made before every entity had a row only what it lacks of that
    // (missingEntityRows): the entity-only rows and the table Entities; nothing else changes, the
    // record of the file included. Returns what it added.
    static EntityRowsPlan addEntityRows(const QString &fileName, const PrefixRecords &records, bool carryNumbers);
};
