// SPDX-License-Identifier: MIT
#include "TableWriter.h"

#include "Error.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string nativePath(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// Removes a file that was left half-written, with the journal SQLite may have left beside it.
class PartialFile
{
public:
    // The guard owns the name of a file being written. Its destructor deletes the file and the
    // "-journal" beside it unless keep() was called first.
    explicit PartialFile(const QString &fileName) : m_fileName(fileName) {}
    ~PartialFile()
    {
        if (m_fileName.isEmpty())
            return;
        QFile::remove(m_fileName + u"-journal"_s);
        QFile::remove(m_fileName);
    }
    // Clearing the name makes the destructor return early; create() calls this only after the
    // rename succeeds.
    void keep() { m_fileName.clear(); }

private:
    QString m_fileName;
};

// The country file fills every field but the memo of existing rows.
using Schema::CountryFileFields;
const QString &prefixField = Schema::Field::Prefix;
const QString &memoField = Schema::Field::Memo;

// Each known field name is matched to its value in the record. Any other name, in practice the
// memo field, falls through to record.card. A record without DXCC gives a null QVariant, so NULL
// is stored.
QVariant fieldValue(const PrefixRecord &record, const QString &field)
{
    if (field == prefixField)
        return record.prefix;
    if (field == Schema::Field::Country)
        return record.country;
    if (field == Schema::Field::Dxcc)
        return record.dxcc ? QVariant(*record.dxcc) : QVariant();
    if (field == Schema::Field::Continent)
        return record.place.continent;
    if (field == Schema::Field::Cq)
        return record.place.cqZone;
    if (field == Schema::Field::Itu)
        return record.place.ituZone;
    if (field == Schema::Field::Latitude)
        return record.place.latitude;
    if (field == Schema::Field::Longitude)
        return record.place.longitude;
    if (field == Schema::Field::Utc)
        return record.place.utcOffset;
    return record.card;
}

// INSERT INTO table (fields...) VALUES (?, ...), the fields named as the table spells them.
QString insertStatement(const QString &table, const QStringList &columns)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quotedIdentifier(column);
    // The statement gets one ? per column, in the order of columns, which is the order
    // bindRecord() binds them in.
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quotedIdentifier(table), quoted.join(u", "_s),
                                                   QStringList(columns.size(), u"?"_s).join(u", "_s));
}

// Binds the record's values of the fields to ?1, ?2, ... of a statement run before.
void bindRecord(SQLite::Statement &statement, const QStringList &fields, const PrefixRecord &record)
{
    // reset() lets a statement that has already run be run again. clearBindings() keeps a value
    // from the previous record from lingering in a slot.
    statement.reset();
    statement.clearBindings();
    for (qsizetype i = 0; i < fields.size(); ++i)
        bindValue(statement, int(i + 1), fieldValue(record, fields[i]));
}

void insertRecord(SQLite::Statement &insert, const QStringList &fields, const PrefixRecord &record)
{
    bindRecord(insert, fields, record);
    insert.exec();
}

void writeTable(SQLite::Database &db, const QString &table, const QList<PrefixRecord> &records,
                const TableWriter::Progress &progress)
{
    // The country column is given the width of the longest country name, at least 1.
    qsizetype countryWidth = 1;
    for (const PrefixRecord &record : records)
        countryWidth = std::max(countryWidth, record.country.size());

    // The table and all of its rows are written in one transaction. An exception before commit()
    // lets the Transaction's destructor roll it all back.
    SQLite::Transaction transaction(db);
    db.exec(utf8(Schema::createPrefixTable(table, int(countryWidth))));
    // The same list names the columns of the statement and the values bound, so ?n always meets
    // its own field.
    const QStringList fields = QStringList{prefixField} + CountryFileFields + QStringList{memoField};
    SQLite::Statement insert(db, utf8(insertStatement(table, fields)));
    for (qsizetype i = 0; i < records.size(); ++i) {
        insertRecord(insert, fields, records[i]);
        // Progress is reported after records 0, 1024, 2048 and so on, so the last report comes
        // before the total is reached.
        if (progress && i % 1024 == 0)
            progress(i, records.size());
    }
    transaction.commit();
}

