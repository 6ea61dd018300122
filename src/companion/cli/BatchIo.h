// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Reading and writing for the batch commands (lookup, resolve), for speed: input in big blocks,
// output gathered and written in big blocks.

// Calls line for each line of in, without its line end ("\n", "\r" or "\r\n", which gives an empty
// line too: the callers skip blank lines), up to the end of input; a last line without a line end
// counts when it is not empty. A UTF-8 byte order mark before the first line is skipped; input in
// UTF-16 (a byte order mark of its own, or every other byte of the first line a NUL) is refused
// with an Error that says so. From a terminal,
// typed lines are read one at a time and answered() is called after each, so that the answer
// can go out at once. Throws Error when reading fails.
void forEachLine(std::FILE *in, const std::function<void(std::string_view line)> &line,
                 const std::function<void()> &answered);

// Text for a stream, written when a block is full, when flushed, and never lost in between.
class OutputBuffer
{
public:
    static constexpr size_t Block = size_t(1) << 20;

    explicit OutputBuffer(std::FILE *out);
    std::string &text() { return m_text; }
    void writeWhenFull()
    {
        if (m_text.size() >= Block)
            write();
    }
    void flush(); // writes what is gathered and flushes the stream; throws Error on failure

private:
    void write();

    std::FILE *m_out;
    std::string m_text;
};

// Leading and trailing blanks (spaces, tabs, "\r", "\v", "\f") cut off.
std::string_view trimmedLine(std::string_view text);
