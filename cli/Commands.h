// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

class QTextStream;

// The commands of prefixbook-cli beyond import and lookup, each given its arguments after the
// command's name; each returns the exit code.

// resolve [--table TABLE] [--format tsv|json] [CALL ...]
int resolveCommand(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input,
                   std::FILE *output);

// adif [--table TABLE] [--overwrite] [--report FILE] [IN [OUT]]
int adifCommand(const QStringList &arguments, const QString &programDir, QTextStream &err, std::FILE *input,
                std::FILE *output);
