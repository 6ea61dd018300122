// SPDX-License-Identifier: MIT
#include "FillRules.h"

#include "AsciiText.h"
#include "TextEscape.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The fields filled, as ADIF names them, and the place field each comes from.
constexpr std::array<std::string_view, 5> FieldNames{"DXCC", "COUNTRY", "CQZ", "ITUZ", "CONT"};
// Index for index, these are the place fields that FieldNames are taken from.
constexpr std::array<PlaceField::Index, 5> PlaceFields{PlaceField::Dxcc, PlaceField::Country, PlaceField::Cq,
                                                       PlaceField::Itu, PlaceField::Continent};
constexpr size_t FilledFields = FieldNames.size();
constexpr size_t Dxcc = 0, Country = 1, Continent = 4;
// CallField lies one past the filled fields, so the arrays kept per record have one more slot, for
// CALL.
constexpr size_t CallField = FilledFields; // found beside them
constexpr size_t NoField = size_t(-1);

using AsciiText::equalsIgnoringCase;
using AsciiText::trimmed;

// A name of up to eight characters in upper case, as one number.
constexpr uint64_t packedName(std::string_view name)
{
    // Each character is shifted in as one byte, in upper case, so "cqz" and "CQZ" give the same
    // number.
    uint64_t packed = 0;
    for (const char ch : name)
        packed = (packed << 8) | static_cast<unsigned char>(AsciiText::upper(ch));
    return packed;
}

// Which of the filled fields a name is (NoField for none), or CallField.
[[gnu::always_inline]] inline size_t fieldOf(std::string_view name)
{
    static constexpr std::array<uint64_t, FilledFields> Packed{packedName(FieldNames[0]), packedName(FieldNames[1]),
                                                               packedName(FieldNames[2]), packedName(FieldNames[3]),
                                                               packedName(FieldNames[4])};
    // Most fields of a record are none of these: their first letter tells at once.
    const char first = name.empty() ? 0 : char(name[0] & ~0x20);
    if (name.size() > 7 || name.size() < 3 || (first != 'C' && first != 'D' && first != 'I'))
        return NoField;
    const uint64_t packed = packedName(name);
    if (packed == packedName("CALL"))
        return CallField;
    for (size_t i = 0; i < FilledFields; ++i)
        if (packed == Packed[i])
            return i;
    return NoField;
}

// A whole number written as ADIF writes integers, or empty.
std::string wholeNumber(const CallResolver::PlaceValue &value)
{
    const std::string_view text = trimmed(value.text);
    double number = 0;
    // The whole trimmed text must parse to an integral value no larger than 1e9: "14.0" gives
    // "14", "14.5" gives empty. An empty text leaves ptr at its end, so only the text.empty() test
    // turns it away.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ptr != text.data() + text.size() || text.empty()
        || number != std::floor(number) || std::fabs(number) > 1e9)
        return {};
    return std::to_string(static_cast<long long>(number));
}

std::optional<long long> parsedWholeNumber(std::string_view text)
{
    text = trimmed(text);
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return number;
}

bool sameValue(size_t field, std::string_view old, std::string_view value)
{
    old = trimmed(old);
    if (field == Country)
        return old == value;
    if (field == Continent)
        return equalsIgnoringCase(old, value);
    return parsedWholeNumber(old) == parsedWholeNumber(value);
}

bool isBlank(std::string_view text)
{
    return trimmed(text).empty();
}

} // namespace

FillRules::FillRules(const CallResolver &resolver, bool overwrite)
    : m_resolver(resolver), m_overwrite(overwrite), m_placeValues(resolver.placeCount())
{
    // No entity gets DXCC 0 and empty values elsewhere; those are not filled, or are cleared with
    // overwrite.
    m_noEntity[Dxcc] = Value(FieldNames[Dxcc], "0");
    m_cleared.length = "0";
}

FillRules::Value::Value(std::string_view name, std::string_view text) : value(text), length(std::to_string(text.size()))
{
    // For name CQZ and text 14, this gives length "2" and field "<CQZ:2>14". An empty text gets no
    // field, and editsOf never adds an empty value.
    if (!text.empty())
        field = "<" + std::string(name) + ":" + length + ">" + value;
}

const FillRules::Values &FillRules::valuesOf(CallResolver::Resolution resolution)
{
    if (resolution.place < 0)
        return m_noEntity;
    std::unique_ptr<Values> &values = m_placeValues[size_t(resolution.place)];
    // The values are built on a place's first use and kept for every later record and log;
    // replacements and additions point into them.
    if (!values) {
        values = std::make_unique<Values>();
        const CallResolver::Place place = m_resolver.place(resolution.place);
        for (size_t i = 0; i < FilledFields; ++i) {
            const CallResolver::PlaceValue &value = place.fields[PlaceFields[i]];
            if (value.kind == TableValue::Kind::Null)
                continue;
            std::string text;
            // COUNTRY is only trimmed, CONT goes to upper case ("eu" gives "EU"), and the rest
            // must be whole numbers or stay empty, so they are not filled.
            if (i == Country)
                text = trimmed(value.text);
            else if (i == Continent)
                for (const char ch : trimmed(value.text))
                    text += AsciiText::upper(ch);
            else
                text = wholeNumber(value);
            // A log is read on terminals and by other programs: no escape sequence of a table
            // reaches it.
            (*values)[i] = Value(FieldNames[i], controlsEscaped(text));
        }
    }
    return *values;
}

