// SPDX-License-Identifier: MIT
#pragma once

#include "Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace SQLite {
class Database;
}

// "FILE: the table NAME has no field KEY": a table without its key field (Prefix, Call), none of
// whose rows can be matched.
class MissingKeyField : public Error
{
public:
    MissingKeyField(const QString &fileName, const QString &table, const QString &keyField);
};

// The columns of one table of a table file, a field found by its name without regard to case,
// as the window finds it: the one way the companion asks whether a table has a field.
class TableColumns
{
public:
    // The columns of table in db; none when there is no such table of stored rows (storedTableName).
    static TableColumns read(SQLite::Database &db, const QString &table);

    bool exists() const { return !m_names.isEmpty(); } // a table has at least one column
    // The table's own spelling of a field; empty when it lacks it.
    QString column(const QString &field) const { return m_byName.value(field.toUpper()); }
    bool has(const QString &field) const { return m_byName.contains(field.toUpper()); }
    // Throws MissingKeyField, naming fileName, when the table lacks keyField.
    void requireKey(const QString &fileName, const QString &keyField) const;

    const QStringList &names() const { return m_names; } // in the table's order
    // Each column's declared default as the schema writes it (a null value where none is declared).
    const QVariantList &declaredDefaults() const { return m_defaults; }

private:
    QString m_table;
    QStringList m_names;
    QVariantList m_defaults;
    QHash<QString, QString> m_byName; // upper-case name → the table's spelling
};
