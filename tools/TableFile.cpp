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
    if (!QFileInfo(fileName).isFile())
        throw Error(u"%1: no such table file"_s.arg(fileName));
    return SQLite::Database(QFile::encodeName(fileName).toStdString(), flags, 5000);
}

Tables read(SQLite::Database &db, const QString &fileName)
{
    const QString table = tableName(fileName);
    Tables tables{StoredTable::read(db, fileName, table, Schema::Field::Prefix),
                  StoredTable::read(db, fileName, Schema::ExactCallTable, Schema::ExactCallField::Call)};
    if (!tables.prefixes.exists())
        throw Error(u"%1: the file holds no table %2"_s.arg(fileName, table));
    return tables;
}

QString tableName(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

} // namespace TableFile
