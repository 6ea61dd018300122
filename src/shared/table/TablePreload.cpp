// SPDX-License-Identifier: MIT
// Reading a table file: its fields and the order of its records, by open() itself or ahead of it
// on a worker thread by a TablePreload.
#include "TablePreload.h"
#include "Table_p.h"

#include "SqlIdentifier.h"
#include "SqlValue.h"
#include "TableConnection.h"
#include "TablePath.h"
#include "TableSql.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

void Table::Private::readFile()
{
    if (const int rc = sqlite3_initialize(); rc != SQLITE_OK) {
        throw Error(u"An error occurred while attempting to initialize the Borland Database Engine (error $%1)"_s.arg(
            QString::number(rc, 16).toUpper().rightJustified(4, u'0')));
    }
    const QFileInfo info(fileName);
    sqlName = quotedIdentifier(TablePath::tableNameIn(fileName));

    if (!info.exists() || !info.isFile()) {
        // Never create an empty table where the user's table should be.
        throw Error(u"unable to open database file\nFile: %1"_s.arg(QDir::toNativeSeparators(fileName)));
    }
    // Through a symbolic link the file and the folder that take a change (and its journal) are the
    // real file's, not the link's.
    const QFileInfo real(TablePath::realFile(fileName));
    readOnly = !TablePath::isWritable(real.filePath()) || !TablePath::isWritable(real.absolutePath());

    // One thread at a time uses the connection (a preload hands it over once it is done with
    // it): SQLite's own locking would only cost time.
    const int flags = (readOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE) | SQLite::OPEN_NOMUTEX;
    db = std::make_unique<SQLite::Database>(TableConnection::open(utf8(fileName), flags, 2000));
    fileIdentity = identityOf(fileName).value_or(std::pair<dev_t, ino_t>{});

    loadFields();
    // Nothing is written into a file that holds triggers or views, which the programs never make:
    // it is shown and searched as a read-only file is.
    readOnly = readOnly || triggersAndViews(*db) > 0;
    QStringList names;
    for (const Field &field : std::as_const(fields))
        names.append(field.name);
    selectRecord =
        std::make_unique<SQLite::Statement>(*db, utf8(TableSql::selectRow(storedName, names, TableSql::RowId)));
    loadOrder();
}

void Table::Private::adopt(Private &&reading)
{
    storedName = std::move(reading.storedName);
    sqlName = std::move(reading.sqlName);
    readOnly = reading.readOnly;
    db = std::move(reading.db);
    selectRecord = std::move(reading.selectRecord);
    fileIdentity = reading.fileIdentity;
    fields = std::move(reading.fields);
    orderFields = std::move(reading.orderFields);
    rowidOrder = reading.rowidOrder;
    orderBy = std::move(reading.orderBy);
    order = std::move(reading.order);
    cache.clear();
}

void Table::Private::loadFields()
{
    // This first read also tells a file that is not an SQLite database.
    const QString wanted = TablePath::tableNameIn(fileName);
    const QString stored = storedTableName(*db, wanted);
    if (stored.isEmpty()) {
        const QString kind = schemaObjectKind(*db, wanted);
        throw Error(
            u"%1\nFile: %2"_s.arg(kind.isEmpty() ? u"no such table: %1"_s.arg(wanted) : notATableText(wanted, kind),
                                  QDir::toNativeSeparators(fileName)));
    }
    storedName = stored;
    sqlName = quotedIdentifier(stored);

    fields.clear();
    orderFields.clear();
    SQLite::Statement info(*db, utf8(u"PRAGMA table_info(%1)"_s.arg(sqlName)));
    QList<std::pair<int, int>> keyParts; // (position in key, field)
    while (info.executeStep()) {
        Field field = Field::fromDeclaration(QString::fromUtf8(info.getColumn(1).getText()),
                                             QString::fromUtf8(info.getColumn(2).getText()));
        field.required = info.getColumn(3).getInt() != 0 && info.getColumn(4).isNull();
        field.primaryKeyPosition = info.getColumn(5).getInt();
        if (field.primaryKeyPosition > 0)
            keyParts.append({field.primaryKeyPosition, int(fields.size())});
        fields.append(field);
    }
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto &part : keyParts)
        orderFields.append(part.second);

    // A lone INTEGER PRIMARY KEY is the rowid itself: filled in by SQLite, ordered as the rowid.
    rowidOrder = orderFields.isEmpty()
                 || (orderFields.size() == 1
                     && fields[orderFields.first()].declaredType.compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0);
    if (rowidOrder && !orderFields.isEmpty())
        fields[orderFields.first()].required = false;

    QStringList orderColumns;
    if (!rowidOrder)
        for (int field : std::as_const(orderFields))
            orderColumns.append(quotedIdentifier(fields[field].name));
    orderColumns.append(u"rowid"_s);
    orderBy = orderColumns.join(u", "_s);
}

