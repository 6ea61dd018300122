// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "Schema.h"
#include "Table.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace CommandLine {

int usageError(QTextStream &err, const QString &what)
{
    // The second line names the program through program as well, so both lines agree; callers
    // return the result directly as their exit code.
    err << program << ": " << what << '\n' << u"Try '%1 --help'."_s.arg(program) << '\n';
    return Usage;
}

void error(QTextStream &err, const QString &what)
{
    err << program << ": " << what << '\n';
}

QString tableFile(const QString &argument, const QString &programDir)
{
    // An empty argument, as operands.value(1) gives when there is no second operand, picks
    // Schema::FileName in programDir; any other name goes through Table::fileNameFor.
    return argument.isEmpty() ? QDir(programDir).filePath(Schema::FileName) : Table::fileNameFor(argument);
}

bool takeOption(const QStringList &arguments, qsizetype &i, const QString &name, QString &value)
{
    const QString &argument = arguments[i];
    if (argument == name) {
        // With the option last, ++i reaches arguments.size() and value is empty, so the caller's
        // loop ends and its empty check reports the missing value.
        value = ++i < arguments.size() ? arguments[i] : QString();
        return true;
    }
    // "--name=" with nothing after also gives an empty value; "--namex" does not match, since the
    // '=' is required.
    if (argument.startsWith(name + u'=')) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    return false;
}

} // namespace CommandLine
