// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "BatchLookup.h"
#include "CommandLine.h"
#include "Commands.h"
#include "CountryFile.h"
#include "Error.h"
#include "Schema.h"
#include "Table.h"
#include "TableFile.h"
#include "TableWriter.h"
#include "TerminalProgress.h"

#include <cstdio>
#include <stdexcept>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

// Returned whole and printed only by runCli for --help or -h. It is plain text, not parsed, so the
// option names written here are kept in step with the parsing in import, lookup and the resolve
// and adif commands by hand.
QString usage()
{
    return u"Usage: prefixbook-cli import [--replace] COUNTRY-FILE [TABLE]\n"
           "       prefixbook-cli lookup [--table TABLE] [CALL ...]\n"
           "       prefixbook-cli resolve [--table TABLE] [--format tsv|json] [CALL ...]\n"
           "       prefixbook-cli adif [--table TABLE] [--overwrite] [--report FILE] [IN [OUT]]\n"
           "       prefixbook-cli --help | --version\n"
           "\n"
           "import   Reads a Big CTY country file, cty.csv or cty.dat, into a prefix table:\n"
           "         one row for each prefix, with its entity, DXCC number, continent, zones,\n"
           "         position, time offset and a readable card in the memo F7.\n"
           "         TABLE is the table's file (\".db\" is added when missing); without it,\n"
           "         DXCC22.db beside this program. A missing file is created. An existing\n"
           "         table is refreshed in one go: rows are matched by prefix without regard\n"
           "         to case; new prefixes are added; the country file's fields of existing\n"
           "         rows are updated, while their memo F7, the fields the file does not fill\n"
           "         (DXCC from cty.dat) and columns of the user's own stay as they are; rows\n"
           "         of prefixes the file no longer lists are kept. It prints\n"
           "         \"added N, updated N, kept N, unchanged N\".\n"
           "\n"
           "lookup   Finds the prefix of each CALL, or of each line of standard input when\n"
           "         no CALL is given, exactly as the window's search does, and prints one\n"
           "         tab-separated line for each: the callsign as given, then the found row's\n"
           "         fields in table order (line breaks, tabs and backslashes in a value\n"
           "         written as \\n, \\r, \\t and \\\\), or the callsign and \"not found\".\n"
           "         Exit code 0 when every prefix was found, 1 when some were not, 2 on an\n"
           "         error.\n"
           "\n"
           "resolve  Tells the entity of each CALL, or of each line of standard input, as\n"
           "         loggers count it by the Big CTY rules: the whole call as an exact call\n"
           "         of the table file; /MM and /AM as maritime and aeronautical mobile (DXCC\n"
           "         0); /P, /M, /QRP and other operating suffixes dropped; W1ABC/4 in call\n"
           "         area 4; DL/W1ABC and W1AW/KH6 where the prefix part says; otherwise the\n"
           "         longest prefix of the call. One line each: call, rule (exact, prefix,\n"
           "         maritime, aeronautical, invalid, not found), match, country, dxcc,\n"
           "         continent, cq, itu, lat, lon, utc; tab-separated, or with --format json\n"
           "         one JSON object a line. Exit code 0 when every call resolved, 1 when\n"
           "         some did not, 2 on an error.\n"
           "\n"
           "adif     Fills in DXCC, COUNTRY, CQZ, ITUZ and CONT of every record of an ADIF\n"
           "         log (ADI) from its CALL, by the rules of resolve: IN, or standard input,\n"
           "         to OUT, or standard output. Only empty or missing fields are filled;\n"
           "         --overwrite replaces the others too and reports each change, to\n"
           "         standard error or the --report FILE. Everything else comes out byte for\n"
           "         byte. A malformed log stops with its record and byte offset, and OUT is\n"
           "         written only when the whole log went through. A summary line ends the\n"
           "         run. Exit code 0 when every record's call resolved, 1 when some did not,\n"
           "         2 on an error.\n"
           "\n"
           "Options:\n"
           "  --table TABLE  the prefix table to read (default: DXCC22.db beside this program)\n"
           "  --format tsv|json  resolve's output: tab-separated (the default) or JSON\n"
           "  --overwrite    adif: replace fields that already have a value\n"
           "  --report FILE  adif: where the changes go (default: standard error)\n"
           "  --replace   create the table anew even when the file exists\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"_s;
}

