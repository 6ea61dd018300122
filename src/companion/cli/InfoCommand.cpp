// SPDX-License-Identifier: MIT
#include "Commands.h"
#include "Error.h"
#include "Provenance.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "TableColumns.h"
#include "TableFile.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace CommandLine;

namespace {

// "N, M of them yours": the user's rows are those not as an import wrote them (added or changed).
QString rowsText(const StoredTable::RowCount &table)
{
    // A table the file lacks is told as such instead of a count. For 1200 rows of which 1150 are
    // untouched, this gives "1200, 50 of them yours".
    if (!table.exists)
        return u"none (the file holds no table %1)"_s.arg(table.name);
    return u"%1, %2 of them yours"_s.arg(table.rows).arg(table.rows - table.untouched);
}

// The rows made for entities that have no prefix of their own, as Entities names them.
QString entityRowsText(SQLite::Database &db)
{
    // No table, and a table without the entity-only column, are each told in words; only a table
    // that has the column is counted.
    const TableColumns columns = TableColumns::read(db, Schema::EntityTable);
    if (!columns.exists())
        return u"none (the file holds no table %1; the next import or update adds it)"_s.arg(Schema::EntityTable);
    if (!columns.has(Schema::EntityField::EntityOnly)) // not as an import writes it: the next one rewrites it
        return u"unknown (the table %1 lacks %2; the next import or update rewrites it)"_s.arg(
            Schema::EntityTable, Schema::EntityField::EntityOnly);
    // Both names are quoted, the column's as TableColumns read it; a WHERE on the bare column
    // counts the rows whose value SQLite takes as true, that is non-zero.
    SQLite::Statement count(db, u"SELECT COUNT(*) FROM %1 WHERE %2"_s
                                    .arg(quotedIdentifier(Schema::EntityTable),
                                         quotedIdentifier(columns.column(Schema::EntityField::EntityOnly)))
                                    .toStdString());
    // COUNT(*) always yields one row, so its first step holds the number without a check.
    count.executeStep();
    return u"%1 for entities listed by exact calls only"_s.arg(count.getColumn(0).getInt64());
}

void info(const QString &fileName, TextOutput &out)
{
    SQLite::Database db = TableFile::open(fileName, SQLite::OPEN_READONLY);
    // All the counts and the record below are read inside one transaction, so they come from the
    // same state of the file.
    SQLite::Transaction reading(db);
    const TableFile::RowCounts tables = TableFile::count(db, fileName);
    const std::optional<Provenance> record = Provenance::read(db);
    // Empty fields show as unknown; the others go through inLine before they are printed.
    const auto known = [](const QString &text) { return text.isEmpty() ? u"unknown"_s : TextOutput::inLine(text); };

    const EntityCount entities = TableFile::entityCount(db, fileName);
    // A record written before sources were shown without their user information shows none either.
    out << u"table:       %1\n"_s.arg(fileName) << u"version:     %1\n"_s.arg(TextOutput::inLine(versionText(record)))
        << u"source:      %1\n"_s.arg(known(record ? withoutUserInfo(record->source) : QString()))
        << u"imported:    %1\n"_s.arg(known(record ? record->imported : QString()))
        << u"prefixes:    %1\n"_s.arg(rowsText(tables.prefixes))
        << u"exact calls: %1\n"_s.arg(rowsText(tables.exactCalls)) << u"entity rows: %1\n"_s.arg(entityRowsText(db))
        << u"entities:    %1\n"_s.arg(entities.entities())
        << u"no DXCC:     %1\n"_s.arg(entities.unnumbered() == 0
                                          ? u"0 entities"_s
                                          : u"%1 entities have rows without a DXCC number; importing a "
                                            "cty.csv supplies them"_s.arg(entities.unnumbered()));
}

} // namespace

int infoCommand(const CommandContext &context)
{
    const QStringList &operands = context.arguments.operands;
    QTextStream &err = context.err;
    // No operand is allowed: value(0) is then empty and the default table is shown.
    if (operands.size() > 1)
        return usageError(err, u"info takes one TABLE, not '%1'"_s.arg(operands[1]));
    const QString fileName = tableFile(operands.value(0), context.programDir);
    try {
        info(fileName, context.out);
        return Done;
    } catch (const Error &e) {
        error(err, e.message());
    } catch (const SQLite::Exception &e) {
        error(err, TableFile::engineError(fileName, e).message());
    }
    // Either caught error ends here, after its message.
    return Failed;
}
