// SPDX-License-Identifier: MIT
#pragma once

#include "RefreshPlan.h"

#include <QString>

// What a refresh changes, for people: one summary line with the counts, then the changes grouped
// so that what happens to one entity takes one line, however many rows it touches.
namespace PlanReport {

// The group under which the details list the entity-only rows added (see EntityRows), by key,
// rather than a line for each of their entities.
inline const QString EntityOnlyLabel = QStringLiteral("entities listed by exact calls only");

// "prefixes: added N, updated N, kept N, removed N, unchanged N; exact calls: ...;
//  entities: added N, renamed N, no longer listed N"
QString summary(const RefreshPlan &plan);

// The groups, each a heading and indented lines, each line one entity's change:
//   entity added / no longer listed / renamed A → B, one line each;
//   prefixes added, no longer listed (kept or removed), moved to another entity (A → B), by entity,
//   the entity-only rows added in one group of their own (EntityOnlyLabel);
//   prefixes changed: "ENTITY: CQ zone 17 → 18 (N): KEY ...", by entity and change;
// then the same for the exact calls, and a line when the table Entities is created. Lists of keys
// are wrapped to about 100 columns.
QString details(const RefreshPlan &plan);

} // namespace PlanReport
