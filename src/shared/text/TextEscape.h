// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Text from a table or a file, shown to a person or written where a terminal may show it: each
// control character (C0, DEL, and C1, U+0080 to U+009F, whether in UTF-8 or as a lone byte) written
// as \xHH, its code in two lowercase hexadecimal digits ("\x1b" for ESC), except the bytes listed
// in kept. An escape sequence in the text then shows as characters instead of acting on the
// terminal. Everything else, other bytes that are no UTF-8 included, stays as it is.
void appendControlsEscaped(std::string &out, std::string_view text, std::string_view kept = {});
std::string controlsEscaped(std::string_view text, std::string_view kept = {});

// A value in a tab-separated line: backslashes, tabs, line breaks and NUL written as \\, \t, \n,
// \r and \0, so that a value never splits a line or a field, and other control characters as
// \xHH (appendControlsEscaped).
void appendTsvEscaped(std::string &out, std::string_view text);

// A JSON string, quotes included: bytes that are no UTF-8 become U+FFFD, so that the line stays
// valid JSON whatever the input held; control characters, DEL and C1 included, are written
// \u00HH, so that none reaches a terminal as it is.
void appendJsonString(std::string &out, std::string_view text);
