// SPDX-License-Identifier: MIT
#pragma once

#include "CallResolver.h"

#include <QString>

#include <array>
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
        // "N records read: F filled, C changed, U unchanged, L left alone (A without CALL, B not resolved)"
        QString text() const;
    };

    // Runs the whole log through: the filled log goes to write in large pieces, a line
    // "record N, CALL, FIELD: old → new" for each value replaced to report. Throws Error, from
    // AdiReader, for a malformed log (logName names it); what was written by then is no whole log.
    Summary fill(std::string_view log, const QString &logName, const std::function<void(std::string_view piece)> &write,
                 std::string &report);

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

    const CallResolver &m_resolver;
    bool m_overwrite;
    std::vector<std::unique_ptr<Values>> m_placeValues; // made on first use
    Values m_noEntity;
};
