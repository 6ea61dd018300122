// SPDX-License-Identifier: MIT
#include "SqlValue.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

std::string utf8(const QString &text)
{
    // QString::toStdString yields UTF-8 bytes, the encoding that SQLite's text binding expects.
    return text.toStdString();
}

QVariant columnValue(const SQLite::Column &column)
{
    // The switch follows the storage class of the value in this row, not the column's declared
    // type, so an integer stored in a text column comes back as qlonglong.
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return qlonglong(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        // The byte count from getBytes bounds the text, so the conversion does not depend on a
        // terminating NUL.
        return QString::fromUtf8(column.getText(), column.getBytes());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    // SQLITE_NULL lands here and becomes a null QVariant.
    default:
        return {};
    }
}

void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    // This is checked before the type, so a null variant of any type binds as NULL rather than as
    // 0 or empty text.
    if (value.isNull()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bind(index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        statement.bind(index, bytes.constData(), int(bytes.size()));
        break;
    }
    // Any other type, a QString among them, is bound as its text.
    default:
        statement.bind(index, utf8(value.toString()));
        break;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls are the same. One null differs from anything else, even an empty string or 0.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    // Values of different types compare by their text, so qlonglong 14 and QString "14" are the
    // same and a value typed back unchanged is no change.
    return a.toString() == b.toString();
}

namespace {

// A table of stored rows: SQLite writes the text of its schema entry from this start (a virtual
// table's "CREATE VIRTUAL TABLE"), whatever the file's type column says.
const std::string storedTable = "type = 'table' AND sql LIKE 'CREATE TABLE %'";

} // namespace

QString storedTableName(SQLite::Database &db, const QString &table)
{
    // COLLATE NOCASE on the name matches the way SQLite resolves table names. The name comes back
    // as the schema spells it, for use in later statements.
    SQLite::Statement query(db, "SELECT name FROM sqlite_schema WHERE " + storedTable + " AND name = ? COLLATE NOCASE");
    query.bind(1, utf8(table));
    return query.executeStep() ? QString::fromUtf8(query.getColumn(0).getText()) : QString();
}

QString schemaObjectKind(SQLite::Database &db, const QString &name)
{
    // CASE sorts stored tables from virtual ones, which share type 'table'. Triggers are excluded
    // because their names are a separate namespace from tables.
    SQLite::Statement query(db, "SELECT CASE WHEN " + storedTable
                                    + " THEN 'table' WHEN type = 'table' THEN "
                                      "'virtual table' ELSE type END FROM sqlite_schema WHERE type <> 'trigger' AND "
                                      "name = ? COLLATE NOCASE");
    query.bind(1, utf8(name));
    return query.executeStep() ? QString::fromUtf8(query.getColumn(0).getText()) : QString();
}

QString notATableText(const QString &name, const QString &kind)
{
    // The article follows the kind's first letter: "index" gives "X is an index, not a table", and
    // "view" gives "X is a view, not a table".
    const bool vowel = kind.startsWith(u'i') || kind.startsWith(u'e');
    return QStringLiteral("%1 is %2 %3, not a table")
        .arg(name, vowel ? QStringLiteral("an") : QStringLiteral("a"), kind);
}

int triggersAndViews(SQLite::Database &db)
{
    return db.execAndGet("SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')").getInt();
}
