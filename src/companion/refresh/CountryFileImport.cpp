// SPDX-License-Identifier: MIT
#include "CountryFileImport.h"

#include "Error.h"
#include "PlanReport.h"
#include "RefreshPlanner.h"
#include "ReplacementFile.h"
#include "Schema.h"
#include "TablePath.h"
#include "TableFile.h"
#include "TableWriter.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QString versionOf(const CountryFile &file)
{
    return file.version().isEmpty() ? u"no version marker"_s : file.version();
}

// A download that ends early at a line boundary parses, and so may a file cut by hand. Entities
// are seldom deleted from the lists, so a file that names far fewer of them than the table is
// taken as cut off.
void requireWholeFile(const PrefixRecords &records, const CountryFileImport::TableState &before, const QString &source)
{
    const qsizetype listed = records.entityCount().entities();
    if (listed * 10 < before.entities * 9)
        throw Error(u"%1: the file lists %2 entities, the table %3: it looks cut off; --force "
                    "applies it anyway"_s.arg(source)
                        .arg(listed)
                        .arg(before.entities));
}

// cty.dat numbers no entity: the table has what it had, or nothing.
void reportUnnumbered(const EntityCount &count, const QString &table, const CountryFileImport::Say &say)
{
    if (count.unnumbered() == 0)
        return;
    say(u"%1: %2 of %3 entities have no DXCC number (a cty.dat carries none); import a cty.csv, "
        "before or after, to supply them\n"_s.arg(table)
            .arg(count.unnumbered())
            .arg(count.entities()));
}

// "N of the prefixes are rows of entities listed by exact calls only", when any are.
void reportEntityOnly(qsizetype rows, const QString &table, const QString &which, const CountryFileImport::Say &say)
{
    if (rows == 0)
        return;
    say(u"%1: %2 of the prefixes%3 %4 listed by exact calls only\n"_s.arg(table).arg(rows).arg(
        which, rows == 1 ? u"is the row of an entity"_s : u"are rows of entities"_s));
}

// What a table made before every entity had a row lacks of that, and nothing else: added even
// from a file that is not newer than the table's, whose other values would take the table back.
void addEntityRowsOnly(const CountryFile &file, const PrefixRecords &records, const QString &table,
                       const CountryFileImport::TableState &before, bool dryRun, const CountryFileImport::Say &say)
{
    const QString current = u"already current (%1)"_s.arg(versionText(before.record));
    const bool numbered = file.carriesDxccNumbers();
    EntityRowsPlan plan = RefreshPlanner::missingEntityRows(table, records, numbered);
    if (plan.changesNothing()) {
        say(u"%1: %2\n"_s.arg(table, current));
        return;
    }
    const auto what = [](const EntityRowsPlan &plan) {
        QStringList parts;
        if (const qsizetype rows = plan.added.size(); rows > 0)
            parts << (rows == 1 ? u"the row of 1 entity listed by exact calls only"_s
                                : u"the rows of %1 entities listed by exact calls only"_s.arg(rows));
        if (plan.createsEntityTable)
            parts << u"the table %1"_s.arg(Schema::EntityTable);
        return parts.join(u" and "_s);
    };
    if (dryRun) {
        say(u"%1: dry run, nothing written: %2; would add only what it lacks: %3\n"_s.arg(table, current, what(plan)));
        return;
    }
    TableFile::checkWritable(table);
    plan = TableWriter::addEntityRows(table, records, numbered);
    say(plan.changesNothing()
            ? u"%1: %2\n"_s.arg(table, current)
            : u"%1: %2; added only what it lacked: %3; nothing else changed\n"_s.arg(table, current, what(plan)));
}

} // namespace

CountryFileImport::TableState CountryFileImport::stateOf(const QString &table)
{
    try {
        SQLite::Database db = TableFile::open(table, SQLite::OPEN_READONLY);
        SQLite::Transaction reading(db);
        TableFile::prefixTable(db, table);              // a file without it is no table to import into
        TableFile::requireNoTriggersOrViews(db, table); // told before a download, not after it
        return TableState{Provenance::read(db), TableFile::entityCount(db, table).entities()};
    } catch (const SQLite::Exception &e) {
        throw TableFile::engineError(table, e);
    }
}

