// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// A value in a tab-separated line: backslashes, tabs and line breaks written as \\, \t, \n, \r.
void appendTsvEscaped(std::string &out, std::string_view text);

// A JSON string, quotes included: bytes that are no UTF-8 become U+FFFD, so that the line stays
// valid JSON whatever the input held.
void appendJsonString(std::string &out, std::string_view text);
