// SPDX-License-Identifier: MIT
#include "AdiStreamReader.h"

#include "Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using namespace Qt::Literals::StringLiterals;

AdiStreamReader::AdiStreamReader(std::FILE *log, const QString &logName, size_t readBlock)
    : m_log(log), m_name(logName), m_readBlock(std::max<size_t>(1, readBlock))
{}

size_t AdiStreamReader::readInto(char *buffer, size_t size) const
{
    const size_t read = std::fread(buffer, 1, size, m_log);
    if (read < size && std::ferror(m_log))
        throw Error(u"%1: %2"_s.arg(m_name, QString::fromLocal8Bit(std::strerror(errno))));
    return read;
}

void AdiStreamReader::read(Handler &handler)
{
    // The log is read a block at a time into one buffer that stays in the processor's caches;
    // a record cut by a block's end moves to the buffer's start and is read again with the rest.
    // A record larger than the buffer grows it in place (realloc moves no pages of a large one).
    size_t capacity = m_readBlock;
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char *>(std::malloc(capacity)), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    size_t filled = 0, start = 0;
    bool final = false;
    AdiReader reader(m_name);
    AdiReader::Record record;
    for (;;) {
        filled += readInto(buffer.get() + filled, capacity - filled);
        final = filled < capacity;
        const std::string_view part(buffer.get(), filled);
        reader.setText(part, start, final);
        handler.part(part);
        AdiReader::Result result;
        while ((result = reader.next(record)) == AdiReader::Result::Record)
            handler.record(record);
        if (result == AdiReader::Result::End)
            break;
        const size_t done = reader.position();
        handler.partRead(done);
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
    handler.partRead(filled);
    // What follows a marked end of the data is not read as a log, only kept.
    if (reader.dataEnded() && !final)
        while (const size_t read = readInto(buffer.get(), capacity))
            handler.rest(std::string_view(buffer.get(), read));
}
