// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// prefixbook-cli info [TABLE]: the arguments after "info"; returns the exit code.
int runInfo(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err);
