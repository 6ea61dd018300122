// SPDX-License-Identifier: MIT
#pragma once

#include "AdiReader.h"
#include "CallResolver.h"
#include "FillEvent.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What filling gives one record of an ADI log: DXCC, COUNTRY, CQZ, ITUZ and CONT from its CALL, by
// the resolver's rules. Only empty or missing fields are filled unless overwrite; /MM and /AM get
// DXCC 0 ("None") and nothing else (with overwrite their place fields are cleared). Decides only:
// the record is not touched, and what it is written into is the filler's.
class FillRules
{
public:
    // A value to fill in, with its length and its whole data specifier, made once.
    struct Value
    {
        Value() = default;
        Value(std::string_view name, std::string_view text);
        std::string value; // empty: a value cleared
        std::string length;
        std::string field; // <NAME:LENGTH>VALUE
    };

    // The edits of one record.
    struct Edits
    {
        enum class Outcome {
            WithoutCall, // left alone: no CALL, or an empty one
            NotResolved, // left alone: a CALL that no rule resolves
            Unchanged,   // resolved, nothing to do
            Filled,      // a field filled in, none replaced
            Changed,     // a value replaced (with overwrite)
        };
        struct Replacement
        {
            size_t field; // index in the record's fields
            const Value *value;
        };

        Outcome outcome = Outcome::WithoutCall;
        bool withoutDxcc = false;          // resolved to an entity the table gives no DXCC number
        std::vector<Replacement> replaced; // in the record's order
        std::vector<const Value *> added;  // the missing fields, to add before the record's end
        std::vector<FillEvent> events;     // what the report tells of the record, in its order
    };

    FillRules(const CallResolver &resolver, bool overwrite);

    // The edits of record, valid until the next call. The events point into the record's text.
    const Edits &editsOf(const AdiReader::Record &record);

private:
    using Values = std::array<Value, 5>; // DXCC, COUNTRY, CQZ, ITUZ, CONT
    const Values &valuesOf(CallResolver::Resolution resolution);
    void reportGivenTwice(const AdiReader::Record &record, size_t first, size_t field, std::string_view call);

    const CallResolver &m_resolver;
    bool m_overwrite;
    std::vector<std::unique_ptr<Values>> m_placeValues; // made on first use
    Values m_noEntity;
    Value m_cleared; // an empty value, as --overwrite leaves the place fields of no entity
    Edits m_edits;   // the last record's, its lists reused
};
