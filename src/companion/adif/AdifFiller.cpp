// SPDX-License-Identifier: MIT
#include "AdifFiller.h"
#include "AsciiText.h"

#include "AdiReader.h"
#include "Error.h"
#include "TextEscape.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields filled, as ADIF names them, and the place field each comes from.
constexpr std::array<std::string_view, 5> FieldNames{"DXCC", "COUNTRY", "CQZ", "ITUZ", "CONT"};
constexpr std::array<PlaceField::Index, 5> PlaceFields{PlaceField::Dxcc, PlaceField::Country, PlaceField::Cq,
                                                   PlaceField::Itu, PlaceField::Continent};
constexpr size_t FilledFields = FieldNames.size();
constexpr size_t Dxcc = 0, Country = 1, Continent = 4;
constexpr size_t CallField = FilledFields; // found beside them
constexpr size_t NoField = size_t(-1);

using AsciiText::equalsIgnoringCase;
using AsciiText::trimmed;

// A name of up to eight characters in upper case, as one number.
constexpr uint64_t packedName(std::string_view name)
{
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
    if (std::from_chars(text.data(), text.data() + text.size(), number).ptr != text.data() + text.size()
        || text.empty() || number != std::floor(number) || std::fabs(number) > 1e9)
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

QString AdifFiller::Summary::text() const
{
    QString text = u"%1 %2 read: %3 filled, %4 changed, %5 unchanged, %6 left alone (%7 without CALL, %8 not resolved)"_s
                       .arg(records)
                       .arg(records == 1 ? u"record"_s : u"records"_s)
                       .arg(filled)
                       .arg(changed)
                       .arg(unchanged)
                       .arg(withoutCall + notResolved)
                       .arg(withoutCall)
                       .arg(notResolved);
    if (withoutDxcc > 0)
        text += u"; %1 not fully filled: the table has no DXCC number for their entity (a cty.csv imported "
                "into it supplies them)"_s.arg(withoutDxcc);
    return text;
}

AdifFiller::AdifFiller(const CallResolver &resolver, bool overwrite)
    : m_resolver(resolver), m_overwrite(overwrite), m_readBlock(size_t(1) << 20), m_placeValues(resolver.placeCount())
{
    m_noEntity[Dxcc] = FieldValue(FieldNames[Dxcc], "0");
    m_cleared.length = "0";
}

AdifFiller::FieldValue::FieldValue(std::string_view name, std::string_view text)
    : value(text), length(std::to_string(text.size()))
{
    if (!text.empty())
        field = "<" + std::string(name) + ":" + length + ">" + value;
}

const AdifFiller::Values &AdifFiller::valuesOf(CallResolver::Resolution resolution)
{
    if (resolution.place < 0)
        return m_noEntity;
    std::unique_ptr<Values> &values = m_placeValues[size_t(resolution.place)];
    if (!values) {
        values = std::make_unique<Values>();
        const CallResolver::Place place = m_resolver.place(resolution.place);
        for (size_t i = 0; i < FilledFields; ++i) {
            const CallResolver::PlaceValue &value = place.fields[PlaceFields[i]];
            if (value.kind == TableValue::Kind::Null)
                continue;
            std::string text;
            if (i == Country)
                text = trimmed(value.text);
            else if (i == Continent)
                for (const char ch : trimmed(value.text))
                    text += AsciiText::upper(ch);
            else
                text = wholeNumber(value);
            // A log is read on terminals and by other programs: no escape sequence of a table
            // reaches it.
            (*values)[i] = FieldValue(FieldNames[i], controlsEscaped(text));
        }
    }
    return *values;
}

// The filled log as it is written: the part's bytes copied up to an offset, new text between.
class AdifFiller::Output
{
public:
    static constexpr size_t Block = size_t(1) << 20;
    explicit Output(const std::function<void(std::string_view piece)> &write) : m_write(write)
    {
        m_text.reserve(Block + Block / 4);
    }
    void startPart(std::string_view part)
    {
        m_part = part;
        m_copied = 0;
    }
    void copyTo(size_t offset)
    {
        const std::string_view bytes = m_part.substr(m_copied, offset - m_copied);
        m_copied = offset;
        if (bytes.size() >= Block) { // a field of megabytes goes out as it is, not copied once more
            flush();
            m_write(bytes);
            return;
        }
        m_text.append(bytes);
        if (m_text.size() >= Block)
            flush();
    }
    void skipTo(size_t offset) { m_copied = offset; } // what is replaced
    void append(std::string_view text) { m_text += text; }
    void flush()
    {
        if (!m_text.empty())
            m_write(m_text);
        m_text.clear();
    }

private:
    const std::function<void(std::string_view piece)> &m_write;
    std::string m_text;
    std::string_view m_part;
    size_t m_copied = 0;
};

AdifFiller::Summary AdifFiller::fill(std::FILE *log, const QString &logName,
                                     const std::function<void(std::string_view piece)> &write, std::string &report)
{
    // The log is read a block at a time into one buffer that stays in the processor's caches;
    // a record cut by a block's end moves to the buffer's start and is read again with the rest.
    // A record larger than the buffer grows it in place (realloc moves no pages of a large one).
    size_t capacity = std::max<size_t>(1, m_readBlock);
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char *>(std::malloc(capacity)), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    const auto readLog = [&](char *into, size_t size) {
        const size_t read = std::fread(into, 1, size, log);
        if (read < size && std::ferror(log))
            throw Error(u"%1: %2"_s.arg(logName, QString::fromLocal8Bit(std::strerror(errno))));
        return read;
    };
    size_t filled = 0, start = 0;
    bool final = false;
    Output out(write);
    Summary summary;
    AdiReader reader(logName);
    AdiReader::Record record;
    for (;;) {
        filled += readLog(buffer.get() + filled, capacity - filled);
        final = filled < capacity;
        const std::string_view part(buffer.get(), filled);
        reader.setText(part, start, final);
        out.startPart(part);
        AdiReader::Result result;
        while ((result = reader.next(record)) == AdiReader::Result::Record)
            if (!record.header)
                fillRecord(record, part, out, report, summary);
        const size_t done = reader.position();
        out.copyTo(done);
        if (result == AdiReader::Result::End)
            break;
        std::memmove(buffer.get(), buffer.get() + done, filled - done);
        filled -= done;
        start += done;
        if (filled == capacity) {
            char *larger = static_cast<char *>(std::realloc(buffer.get(), capacity * 2));
            if (!larger)
                throw std::bad_alloc();
            (void)buffer.release();
            buffer.reset(larger);
            capacity *= 2;
        }
    }
    out.copyTo(filled);
    out.flush();
    // What follows a marked end of the data is not read as a log, only kept.
    if (reader.dataEnded() && !final)
        while (const size_t read = readLog(buffer.get(), capacity))
            write(std::string_view(buffer.get(), read));
    return summary;
}

// Whether a field filled in is given twice with values that differ: a line of the report says so.
bool AdifFiller::givenTwice(const AdiReader::Record &record, size_t first, size_t field, std::string_view call,
                            std::string &report) const
{
    std::string_view value;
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
        report += "record " + std::to_string(record.number) + ", ";
        appendTsvEscaped(report, call);
        report += ", ";
        report += FieldNames[field];
        report += ": given twice, ";
        appendTsvEscaped(report, value);
        report += " and ";
        appendTsvEscaped(report, other);
        report += '\n';
        return true;
    }
    return false;
}

