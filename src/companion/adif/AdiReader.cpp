// SPDX-License-Identifier: MIT
#include "AdiReader.h"
#include "AsciiText.h"

#include "Error.h"

#include <QString>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// What each byte is to the reader: text between fields, the start of a tag, binary data (control
// characters other than the blanks of text files), a character of a field name (printable ASCII
// but the signs that delimit names; a space only inside a name).
enum ByteClass : unsigned char { Text = 0, TagStart = 1, Binary = 2 };
struct ByteClasses
{
    unsigned char byteClass[256]{};
    bool name[256]{};
    constexpr ByteClasses()
    {
        for (int ch = 0; ch < 256; ++ch) {
            const bool control =
                (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\v' && ch != '\f') || ch == 0x7F;
            byteClass[ch] = ch == '<' ? TagStart : control ? Binary : Text;
            name[ch] =
                ch >= 0x20 && ch < 0x7F && ch != ',' && ch != ':' && ch != '<' && ch != '>' && ch != '{' && ch != '}';
        }
    }
};
constexpr ByteClasses Bytes;

bool isBinary(char ch)
{
    return Bytes.byteClass[static_cast<unsigned char>(ch)] == Binary;
}

bool isNameCharacter(char ch)
{
    return Bytes.name[static_cast<unsigned char>(ch)];
}

using AsciiText::equalsIgnoringCase;
using AsciiText::isBlank;

} // namespace

AdiReader::AdiReader(const QString &name) : m_name(name) {}

void AdiReader::setText(std::string_view text, size_t start, bool final)
{
    if (start == 0)
        m_startsWithText = !text.empty() && text[0] != '<';
    m_log = text;
    m_start = start;
    m_final = final;
    m_position = 0;
}

void AdiReader::failWhole(const QString &what) const
{
    throw Error(u"%1: %2"_s.arg(m_name, what));
}

// Whether the log begins as ADX does (after a byte-order mark and blanks: an XML declaration or
// <ADX>); none while the part is too short to tell and more is coming.
std::optional<bool> AdiReader::startsAsXml()
{
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    const std::string_view head = m_log.substr(0, Bom.size());
    if (head.size() < Bom.size() && !m_final && Bom.starts_with(head))
        return std::nullopt;
    size_t at = m_bomSize = head == Bom ? Bom.size() : 0;
    while (at < m_log.size() && isBlank(m_log[at]))
        ++at;
    const std::string_view rest = m_log.substr(at);
    constexpr size_t Told = 5; // "<?xml", "<ADX>"
    if (rest.size() < Told && !m_final && (rest.empty() || rest[0] == '<'))
        return std::nullopt;
    if (rest.size() < Told)
        return false;
    return equalsIgnoringCase(rest.substr(0, Told), "<?xml")
           || (equalsIgnoringCase(rest.substr(0, 4), "<ADX") && (rest[4] == '>' || isBlank(rest[4])));
}

// Text before the first header or record: a log of nothing but blanks is an empty log.
void AdiReader::noteText(size_t from, size_t to)
{
    if (m_start == 0)
        from = std::max(from, m_bomSize);
    for (size_t i = from; i < to && !m_sawText; ++i)
        m_sawText = !isBlank(m_log[i]);
}

AdiReader::Result AdiReader::end(size_t at, bool marked)
{
    if (m_first) {
        noteText(m_position, at);
        if (m_sawText)
            failWhole(u"not an ADIF log: it has no <EOH> and no <EOR>"_s);
    }
    m_position = at;
    m_dataEnded = marked;
    return Result::End;
}

void AdiReader::fail(size_t offset, const char *what, std::string_view name) const
{
    const QString where = m_first && m_startsWithText ? u"header"_s : u"record %1"_s.arg(m_records + 1);
    QString message = QString::fromUtf8(what);
    if (!name.empty())
        message = message.arg(QString::fromUtf8(name.data(), qsizetype(name.size())));
    throw Error(u"%1: %2, byte offset %3: %4"_s.arg(m_name, where, QString::number(m_start + offset), message));
}

