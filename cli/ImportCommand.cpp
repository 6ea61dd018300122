// SPDX-License-Identifier: MIT
#include "ImportCommand.h"

#include "CommandLine.h"
#include "CountryFile.h"
#include "CountryFileImport.h"
#include "Error.h"
#include "ImportReport.h"

#include <QElapsedTimer>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

int runImport(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err)
{
    CountryFileImport::Options options;
    QStringList operands;
    // Options and operands may come in any order. A lone "-" is not taken as an option, so it is
    // kept as an operand.
    for (const QString &argument : arguments) {
        if (argument == u"--replace"_s)
            options.replace = true;
        else if (argument == u"--dry-run"_s)
            options.dryRun = true;
        else if (argument == u"--prune"_s)
            options.prune = true;
        else if (argument == u"--force"_s)
            options.force = true;
        else if (argument.startsWith(u'-') && argument.size() > 1)
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        else
            operands << argument;
    }
    // For example, "import cty.csv" gives one operand and leaves the table to the default.
    if (operands.isEmpty())
        return usageError(err, u"import needs a COUNTRY-FILE"_s);
    if (operands.size() > 2)
        return usageError(err, u"import takes COUNTRY-FILE and TABLE, not '%1'"_s.arg(operands[2]));
    const QString source = operands[0];
    // With a single operand, value(1) is empty, so tableFile picks the default table in
    // programDir.
    const QString table = tableFile(operands.value(1), programDir);

    try {
        // The timer starts before CountryFile::read, which runs as an argument of run, so the time
        // run is given includes reading the file.
        QElapsedTimer started;
        started.start();
        ImportReport report(out);
        CountryFileImport::run(CountryFile::read(source), source, table, options, started, report.say(),
                               report.progress());
        return Done;
    } catch (const Error &e) {
        error(err, e.message());
        return Failed;
    }
}
