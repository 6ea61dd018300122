// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

// An ADIF log in its ADI form (ADIF 3.1), read in place one record at a time, so that a writer
// can copy every byte it does not change. A log is an optional header ending in <EOH> and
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

    AdiReader(std::string_view log, const QString &name);

    // The next header or record, into record (whose field list is reused); false at the end,
    // where only text without data specifiers is left.
    bool next(Record &record);

private:
    enum class Tag { Field, EndOfRecord, EndOfHeader, NotATag };
    Tag readTag(size_t at, Field &field, bool lenient);
    [[noreturn]] void fail(size_t offset, const char *what, std::string_view name = {}) const;

    std::string_view m_log;
    QString m_name;
    size_t m_position = 0;
    long long m_records = 0;
    bool m_first = true; // the first part of the log: a header may end it
};
