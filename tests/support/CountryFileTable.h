// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A table file in a folder of its own, as import writes it from a country file: the prefix table
// DXCC22 and the exact callsigns in the table ExactCalls, each with its own place, and the table
// Entities. Made from a cut of the real country file (resources/cty/cty.csv, see its NOTICE), or
// from a country file of the test's own; like a file of an older import, without ExactCalls and
// Entities; or with the user's own edits made after the import.
class CountryFileTable
{
public:
    // A country file of the test's own: its text (as cty.csv or cty.dat) and the name it is read
    // under.
    struct Source
    {
        QString text;
        QString name = QStringLiteral("cty.csv");
    };

    // entities: the primary prefixes (the first field of cty.csv) of the entities to take.
    explicit CountryFileTable(const QStringList &entities, bool withExactCalls = true);
    // usersEdits: SQL run on the table once imported, as the user's changes.
    explicit CountryFileTable(const Source &source, const QString &usersEdits = {});

    QString path() const { return m_dir.filePath(QStringLiteral("DXCC22.db")); }
    QString folder() const { return m_dir.path(); }

private:
    void import(const QString &text, const QString &name) const;

    QTemporaryDir m_dir;
};