void Table::Private::loadOrder()
{
    RowOrder rows(rowidOrder);
    guarded([&] {
        // The C API itself: a column object per row would cost more than the step.
        const std::string sql = utf8(u"SELECT rowid FROM %1 ORDER BY %2"_s.arg(sqlName, orderBy));
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db->getHandle(), sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
            throw SQLite::Exception(db->getHandle(), sqlite3_errcode(db->getHandle()));
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> select(raw, sqlite3_finalize);
        // The largest rowid is found at once and is the row count of any table that was never
        // thinned out: room for every rowid without growing the vector on the way. A row takes
        // more than 16 bytes of the file, so that a rowid set far out asks for no more room than
        // the file's rows could need.
        const auto largest = db->execAndGet(utf8(u"SELECT max(rowid) FROM %1"_s.arg(sqlName)));
        const int64_t room = std::min<int64_t>(QFileInfo(fileName).size() / 16, 1 << 26);
        rows.reserve(size_t(std::clamp<int64_t>(largest.isNull() ? 0 : largest.getInt64(), 0, room)));
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(raw, 0));
        if (rc != SQLITE_DONE)
            throw SQLite::Exception(db->getHandle(), rc);
    });
    order = std::move(rows);
    cache.clear();
}

struct TablePreload::Reading
{
    QString fileName;
    std::future<std::unique_ptr<Table::Private>> result;
};

namespace {

std::mutex preloadsMutex;
std::vector<TablePreload::Reading *> untakenPreloads;

} // namespace

TablePreload::TablePreload(const QString &tableName) : m_reading(std::make_unique<Reading>())
{
    m_reading->fileName = TablePath::fileNameFor(tableName);
    m_reading->result = std::async(std::launch::async, [fileName = m_reading->fileName] {
        auto reading = std::make_unique<Table::Private>(nullptr);
        reading->fileName = fileName;
        reading->guarded([&] { reading->readFile(); });
        return reading;
    });
    const std::lock_guard lock(preloadsMutex);
    untakenPreloads.push_back(m_reading.get());
}

TablePreload::~TablePreload()
{
    {
        const std::lock_guard lock(preloadsMutex);
        std::erase(untakenPreloads, m_reading.get());
    }
    if (m_reading->result.valid())
        m_reading->result.wait(); // what was read and not taken is closed here
}

void TablePreload::wait() const
{
    if (m_reading->result.valid())
        m_reading->result.wait();
}

std::unique_ptr<Table::Private> TablePreload::take(const QString &fileName)
{
    Reading *reading = nullptr;
    {
        const std::lock_guard lock(preloadsMutex);
        const auto it = std::find_if(untakenPreloads.begin(), untakenPreloads.end(),
                                     [&](const Reading *r) { return r->fileName == fileName; });
        if (it == untakenPreloads.end())
            return nullptr;
        reading = *it;
        untakenPreloads.erase(it);
    }
    return reading->result.get(); // the reading's error, if it failed, is the opening's
}
