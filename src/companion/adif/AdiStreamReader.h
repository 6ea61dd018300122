// SPDX-License-Identifier: MIT
#pragma once

#include "AdiReader.h"

#include <QString>

#include <cstddef>
#include <cstdio>
#include <string_view>

// An ADI log read from a stream a block at a time into one buffer, each block a part for AdiReader:
// a record cut by a block's end is read again, whole, at the start of the next part.
class AdiStreamReader
{
public:
    // What the reading hands on, in the log's order.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // A part of the log begins; the records that follow point into text, valid until the next part.
        virtual void part(std::string_view text) = 0;
        virtual void record(const AdiReader::Record &record) = 0; // the header too (record.header)
        // The part is read up to offset; what follows it comes again at the start of the next part.
        // The last part is read to its end.
        virtual void partRead(size_t offset) = 0;
        // What follows a marked end of the data (AdiReader::dataEnded()) beyond the last part: not
        // read as a log, only handed on as it comes.
        virtual void rest(std::string_view bytes) = 0;
    };

    // logName names the log in errors.
    AdiStreamReader(std::FILE *log, const QString &logName, size_t readBlock);

    // Reads the log to its end. Throws Error for a malformed log (from AdiReader) or one that cannot
    // be read.
    void read(Handler &handler);

private:
    size_t readInto(char *buffer, size_t size) const;

    std::FILE *m_log;
    QString m_name;
    size_t m_readBlock;
};
