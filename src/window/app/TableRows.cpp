// SPDX-License-Identifier: MIT
#include "TableRows.h"

#include "Schema.h"
#include "Table.h"

int TableRows::find(const QString &key)
{
    return m_table.findRow(Schema::Field::Prefix, key, true);
}

QString TableRows::text(int row, const QString &field)
{
    // A field the table lacks (negative index) gives an empty string; no value is read.
    const int index = m_table.fieldIndex(field);
    return index < 0 ? QString() : m_table.valueAt(row, index).toString();
}

int TableRows::firstOf(const QString &country)
{
    // A table without a country column answers -1 without calling findRow.
    return m_table.fieldIndex(Schema::Field::Country) < 0 ? -1
                                                          : m_table.findRow(Schema::Field::Country, country, false);
}
