// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "Schema.h"
#include "TablePath.h"
#include "TextEscape.h"

#include "Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace CommandLine {

namespace {

// Help and Version stand apart from options(): no command lists them, and parse recognizes --help
// by itself. help() adds both after the other options, while a command's help adds only Help.
const Option Help{u"--help"_s, {}, {}, u"  --help         show this help and exit"_s};
const Option Version{u"--version"_s, {}, {}, u"  --version      show the version and exit"_s};

// Every option, in the help's order: one text for an option whichever command takes it.
const QList<Option> &options()
{
    // Each entry is the name, the value placeholder, the phrase for a missing value and the help
    // text. An empty placeholder marks a flag, which parse refuses when given "=VALUE". This
    // list's order, not a command's, sets the order of options in the help. The list is built
    // once, on the first call.
    static const QList<Option> all{
        {u"--table"_s, u"TABLE"_s, u"a TABLE"_s,
         u"  --table TABLE  the table file (default: DXCC22.db beside this program)"_s},
        {u"--replace"_s, u""_s, u""_s,
         u"  --replace      create the table anew even when the file exists (a file\n"
         "                 without entity numbers takes them from the table it replaces),\n"
         "                 behind a symbolic link, with the old file's owner and mode"_s},
        {u"--dry-run"_s, u""_s, u""_s,
         u"  --dry-run      print what the refresh would change, grouped by entity, and\n"
         "                 write nothing"_s},
        {u"--prune"_s, u""_s, u""_s,
         u"  --prune        remove the rows the country file no longer lists where nothing\n"
         "                 of yours is in them: F7 still the card the import wrote for\n"
         "                 the row's values, every column of your own empty or at its\n"
         "                 default"_s},
        {u"--url"_s, u"URL"_s, u"a URL"_s,
         u"  --url URL      where update gets the country file (default:\n"
         "                 https://www.country-files.com/bigcty/cty.csv); https:// or\n"
         "                 http://, and redirects only to https://"_s},
        {u"--force"_s, u""_s, u""_s,
         u"  --force        let update apply a file that is not newer than the table, and\n"
         "                 import or update one that lists far fewer entities than the\n"
         "                 table holds"_s},
        {u"--if-newer"_s, u""_s, u""_s,
         u"  --if-newer     import: leave an existing table as it is (\"already current\")\n"
         "                 unless the file's version is newer than the table's; a table\n"
         "                 made before every entity had a row gets only the rows of the\n"
         "                 entities listed by exact calls only, and Entities"_s},
        {u"--no-follow"_s, u""_s, u""_s,
         u"  --no-follow    import, update: work only on a regular file at TABLE's own\n"
         "                 name, opened without following a symbolic link, for a table\n"
         "                 in a folder that others may write"_s},
        {u"--timeout"_s, u"S"_s, u"a number of seconds, 1 or more"_s,
         u"  --timeout S    end a download when less than 1 KiB came in S seconds, or\n"
         "                 when it is not done in 10 times S (default: 30, 5 minutes)"_s},
        {u"--format"_s, u"tsv|json"_s, u"tsv or json"_s,
         u"  --format tsv|json  resolve's output: tab-separated (the default) or JSON"_s},
        {u"--overwrite"_s, u""_s, u""_s, u"  --overwrite    adif: replace fields that already have a value"_s},
        {u"--report"_s, u"FILE"_s, u"a FILE"_s,
         u"  --report FILE  adif: where the changes go (default: standard error)"_s},
    };
    return all;
}

// The entry of list with that name, or none.
template<typename Entry>
const Entry *named(const QList<Entry> &list, const QString &name)
{
    // A linear search for the first entry whose name matches exactly, case included. Both lists
    // searched here are function statics, so the returned pointer stays valid for the whole run.
    const auto found = std::find_if(list.begin(), list.end(), [&](const Entry &entry) { return entry.name == name; });
    return found == list.end() ? nullptr : &*found;
}

QString usageLines(const Command &command, const QString &first)
{
    // first is either "Usage: " or seven spaces of the same width, so every command's line lines
    // up under the first one.
    return first + program + u' ' + command.usage + u'\n';
}

} // namespace

