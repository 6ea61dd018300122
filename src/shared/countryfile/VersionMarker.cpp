// SPDX-License-Identifier: MIT
#include "VersionMarker.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace VersionMarker {

namespace {

const QRegularExpression &pattern()
{
    // Anchored at both ends: "VER" and exactly eight digits, nothing more.
    static const QRegularExpression marker(u"^VER(\\d{8})$"_s);
    return marker;
}

} // namespace

bool isWritten(const QString &text)
{
    return pattern().match(text).hasMatch();
}

QString problem(const QString &text, QDate today)
{
    const QRegularExpressionMatch match = pattern().match(text);
    // Text that does not match leaves the capture empty, and the date parsed from it is invalid,
    // so it gets the first message too.
    const QDate date = QDate::fromString(match.captured(1), u"yyyyMMdd"_s);
    if (!date.isValid())
        return u"version marker %1 is not a valid date"_s.arg(text);
    // daysTo is positive for a date after today: today plus 3 days passes and today plus 4 is
    // refused, while a past date always passes.
    if (const qint64 ahead = today.daysTo(date); ahead > daysAheadAllowed)
        return u"version marker %1 lies %2 days after today (%3); a file is never made that far ahead, so its "
               "marker is wrong"_s.arg(text, QString::number(ahead), today.toString(Qt::ISODate));
    return {};
}

} // namespace VersionMarker
