// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// Something the filler tells of a record, for the report (the texts are the log's own and the
// table's, valid only while the event is handed on).
struct FillEvent
{
    enum class Kind {
        NotResolved, // no rule resolves the CALL: the record is left alone
        SecondCall,  // another CALL with another value; the first decides. first: the other CALL
        GivenTwice,  // field is given twice with values that differ. first, second: the two values
        Replaced,    // field's value first (as written) replaced by second; second empty: cleared
    };

    Kind kind = Kind::NotResolved;
    long long record = 0; // 1 for the log's first record
    std::string_view call;
    std::string_view field; // as ADIF names it, for GivenTwice and Replaced
    std::string_view first;
    std::string_view second;
};
