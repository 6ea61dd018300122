// SPDX-License-Identifier: MIT
#include "LatinKeyMap.h"
#include "MessageDialog.h"
#include "PrefixTableFixture.h"
#include "ShownMessages.h"
#include "TForm1.h"
#include "XServerKeyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's event type macros would hide QEvent's enumerators of the same names.
#undef KeyPress
#undef KeyRelease

#include <clocale>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(TForm1::KeyboardSwitch)

// The entry filter against a real X server: run on xcb under a private Xvfb (run_under_xvfb.sh).
// The keyboard's layouts and locked group are set through the test's own X connection and
// setxkbmap (XServerKeyboard); keys are pressed through XTEST with xte, windows found with xwininfo.
class TestKeyboardEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void usKeysMatchTheServer();
    void russianLettersMatchTheServer();
    void windowReportsTheSwitch_data();
    void windowReportsTheSwitch();
    void aSwitchThatDoesNotHoldIsCaught();
    void programRefusesThenTypesLatin_data();
    void programRefusesThenTypesLatin();
    void cleanupTestCase();

private:
    // What a key types in a group of the server's keymap, as Xlib translates it; empty for
    // the keypad's keys and keys that type nothing.
    QString typedOnServer(XkbDescPtr keymap, int keycode, int group, bool shifted);

    std::unique_ptr<XServerKeyboard> m_keyboard;
};

namespace {

const QString WindowTitle = u"Справочник по префиксам."_s;
// Edit1's place in the window's layout at 96 dpi, and the window's width there.
const QRect Edit1Design(8, 56, 305, 37);
constexpr int WindowDesignWidth = 763;

// The on-screen rectangle of the viewable top-level window with this name.
std::optional<QRect> viewableWindow(const QString &name)
{
    QString info;
    if (!runXTool(u"xwininfo"_s, {u"-name"_s, name}, &info) || !info.contains(u"Map State: IsViewable"_s))
        return std::nullopt;
    const auto number = [&info](const QString &label) {
        const QRegularExpression re(u"\\s"_s + QRegularExpression::escape(label) + u":\\s+(-?\\d+)"_s);
        return re.match(info).captured(1).toInt();
    };
    return QRect(number(u"Absolute upper-left X"_s), number(u"Absolute upper-left Y"_s), number(u"Width"_s),
                 number(u"Height"_s));
}

// The clipboard's text as another client sees it.
QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

void TestKeyboardEntry::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb", "needs the xcb platform: run through run_under_xvfb.sh");
    // Xlib converts key symbols into text in the C library's character set.
    QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
    m_keyboard = std::make_unique<XServerKeyboard>();
    QVERIFY(m_keyboard->display());
}

void TestKeyboardEntry::cleanupTestCase()
{
    m_keyboard.reset();
}

QString TestKeyboardEntry::typedOnServer(XkbDescPtr keymap, int keycode, int group, bool shifted)
{
    const unsigned int state = XkbBuildCoreState(shifted ? ShiftMask : 0, group);
    unsigned int consumed = 0;
    KeySym keysym = NoSymbol;
    if (!XkbTranslateKeyCode(keymap, KeyCode(keycode), state, &consumed, &keysym) || keysym == NoSymbol
        || IsKeypadKey(keysym))
        return {};
    char text[16] = {};
    int extra = 0;
    const int length = XkbTranslateKeySym(m_keyboard->display(), &keysym, state & ~consumed, text, sizeof text, &extra);
    return QString::fromUtf8(text, std::max(length, 0));
}

