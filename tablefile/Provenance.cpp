// SPDX-License-Identifier: MIT
#include "Provenance.h"

#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const SQLite::Column &column)
{
    return column.isNull() ? QString() : QString::fromUtf8(column.getText());
}

QString sourceColumns()
{
    return u"%1, %2, %3"_s.arg(quotedIdentifier(Schema::SourceField::Version),
                               quotedIdentifier(Schema::SourceField::Source),
                               quotedIdentifier(Schema::SourceField::Imported));
}

} // namespace

Provenance Provenance::now(const QString &version, const QString &source)
{
    return Provenance{version, withoutUserInfo(source), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)};
}

std::optional<Provenance> Provenance::read(SQLite::Database &db)
{
    if (storedTableName(db, Schema::SourceTable).isEmpty())
        return std::nullopt;
    // One row is written; of a table changed by hand, the last one counts.
    SQLite::Statement select(db, u"SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1"_s
                                     .arg(sourceColumns(), quotedIdentifier(Schema::SourceTable))
                                     .toStdString());
    if (!select.executeStep())
        return std::nullopt;
    return Provenance{text(select.getColumn(0)), text(select.getColumn(1)), text(select.getColumn(2))};
}

void Provenance::write(SQLite::Database &db) const
{
    const QString table = quotedIdentifier(Schema::SourceTable);
    if (storedTableName(db, Schema::SourceTable).isEmpty())
        db.exec(Schema::createSourceTable().toStdString());
    db.exec(u"DELETE FROM %1"_s.arg(table).toStdString());
    SQLite::Statement insert(db, u"INSERT INTO %1 (%2) VALUES (?, ?, ?)"_s.arg(table, sourceColumns()).toStdString());
    const auto bindText = [&](int index, const QString &value) {
        if (value.isEmpty())
            insert.bind(index);
        else
            insert.bind(index, value.toStdString());
    };
    bindText(1, version);
    bindText(2, source);
    bindText(3, imported);
    insert.exec();
}

QString withoutUserInfo(const QString &source)
{
    // scheme://user:password@host...: the user information ends at the authority's last '@'.
    static const QRegularExpression userInfo(u"^([A-Za-z][A-Za-z0-9+.-]*://)[^/?#]*@"_s);
    QString shown = source;
    return shown.replace(userInfo, u"\\1"_s);
}

QString versionText(const std::optional<Provenance> &provenance)
{
    return provenance && !provenance->version.isEmpty() ? provenance->version : u"unknown"_s;
}

int compareVersions(const QString &file, const std::optional<Provenance> &table)
{
    const QString stored = table ? table->version : QString();
    if (file == stored)
        return 0;
    // Markers are VERyyyymmdd: their text orders as their dates; empty comes first.
    return file < stored ? -1 : 1;
}
