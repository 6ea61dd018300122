// SPDX-License-Identifier: MIT
#include "KeyboardLayout.h"
#include "LatinKeyMap.h"
#include "XServerKeyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Run in two ways: "usLayoutGroup noSwitchOffscreen" on the offscreen platform, and
// "locksTheUsGroup nextKeyPressIsLatin" on xcb against a private Xvfb (run_under_xvfb.sh).
class TestKeyboardLayout : public QObject
{
    Q_OBJECT
private slots:
    void usLayoutGroup_data();
    void usLayoutGroup();
    void noSwitchOffscreen();
    void locksTheUsGroup_data();
    void locksTheUsGroup();
    void nextKeyPressIsLatin();
    void cleanupTestCase();

private:
    bool onXvfb();

    // Set up and watched through a connection of the test's own, independently of Qt's.
    std::unique_ptr<XServerKeyboard> m_keyboard;
};

namespace {

// A keymap of one-letter groups for usKeymapGroup(): U the US layout, R the Russian letters on
// the US digits and punctuation, G a British-like layout (the US letters, other signs on a few
// keys), D Dvorak (the letters moved), - a group with nothing on any key.
quint32 symbolOf(char kind, quint32 keycode, bool shifted)
{
    const std::optional<char32_t> us = usLayoutCharacter(keycode, shifted);
    if (!us || kind == '-')
        return 0;
    const bool letter = QChar::isLetter(*us);
    switch (kind) {
    case 'U':
        return *us;
    case 'R':
        return letter ? 0x6c0 + (*us & 0x1f) : *us; // Cyrillic key symbols
    case 'G':
        return (keycode == 11 && shifted) ? '"' : (keycode == 48 && shifted) ? '@' : *us;
    case 'D':
        if (!letter)
            return *us;
        const char32_t moved = (QChar::toLower(*us) - U'a' + 1) % 26 + U'a';
        return shifted ? QChar::toUpper(moved) : moved;
    }
    return 0;
}

} // namespace

void TestKeyboardLayout::usLayoutGroup_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<int>("group");

    QTest::newRow("ru,us") << u"RU"_s << 1;
    QTest::newRow("us,ru") << u"UR"_s << 0;
    QTest::newRow("ru,gb,us: us beats the British signs") << u"RGU"_s << 2;
    QTest::newRow("ru,gb: British letters are Latin") << u"RG"_s << 1;
    QTest::newRow("ru alone") << u"R"_s << -1;
    QTest::newRow("ru,dvorak: the letters moved") << u"RD"_s << -1;
    QTest::newRow("dvorak,us") << u"DU"_s << 1;
    QTest::newRow("empty group") << u"-U"_s << 1;
    QTest::newRow("no groups") << QString() << -1;
    QTest::newRow("us twice: the first") << u"RUU"_s << 1;
}

void TestKeyboardLayout::usLayoutGroup()
{
    QFETCH(QString, groups);
    QFETCH(int, group);
    const int found = usKeymapGroup(int(groups.size()), [&groups](quint32 keycode, int g, bool shifted) {
        return symbolOf(groups[g].toLatin1(), keycode, shifted);
    });
    QCOMPARE(found, group);
}

void TestKeyboardLayout::noSwitchOffscreen()
{
    QCOMPARE(QGuiApplication::platformName(), u"offscreen"_s);
    QVERIFY(!activateUsLayout());
}

bool TestKeyboardLayout::onXvfb()
{
    if (QGuiApplication::platformName() != u"xcb") {
        qWarning("needs the xcb platform: run through run_under_xvfb.sh");
        return false;
    }
    if (!m_keyboard)
        m_keyboard = std::make_unique<XServerKeyboard>();
    return m_keyboard->display() != nullptr;
}

void TestKeyboardLayout::locksTheUsGroup_data()
{
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<QString>("variants");
    QTest::addColumn<int>("lockedBefore");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<int>("lockedAfter");
    QTest::addColumn<QString>("claimedLayouts"); // what the root window's rules names say, if set

    QTest::newRow("ru,us") << u"ru,us"_s << u","_s << 0 << true << 1 << QString();
    QTest::newRow("us,ru") << u"us,ru"_s << u","_s << 1 << true << 0 << QString();
    QTest::newRow("ru,de,us") << u"ru,de,us"_s << u",,"_s << 1 << true << 2 << QString();
    QTest::newRow("us already locked") << u"ru,us"_s << u","_s << 1 << true << 1 << QString();
    QTest::newRow("plain us beats dvorak") << u"ru,us,us"_s << u",dvorak,"_s << 0 << true << 2 << QString();
    QTest::newRow("ru,dvorak: no US letters") << u"ru,us"_s << u",dvorak"_s << 0 << false << 0 << QString();
    QTest::newRow("ru alone") << u"ru"_s << QString() << 0 << false << 0 << QString();
    QTest::newRow("ru,ua: no us") << u"ru,ua"_s << u","_s << 1 << false << 1 << QString();
    // As XWayland's root window does: it names "us" whatever keymap the compositor gave it.
    QTest::newRow("ru,us named us") << u"ru,us"_s << u","_s << 0 << true << 1 << u"us"_s;
    QTest::newRow("ru alone named us") << u"ru"_s << QString() << 0 << false << 0 << u"us"_s;
    QTest::newRow("us,ru named ru,us") << u"us,ru"_s << u","_s << 1 << true << 0 << u"ru,us"_s;
}

void TestKeyboardLayout::locksTheUsGroup()
{
    QFETCH(QString, layouts);
    QFETCH(QString, variants);
    QFETCH(int, lockedBefore);
    QFETCH(bool, switched);
    QFETCH(int, lockedAfter);
    QFETCH(QString, claimedLayouts);

    QVERIFY(onXvfb());
    QVERIFY(m_keyboard->setLayouts(layouts, variants));
    if (!claimedLayouts.isEmpty())
        QVERIFY(m_keyboard->claimRulesNames(claimedLayouts));
    QVERIFY(m_keyboard->lockGroup(lockedBefore));

    QCOMPARE(activateUsLayout(), switched);
    QCOMPARE(m_keyboard->lockedGroup(), lockedAfter);
}

// A key typed right after the switch reaches a text field as a Latin letter; the same key
// typed just before it gave a Russian one.
void TestKeyboardLayout::nextKeyPressIsLatin()
{
    QVERIFY(onXvfb());
    QVERIFY(m_keyboard->setLayouts(u"ru,us"_s, u","_s));
    QVERIFY(m_keyboard->lockGroup(0));

    QLineEdit field;
    field.show();
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.setFocus();

    QVERIFY(xte({u"key q"_s}));
    QTRY_COMPARE(field.text(), u"й"_s);

    QVERIFY(activateUsLayout());
    QVERIFY(xte({u"key q"_s}));
    QTRY_COMPARE(field.text(), u"йq"_s);
}

void TestKeyboardLayout::cleanupTestCase()
{
    m_keyboard.reset();
}

QTEST_MAIN(TestKeyboardLayout)
#include "tst_keyboardlayout.moc"
