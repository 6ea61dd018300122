// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFile.h"
#include "RefreshPlan.h"

#include <QString>

// What a refresh reads of an existing table file, in one consistent view of its tables, writing
// nothing: the plan of a dry run, and the entity numbers that a table about to be replaced gives
// the records of a file without them. Kept apart from TableWriter, which writes what it plans in
// the transaction that reads it. Every failure throws Error naming the file.
namespace RefreshPlanner {

// What TableWriter::refresh would do to the table file.
RefreshPlan plan(const QString &fileName, const PrefixRecords &records, const RefreshOptions &how);

// What TableWriter::addEntityRows would add to the table file.
EntityRowsPlan missingEntityRows(const QString &fileName, const PrefixRecords &records, bool carryNumbers);

// The records given the numbers the table file gives their entities (see withTableNumbers). A
// table without its key field throws MissingKeyField.
PrefixRecords withTableNumbers(const QString &fileName, const PrefixRecords &records);

} // namespace RefreshPlanner
