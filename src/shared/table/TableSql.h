// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The statements that change a table's rows, with the table and its columns as the table spells
// them; each value is a parameter, bound in the order of columns.
namespace TableSql {

// INSERT INTO table (columns...) VALUES (?, ...)
QString insert(const QString &table, const QStringList &columns);

// UPDATE table SET column1 = ?1, ... WHERE keyColumn = ?N+1, the key compared by its column's
// own collation.
QString update(const QString &table, const QStringList &columns, const QString &keyColumn);

// DELETE FROM table WHERE keyColumn = ?
QString remove(const QString &table, const QString &keyColumn);

} // namespace TableSql
