// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// What every command of prefixbook-cli shares: its exit codes, its options and their parsing, its
// help, its way of saying a usage error, and where the default table lies.
namespace CommandLine {

// The exit codes as the help and README give them, one for each kind of end whatever the command:
// 1 says only that some input got no answer, 2 any error. Several meanings share 2; each has its
// name so that a command says which it means.
enum ExitCode {
    Done = 0,
    Unanswered = 1, // lookup, resolve, adif: some input got no answer
    Failed = 2,     // any command: an error (the table, the country file, the input or the output)
    Usage = 2,      // the command line is wrong
    Refused = 2,    // update: the country file is older than the table's, and not forced
    OutputLost = 2, // any command: standard output did not take what it wrote
    Unexpected = 2, // any command: a failure none of them foresaw
};

inline const QString program = QStringLiteral("prefixbook-cli");

// An option: "--name" alone, or "--name VALUE" / "--name=VALUE" when it takes a value.
struct Option
{
    QString name;  // "--table"
    QString value; // "TABLE"; empty for an option without one
    QString needs; // what a missing value says: "--table needs a TABLE"
    QString help;  // its lines of the help, the name's column included
};

// A command: its usage, the options it takes and its part of the help.
struct Command
{
    QString name;
    QString usage;       // after "prefixbook-cli ", continuation lines indented in place
    QStringList options; // the names of the options it takes
    QString description; // its paragraph of the help
};

// The commands, in the help's order.
const QList<Command> &commands();
const Command *command(const QString &name);

// The whole help ("prefixbook-cli --help"), and one command's ("prefixbook-cli COMMAND --help").
QString help();
QString help(const Command &command);

// A command's arguments, parsed by its table: options anywhere before "--", "-" an operand.
struct Arguments
{
    QStringList operands;
    QHash<QString, QString> options; // by name; the value, empty for an option without one
    bool help = false;               // --help or -h
    bool has(const QString &name) const { return options.contains(name); }
    QString value(const QString &name) const { return options.value(name); }
};

// The arguments after the command's name; none after a usage error said on err (an unknown
// option, a missing value).
std::optional<Arguments> parse(const Command &command, const QStringList &arguments, QTextStream &err);

// "prefixbook-cli: WHAT" and "Try 'prefixbook-cli --help'."; returns Usage.
int usageError(QTextStream &err, const QString &what);

// "prefixbook-cli: WHAT"
void error(QTextStream &err, const QString &what);

// A file named on the command line, as given. Throws Error for a name that was not UTF-8: the
// system's bytes are read as UTF-8 and what is none becomes U+FFFD, so that such a name would be
// another file's, a file not found or one written under another name.
QString fileArgument(const QString &name);

// The table file a TABLE argument names (".db" added when missing), or DXCC22.db in programDir.
// Throws Error for a name that ends in another suffix (base.adi, cty.csv): that names a file of
// another kind, which a table must not be made beside or written over; for a file named after the
// tables it holds (ExactCalls.db, CountryFileSource.db) or as SQLite's own (sqlite_*.db), whose
// table could not be made; and for a name that was not UTF-8 (fileArgument).
QString tableFile(const QString &argument, const QString &programDir);

} // namespace CommandLine
