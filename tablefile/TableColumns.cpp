// SPDX-License-Identifier: MIT
#include "TableColumns.h"

#include "SqlValue.h"

#include <SQLiteCpp/SQLiteCpp.h>

TableColumns TableColumns::read(SQLite::Database &db, const QString &table)
{
    TableColumns columns;
    SQLite::Statement info(db, "SELECT name, dflt_value FROM pragma_table_info(?)");
    info.bind(1, utf8(table));
    while (info.executeStep()) {
        const QString name = QString::fromUtf8(info.getColumn(0).getText());
        columns.m_names << name;
        columns.m_defaults << columnValue(info.getColumn(1));
        columns.m_byName.insert(name.toUpper(), name);
    }
    return columns;
}
