// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "BatchIo.h"
#include "BatchLookup.h"
#include "Commands.h"
#include "CommandLine.h"
#include "Error.h"
#include "ImportCommand.h"
#include "InfoCommand.h"
#include "Schema.h"
#include "Table.h"
#include "TableFile.h"
#include "UpdateCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFileDevice>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

// The whole help text, written to out for --help or -h, after which runCommand returns Done.
QString usage()
{
    return u"Usage: prefixbook-cli import [--replace] [--dry-run] [--prune] [--force]\n"
           "                             COUNTRY-FILE [TABLE]\n"
           "       prefixbook-cli update [--table TABLE] [--url URL] [--dry-run] [--force]\n"
           "                             [--prune] [--timeout S]\n"
           "       prefixbook-cli info [TABLE]\n"
           "       prefixbook-cli lookup [--table TABLE] [CALL ...]\n"
           "       prefixbook-cli resolve [--table TABLE] [--format tsv|json] [CALL ...]\n"
           "       prefixbook-cli adif [--table TABLE] [--overwrite] [--report FILE]\n"
           "                           [IN [OUT]]\n"
           "       prefixbook-cli --help | --version\n"
           "\n"
           "import   Reads a Big CTY country file, cty.csv or cty.dat, into a table file:\n"
           "         one row of the prefix table for each prefix, with its entity, DXCC\n"
           "         number, continent, zones, position, time offset and a readable card\n"
           "         in the memo F7, and one row of the table ExactCalls for each exact\n"
           "         callsign (\"=CALL\"), with its own zones and position.\n"
           "         TABLE is the table's file (\".db\" is added when missing), which holds\n"
           "         the table named after the file: DXCC22.db holds DXCC22; without it,\n"
           "         DXCC22.db beside this program. A missing file is created. An existing\n"
           "         table is refreshed in one transaction: rows are matched by prefix (or\n"
           "         callsign) without regard to case; new ones are added; the country\n"
           "         file's fields of existing rows are updated, and their card in F7 while\n"
           "         it is the card of their old values, while notes of your own in F7 and\n"
           "         columns of your own stay as they are; a file without entity numbers\n"
           "         (cty.dat) takes each entity's number from the table; rows the file no\n"
           "         longer lists are kept. A file listing far fewer entities than the table\n"
           "         is refused as cut off unless --force; one older than the table's is\n"
           "         imported with a line saying so. It prints a line of counts, \"prefixes:\n"
           "         added N, updated N, kept N, removed N, unchanged N; exact calls: ...;\n"
           "         entities: added N, renamed N, no longer listed N\".\n"
           "\n"
           "update   Downloads the current country file and refreshes the table as import\n"
           "         does. The download is checked whole before anything is written: it\n"
           "         must be a country file with a version marker (=VERyyyymmdd). A file of\n"
           "         the table's own version changes nothing (\"already current\"); an older\n"
           "         one is refused (exit code 2) unless --force. After any failure the\n"
           "         table is byte for byte as it was, and the message says so, with the\n"
           "         table's version. Exit code 0 when refreshed or current, 1 on a failure.\n"
           "\n"
           "info     Prints where the table's rows came from (the country file's version,\n"
           "         its path or URL and when it was imported, or \"unknown\"), the numbers\n"
           "         of prefixes, exact callsigns and entities, how many rows are yours\n"
           "         (rows you added or changed, not as an import wrote them) and how many\n"
           "         entities have rows without a DXCC number (a cty.dat carries none).\n"
           "\n"
           "lookup   Finds the prefix of each CALL, or of each line of standard input when\n"
           "         no CALL is given, exactly as the window's search does, and prints one\n"
           "         tab-separated line for each: the callsign as given, then the found row's\n"
           "         fields in table order, or the callsign and \"not found\"; line breaks,\n"
           "         tabs, backslashes and NUL in either written as \\n, \\r, \\t, \\\\ and \\0.\n"
           "         As in the window, the keys tried for a text longer than 24 characters\n"
           "         keep its tail (the first nine characters, then those from the 25th on),\n"
           "         so the prefix found need not begin the text; resolve tells the entity\n"
           "         of such calls.\n"
           "         Exit code 0 when every prefix was found, 1 when some were not, 2 on an\n"
           "         error.\n"
           "\n"
           "resolve  Tells the entity of each CALL, or of each line of standard input, as\n"
           "         loggers count it by the Big CTY rules: the whole call as an exact call\n"
           "         of the table file; /MM and /AM as maritime and aeronautical mobile (DXCC\n"
           "         0); /P, /M, /QRP and other operating suffixes dropped; W8TN/KH8S as\n"
           "         the exact call KH8S/W8TN; W1ABC/4 in call area 4 (or as W1ABC when no\n"
           "         prefix begins W4ABC); DL/W1ABC and W1AW/KH6 where the prefix part says;\n"
           "         otherwise the longest prefix of the call. One line each: call, rule\n"
           "         (exact, prefix, maritime, aeronautical, invalid, not found), match,\n"
           "         country, dxcc, continent, cq, itu, lat, lon, utc; tab-separated, or\n"
           "         with --format json one JSON object a line. Exit code 0 when every call\n"
           "         resolved, 1 when some did not, 2 on an error.\n"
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
           "  --table TABLE  the table file (default: DXCC22.db beside this program)\n"
           "  --replace      create the table anew even when the file exists (a file\n"
           "                 without entity numbers takes them from the table it replaces),\n"
           "                 behind a symbolic link, with the old file's owner and mode\n"
           "  --dry-run      print what the refresh would change, grouped by entity, and\n"
           "                 write nothing\n"
           "  --prune        remove the rows the country file no longer lists where nothing\n"
           "                 of yours is in them: F7 still the card the import wrote for\n"
           "                 the row's values, every column of your own empty or at its\n"
           "                 default\n"
           "  --url URL      where update gets the country file (default:\n"
           "                 https://www.country-files.com/bigcty/cty.csv); https:// or\n"
           "                 http://, and redirects only to https://\n"
           "  --force        let update apply a file that is not newer than the table, and\n"
           "                 import or update one that lists far fewer entities than the\n"
           "                 table holds\n"
           "  --timeout S    end a download when no data came for S seconds (default: 30)\n"
           "  --format tsv|json  resolve's output: tab-separated (the default) or JSON\n"
           "  --overwrite    adif: replace fields that already have a value\n"
           "  --report FILE  adif: where the changes go (default: standard error)\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"_s;
}