// Every key of the server's US layout that types a printable ASCII character types the same
// through the field's own table, and no other key has an entry there.
void TestKeyboardEntry::usKeysMatchTheServer()
{
    QVERIFY(m_keyboard->setLayouts(u"us"_s));
    XkbDescPtr keymap = XkbGetMap(m_keyboard->display(), XkbAllClientInfoMask, XkbUseCoreKbd);
    QVERIFY(keymap);
    const auto freeKeymap = qScopeGuard([keymap] { XkbFreeKeyboard(keymap, 0, True); });

    int printable = 0;
    for (int keycode = keymap->min_key_code; keycode <= keymap->max_key_code; ++keycode) {
        for (const bool shifted : {false, true}) {
            const QString server = typedOnServer(keymap, keycode, 0, shifted);
            std::optional<char32_t> expected;
            if (server.size() == 1 && server[0] >= u' ' && server[0] <= u'~') {
                expected = server[0].unicode();
                ++printable;
            }
            const std::optional<char32_t> ours = usLayoutCharacter(quint32(keycode), shifted);
            QVERIFY2(ours == expected, qPrintable(u"keycode %1%2: server \"%3\", ours \"%4\""_s.arg(keycode).arg(
                                           shifted ? u" shifted"_s : QString(), server,
                                           ours ? QString::fromUcs4(&*ours, 1) : u"none"_s)));
        }
    }
    // 47 character keys and the space bar, both levels, at the least.
    QVERIFY(printable >= 96);
}

// On each key of the server's Russian layout that types a Russian letter, the fixed map gives
// what the US layout types on that key; the map knows no other character of that layout.
void TestKeyboardEntry::russianLettersMatchTheServer()
{
    QVERIFY(m_keyboard->setLayouts(u"ru,us"_s));
    XkbDescPtr keymap = XkbGetMap(m_keyboard->display(), XkbAllClientInfoMask, XkbUseCoreKbd);
    QVERIFY(keymap);
    const auto freeKeymap = qScopeGuard([keymap] { XkbFreeKeyboard(keymap, 0, True); });

    QString letters;
    for (int keycode = keymap->min_key_code; keycode <= keymap->max_key_code; ++keycode) {
        for (const bool shifted : {false, true}) {
            const QString russian = typedOnServer(keymap, keycode, 0, shifted);
            if (russian.size() != 1)
                continue;
            const std::optional<char32_t> ours = russianKeyToUs(russian[0].unicode());
            if (!russian[0].isLetter() || russian[0].unicode() < 0x80) {
                QVERIFY2(!ours, qPrintable(u"\"%1\" is no Russian letter"_s.arg(russian)));
                continue;
            }
            letters += russian;
            const QString us = typedOnServer(keymap, keycode, 1, shifted);
            QVERIFY2(ours && QString::fromUcs4(&*ours, 1) == us,
                     qPrintable(u"keycode %1: \"%2\" is \"%3\" on the US layout"_s.arg(keycode).arg(russian, us)));
        }
    }
    // The whole alphabet, small and capital, Ё included.
    QCOMPARE(letters.size(), 66);
}

void TestKeyboardEntry::windowReportsTheSwitch_data()
{
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("lockedBefore");
    QTest::addColumn<TForm1::KeyboardSwitch>("path");
    QTest::addColumn<int>("lockedAfter");
    QTest::addColumn<QString>("claimedLayouts"); // what the root window's rules names say, if set

    const auto system = TForm1::KeyboardSwitch::SystemLayout;
    const auto inField = TForm1::KeyboardSwitch::LatinInField;
    QTest::newRow("ru,us") << u"ru,us"_s << 0 << system << 1 << QString();
    QTest::newRow("us,ru") << u"us,ru"_s << 1 << system << 0 << QString();
    QTest::newRow("ru alone") << u"ru"_s << 0 << inField << 0 << QString();
    QTest::newRow("ru,ua: no us") << u"ru,ua"_s << 1 << inField << 1 << QString();
    // XWayland names "us" on its root window whatever the compositor's layouts are.
    QTest::newRow("ru,us named us") << u"ru,us"_s << 0 << system << 1 << u"us"_s;
    QTest::newRow("ru alone named us") << u"ru"_s << 0 << inField << 0 << u"us"_s;
}

