// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The SQL text that reads and changes a table's rows, spelled once for both programs: the table
// and its columns as the table spells them, each quoted (quotedIdentifier); each value is a
// parameter, bound in the order of columns.
namespace TableSql {

// The key every row of an ordinary table has, the rowid, as a key column of the statements below.
inline const QString RowId = QStringLiteral("rowid");

// "column1", "column2", ...
QString columns(const QStringList &columns);

// SELECT columns... FROM table
QString select(const QString &table, const QStringList &columns);

// SELECT columns... FROM table WHERE keyColumn = ?
QString selectRow(const QString &table, const QStringList &columns, const QString &keyColumn);

// INSERT INTO table (columns...) VALUES (?, ...); without columns, INSERT INTO table DEFAULT VALUES.
QString insert(const QString &table, const QStringList &columns);

// UPDATE table SET column1 = ?1, ... WHERE keyColumn = ?N+1, the key compared by its column's
// own collation.
QString update(const QString &table, const QStringList &columns, const QString &keyColumn);

// DELETE FROM table WHERE keyColumn = ?
QString remove(const QString &table, const QString &keyColumn);

} // namespace TableSql
