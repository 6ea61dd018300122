// SPDX-License-Identifier: MIT
#pragma once

#include "CallAnswer.h"

class Table;

// The window's dataset as the callsign search asks it: nothing moves until the answer is shown.
class TableRows : public PrefixRows
{
public:
    explicit TableRows(Table &table) : m_table(table) {}
    int find(const QString &key) override;
    QString text(int row, const QString &field) override;
    int firstOf(const QString &country) override;

private:
    Table &m_table;
};
