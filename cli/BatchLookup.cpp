// SPDX-License-Identifier: MIT
#include "BatchLookup.h"

#include "BatchIo.h"
#include "CaseFold.h"
#include "PrefixSearch.h"
#include "Schema.h"
#include "TextEscape.h"

#include <QString>

BatchLookup::BatchLookup(const Table &table) : m_table(table), m_index(table, Schema::Field::Prefix) {}

int BatchLookup::findRow(std::string_view callsign)
{
    int row = -1;
    if (isAsciiText(callsign)) {
        // The common case: the search's attempts on the bytes themselves. A short callsign is tried
        // whole several times before it shrinks; the index is asked once for each distinct key.
        // An attempt either cuts the key shorter or leaves it as it was, so its size tells.
        std::string workingCopy(callsign);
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
    const int row = findRow(callsign);
    appendTsvEscaped(out, callsign);
    if (row < 0) {
        out += "\tnot found\n";
        return false;
    }
    out += rowText(row);
    out += '\n';
    return true;
}

long long BatchLookup::lookUpStream(std::FILE *in, std::FILE *out)
{
    OutputBuffer output(out);
    long long missing = 0;
    forEachLine(
        in,
        [&](std::string_view line) {
            line = trimmedLine(line);
            if (!line.empty() && !lookUp(line, output.text()))
                ++missing;
            output.writeWhenFull();
        },
        [&] { output.flush(); });
    output.flush();
    return missing;
}
