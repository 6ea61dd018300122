// SPDX-License-Identifier: MIT
// Each rule of the resolver on a cut of the real country file, and the index under it.
#include "CallIndex.h"
#include "CallResolver.h"
#include "CountryFileTable.h"
#include "PlaceRowReader.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Entities chosen for the cut table; every country and CQ zone expected below comes from one of
// these, and a call such as QQ1QQ whose parts begin with none of them resolves to "not found".
const QStringList Entities{u"K"_s,   u"KL"_s, u"KH6"_s, u"KG4"_s,  u"CE9"_s,   u"DL"_s,    u"UA"_s,
                           u"UA9"_s, u"VE"_s, u"VP9"_s, u"VP2E"_s, u"3D2"_s,   u"3D2/r"_s, u"3Y/b"_s,
                           u"EA"_s,  u"G"_s,  u"LA"_s,  u"F"_s,    u"KH8/s"_s, u"JA"_s,    u"JD/o"_s};

} // namespace

// Data-driven Qt test: each slot ending in _data fills named rows, and the slot of the same name
// then runs once per row, reading the columns back with QFETCH.
class TestCallResolver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void withoutExactCalls_data();
    void withoutExactCalls();
    void indexFindsLongestKeyAtAnyLength_data();
    void indexFindsLongestKeyAtAnyLength();

private:
    // Kept as a member so the table lives as long as the resolver built from its path; declared
    // first, it is destroyed after m_resolver.
    std::unique_ptr<CountryFileTable> m_table;
    std::unique_ptr<CallResolver> m_resolver;
};

// Runs once before the slots, so every row of rules shares one resolver over the full table with
// exact calls; withoutExactCalls builds its own.
void TestCallResolver::initTestCase()
{
    m_table = std::make_unique<CountryFileTable>(Entities);
    m_resolver = std::make_unique<CallResolver>(PlaceRowReader(m_table->path()));
}

