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
// file spells it; empty when there is none. The one way the window and the companion ask whether
// a file holds a table; being a read, it also tells a file that is no database.
QString storedTableName(SQLite::Database &db, const QString &table);
