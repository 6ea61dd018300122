// SPDX-License-Identifier: MIT
#include "TableRules.h"

#include "CallRules.h"
#include "Error.h"
#include "Table.h"

namespace {

// A file whose other tables cannot be read (one made into a view by hand, say) is still the
// window's to show and search: by its prefixes alone, as a table without exact calls.
std::unique_ptr<CallRules> readRules(const QString &fileName)
{
    try {
        return CallRules::read(fileName);
    } catch (const Error &error) {
        qWarning("%s; the search goes by the prefixes alone", qUtf8Printable(error.message()));
        return nullptr;
    }
}

} // namespace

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
    m_loading = std::async(std::launch::async, [file = m_table->fileName()] { return readRules(file); });
    m_current = true;
}

const CallRules *TableRules::rules()
{
    // A table that did not open answers with its own error, at the search's first step.
    if (!m_table->isActive())
        return nullptr;
    if (m_loading.valid()) {
        std::future<std::unique_ptr<CallRules>> loading = std::move(m_loading);
        m_rules = loading.get();
    }
    if (!m_current) {
        m_rules = readRules(m_table->fileName());
        m_current = true;
    }
    return m_rules.get();
}
