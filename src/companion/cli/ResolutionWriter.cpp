// SPDX-License-Identifier: MIT
#include "ResolutionWriter.h"

#include "TextEscape.h"

namespace {

using Rule = CallResolver::Rule;

// Both arrays run in step with place.fields: lineEnd writes field i under JsonKeys[i], and
// Numeric[i] says whether that key may carry a bare number rather than a string.
constexpr std::array<const char *, 8> JsonKeys{"country", "dxcc", "continent", "cq", "itu", "lat", "lon", "utc"};
constexpr std::array<bool, 8> Numeric{false, true, false, true, true, true, true, true};

// Whether SQLite's text of a number is a JSON number too (it writes infinity as "Inf").
bool isJsonNumber(std::string_view text)
{
    // Accepts an optional minus, digits, an optional fraction and an optional exponent, and
    // nothing after them. For example, "-12.5e3" passes, while "Inf", ".5", "1." and "1e" fail,
    // because each part needs at least one digit.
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
    return i == text.size();
}

// The place of the mobile rules: DXCC 0 ("None"), nothing else.
CallResolver::Place noEntity(std::string_view match)
{
    // Only the key and the DXCC field are set; every other field keeps its default.
    CallResolver::Place place;
    place.key = match;
    place.fields[PlaceField::Dxcc] = {TableValue::Kind::Number, "0"};
    return place;
}

} // namespace

ResolutionWriter::ResolutionWriter(const CallResolver &resolver, Format format)
    : m_resolver(resolver), m_format(format), m_placeEnds(resolver.placeCount())
{
    // The lines for rules without a place are made once, here, and indexed by the rule. Invalid
    // and NotFound get an empty place, so their match is written empty in TSV and null in JSON.
    m_ruleEnds[size_t(Rule::Maritime)] = lineEnd(Rule::Maritime, noEntity("/MM"));
    m_ruleEnds[size_t(Rule::Aeronautical)] = lineEnd(Rule::Aeronautical, noEntity("/AM"));
    m_ruleEnds[size_t(Rule::Invalid)] = lineEnd(Rule::Invalid, {});
    m_ruleEnds[size_t(Rule::NotFound)] = lineEnd(Rule::NotFound, {});
}

std::string ResolutionWriter::lineEnd(Rule rule, const CallResolver::Place &place) const
{
    const std::string_view match = place.key;
    std::string end;
    // append has already written the callsign, so this end starts with the tab before the rule and
    // ends with the line break.
    if (m_format == Format::Tsv) {
        end += '\t';
        end += CallResolver::ruleName(rule);
        end += '\t';
        appendTsvEscaped(end, match);
        for (const CallResolver::PlaceValue &value : place.fields) {
            end += '\t';
            appendTsvEscaped(end, value.text);
        }
        end += '\n';
        return end;
    }
    // This continues the object that append opened with "{\"call\":...", so it starts with a comma
    // and closes the object and the line.
    end += ",\"rule\":\"";
    end += CallResolver::ruleName(rule);
    end += "\",\"match\":";
    if (match.empty())
        end += "null";
    else
        appendJsonString(end, match);
    for (size_t i = 0; i < place.fields.size(); ++i) {
        end += ",\"";
        end += JsonKeys[i];
        end += "\":";
        const CallResolver::PlaceValue &value = place.fields[i];
        // A value is written bare only when SQLite gave a number, the key is numeric, and the text
        // is valid JSON. For example, dxcc "0" is written as 0, while a lat of "Inf" is quoted as
        // a string.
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

void ResolutionWriter::append(std::string &out, std::string_view callsign, CallResolver::Resolution resolution)
{
    // A callsign that resolved is letters, digits and slashes: nothing to escape.
    if (m_format == Format::Tsv) {
        // An unresolved callsign is escaped, because it may hold anything the input held.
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
    // A negative place means the rule decided without a table entry, so the line end made in the
    // constructor is used.
    if (resolution.place < 0) {
        out += m_ruleEnds[size_t(resolution.rule)];
        return;
    }
    Span &end = m_placeEnds[size_t(resolution.place)];
    // A size of 0 marks an end not yet made; a made end is never empty, because it holds at least
    // the line break. On the first use, the text goes onto the end of m_placeEndText and its
    // offset and length are kept. Every later callsign with the same place copies that span.
    if (end.size == 0) {
        const std::string text = lineEnd(resolution.rule, m_resolver.place(resolution.place));
        end = Span{uint32_t(m_placeEndText.size()), uint32_t(text.size())};
        m_placeEndText += text;
    }
    out.append(m_placeEndText, end.offset, end.size);
}
