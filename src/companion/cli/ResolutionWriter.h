// SPDX-License-Identifier: MIT
#pragma once

#include "CallResolver.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The lines of prefixbook-cli resolve, one for each callsign, with the fields call (as given),
// rule, match (the table's entry that decided), country, dxcc, continent, cq, itu, lat, lon and
// utc: tab-separated (a missing value empty; backslashes, tabs and line breaks escaped), or one
// JSON object a line (a missing value null). Everything after the callsign is made once for
// each entry of the table, when it first decides, so that a line costs two appends.
class ResolutionWriter
{
public:
    enum class Format { Tsv, Json };

    ResolutionWriter(const CallResolver &resolver, Format format);

    void append(std::string &out, std::string_view callsign, CallResolver::Resolution resolution);

private:
    std::string lineEnd(CallResolver::Rule rule, const CallResolver::Place &place) const;

    const CallResolver &m_resolver;
    Format m_format;
    // For each of the resolver's places, where its line end is in m_placeEndText (empty: not made yet).
    struct Span
    {
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    std::vector<Span> m_placeEnds;
    std::string m_placeEndText;
    std::array<std::string, 6> m_ruleEnds; // for the rules without a place, by Rule
};
