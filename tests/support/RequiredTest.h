// SPDX-License-Identifier: MIT
#pragma once

#include <QTest>
#include <QtGlobal>

// A test that needs something of the machine (the right to mount, a network namespace, a
// package) skips where it is missing. CTest counts a skip as a pass, so where the whole suite is
// meant to run (./dev.sh test sets PREFIXBOOK_REQUIRE_ALL_TESTS=1) the same test fails instead.
inline bool everyTestRequired()
{
    return qEnvironmentVariableIntValue("PREFIXBOOK_REQUIRE_ALL_TESTS") != 0;
}

// QSKIP(reason), or QFAIL(reason) when every test is required; returns from the test either way.
#define SKIP_UNLESS_REQUIRED(reason)                                                                                   \
    do {                                                                                                               \
        if (everyTestRequired())                                                                                       \
            QFAIL("required by PREFIXBOOK_REQUIRE_ALL_TESTS, but " reason);                                            \
        QSKIP(reason);                                                                                                 \
    } while (false)
