// SPDX-License-Identifier: MIT
#pragma once

// prefixbook-cli run in the test's own process, and the files its tests write and compare.
#include "Cli.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline CliRun runCliCommand(const QStringList &arguments, const QString &programDir = QString())
{
    CliRun result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.exitCode = runCli(arguments, programDir, out, err);
    out.flush();
    err.flush();
    return result;
}

inline bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
