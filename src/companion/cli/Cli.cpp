// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "Commands.h"
#include "CommandLine.h"
#include "Error.h"
#include "TextOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <QHash>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

int runCommand(const QStringList &arguments, const QString &programDir, TextOutput &out, QTextStream &err,
               std::FILE *input, std::FILE *output)
{
    if (arguments.isEmpty())
        return usageError(err, u"no command given"_s);
    if (arguments[0] == u"--help"_s || arguments[0] == u"-h"_s) {
        out << help();
        return Done;
    }
    if (arguments[0] == u"--version"_s) {
        out << program << ' ' << QStringLiteral(PREFIXBOOK_VERSION) << '\n';
        return Done;
    }
    const Command *command = CommandLine::command(arguments[0]);
    if (!command)
        return usageError(err, u"unknown command '%1'"_s.arg(arguments[0]));
    const std::optional<Arguments> parsed = parse(*command, arguments.mid(1), err);
    if (!parsed)
        return Usage;
    if (parsed->help) {
        out << help(*command);
        return Done;
    }
    static const QHash<QString, int (*)(const CommandContext &)> run{
        {u"import"_s, importCommand}, {u"update"_s, updateCommand},   {u"info"_s, infoCommand},
        {u"lookup"_s, lookupCommand}, {u"resolve"_s, resolveCommand}, {u"adif"_s, adifCommand},
    };
    try {
        return run.value(command->name)(CommandContext{*parsed, programDir, out, err, input, output});
    } catch (const Error &e) {
        // Found before the command began its work: a TABLE that names no table file.
        error(err, e.message());
        return Failed;
    }
}

// Why standard output lost something the command wrote, in the system's words; nothing when all
// of it went out. A full disk may show only here: writes are buffered, and the commands print as
// they go.
std::optional<QString> outputFailure(const TextOutput &text, std::FILE *output)
{
    if (text.error() != 0)
        return QString::fromLocal8Bit(std::strerror(text.error()));
    errno = 0;
    const bool flushed = std::fflush(output) == 0;
    if (flushed && !std::ferror(output))
        return std::nullopt;
    // An earlier write that failed leaves the error flag but not always errno.
    return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
}

} // namespace

int runCli(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input,
           std::FILE *output)
{
    TextOutput out(output);
    const int exitCode = runCommand(arguments, programDir, out, err, input, output);
    const std::optional<QString> failure = outputFailure(out, output);
    // A command that ended with this code has said why already, a failed write included.
    if (!failure || exitCode == OutputLost)
        return exitCode;
    error(err, u"cannot write the output: %1"_s.arg(*failure));
    return OutputLost;
}
