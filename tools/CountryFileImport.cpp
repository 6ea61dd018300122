// SPDX-License-Identifier: MIT
#include "CountryFileImport.h"

#include "Error.h"
#include "PlanReport.h"
#include "Provenance.h"
#include "TableFile.h"
#include "TableWriter.h"
#include "TerminalProgress.h"

#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used in every message that names the file's version, so an empty version reads as a phrase
// rather than as a gap.
QString versionOf(const CountryFile &file)
{
    return file.version().isEmpty() ? u"no version marker"_s : file.version();
}

} // namespace

// Checks the file first, then its folder. The folder must be writable too, because the error
// message places a change's journal there.
void CountryFileImport::checkWritable(const QString &table)
{
    const QFileInfo file(table);
    if (!file.isWritable())
        throw Error(u"%1: the table file is read-only"_s.arg(table));
    if (!QFileInfo(file.absolutePath()).isWritable())
        throw Error(u"%1: the folder %2 is read-only, and a change needs its journal there"_s.arg(
            table, file.absolutePath()));
}

// Chooses between creating and refreshing by whether table exists and by options.replace. On
// either path, options.dryRun reports what would happen and returns before any write.
void CountryFileImport::run(const CountryFile &file, const QString &source, const QString &table,
                            const Options &options, const QElapsedTimer &started, QTextStream &out)
{
    PrefixRecords records = file.records();
    for (const SkippedPrefix &skipped : records.skipped)
        out << u"%1:%2: skipped prefix %3 of %4: already a prefix of %5"_s.arg(
            source, QString::number(skipped.line), skipped.prefix, skipped.entity, skipped.keptFor)
            << '\n';
    // Taken once, before the paths split, so a created and a refreshed table record the same
    // version, source and time.
    const Provenance provenance = Provenance::now(file.version(), source);

    // With replace, an existing file is rebuilt from scratch rather than refreshed.
    if (!QFileInfo::exists(table) || options.replace) {
        // Only a file without numbers of its own takes them from the table about to be replaced. A
        // numbered file's records are used as read.
        if (QFileInfo::exists(table) && !file.numbered()) {
            try {
                records = TableWriter::numbered(table, records); // the table replaced numbers them
            } catch (const Error &) {
                // Not a table: nothing to number them by.
            }
        }
        const QString what = u"table %1 with %2 prefixes of %3 entities and %4 exact callsigns"_s
                                 .arg(TableFile::tableName(table))
                                 .arg(records.records.size())
                                 .arg(file.entities().size())
                                 .arg(records.exactCalls.size());
        // This dry run returns before checkWritable or any write, so it also works on a missing or
        // read-only target.
        if (options.dryRun) {
            out << u"%1: dry run, nothing written: would create %2 from %3 (%4)"_s.arg(table, what, source,
                                                                                      versionOf(file))
                << '\n';
            return;
        }
        {
            TerminalProgress progress;
            TableWriter::create(table, records.records, records.exactCalls, provenance,
                                [&](qsizetype done, qsizetype total) { progress.update(done, total); });
        }
        out << u"%1: created %2; skipped %3 duplicate prefixes and %4 duplicate exact callsigns (%5 ms)"_s
                   .arg(table, what)
                   .arg(records.skipped.size())
                   .arg(records.skippedExactCalls.size())
                   .arg(started.elapsed())
            << '\n';
        return;
    }

    // The refresh is told whether the file is numbered and whether to prune the rows it no longer
    // lists.
    const TableWriter::Refresh how{file.numbered(), options.prune};
    if (options.dryRun) {
        // plan only computes the changes. The dry run prints both the summary and the details,
        // while a real refresh below prints only the summary.
        const RefreshPlan plan = TableWriter::plan(table, records, how);
        out << u"%1: dry run, nothing written: %2 (%3; the table holds %4)"_s.arg(table, source, versionOf(file),
                                                                                  versionText(plan.before))
            << '\n'
            << PlanReport::summary(plan) << '\n'
            << PlanReport::details(plan);
        return;
    }
    // Checked before the refresh starts, so a read-only file or folder is reported before any
    // progress display or change.
    checkWritable(table);
    RefreshPlan plan;
    {
        TerminalProgress progress;
        plan = TableWriter::refresh(table, records, how, provenance,
                                    [&](qsizetype done, qsizetype total) { progress.update(done, total); });
    }
    out << u"%1: refreshed from %2 (%3; the table held %4)"_s.arg(table, source, versionOf(file),
                                                                  versionText(plan.before))
        << '\n'
        << PlanReport::summary(plan) << '\n';
}
