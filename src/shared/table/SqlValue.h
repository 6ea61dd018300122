// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

#include <string>

namespace SQLite {
class Column;
class Database;
class Statement;
} // namespace SQLite

// Values between Qt and SQLite, the same way for every reader and writer of a table file.

// Text as SQLite takes it: UTF-8.
std::string utf8(const QString &text);

// A stored value as Qt holds it: integer, real, text, blob, or a null QVariant for NULL.
QVariant columnValue(const SQLite::Column &column);

// Binds a value with the storage class of its type; only a null value is bound as NULL.
void bindValue(SQLite::Statement &statement, int index, const QVariant &value);

// Two values are the same for "is the record changed": NULL differs from every value.
bool sameValue(const QVariant &a, const QVariant &b);

// The name of db's table called table, found without regard to case as SQLite finds names, as the
// file spells it; empty when there is none. Only a table of stored rows counts: a view or virtual
// table of the name, whose reading runs what the file says, is none. The one way the window and
// the companion ask whether a file holds a table; being a read, it also tells a file that is no
// database.
QString storedTableName(SQLite::Database &db, const QString &table);

// What db holds under name, found as storedTableName finds it: "table" for a table of stored rows,
// else "view", "virtual table" or "index"; empty when nothing has the name (triggers, named apart,
// are not looked at).
QString schemaObjectKind(SQLite::Database &db, const QString &name);

// "NAME is a view, not a table" for a name that schemaObjectKind() gives kind.
QString notATableText(const QString &name, const QString &kind);

// How many triggers and views db holds. The programs make none, and write no file that holds one:
// a trigger would run the file's own code in the writer's process, and the rule for views too
// keeps it one rule.
int triggersAndViews(SQLite::Database &db);
