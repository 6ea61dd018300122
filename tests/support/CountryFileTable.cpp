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

// Keeps each line of the real country file whose first comma field is one of the entities, so
// entities {"K", "VE"} keeps only the lines starting "K," and "VE,", then imports that cut as
// cty.csv.
CountryFileTable::CountryFileTable(const QStringList &entities, bool withExactCalls)
{
    QFile source(QStringLiteral(PREFIXBOOK_COUNTRY_FILE));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " PREFIXBOOK_COUNTRY_FILE);
    QString cut;
    for (const QString &line : QString::fromUtf8(source.readAll()).split(u'\n'))
        if (entities.contains(line.section(u',', 0, 0)))
            cut += line + u'\n';
    // Parsing the cut before importing it catches an entity that matched no line: fewer entities
    // come back than were asked for, and the constructor throws rather than building a smaller
    // table.
    if (CountryFile::parse(cut, u"cty.csv"_s).entities().size() != entities.size())
        throw std::runtime_error("an entity of the cut is not in the country file");
    import(cut, u"cty.csv"_s);
    if (withExactCalls)
        return;
    // A table file of an older import, which held no exact calls, nor the table of entities.
    SQLite::Database db(QFile::encodeName(path()).toStdString(), SQLite::OPEN_READWRITE);
    // The tables are dropped only after the import has written them, so the file keeps the prefix
    // table alone, as an older import left it.
    db.exec(u"DROP TABLE %1"_s.arg(quotedIdentifier(Schema::ExactCallTable)).toStdString());
    db.exec(u"DROP TABLE %1"_s.arg(quotedIdentifier(Schema::EntityTable)).toStdString());
}

CountryFileTable::CountryFileTable(const Source &source, const QString &usersEdits)
{
    import(source.text, source.name);
    if (usersEdits.isEmpty())
        return;
    // The edits go through a connection of their own, opened after the import has written the
    // file.
    SQLite::Database db(QFile::encodeName(path()).toStdString(), SQLite::OPEN_READWRITE);
    db.exec(usersEdits.toStdString());
}

void CountryFileTable::import(const QString &text, const QString &name) const
{
    // path() names a file inside m_dir, so the folder must exist before anything is written there.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    const PrefixRecords records = CountryFile::parse(text, name).records();
    TableWriter::create(path(), records.records, records.exactCalls, records.entityRows);
}
