// SPDX-License-Identifier: MIT
#include "Cli.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program path itself, so runCli sees only the words after it, and it gets
    // the program's folder to look for the default table.
    return runCli(app.arguments().mid(1), QCoreApplication::applicationDirPath(), out, err);
}
