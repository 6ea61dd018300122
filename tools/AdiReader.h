// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstddef>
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
    // position(). End: only text without data specifiers is left.
    Result next(Record &record);
    size_t position() const { return m_position; } // in the part's text

private:
    enum class Tag { Field, EndOfRecord, EndOfHeader, NotATag, Cut };
    Tag readTag(size_t at, Field &field, bool lenient);
    [[noreturn]] void fail(size_t offset, const char *what, std::string_view name = {}) const;

    QString m_name;
    std::string_view m_log; // the part
    size_t m_start = 0;     // its offset in the log
    bool m_final = true;
    size_t m_position = 0;
    long long m_records = 0;
    bool m_first = true;           // the first part of the log: a header may end it
    bool m_startsWithText = false; // the log does not begin with '<'
};
