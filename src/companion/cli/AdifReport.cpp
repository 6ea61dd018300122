// SPDX-License-Identifier: MIT
#include "AdifReport.h"

#include "TextEscape.h"

using namespace Qt::Literals::StringLiterals;

// The call and the old values pass through appendTsvEscaped, while event.field is appended as it
// is; every kind ends with the same line break.
void AdifReport::appendLine(std::string &report, const FillEvent &event)
{
    // For record 12 of the call K1ABC this gives "record 12, K1ABC" before the kind's own part.
    report += "record " + std::to_string(event.record) + ", ";
    appendTsvEscaped(report, event.call);
    switch (event.kind) {
    case FillEvent::Kind::NotResolved:
        report += ": not resolved";
        break;
    case FillEvent::Kind::SecondCall:
        report += ": a second CALL, ";
        appendTsvEscaped(report, event.first);
        report += "; the first decides";
        break;
    case FillEvent::Kind::GivenTwice:
        report += ", ";
        report += event.field;
        report += ": given twice, ";
        appendTsvEscaped(report, event.first);
        report += " and ";
        appendTsvEscaped(report, event.second);
        break;
    case FillEvent::Kind::Replaced:
        report += ", ";
        report += event.field;
        report += ": ";
        appendTsvEscaped(report, event.first);
        report += " \u2192 ";
        // The new value is the table's, escaped as it is written into the log.
        report += event.second.empty() ? std::string_view("(empty)") : event.second;
        break;
    }
    report += '\n';
}

QString AdifReport::summary(const AdifFiller::Summary &summary)
{
    // The left-alone count is the sum of its two parts: 10 records, 1 of them without CALL and 2
    // not resolved, give "10 records read: ... 3 left alone (1 without CALL, 2 not resolved)".
    // Only a count of exactly 1 takes the singular, so no records reads "0 records".
    QString text =
        u"%1 %2 read: %3 filled, %4 changed, %5 unchanged, %6 left alone (%7 without CALL, %8 not resolved)"_s
            .arg(summary.records)
            .arg(summary.records == 1 ? u"record"_s : u"records"_s)
            .arg(summary.filled)
            .arg(summary.changed)
            .arg(summary.unchanged)
            .arg(summary.withoutCall + summary.notResolved)
            .arg(summary.withoutCall)
            .arg(summary.notResolved);
    // The DXCC clause is added only for a positive count, so a run without such records ends at
    // the closing parenthesis.
    if (summary.withoutDxcc > 0)
        text += u"; %1 not fully filled: the table has no DXCC number for their entity (a cty.csv imported "
                "into it supplies them)"_s.arg(summary.withoutDxcc);
    return text;
}
