// SPDX-License-Identifier: MIT
#include "CallResolver.h"
#include "AsciiText.h"

#include "Schema.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace {

constexpr size_t MaxParts = CallResolver::MaxLength / 2 + 1;

// Suffixes that say how or why a station works, not where: /P portable, /M mobile, /A at another
// address, /B beacon, /J jamboree, /R rover or repeater, /LH and /LGT lighthouse, /QRP low power,
// /AE and /AG a licence upgrade pending, /FF flora and fauna, /YOTA and /JOTA youth events. Some
// of them are prefixes too (M, R, LH, AE, AG), but after a callsign they never name a place.
bool isOperatingSuffix(std::string_view part)
{
    static constexpr std::array<std::string_view, 15> Suffixes{"P",   "M",    "A",  "B",  "J",  "R",    "LH",  "LGT",
                                                               "QRP", "QRPP", "AE", "AG", "FF", "YOTA", "JOTA"};
    return std::find(Suffixes.begin(), Suffixes.end(), part) != Suffixes.end();
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool isLetter(char ch)
{
    return ch >= 'A' && ch <= 'Z';
}

// A part shaped like a callsign rather than a prefix: a digit, and a letter at the end (W1ABC, not
// KH6 or DL).
bool looksLikeCallsign(std::string_view part)
{
    return isLetter(part.back()) && std::any_of(part.begin(), part.end(), isDigit);
}

// The callsign with the call area digit in place of its own: the first run of digits after a
// letter (UA9ABC → UA1ABC, 3DA0BP → 3DA1BP); a callsign without one gets the digit at its end.
std::string_view withCallArea(std::string_view call, char digit, char *buffer)
{
    size_t start = 0;
    while (start < call.size() && !isLetter(call[start]))
        ++start;
    while (start < call.size() && !isDigit(call[start]))
        ++start;
    size_t end = start;
    while (end < call.size() && isDigit(call[end]))
        ++end;
    char *out = std::copy(call.begin(), call.begin() + std::ptrdiff_t(start), buffer);
    *out++ = digit;
    out = std::copy(call.begin() + std::ptrdiff_t(end), call.end(), out);
    return std::string_view(buffer, size_t(out - buffer));
}

} // namespace

const char *CallResolver::ruleName(Rule rule)
{
    switch (rule) {
    case Rule::Exact:
        return "exact";
    case Rule::Prefix:
        return "prefix";
    case Rule::Maritime:
        return "maritime";
    case Rule::Aeronautical:
        return "aeronautical";
    case Rule::Invalid:
        return "invalid";
    case Rule::NotFound:
        break;
    }
    return "not found";
}

CallResolver::CallResolver(const PlaceRowReader &file)
{
    const size_t prefixes = file.rowCount(file.prefixTable());
    // Older table files hold prefixes only.
    const bool exactCalls = file.hasTable(Schema::ExactCallTable);
    const size_t calls = exactCalls ? file.rowCount(Schema::ExactCallTable) : 0;
    m_places.reserve(prefixes + calls);
    m_prefixes.reserve(prefixes);
    m_exactCalls.reserve(calls);
    file.forEachPlaceRow(file.prefixTable(), Schema::Field::Prefix, [this](const PlaceRow &row) {
        if (row.key.find('/') == std::string::npos)
            add(m_prefixes, row);
    });
    m_firstExactCall = int32_t(m_places.size());
    if (exactCalls)
        file.forEachPlaceRow(Schema::ExactCallTable, Schema::ExactCallField::Call,
                             [this](const PlaceRow &row) { add(m_exactCalls, row); });
}

void CallResolver::add(CallIndex &index, const PlaceRow &row)
{
    if (!index.add(row.key, uint32_t(m_places.size())))
        return;
    if (!sameFieldsAsLast(row)) {
        StoredFields &fields = m_fields.emplace_back();
        size_t size = 0;
        fields.ends[0] = 0;
        for (size_t i = 0; i < row.place.size(); ++i) {
            size += row.place[i].text.size();
            fields.ends[i + 1] = uint32_t(size);
            fields.kinds[i] = row.place[i].kind;
        }
        char *text = storeText(size);
        fields.text = text;
        for (const TableValue &value : row.place)
            text = std::copy(value.text.begin(), value.text.end(), text);
    }
    char *key = storeText(row.key.size());
    std::copy(row.key.begin(), row.key.end(), key);
    m_places.push_back(StoredPlace{key, uint32_t(row.key.size()), uint32_t(m_fields.size() - 1)});
}

bool CallResolver::sameFieldsAsLast(const PlaceRow &row) const
{
    if (m_fields.empty())
        return false;
    const StoredFields &last = m_fields.back();
    for (size_t i = 0; i < row.place.size(); ++i) {
        const TableValue &value = row.place[i];
        if (value.kind != last.kinds[i]
            || std::string_view(value.text)
                   != std::string_view(last.text + last.ends[i], last.ends[i + 1] - last.ends[i]))
            return false;
    }
    return true;
}

char *CallResolver::storeText(size_t size)
{
    constexpr size_t BlockSize = 256 * 1024;
    if (size > m_freeSize) {
        const size_t blockSize = std::max(size, BlockSize);
        m_textBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        m_freeText = m_textBlocks.back().get();
        m_freeSize = blockSize;
    }
    char *text = m_freeText;
    m_freeText += size;
    m_freeSize -= size;
    return text;
}

