// SPDX-License-Identifier: MIT
#include "TextEscape.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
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
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

constexpr char Hex[] = "0123456789abcdef";

// The character at the start of text: a well-formed UTF-8 sequence, or one byte. control tells
// whether it is a control character (C0, DEL, C1 U+0080 to U+009F whether in UTF-8 or as a lone
// byte), code its code then.
struct Character
{
    size_t length = 1;
    bool control = false;
    unsigned char code = 0;
};

Character characterAt(std::string_view text)
{
    const unsigned char ch = static_cast<unsigned char>(text[0]);
    if (ch < 0x20 || ch == 0x7f)
        return {1, true, ch};
    if (ch < 0x80)
        return {};
    const size_t length = utf8SequenceLength(text);
    if (length == 0)
        return {1, ch <= 0x9f, ch};
    const unsigned char second = static_cast<unsigned char>(text[1]);
    return {length, ch == 0xc2 && second <= 0x9f, second};
}

void appendHexEscape(std::string &out, unsigned char code)
{
    out += "\\x";
    out += Hex[code >> 4];
    out += Hex[code & 15];
}

} // namespace

void appendControlsEscaped(std::string &out, std::string_view text, std::string_view kept)
{
    for (size_t i = 0; i < text.size();) {
        const Character character = characterAt(text.substr(i));
        if (character.control && (character.length > 1 || kept.find(text[i]) == std::string_view::npos))
            appendHexEscape(out, character.code);
        else
            out.append(text.substr(i, character.length));
        i += character.length;
    }
}

std::string controlsEscaped(std::string_view text, std::string_view kept)
{
    std::string out;
    out.reserve(text.size());
    appendControlsEscaped(out, text, kept);
    return out;
}

void appendTsvEscaped(std::string &out, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (ch >= 0x20 && ch < 0x7f && ch != '\\') { // nearly every byte of a callsign or a row
            out += ch;
            ++i;
            continue;
        }
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default: {
            const Character character = characterAt(text.substr(i));
            if (character.control)
                appendHexEscape(out, character.code);
            else
                out.append(text.substr(i, character.length));
            i += character.length;
            continue;
        }
        }
        ++i;
    }
}

void appendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (const Character character = characterAt(text.substr(i));
            character.control && (ch == 0x7f || character.length == 2)) {
            // DEL and C1 characters are valid in a JSON string as they are, but a terminal acts on
            // them; a lone byte of C1 is no UTF-8 and becomes U+FFFD below.
            out += "\\u00";
            out += Hex[character.code >> 4];
            out += Hex[character.code & 15];
            i += character.length;
            continue;
        }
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
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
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
