// SPDX-License-Identifier: MIT
#pragma once

#include "AdifFiller.h"
#include "FillEvent.h"

#include <QString>

#include <string>

// What adif tells of a log it filled, for people: a line for each event, and one summary line.
namespace AdifReport {

// "record N, CALL, FIELD: old → new", "record N, CALL: not resolved",
// "record N, CALL: a second CALL, OTHER; the first decides",
// "record N, CALL, FIELD: given twice, A and B"; the log's texts TSV-escaped, the new value
// "(empty)" when it is cleared. Appended to report with its line break.
void appendLine(std::string &report, const FillEvent &event);

// "N records read: F filled, C changed, U unchanged, L left alone (A without CALL, B not
// resolved)", then "; D not fully filled: ..." when there are such records.
QString summary(const AdifFiller::Summary &summary);

} // namespace AdifReport
