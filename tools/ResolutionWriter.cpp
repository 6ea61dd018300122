// SPDX-License-Identifier: MIT
#include "ResolutionWriter.h"

#include "TextEscape.h"

namespace {

using Rule = CallResolver::Rule;

// The key each of a place's eight values is written under in JSON; value i of a place goes under
// JsonKeys[i].
constexpr std::array<const char *, 8> JsonKeys{"country", "dxcc", "continent", "cq", "itu", "lat", "lon", "utc"};
// Whether the value at the same index may be written as a bare JSON number. Country and continent
// stay strings even when stored as numbers.
constexpr std::array<bool, 8> Numeric{false, true, false, true, true, true, true, true};

// Whether SQLite's text of a number is a JSON number too (it writes infinity as "Inf").
bool isJsonNumber(std::string_view text)
{
    // The text is read left to right: an optional minus, digits, an optional fraction and an
    // optional exponent. For example, "-12.5e+3" passes, while "Inf", ".5" and "1." fail because
    // digits() finds no digit where one is required.
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    // Every character must have been used, so a trailing part such as "12abc" makes the text a
    // string.
    return i == text.size();
}

// The place of the mobile rules: DXCC 0 ("None"), nothing else.
std::array<TableValue, 8> noEntity()
{
    // Only index 1, the DXCC value, is set; the other seven keep TableValue's default.
    std::array<TableValue, 8> place;
    place[1] = TableValue{TableValue::Kind::Number, "0"};
    return place;
}

} // namespace

// The constructor builds, once, everything a line holds after the callsign: one ending for each
// place row and one for each rule that has no row. After that, append() only copies a string.
ResolutionWriter::ResolutionWriter(const CallResolver &resolver, Format format) : m_format(format)
{
    m_placeEnds.reserve(resolver.places().size());
    for (int32_t i = 0; i < int32_t(resolver.places().size()); ++i) {
        const PlaceRow &row = resolver.places()[size_t(i)];
        // The row's key is the matched text; exact-call rows are labelled Exact and the others
        // Prefix.
        m_placeEnds.push_back(lineEnd(resolver.isExactCall(i) ? Rule::Exact : Rule::Prefix, row.key, row.place));
    }
    m_ruleEnds[size_t(Rule::Maritime)] = lineEnd(Rule::Maritime, "/MM", noEntity());
    m_ruleEnds[size_t(Rule::Aeronautical)] = lineEnd(Rule::Aeronautical, "/AM", noEntity());
    // Invalid and NotFound carry an empty match, which JSON writes as null, and an empty place.
    m_ruleEnds[size_t(Rule::Invalid)] = lineEnd(Rule::Invalid, {}, {});
    m_ruleEnds[size_t(Rule::NotFound)] = lineEnd(Rule::NotFound, {}, {});
}

// In TSV the ending is a tab, the rule name, the escaped match and eight tab-led values, then a
// newline. In JSON it continues, after a comma, the object that append() opened with "call", and
// closes it with "}\n".
std::string ResolutionWriter::lineEnd(Rule rule, std::string_view match, const std::array<TableValue, 8> &place) const
{
    std::string end;
    if (m_format == Format::Tsv) {
        end += '\t';
        end += CallResolver::ruleName(rule);
        end += '\t';
        appendTsvEscaped(end, match);
        for (const TableValue &value : place) {
            end += '\t';
            appendTsvEscaped(end, value.text);
        }
        end += '\n';
        return end;
    }
    end += ",\"rule\":\"";
    end += CallResolver::ruleName(rule);
    end += "\",\"match\":";
    if (match.empty())
        end += "null";
    else
        appendJsonString(end, match);
    for (size_t i = 0; i < place.size(); ++i) {
        end += ",\"";
        end += JsonKeys[i];
        end += "\":";
        const TableValue &value = place[i];
        if (value.kind == TableValue::Kind::Null)
            end += "null";
        else if (value.kind == TableValue::Kind::Number && Numeric[i] && isJsonNumber(value.text))
            end += value.text;
        else
            appendJsonString(end, value.text);
    }
    end += "}\n";
    return end;
}

void ResolutionWriter::append(std::string &out, std::string_view callsign, CallResolver::Resolution resolution) const
{
    // A callsign that resolved is letters, digits and slashes: nothing to escape.
    if (m_format == Format::Tsv) {
        if (resolution.resolved())
            out.append(callsign);
        else
            appendTsvEscaped(out, callsign);
    } else {
        out += "{\"call\":";
        if (resolution.resolved()) {
            out += '"';
            out.append(callsign);
            out += '"';
        } else {
            appendJsonString(out, callsign);
        }
    }
    // A place of 0 or more indexes the per-row endings and must be below the number of place rows.
    // A negative place uses the ending of its rule.
    out += resolution.place >= 0 ? m_placeEnds[size_t(resolution.place)] : m_ruleEnds[size_t(resolution.rule)];
}
