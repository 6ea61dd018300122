// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

class QTextStream;

// prefixbook-cli: arguments without the program's name; programDir is where the default table
// lies. Returns the exit code (CommandLine::ExitCode): 0 done, 1 some input got no answer (lookup,
// resolve, adif), 2 an error or a wrong usage (any command).
// Everything a command prints goes into output, text and batch lines alike, messages into err.
// output is flushed at the end: a write that failed there, or earlier, is an error (2),
// "prefixbook-cli: cannot write the output: REASON".
int runCli(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input = stdin,
           std::FILE *output = stdout);
