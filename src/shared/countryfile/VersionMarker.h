// SPDX-License-Identifier: MIT
#pragma once

#include <QDate>
#include <QString>

// The version a country file carries as "=VERyyyymmdd": the date it was made.
namespace VersionMarker {

// How far ahead of today's date a marker may lie: a file made in a time zone ahead of ours, a
// clock a little behind. A later one is a mistake, and recorded it would make every real file of
// the coming years look older than the table.
constexpr int daysAheadAllowed = 3;

// Whether text is written as a marker, "VER" and eight digits, whatever its date.
bool isWritten(const QString &text);

// What is wrong with the marker text for a file read on today, or empty when nothing is:
// "version marker VER20251399 is not a valid date", or that it lies too far ahead.
QString problem(const QString &text, QDate today = QDate::currentDate());

// Whether text is a marker a table's record can be compared by.
inline bool isValid(const QString &text, QDate today = QDate::currentDate())
{
    return isWritten(text) && problem(text, today).isEmpty();
}

} // namespace VersionMarker
