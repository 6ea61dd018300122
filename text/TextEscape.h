// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// A value in a tab-separated line: backslashes, tabs, line breaks and NUL written as \\, \t, \n,
// \r and \0, so that a value never splits a line or a field.
void appendTsvEscaped(std::string &out, std::string_view text);

// A JSON string, quotes included: bytes that are no UTF-8 become U+FFFD, so that the line stays
// valid JSON whatever the input held.
void appendJsonString(std::string &out, std::string_view text);