void TestCallResolver::rules_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("cq");
    // Takes the call as raw bytes so rows can feed non-ASCII input; rows with no place pass empty
    // country and zone.
    const auto row = [](const char *name, const char *call, const char *rule, const char *match, const char *country,
                        const char *cq) {
        QTest::newRow(name) << QByteArray(call) << QString::fromUtf8(rule) << QString::fromUtf8(match)
                            << QString::fromUtf8(country) << QString::fromUtf8(cq);
    };
    // The whole call as an exact entry, before any other rule, with the entry's own zones.
    row("exact", "3Y0J", "exact", "3Y0J", "Bouvet", "38");
    // Input is matched without regard to case, but the reported match is the key as the table
    // holds it, upper case.
    row("exact, lower case", "aa0nn", "exact", "AA0NN", "Alaska", "1");
    // Only the whole call counts as exact: AA0NNX and AA0N fall to the longest prefix AA0, whose
    // zone 4 differs from the exact entry's 1.
    row("longer than the exact call", "AA0NNX", "prefix", "AA0", "United States", "4");
    row("shorter than the exact call", "AA0N", "prefix", "AA0", "United States", "4");
    row("long exact over its prefix part", "IK7JGQ/KC4", "exact", "IK7JGQ/KC4", "Antarctica", "30");
    row("long exact with call area and suffix", "UA0KCX/3/P", "exact", "UA0KCX/3/P", "European Russia", "16");
    row("exact over maritime", "N2NL/MM", "exact", "N2NL/MM", "United States", "7");
    // Maritime and aeronautical mobile: no entity.
    row("maritime", "W1ABC/MM", "maritime", "/MM", "", "");
    // Maritime and aeronautical rows carry no place, so rules returns right after checking that
    // the place index is negative.
    row("maritime, lower case", "dl1abc/mm", "maritime", "/MM", "", "");
    row("maritime after a suffix", "G4ABC/P/MM", "maritime", "/MM", "", "");
    row("maritime with a prefix", "VP9/W1ABC/MM", "maritime", "/MM", "", "");
    row("aeronautical", "W1ABC/AM", "aeronautical", "/AM", "", "");
    // AM is read as aeronautical only after the call; in front it is looked up as a prefix.
    row("AM in front is Spain's prefix", "AM/W1ABC", "prefix", "AM", "Spain", "14");
    // Operating suffixes dropped, also those that are prefixes elsewhere (M England, LH Norway).
    row("/P", "W1ABC/P", "prefix", "W", "United States", "5");
    row("/M is no England", "DL1ABC/M", "prefix", "DL", "Fed. Rep. of Germany", "14");
    row("/LH is no Norway", "DL1ABC/LH", "prefix", "DL", "Fed. Rep. of Germany", "14");
    row("/QRP", "UA9ABC/QRP", "prefix", "UA9", "Asiatic Russia", "17");
    row("two suffixes", "EA1ABC/P/QRP", "prefix", "EA", "Spain", "14");
    // 3D2EU/P has no exact entry, so /P is dropped and 3D2EU is then found; 3D2AG/P below is
    // itself the stored key and matches before anything is dropped.
    row("exact once the suffix is gone", "3D2EU/P", "exact", "3D2EU", "Rotuma Island", "32");
    row("a suffix on its own side of the exact call", "3D2AG/P", "exact", "3D2AG/P", "Rotuma Island", "32");
    // Two parts the other way round from an exact call: the exact call decides.
    row("swapped exact call", "W8TN/KH8S", "exact", "KH8S/W8TN", "Swains Island", "32");
    row("swapped exact call, lower case", "w8tn/kh8s", "exact", "KH8S/W8TN", "Swains Island", "32");
    row("swapped exact call and a suffix", "W8TN/KH8S/P", "exact", "KH8S/W8TN", "Swains Island", "32");
    row("swapped exact call over a prefix", "KG4/W1AW", "exact", "W1AW/KG4", "Guantanamo Bay", "8");
    row("exact call in its own order", "KH8S/W8TN", "exact", "KH8S/W8TN", "Swains Island", "32");
    // No exact entry in either order, so the call/prefix rule picks KH6.
    row("swapped, no exact call", "W8TN/KH6", "prefix", "KH6", "Hawaii", "31");
    // call/digit: the call's own prefix with that call area.
    row("call area into Europe", "UA9ABC/1", "prefix", "U", "European Russia", "16");
    row("call area into Asia", "UA1ABC/9", "prefix", "UA9", "Asiatic Russia", "17");
    // W with area 0 matches W0, zone 4, where plain W in the /P row gives zone 5.
    row("call area with its zone", "W1ABC/0", "prefix", "W0", "United States", "4");
    row("call area, zone of the area", "VE1ABC/3", "prefix", "VE3", "Canada", "4");
    row("call area and a suffix", "UA9ABC/3/P", "prefix", "U", "European Russia", "16");
    // The area digit replaced is the 0 after 2E, not the leading 2, so the lookup still starts
    // with 2E.
    row("call area, digit first in the call", "2E0ABC/9", "prefix", "2E", "England", "14");
    row("call area of another prefix", "JA1ABC/3", "prefix", "JA", "Japan", "25");
    // JD with area 3 finds no key, so the call's own prefix JD1 is used.
    row("call area no prefix begins", "JD1BNN/3", "prefix", "JD1", "Ogasawara", "27");
    row("call area no prefix begins, with a suffix", "jd1bnn/3/p", "prefix", "JD1", "Ogasawara", "27");
    // Neither the altered prefix nor the call's own finds a key, so the rule is "not found".
    row("call area no prefix begins, nor the call", "QQ1QQ/3", "not found", "", "", "");
    // prefix/call and call/prefix: the part that names the place decides.
    row("prefix/call", "DL/W1ABC", "prefix", "DL", "Fed. Rep. of Germany", "14");
    row("prefix/call/suffix", "DL/W1ABC/P", "prefix", "DL", "Fed. Rep. of Germany", "14");
    row("prefix/call, lower case", "kh6/w1abc/p", "prefix", "KH6", "Hawaii", "31");
    row("call/prefix", "W1AW/KH6", "prefix", "KH6", "Hawaii", "31");
    row("call/prefix of three", "VE1CWJ/VP9", "prefix", "VP9", "Bermuda", "5");
    row("call/prefix/suffix", "W1XYZ/KG4/P", "prefix", "KG4", "Guantanamo Bay", "8");
    row("call/prefix exact once the suffix is gone", "W1AW/KG4/P", "exact", "W1AW/KG4", "Guantanamo Bay", "8");
    row("call/prefix, the prefix's own entry", "W1ABC/VE2", "prefix", "VE2", "Canada", "5");
    // The short part F decides although its key is shorter than the call's own UA9.
    row("prefix longer than the call's prefix", "F/UA9ABC", "prefix", "F", "France", "14");
    // W1AB and VP2E are both four characters; the one that is a table key wins in either order.
    row("same length, the table's prefix", "W1AB/VP2E", "prefix", "VP2E", "Anguilla", "8");
    row("same length, prefix first", "VP2E/W1AB", "prefix", "VP2E", "Anguilla", "8");
    row("a prefix beside a call area", "DL/W1ABC/4", "prefix", "DL", "Fed. Rep. of Germany", "14");
    // QQ names no place, so the call W1ABC falls back to its own prefix W.
    row("no place in the short part", "W1ABC/QQ", "prefix", "W", "United States", "5");
    row("no place, the call is exact", "QQ/AA0NN", "exact", "AA0NN", "Alaska", "1");
    // With three parts and neither QQ nor QX1QQ naming a place, W1AB's prefix decides.
    row("no place in the short part nor the long one", "W1AB/QQ/QX1QQ", "prefix", "W", "United States", "5");
    // The longest prefix, at any length.
    row("longest prefix", "KL7XYZ", "prefix", "KL", "Alaska", "1");
    row("longest prefix with its zone", "AH6XX", "prefix", "AH6", "Hawaii", "31");
    row("a long call", "DL50ABCDEFGHIJKLMN", "prefix", "DL", "Fed. Rep. of Germany", "14");
    row("no prefix", "QQ1QQ", "not found", "", "", "");
    row("no prefix in any part", "QQ/QX1QQ", "not found", "", "", "");
    // Junk.
    row("empty", "", "invalid", "", "", "");
    row("a slash", "/", "invalid", "", "", "");
    row("empty part", "W1ABC//P", "invalid", "", "", "");
    row("leading slash", "/P", "invalid", "", "", "");
    row("trailing slash", "W1ABC/", "invalid", "", "", "");
    row("space inside", "W1 ABC", "invalid", "", "", "");
    row("sign", "W1ABC-5", "invalid", "", "", "");
    row("non-ASCII",
        "W1\xc3\x84"
        "BC",
        "invalid", "", "", "");
    // DL plus 62 digits is 64 characters and still resolves; one more makes it invalid.
    row("64 characters", QByteArray("DL").append(62, '1').constData(), "prefix", "DL", "Fed. Rep. of Germany", "14");
    row("65 characters", QByteArray("DL").append(63, '1').constData(), "invalid", "", "", "");
}