const QList<Command> &commands()
{
    // Each entry is the name, the usage, the option names it takes and its description. An option
    // name must also appear in options(): parse refuses any other as unknown, and help(command)
    // shows only those it finds there.
    static const QList<Command> all{
        {u"import"_s,
         u"import [--replace] [--dry-run] [--prune] [--force] [--if-newer]\n"
         "                             [--no-follow] COUNTRY-FILE [TABLE]"_s,
         {u"--replace"_s, u"--dry-run"_s, u"--prune"_s, u"--force"_s, u"--if-newer"_s, u"--no-follow"_s},
         u"import   Reads a Big CTY country file, cty.csv or cty.dat, into a table file:\n"
         "         one row of the prefix table for each prefix, with its entity, DXCC\n"
         "         number, continent, zones, position, time offset and a readable card in\n"
         "         the memo F7, and one row of the table ExactCalls for each exact\n"
         "         callsign (\"=CALL\"), with its own zones and position. TABLE is the\n"
         "         table's file (\".db\" is added when missing), which holds the table named\n"
         "         after the file: DXCC22.db holds DXCC22; without it, DXCC22.db beside\n"
         "         this program. A missing file is created. An existing table is refreshed\n"
         "         in one transaction: rows are matched by prefix (or callsign) without\n"
         "         regard to case; new ones are added; the country file's fields of\n"
         "         existing rows are updated, and their card in F7 while it is the card of\n"
         "         their old values, while notes of your own in F7 and columns of your own\n"
         "         stay as they are; a file without entity numbers (cty.dat) takes each\n"
         "         entity's number from the table; rows the file no longer lists are kept.\n"
         "         A file listing far fewer entities than the table is refused as cut off\n"
         "         unless --force; one older than the table's is imported with a line\n"
         "         saying so. It prints a line of counts, \"prefixes: added N, updated N,\n"
         "         kept N, removed N, unchanged N; exact calls: ...; entities: added N,\n"
         "         renamed N, no longer listed N\"."_s},
        {u"update"_s,
         u"update [--table TABLE] [--url URL] [--dry-run] [--force]\n"
         "                             [--prune] [--timeout S] [--no-follow]"_s,
         {u"--table"_s, u"--url"_s, u"--dry-run"_s, u"--force"_s, u"--prune"_s, u"--timeout"_s, u"--no-follow"_s},
         u"update   Downloads the current country file and refreshes the table as import\n"
         "         does. The download is checked whole before anything is written: it must\n"
         "         be a country file with a version marker (=VERyyyymmdd). A file of the\n"
         "         table's own version changes nothing (\"already current\"); an older one\n"
         "         is refused (exit code 2) unless --force. After any failure the table is\n"
         "         byte for byte as it was, and the message says so, with the table's\n"
         "         version. Exit code 0 when refreshed or current, 2 on a failure."_s},
        {u"info"_s,
         u"info [TABLE]"_s,
         {},
         u"info     Prints where the table's rows came from (the country file's version,\n"
         "         its path or URL and when it was imported, or \"unknown\"), the numbers of\n"
         "         prefixes, exact callsigns and entities, how many rows are yours (rows\n"
         "         you added or changed, not as an import wrote them) and how many\n"
         "         entities have rows without a DXCC number (a cty.dat carries none)."_s},
        {u"lookup"_s,
         u"lookup [--table TABLE] [CALL ...]"_s,
         {u"--table"_s},
         u"lookup   Answers each CALL, or each line of standard input when no CALL is\n"
         "         given, exactly as the window's search does, and prints one\n"
         "         tab-separated line for each: the callsign as given, then the found\n"
         "         row's fields in table order, or the callsign and \"not found\". On a\n"
         "         table that holds the country file's exact calls (one that import or\n"
         "         update wrote), the country file's rules decide as in resolve for an\n"
         "         exact call and a call with slashes: the row shown is the deciding\n"
         "         prefix's, or the entity's own row, and one more field says why when\n"
         "         the longest prefix of the text would have given another row (\"Bouvet:\n"
         "         3Y0J - an exact call of the country file\", in the window's Russian).\n"
         "         A maritime or aeronautical mobile (/MM, /AM), or an entity the table\n"
         "         has no row of, gets the callsign and the window's message instead. A\n"
         "         plain call that is no exact call, and every call on a table without\n"
         "         exact calls, gets the row of its longest prefix, nine characters at\n"
         "         most. Line breaks, tabs, backslashes and NUL written as \\n, \\r, \\t,\n"
         "         \\\\ and \\0, other control characters as \\xHH (ESC as \\x1b). Blank\n"
         "         lines are skipped. As in the window, the keys tried for a text longer\n"
         "         than 24 characters keep its tail (the first nine characters, then\n"
         "         those from the 25th on), so the prefix found need not begin the text;\n"
         "         resolve tells the entity of such calls. Exit code 0 when every call\n"
         "         found a row, 1 when some did not, 2 on an error."_s},
        {u"resolve"_s,
         u"resolve [--table TABLE] [--format tsv|json] [CALL ...]"_s,
         {u"--table"_s, u"--format"_s},
         u"resolve  Tells the entity of each CALL, or of each line of standard input, as\n"
         "         loggers count it by the Big CTY rules: the whole call as an exact call\n"
         "         of the table file; /MM and /AM as maritime and aeronautical mobile\n"
         "         (DXCC 0); /P, /M, /QRP and other operating suffixes dropped; W8TN/KH8S\n"
         "         as the exact call KH8S/W8TN; W1ABC/4 in call area 4 (or as W1ABC when\n"
         "         no prefix begins W4ABC); DL/W1ABC and W1AW/KH6 where the prefix part\n"
         "         says; otherwise the longest prefix of the call. One line each: call,\n"
         "         rule (exact, prefix, maritime, aeronautical, invalid, not found),\n"
         "         match, country, dxcc, continent, cq, itu, lat, lon, utc; tab-separated,\n"
         "         or with --format json one JSON object a line. Exit code 0 when every\n"
         "         call resolved, 1 when some did not, 2 on an error."_s},
        {u"adif"_s,
         u"adif [--table TABLE] [--overwrite] [--report FILE]\n"
         "                           [IN [OUT]]"_s,
         {u"--table"_s, u"--overwrite"_s, u"--report"_s},
         u"adif     Fills in DXCC, COUNTRY, CQZ, ITUZ and CONT of every record of an ADIF\n"
         "         log (ADI) from its CALL, by the rules of resolve: IN, or standard\n"
         "         input, to OUT, or standard output; OUT may be IN, replaced whole. Only\n"
         "         empty or missing fields are filled; --overwrite replaces the others too\n"
         "         and reports each change, to standard error or the --report FILE, as it\n"
         "         reports unresolved records and records that say two things. Everything\n"
         "         else comes out byte for byte, and a LoTW report's <APP_LoTW_EOF> or a\n"
         "         Ctrl+Z ends the data. A malformed log stops with its record and byte\n"
         "         offset, and nothing is written unless the whole log went through; an\n"
         "         interrupted run leaves every file as it was. A summary line ends the\n"
         "         run. Exit code 0 when every record was filled, 1 when some call did not\n"
         "         resolve or the table has no DXCC number for it, 2 on an error."_s},
    };
    return all;
}