// The window tells which way the keyboard went, and the server agrees.
void TestKeyboardEntry::windowReportsTheSwitch()
{
    QFETCH(QString, layouts);
    QFETCH(int, lockedBefore);
    QFETCH(TForm1::KeyboardSwitch, path);
    QFETCH(int, lockedAfter);
    QFETCH(QString, claimedLayouts);

    QVERIFY(m_keyboard->setLayouts(layouts));
    if (!claimedLayouts.isEmpty())
        QVERIFY(m_keyboard->claimRulesNames(claimedLayouts));
    QVERIFY(m_keyboard->lockGroup(lockedBefore));
    PrefixTableFixture table(0);
    Shown shown;
    TForm1 form(table.folder);
    QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::NotSwitched);

    QKeyEvent key(QEvent::KeyPress, 0x419, Qt::NoModifier, 24, 0, 0, u"й"_s);
    QApplication::sendEvent(form.Edit1, &key);
    QCOMPARE(shown.messageTexts(), QStringList{u"Будьте внимательнее.Автоматически включён английский шрифт"_s});
    QVERIFY(form.Edit1->text().isEmpty());
    QCOMPARE(form.keyboardSwitch(), path);
    QCOMPARE(m_keyboard->lockedGroup(), lockedAfter);
    QVERIFY(shown.reports.isEmpty());
}

// The desktop puts the Russian group back after the switch (as a Wayland compositor does under
// XWayland): the next Russian letter shows that the switch did not hold. It is typed as its US
// character, with no second warning, and so is every key after it.
void TestKeyboardEntry::aSwitchThatDoesNotHoldIsCaught()
{
    QVERIFY(m_keyboard->setLayouts(u"ru,us"_s));
    QVERIFY(m_keyboard->lockGroup(0));
    PrefixTableFixture table(0);
    Shown shown;
    TForm1 form(table.folder);

    QKeyEvent shortI(QEvent::KeyPress, 0x419, Qt::NoModifier, 24, 0, 0, u"й"_s);
    QApplication::sendEvent(form.Edit1, &shortI);
    QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::SystemLayout);
    QCOMPARE(m_keyboard->lockedGroup(), 1);

    QVERIFY(m_keyboard->lockGroup(0));
    QApplication::sendEvent(form.Edit1, &shortI);
    QKeyEvent tse(QEvent::KeyPress, 0x426, Qt::ShiftModifier, 25, 0, 0, u"Ц"_s);
    QApplication::sendEvent(form.Edit1, &tse);
    QCOMPARE(form.Edit1->text(), u"qW"_s);
    QCOMPARE(shown.messages.size(), 1);
    QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::LatinInField);
    // The field does not fight the desktop over the keyboard.
    QCOMPARE(m_keyboard->lockedGroup(), 0);
    QVERIFY(shown.reports.isEmpty());
}

void TestKeyboardEntry::programRefusesThenTypesLatin_data()
{
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("lockedAfter");
    QTest::addColumn<bool>("desktopTakesItBack"); // the Russian group is locked again after the switch
    QTest::addColumn<QStringList>("held");        // modifier keys held with the first, refused key

    // The Russian group is locked first in all.
    QTest::newRow("ru,us: the US group is locked") << u"ru,us"_s << 1 << false << QStringList();
    QTest::newRow("ru alone: the field types Latin itself") << u"ru"_s << 0 << false << QStringList();
    QTest::newRow("ru,us: the lock does not hold") << u"ru,us"_s << 1 << true << QStringList();
    // A line edit inserts the text of these keys, so the filter must see them too. (Ctrl+Alt+Q
    // types Ctrl+Q's control character here, which a line edit does not insert.)
    QTest::newRow("ru,us: Alt+Q") << u"ru,us"_s << 1 << false << QStringList{u"Alt_L"_s};
    QTest::newRow("ru alone: Meta+Q") << u"ru"_s << 0 << false << QStringList{u"Super_L"_s};
}