CallResolver::Place CallResolver::place(int32_t index) const
{
    const StoredPlace &stored = m_places[size_t(index)];
    const StoredFields &fields = m_fields[stored.fields];
    Place place;
    place.key = std::string_view(stored.key, stored.keySize);
    for (size_t i = 0; i < place.fields.size(); ++i)
        place.fields[i] = {fields.kinds[i],
                           std::string_view(fields.text + fields.ends[i], fields.ends[i + 1] - fields.ends[i])};
    return place;
}

CallResolver::Resolution CallResolver::resolve(std::string_view callsign) const
{
    if (callsign.empty() || callsign.size() > MaxLength)
        return {};
    char upper[MaxLength];
    bool slashes = false;
    for (size_t i = 0; i < callsign.size(); ++i) {
        const char ch = callsign[i];
        if (CallIndex::codeOf(ch) == 0)
            return {};
        upper[i] = AsciiText::upper(ch);
        if (ch == '/') {
            // An empty part: "/P", "W1ABC/", "W1ABC//P".
            if (i == 0 || i + 1 == callsign.size() || callsign[i - 1] == '/')
                return {};
            slashes = true;
        }
    }
    const std::string_view call(upper, callsign.size());
    return slashes ? withParts(call) : byCallsign(call);
}

CallResolver::Resolution CallResolver::byCallsign(std::string_view call) const
{
    if (const auto place = m_exactCalls.find(call))
        return {Rule::Exact, int32_t(*place)};
    return byPrefix(call);
}

CallResolver::Resolution CallResolver::byPrefix(std::string_view call) const
{
    if (const auto match = m_prefixes.longestPrefix(call))
        return {Rule::Prefix, int32_t(match->value)};
    return {Rule::NotFound};
}

namespace {
CallResolver::Resolution as(CallResolver::Resolution resolution, CallResolver::Form form)
{
    resolution.form = form;
    return resolution;
}
} // namespace

CallResolver::Resolution CallResolver::withParts(std::string_view call) const
{
    if (const auto place = m_exactCalls.find(call))
        return {Rule::Exact, int32_t(*place)};

    std::array<std::string_view, MaxParts> parts;
    size_t count = 0;
    bool dropped = false;
    for (size_t start = 0; start <= call.size();) {
        const size_t slash = std::min(call.find('/', start), call.size());
        const std::string_view part = call.substr(start, slash - start);
        start = slash + 1;
        if (count > 0) {
            if (part == "MM")
                return {Rule::Maritime};
            if (part == "AM")
                return {Rule::Aeronautical};
            if (isOperatingSuffix(part)) {
                dropped = true;
                continue;
            }
        }
        parts[count++] = part;
    }

    if (dropped) {
        char joined[MaxLength];
        size_t size = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                joined[size++] = '/';
            size = size_t(std::copy(parts[i].begin(), parts[i].end(), joined + size) - joined);
        }
        if (count == 1)
            return as(byCallsign(std::string_view(joined, size)), Form::WithoutSuffix);
        if (const auto place = m_exactCalls.find(std::string_view(joined, size)))
            return {Rule::Exact, int32_t(*place), Form::WithoutSuffix};
    }

    // Some exact calls are listed in one order (KH8S/W8TN) and logged in the other (W8TN/KH8S).
    if (count == 2) {
        char swapped[MaxLength];
        char *end = std::copy(parts[1].begin(), parts[1].end(), swapped);
        *end++ = '/';
        end = std::copy(parts[0].begin(), parts[0].end(), end);
        if (const auto place = m_exactCalls.find(std::string_view(swapped, size_t(end - swapped))))
            return {Rule::Exact, int32_t(*place), Form::Swapped};
    }

    const std::string_view last = parts[count - 1];
    if (last.size() == 1 && isDigit(last[0])) {
        --count;
        if (count == 1) {
            char buffer[MaxLength + 1];
            if (const Resolution inArea = byPrefix(withCallArea(parts[0], last[0], buffer)); inArea.resolved())
                return as(inArea, Form::CallArea);
            // No prefix begins the call in that area (JD1BNN/3 as JD3BNN): the call itself says.
            return as(byCallsign(parts[0]), Form::CallPart);
        }
        // A prefix as well as a call area (DL/W1ABC/4): the prefix says more.
    }

    // The part that names the place: the shorter one, ties settled as the class says.
    const auto placeRank = [&](std::string_view part) {
        return std::tuple(part.size(), !m_prefixes.find(part).has_value(), looksLikeCallsign(part));
    };
    size_t location = 0;
    for (size_t i = 1; i < count; ++i)
        if (placeRank(parts[i]) < placeRank(parts[location]))
            location = i;
    if (const Resolution byLocation = byPrefix(parts[location]); byLocation.resolved())
        return as(byLocation, Form::LocationPart);
    size_t callPart = location == 0 ? 1 : 0;
    for (size_t i = 0; i < count; ++i)
        if (i != location && parts[i].size() > parts[callPart].size())
            callPart = i;
    if (const Resolution byCall = byCallsign(parts[callPart]); byCall.resolved())
        return as(byCall, Form::CallPart);
    // Of three parts, the first may be the only one a prefix begins (W1AB/QQ/QX1QQ).
    return byPrefix(call);
}
