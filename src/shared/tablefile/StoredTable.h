// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFile.h"
#include "Error.h"
#include "TableColumns.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace SQLite {
class Database;
}

// A row of the prefix or exact-call table as a refresh finds it.
struct StoredRow
{
    QString key;                  // the prefix or callsign as stored
    QVariantList values;          // the country-file fields in Schema::CountryFileFields order; null where NULL
                                  // or where the table lacks the field
    QVariant memo;                // F7; null where NULL or where the table lacks it
    bool cardIsGenerated = false; // F7 is the card the importer writes for the row's own values
    bool ownColumnsEmpty = true;  // every column of the user's own is NULL or its declared default

    // As an import wrote it: nothing of the user's is in the row. A row whose fields the user
    // edited no longer matches its card, so the card vouches for the fields too.
    bool untouched() const { return cardIsGenerated && ownColumnsEmpty; }

    QVariant value(const QString &field) const;
    std::optional<int> dxcc() const;
    QString country() const;
};

// The rows of one table of the table file, with the table's own spelling of each field.
class StoredTable
{
public:
    // Reads the table named table of db, whose key field is keyField (Prefix or Call). A table that
    // does not exist reads as empty, with exists() false. Throws Error "FILE: the table NAME has no
    // field KEY" (MissingKeyField) for a table without its key.
    static StoredTable read(SQLite::Database &db, const QString &fileName, const QString &table,
                            const QString &keyField);

    bool exists() const { return m_columns.exists(); }
    QString name() const { return m_name; }
    QString keyField() const { return m_keyField; }
    // The table's own spelling of a field, found without regard to case; empty when it lacks it.
    QString column(const QString &field) const { return m_columns.column(field); }
    bool has(const QString &field) const { return m_columns.has(field); }
    // The country-file fields the table has, in table order of the schema.
    QStringList countryFileFields() const;

    const QList<StoredRow> &rows() const { return m_rows; }

    // How many rows read() would give, and how many of them untouched(), counted without keeping
    // them: what a report of the table needs, in memory that does not grow with the rows.
    struct RowCount
    {
        QString name;
        bool exists = false;
        qsizetype rows = 0;
        qsizetype untouched = 0;
    };
    static RowCount count(SQLite::Database &db, const QString &fileName, const QString &table, const QString &keyField);

private:
    // The table without its rows, each row of which it hands to visit as it reads it.
    static StoredTable scan(SQLite::Database &db, const QString &fileName, const QString &table,
                            const QString &keyField, const std::function<void(StoredRow &&row)> &visit);

    QString m_name;
    QString m_keyField;
    TableColumns m_columns;
    QList<StoredRow> m_rows;
};
