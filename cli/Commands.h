// SPDX-License-Identifier: MIT
#pragma once

#include "CommandLine.h"

#include <QString>

#include <cstdio>

class QTextStream;

// What a command of prefixbook-cli is given: its arguments, parsed by its table, where the
// default table lies, and the program's channels. Batch commands read input and write output
// directly, for speed; the others write text to out. err takes messages.
struct CommandContext
{
    const CommandLine::Arguments &arguments;
    QString programDir;
    QTextStream &out;
    QTextStream &err;
    std::FILE *input;
    std::FILE *output;
};

// The commands, each returning its exit code.
int importCommand(const CommandContext &context);
int updateCommand(const CommandContext &context);
int infoCommand(const CommandContext &context);
int lookupCommand(const CommandContext &context);
int resolveCommand(const CommandContext &context);
int adifCommand(const CommandContext &context);
