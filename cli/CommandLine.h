// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What every command of prefixbook-cli shares: its exit codes, its way of saying a usage error,
// and where the default table lies.
namespace CommandLine {

enum ExitCode { Done = 0, Failed = 1, Usage = 2 };

inline const QString program = QStringLiteral("prefixbook-cli");

// "prefixbook-cli: WHAT" and "Try 'prefixbook-cli --help'."; returns Usage.
int usageError(QTextStream &err, const QString &what);

// "prefixbook-cli: WHAT"
void error(QTextStream &err, const QString &what);

// The table file a TABLE argument names (".db" added when missing), or DXCC22.db in programDir.
QString tableFile(const QString &argument, const QString &programDir);

// An option with a value, "--name VALUE" or "--name=VALUE", at arguments[i]: true when it is
// that option, with i moved past its value. A missing value leaves value empty.
bool takeOption(const QStringList &arguments, qsizetype &i, const QString &name, QString &value);

} // namespace CommandLine