const Command *command(const QString &name)
{
    // Returns nullptr for a name no command has, which runCommand reports as an unknown command.
    return named(commands(), name);
}

QString help()
{
    QString text;
    // text is empty only on the first pass, so only the first usage line starts with "Usage: ".
    for (const Command &command : commands())
        text += usageLines(command, text.isEmpty() ? u"Usage: "_s : u"       "_s);
    text += u"       %1 --help | --version\n"_s.arg(program);
    // Each description follows a blank line.
    for (const Command &command : commands())
        text += u'\n' + command.description + u'\n';
    text += u"\nOptions:\n"_s;
    // Every option is listed, whichever command takes it.
    for (const Option &option : options())
        text += option.help + u'\n';
    return text + Help.help + u'\n' + Version.help + u'\n';
}

QString help(const Command &command)
{
    // A command's help shows the options it takes, in options() order, then --help. --version is
    // none of its options and is left out.
    QString text = usageLines(command, u"Usage: "_s) + u'\n' + command.description + u"\n\nOptions:\n"_s;
    for (const Option &option : options())
        if (command.options.contains(option.name))
            text += option.help + u'\n';
    return text + Help.help + u'\n';
}

std::optional<Arguments> parse(const Command &command, const QStringList &arguments, QTextStream &err)
{
    // Options and operands may come in any order. The result keeps the operands in the order
    // given, and flags with an empty value.
    Arguments parsed;
    bool options = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // An operand is anything not starting with '-', a lone "-" for a standard stream, and
        // every argument after "--". For example, ["--table", "x.db", "--", "-k"] gives the option
        // --table x.db and the operand "-k".
        if (!options || argument == u"-"_s || !argument.startsWith(u'-')) {
            parsed.operands << argument;
            continue;
        }
        // "--" itself is dropped; it only ends option parsing.
        if (argument == u"--"_s) {
            options = false;
            continue;
        }
        // --help and -h only set the flag. The remaining arguments are still parsed, so an unknown
        // option after them still fails with a usage error.
        if (argument == Help.name || argument == u"-h"_s) {
            parsed.help = true;
            continue;
        }
        // "--name=VALUE" names the option before its '='.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        // An option must be both among the command's names and in options(): --url given to lookup
        // is an unknown option.
        const Option *taken = command.options.contains(name) ? named(CommandLine::options(), name) : nullptr;
        // A flag given a value is refused with the whole argument shown: --force=yes gives
        // "unknown option '--force=yes'".
        if (!taken || (taken->value.isEmpty() && equals >= 0)) {
            usageError(err, u"unknown option '%1'"_s.arg(argument));
            return std::nullopt;
        }
        QString value;
        if (!taken->value.isEmpty()) {
            // The value comes after '=' or is the next argument, which is then consumed whatever
            // it starts with: "--table --report" takes "--report" as TABLE. An empty value, from
            // "--table=" or from no argument left, is an error naming what is needed, as in
            // "--table needs a TABLE".
            value = equals >= 0 ? argument.mid(equals + 1) : ++i < arguments.size() ? arguments[i] : QString();
            if (value.isEmpty()) {
                usageError(err, u"%1 needs %2"_s.arg(name, taken->needs));
                return std::nullopt;
            }
        }
        parsed.options.insert(name, value);
    }
    return parsed;
}

