// SPDX-License-Identifier: MIT
#include "Cli.h"
#include "CommandLine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    try {
        return runCli(app.arguments().mid(1), QCoreApplication::applicationDirPath(), err);
    } catch (const std::exception &e) {
        // A failure no command foresaw still ends in one line, not in std::terminate's abort.
        CommandLine::error(err, QString::fromUtf8(e.what()).simplified());
    } catch (...) {
        CommandLine::error(err, QStringLiteral("an unexpected failure"));
    }
    err.flush();
    return CommandLine::Unexpected;
}
