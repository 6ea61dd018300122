// SPDX-License-Identifier: MIT
#include "Provenance.h"

#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TableColumns.h"
#include "TableSql.h"
#include "TextEscape.h"
#include "VersionMarker.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const SQLite::Column &column)
{
    return column.isNull() ? QString() : QString::fromUtf8(column.getText());
}

const QStringList &sourceFields()
{
    static const QStringList fields{Schema::SourceField::Version, Schema::SourceField::Source,
                                    Schema::SourceField::Imported, Schema::SourceField::LastModified,
                                    Schema::SourceField::ETag};
    return fields;
}

// The fields of sourceFields() the record's table has: a table made by an older version lacks the
// validators'.
QStringList presentFields(SQLite::Database &db)
{
    const TableColumns columns = TableColumns::read(db, Schema::SourceTable);
    QStringList present;
    for (const QString &field : sourceFields()) {
        if (columns.has(field))
            present << field;
    }
    return present;
}

// When the import happens: now, or the time SOURCE_DATE_EPOCH gives, so that a build that makes a
// table (a Debian package's) makes the same bytes every time.
QDateTime importTime()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    return ok && epoch >= 0 ? QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC) : QDateTime::currentDateTimeUtc();
}

} // namespace

Provenance Provenance::now(const QString &version, const QString &source, const HttpValidators &validators)
{
    return Provenance{version, withoutUserInfo(source), importTime().toString(Qt::ISODate), validators};
}

std::optional<Provenance> Provenance::read(SQLite::Database &db)
{
    if (storedTableName(db, Schema::SourceTable).isEmpty())
        return std::nullopt;
    const QStringList fields = presentFields(db);
    if (fields.isEmpty())
        return std::nullopt;
    // One row is written; of a table changed by hand, the last one counts.
    SQLite::Statement select(
        db, (TableSql::select(Schema::SourceTable, fields) + u" ORDER BY rowid DESC LIMIT 1"_s).toStdString());
    if (!select.executeStep())
        return std::nullopt;
    const auto value = [&](const QString &field) {
        const qsizetype index = fields.indexOf(field);
        return index < 0 ? QString() : text(select.getColumn(int(index)));
    };
    return Provenance{value(Schema::SourceField::Version), value(Schema::SourceField::Source),
                      value(Schema::SourceField::Imported),
                      HttpValidators{value(Schema::SourceField::LastModified), value(Schema::SourceField::ETag)}};
}

void Provenance::write(SQLite::Database &db) const
{
    const QString table = quotedIdentifier(Schema::SourceTable);
    if (storedTableName(db, Schema::SourceTable).isEmpty())
        db.exec(Schema::createSourceTable().toStdString());
    const QStringList present = presentFields(db);
    for (const QString &field : sourceFields()) {
        if (!present.contains(field))
            db.exec(u"ALTER TABLE %1 ADD COLUMN %2 TEXT"_s.arg(table, quotedIdentifier(field)).toStdString());
    }
    db.exec(u"DELETE FROM %1"_s.arg(table).toStdString());
    SQLite::Statement insert(db, TableSql::insert(Schema::SourceTable, sourceFields()).toStdString());
    const auto bindText = [&](int index, const QString &value) {
        if (value.isEmpty())
            insert.bind(index);
        else
            insert.bind(index, value.toStdString());
    };
    bindText(1, version);
    bindText(2, source);
    bindText(3, imported);
    bindText(4, validators.lastModified);
    bindText(5, validators.etag);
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
    if (!provenance || provenance->version.isEmpty())
        return u"unknown"_s;
    // Whoever may write the table chose it: within a line, a line break of its own would make a
    // line that looks like one of the program's.
    return QString::fromStdString(controlsEscaped(provenance->version.toStdString()));
}

int compareVersions(const QString &file, const std::optional<Provenance> &table)
{
    // A record no file could have made ("unknown", a date far ahead) is no version: kept, it would
    // hold every real file older for good.
    const QString stored = table && VersionMarker::isValid(table->version) ? table->version : QString();
    if (file == stored)
        return 0;
    // Markers are VERyyyymmdd: their text orders as their dates; empty comes first.
    return file < stored ? -1 : 1;
}
