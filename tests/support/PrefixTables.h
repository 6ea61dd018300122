// SPDX-License-Identifier: MIT
#pragma once

#include "Schema.h"
#include "SqlIdentifier.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QList>
#include <QStringList>
#include <QVariant>

// The tests' one builder of prefix tables: the program's own table as Schema makes it, and rows
// written into it. A test of odd tables creates its own table and may still fill it here.
namespace PrefixTables {

// Each row: the values of the fields named with it, in their order; a null value is NULL.
using Rows = QList<QVariantList>;

// Creates the program's prefix table in db.
inline void create(SQLite::Database &db)
{
    db.exec(Schema::createPrefixTable(Schema::TableName).toStdString());
}

// Writes rows into the prefix table of db, whatever fields it has, in one transaction.
inline void insert(SQLite::Database &db, const QStringList &fields, const Rows &rows)
{
    QStringList names, parameters;
    for (const QString &field : fields) {
        names << quotedIdentifier(field);
        parameters << QStringLiteral("?");
    }
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(quotedIdentifier(Schema::TableName), names.join(u", "), parameters.join(u", "))
                                 .toStdString());
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &value = row[i];
            if (value.isNull())
                insert.bind(i + 1);
            else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                insert.bind(i + 1, int64_t(value.toLongLong()));
            else if (value.typeId() == QMetaType::Double)
                insert.bind(i + 1, value.toDouble());
            else
                insert.bind(i + 1, value.toString().toStdString());
        }
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// Creates the table file at path holding the program's prefix table with rows.
inline void write(const QString &path, const QStringList &fields = {}, const Rows &rows = {})
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    create(db);
    if (!rows.isEmpty())
        insert(db, fields, rows);
}

} // namespace PrefixTables
