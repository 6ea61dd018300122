// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <string_view>

// Callsigns, ADIF names and the values they carry are ASCII: their case and blanks are ASCII's,
// whatever the locale.
namespace AsciiText {

constexpr char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? char(ch - ('a' - 'A')) : ch;
}

// A blank of a text file: space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// text without the blanks around it.
constexpr std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace AsciiText
