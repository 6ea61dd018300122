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

[[noreturn]] void fail(const QString &what)
{
    throw Error(u"%1: %2"_s.arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

// What the first bytes of the input show of its encoding: UTF-16 is refused, as a whole (its
// every other byte a NUL, each callsign would come out garbled and not found); a UTF-8 byte order
// mark is not part of the first callsign.
class InputStart
{
public:
    // Returns how many bytes to skip at the start of text, the first bytes of the input.
    static size_t check(std::string_view text)
    {
        const auto startsWith = [&](std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; };
        if (startsWith("\xff\xfe"))
            utf16(u"UTF-16LE"_s);
        if (startsWith("\xfe\xff"))
            utf16(u"UTF-16BE"_s);
        // Without a byte order mark: a first line whose every other byte is a NUL, up to the line
        // feed's own byte, after the line (little-endian: "K\0" ... "\n\0", an even length before
        // the line feed) or before it (big-endian: "\0K" ... "\0\n", an odd length).
        const std::string_view first = text.substr(0, text.find('\n'));
        const auto nulEvery = [&](size_t from) {
            for (size_t i = from; i < first.size(); i += 2)
                if (first[i] != '\0')
                    return false;
            return true;
        };
        if (first.size() >= 2 && first.size() % 2 == 0 && nulEvery(1))
            utf16(u"UTF-16LE"_s);
        if (first.size() >= 3 && first.size() % 2 == 1 && nulEvery(0))
            utf16(u"UTF-16BE"_s);
        return startsWith("\xef\xbb\xbf") ? 3 : 0;
    }

private:
    [[noreturn]] static void utf16(const QString &encoding)
    {
        throw Error(
            u"the input is %1 text, not UTF-8; convert it first, e.g. with iconv -f %1 -t UTF-8"_s.arg(encoding));
    }
};

// Calls line for each part of text between carriage returns: a line ended by "\r" alone, as an
// old Mac wrote it, is a line, and one ended by "\r\n" leaves an empty line, which is skipped.
void splitAtReturns(std::string_view text, const std::function<void(std::string_view line)> &line)
{
    for (size_t end; (end = text.find('\r')) != std::string_view::npos; text.remove_prefix(end + 1))
        line(text.substr(0, end));
    line(text);
}

} // namespace

void forEachLine(std::FILE *in, const std::function<void(std::string_view line)> &line,
                 const std::function<void()> &answered)
{
    bool first = true;
    if (::isatty(::fileno(in))) {
        char *text = nullptr;
        size_t capacity = 0;
        ssize_t length;
        while ((length = ::getline(&text, &capacity, in)) > 0) {
            std::string_view typed(text, size_t(length - (text[length - 1] == '\n')));
            if (first)
                typed.remove_prefix(InputStart::check(typed));
            first = false;
            splitAtReturns(typed, line);
            answered();
        }
        std::free(text);
        return;
    }
    const std::unique_ptr<char[]> buffer(new char[OutputBuffer::Block]); // left untouched until read into
    std::string pending;                                                 // a line cut by the end of a block
    for (;;) {
        const size_t read = std::fread(buffer.get(), 1, OutputBuffer::Block, in);
        if (read == 0) {
            if (std::ferror(in))
                fail(u"cannot read the input"_s);
            break;
        }
        std::string_view block(buffer.get(), read);
        if (first)
            block.remove_prefix(InputStart::check(block));
        first = false;
        size_t start = 0;
        for (size_t end; (end = block.find('\n', start)) != std::string_view::npos; start = end + 1) {
            if (pending.empty()) {
                splitAtReturns(block.substr(start, end - start), line);
            } else {
                pending.append(block.substr(start, end - start));
                splitAtReturns(pending, line);
                pending.clear();
            }
        }
        pending.append(block.substr(start));
    }
    if (!pending.empty())
        splitAtReturns(pending, line);
}

OutputBuffer::OutputBuffer(std::FILE *out) : m_out(out)
{
    m_text.reserve(Block * 2);
}

void OutputBuffer::write()
{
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

std::string_view trimmedLine(std::string_view text)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}