void CountryFileImport::run(const CountryFile &file, const QString &source, const QString &table,
                            const Options &options, const QElapsedTimer &started, const Say &say,
                            const Progress &progress, const HttpValidators &validators)
{
    PrefixRecords records = file.records();
    for (const SkippedPrefix &skipped : records.skipped)
        say(u"%1:%2: skipped prefix %3 of %4: already a prefix of %5\n"_s.arg(
            source, QString::number(skipped.line), skipped.prefix, skipped.entity, skipped.keptFor));
    const Provenance provenance = Provenance::now(file.version(), source, validators);

    const bool exists = QFileInfo::exists(table);
    std::optional<TableState> before;
    if (exists) {
        try {
            before = stateOf(table);
        } catch (const TableFile::NotATableFile &) {
            if (!options.replace)
                throw;
            // Not a table: --replace makes one of it. A table that cannot be read (another
            // program holds it locked) is no such file: it stays, and the import fails.
        }
    }
    if (options.ifNewer && before && compareVersions(file.version(), before->record) <= 0) {
        addEntityRowsOnly(file, records, table, *before, options.dryRun, say);
        return;
    }
    if (before && before->record && !options.force) // a table of the user's own making names entities of no file
        requireWholeFile(records, *before, source);
    if (before && !file.version().isEmpty() && compareVersions(file.version(), before->record) < 0)
        say(u"%1: %2 is older than the table's %3\n"_s.arg(source, file.version(), versionText(before->record)));

    if (!exists || options.replace) {
        if (before && !file.carriesDxccNumbers()) {
            try {
                records = RefreshPlanner::withTableNumbers(table, records); // the table replaced numbers them
            } catch (const MissingKeyField &) {
                // A table without the fields to number them by; any other failure (a table
                // another program holds locked) ends the import rather than lose the numbers.
            }
        }
        const QString what =
            u"table %1 with %2 prefixes of %3 entities and %4 exact callsigns"_s.arg(TablePath::tableNameIn(table))
                .arg(records.records.size())
                .arg(records.entityCount().entities())
                .arg(records.exactCalls.size());
        if (options.dryRun) {
            say(u"%1: dry run, nothing written: would create %2 from %3 (%4)\n"_s.arg(table, what, source,
                                                                                      versionOf(file)));
            reportEntityOnly(records.entityOnlyRows(), table, QString(), say);
            reportUnnumbered(records.entityCount(), table, say);
            return;
        }
        if (exists)
            TableFile::checkWritable(table);
        TableWriter::create(table, records.records, records.exactCalls, records.entityRows, provenance, progress);
        say(u"%1: created %2; skipped %3 duplicate prefixes and %4 duplicate exact callsigns (%5 ms)\n"_s
                .arg(table, what)
                .arg(records.skipped.size())
                .arg(records.skippedExactCalls.size())
                .arg(started.elapsed()));
        reportEntityOnly(records.entityOnlyRows(), table, QString(), say);
        reportUnnumbered(records.entityCount(), table, say);
        return;
    }

    const RefreshOptions how{file.carriesDxccNumbers(), options.prune};
    if (options.dryRun) {
        const RefreshPlan plan = RefreshPlanner::plan(table, records, how);
        say(u"%1: dry run, nothing written: %2 (%3; the table holds %4)\n"_s.arg(table, source, versionOf(file),
                                                                                 versionText(plan.before))
            + PlanReport::summary(plan) + u'\n' + PlanReport::details(plan));
        return;
    }
    TableFile::checkWritable(table);
    ReplacementFile::removeStale(TableFile::fileBehind(table)); // left by a --replace that died
    const RefreshPlan plan = TableWriter::refresh(table, records, how, provenance, progress);
    say(u"%1: refreshed from %2 (%3; the table held %4)\n"_s.arg(table, source, versionOf(file),
                                                                 versionText(plan.before))
        + PlanReport::summary(plan) + u'\n');
    reportEntityOnly(std::count_if(plan.prefixes.added.cbegin(), plan.prefixes.added.cend(),
                                   [](const PrefixRecord &record) { return record.entityOnly; }),
                     table, u" added"_s, say);
    if (!file.carriesDxccNumbers()) {
        try {
            SQLite::Database db = TableFile::open(table, SQLite::OPEN_READONLY);
            reportUnnumbered(TableFile::entityCount(db, table), table, say);
        } catch (const Error &) {
            // written a moment ago; a table that cannot be read now has nothing more to tell
        } catch (const SQLite::Exception &) {}
    }
}
