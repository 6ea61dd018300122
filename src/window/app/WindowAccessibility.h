// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class Table;

// What a screen reader is told about the window beyond what Qt's accessibility bridge says by
// itself: the window is a frame named by its caption, and the answer of a search in words.
class WindowAccessibility
{
public:
    // Makes every window of the class className a frame (Qt reports a plain widget as a filler).
    // Call before a screen reader first asks for the window.
    static void reportAsFrame(const QString &className);

    // The found record as it is spoken: its prefix, the entity and the first line of its notes,
    // each only where the table has that field and it is not empty.
    static QString foundRecordText(const Table &table);
};