// Arguments are --table TABLE or callsigns; anything else starting with '-' is a usage error.
// Returns Done when every callsign's prefix was found, Failed when any was not, and Usage when the
// table cannot be opened or read, so a script can tell a missing prefix from a broken table.
int lookup(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err,
           std::FILE *input, std::FILE *output)
{
    QString tableArgument;
    // Each callsign is answered in the order given, duplicates included.
    QStringList callsigns;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString value;
        if (takeOption(arguments, i, u"--table"_s, value)) {
            // An empty TABLE is refused here, so an empty --table value is a usage error rather
            // than the same as giving no --table at all.
            if (value.isEmpty())
                return usageError(err, u"--table needs a TABLE"_s);
            tableArgument = value;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return usageError(err, u"unknown option '%1'"_s.arg(argument));
        } else {
            callsigns << argument;
        }
    }
    // Anything queued on out reaches its device before the answers are written straight to output,
    // so when both are standard output the lines keep their order.
    out.flush();
    const QString fileName = tableFile(tableArgument, programDir);
    // The check uses its own read-only connection in an inner scope, closed before Table opens the
    // file; a missing file or one without the prefix table throws here with the file's name.
    try {
        {
            // A wrong path told in one line that names it, not in the database engine's words.
            SQLite::Database checked = TableFile::open(fileName, SQLite::OPEN_READONLY);
            TableFile::requirePrefixTable(checked, fileName);
        }
        Table table;
        table.setObjectName(QString());
        table.setTableName(fileName);
        table.open();
        // BatchLookup reads the open table into its own prefix index at construction, so every
        // callsign after that is answered from memory.
        BatchLookup batch(table);
        long long missing = 0;
        // With no callsigns given, standard input is read line by line instead; otherwise each
        // argument is one callsign, and an empty argument is skipped rather than counted as not
        // found.
        if (callsigns.isEmpty()) {
            missing = batch.resolveStream(input, output);
        } else {
            // Answers for argument callsigns are gathered in one buffer and written with a single
            // flush at the end; a write failure there throws Error and is reported below.
            OutputBuffer lines(output);
            for (const QString &callsign : std::as_const(callsigns))
                if (!callsign.isEmpty() && !batch.resolve(callsign.toStdString(), lines.text()))
                    ++missing;
            lines.flush();
        }
        // One callsign without a prefix is enough for Failed; the count itself is not printed.
        return missing == 0 ? Done : Failed;
    } catch (const Error &error) {
        err << program << ": " << error.message() << '\n';
    } catch (const SQLite::Exception &error) {
        // SQLiteCpp's exception derives from std::runtime_error, so it must be caught before the
        // std::exception handler; it is given the file's name in front, since the engine's text
        // does not name the file.
        err << program << ": " << fileName << ": " << QString::fromUtf8(error.what()) << '\n';
    } catch (const std::exception &error) {
        // Any other standard exception, such as bad_alloc, ends the command with its what() text.
        err << program << ": " << QString::fromUtf8(error.what()) << '\n';
    }
    return Usage; // an error, not a callsign without a prefix
}

