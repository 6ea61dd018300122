// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class CallRules;

// The prefix table as the program that asks holds it: the window its dataset, lookup an index.
class PrefixRows
{
public:
    virtual ~PrefixRows() = default;
    // The first row in table order whose Prefix equals key without regard to case, or -1: the
    // record the window's Table::locate finds.
    virtual int find(const QString &key) = 0;
    // A field's value in a row as text; empty for no value or a field the table lacks.
    virtual QString text(int row, const QString &field) = 0;
    // The first row in table order whose Country is country, or -1.
    virtual int firstOf(const QString &country) = 0;
};

// What the callsign field answers to a text, for the window and prefixbook-cli lookup alike.
//
// Without the country file's rules (a table without exact calls) it is the prefix search of the
// field, attempt for attempt (findPrefix): the longest of the text's first nine characters that is
// a prefix of the table. With them, the rules of CallResolver decide for an exact call and for a
// call with slashes; a plain call that is no exact call, and a key of the table typed whole, still
// get the prefix search's row. The row of the prefix that decided is shown when it is of the
// entity decided, else the prefix search's row when it is, else the row the file names for the
// entity (its primary prefix), else the entity's first row.
struct CallAnswer
{
    enum class Kind { Found, NotFound, Maritime, Aeronautical, NoRow };
    Kind kind = Kind::NotFound;
    QString key; // Found: the prefix whose record becomes current
    // Found: why that record, when the prefix search of the text would not give it (empty when it
    // would); Maritime, Aeronautical, NoRow: the message that says why there is none.
    QString text;

    static CallAnswer answer(const QString &entered, PrefixRows &rows, const CallRules *rules);
};
