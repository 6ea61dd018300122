// SPDX-License-Identifier: MIT
#include "StoredTable.h"

#include "Error.h"
#include "PrefixCard.h"
#include "Schema.h"
#include "SqlValue.h"
#include "TableColumns.h"
#include "TableSql.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The value a column takes when a row is written without it, where the schema declares it as a
// plain literal (NULL, a number, a quoted text); an expression (CURRENT_TIMESTAMP) gives none, so
// that no value counts as left at its default.
std::optional<QVariant> literalDefault(const QVariant &declared)
{
    if (declared.isNull())
        return QVariant();
    const QString text = declared.toString().trimmed();
    if (text.compare(u"NULL"_s, Qt::CaseInsensitive) == 0)
        return QVariant();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        return QVariant(text.mid(1, text.size() - 2).replace(u"''"_s, u"'"_s));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return QVariant(number);
    return std::nullopt;
}

bool atDefault(const QVariant &value, const std::optional<QVariant> &byDefault)
{
    if (value.isNull())
        return true;
    if (!byDefault || byDefault->isNull())
        return false;
    if (byDefault->typeId() == QMetaType::Double) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && value.typeId() != QMetaType::QString && number == byDefault->toDouble();
    }
    return value.typeId() == QMetaType::QString && value.toString() == byDefault->toString();
}

std::optional<double> number(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? std::optional(result) : std::nullopt;
}

// The row's place, when every field of it is there.
std::optional<Location> locationOf(const StoredRow &row)
{
    const auto cq = number(row.value(Schema::Field::Cq));
    const auto itu = number(row.value(Schema::Field::Itu));
    const auto latitude = number(row.value(Schema::Field::Latitude));
    const auto longitude = number(row.value(Schema::Field::Longitude));
    const auto utc = number(row.value(Schema::Field::Utc));
    const QVariant continent = row.value(Schema::Field::Continent);
    if (!cq || !itu || !latitude || !longitude || !utc || continent.typeId() != QMetaType::QString)
        return std::nullopt;
    return Location{continent.toString(), int(*cq), int(*itu), *latitude, *longitude, *utc};
}

bool hasGeneratedCard(const StoredRow &row)
{
    if (row.memo.typeId() != QMetaType::QString || row.value(Schema::Field::Country).typeId() != QMetaType::QString)
        return false;
    const QVariant dxcc = row.value(Schema::Field::Dxcc);
    if (!dxcc.isNull() && dxcc.typeId() != QMetaType::LongLong)
        return false;
    const std::optional<Location> place = locationOf(row);
    return place && isPrefixCard(row.memo.toString(), row.country(), row.dxcc(), *place);
}

} // namespace

QVariant StoredRow::value(const QString &field) const
{
    const qsizetype index = Schema::CountryFileFields.indexOf(field);
    return index >= 0 && index < values.size() ? values[index] : QVariant();
}

std::optional<int> StoredRow::dxcc() const
{
    const QVariant value = this->value(Schema::Field::Dxcc);
    bool ok = false;
    const int number = value.toInt(&ok);
    return value.isNull() || !ok ? std::nullopt : std::optional(number);
}

QString StoredRow::country() const
{
    const QVariant value = this->value(Schema::Field::Country);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QStringList StoredTable::countryFileFields() const
{
    QStringList fields;
    for (const QString &field : Schema::CountryFileFields) {
        if (has(field))
            fields << field;
    }
    return fields;
}

StoredTable StoredTable::read(SQLite::Database &db, const QString &fileName, const QString &table,
                              const QString &keyField)
{
    QList<StoredRow> rows;
    StoredTable result = scan(db, fileName, table, keyField, [&rows](StoredRow &&row) { rows.append(std::move(row)); });
    result.m_rows = std::move(rows);
    return result;
}

StoredTable::RowCount StoredTable::count(SQLite::Database &db, const QString &fileName, const QString &table,
                                         const QString &keyField)
{
    RowCount count{table};
    count.exists = scan(db, fileName, table, keyField, [&count](StoredRow &&row) {
                       ++count.rows;
                       count.untouched += row.untouched() ? 1 : 0;
                   }).exists();
    return count;
}

StoredTable StoredTable::scan(SQLite::Database &db, const QString &fileName, const QString &table,
                              const QString &keyField, const std::function<void(StoredRow &&row)> &visit)
{
    StoredTable result;
    result.m_name = table;
    result.m_keyField = keyField;

    const TableColumns columns = TableColumns::read(db, table);
    result.m_columns = columns;
    if (!result.exists())
        return result;
    columns.requireKey(fileName, keyField);
    QStringList ownColumns;
    QList<std::optional<QVariant>> ownDefaults;
    const QStringList known = QStringList{keyField} + Schema::CountryFileFields + QStringList{Schema::Field::Memo};
    for (qsizetype i = 0; i < columns.names().size(); ++i) {
        if (!known.contains(columns.names()[i], Qt::CaseInsensitive)) {
            ownColumns << columns.names()[i];
            ownDefaults << literalDefault(columns.declaredDefaults()[i]);
        }
    }

    // key, the country-file fields the table has, F7, then the user's own columns.
    const QStringList fields = result.countryFileFields();
    QStringList selected{result.column(keyField)};
    for (const QString &field : fields)
        selected << result.column(field);
    const bool hasMemo = result.has(Schema::Field::Memo);
    if (hasMemo)
        selected << result.column(Schema::Field::Memo);
    selected << ownColumns;

    SQLite::Statement select(db, TableSql::select(table, selected).toStdString());
    while (select.executeStep()) {
        StoredRow row;
        const QVariant key = columnValue(select.getColumn(0));
        if (key.isNull())
            continue; // no key, nothing a country file could name
        row.key = key.toString();
        row.values = QVariantList(Schema::CountryFileFields.size());
        int column = 1;
        for (const QString &field : fields)
            row.values[Schema::CountryFileFields.indexOf(field)] = columnValue(select.getColumn(column++));
        if (hasMemo)
            row.memo = columnValue(select.getColumn(column++));
        for (qsizetype i = 0; i < ownColumns.size() && row.ownColumnsEmpty; ++i)
            row.ownColumnsEmpty = atDefault(columnValue(select.getColumn(int(column + i))), ownDefaults[i]);
        row.cardIsGenerated = hasGeneratedCard(row);
        visit(std::move(row));
    }
    return result;
}
