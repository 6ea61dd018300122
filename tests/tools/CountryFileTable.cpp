// SPDX-License-Identifier: MIT
#include "CountryFileTable.h"

#include "CountryFile.h"
#include "Schema.h"
#include "SqlIdentifier.h"
#include "TableWriter.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// Builds a table file that holds only the entities listed, taken from the country file named by
// PREFIXBOOK_COUNTRY_FILE. Where withExactCalls is set, the same file also gets an exact-call
// table. It throws std::runtime_error if the country file cannot be opened or if the parsed cut
// does not hold one entity per listed name.
CountryFileTable::CountryFileTable(const QStringList &entities, bool withExactCalls)
{
    QFile source(QStringLiteral(PREFIXBOOK_COUNTRY_FILE));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " PREFIXBOOK_COUNTRY_FILE);
    // The cut keeps each whole line whose first comma-separated field is in entities, so the
    // parser sees a short file made only of those lines.
    QString cut;
    for (const QString &line : QString::fromUtf8(source.readAll()).split(u'\n'))
        if (entities.contains(line.section(u',', 0, 0)))
            cut += line + u'\n';
    const CountryFile countryFile = CountryFile::parse(cut, u"cty.csv"_s);
    // A name that matches no line, or a name listed twice, makes the two counts differ. Either way
    // the table is never written.
    if (countryFile.entities().size() != entities.size())
        throw std::runtime_error("an entity of the cut is not in the country file");
    TableWriter::create(path(), countryFile.records().records);
    if (!withExactCalls)
        return;

    // Reopens the file that TableWriter::create has just written, and adds the second table to it.
    SQLite::Database db(QFile::encodeName(path()).toStdString(), SQLite::OPEN_READWRITE);
    db.exec(Schema::createExactCallTable().toStdString());
    // The column order must match the bind indexes below: 1 is the call, the country-file fields
    // come next, and 10 is the memo. The ten placeholders therefore assume eight country-file
    // fields.
    QStringList fields{Schema::ExactCallField::Call};
    fields << Schema::CountryFileFields << Schema::Field::Memo;
    QStringList quoted;
    for (const QString &field : std::as_const(fields))
        quoted << quotedIdentifier(field);
    // A callsign listed twice keeps its first entry; entities of the award lists come last.
    SQLite::Statement insert(db, u"INSERT OR IGNORE INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s
                                     .arg(quotedIdentifier(Schema::ExactCallTable), quoted.join(u", "_s))
                                     .toStdString());
    // All rows go in under one transaction. If a bind or exec throws, the transaction is left
    // uncommitted and SQLiteCpp rolls it back.
    SQLite::Transaction transaction(db);
    // Two passes: first the entities with listOnly false, then those with listOnly true. With
    // INSERT OR IGNORE, a callsign found in both passes keeps the entity of the first pass.
    for (const bool listOnly : {false, true}) {
        for (const Entity &entity : countryFile.entities()) {
            if (entity.listOnly != listOnly)
                continue;
            for (const CountryPrefix &call : entity.exactCalls) {
                const Place &place = call.place;
                insert.bind(1, call.prefix.toStdString());
                insert.bind(2, entity.name.toStdString());
                // An entity without a DXCC number gets NULL in column 3, not 0.
                if (entity.dxcc)
                    insert.bind(3, *entity.dxcc);
                else
                    insert.bind(3);
                insert.bind(4, place.continent.toStdString());
                insert.bind(5, place.cqZone);
                insert.bind(6, place.ituZone);
                insert.bind(7, place.latitude);
                insert.bind(8, place.longitude);
                insert.bind(9, place.utcOffset);
                insert.bind(10, prefixCard(entity, place).toStdString());
                insert.exec();
                // The reset lets the same prepared statement take the next call's bindings.
                insert.reset();
            }
        }
    }
    transaction.commit();
}
