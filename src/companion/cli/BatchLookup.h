// SPDX-License-Identifier: MIT
#pragma once

#include "CallAnswer.h"
#include "PrefixIndex.h"
#include "Table.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class CallRules;

// Answers many callsigns at once as the window's callsign field does (CallAnswer), over an
// in-memory index of the table, and writes one tab-separated line per callsign: the callsign as
// given, then the found record's fields in table order and, when the country file's rules chose
// that record rather than the prefix search, one more field that says why; or the callsign and
// "not found"; or the callsign and the window's message for a call that no record answers (a
// maritime or aeronautical mobile, an entity the table has no row of). Line breaks, tabs,
// backslashes and NUL in the callsign or a value escaped as \n, \r, \t, \\ and \0
// (appendTsvEscaped).
class BatchLookup
{
public:
    // rules: those of the table file, nullptr for a table without exact calls.
    explicit BatchLookup(const Table &table, const CallRules *rules = nullptr);
    ~BatchLookup();

    // Appends the line for one callsign to out; returns whether a record answered it.
    bool lookUp(std::string_view callsign, std::string &out);

    // Reads callsigns, one a line, until the end of input; blank lines are skipped. Throws Error
    // when reading or writing fails.
    // Returns how many were not found.
    long long lookUpStream(std::FILE *in, std::FILE *out);

private:
    class IndexRows;
    int findRow(std::string_view callsign);
    const std::string &rowText(int row);

    const Table &m_table;
    PrefixIndex m_index;
    const CallRules *m_rules;
    std::unique_ptr<IndexRows> m_rows;
    std::unordered_map<int, std::string> m_rowTexts; // rendered on first use
};
