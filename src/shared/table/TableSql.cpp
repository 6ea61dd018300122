// SPDX-License-Identifier: MIT
#include "TableSql.h"

#include "SqlIdentifier.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList quoted(const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names << quotedIdentifier(column);
    return names;
}

} // namespace

QString TableSql::insert(const QString &table, const QStringList &columns)
{
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quotedIdentifier(table), quoted(columns).join(u", "_s),
                                                   QStringList(columns.size(), u"?"_s).join(u", "_s));
}

QString TableSql::update(const QString &table, const QStringList &columns, const QString &keyColumn)
{
    QStringList assignments;
    const QStringList names = quoted(columns);
    for (qsizetype i = 0; i < names.size(); ++i)
        assignments << u"%1 = ?%2"_s.arg(names[i]).arg(i + 1);
    return u"UPDATE %1 SET %2 WHERE %3 = ?%4"_s.arg(quotedIdentifier(table), assignments.join(u", "_s),
                                                   quotedIdentifier(keyColumn))
        .arg(columns.size() + 1);
}

QString TableSql::remove(const QString &table, const QString &keyColumn)
{
    return u"DELETE FROM %1 WHERE %2 = ?"_s.arg(quotedIdentifier(table), quotedIdentifier(keyColumn));
}