// --help or -h and --version are looked for among all arguments before the command name, so
// "lookup K1ABC --help" prints the help and looks nothing up.
int runCommand(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err,
               std::FILE *input, std::FILE *output)
{
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        out << usage();
        return Done;
    }
    if (arguments.contains(u"--version"_s)) {
        // The version text comes from the PREFIXBOOK_VERSION macro, fixed when the program is
        // built.
        out << program << ' ' << QStringLiteral(PREFIXBOOK_VERSION) << '\n';
        return Done;
    }
    if (arguments.isEmpty())
        return usageError(err, u"no command given"_s);
    if (arguments[0] == u"lookup"_s)
        return lookup(arguments.mid(1), programDir, out, err, input, output);
    // resolve and adif write their results only to output, so out is flushed first for the same
    // ordering as in lookup; both take one signature, and the conditional picks which to call.
    if (arguments[0] == u"resolve"_s || arguments[0] == u"adif"_s) {
        out.flush();
        return (arguments[0] == u"resolve"_s ? resolveCommand : adifCommand)(arguments.mid(1), programDir, err,
                                                                             input, output);
    }
    // import, update and info print through out alone and take neither input nor output.
    if (arguments[0] == u"import"_s)
        return runImport(arguments.mid(1), programDir, out, err);
    if (arguments[0] == u"update"_s)
        return runUpdate(arguments.mid(1), programDir, out, err);
    if (arguments[0] == u"info"_s)
        return runInfo(arguments.mid(1), programDir, out, err);
    // Only an exact, case-sensitive command name is accepted: "Lookup" is an unknown command.
    return usageError(err, u"unknown command '%1'"_s.arg(arguments[0]));
}

// Why standard output, through either channel, lost something the command wrote, in the system's
// words; nothing when all of it went out. A full disk may show only here: writes
// are buffered, and the commands print as they go.
std::optional<QString> outputFailure(QTextStream &out, std::FILE *output)
{
    // Flushing first makes a failure of out's last buffered write show in its status.
    out.flush();
    if (out.status() == QTextStream::WriteFailed) {
        // A stream over a device other than a file has no errorString to give, so the system's
        // text for EIO is given instead.
        const auto *device = qobject_cast<const QFileDevice *>(out.device());
        return device ? device->errorString() : QString::fromLocal8Bit(std::strerror(EIO));
    }
    // errno is cleared so that a value left by earlier, unrelated calls is not taken as the cause.
    errno = 0;
    const bool flushed = std::fflush(output) == 0;
    // ferror catches a write that failed before this flush even when the flush itself succeeds.
    if (flushed && !std::ferror(output))
        return std::nullopt;
    // An earlier write that failed leaves the error flag but not always errno.
    return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
}

} // namespace

// Runs the command, then checks that all of standard output went out on both channels. A write
// failure turns Done or Failed into Usage, so a command whose output was lost never reports
// success.
int runCli(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err,
           std::FILE *input, std::FILE *output)
{
    const int exitCode = runCommand(arguments, programDir, out, err, input, output);
    // The check runs after every command, failed ones included, so both channels are always
    // flushed before the exit code is returned.
    const std::optional<QString> failure = outputFailure(out, output);
    // A command that ended in an error has said why already, a failed write included.
    if (!failure || exitCode == Usage)
        return exitCode;
    error(err, u"cannot write the output: %1"_s.arg(*failure));
    return Usage;
}