TableWriter::RefreshSummary mergeTable(SQLite::Database &db, const QString &fileName, const QString &table,
                                       const QList<PrefixRecord> &records, bool withDxcc,
                                       const TableWriter::Progress &progress)
{
    // IMMEDIATE takes the write lock at once. No other writer can then change the table between
    // reading its prefixes and updating them.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);

    // The table's own spelling of each field, found without regard to case.
    QHash<QString, QString> columns;
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?)");
    info.bind(1, utf8(table));
    while (info.executeStep()) {
        const QString name = QString::fromUtf8(info.getColumn(0).getText());
        columns.insert(name.toUpper(), name);
    }
    // No columns at all means the file has no table of that name.
    if (columns.isEmpty())
        throw Error(u"%1: the file holds no table %2"_s.arg(fileName, table));
    if (!columns.contains(prefixField.toUpper()))
        throw Error(u"%1: the table %2 has no field '%3'"_s.arg(fileName, table, prefixField));

    QStringList updated; // country-file fields the table has
    for (const QString &field : CountryFileFields) {
        // The DXCC field is updated only when withDxcc is set, and fields the table lacks are left
        // out.
        if ((field != Schema::Field::Dxcc || withDxcc) && columns.contains(field.toUpper()))
            updated << field;
    }
    // Only new rows get the memo; the update list never holds it, so an existing row's memo stays.
    QStringList inserted = QStringList{prefixField} + updated;
    if (columns.contains(memoField.toUpper()))
        inserted << memoField;
    const auto spelled = [&](const QStringList &fields) {
        QStringList names;
        for (const QString &field : fields)
            names << columns.value(field.toUpper());
        return names;
    };

    // Every stored prefix by its upper-case form; the first row in table order answers for it.
    const QString prefixColumn = quotedIdentifier(columns.value(prefixField.toUpper()));
    // Rows with a NULL prefix are counted in rows but never matched. Of rows "k1" then "K1", the
    // entry for "K1" holds "k1".
    QHash<QString, QString> stored;
    int rows = 0;
    SQLite::Statement select(db, utf8(u"SELECT %1 FROM %2"_s.arg(prefixColumn, quotedIdentifier(table))));
    while (select.executeStep()) {
        ++rows;
        if (!select.getColumn(0).isNull()) {
            const QString prefix = QString::fromUtf8(select.getColumn(0).getText());
            if (!stored.contains(prefix.toUpper()))
                stored.insert(prefix.toUpper(), prefix);
        }
    }

    // Only a row whose fields differ is written: ?1.. are the new values, the last one the stored
    // prefix, compared by the column's own collation so that its index serves the search.
    std::optional<SQLite::Statement> update;
    if (!updated.isEmpty()) {
        QStringList assignments;
        QStringList same;
        const QStringList names = spelled(updated);
        for (qsizetype i = 0; i < names.size(); ++i) {
            assignments << u"%1 = ?%2"_s.arg(quotedIdentifier(names[i]), QString::number(i + 1));
            same << u"%1 IS ?%2"_s.arg(quotedIdentifier(names[i]), QString::number(i + 1));
        }
        // With the fields Country and CQ, this reads: UPDATE table SET Country = ?1, CQ = ?2 WHERE
        // Prefix = ?3 AND NOT (Country IS ?1 AND CQ IS ?2). IS treats two NULLs as equal, so a row
        // that already holds the values changes nothing.
        update.emplace(db, utf8(u"UPDATE %1 SET %2 WHERE %3 = ?%4 AND NOT (%5)"_s.arg(
                               quotedIdentifier(table), assignments.join(u", "_s), prefixColumn,
                               QString::number(names.size() + 1), same.join(u" AND "_s))));
    }
    SQLite::Statement insert(db, utf8(insertStatement(table, spelled(inserted))));

    TableWriter::RefreshSummary summary;
    QSet<QString> seen;
    qsizetype done = 0;
    for (const PrefixRecord &record : records) {
        // done is incremented as it is read, so the reports carry 1, 1025, 2049 and so on, each
        // made before its record is handled.
        if (progress && done++ % 1024 == 0)
            progress(done, records.size());
        const QString key = record.prefix.toUpper();
        // Later records whose prefix differs only in case are skipped; the first one decides.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const auto found = stored.constFind(key);
        if (found == stored.cend()) {
            insertRecord(insert, inserted, record);
            ++summary.added;
            continue;
        }
        int changes = 0;
        if (update) {
            bindRecord(*update, updated, record);
            // The stored spelling is bound as the last parameter, so the WHERE finds the row that
            // the table itself holds.
            bindValue(*update, int(updated.size() + 1), *found);
            // exec() returns the number of rows changed, which is 0 when the NOT (...) clause
            // excludes the row.
            changes = update->exec();
        }
        // Without an update statement, every prefix that was found counts as unchanged.
        ++(changes > 0 ? summary.updated : summary.unchanged);
    }
    // Rows that no record matched are kept. With 100 rows, 10 updated and 85 unchanged, 5 are
    // kept.
    summary.kept = rows - summary.updated - summary.unchanged;
    transaction.commit();
    return summary;
}

} // namespace

