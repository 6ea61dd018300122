// SPDX-License-Identifier: MIT
#pragma once

#include "Cli.h"
#include "FileContents.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

// prefixbook-cli run in the test's process, with standard input from memory and standard output
// and error caught.
struct CliRun
{
    int exitCode = -1;
    QByteArray output; // standard output, as bytes
    QString out;       // the same, as text
    QString err;

    explicit CliRun(const QStringList &arguments, const QByteArray &input = {}, const QString &programDir = {})
    {
        QByteArray inputCopy = input;
        std::FILE *in = inputCopy.isEmpty() ? std::fopen("/dev/null", "r")
                                            : fmemopen(inputCopy.data(), size_t(inputCopy.size()), "r");
        run(arguments, in, programDir);
        std::fclose(in);
    }
    // Standard input from an open file (a redirection from a file, not a pipe), and standard output
    // to one when given (output then stays empty).
    CliRun(const QStringList &arguments, std::FILE *in, std::FILE *out = nullptr) { run(arguments, in, {}, out); }

private:
    void run(const QStringList &arguments, std::FILE *in, const QString &programDir, std::FILE *outFile = nullptr)
    {
        char *outBuffer = nullptr;
        size_t outSize = 0;
        std::FILE *standardOutput = outFile ? outFile : open_memstream(&outBuffer, &outSize);
        QTextStream errorStream(&err);
        exitCode = runCli(arguments, programDir, errorStream, in, standardOutput);
        errorStream.flush();
        if (outFile)
            return;
        std::fclose(standardOutput);
        output = QByteArray(outBuffer, qsizetype(outSize));
        out = QString::fromUtf8(output);
        std::free(outBuffer);
    }
};

// A command that reads no standard input, run in the test's process.
inline CliRun runCliCommand(const QStringList &arguments, const QString &programDir = QString())
{
    return CliRun(arguments, {}, programDir);
}