// Parses import's own arguments, reads the country file, then either refreshes an existing table
// in place or creates a new one. It returns Done, or Usage after a usage message. Failures of
// reading or writing arrive as Error exceptions, which runCli turns into exit code 1.
int import(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err)
{
    bool replace = false;
    QStringList operands;
    // Options and operands may come in any order. A lone "-" has size 1, so it is kept as an
    // operand rather than taken for an option, while "-x" is rejected as an unknown option.
    for (const QString &argument : arguments) {
        if (argument == u"--replace"_s)
            replace = true;
        else if (argument.startsWith(u'-') && argument.size() > 1)
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        else
            operands << argument;
    }
    if (operands.isEmpty())
        return usageError(err, u"import needs a COUNTRY-FILE"_s);
    // The first surplus operand is named in the message: "import a b c" reports 'c'.
    if (operands.size() > 2)
        return usageError(err, u"import takes COUNTRY-FILE and TABLE, not '%1'"_s.arg(operands[2]));

    const QString source = operands[0];
    // Without TABLE the file lies in programDir under Schema::FileName. With TABLE,
    // Table::fileNameFor turns the argument into the file name.
    const QString table = operands.size() > 1 ? Table::fileNameFor(operands[1]) : QDir(programDir).filePath(Schema::FileName);

    // Started before the file is read, so the time in the creation message covers reading as well
    // as writing. The refresh path does not report it.
    QElapsedTimer timer;
    timer.start();
    const CountryFile countryFile = CountryFile::read(source);
    const PrefixRecords records = countryFile.records();
    // Prefixes dropped as duplicates are reported before anything is written, one line each as
    // SOURCE:LINE, on both the refresh and the create path.
    for (const SkippedPrefix &skipped : records.skipped)
        out << u"%1:%2: skipped prefix %3 of %4: already a prefix of %5"_s.arg(
            source, QString::number(skipped.line), skipped.prefix, skipped.entity, skipped.keptFor)
            << '\n';

    // A missing file, or --replace, sends control to the create path below. Otherwise the existing
    // table is refreshed and the function returns here.
    if (QFileInfo::exists(table) && !replace) {
        // True only for a file read as CSV. The help text says that the DXCC field of existing
        // rows is left alone for cty.dat, which does not fill it.
        const bool withDxcc = countryFile.format() == CountryFile::Format::Csv;
        TableWriter::RefreshSummary summary;
        {
            // The progress display lives only inside these braces, so it is destroyed before the
            // summary line goes to out.
            TerminalProgress progress;
            // refresh calls back with done and total counts, which are forwarded unchanged to the
            // display.
            summary = TableWriter::refresh(table, records.records, withDxcc,
                                           [&](qsizetype done, qsizetype total) { progress.update(done, total); });
        }
        out << summary.text() << '\n';
        return Done;
    }

    {
        TerminalProgress progress;
        TableWriter::create(table, records.records,
                            [&](qsizetype done, qsizetype total) { progress.update(done, total); });
    }
    // create is given only the prefix records, so each entity's exact callsigns are summed here
    // and reported as skipped. For example, two entities with 3 and 4 exact calls give 7.
    int exactCalls = 0;
    for (const Entity &entity : countryFile.entities())
        exactCalls += int(entity.exactCalls.size());
    // %5 counts the same duplicate prefixes that were already listed line by line above.
    out << u"%1: created table %2 with %3 prefixes of %4 entities; skipped %5 duplicate prefixes "
           "and %6 exact callsigns (%7 ms)"_s.arg(table, TableWriter::tableName(table),
                                                  QString::number(records.records.size()),
                                                  QString::number(countryFile.entities().size()),
                                                  QString::number(records.skipped.size()),
                                                  QString::number(exactCalls), QString::number(timer.elapsed()))
        << '\n';
    return Done;
}

