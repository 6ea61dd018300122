// SPDX-License-Identifier: MIT
#pragma once

#include "PrefixRecords.h"

#include <QList>
#include <QString>

// Gives every entity of a country file a row of the prefix table, so that the window can show it
// and keep its notes (F7), and names the row that stands for each entity.
//
// An entity without a prefix of its own (one listed by exact calls only, or one whose every prefix
// another entity took) gets an entity-only row: the entity's country, number, place and card under
// a key that can never be a leading part of a plain callsign, so that it changes no answer of the
// prefix rules:
//  - the primary prefix upper-cased when it holds a '/', as the files write these: "3Y/b" → "3Y/B";
//  - else the primary prefix, '/' and the first letter of the entity's name: "4U1I" (ITU HQ) →
//    "4U1I/I", "BS7" (Scarborough Reef) → "BS7/S";
//  - a key another record already has (without regard to case) takes "/2", "/3", ... after it.
// Keys fit the prefix table's width of MaxKeyLength: a longer primary prefix gives way at its end,
// the part from its '/' on stays.
class EntityRows
{
public:
    static constexpr qsizetype MaxKeyLength = 9; // Prefix VARCHAR(9); the window tries nine characters at most

    // The key of entity's entity-only row when no other record has it.
    static QString key(const Entity &entity);

    // Completes the prefix records of entities: owners[i] is the index in entities of the entity of
    // records.records[i] (ascending, as the records come in file order). Inserts an entity-only row
    // after the records of the entities before each entity that owns none, and fills
    // records.entityRows: the primary prefix's record when the entity has it, else its first
    // record, else its entity-only row; a name written twice keeps its first entity's.
    static void complete(const QList<Entity> &entities, const QList<qsizetype> &owners, PrefixRecords &records);
};
