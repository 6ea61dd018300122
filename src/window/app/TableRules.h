// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <future>
#include <memory>

class CallRules;
class Table;

// The country file's rules over the table the window shows, for the callsign search: read on a
// worker thread while the window starts, and again after each change to the table.
class TableRules : public QObject
{
public:
    explicit TableRules(Table *table);
    ~TableRules() override;

    // Starts reading the rules of the table just opened.
    void load();
    // The rules, waiting for their reading if it has not ended; nullptr for a table without exact
    // calls, one whose other tables cannot be read (said on standard error), or one not open.
    const CallRules *rules();

private:
    void reload();

    Table *m_table;
    std::future<std::unique_ptr<CallRules>> m_loading;
    std::unique_ptr<CallRules> m_rules;
    bool m_loaded = false;
};

// Starts reading the rules of a table on a worker thread as the program starts, beside its
// TablePreload, so that they are ready by the first search: the window's TableRules::load() of
// that table takes them up. Destroying it waits for a reading that nobody took and drops it.
class RulesPreload
{
public:
    explicit RulesPreload(const QString &tableName); // as Table::setTableName() takes it
    ~RulesPreload();
    RulesPreload(const RulesPreload &) = delete;
    RulesPreload &operator=(const RulesPreload &) = delete;
};
