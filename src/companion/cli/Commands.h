// SPDX-License-Identifier: MIT
#pragma once

#include "CommandLine.h"
#include "TextOutput.h"

#include <QString>

#include <cstdio>

class QTextStream;

// What a command of prefixbook-cli is given: its arguments, parsed by its table, where the
// default table lies, and the program's channels: input and output, out for text into output, err
// for messages.
struct CommandContext
{
    const CommandLine::Arguments &arguments;
    QString programDir;
    TextOutput &out;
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
