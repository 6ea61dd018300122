// SPDX-License-Identifier: MIT
#include "BatchIo.h"

#include "Error.h"

#include <QString>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// errno is read here, so this must be called right after the failing call, before anything else
// can change errno.
[[noreturn]] void fail(const QString &what)
{
    throw Error(u"%1: %2"_s.arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

void forEachLine(std::FILE *in, const std::function<void(std::string_view line)> &line,
                 const std::function<void()> &answered)
{
    // On a terminal, each line is handled as soon as it is typed and answered() flushes its
    // answer; a block read would wait for a whole block first.
    if (::isatty(::fileno(in))) {
        char *text = nullptr;
        size_t capacity = 0;
        ssize_t length;
        while ((length = ::getline(&text, &capacity, in)) > 0) {
            // getline returned more than zero, so text[length - 1] exists; the newline is dropped
            // only when present, since the last line may have none.
            line(std::string_view(text, size_t(length - (text[length - 1] == '\n'))));
            answered();
        }
        std::free(text);
        return;
    }
    // One block is read at a time; lines are cut out of it as views, with no copy unless a line
    // spans two blocks.
    const std::unique_ptr<char[]> buffer(new char[OutputBuffer::Block]); // left untouched until read into
    std::string pending; // a line cut by the end of a block
    for (;;) {
        const size_t read = std::fread(buffer.get(), 1, OutputBuffer::Block, in);
        if (read == 0) {
            if (std::ferror(in))
                fail(u"cannot read the input"_s);
            break;
        }
        const std::string_view block(buffer.get(), read);
        size_t start = 0;
        // Each newline ends a line; one begun in the previous block is finished in pending first,
        // e.g. blocks "AB\nC" and "D\n" give "AB", then "CD".
        for (size_t end; (end = block.find('\n', start)) != std::string_view::npos; start = end + 1) {
            if (pending.empty()) {
                line(block.substr(start, end - start));
            } else {
                pending.append(block.substr(start, end - start));
                line(pending);
                pending.clear();
            }
        }
        pending.append(block.substr(start));
    }
    // A last line without a newline is still handed on.
    if (!pending.empty())
        line(pending);
}

OutputBuffer::OutputBuffer(std::FILE *out) : m_out(out)
{
    m_text.reserve(Block * 2);
}

void OutputBuffer::write()
{
    // Nothing is written for an empty buffer; a short write throws, so the text is cleared only
    // after it has gone out.
    if (!m_text.empty() && std::fwrite(m_text.data(), 1, m_text.size(), m_out) != m_text.size())
        fail(u"cannot write the output"_s);
    m_text.clear();
}

void OutputBuffer::flush()
{
    write();
    if (std::fflush(m_out) != 0)
        fail(u"cannot write the output"_s);
}

// Only ASCII blanks are stripped, '\r' among them, so CRLF input gives the same callsigns; blanks
// inside the text stay.
std::string_view trimmedLine(std::string_view text)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}
