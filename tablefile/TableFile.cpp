// SPDX-License-Identifier: MIT
#include "TableFile.h"

#include "Error.h"
#include "Schema.h"
#include "SqlIdentifier.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace TableFile {

SQLite::Database open(const QString &fileName, int flags)
{
    const QFileInfo file(fileName);
    if (file.isDir())
        throw Error(u"%1: a folder, not a table file"_s.arg(fileName));
    if (!file.isFile()) {
        // "base.adi" became "base.adi.db"; "mine" the folder "mine.db".
        const QFileInfo given(fileName.endsWith(u".db"_s, Qt::CaseInsensitive) ? fileName.chopped(3) : QString());
        if (given.isDir())
            throw Error(u"%1: a folder, not a table file"_s.arg(given.filePath()));
        if (given.isFile() && !given.suffix().isEmpty())
            throw Error(u"%1: no such table file; %2 is none: a table file's name ends in .db"_s.arg(
                fileName, given.filePath()));
        throw Error(u"%1: no such table file"_s.arg(fileName));
    }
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
        throw noTableError(fileName);
}

Error noTableError(const QString &fileName)
{
    return Error(u"%1: the file holds no table %2: a table file holds the table named after the file"_s.arg(
        fileName, tableName(fileName)));
}

EntityCount entityCount(SQLite::Database &db, const QString &fileName)
{
    EntityCount count;
    const auto has = [&](const QString &table, const QString &field) {
        SQLite::Statement column(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
        column.bind(1, table.toStdString());
        column.bind(2, field.toStdString());
        return column.executeStep();
    };
    for (const QString &table : {tableName(fileName), Schema::ExactCallTable}) {
        if (!has(table, Schema::Field::Country))
            continue;
        const QString dxcc = has(table, Schema::Field::Dxcc) ? quotedIdentifier(Schema::Field::Dxcc) : u"NULL"_s;
        SQLite::Statement rows(db, u"SELECT %1, %2 IS NOT NULL FROM %3"_s
                                       .arg(quotedIdentifier(Schema::Field::Country), dxcc, quotedIdentifier(table))
                                       .toStdString());
        while (rows.executeStep()) {
            const SQLite::Column country = rows.getColumn(0);
            count.add(country.isNull() ? QString() : QString::fromUtf8(country.getText()), rows.getColumn(1).getInt());
        }
    }
    return count;
}

QString realFile(const QString &fileName)
{
    QFileInfo file(fileName);
    if (!file.isSymLink())
        return fileName;
    for (int links = 0; file.isSymLink() && links < 40; ++links) // 40: the kernel's own limit
        file.setFile(file.symLinkTarget());
    return file.absoluteFilePath();
}

QString tableName(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

} // namespace TableFile