namespace {

// A message names files and carries values of the table: no escape sequence of theirs reaches the
// terminal (appendControlsEscaped).
QString visible(const QString &text)
{
    // Every message printed by usageError and error passes through here. A file name or table
    // value carrying control characters therefore reaches the terminal escaped.
    return QString::fromStdString(controlsEscaped(text.toStdString(), "\n"));
}

} // namespace

int usageError(QTextStream &err, const QString &what)
{
    // Prints the message and a pointer to --help, and returns Usage so a caller can return it
    // directly as its exit code.
    err << program << ": " << visible(what) << '\n' << u"Try '%1 --help'."_s.arg(program) << '\n';
    return Usage;
}

void error(QTextStream &err, const QString &what)
{
    // Uses the same prefix and escaping as usageError, without the help hint. The caller chooses
    // the exit code, as adifCommand returns Failed.
    err << program << ": " << visible(what) << '\n';
}

QString fileArgument(const QString &name)
{
    // Qt decodes bytes that are not valid UTF-8 as U+FFFD, which loses the original bytes. A name
    // holding that character is therefore refused before any file is touched.
    if (name.contains(QChar::ReplacementCharacter))
        throw Error(u"%1: the name is not UTF-8 (shown with U+FFFD); file names are read as UTF-8: rename the "
                    "file, e.g. with convmv"_s.arg(name));
    // The name is returned unchanged, so the check can wrap an argument where it is used; callers
    // may also ignore the result.
    return name;
}

QString tableFile(const QString &argument, const QString &programDir)
{
    // Without --table, the default file beside the program is taken, without the checks below.
    if (argument.isEmpty())
        return QDir(programDir).filePath(Schema::FileName);
    fileArgument(argument);
    // QFileInfo's suffix is what follows the last dot of the file name. "x.DB" passes because the
    // comparison ignores case, while "my.table" and "log.txt" are refused; a name with no dot has
    // an empty suffix and passes.
    const QString suffix = QFileInfo(argument).suffix();
    if (!suffix.isEmpty() && suffix.compare(u"db"_s, Qt::CaseInsensitive) != 0)
        throw Error(u"%1: not a table file: a table file's name ends in .db"_s.arg(argument));
    // From here on the name is the one fileNameFor gives, which is also what this function
    // returns.
    const QString fileName = TablePath::fileNameFor(argument);
    // The file's own table would be one of those beside it, or one of SQLite's.
    const QString name = TablePath::tableNameIn(fileName);
    // A file whose table would share a name with one of the tables it holds, or with SQLite's
    // reserved prefix, is refused, with case ignored: any name beginning with sqlite_ in any case
    // fails the last test.
    if (name.compare(Schema::ExactCallTable, Qt::CaseInsensitive) == 0
        || name.compare(Schema::EntityTable, Qt::CaseInsensitive) == 0
        || name.compare(Schema::SourceTable, Qt::CaseInsensitive) == 0
        || name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
        throw Error(u"%1: a table file may not be named after the tables it holds (%2, %3, %4) nor as SQLite's "
                    "own (sqlite_...); name it after its prefix table, as DXCC22.db"_s.arg(
                        fileName, Schema::ExactCallTable, Schema::EntityTable, Schema::SourceTable));
    return fileName;
}

} // namespace CommandLine
