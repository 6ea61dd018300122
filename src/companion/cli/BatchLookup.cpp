// SPDX-License-Identifier: MIT
#include "BatchLookup.h"

#include "BatchIo.h"
#include "CaseFold.h"
#include "PrefixSearch.h"
#include "Schema.h"
#include "TextEscape.h"

#include <QHash>
#include <QString>

// The table as the index and the table's cached rows answer for it.
class BatchLookup::IndexRows : public PrefixRows
{
public:
    // Holds references only, so the table and the index must outlive it; BatchLookup owns both
    // this object and the index it refers to.
    IndexRows(const Table &table, const PrefixIndex &prefixes) : m_table(table), m_prefixes(prefixes) {}

    // Keys go to the QString search of the index, the one findRow uses for non-ASCII text.
    int find(const QString &key) override { return m_prefixes.find(key); }
    QString text(int row, const QString &field) override
    {
        const int index = m_table.fieldIndex(field);
        // A field the table lacks gives an empty text rather than a failure.
        return index < 0 ? QString() : m_table.valueAt(row, index).toString();
    }
    int firstOf(const QString &country) override
    {
        // Without a country column no country has a first row, and the hash is never built.
        const int field = m_table.fieldIndex(Schema::Field::Country);
        if (field < 0)
            return -1;
        // The first call scans the whole column once. For each country the row met first is kept
        // and later rows of the same country are ignored, so every later call is a single hash
        // lookup.
        if (!m_firstRowsRead) {
            m_table.forEachText(field, [&](int row, std::string_view text) {
                const QString country = QString::fromUtf8(text.data(), qsizetype(text.size()));
                if (!m_firstRows.contains(country))
                    m_firstRows.insert(country, row);
            });
            m_firstRowsRead = true;
        }
        return m_firstRows.value(country, -1);
    }

private:
    const Table &m_table;
    const PrefixIndex &m_prefixes;
    QHash<QString, int> m_firstRows; // read on first use
    bool m_firstRowsRead = false;
};

// m_index is declared before m_rows and so is built first: IndexRows receives it already
// constructed.
BatchLookup::BatchLookup(const Table &table, const CallRules *rules)
    : m_table(table),
      m_index(table, Schema::Field::Prefix),
      m_rules(rules),
      m_rows(std::make_unique<IndexRows>(table, m_index))
{}

// Defined here, where IndexRows is a complete type, as the unique_ptr's deleter requires.
BatchLookup::~BatchLookup() = default;

int BatchLookup::findRow(std::string_view callsign)
{
    int row = -1;
    // Text with any non-ASCII byte takes the QString path below instead.
    if (isAsciiText(callsign)) {
        // The common case: the search's attempts on the bytes themselves. A short callsign is tried
        // whole several times before it shrinks; the index is asked once for each distinct key.
        // An attempt either cuts the key shorter or leaves it as it was, so its size tells.
        std::string workingCopy(callsign);
        // npos matches no real size, so the first key always reaches the index. For "K1ABC" tried
        // three times at length 5 and then at length 4, the index is asked twice.
        size_t lastSize = std::string::npos;
        runPrefixAttempts(workingCopy, [&](const std::string &key) {
            if (key.size() != lastSize)
                row = m_index.findAscii(key);
            lastSize = key.size();
            return row >= 0;
        });
        return row;
    }
    findPrefix(QString::fromUtf8(callsign.data(), qsizetype(callsign.size())), [&](const QString &key) {
        row = m_index.find(key);
        return row >= 0;
    });
    return row;
}

const std::string &BatchLookup::rowText(int row)
{
    // Rendered once per row and then cached. Each field is preceded by a tab, so the text follows
    // the callsign directly.
    auto [it, inserted] = m_rowTexts.try_emplace(row);
    if (inserted) {
        const auto &fields = m_table.fields();
        for (int field = 0; field < fields.size(); ++field) {
            it->second += '\t';
            appendTsvEscaped(it->second, fieldText(fields[field], m_table.valueAt(row, field)).toUtf8().toStdString());
        }
    }
    return it->second;
}

bool BatchLookup::lookUp(std::string_view callsign, std::string &out)
{
    appendTsvEscaped(out, callsign);
    // Without rules, only the longest-prefix search decides.
    if (!m_rules) {
        const int row = findRow(callsign);
        if (row < 0) {
            out += "\tnot found\n";
            return false;
        }
        out += rowText(row);
        out += '\n';
        return true;
    }
    const CallAnswer answer =
        CallAnswer::answer(QString::fromUtf8(callsign.data(), qsizetype(callsign.size())), *m_rows, m_rules);
    // Only a Found answer is looked up again, by its key. Any other kind, or a key the index
    // lacks, takes the message branch below.
    const int row = answer.kind == CallAnswer::Kind::Found ? m_index.find(answer.key) : -1;
    if (row >= 0) {
        out += rowText(row);
    } else {
        out += '\t';
        if (answer.text.isEmpty())
            out += "not found";
        else
            appendTsvEscaped(out, answer.text.toStdString());
    }
    // A found row gets the rule's explanation as one more field, and only when CallAnswer gave
    // one.
    if (row >= 0 && !answer.text.isEmpty()) {
        out += '\t';
        appendTsvEscaped(out, answer.text.toStdString());
    }
    out += '\n';
    return row >= 0;
}

long long BatchLookup::lookUpStream(std::FILE *in, std::FILE *out)
{
    OutputBuffer output(out);
    long long missing = 0;
    forEachLine(
        in,
        [&](std::string_view line) {
            // Surrounding blanks are cut first, so a line of spaces counts as blank: it is neither
            // looked up nor counted as missing.
            line = trimmedLine(line);
            if (!line.empty() && !lookUp(line, output.text()))
                ++missing;
            output.writeWhenFull();
        },
        [&] { output.flush(); });
    // Writes what the last lines left in the buffer; forEachLine flushes only after typed lines.
    output.flush();
    return missing;
}
