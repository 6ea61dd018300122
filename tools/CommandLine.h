// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What the commands of prefixbook-cli share: exit codes, messages, options.
namespace CommandLine {

enum ExitCode { Done = 0, Failed = 1, Usage = 2 };

inline const QString program = QStringLiteral("prefixbook-cli");

// "prefixbook-cli: WHAT" and a pointer to --help; returns Usage.
int usageError(QTextStream &err, const QString &what);

// "prefixbook-cli: MESSAGE".
void reportError(QTextStream &err, const QString &message);

// An option with a value, "--name VALUE" or "--name=VALUE", at arguments[i]: true when it is
// that option, with i moved past its value. A missing value leaves value empty.
bool takeOption(const QStringList &arguments, qsizetype &i, const QString &name, QString &value);

// The table file --table names, or the default table beside the program.
QString defaultTable(const QString &programDir);

} // namespace CommandLine
