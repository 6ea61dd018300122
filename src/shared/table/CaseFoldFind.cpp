// SPDX-License-Identifier: MIT
// Finding a record by a field's value, where SQLite's index serves even a search that ignores case.
#include "Table_p.h"

#include "CaseFold.h"
#include "SqlIdentifier.h"
#include "SqlValue.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Letters whose case changes outside ASCII, which SQLite's NOCASE does not fold.
QList<int> foldablePositions(const QString &text)
{
    QList<int> positions;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() >= 0x80 && (ch.toUpper() != ch || ch.toLower() != ch))
            positions.append(i);
    }
    return positions;
}

// Enough spellings to find a key with a few non-ASCII letters through the index.
constexpr int MaxSpellings = 512;

// Every spelling of text that folds to the same key, varying the letters at the given positions.
QStringList caseSpellings(const QString &text, const QList<int> &positions)
{
    QStringList spellings{text};
    for (int position : positions) {
        const QChar ch = text.at(position);
        QList<QChar> forms{ch};
        for (QChar form : {ch.toLower(), ch.toUpper(), ch.toTitleCase()})
            if (!forms.contains(form) && foldedChar(form.unicode()) == foldedChar(ch.unicode()))
                forms.append(form);
        QStringList next;
        for (const QString &spelling : std::as_const(spellings)) {
            for (QChar form : forms) {
                QString variant = spelling;
                variant[position] = form;
                next.append(variant);
            }
        }
        spellings = next;
    }
    return spellings;
}

} // namespace

std::optional<RowId> Table::Private::find(int field, const QString &value, bool caseInsensitive) const
{
    const QString column = quotedIdentifier(fields[field].name);
    const QString select = u"SELECT rowid FROM %1 WHERE "_s.arg(sqlName);
    const QString ordered = u" ORDER BY %1 LIMIT 1"_s.arg(orderBy);
    // The first row of a prepared query, reset at once: a statement left running would hold a
    // read lock.
    const auto firstRowid = [](SQLite::Statement &query) {
        std::optional<RowId> found;
        if (query.executeStep())
            found = query.getColumn(0).getInt64();
        query.reset();
        return found;
    };
    if (!caseInsensitive) {
        SQLite::Statement &query = prepared(select + column + u" = ? COLLATE BINARY"_s + ordered);
        bindValue(query, 1, value);
        return firstRowid(query);
    }
    const QList<int> positions = foldablePositions(value);
    if (positions.size() <= 8) {
        // NOCASE folds ASCII through the index; the other letters are spelled out.
        const QStringList spellings = caseSpellings(value, positions);
        if (spellings.size() <= MaxSpellings) {
            QStringList marks;
            for (qsizetype i = 0; i < spellings.size(); ++i)
                marks.append(u"?"_s);
            const QString condition = spellings.size() == 1
                                          ? column + u" = ? COLLATE NOCASE"_s
                                          : column + u" COLLATE NOCASE IN (%1)"_s.arg(marks.join(u','));
            SQLite::Statement &query = prepared(select + condition + ordered);
            for (qsizetype i = 0; i < spellings.size(); ++i)
                bindValue(query, int(i) + 1, spellings[i]);
            return firstRowid(query);
        }
    }
    // A key with many non-ASCII letters: compare in table order.
    const QString folded = foldedKey(value);
    SQLite::Statement scan(*db, utf8(u"SELECT rowid, %1 FROM %2 ORDER BY %3"_s.arg(column, sqlName, orderBy)));
    while (scan.executeStep()) {
        const QVariant stored = columnValue(scan.getColumn(1));
        if (!stored.isNull() && foldedKey(stored.toString()) == folded)
            return scan.getColumn(0).getInt64();
    }
    return std::nullopt;
}