void AdifFiller::fillRecord(const AdiReader::Record &record, std::string_view log, Output &out, std::string &report,
                            Summary &summary)
{
    ++summary.records;
    // The first of each field that counts, and how often it comes.
    std::array<size_t, FilledFields + 1> found;
    found.fill(NoField);
    std::array<size_t, FilledFields + 1> count{};
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const size_t field = fieldOf(record.fields[i].name);
        if (field != NoField && count[field]++ == 0)
            found[field] = i;
    }
    const std::string_view call =
        found[CallField] == NoField ? std::string_view() : trimmed(record.fields[found[CallField]].value);
    if (call.empty()) {
        ++summary.withoutCall;
        return;
    }
    const auto startLine = [&] {
        report += "record " + std::to_string(record.number) + ", ";
        appendTsvEscaped(report, call);
    };
    if (count[CallField] > 1)
        for (size_t i = found[CallField] + 1; i < record.fields.size(); ++i) {
            const std::string_view other = trimmed(record.fields[i].value);
            if (fieldOf(record.fields[i].name) != CallField || other.empty() || equalsIgnoringCase(other, call))
                continue;
            startLine();
            report += ": a second CALL, ";
            appendTsvEscaped(report, other);
            report += "; the first decides\n";
            break;
        }
    const CallResolver::Resolution resolution = m_resolver.resolve(call);
    if (!resolution.resolved()) {
        ++summary.notResolved;
        startLine();
        report += ": not resolved\n";
        return;
    }
    const Values &values = valuesOf(resolution);
    // Maritime and aeronautical mobile: with --overwrite no place of a land entity is kept.
    const bool noEntity = resolution.place < 0;

    // Replace in the order of the fields in the record, then add the missing ones.
    m_edits.clear();
    std::array<size_t, FilledFields> missing;
    size_t missingCount = 0;
    bool changed = false;
    for (size_t i = 0; i < FilledFields; ++i) {
        const std::string &value = values[i].value;
        const bool clears = value.empty() && noEntity && m_overwrite;
        if (value.empty() && !clears)
            continue;
        if (found[i] == NoField) {
            if (!clears)
                missing[missingCount++] = i;
            continue;
        }
        if (count[i] > 1)
            givenTwice(record, found[i], i, call, report);
        // Without --overwrite a field given counts however often it comes; one left blank stays so.
        if (!m_overwrite) {
            bool given = false;
            for (size_t f = found[i]; f < record.fields.size() && !given; ++f)
                given = fieldOf(record.fields[f].name) == i && !isBlank(record.fields[f].value);
            if (given)
                continue;
        }
        for (size_t f = found[i]; f < record.fields.size(); ++f) {
            const AdiReader::Field &field = record.fields[f];
            if (fieldOf(field.name) != i)
                continue;
            if (isBlank(field.value)) {
                if (clears)
                    continue;
            } else {
                if (!clears && sameValue(i, field.value, value))
                    continue;
                changed = true;
                startLine();
                report += ", ";
                report += FieldNames[i];
                report += ": ";
                appendTsvEscaped(report, field.value);
                report += " \u2192 ";
                report += clears ? std::string_view("(empty)") : std::string_view(value);
                report += '\n';
            }
            m_edits.emplace_back(f, i);
        }
    }
    for (size_t r = 1; r < m_edits.size(); ++r) // into the record's order
        for (size_t q = r; q > 0 && m_edits[q] < m_edits[q - 1]; --q)
            std::swap(m_edits[q], m_edits[q - 1]);
    for (const auto &[index, which] : m_edits) {
        const AdiReader::Field &field = record.fields[index];
        const FieldValue &value = values[which].value.empty() ? m_cleared : values[which];
        out.copyTo(field.length);
        out.append(value.length);
        out.skipTo(field.length + field.lengthSize);
        out.copyTo(field.data);
        out.append(value.value);
        out.skipTo(field.data + field.value.size());
    }
    if (missingCount > 0) {
        // Set apart as the last field is from <EOR>: by its blanks, or by a space after text.
        const AdiReader::Field &last = record.fields.back();
        const size_t lastEnd = last.data + last.value.size();
        std::string_view separator = log.substr(lastEnd, record.endTag - lastEnd);
        if (separator.find_first_not_of(" \t\r\n") != std::string_view::npos)
            separator = " ";
        out.copyTo(record.endTag);
        for (size_t m = 0; m < missingCount; ++m) {
            out.append(values[missing[m]].field);
            out.append(separator);
        }
    }
    if (!noEntity && values[Dxcc].value.empty())
        ++summary.withoutDxcc;
    const bool filled = !m_edits.empty() || missingCount > 0;
    if (changed)
        ++summary.changed;
    else if (filled)
        ++summary.filled;
    else
        ++summary.unchanged;
}
