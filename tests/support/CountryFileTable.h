// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A table file made from a cut of the real country file (resources/cty/cty.csv, see its NOTICE):
// the prefix table DXCC22 of the chosen entities and their exact callsigns in the table ExactCalls,
// each with its own place, and the table Entities, as import writes them; or, like a file of an
// older import, without ExactCalls and Entities.
class CountryFileTable
{
public:
    // entities: the primary prefixes (the first field of cty.csv) of the entities to take.
    explicit CountryFileTable(const QStringList &entities, bool withExactCalls = true);

    QString path() const { return m_dir.filePath(QStringLiteral("DXCC22.db")); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