AdiReader::Tag AdiReader::readTag(size_t at, Field &field, bool lenient, bool betweenRecords)
{
    // In free text a '<' that starts no well-formed specifier is text; elsewhere it is an error.
    const auto malformed = [&](const char *what, std::string_view name = {}) {
        if (!lenient)
            fail(at, what, name);
        return Tag::NotATag;
    };
    // A tag cut by the end of a part is read again with the next part.
    const auto runsPastEnd = [&] { return m_final ? malformed("a tag that runs past the end of the log") : Tag::Cut; };
    const char *const log = m_log.data();
    const char *const end = log + m_log.size();
    const char *p = log + at + 1;
    while (p != end && isNameCharacter(*p))
        ++p;
    const std::string_view name(log + at + 1, size_t(p - (log + at + 1)));
    if (p == end)
        return runsPastEnd();
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || (*p != ':' && *p != '>'))
        return malformed("a malformed field name");
    field.name = name;
    field.tag = at;
    field.lengthSize = 0;
    size_t length = 0;
    if (*p == ':') {
        const char *digits = ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            // A length beyond the log's runs past its end whatever its value: stop counting there.
            if (length <= m_log.size())
                length = length * 10 + size_t(*p - '0');
            ++p;
        }
        field.length = size_t(digits - log);
        field.lengthSize = size_t(p - digits);
        if (p == end)
            return runsPastEnd();
        if (field.lengthSize == 0 || (*p != ':' && *p != '>'))
            return malformed("the length of %1 is no number", name);
        if (*p == ':') {
            while (++p != end && *p != '>')
                if (*p == '<' || isBinary(*p))
                    return malformed("a malformed type indicator of %1", name);
            if (p == end)
                return runsPastEnd();
        }
    }
    field.data = size_t(p + 1 - log);
    if (length > m_log.size() - field.data) {
        if (!m_final)
            return Tag::Cut;
        fail(at, "the data of %1 runs past the end of the log", name);
    }
    field.value = std::string_view(p + 1, length);
    if (name.size() == 3) {
        if (equalsIgnoringCase(name, "EOR"))
            return Tag::EndOfRecord;
        if (equalsIgnoringCase(name, "EOH"))
            return Tag::EndOfHeader;
    }
    if (field.lengthSize == 0) {
        if (betweenRecords && equalsIgnoringCase(name, "APP_LoTW_EOF"))
            return Tag::EndOfData;
        return malformed("%1 has no length", name);
    }
    return Tag::Field;
}

AdiReader::Result AdiReader::next(Record &record)
{
    record.fields.clear();
    record.header = false;
    if (m_dataEnded)
        return Result::End;
    if (!m_formChecked) {
        const std::optional<bool> xml = startsAsXml();
        if (!xml)
            return Result::NeedMore;
        if (*xml)
            failWhole(u"an ADX log (ADIF as XML); adif reads ADIF's ADI form: export the log as .adi"_s);
        m_formChecked = true;
    }
    const bool lenient = m_first && m_startsWithText;
    size_t at = m_position;
    // Text that ends a part outside any record is done with: the next part need not hold it.
    const auto needMore = [&](size_t textEnd) {
        if (record.fields.empty()) {
            if (m_first)
                noteText(m_position, textEnd);
            m_position = textEnd;
        }
        return Result::NeedMore;
    };
    for (;;) {
        // The text up to the next '<', mostly a blank or two: byte by byte beats a search call.
        size_t tag = at;
        for (const size_t size = m_log.size(); tag < size; ++tag) {
            const unsigned char byteClass = Bytes.byteClass[static_cast<unsigned char>(m_log[tag])];
            if (byteClass == TagStart)
                break;
            if (byteClass == Binary) {
                if (m_log[tag] == '\x1A' && record.fields.empty() && !lenient)
                    return end(tag, true);
                fail(tag, "binary data");
            }
        }
        if (tag == m_log.size()) {
            if (!m_final)
                return needMore(tag);
            if (!record.fields.empty())
                fail(record.fields.front().tag, "the record has no <EOR>");
            return end(tag, false);
        }
        // Read into the list's next place: most tags are fields.
        Field &field = record.fields.emplace_back();
        const Tag kind = readTag(tag, field, lenient, record.fields.size() == 1 && !lenient);
        const size_t after = field.data + field.value.size();
        if (kind != Tag::Field)
            record.fields.pop_back();
        switch (kind) {
        case Tag::Cut:
            return needMore(tag);
        case Tag::NotATag:
            at = tag + 1;
            continue;
        case Tag::Field:
            at = after;
            continue;
        case Tag::EndOfData:
            return end(tag, true);
        case Tag::EndOfHeader:
            if (!m_first)
                fail(tag, "a second header (<EOH>)");
            record.header = true;
            record.number = 0;
            break;
        case Tag::EndOfRecord:
            record.number = ++m_records;
            break;
        }
        record.endTag = tag;
        record.end = m_position = after;
        m_first = false;
        return Result::Record;
    }
}
