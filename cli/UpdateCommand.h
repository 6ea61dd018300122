// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The country file established loggers fetch.
inline const QString DefaultCountryFileUrl = QStringLiteral("https://www.country-files.com/bigcty/cty.csv");

// prefixbook-cli update [--table TABLE] [--url URL] [--dry-run] [--force] [--prune] [--timeout S]:
// the arguments after "update"; returns the exit code.
int runUpdate(const QStringList &arguments, const QString &programDir, QTextStream &out, QTextStream &err);
