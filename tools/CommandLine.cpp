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
    err << program << ": " << what << '\n' << u"Try '%1 --help'."_s.arg(program) << '\n';
    return Usage;
}

void error(QTextStream &err, const QString &what)
{
    err << program << ": " << what << '\n';
}

QString tableFile(const QString &argument, const QString &programDir)
{
    return argument.isEmpty() ? QDir(programDir).filePath(Schema::FileName) : Table::fileNameFor(argument);
}

bool optionValue(const QStringList &arguments, qsizetype &i, const QString &name, QString &value, bool &missing)
{
    const QString &argument = arguments[i];
    if (argument.startsWith(name + u'=')) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    if (argument != name)
        return false;
    missing = ++i == arguments.size();
    if (!missing)
        value = arguments[i];
    return true;
}

} // namespace CommandLine
