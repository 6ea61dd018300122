// SPDX-License-Identifier: MIT
#include "TableRules.h"

#include "CallRules.h"
#include "Table.h"

TableRules::TableRules(Table *table) : QObject(table), m_table(table)
{
    // An edit can add, change or remove a prefix: the rules are read again at the next search.
    connect(table, &Table::committed, this, [this] { m_current = false; });
    connect(table, &Table::rowsReset, this, [this] { m_current = false; });
}

TableRules::~TableRules()
{
    if (m_loading.valid())
        m_loading.wait();
}

void TableRules::load()
{
    if (m_loading.valid())
        m_loading.wait();
    m_loading = std::async(std::launch::async, [file = m_table->fileName()] { return CallRules::read(file); });
    m_current = true;
}

const CallRules *TableRules::rules()
{
    // A table that did not open answers with its own error, at the search's first step.
    if (!m_table->isActive())
        return nullptr;
    if (m_loading.valid()) {
        std::future<std::unique_ptr<CallRules>> loading = std::move(m_loading);
        try {
            m_rules = loading.get();
        } catch (...) {
            m_current = false; // read again at the next search
            throw;
        }
    }
    if (!m_current) {
        m_rules = CallRules::read(m_table->fileName());
        m_current = true;
    }
    return m_rules.get();
}