// The program itself, started as a user would start it, typed into through the X server: the
// physical key Q on the Russian layout is refused with the warning, after which the same key and
// its neighbours type US characters.
void TestKeyboardEntry::programRefusesThenTypesLatin()
{
    QFETCH(QString, layouts);
    QFETCH(int, lockedAfter);
    QFETCH(bool, desktopTakesItBack);
    QFETCH(QStringList, held);

    QVERIFY(m_keyboard->setLayouts(layouts));
    QVERIFY(m_keyboard->lockGroup(0));

    PrefixTableFixture table(10);
    const QString program = table.folder + u"/prefixbook"_s;
    QVERIFY(QFile::copy(QString::fromUtf8(PREFIXBOOK_EXECUTABLE), program));
    QProcess prefixbook;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    prefixbook.setProcessEnvironment(environment);
    prefixbook.setWorkingDirectory(table.folder);
    prefixbook.setProcessChannelMode(QProcess::ForwardedChannels);
    prefixbook.start(program, {});
    QVERIFY(prefixbook.waitForStarted());
    // Stopped by its own process id whatever happens below.
    const auto stop = qScopeGuard([&prefixbook] {
        prefixbook.kill();
        prefixbook.waitForFinished(10000);
    });

    std::optional<QRect> window;
    QTRY_VERIFY_WITH_TIMEOUT((window = viewableWindow(WindowTitle)).has_value(), 60000);
    const qreal scale = qreal(window->width()) / WindowDesignWidth;
    const QPoint field = window->topLeft() + (QPointF(Edit1Design.center()) * scale).toPoint();
    QVERIFY(xte({u"mousemove %1 %2"_s.arg(field.x()).arg(field.y()), u"mouseclick 1"_s}));

    // The key Q (keycode 24) is the only one that carries this symbol in these layouts.
    QStringList firstKey;
    for (const QString &modifier : held)
        firstKey << u"keydown "_s + modifier;
    firstKey << u"key Cyrillic_shorti"_s;
    for (const QString &modifier : held)
        firstKey << u"keyup "_s + modifier;
    QVERIFY(xte(firstKey));
    QTRY_VERIFY_WITH_TIMEOUT(viewableWindow(u"Warning"_s).has_value(), 30000);
    // The keyboard is switched once the warning has been read.
    QCOMPARE(m_keyboard->lockedGroup(), 0);
    QVERIFY(xte({u"key Return"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!viewableWindow(u"Warning"_s).has_value(), 30000);
    QTRY_COMPARE(m_keyboard->lockedGroup(), lockedAfter);
    if (desktopTakesItBack)
        QVERIFY(m_keyboard->lockGroup(0));

    // Q, Shift+Q, U, 3, Shift+3 (№ on the Russian layout) and the key of "." on the US layout
    // (ю on the Russian one), each named by a symbol only that key carries here.
    QVERIFY(xte({u"key Cyrillic_shorti"_s, u"keydown Shift_L"_s, u"key Cyrillic_shorti"_s, u"keyup Shift_L"_s,
                 u"key Cyrillic_ghe"_s, u"key 3"_s, u"keydown Shift_L"_s, u"key 3"_s, u"keyup Shift_L"_s,
                 u"key Cyrillic_yu"_s}));

    // Read the field through the clipboard: select all and copy, on a plain US keyboard.
    QVERIFY(m_keyboard->setLayouts(u"us"_s));
    QGuiApplication::clipboard()->setText(u"(not copied)"_s);
    QVERIFY(xte({u"keydown Control_L"_s, u"key a"_s, u"key c"_s, u"keyup Control_L"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), u"qQu3#."_s, 30000);
    QVERIFY(!viewableWindow(u"Warning"_s).has_value());
    QCOMPARE(prefixbook.state(), QProcess::Running);
}

QTEST_MAIN(TestKeyboardEntry)
#include "tst_keyboardentry.moc"
