// SPDX-License-Identifier: MIT
// Fuzzes the ADIF reader and the filler behind it with any log, against a small table made once
// from a cut of the country file: no crash, no exception but the reader's Error, the same log (or
// the same error) whether the log is read in one block or in blocks of a few bytes, and a filled
// log that reads again with nothing left to fill.
#include "AdifFiller.h"
#include "AdifReport.h"
#include "CallResolver.h"
#include "CountryFile.h"
#include "Error.h"
#include "PlaceRowReader.h"
#include "TableWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Entities of resources/cty/cty.csv (see resources/cty/NOTICE) with their exact calls: prefix/call,
// call areas, maritime mobile, exact calls with slashes.
const QStringList Entities{u"K"_s,   u"KL"_s,  u"KH6"_s,  u"KG4"_s,   u"DL"_s, u"G"_s,   u"UA"_s,
                           u"UA9"_s, u"VP9"_s, u"3Y/b"_s, u"KH8/s"_s, u"JA"_s, u"JD/o"_s};

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<CallResolver> resolver;
    // Made once: a filler's cache of values has a slot for every entry of the table.
    std::unique_ptr<AdifFiller> filler, overwriter;

    Fixture()
    {
        QFile source(QStringLiteral(PREFIXBOOK_COUNTRY_FILE));
        if (!source.open(QIODevice::ReadOnly))
            std::abort();
        QByteArray cut;
        for (const QByteArray &line : source.readAll().split('\n'))
            if (Entities.contains(QString::fromLatin1(line.left(line.indexOf(',')))))
                cut += line + '\n';
        const PrefixRecords records = CountryFile::parse(cut, u"cty.csv"_s).records();
        const QString table = dir.filePath(u"DXCC22.db"_s);
        TableWriter::create(table, records.records, records.exactCalls);
        resolver = std::make_unique<CallResolver>(PlaceRowReader(table));
        filler = std::make_unique<AdifFiller>(*resolver, false);
        overwriter = std::make_unique<AdifFiller>(*resolver, true);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

struct Filled
{
    std::string log;
    std::string report;
    QString error; // empty when the log went through
    bool operator==(const Filled &) const = default;
};

Filled fill(std::string &input, bool overwrite, size_t readBlock)
{
    Filled filled;
    std::FILE *log = fmemopen(input.data(), input.size(), "r");
    if (!log)
        std::abort();
    AdifFiller &filler = overwrite ? *fixture().overwriter : *fixture().filler;
    filler.setReadBlock(readBlock);
    try {
        filler.fill(
            log, u"fuzz.adi"_s, [&](std::string_view piece) { filled.log.append(piece); },
            [&](const FillEvent &event) { AdifReport::appendLine(filled.report, event); });
    } catch (const Error &error) {
        filled.error = error.message();
        filled.log.clear(); // what was written by then is no whole log
    }
    std::fclose(log);
    return filled;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0; // fmemopen takes no empty buffer
    std::string input(reinterpret_cast<const char *>(data), size);
    // A block that holds the whole log, as the usual 1 MiB holds a usual log (and is far cheaper
    // to allocate under the sanitizers).
    const Filled whole = fill(input, false, size + 1);
    // Block sizes that cut the log at ever other places, from one byte on.
    const Filled inPieces = fill(input, false, 1 + size % 13);
    if (!(whole == inPieces)) {
        std::fprintf(stderr, "read whole: %s\n%s\nread in blocks of %zu: %s\n%s\n", qPrintable(whole.error),
                     whole.log.c_str(), 1 + size % 13, qPrintable(inPieces.error), inPieces.log.c_str());
        std::abort();
    }
    // A filled log reads as a log again, and has nothing left to fill.
    if (whole.error.isEmpty() && !whole.log.empty()) {
        std::string filledLog = whole.log;
        const Filled again = fill(filledLog, false, filledLog.size() + 1);
        if (!again.error.isEmpty() || again.log != whole.log) {
            std::fprintf(stderr, "filled once:\n%s\nfilled again: %s\n%s\n", whole.log.c_str(), qPrintable(again.error),
                         again.log.c_str());
            std::abort();
        }
    }
    const Filled overwritten = fill(input, true, size + 1);
    if (overwritten.error != whole.error) {
        std::fprintf(stderr, "overwrite changes the error: %s / %s\n", qPrintable(whole.error),
                     qPrintable(overwritten.error));
        std::abort();
    }
    return 0;
}
