// SPDX-License-Identifier: MIT
#include "Table.h"
#include "Table_p.h"

#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TablePath.h"
#include "TablePreload.h"
#include "TableSql.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Private is given this as its back-pointer, which it uses to emit the table's signals.
Table::Table(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

Table::~Table()
{
    // Destroying the table closes it; a pending change is dropped.
    d->closeConnection();
}

void Table::setTableName(const QString &name)
{
    // The name can change only while closed, because the open connection, statements and order all
    // belong to the file the current name chose.
    if (d->db)
        throw Error(d->prefixed(u"Cannot perform this operation on an open dataset"_s));
    d->tableName = name;
}

QString Table::tableName() const
{
    return d->tableName;
}

QString Table::fileName() const
{
    return TablePath::fileNameFor(d->tableName);
}

void Table::open()
{
    // Opening an open table does nothing and emits no signals.
    if (d->db)
        return;
    try {
        d->guarded([this] { d->open(); });
    } catch (...) {
        // A failure part-way through drops whatever connection was made, so isActive() stays false
        // and a later open() starts fresh.
        d->closeConnection();
        throw;
    }
    // The rows are announced first so that views rebuild before they read the current row and
    // record.
    emit rowsReset();
    emit stateChanged(d->state);
    emit currentRowChanged(d->current);
    emit recordChanged(-1);
}

void Table::Private::closeConnection()
{
    // The cached statements and the record query are destroyed before the connection they were
    // prepared on.
    statements.clear();
    selectRecord.reset();
    db.reset();
}

// A file is identified by its device and inode, so a different file at the same path is told apart
// from the one opened. The result is nullopt when stat fails, for example when the file is gone.
std::optional<std::pair<dev_t, ino_t>> Table::Private::identityOf(const QString &path)
{
    struct stat status
    {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

void Table::Private::requireSameWritableFile() const
{
    // The path must still name the file that was opened, and at least one write permission bit
    // must be set; both are checked before any write begins.
    if (fileReplaced())
        throw Error(u"The table file %1 has been removed or replaced by another program; "
                    "nothing was saved"_s.arg(QDir::toNativeSeparators(fileName)));
    const QFileInfo info(fileName);
    if (!(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        throw Error(prefixed(u"Cannot modify a read-only dataset"_s));
}

void Table::Private::rethrow(const std::exception &error) const
{
    // A timeout is recognised first. Masking with 0xff reduces an extended result code to its
    // primary code, so every SQLITE_BUSY variant gets the in-use message.
    if (TableConnection::ranOutOfTime(error))
        throw Error(TableConnection::outOfTimeMessage(QDir::toNativeSeparators(fileName)));
    const auto *engine = dynamic_cast<const SQLite::Exception *>(&error);
    if (engine && (engine->getErrorCode() & 0xff) == SQLITE_BUSY)
        throw Error(
            u"The table is in use by another program; try again later (%1)"_s.arg(QString::fromUtf8(error.what())));
    // Any other failure passes on with the engine's own text.
    throw Error(QString::fromUtf8(error.what()));
}

void Table::Private::open()
{
    fileName = q->fileName();
    // State preloaded for this same file is taken over whole instead of reading the file again.
    if (std::unique_ptr<Private> preloaded = TablePreload::take(fileName))
        adopt(std::move(*preloaded));
    else
        readFile();
    state = DatasetState::Browse;
    inserting = -1;
    // Whichever path was taken, the table browses at the first row, or at -1 when it holds no
    // records.
    current = order.empty() ? -1 : 0;
    loadCurrent();
}

SQLite::Statement &Table::Private::prepared(const QString &sql) const
{
    // Statements are cached by their SQL text. The first use creates an empty entry, which is then
    // prepared on the open connection.
    auto &statement = statements[sql];
    if (!statement)
        statement = std::make_shared<SQLite::Statement>(*db, utf8(sql));
    statement->tryReset(); // a step that failed last time (a lock, say) is no error of this use
    // Parameters bound by the previous use are cleared so that none carries over.
    statement->clearBindings();
    return *statement;
}

std::optional<Record> Table::Private::read(RowId rowid) const
{
    std::optional<Record> record;
    guarded([&] {
        selectRecord->tryReset(); // a step that failed last time is no error of this read
        selectRecord->bind(1, static_cast<int64_t>(rowid));
        if (selectRecord->executeStep()) {
            record.emplace(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                (*record)[i] = columnValue(selectRecord->getColumn(i));
        }
        // Resetting after the step keeps the statement from holding a read open on the file.
        selectRecord->reset();
    });
    // Only a record that was found is cached, so a missing rowid is looked up again next time. The
    // cache owns the new copy.
    if (record)
        cache.insert(rowid, new Record(*record));
    return record;
}

Record Table::Private::fetch(RowId rowid) const
{
    if (const Record *cached = cache.object(rowid))
        return *cached;
    // A record removed by another program since the last refresh reads as empty.
    return read(rowid).value_or(Record(fields.size()));
}

void Table::Private::loadCurrent()
{
    const auto rowid = rowidAt(current);
    // A row without a rowid, such as the insert row or row -1, gets a blank record.
    buffer = rowid ? fetch(*rowid) : Record(fields.size());
    // original is the baseline that isModified() and post() compare the buffer against.
    original = buffer;
}

void Table::Private::setState(DatasetState next)
{
    // An unchanged state emits nothing.
    if (state == next)
        return;
    state = next;
    emit q->stateChanged(next);
}

void Table::Private::goTo(int row)
{
    if (rowCount() == 0)
        return;
    // The row is clamped into range: with 5 rows, goTo(9) goes to row 4.
    row = std::clamp(row, 0, rowCount() - 1);
    // Moving to the same row neither reloads the buffer nor emits signals.
    if (row == current)
        return;
    current = row;
    loadCurrent();
    emit q->currentRowChanged(current);
    emit q->recordChanged(-1);
}

void Table::Private::beginInsert(int row)
{
    inserting = row;
    current = row;
    buffer = Record(fields.size());
    original = buffer;
    setState(DatasetState::Insert);
    // The new row shifts the stored rows after it down by one, so views are told to rebuild.
    emit q->rowsReset();
    emit q->currentRowChanged(current);
    emit q->recordChanged(-1);
}

// Lets the editors write their text into the pending record; one that cannot stops the settle.
void Table::Private::announceSettle()
{
    // An earlier refusal is cleared first so that it cannot stop this settle. std::exchange
    // empties it again before the throw.
    refusal.reset();
    emit q->aboutToSettle();
    if (refusal) {
        const QString message = *std::exchange(refusal, std::nullopt);
        throw Error(message);
    }
}

// Saves a changed pending record, drops an unchanged one. Returns whether the rows moved.
bool Table::Private::settle()
{
    // Outside Edit and Insert there is nothing pending, and the rows stay put.
    if (state != DatasetState::Edit && state != DatasetState::Insert)
        return false;
    announceSettle();
    if (q->isModified()) {
        post();
        return true;
    }
    const bool wasInsert = state == DatasetState::Insert;
    // An unchanged insert is dropped, and its row disappears, so the rows moved. An unchanged edit
    // leaves them in place.
    dropPending();
    return wasInsert;
}

void Table::Private::dropPending()
{
    if (state == DatasetState::Insert) {
        // inserting is cleared first so that rowCount() counts only stored records. For example,
        // inserting at row 5 of 5 gives current min(5, 4) = 4, and an empty table gives -1.
        inserting = -1;
        current = std::min(current, rowCount() - 1);
        loadCurrent();
        setState(DatasetState::Browse);
        emit q->rowsReset();
        emit q->currentRowChanged(current);
    } else {
        // An edit only returns to the values it started from; no row moves.
        buffer = original;
        setState(DatasetState::Browse);
    }
    emit q->recordChanged(-1);
}

void Table::Private::post()
{
    requireSameWritableFile();
    // Required fields are checked before any transaction, so a missing value writes nothing.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].required && buffer[i].isNull())
            throw Error(u"Field '%1' must have a value"_s.arg(fields[i].name));
    }
    const bool wasInsert = state == DatasetState::Insert;
    QList<int> changed;
    // Only fields that differ from original are written. An insert therefore names just the fields
    // it set, and the other columns take their defaults.
    for (int i = 0; i < fields.size(); ++i)
        if (!sameValue(buffer[i], original[i]) || (wasInsert && !buffer[i].isNull()))
            changed.append(i);

    RowId rowid = 0;
    guarded([&] {
        // IMMEDIATE takes the write lock when the transaction begins, so a busy file fails before
        // any statement has run.
        SQLite::Transaction transaction(*db, SQLite::TransactionBehavior::IMMEDIATE);
        QStringList names;
        for (int i : std::as_const(changed))
            names.append(fields[i].name);
        if (wasInsert) {
            SQLite::Statement insert(*db, utf8(TableSql::insert(storedName, names)));
            for (int k = 0; k < changed.size(); ++k)
                bindValue(insert, k + 1, buffer[changed[k]]);
            insert.exec();
            rowid = db->getLastInsertRowid();
        } else {
            rowid = *rowidAt(current);
            // An edit with no changed field writes nothing, but it still commits and the record is
            // read again.
            if (!changed.isEmpty()) {
                SQLite::Statement update(*db, utf8(TableSql::update(storedName, names, TableSql::RowId)));
                for (int k = 0; k < changed.size(); ++k)
                    bindValue(update, k + 1, buffer[changed[k]]);
                update.bind(int(changed.size()) + 1, static_cast<int64_t>(rowid));
                // exec returns the number of rows changed; 0 means the rowid no longer exists. The
                // uncommitted transaction is not kept.
                if (update.exec() == 0)
                    throw Error(u"The record was deleted by another user"_s);
                // A changed rowid alias moves the record to another rowid.
                if (rowidOrder && !orderFields.isEmpty() && changed.contains(orderFields.first())
                    && !buffer[orderFields.first()].isNull())
                    rowid = buffer[orderFields.first()].toLongLong();
            }
        }
        transaction.commit();
    });

    emit q->committed();

    // The record is stored. Whatever re-reading the table meets from here on, the table browses
    // again with nothing pending: a record left pending would be stored a second time.
    const Record saved = buffer;
    const int savedRow = wasInsert ? inserting : current;
    // Only an insert, or a change to an order field, can move the record. Otherwise the order in
    // memory still holds, and only the record is read again.
    const bool reorder = wasInsert || std::any_of(orderFields.begin(), orderFields.end(), [&](int field) {
                             return changed.contains(field);
                         });
    // Dropping the cache entry makes loadCurrent() read what was stored, including defaults and
    // SQLite's own conversions.
    cache.remove(rowid);
    inserting = -1;
    std::optional<QString> rereadFailure;
    bool orderRead = !reorder;
    try {
        if (reorder) {
            loadOrder();
            orderRead = true;
            const int position = int(order.positionOf(rowid));
            // The current row follows the saved rowid. If the rowid is not in the new order, the
            // row number is kept, clamped to the rows that remain.
            current = position >= 0 ? position : std::min(current, rowCount() - 1);
        }
        loadCurrent();
    } catch (const Error &error) {
        rereadFailure = error.message();
        // If the order could not be read, the saved record is placed into the order in memory by
        // hand.
        if (!orderRead)
            placeSaved(rowid, wasInsert, savedRow);
        buffer = saved;
        if (rowidOrder && !orderFields.isEmpty() && buffer[orderFields.first()].isNull())
            buffer[orderFields.first()] = QVariant::fromValue(qint64(rowid)); // filled in by SQLite
        // The record shows what was saved, and original matches it, so nothing counts as pending.
        original = buffer;
    }
    // The table browses in every case, even when the re-read failed.
    setState(DatasetState::Browse);
    if (reorder) {
        emit q->rowsReset();
        emit q->currentRowChanged(current);
    }
    emit q->recordChanged(-1);
    if (rereadFailure)
        throw Error(u"The record was saved, but the table could not be read again: %1"_s.arg(*rereadFailure));
}

// Where the order could not be read again after a save: the saved record stands where the
// user put it (in rowid order, where its rowid sorts) until the table is read again.
void Table::Private::placeSaved(RowId rowid, bool wasInsert, int savedRow)
{
    if (!wasInsert) {
        // The current row still holds this rowid, so the order is right as it stands.
        if (rowidAt(current) == rowid)
            return;
        order.erase(size_t(current)); // its rowid alias changed
    }
    // savedRow is clamped into the order: savedRow 7 with 5 entries gives 5, the end, and -1 gives
    // 0. In rowid order, lowerBound keeps the rowids sorted.
    size_t position = std::clamp<size_t>(size_t(std::max(savedRow, 0)), 0, order.size());
    if (rowidOrder)
        position = order.lowerBound(rowid);
    order.insert(position, rowid);
    current = int(position);
}

void Table::close()
{
    if (!d->db)
        return;
    d->closeConnection(); // a pending change is dropped, as it was never written
    d->fields.clear();
    d->order.clear();
    d->cache.clear();
    d->buffer.clear();
    d->original.clear();
    d->current = -1;
    d->inserting = -1;
    // setState emits Inactive before the row signals.
    d->setState(DatasetState::Inactive);
    emit rowsReset();
    emit currentRowChanged(-1);
    emit recordChanged(-1);
}

bool Table::isActive() const
{
    return d->db != nullptr;
}

bool Table::isReadOnly() const
{
    return d->readOnly;
}

DatasetState Table::state() const
{
    return d->state;
}

bool Table::isModified() const
{
    if (d->state == DatasetState::Insert)
        return std::any_of(d->buffer.begin(), d->buffer.end(), [](const QVariant &v) { return !v.isNull(); });
    if (d->state != DatasetState::Edit)
        return false;
    for (int i = 0; i < d->buffer.size(); ++i)
        if (!sameValue(d->buffer[i], d->original[i]))
            return true;
    return false;
}

const QVector<Field> &Table::fields() const
{
    return d->fields;
}

int Table::fieldIndex(const QString &name) const
{
    // The first field whose name matches, ignoring case, wins.
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Field &Table::fieldByName(const QString &name) const
{
    return d->fields[d->requireFieldNamed(name)];
}

int Table::recordCount() const
{
    return d->recordCount();
}

int Table::rowCount() const
{
    return d->rowCount();
}

int Table::currentRow() const
{
    return d->current;
}

int Table::insertRow() const
{
    return d->inserting;
}

bool Table::bof() const
{
    // This is also true when current is -1.
    return d->current <= 0;
}

bool Table::eof() const
{
    return d->current < 0 || d->current >= d->rowCount() - 1;
}

void Table::first()
{
    d->requireActive();
    // A settle that throws leaves the table where it was.
    d->settle();
    d->goTo(0);
}

void Table::last()
{
    d->requireActive();
    d->settle();
    // The row count is taken after the settle, because a dropped or saved insert changes it.
    d->goTo(d->rowCount() - 1);
}

void Table::prior()
{
    moveBy(-1);
}

void Table::next()
{
    moveBy(1);
}

void Table::moveBy(int distance)
{
    d->requireActive();
    // moveTo clamps, so prior() at row 0 stays at row 0.
    moveTo(d->current + distance);
}

void Table::moveTo(int row)
{
    d->requireActive();
    if (d->rowCount() == 0)
        return;
    row = std::clamp(row, 0, d->rowCount() - 1);
    if (!isEditing()) {
        d->goTo(row);
        return;
    }
    // Moving to the current row while editing leaves the pending record as it is, without settling
    // it.
    if (row == d->current)
        return;
    // Settling may store or drop the pending record and so renumber the rows: aim at the record.
    const auto target = d->rowidAt(row);
    d->settle();
    if (target) {
        const int position = int(d->order.positionOf(*target));
        if (position >= 0)
            d->goTo(position);
    }
}

int Table::findRow(const QString &fieldName, const QString &value, bool caseInsensitive)
{
    d->requireActive();
    const int field = d->requireFieldNamed(fieldName);
    d->settle();
    // The settle happens even when the value is empty and nothing is searched.
    if (value.isEmpty())
        return -1;
    const std::optional<RowId> rowid = d->guarded([&] { return d->find(field, value, caseInsensitive); });
    // Settling left no insert row, so an order position is a row number.
    return rowid ? int(d->order.positionOf(*rowid)) : -1;
}

bool Table::locate(const QString &fieldName, const QString &value, bool caseInsensitive)
{
    d->requireActive();
    const int field = d->requireFieldNamed(fieldName);
    d->settle();
    if (value.isEmpty())
        return false;
    const std::optional<RowId> rowid = d->guarded([&] { return d->find(field, value, caseInsensitive); });
    if (!rowid)
        return false;
    const int position = int(d->order.positionOf(*rowid));
    if (position < 0)
        return false; // added by another program since the last refresh
    d->goTo(position);
    // This is emitted after goTo's currentRowChanged.
    emit located(d->current);
    return true;
}

void Table::edit()
{
    d->requireWritable();
    if (isEditing())
        return;
    if (d->recordCount() == 0) {
        insert();
        return;
    }
    // Edit what is stored now, not what was read a while ago.
    const std::optional<Record> stored = d->read(*d->rowidAt(d->current));
    if (!stored)
        throw Error(u"The record was deleted by another user"_s);
    d->buffer = *stored;
    d->original = *stored;
    d->setState(DatasetState::Edit);
    emit recordChanged(-1);
}

void Table::insert()
{
    d->requireWritable();
    d->settle();
    // On an empty table current is -1, so the new record goes in at row 0.
    d->beginInsert(std::max(d->current, 0));
}

void Table::append()
{
    d->requireWritable();
    d->settle();
    d->beginInsert(d->recordCount());
}

void Table::post()
{
    d->requireEditing();
    // Unlike a move, an explicit post() also stores a record that is unchanged.
    d->announceSettle();
    d->post();
}

void Table::refuseSettle(const QString &message)
{
    if (!d->refusal)
        d->refusal = message; // the first editor's reason is the one shown
}

void Table::cancel()
{
    d->requireActive();
    if (isEditing())
        d->dropPending();
}

void Table::deleteRecord()
{
    d->requireWritable();
    // A pending insert is only discarded; nothing is written.
    if (d->state == DatasetState::Insert) {
        d->dropPending();
        return;
    }
    if (d->recordCount() == 0)
        throw Error(d->prefixed(u"Cannot perform this operation on an empty dataset"_s));
    // The file is checked while an edit is still pending, so a failure here leaves that edit in
    // place.
    d->requireSameWritableFile();
    // A pending edit's changes are lost, and the stored record is deleted.
    if (d->state == DatasetState::Edit)
        d->dropPending();
    const RowId rowid = *d->rowidAt(d->current);
    d->guarded([&] {
        SQLite::Transaction transaction(*d->db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement remove(*d->db, utf8(TableSql::remove(d->storedName, TableSql::RowId)));
        remove.bind(1, static_cast<int64_t>(rowid));
        remove.exec();
        transaction.commit();
    });
    // The order and cache are updated in memory rather than read again. Deleting row 2 of 3 leaves
    // row 1 current, and deleting the only record leaves -1.
    d->order.erase(size_t(d->current));
    d->cache.remove(rowid);
    d->current = std::min(d->current, d->rowCount() - 1);
    d->loadCurrent();
    emit rowsReset();
    emit currentRowChanged(d->current);
    emit recordChanged(-1);
}

void Table::refresh()
{
    d->requireActive();
    d->settle();
    // The rowid and row are taken after settling, so they describe stored rows.
    const auto rowid = d->rowidAt(d->current);
    const int row = d->current;
    // A removed file is reported, and the table stays open on its old connection.
    if (!Private::identityOf(d->fileName))
        throw Error(
            u"The table file %1 has been removed by another program"_s.arg(QDir::toNativeSeparators(d->fileName)));
    if (d->fileReplaced()) {
        // Re-read what now stands at the table's path: close, then open it anew.
        close();
        open();
        // A reopened file comes back at the same row number; goTo clamps it, and on an empty table
        // it stays at -1.
        d->goTo(row);
        return;
    }
    d->loadOrder();
    const int position = rowid ? int(d->order.positionOf(*rowid)) : -1;
    // The current row follows its record. A record gone from the file gives the same row number,
    // clamped.
    d->current = position >= 0 ? position : std::min(row, d->rowCount() - 1);
    d->loadCurrent();
    emit rowsReset();
    emit currentRowChanged(d->current);
    emit recordChanged(-1);
}

QVariant Table::value(int field) const
{
    d->requireActive();
    d->requireField(field);
    return d->buffer.value(field);
}

QVariant Table::value(const QString &fieldName) const
{
    d->requireActive();
    return d->buffer.value(d->requireFieldNamed(fieldName));
}

void Table::setValue(int field, const QVariant &value)
{
    d->requireEditing();
    d->requireField(field);
    // A value with the same text but a different type still replaces the old one and emits
    // recordChanged.
    if (sameValue(d->buffer[field], value) && d->buffer[field].typeId() == value.typeId())
        return;
    d->buffer[field] = value;
    emit recordChanged(field);
}

void Table::setText(int field, const QString &text)
{
    d->requireField(field);
    // fieldValueFromText converts and checks the text for the field's type. The index is checked
    // before d->fields is read.
    setValue(field, fieldValueFromText(d->fields[field], text));
}

QVariant Table::valueAt(int row, int field) const
{
    // Views get a null value for anything out of range instead of an exception.
    if (!d->db || field < 0 || field >= d->fields.size() || row < 0 || row >= d->rowCount())
        return {};
    // The current row shows the buffer, so pending values appear. While inserting, the insert row
    // is the current row.
    if (row == d->current)
        return d->buffer.value(field);
    const auto rowid = d->rowidAt(row);
    if (!rowid)
        return {};
    return d->fetch(*rowid).value(field);
}

void Table::forEachText(int field, const std::function<void(int row, std::string_view text)> &visit) const
{
    d->requireActive();
    d->requireField(field);
    d->guarded([&] {
        // The same ORDER BY as the order in memory makes the rows arrive in table order in a
        // single pass.
        SQLite::Statement scan(*d->db, utf8(u"SELECT rowid, %1 FROM %2 ORDER BY %3"_s.arg(
                                           quotedIdentifier(d->fields[field].name), d->sqlName, d->orderBy)));
        while (scan.executeStep()) {
            const SQLite::Column value = scan.getColumn(1);
            if (value.isNull())
                continue;
            // Positions come from the order in memory, not from the scan's count, because the file
            // may hold rows that order has not seen.
            const int position = int(d->order.positionOf(scan.getColumn(0).getInt64()));
            if (position < 0)
                continue; // stored by another program since the last refresh
            // Stored records at or after the insert row shift down by one, as the rows are
            // numbered. Inserting at row 2 makes position 2 row 3.
            const int row = (d->inserting >= 0 && position >= d->inserting) ? position + 1 : position;
            const char *text = value.getText();
            // The text belongs to the current step, so the view is valid only during this call to
            // visit.
            visit(row, std::string_view(text, size_t(value.getBytes())));
        }
    });
}
