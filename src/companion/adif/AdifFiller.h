// SPDX-License-Identifier: MIT
#pragma once

#include "CallResolver.h"
#include "FillEvent.h"
#include "FillRules.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <string_view>

// Fills in DXCC, COUNTRY, CQZ, ITUZ and CONT of every record of an ADI log from its CALL, as
// FillRules decides. A missing field is added before the record's <EOR>, set apart as the record's
// last field is. Every byte that is not filled in comes out as it came in. What it tells of the
// log is left to the caller to word: the events of the records, and the counts.
class AdifFiller
{
public:
    AdifFiller(const CallResolver &resolver, bool overwrite);

    struct Summary
    {
        long long records = 0;     // read
        long long filled = 0;      // a field filled in, none replaced
        long long changed = 0;     // a value replaced (with overwrite)
        long long unchanged = 0;   // resolved, nothing to do
        long long withoutCall = 0; // left alone: no CALL, or an empty one
        long long notResolved = 0; // left alone: a CALL that no rule resolves
        long long withoutDxcc = 0; // resolved to an entity the table gives no DXCC number
        // Every record with a call got all that could be known of it.
        bool complete() const { return notResolved == 0 && withoutDxcc == 0; }
    };

    using Write = std::function<void(std::string_view piece)>;
    using Tell = std::function<void(const FillEvent &event)>;

    // Runs the whole log through, read from log to its end: the filled log goes to write in large
    // pieces; tell gets an event for each value replaced, and for each record left unresolved, with
    // a second CALL, or with a field given twice, in the log's order. Throws Error for a malformed
    // log (from AdiReader; logName names it) or one that cannot be read; what was written by then
    // is no whole log.
    Summary fill(std::FILE *log, const QString &logName, const Write &write, const Tell &tell);

    // How much of the log is read at a time (1 MiB); a record longer than that is read whole.
    void setReadBlock(size_t bytes) { m_readBlock = bytes; }

private:
    class Run;

    FillRules m_rules;
    size_t m_readBlock;
};
