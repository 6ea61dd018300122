// SPDX-License-Identifier: MIT
// Fuzzes the country-file reader, cty.csv and cty.dat, with any bytes: no crash, no exception but
// its Error, and the records it makes unique without regard to case, as the table needs them.
#include "CountryFile.h"
#include "Error.h"

#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

void requireUnique(const QList<PrefixRecord> &records, const char *what)
{
    QSet<QString> keys;
    for (const PrefixRecord &record : records) {
        const QString key = record.prefix.toUpper();
        if (key.isEmpty() || keys.contains(key)) {
            std::fprintf(stderr, "%s: '%s' empty or twice\n", what, qPrintable(record.prefix));
            std::abort();
        }
        keys.insert(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const CountryFile file = CountryFile::parse(bytes, u"fuzz"_s);
        const PrefixRecords records = file.records();
        requireUnique(records.records, "prefix");
        requireUnique(records.exactCalls, "exact call");
    } catch (const Error &) {
        // a malformed file, told with its line
    }
    return 0;
}