QString TableWriter::tableName(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

void TableWriter::create(const QString &fileName, const QList<PrefixRecord> &records, const Progress &progress)
{
    const QFileInfo target(fileName);
    const QString table = tableName(fileName);
    // A name such as ".db" has an empty complete base name, which cannot name a table.
    if (table.isEmpty())
        throw Error(u"%1: the file name gives no table name"_s.arg(fileName));

    // A unique name beside the target, so that the final rename stays on one file system.
    QString partialName;
    {
        // XXXXXX is replaced by a unique suffix. With auto-remove off, the file survives the end
        // of this block, which closes it before SQLite opens it by name.
        QTemporaryFile partial(target.absoluteDir().filePath(u".%1.XXXXXX"_s.arg(target.fileName())));
        partial.setAutoRemove(false);
        if (!partial.open())
            throw Error(u"%1: cannot create a file in %2: %3"_s.arg(fileName, target.absolutePath(),
                                                                           partial.errorString()));
        partialName = partial.fileName();
    }
    // From here on, any throw deletes the partial file and its journal.
    PartialFile cleanup(partialName);

    try {
        // The database is closed when this try block ends, before the file is renamed.
        SQLite::Database db(nativePath(partialName), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        writeTable(db, table, records, progress);
    } catch (const SQLite::Exception &e) {
        throw Error(u"%1: %2"_s.arg(fileName, QString::fromUtf8(e.what())));
    }

    // The temporary file is private to its owner; the table gets the usual permissions.
    const QFileDevice::Permissions permissions = target.exists()
        ? QFile::permissions(fileName)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // An existing target's permissions are carried over; a new file gets read and write for its
    // owner and read for group and others.
    QFile::setPermissions(partialName, permissions);

    std::error_code error;
    // The overload that takes an error_code reports failure there instead of throwing. The rename
    // replaces any existing target.
    std::filesystem::rename(nativePath(partialName), nativePath(target.absoluteFilePath()), error);
    if (error)
        throw Error(u"%1: cannot replace the file: %2"_s.arg(fileName, QString::fromStdString(error.message())));
    cleanup.keep();
}

TableWriter::RefreshSummary TableWriter::refresh(const QString &fileName, const QList<PrefixRecord> &records,
                                                 bool withDxcc, const Progress &progress)
{
    // Opening without OPEN_CREATE then fails for a missing file anyway; this check gives the
    // clearer message first.
    if (!QFileInfo(fileName).isFile())
        throw Error(u"%1: no such table file"_s.arg(fileName));
    try {
        // Waits a while for a program that is writing the table at the same moment.
        SQLite::Database db(nativePath(fileName), SQLite::OPEN_READWRITE, 5000);
        return mergeTable(db, fileName, tableName(fileName), records, withDxcc, progress);
    } catch (const SQLite::Exception &e) {
        // Only SQLite's exceptions are translated here; the Errors that mergeTable() throws pass
        // through unchanged.
        throw Error(u"%1: %2"_s.arg(fileName, QString::fromUtf8(e.what())));
    }
}

QString TableWriter::RefreshSummary::text() const
{
    return u"added %1, updated %2, kept %3, unchanged %4"_s.arg(QString::number(added), QString::number(updated),
                                                                QString::number(kept), QString::number(unchanged));
}
