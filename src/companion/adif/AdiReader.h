// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// An ADIF log in its ADI form (ADIF 3.1), read in place one record at a time, so that a writer
// can copy every byte it does not change. The log comes in parts (a whole log is one part), each
// ending where reading stopped: a record cut by a part's end is read again from its start in the
// next part. A log is an optional header ending in <EOH> and
// records ending in <EOR>; a record is data specifiers, <NAME:LENGTH> or <NAME:LENGTH:TYPE>
// followed by LENGTH bytes of data, with any text between them. Names are matched without regard
// to case by the caller; here they are kept as written.
//
// A header is a first part that ends in <EOH>; when the log does not begin with '<' its first
// part is free text in which a '<' that starts no data specifier is text too. Anywhere else such
// a '<' is an error, as are a length that is no number, data that runs past the end of the log,
// a record without <EOR> at the end, and control characters (binary data) between fields. Each
// throws Error "NAME: record N, byte offset B: what" ("NAME: header, byte offset B: ..." in the
// header), B counted from 0 at the start of the log.
//
// Loggers mark the end of the data in ways ADIF does not name, and readers take them so: between
// records, a DOS end-of-file byte (Ctrl+Z, written by old loggers) or LoTW's <APP_LoTW_EOF>, a tag
// without a length, end the records; what follows is no part of the log's data and is not read.
// Anywhere else the two are errors as above. A log that is neither empty nor blank and has no
// <EOH> and no <EOR> is no ADIF log; one that begins with an XML declaration or <ADX> is the
// log's XML form (ADX): both throw Error "NAME: what".
class AdiReader
{
public:
    struct Field
    {
        std::string_view name; // as written
        size_t tag = 0;        // offset of its '<'
        size_t length = 0;     // offset of its length
        size_t lengthSize = 0; // digits of the length
        size_t data = 0;       // offset of its data
        std::string_view value;
    };
    struct Record
    {
        bool header = false;
        long long number = 0; // 1 for the first record; 0 for the header
        size_t endTag = 0;    // offset of the '<' of its <EOR> or <EOH>
        size_t end = 0;       // offset just after it
        std::vector<Field> fields;
    };

    explicit AdiReader(const QString &name);

    // The log from its byte offset start on, up to its end when final. The parts follow one
    // another: each starts where the previous one's last whole record ended (position()).
    void setText(std::string_view text, size_t start, bool final);

    enum class Result { Record, NeedMore, End };
    // The next header or record, into record (whose field list is reused), its offsets in the
    // part's text. NeedMore: the part ends within it, so that the next part must start at
    // position(). End: only text without data specifiers is left, or the end of the data was
    // marked at position() (dataEnded()).
    Result next(Record &record);
    bool dataEnded() const { return m_dataEnded; }
    size_t position() const { return m_position; } // in the part's text

private:
    enum class Tag { Field, EndOfRecord, EndOfHeader, EndOfData, NotATag, Cut };
    Tag readTag(size_t at, Field &field, bool lenient, bool betweenRecords);
    Result end(size_t at, bool marked);
    std::optional<bool> startsAsXml();
    void noteText(size_t from, size_t to);
    [[noreturn]] void fail(size_t offset, const char *what, std::string_view name = {}) const;
    [[noreturn]] void failWhole(const QString &what) const;

    QString m_name;
    std::string_view m_log; // the part
    size_t m_start = 0;     // its offset in the log
    bool m_final = true;
    size_t m_position = 0;
    long long m_records = 0;
    bool m_first = true;           // the first part of the log: a header may end it
    bool m_startsWithText = false; // the log does not begin with '<'
    bool m_formChecked = false;    // the log's start was seen not to be ADX
    size_t m_bomSize = 0;          // of a UTF-8 byte-order mark that begins the log
    bool m_sawText = false;        // something but blanks before the first header or record
    bool m_dataEnded = false;
};
