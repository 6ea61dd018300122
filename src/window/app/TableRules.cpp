// SPDX-License-Identifier: MIT
#include "TableRules.h"

#include "CallRules.h"
#include "Error.h"
#include "Table.h"
#include "TablePath.h"

#include <optional>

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

// The reading a RulesPreload started, until a TableRules takes it (the main thread's alone).
struct Preloaded
{
    QString fileName;
    std::future<std::unique_ptr<CallRules>> reading;
};
std::optional<Preloaded> preloaded;

} // namespace

RulesPreload::RulesPreload(const QString &tableName)
{
    const QString fileName = TablePath::fileNameFor(tableName);
    preloaded.emplace(Preloaded{fileName, std::async(std::launch::async, [fileName] { return readRules(fileName); })});
}

RulesPreload::~RulesPreload()
{
    if (preloaded && preloaded->reading.valid())
        preloaded->reading.wait();
    preloaded.reset();
}

TableRules::TableRules(Table *table) : QObject(table), m_table(table)
{
    // An edit, a deletion or a refresh can add, change or remove a prefix: the rules are read
    // again at once, in the background, so that the next search finds them ready.
    connect(table, &Table::committed, this, &TableRules::reload);
    connect(table, &Table::rowsReset, this, &TableRules::reload);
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
    const QString fileName = m_table->fileName();
    if (preloaded && preloaded->fileName == fileName) {
        m_loading = std::move(preloaded->reading);
        preloaded.reset();
    } else {
        m_loading = std::async(std::launch::async, [fileName] { return readRules(fileName); });
    }
    m_loaded = true;
}

void TableRules::reload()
{
    // Before the first load() the table is still being opened, and load() reads what it opened.
    if (m_loaded && m_table->isActive())
        load();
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
    return m_rules.get();
}
