// SPDX-License-Identifier: MIT
// Fuzzes the prefix search with any text against a real table: no crash, no exception, no SQL
// that the text could change, and the in-memory index agreeing with Locate on every key tried.
#include "EntryFilter.h"
#include "PrefixIndex.h"
#include "PrefixSearch.h"
#include "PrefixTables.h"
#include "Schema.h"
#include "Table.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// Built once per process by fixture(). Members are destroyed in reverse order of declaration, so
// the index goes first, then the table, and the temporary folder last, after nothing refers to the
// file inside it.
struct Fixture
{
    QTemporaryDir dir;
    Table table;
    std::unique_ptr<PrefixIndex> index;

    Fixture()
    {
        PrefixTables::Rows rows;
        // Twenty keys where a search that builds SQL from the typed text, treats LIKE wildcards as
        // patterns, or folds case differently from the index would show: quotes, '%', '_', a
        // comment marker, an injection phrase, Cyrillic look-alikes of UA3, letters whose case
        // mapping changes length or form, a four-byte character and a control character.
        for (const char *prefix : {"K",
                                   "UA",
                                   "UA3",
                                   "UA9",
                                   "УА3",
                                   "ЖЖ",
                                   "'",
                                   "%",
                                   "_",
                                   "\"",
                                   ";",
                                   "--",
                                   "' OR 1=1",
                                   "A B",
                                   "Ё",
                                   "ǅ",
                                   "ß",
                                   "İ",
                                   "\xF0\x9F\x98\x80",
                                   "a\x01"})
            rows << QVariantList{QString::fromUtf8(prefix), u"x"_s};
        // The file is written first, then opened, and the index is made from the opened table
        // last.
        PrefixTables::write(dir.filePath(Schema::FileName), {Schema::Field::Prefix, Schema::Field::Country}, rows);
        table.setTableName(dir.filePath(Schema::TableName));
        table.open();
        index = std::make_unique<PrefixIndex>(table, Schema::Field::Prefix);
    }
};

Fixture &fixture()
{
    // A function-local static, made on the first input only, so the table is written once for the
    // whole fuzzing run.
    static Fixture instance;
    return instance;
}

// Aborts, so the fuzzer records the failing key as a crash along with its input.
[[noreturn]] void fail(const char *what, const QString &key)
{
    std::fprintf(stderr, "%s: %s\n", what, key.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fixture &f = fixture();
    // Invalid UTF-8 becomes replacement characters, so any bytes give some text to search.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char32_t ch : text.toUcs4())
        (void)classifyTypedKey(ch);
    (void)upperCased(text);
    try {
        // For every key findPrefix tries, Locate and the index must agree. Both give the same row
        // when the key is found, and the index gives -1 when it is not. The lambda's return tells
        // findPrefix whether the key was found.
        findPrefix(text, [&](const QString &key) {
            const bool found = f.table.locate(Schema::Field::Prefix, key);
            const int expected = found ? f.table.currentRow() : -1;
            if (f.index->find(key) != expected)
                fail("index and Locate disagree", key);
            // A found row whose prefix differs in length from the key means the match was not on
            // the whole key, as a wildcard such as '%' or '_' would match.
            if (found && f.table.value(Schema::Field::Prefix).toString().size() != key.size())
                fail("Locate found a record of another length", key);
            return found;
        });
    } catch (const std::exception &error) {
        // Any std::exception escaping the search is a failure, reported with the whole input text.
        fail(error.what(), text);
    }
    // A count still at 20 shows that no key, "' OR 1=1" among them, changed the table.
    if (f.table.recordCount() != 20)
        fail("the table changed", text);
    return 0;
}