void TestCallResolver::rules()
{
    QFETCH(QByteArray, call);
    QFETCH(QString, rule);
    QFETCH(QString, match);
    QFETCH(QString, country);
    QFETCH(QString, cq);
    // toStdString keeps the bytes as they are, so the non-ASCII row reaches the resolver
    // unchanged.
    const CallResolver::Resolution resolution = m_resolver->resolve(call.toStdString());
    QCOMPARE(QString::fromUtf8(CallResolver::ruleName(resolution.rule)), rule);
    // resolved() is expected true for maritime and aeronautical too, although those carry no
    // place.
    QCOMPARE(resolution.resolved(), rule != u"invalid"_s && rule != u"not found"_s);
    const bool hasPlace = rule == u"exact"_s || rule == u"prefix"_s;
    QCOMPARE(resolution.place >= 0, hasPlace);
    if (!hasPlace)
        return;
    const CallResolver::Place place = m_resolver->place(resolution.place);
    // isExactCall tells apart the rows answered by an exact entry from those answered by a prefix
    // entry.
    QCOMPARE(m_resolver->isExactCall(resolution.place), rule == u"exact"_s);
    const auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), qsizetype(view.size())); };
    QCOMPARE(text(place.key), match);
    // Field 0 holds the country name and field 3 the CQ zone, as the checks against the row
    // columns assume.
    QCOMPARE(text(place.fields[0].text), country);
    QCOMPARE(text(place.fields[3].text), cq);
}

void TestCallResolver::withoutExactCalls_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("match");
    QTest::newRow("exact call") << QByteArray("3Y0J") << u"3Y"_s;
    QTest::newRow("long exact call") << QByteArray("IK7JGQ/KC4") << u"K"_s;
    QTest::newRow("exact once the suffix is gone") << QByteArray("3D2EU/P") << u"3D2"_s;
}