// Looks up callsigns in the table through BatchLookup, taken from the arguments or, when none are
// given, from input. Result lines go straight to output. It returns Done when nothing was missing,
// Failed when some calls were, and Usage on a bad option or any error.
int lookup(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err,
           std::FILE *input, std::FILE *output)
{
    // The default table beside the program. --table replaces it with the value exactly as given,
    // in either of its two spellings.
    QString tablePath = QDir(programDir).filePath(Schema::TableName);
    QStringList callsigns;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--table"_s) {
            // The value is the next argument. "--table" as the last argument is a usage error
            // rather than an empty path.
            if (++i == arguments.size())
                return usageError(err, u"--table needs a TABLE"_s);
            tablePath = arguments[i];
        } else if (argument.startsWith(u"--table="_s)) {
            // 8 is the length of "--table=", so "--table=x.db" gives "x.db".
            tablePath = argument.mid(8);
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        } else {
            callsigns << argument;
        }
    }
    // Flushed before any write to output, so text already queued in out is not overtaken by the
    // raw writes below.
    out.flush();
    try {
        const TableFile checked(tablePath); // a wrong path told in one line
        Table table;
        table.setObjectName(QString());
        table.setTableName(tablePath);
        table.open();
        BatchLookup batch(table);
        long long missing = 0;
        if (callsigns.isEmpty()) {
            // Its return value is taken as the count of calls that found no prefix.
            missing = batch.resolveStream(input, output);
        } else {
            // The result lines for all arguments collect in one buffer and go out in a single
            // write. Empty arguments are skipped and are not counted as missing.
            std::string lines;
            for (const QString &callsign : std::as_const(callsigns))
                if (!callsign.isEmpty() && !batch.resolve(callsign.toStdString(), lines))
                    ++missing;
            // A short write or a failed flush becomes a std::runtime_error. It is caught below and
            // reported like any other error, with exit code 2.
            if (std::fwrite(lines.data(), 1, lines.size(), output) != lines.size() || std::fflush(output) != 0)
                throw std::runtime_error("cannot write the output");
        }
        return missing == 0 ? Done : Failed;
    } catch (const Error &error) {
        // Error carries its own message. Other standard exceptions, such as the write failure
        // above, give their what() text.
        err << program << ": " << error.message() << '\n';
    } catch (const std::exception &error) {
        err << program << ": " << QString::fromUtf8(error.what()) << '\n';
    }
    return Usage; // an error, not a callsign without a prefix
}

} // namespace

// Handles --help and --version, then dispatches on the first argument to one of four commands.
// input and output are the raw streams that lookup, resolve and adif use for their results, while
// out and err carry messages.
int runCli(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err,
           std::FILE *input, std::FILE *output)
{
    // Help and version are looked for anywhere in the arguments and win over any command, so
    // "import --help" prints the help and returns 0 without importing. Help is tested first, so it
    // wins when both are given.
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        out << usage();
        return Done;
    }
    if (arguments.contains(u"--version"_s)) {
        out << program << ' ' << QStringLiteral(PREFIXBOOK_VERSION) << '\n';
        return Done;
    }
    // Tested after --help and --version, so arguments[0] below always exists.
    if (arguments.isEmpty())
        return usageError(err, u"no command given"_s);
    // lookup receives out and flushes it itself before writing to output.
    if (arguments[0] == u"lookup"_s)
        return lookup(arguments.mid(1), programDir, out, err, input, output);
    // resolve and adif are not given out, so anything queued in it is flushed before they write to
    // output and err.
    out.flush();
    if (arguments[0] == u"resolve"_s)
        return resolveCommand(arguments.mid(1), programDir, err, input, output);
    if (arguments[0] == u"adif"_s)
        return adifCommand(arguments.mid(1), programDir, err, input, output);
    // Any first argument other than the four command names, including an option such as --table,
    // is reported as an unknown command with exit code 2.
    if (arguments[0] != u"import"_s)
        return usageError(err, u"unknown command '%1'"_s.arg(arguments[0]));

    // Only import's Error exceptions are caught here, and they give exit code 1. Usage mistakes
    // inside import already return 2 on their own.
    try {
        return import(arguments.mid(1), programDir, out, err);
    } catch (const Error &e) {
        err << program << ": " << e.message() << '\n';
        return Failed;
    }
}
