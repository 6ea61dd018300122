// SPDX-License-Identifier: MIT
#pragma once

// The table's private parts, shared by the files that implement Table and TablePreload: not a
// header for the table's users.

#include "Table.h"

#include "RowOrder.h"
#include "TableConnection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCache>
#include <QHash>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <utility>

using RowId = sqlite3_int64;
using Record = QVector<QVariant>;

class Table::Private
{
public:
    explicit Private(Table *q) : q(q) {}

    Table *q;
    QString tableName;
    QString fileName;
    QString storedName; // the name of the table inside the file, as the file spells it
    QString sqlName;    // the same quoted
    std::unique_ptr<SQLite::Database> db;
    std::unique_ptr<SQLite::Statement> selectRecord;
    mutable QHash<QString, std::shared_ptr<SQLite::Statement>> statements; // prepared once, by SQL text
    bool readOnly = false;
    std::pair<dev_t, ino_t> fileIdentity{}; // of the file opened, to notice it removed or replaced
    QVector<Field> fields;
    QString orderBy;
    QList<int> orderFields; // fields of the primary key, which sets the order
    bool rowidOrder = true; // the order is the rowid's, so `order` is sorted

    RowOrder order;
    mutable QCache<RowId, Record> cache{1024};

    DatasetState state = DatasetState::Inactive;
    int current = -1;               // display row
    int inserting = -1;             // display row of the record being inserted
    Record buffer;                  // the current record, with pending changes
    Record original;                // the current record as stored
    std::optional<QString> refusal; // set by an editor while aboutToSettle is being emitted

    QString name() const { return q ? q->objectName() : QString(); }
    QString prefixed(const QString &message) const
    {
        return name().isEmpty() ? message : name() + QStringLiteral(": ") + message;
    }

    void requireActive() const
    {
        if (!db)
            throw Error(prefixed(QStringLiteral("Cannot perform this operation on a closed dataset")));
    }
    void requireWritable() const
    {
        requireActive();
        if (readOnly)
            throw Error(prefixed(QStringLiteral("Cannot modify a read-only dataset")));
    }
    void requireEditing() const
    {
        requireActive();
        if (state != DatasetState::Edit && state != DatasetState::Insert)
            throw Error(prefixed(QStringLiteral("Dataset not in edit or insert mode")));
    }
    static std::optional<std::pair<dev_t, ino_t>> identityOf(const QString &path);
    bool fileReplaced() const { return identityOf(fileName) != fileIdentity; }
    // Before a save: the file must still be the one opened, and still writable.
    void requireSameWritableFile() const;
    int requireFieldNamed(const QString &fieldName) const
    {
        const int field = q->fieldIndex(fieldName);
        if (field < 0)
            throw Error(prefixed(QStringLiteral("Field '%1' not found").arg(fieldName)));
        return field;
    }
    void requireField(int field) const
    {
        if (field < 0 || field >= fields.size())
            throw Error(prefixed(QStringLiteral("Field index out of range")));
    }

    int recordCount() const { return int(order.size()); }
    int rowCount() const { return recordCount() + (inserting >= 0 ? 1 : 0); }

    // The stored record shown at a display row, if that row is not the one being inserted.
    std::optional<RowId> rowidAt(int row) const
    {
        if (row < 0 || row >= rowCount() || row == inserting)
            return std::nullopt;
        const int index = (inserting >= 0 && row > inserting) ? row - 1 : row;
        return order[size_t(index)];
    }

    [[noreturn]] void rethrow(const std::exception &error) const;

    // Runs an operation, turning the engine's exceptions into the program's. The operation is one
    // piece of work, with the deadline of one.
    template<typename Operation>
    auto guarded(Operation &&operation) const
    {
        TableConnection::startWork();
        try {
            return operation();
        } catch (const Error &) {
            throw;
        } catch (const std::exception &error) {
            rethrow(error);
        }
    }

    void closeConnection(); // statements first: SQLite closes no connection they still use
    void open();
    void readFile();               // the file named fileName: its fields and record order
    void adopt(Private &&reading); // what a preload read
    void loadFields();
    void loadOrder();
    SQLite::Statement &prepared(const QString &sql) const;
    std::optional<Record> read(RowId rowid) const; // from the file, refreshing the cache
    Record fetch(RowId rowid) const;               // from the cache where it can
    void loadCurrent();
    void setState(DatasetState next);
    void announceSettle();
    void goTo(int row);        // without settling
    void beginInsert(int row); // a new empty record at that display row
    bool settle();
    void post();
    void placeSaved(RowId rowid, bool wasInsert, int savedRow);
    void dropPending();
    std::optional<RowId> find(int field, const QString &value, bool caseInsensitive) const;
};
