// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "Schema.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace CommandLine {

// Writes two lines, the message and then the pointer to --help. Unlike reportError, it does not
// flush err.
int usageError(QTextStream &err, const QString &what)
{
    err << program << ": " << what << '\n' << u"Try '%1 --help'."_s.arg(program) << '\n';
    return Usage;
}

void reportError(QTextStream &err, const QString &message)
{
    err << program << ": " << message << '\n';
    err.flush();
}

// On a match, i is left on the value's index, or at arguments.size() when the value is missing, so
// the caller's loop increment steps past it. The "=" form leaves i unchanged. Testing name + '='
// keeps "--tablex" from matching "--table".
bool takeOption(const QStringList &arguments, qsizetype &i, const QString &name, QString &value)
{
    const QString &argument = arguments[i];
    if (argument == name) {
        value = ++i < arguments.size() ? arguments[i] : QString();
        return true;
    }
    if (argument.startsWith(name + u'=')) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    return false;
}

QString defaultTable(const QString &programDir)
{
    return QDir(programDir).filePath(Schema::TableName);
}

} // namespace CommandLine
