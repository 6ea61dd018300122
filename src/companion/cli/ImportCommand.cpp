// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "CountryFile.h"
#include "CountryFileImport.h"
#include "Error.h"
#include "ImportReport.h"
#include "TableFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

// A table file where the country file goes, the arguments swapped: said in those words rather
// than as a country file's first malformed line.
void checkNotTableFile(const QString &source)
{
    // Only the first 16 bytes are compared, so a shorter file reads fewer and never matches; a
    // file that cannot be opened passes here and is left to CountryFile::read to report.
    static const QByteArray SqliteHeader("SQLite format 3", 16); // the NUL that ends it included
    QFile file(source);
    if (file.open(QIODevice::ReadOnly) && file.read(SqliteHeader.size()) == SqliteHeader)
        throw Error(u"%1: this looks like a table file, not a country file; import takes the COUNTRY-FILE first, "
                    "then the TABLE"_s.arg(source));
}

} // namespace

int importCommand(const CommandContext &context)
{
    const Arguments &arguments = context.arguments;
    QTextStream &err = context.err;
    CountryFileImport::Options options;
    options.replace = arguments.has(u"--replace"_s);
    options.dryRun = arguments.has(u"--dry-run"_s);
    options.prune = arguments.has(u"--prune"_s);
    options.force = arguments.has(u"--force"_s);
    options.ifNewer = arguments.has(u"--if-newer"_s);
    // The --no-follow choice is held by this object, which lives until the command returns, past
    // the import below.
    const TableFile::LinksWhile links(arguments.has(u"--no-follow"_s) ? TableFile::Links::Refuse
                                                                      : TableFile::Links::Follow);
    const QStringList &operands = arguments.operands;
    if (operands.isEmpty())
        return usageError(err, u"import needs a COUNTRY-FILE"_s);
    if (operands.size() > 2)
        return usageError(err, u"import takes COUNTRY-FILE and TABLE, not '%1'"_s.arg(operands[2]));
    const QString source = operands[0];

    try {
        // Checked before the table's name is worked out, so that swapped arguments are told as
        // such; fileArgument's Error for a non-UTF-8 name is caught below like any other.
        checkNotTableFile(fileArgument(source));
        // With one operand, value(1) is empty and tableFile picks DXCC22.db in programDir.
        const QString table = tableFile(operands.value(1), context.programDir);
        QElapsedTimer started;
        started.start();
        // The say and progress functions capture this report, which outlives run.
        ImportReport report(context.out);
        CountryFileImport::run(CountryFile::read(source), source, table, options, started, report.say(),
                               report.progress());
        return Done;
    } catch (const Error &e) {
        error(err, e.message());
        return Failed;
    }
}
