// SPDX-License-Identifier: MIT
#pragma once

#include "PrefixRecords.h"

#include <QString>

#include <optional>

// The memo text of a prefix's row: a short readable card of its entity at that place.
QString prefixCard(const Entity &entity, const Location &place);
QString prefixCard(const PrefixRecord &record); // of the record's entity and place

// Whether text is the card the importer writes for a row of these values, of an entity marked
// '*' or not: a row whose memo still is one holds no notes of the user's.
bool isPrefixCard(const QString &text, const QString &country, std::optional<int> dxcc, const Location &place);
