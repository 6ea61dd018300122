// SPDX-License-Identifier: MIT
#include "TableFile.h"

#include "Error.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace TableFile {

SQLite::Database open(const QString &fileName, int flags)
{
    // This is checked before SQLite sees the name, so a missing path gets this message rather than
    // SQLite's own error.
    if (!QFileInfo(fileName).isFile())
        throw Error(u"%1: no such table file"_s.arg(fileName));
    // The third argument is SQLite's busy timeout in milliseconds: a locked file is retried for up
    // to five seconds.
    return SQLite::Database(QFile::encodeName(fileName).toStdString(), flags, 5000);
}

Tables read(SQLite::Database &db, const QString &fileName)
{
    requirePrefixTable(db, fileName);
    return Tables{StoredTable::read(db, fileName, tableName(fileName), Schema::Field::Prefix),
                  StoredTable::read(db, fileName, Schema::ExactCallTable, Schema::ExactCallField::Call)};
}

void requirePrefixTable(SQLite::Database &db, const QString &fileName)
{
    const QString table = tableName(fileName);
    SQLite::Statement columns(db, "SELECT count(*) FROM pragma_table_info(?)");
    columns.bind(1, table.toStdString());
    if (!columns.executeStep() || columns.getColumn(0).getInt() == 0)
        throw Error(u"%1: the file holds no table %2"_s.arg(fileName, table));
}

QString tableName(const QString &fileName)
{
    // completeBaseName drops only the last suffix: "DXCC.2022.db" gives "DXCC.2022".
    return QFileInfo(fileName).completeBaseName();
}

} // namespace TableFile
