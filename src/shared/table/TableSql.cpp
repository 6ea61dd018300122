// SPDX-License-Identifier: MIT
#include "TableSql.h"

#include "SqlIdentifier.h"

using namespace Qt::Literals::StringLiterals;

QString TableSql::columns(const QStringList &columns)
{
    QStringList names;
    // Each name is quoted on its own, so a name holding a comma or a space stays one column.
    for (const QString &column : columns)
        names << quotedIdentifier(column);
    return names.join(u", "_s);
}

QString TableSql::select(const QString &table, const QStringList &columns)
{
    return u"SELECT %1 FROM %2"_s.arg(TableSql::columns(columns), quotedIdentifier(table));
}

QString TableSql::selectRow(const QString &table, const QStringList &columns, const QString &keyColumn)
{
    // The key column is quoted like the others; its value is the statement's only parameter.
    return u"%1 WHERE %2 = ?"_s.arg(select(table, columns), quotedIdentifier(keyColumn));
}

QString TableSql::insert(const QString &table, const QStringList &columns)
{
    // SQL allows no empty column list, so a row with no values given takes each column's default.
    if (columns.isEmpty())
        return u"INSERT INTO %1 DEFAULT VALUES"_s.arg(quotedIdentifier(table));
    // One "?" per column, in the order of columns: two columns give "VALUES (?, ?)".
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quotedIdentifier(table), TableSql::columns(columns),
                                                    QStringList(columns.size(), u"?"_s).join(u", "_s));
}

QString TableSql::update(const QString &table, const QStringList &columns, const QString &keyColumn)
{
    // Put together in one pass: a "%1" inside a name is no place for the next argument.
    QStringList assignments;
    // Parameters are numbered, so columns "a", "b" give "a" = ?1, "b" = ?2, and the key becomes
    // ?3, always bound last at columns.size() + 1.
    for (qsizetype i = 0; i < columns.size(); ++i)
        assignments << quotedIdentifier(columns[i]) + u" = ?"_s + QString::number(i + 1);
    return u"UPDATE %1 SET %2 WHERE %3 = ?%4"_s.arg(quotedIdentifier(table), assignments.join(u", "_s),
                                                    quotedIdentifier(keyColumn), QString::number(columns.size() + 1));
}

QString TableSql::remove(const QString &table, const QString &keyColumn)
{
    // The key is the only parameter, bound at index 1.
    return u"DELETE FROM %1 WHERE %2 = ?"_s.arg(quotedIdentifier(table), quotedIdentifier(keyColumn));
}
