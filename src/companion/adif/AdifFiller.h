// SPDX-License-Identifier: MIT
#pragma once

#include "AdiReader.h"
#include "CallResolver.h"

#include <QString>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Fills in DXCC, COUNTRY, CQZ, ITUZ and CONT of every record of an ADI log from its CALL, by the
// resolver's rules. Only empty or missing fields are filled unless overwrite; a missing field is
// added before the record's <EOR>, set apart as the record's last field is. /MM and /AM get DXCC 0
// ("None") and nothing else. Every byte that is not filled in comes out as it came in.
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
        // "N records read: F filled, C changed, U unchanged, L left alone (A without CALL, B not
        // resolved)", then "; D not fully filled: ..." when there are such records.
        QString text() const;
        // Every record with a call got all that could be known of it.
        bool complete() const { return notResolved == 0 && withoutDxcc == 0; }
    };

    // Runs the whole log through, read from log to its end: the filled log goes to write in large
    // pieces; to report a line "record N, CALL, FIELD: old → new" for each value replaced, and one
    // for each record left unresolved, with a second CALL, or with a field given twice. Throws
    // Error for a malformed log (from AdiReader; logName names it) or one that cannot be read;
    // what was written by then is no whole log.
    Summary fill(std::FILE *log, const QString &logName, const std::function<void(std::string_view piece)> &write,
                 std::string &report);

    // How much of the log is read at a time (1 MiB); a record longer than that is read whole.
    void setReadBlock(size_t bytes) { m_readBlock = bytes; }

private:
    // A value to fill in, with its length and its whole data specifier, made once.
    struct FieldValue
    {
        FieldValue() = default;
        FieldValue(std::string_view name, std::string_view text);
        std::string value; // empty: nothing to fill in
        std::string length;
        std::string field; // <NAME:LENGTH>VALUE
    };
    using Values = std::array<FieldValue, 5>; // DXCC, COUNTRY, CQZ, ITUZ, CONT
    const Values &valuesOf(CallResolver::Resolution resolution);
    class Output;
    void fillRecord(const AdiReader::Record &record, std::string_view part, Output &out, std::string &report,
                    Summary &summary);
    bool givenTwice(const AdiReader::Record &record, size_t first, size_t field, std::string_view call,
                    std::string &report) const;

    const CallResolver &m_resolver;
    bool m_overwrite;
    size_t m_readBlock;
    std::vector<std::unique_ptr<Values>> m_placeValues; // made on first use
    Values m_noEntity;
    FieldValue m_cleared; // an empty value, as --overwrite leaves the place fields of no entity
    std::vector<std::pair<size_t, size_t>> m_edits; // (field in the record, which): one record's
};
