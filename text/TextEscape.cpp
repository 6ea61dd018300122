// SPDX-License-Identifier: MIT
#include "TextEscape.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
size_t utf8SequenceLength(std::string_view text)
{
    // Bytes are read as unsigned so that the comparisons with 0x80 and above hold. The caller only
    // passes text that is not empty, so byte(0) is always in range.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs a second byte of at least A0, since E0 A0 80 encodes U+0800, the smallest
        // three-byte value. ED may not go above 9F, since ED A0 80 would encode U+D800, a
        // surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size check comes before any later byte is read. For example, F4 90 80 80 would lie above
    // U+10FFFF: high is 8F, and 0x90 > 0x8F, so the result is 0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    // The third and fourth bytes only need the continuation pattern 10xxxxxx.
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

void appendTsvEscaped(std::string &out, std::string_view text)
{
    for (const char ch : text) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // A NUL inside the view is written as a backslash and '0', so the output stays plain text.
        case '\0': out += "\\0"; break;
        default: out += ch; break;
        }
    }
}

void appendJsonString(std::string &out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x80) {
            if (const size_t length = utf8SequenceLength(text.substr(i))) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                out += "\\ufffd";
                ++i;
            }
            continue;
        }
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                out += "\\u00";
                out += Hex[ch >> 4];
                out += Hex[ch & 15];
            } else {
                out += char(ch);
            }
        }
        ++i;
    }
    out += '"';
}