// A table file of an older import holds no exact calls: the other rules still answer.
void TestCallResolver::withoutExactCalls()
{
    QFETCH(QByteArray, call);
    QFETCH(QString, match);
    // A local table built with false and no exact calls; it lives until the slot ends, past the
    // resolver that reads it.
    const CountryFileTable table(Entities, false);
    const CallResolver resolver{PlaceRowReader(table.path())};
    const CallResolver::Resolution resolution = resolver.resolve(call.toStdString());
    // Every row here must fall back to Prefix: 3Y0J to 3Y, IK7JGQ/KC4 to K, 3D2EU/P to 3D2.
    QCOMPARE(resolution.rule, CallResolver::Rule::Prefix);
    const std::string_view key = resolver.place(resolution.place).key;
    QCOMPARE(QString::fromUtf8(key.data(), qsizetype(key.size())), match);
}

void TestCallResolver::indexFindsLongestKeyAtAnyLength_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");  // -1: none
    QTest::addColumn<int>("length"); // of the longest key
    // Keys around the ten characters that fit one word, and longer.
    QTest::newRow("nine") << QByteArray("ABCDEFGHI") << 9 << 9;
    QTest::newRow("ten") << QByteArray("ABCDEFGHIJ") << 10 << 10;
    QTest::newRow("eleven") << QByteArray("ABCDEFGHIJK") << 11 << 11;
    QTest::newRow("past the long key") << QByteArray("ABCDEFGHIJKLMNOP") << 13 << 13;
    // A twelve-character text lies between the keys of 11 and 13, so the 11 key is the answer.
    QTest::newRow("between long keys") << QByteArray("ABCDEFGHIJKL") << 11 << 11;
    QTest::newRow("short key") << QByteArray("AB1") << 2 << 2;
    // A slash inside a key is allowed: AB/C/D matches AB/C, length 4.
    QTest::newRow("slash in the key") << QByteArray("AB/C/D") << 4 << 4;
    // A one-character key below a pair of characters with longer keys and below one without.
    QTest::newRow("one character, its pair holds none") << QByteArray("K1ABC") << 1 << 1;
    QTest::newRow("one character, its pair holds longer") << QByteArray("KH7ABC") << 1 << 1;
    QTest::newRow("longer key of the pair") << QByteArray("KH6ABC") << 3 << 3;
    // xy and XY are the same key once case is ignored; the second add still returns true, but the
    // first value, 20, stays.
    QTest::newRow("first added wins") << QByteArray("XY") << 20 << 2;
    // 0 finds nothing: the only key that could collide with it, the byte 0x10, was refused.
    QTest::newRow("same code, other character") << QByteArray("0") << -1 << 0;
    QTest::newRow("nothing") << QByteArray("ZZZ") << -1 << 0;
}

void TestCallResolver::indexFindsLongestKeyAtAnyLength()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QFETCH(int, length);
    CallIndex index;
    // Each key's value is its own length, so value and length agree in every row except the XY
    // one.
    for (const char *key : {"AB", "ABCDEFGHI", "abcdefghij", "ABCDEFGHIJK", "ABCDEFGHIJKLM", "AB/C", "K", "kh6"})
        QVERIFY(index.add(key, uint32_t(std::strlen(key))));
    QVERIFY(index.add("xy", 20));
    QVERIFY(index.add("XY", 21));
    // Keys with a hyphen, an empty key and a control byte are refused, so add returns false.
    QVERIFY(!index.add("A-B", 99));
    QVERIFY(!index.add("", 99));
    QVERIFY(!index.add("\x10", 99)); // a byte whose code would be a digit's if only its low bits counted

    // Lower-case keys such as abcdefghij and kh6 match upper-case text, so lookups ignore case.
    const auto match = index.longestPrefix(text.toStdString());
    QCOMPARE(match.has_value(), value >= 0);
    if (match) {
        QCOMPARE(int(match->value), value);
        QCOMPARE(int(match->length), length);
        // find on the matched prefix, upper-cased, must give the same value as longestPrefix did.
        QCOMPARE(index.find(text.left(length).toUpper().toStdString()), std::optional<uint32_t>(uint32_t(value)));
    }
}

// APPLESS: no application object is created, as the slots need no event loop.
QTEST_APPLESS_MAIN(TestCallResolver)
#include "tst_callresolver.moc"
