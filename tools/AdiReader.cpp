// SPDX-License-Identifier: MIT
#include "AdiReader.h"

#include "Error.h"

#include <QString>


using namespace Qt::Literals::StringLiterals;

namespace {

// What each byte is to the reader: text between fields, the start of a tag, binary data (control
// characters other than the blanks of text files), a character of a field name (printable ASCII
// but the signs that delimit names; a space only inside a name).
enum ByteClass : unsigned char { Text = 0, TagStart = 1, Binary = 2 };
// These lookup tables are built at compile time, so classifying a byte in the scanning loops costs
// one array read.
struct ByteClasses
{
    unsigned char byteClass[256]{};
    bool name[256]{};
    constexpr ByteClasses()
    {
        for (int ch = 0; ch < 256; ++ch) {
            // Tab, line feed, carriage return, vertical tab and form feed count as text. Every
            // other byte below 0x20, and 0x7F, counts as binary. Bytes from 0x80 up are text, so
            // UTF-8 passes through.
            const bool control = (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\v' && ch != '\f')
                                 || ch == 0x7F;
            byteClass[ch] = ch == '<' ? TagStart : control ? Binary : Text;
            // A space is a name character here. readTag rejects a name that starts or ends with
            // one.
            name[ch] = ch >= 0x20 && ch < 0x7F && ch != ',' && ch != ':' && ch != '<' && ch != '>' && ch != '{'
                       && ch != '}';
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

// Only ASCII a–z is folded, so "eor" and "Eor" both match "EOR". All other bytes compare as they
// are.
bool equalsUpper(std::string_view name, std::string_view upper)
{
    if (name.size() != upper.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if ((name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i]) != upper[i])
            return false;
    return true;
}

} // namespace

AdiReader::AdiReader(std::string_view log, const QString &name) : m_log(log), m_name(name) {}

void AdiReader::fail(size_t offset, const char *what, std::string_view name) const
{
    // While the first part of a log that opens with text is being read, an error is placed in the
    // header. Otherwise it is placed in the record after the last one counted.
    const QString where = m_first && !m_log.empty() && m_log[0] != '<'
                              ? u"header"_s
                              : u"record %1"_s.arg(m_records + 1);
    QString message = QString::fromUtf8(what);
    if (!name.empty())
        message = message.arg(QString::fromUtf8(name.data(), qsizetype(name.size())));
    // For example, "the length of %1 is no number" with name CALL at offset 10 gives "NAME: record
    // 1, byte offset 10: the length of CALL is no number".
    throw Error(u"%1: %2, byte offset %3: %4"_s.arg(m_name, where, QString::number(offset), message));
}

AdiReader::Tag AdiReader::readTag(size_t at, Field &field, bool lenient)
{
    // In free text a '<' that starts no well-formed specifier is text; elsewhere it is an error.
    const auto malformed = [&](const char *what, std::string_view name = {}) {
        if (!lenient)
            fail(at, what, name);
        return Tag::NotATag;
    };
    size_t i = at + 1;
    // The name runs over name characters. The byte that stops it must be ':' or '>'.
    while (i < m_log.size() && isNameCharacter(m_log[i]))
        ++i;
    const std::string_view name = m_log.substr(at + 1, i - at - 1);
    if (i == m_log.size())
        return malformed("a tag that runs past the end of the log");
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || (m_log[i] != ':' && m_log[i] != '>'))
        return malformed("a malformed field name");
    field = Field{name, at, 0, 0, 0, {}};
    size_t length = 0;
    if (m_log[i] == ':') {
        // field.length is set to the offset of the first digit, just past the colon.
        field.length = ++i;
        while (i < m_log.size() && m_log[i] >= '0' && m_log[i] <= '9') {
            // A length beyond the log's runs past its end whatever its value: stop counting there.
            if (length <= m_log.size())
                length = length * 10 + size_t(m_log[i] - '0');
            ++i;
        }
        field.lengthSize = i - field.length;
        if (i == m_log.size())
            return malformed("a tag that runs past the end of the log");
        if (field.lengthSize == 0 || (m_log[i] != ':' && m_log[i] != '>'))
            return malformed("the length of %1 is no number", name);
        // A type indicator is skipped up to its '>' and not kept. It may not contain '<' or binary
        // bytes.
        if (m_log[i] == ':') {
            while (++i < m_log.size() && m_log[i] != '>')
                if (m_log[i] == '<' || isBinary(m_log[i]))
                    return malformed("a malformed type indicator of %1", name);
            if (i == m_log.size())
                return malformed("a tag that runs past the end of the log");
        }
    }
    // When a tag has no length, length stays 0, so the value is empty and the data starts just
    // past the '>'.
    field.data = i + 1;
    // Here i is below the size, so field.data is at most the size and the subtraction cannot wrap.
    // This error is thrown even when lenient.
    if (length > m_log.size() - field.data)
        fail(at, "the data of %1 runs past the end of the log", name);
    field.value = m_log.substr(field.data, length);
    if (equalsUpper(name, "EOR"))
        return Tag::EndOfRecord;
    if (equalsUpper(name, "EOH"))
        return Tag::EndOfHeader;
    // <EOR> and <EOH> are accepted with or without a length; any other name needs one.
    if (field.lengthSize == 0)
        return malformed("%1 has no length", name);
    return Tag::Field;
}

bool AdiReader::next(Record &record)
{
    record.fields.clear();
    record.header = false;
    // A log that does not begin with '<' starts with a free-text header, in which a stray '<' is
    // skipped instead of rejected.
    const bool lenient = m_first && !m_log.empty() && m_log[0] != '<';
    size_t at = m_position;
    for (;;) {
        // The text up to the next '<', mostly a blank or two: byte by byte beats a search call.
        size_t tag = at;
        // Binary bytes are checked only between fields. The data of a field is jumped over and
        // never classified.
        for (; tag < m_log.size(); ++tag) {
            const unsigned char byteClass = Bytes.byteClass[static_cast<unsigned char>(m_log[tag])];
            if (byteClass == TagStart)
                break;
            if (byteClass == Binary)
                fail(tag, "binary data");
        }
        if (tag == m_log.size()) {
            // Fields without a closing <EOR> are an error. Text alone after the last record is a
            // normal end.
            if (!record.fields.empty())
                fail(record.fields.front().tag, "the record has no <EOR>");
            m_position = tag;
            return false;
        }
        Field field;
        switch (readTag(tag, field, lenient)) {
        case Tag::NotATag:
            // The stray '<' is text, so scanning resumes at the next byte.
            at = tag + 1;
            continue;
        case Tag::Field:
            record.fields.push_back(field);
            // Scanning continues after the data, so a '<' or a control byte inside a value is
            // never examined.
            at = field.data + field.value.size();
            continue;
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
        // m_position moves only when a whole header or record has been read, so the next call
        // starts just after its <EOR> or <EOH>.
        record.end = m_position = field.data + field.value.size();
        // From now on a second <EOH> is an error and lenient reading ends.
        m_first = false;
        return true;
    }
}