// When a field filled in is given twice with values that differ, an event says so.
void FillRules::reportGivenTwice(const AdiReader::Record &record, size_t first, size_t field, std::string_view call)
{
    std::string_view value;
    // Blanks are skipped, the first nonblank value is the reference, and only the first value that
    // differs is reported. For CQZ values 14, blank, 14, 15, the event names 14 and 15.
    for (size_t i = first; i < record.fields.size(); ++i) {
        const std::string_view other = trimmed(record.fields[i].value);
        if (fieldOf(record.fields[i].name) != field || other.empty())
            continue;
        if (value.empty()) {
            value = other;
            continue;
        }
        if (sameValue(field, value, other))
            continue;
        m_edits.events.push_back({FillEvent::Kind::GivenTwice, record.number, call, FieldNames[field], value, other});
        return;
    }
}

const FillRules::Edits &FillRules::editsOf(const AdiReader::Record &record)
{
    // The lists are reused, so each is cleared; outcome is set on every path below.
    Edits &edits = m_edits;
    edits.replaced.clear();
    edits.added.clear();
    edits.events.clear();
    edits.withoutDxcc = false;
    // The first of each field that counts, and how often it comes.
    std::array<size_t, FilledFields + 1> found;
    found.fill(NoField);
    std::array<size_t, FilledFields + 1> count{};
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const size_t field = fieldOf(record.fields[i].name);
        if (field != NoField && count[field]++ == 0)
            found[field] = i;
    }
    // Only the first CALL decides: a blank first CALL makes the record WithoutCall even if a later
    // one has a value.
    const std::string_view call =
        found[CallField] == NoField ? std::string_view() : trimmed(record.fields[found[CallField]].value);
    if (call.empty()) {
        edits.outcome = Edits::Outcome::WithoutCall;
        return edits;
    }
    if (count[CallField] > 1)
        for (size_t i = found[CallField] + 1; i < record.fields.size(); ++i) {
            const std::string_view other = trimmed(record.fields[i].value);
            if (fieldOf(record.fields[i].name) != CallField || other.empty() || equalsIgnoringCase(other, call))
                continue;
            edits.events.push_back({FillEvent::Kind::SecondCall, record.number, call, {}, other, {}});
            break;
        }
    const CallResolver::Resolution resolution = m_resolver.resolve(call);
    if (!resolution.resolved()) {
        edits.outcome = Edits::Outcome::NotResolved;
        edits.events.push_back({FillEvent::Kind::NotResolved, record.number, call, {}, {}, {}});
        return edits;
    }
    const Values &values = valuesOf(resolution);
    // Maritime and aeronautical mobile: with --overwrite no place of a land entity is kept.
    const bool noEntity = resolution.place < 0;

    // Replace in the order of the fields in the record, then add the missing ones.
    bool changed = false;
    // Fields are handled in table order, DXCC to CONT, so the replacements are gathered out of the
    // record's order.
    for (size_t i = 0; i < FilledFields; ++i) {
        const std::string &value = values[i].value;
        // Clearing applies only to no entity with overwrite, on the fields the table leaves empty;
        // otherwise an empty value means there is nothing to fill.
        const bool clears = value.empty() && noEntity && m_overwrite;
        if (value.empty() && !clears)
            continue;
        if (found[i] == NoField) {
            if (!clears)
                edits.added.push_back(&values[i]);
            continue;
        }
        if (count[i] > 1)
            reportGivenTwice(record, found[i], i, call);
        // Without --overwrite a field given counts however often it comes; one left blank stays so.
        if (!m_overwrite) {
            bool given = false;
            // Without overwrite, one nonblank occurrence keeps every occurrence as written; only
            // when all are blank is each of them filled.
            for (size_t f = found[i]; f < record.fields.size() && !given; ++f)
                given = fieldOf(record.fields[f].name) == i && !isBlank(record.fields[f].value);
            if (given)
                continue;
        }
        for (size_t f = found[i]; f < record.fields.size(); ++f) {
            const AdiReader::Field &field = record.fields[f];
            if (fieldOf(field.name) != i)
                continue;
            // A blank occurrence is filled without counting as a change; when clearing, it is
            // already as wanted.
            if (isBlank(field.value)) {
                if (clears)
                    continue;
            } else {
                // Only overwrite reaches a nonblank value here: an equal one is left, and any
                // other is replaced or cleared with a Replaced event.
                if (!clears && sameValue(i, field.value, value))
                    continue;
                changed = true;
                edits.events.push_back({FillEvent::Kind::Replaced, record.number, call, FieldNames[i], field.value,
                                        clears ? std::string_view() : std::string_view(value)});
            }
            edits.replaced.push_back({f, clears ? &m_cleared : &values[i]});
        }
    }
    std::vector<Edits::Replacement> &replaced = edits.replaced;
    // Insertion sort puts the short list in ascending field index, which the writer needs to copy
    // forward: indices 7, 2 become 2, 7.
    for (size_t r = 1; r < replaced.size(); ++r) // into the record's order
        for (size_t q = r; q > 0 && replaced[q].field < replaced[q - 1].field; --q)
            std::swap(replaced[q], replaced[q - 1]);
    // Set when the record resolved to a place whose DXCC value came out empty.
    edits.withoutDxcc = !noEntity && values[Dxcc].value.empty();
    // A replaced value makes the record Changed even when fields were added too.
    if (changed)
        edits.outcome = Edits::Outcome::Changed;
    else if (!replaced.empty() || !edits.added.empty())
        edits.outcome = Edits::Outcome::Filled;
    else
        edits.outcome = Edits::Outcome::Unchanged;
    return edits;
}
