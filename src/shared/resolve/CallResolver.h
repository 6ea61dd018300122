// SPDX-License-Identifier: MIT
#pragma once

#include "CallIndex.h"
#include "PlaceRowReader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Which entity a logged callsign counts for, by the conventions of the Big CTY country file:
//  1. the whole callsign, slashes and all, as an exact callsign of the table file;
//  2. a part /MM or /AM after the first: maritime or aeronautical mobile, no entity;
//  3. operating suffixes that name no place (/P, /M, /QRP, /A, /LH, ...) are dropped, and what
//     is left is tried as an exact callsign again (=3D2EU answers 3D2EU/P);
//  4. two parts that, swapped, are an exact callsign (W8TN/KH8S for =KH8S/W8TN): that entry;
//  5. call/digit (UA9ABC/1): the callsign with that call area in place of its own (UA1ABC);
//     when no prefix begins that (JD1BNN/3 as JD3BNN), the callsign as it is;
//  6. prefix/call and call/prefix (DL/W1ABC, VE1CWJ/VP9): the part that names the place
//     decides, the shorter one (on a tie, the one that is a prefix of the table, then the one
//     that does not look like a callsign, then the first); when it is no prefix at all, the
//     other part as a callsign; when that finds nothing either, the whole call by rule 7;
//  7. the longest leading part of the callsign that is a prefix of the table, at any length.
// Letters count without regard to case. A callsign is made of letters, digits and single
// slashes between its parts, at most MaxLength characters; anything else is invalid.
class CallResolver
{
public:
    static constexpr size_t MaxLength = 64;

    enum class Rule : uint8_t { Exact, Prefix, Maritime, Aeronautical, Invalid, NotFound };
    static const char *ruleName(Rule rule); // "exact", "prefix", ..., "not found"

    // Which form of the callsign the deciding entry answered.
    enum class Form : uint8_t {
        Whole,         // the callsign as given
        WithoutSuffix, // with its operating suffixes dropped (rule 3)
        Swapped,       // its two parts swapped (rule 4)
        CallArea,      // in the call area that follows it (rule 5)
        LocationPart,  // the part that names the place (rule 6)
        CallPart,      // the other part, as a callsign (rule 6)
    };

    struct Resolution
    {
        Rule rule = Rule::Invalid;
        int32_t place = -1; // into places(), for Exact and Prefix
        Form form = Form::Whole;
        bool resolved() const { return rule != Rule::Invalid && rule != Rule::NotFound; }
    };

    // Reads the prefix table and, when the file holds one, the exact-call table. Prefixes that hold
    // a slash stand for an entity the file lists by exact calls only (3Y/B): no callsign begins
    // with them, so they decide nothing.
    explicit CallResolver(const PlaceRowReader &file);

    Resolution resolve(std::string_view callsign) const;

    // An entry of the table that decides: its key as the table writes it and its place fields,
    // in the order of PlaceRow. Valid as long as the resolver.
    struct PlaceValue
    {
        TableValue::Kind kind = TableValue::Kind::Null;
        std::string_view text;
    };
    struct Place
    {
        std::string_view key;
        std::array<PlaceValue, 8> fields;
    };
    // The prefixes, then the exact callsigns: 0 to placeCount() - 1.
    Place place(int32_t index) const;
    size_t placeCount() const { return m_places.size(); }
    bool isExactCall(int32_t place) const { return place >= m_firstExactCall; }
    bool hasExactCalls() const { return m_firstExactCall < int32_t(m_places.size()); }

private:
    void add(CallIndex &index, const PlaceRow &row);
    Resolution byCallsign(std::string_view call) const; // rules 1 and 7
    Resolution byPrefix(std::string_view call) const;   // rule 7
    Resolution withParts(std::string_view call) const;  // rules 2 to 6, for a call with slashes

    // The texts of the places, one after another in large blocks that never move: reading a
    // table of tens of thousands of rows takes milliseconds, and most of them would go to
    // allocating, copying and first touching memory. The entries of one entity follow each other
    // with the same fields, which are kept once for all of them.
    struct StoredFields
    {
        const char *text;
        std::array<uint32_t, 9> ends; // of each field; the first starts at 0
        std::array<TableValue::Kind, 8> kinds;
    };
    struct StoredPlace
    {
        const char *key;
        uint32_t keySize;
        uint32_t fields; // into m_fields
    };
    char *storeText(size_t size);
    bool sameFieldsAsLast(const PlaceRow &row) const;
    std::vector<std::unique_ptr<char[]>> m_textBlocks;
    char *m_freeText = nullptr;
    size_t m_freeSize = 0;
    std::vector<StoredPlace> m_places;
    std::vector<StoredFields> m_fields;
    int32_t m_firstExactCall = 0;
    CallIndex m_prefixes;
    CallIndex m_exactCalls;
};
