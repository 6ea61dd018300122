// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// prefixbook-cli import [--replace] [--dry-run] [--prune] COUNTRY-FILE [TABLE]: the arguments after
// "import"; returns the exit code.
int runImport(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err);
