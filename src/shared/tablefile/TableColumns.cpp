// SPDX-License-Identifier: MIT
#include "TableColumns.h"

#include "SqlValue.h"

#include <SQLiteCpp/SQLiteCpp.h>

using namespace Qt::Literals::StringLiterals;

// The text reads "FILE: the table NAME has no field KEY", with the three arguments filled in that
// order.
MissingKeyField::MissingKeyField(const QString &fileName, const QString &table, const QString &keyField)
    : Error(u"%1: the table %2 has no field %3"_s.arg(fileName, table, keyField))
{}

TableColumns TableColumns::read(SQLite::Database &db, const QString &table)
{
    TableColumns columns;
    columns.m_table = table;
    if (storedTableName(db, table).isEmpty())
        return columns; // nor the columns of a view, whose reading would run what it says
    SQLite::Statement info(db, "SELECT name, dflt_value FROM pragma_table_info(?)");
    // The table name is bound as a parameter, not spliced into the SQL, so a name holding quotes
    // needs no escaping.
    info.bind(1, utf8(table));
    while (info.executeStep()) {
        const QString name = QString::fromUtf8(info.getColumn(0).getText());
        columns.m_names << name;
        columns.m_defaults << columnValue(info.getColumn(1));
        // The key is upper-cased so that has and column match "call" to "Call". Two names
        // differing only in case keep the later one.
        columns.m_byName.insert(name.toUpper(), name);
    }
    return columns;
}

void TableColumns::requireKey(const QString &fileName, const QString &keyField) const
{
    // This goes through has, so "CALL" satisfies a table whose field is spelled "Call".
    if (!has(keyField))
        throw MissingKeyField(fileName, m_table, keyField);
}
