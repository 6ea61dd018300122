// SPDX-License-Identifier: MIT
#pragma once

#include "PrefixTables.h"
#include "Schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// The program's prefix table file in a temporary folder. The rows are the prefixes below plus
// fillers ("A00" ... ) so that the grid has far more rows than it shows; fillers < 0 leaves the
// table empty. A test of an odd table gives the statement that creates it instead.
class PrefixTableFixture
{
public:
    explicit PrefixTableFixture(int fillers = 120, const QByteArray &oddTable = {},
                                const QString &folderName = QString())
    {
        folder = folderName.isEmpty() ? dir.path() : dir.filePath(folderName);
        QDir().mkpath(folder);
        path = folder + u'/' + Schema::FileName;
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        if (oddTable.isEmpty())
            PrefixTables::create(db);
        else
            db.exec(oddTable.toStdString());
        if (fillers < 0)
            return;
        using namespace Schema::Field;
        const bool withMemo = oddTable.isEmpty() || oddTable.contains(Memo.toUtf8());
        PrefixTables::Rows rows;
        const auto add = [&](const QString &prefix, const QString &country, int dxcc) {
            rows << QVariantList{prefix, country, dxcc, QStringLiteral("EU"), 16};
            if (withMemo)
                rows.last() << memo(prefix);
        };
        add(QStringLiteral("K"), QStringLiteral("United States"), 291);
        add(QStringLiteral("U"), QStringLiteral("Russia"), 54);
        add(QStringLiteral("UA"), QStringLiteral("European Russia"), 54);
        add(QStringLiteral("UA3"), QStringLiteral("European Russia"), 54);
        add(QStringLiteral("UA9"), QStringLiteral("Asiatic Russia"), 15);
        add(QStringLiteral("VE"), QStringLiteral("Canada"), 1);
        add(QStringLiteral("ZS"), QStringLiteral("South Africa"), 462);
        for (int i = 0; i < fillers; ++i)
            add(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Filler"), i);
        QStringList fields{Prefix, Country, Dxcc, Continent, Cq};
        if (withMemo)
            fields << Memo;
        PrefixTables::insert(db, fields, rows);
        records = int(rows.size());
    }

    static QString memo(const QString &prefix) { return QStringLiteral("Memo of %1: a card").arg(prefix); }

    // The table name to open: the path without its extension.
    QString tableName() const { return folder + u'/' + Schema::TableName; }

    // What another program reading the file sees.
    QVariant stored(const QString &sql) const
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, sql.toStdString());
        if (!query.executeStep() || query.getColumn(0).isNull())
            return {};
        return QString::fromStdString(query.getColumn(0).getString());
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
    int records = 0; // the rows written
};
