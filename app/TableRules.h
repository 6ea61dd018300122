// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <future>
#include <memory>

class CallRules;
class Table;

// The country file's rules over the table the window shows, for the callsign search: read on a
// worker thread while the window starts, read again when asked for after the table has changed.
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
    Table *m_table;
    std::future<std::unique_ptr<CallRules>> m_loading;
    std::unique_ptr<CallRules> m_rules;
    bool m_current = false;
};
