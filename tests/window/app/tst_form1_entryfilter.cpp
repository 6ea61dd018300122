// SPDX-License-Identifier: MIT
#include "Cp1251Reference.h"
#include "ErrorReport.h"
#include "MessageDialog.h"
#include "PrefixTableFixture.h"
#include "Schema.h"
#include "ShownMessages.h"
#include "ShownWindow.h"
#include "Table.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The exact warning text that every refused key must show; verifyRefusedWarnings checks each shown
// message against it.
const QString refusedWarning = u"Будьте внимательнее.Автоматически включён английский шрифт"_s;

// One key press as the platform delivers typing: the key, its modifiers, the physical key's X11
// keycode (0: the platform does not say) and the text it types.
struct TypedKey
{
    // The text the key types, carried by both the press and the release event; it may be empty, as
    // it is for an arrow, or hold two characters.
    QString text;
    // Passed to QKeyEvent as the native scan code, which is where the filter can read the physical
    // key.
    quint32 keycode = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // When left at 0, press asks qtKeyOf for the key, so most rows give only the text.
    int key = 0; // 0: derived from the text
};

// Returns the capital of the text's first code point, or Qt::Key_unknown for empty text; for
// example "a" gives 'A', which is Qt::Key_A, and for "aй" only the "a" counts.
int qtKeyOf(const QString &text)
{
    // toUcs4 keeps a surrogate pair together, so an emoji yields its one code point rather than
    // half of a pair.
    const QList<uint> ucs = text.toUcs4();
    if (ucs.isEmpty())
        return Qt::Key_unknown;
    // Qt names a character key by its capital, as the platforms do.
    return int(QChar::toUpper(ucs.first()));
}

// Sends a press and then a release with the same key, modifiers, scan code and text; sendEvent
// delivers them synchronously, so the field's state can be checked as soon as press returns.
void press(QWidget *widget, const TypedKey &typed)
{
    // An explicit key wins over the one derived from the text; this is how Backspace, Return and
    // the Ctrl-letter rows name their keys.
    const int key = typed.key ? typed.key : qtKeyOf(typed.text);
    QKeyEvent down(QEvent::KeyPress, key, typed.modifiers, typed.keycode, 0, 0, typed.text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, typed.modifiers, typed.keycode, 0, 0, typed.text);
    QApplication::sendEvent(widget, &up);
}

// Leaves key at 0, so the key is derived from the text.
TypedKey ch(const QString &text, quint32 keycode = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {text, keycode, modifiers};
}

// The physical key Q (X11 keycode 24) typed on the Russian layout.
const TypedKey russianShortI = ch(u"й"_s, 24);

// The count is checked first, so a count of 0 passes only when nothing was shown; each message
// must then be a Warning captioned "Warning" with the refused text and a single Ok button.
void verifyRefusedWarnings(const Shown &shown, int count)
{
    QCOMPARE(shown.messages.size(), count);
    for (const MessageRequest &m : shown.messages) {
        QCOMPARE(m.type, MessageType::Warning);
        QCOMPARE(m.caption, u"Warning"_s);
        QCOMPARE(m.text, refusedWarning);
        QCOMPARE(m.buttons, QList<MessageButton>{MessageButton::Ok});
    }
}

} // namespace

// Registers TypedKey as a metatype so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TypedKey)

class TestEdit1KeyPress : public QObject
{
    Q_OBJECT
public:
    // What the field does with one typed key.
    enum class Outcome {
        Inserted,     // the character is appended, nothing is shown
        AsPlainField, // the key does what it does in a field without the filter, nothing is shown
        Dropped,      // nothing is inserted, nothing is shown
        Refused,      // nothing is inserted, one warning, the keyboard is switched
        Searched,     // the search runs, then the key reaches the field
    };
    Q_ENUM(Outcome)

private slots:
    void typedKey_data();
    void typedKey();
    void enterSearchesThenReachesTheField_data();
    void enterSearchesThenReachesTheField();
    void pastedTextIsNotFiltered_data();
    void pastedTextIsNotFiltered();
    void editingKeysKeepWorking_data();
    void editingKeysKeepWorking();
    void afterARefusedKeyTheFieldTypesUsCharacters_data();
    void afterARefusedKeyTheFieldTypesUsCharacters();

private:
    // One fixture serves every test function; each test opens its own ShownWindow on the fixture's
    // folder.
    PrefixTableFixture m_table;
};

// Makes one row for each of the 256 code-page bytes, then adds rows for characters outside the
// page and for modifier combinations.
void TestEdit1KeyPress::typedKey_data()
{
    QTest::addColumn<TypedKey>("typed");
    QTest::addColumn<Outcome>("outcome");

    // Every byte of the code page as the character it stands for, typed as such.
    for (int byte = 0; byte <= 255; ++byte) {
        // An empty optional marks a byte that stands for no character; the QCOMPARE below requires
        // that this is true of byte 152 alone.
        const std::optional<char32_t> decoded = cp1251ReferenceChar(static_cast<unsigned char>(byte));
        TypedKey typed;
        Outcome outcome;
        if (!decoded) {
            // 152 is unassigned: the character at its place in Latin-1 has no code here.
            QCOMPARE(byte, 152);
            // The typed text is U+0098, a character the page cannot encode, so it is refused.
            typed = ch(QString(QChar(0x98)));
            outcome = Outcome::Refused;
        } else {
            // The decoded code point is typed as a one-character text.
            typed = ch(QString::fromUcs4(&*decoded, 1));
            if (byte == 8)
                typed.key = Qt::Key_Backspace;
            else if (byte == 9)
                typed.key = Qt::Key_Tab;
            else if (byte == 13)
                typed.key = Qt::Key_Return;
            else if (byte == 27)
                typed.key = Qt::Key_Escape;
            else if (byte == 127)
                typed.key = Qt::Key_Delete;
            else if (byte < 32) {
                // The other control characters come from Ctrl with @, A..Z, [, \, ], ^, _.
                typed.key = Qt::Key_At + byte;
                // Ctrl plus the matching key: byte 1 gives Qt::Key_At + 1, which is Qt::Key_A, and
                // byte 28 gives Qt::Key_At + 28, which is Qt::Key_Backslash.
                typed.modifiers = Qt::ControlModifier;
            }
            // The order matters. 13 searches, 32 is dropped, the other control bytes and 127 act
            // as in a plain field, 33 to 151 are inserted, and 153 to 255 are refused. For
            // example, byte 65 is inserted and byte 200 is refused.
            if (byte == 13)
                outcome = Outcome::Searched;
            else if (byte == 32)
                outcome = Outcome::Dropped;
            else if (byte < 32 || byte == 127)
                outcome = Outcome::AsPlainField;
            else if (byte < 152)
                outcome = Outcome::Inserted;
            else
                outcome = Outcome::Refused;
        }
        // The byte's number in the row name points a failure at its byte.
        QTest::addRow("byte %d", byte) << typed << outcome;
    }

    // Characters the code page has no byte for are refused, whether they come from Greek, Latin-1,
    // CJK or beyond the BMP.
    QTest::newRow("greek alpha (no code)") << ch(u"α"_s) << Outcome::Refused;
    QTest::newRow("latin-1 e acute (no code)") << ch(u"é"_s) << Outcome::Refused;
    QTest::newRow("cjk (no code)") << ch(u"中"_s) << Outcome::Refused;
    QTest::newRow("emoji (no code, two UTF-16 units)") << ch(u"😀"_s) << Outcome::Refused;
    // This letter has a byte in the page, but at 165 it lies in the refused range.
    QTest::newRow("ukrainian ghe with upturn (165)") << ch(u"Ґ"_s) << Outcome::Refused;
    // The physical key Q gives no exemption: the Russian text decides.
    QTest::newRow("russian letter with the key's code") << russianShortI << Outcome::Refused;
    // The space bar is dropped whatever the modifiers, as the Alt row below also shows.
    QTest::newRow("shifted space") << ch(u" "_s, 65, Qt::ShiftModifier) << Outcome::Dropped;
    // The keypad's Enter starts the same search as Return.
    QTest::newRow("keypad Enter") << TypedKey{u"\r"_s, 104, Qt::KeypadModifier, Qt::Key_Enter} << Outcome::Searched;
    // A single refused character refuses the whole key, so even the "a" is not inserted.
    QTest::newRow("one key, two characters, one refused") << ch(u"aй"_s) << Outcome::Refused;
    // A key with no text passes untouched and moves the cursor as it would in a plain field.
    QTest::newRow("arrow: no text") << TypedKey{QString(), 113, Qt::NoModifier, Qt::Key_Left} << Outcome::AsPlainField;
    // Ctrl alone or with Shift makes a command of a key: a line edit inserts nothing.
    QTest::newRow("Ctrl with a russian letter: a command")
        << ch(u"й"_s, 24, Qt::ControlModifier) << Outcome::AsPlainField;
    // The filter leaves command keys to the line edit, so no warning appears.
    QTest::newRow("Ctrl+Shift with a russian letter: a command")
        << ch(u"Й"_s, 24, Qt::ControlModifier | Qt::ShiftModifier) << Outcome::AsPlainField;
    // With Alt, Meta or Ctrl+Alt (AltGr) a line edit still inserts the key's text.
    QTest::newRow("Alt with a russian letter") << ch(u"й"_s, 24, Qt::AltModifier) << Outcome::Refused;
    // Meta does not make a command, so the Russian text is still refused.
    QTest::newRow("Meta with a russian letter") << ch(u"й"_s, 24, Qt::MetaModifier) << Outcome::Refused;
    QTest::newRow("Ctrl+Alt with a russian letter")
        << ch(u"й"_s, 24, Qt::ControlModifier | Qt::AltModifier) << Outcome::Refused;
    QTest::newRow("Alt+Shift with a russian capital")
        << ch(u"Й"_s, 24, Qt::AltModifier | Qt::ShiftModifier) << Outcome::Refused;
    // A dropped key stays dropped under Alt.
    QTest::newRow("Alt with the space bar") << ch(u" "_s, 65, Qt::AltModifier) << Outcome::Dropped;
    // An allowed character is inserted even with a modifier held.
    QTest::newRow("Alt with a latin letter") << ch(u"q"_s, 24, Qt::AltModifier) << Outcome::Inserted;
    QTest::newRow("Ctrl+Alt with a digit")
        << ch(u"7"_s, 16, Qt::ControlModifier | Qt::AltModifier) << Outcome::Inserted;
}

// Types one key into the filtered field and into a plain QLineEdit that starts with the same text,
// then checks the field against the expected outcome.
void TestEdit1KeyPress::typedKey()
{
    QFETCH(TypedKey, typed);
    QFETCH(Outcome, outcome);

    // Lower case, so a search shows itself as the upper-cased "UA3".
    const QString before = u"ua3"_s;
    Shown shown;
    ShownWindow form(m_table.folder);
    // The window is shown before any key is sent.
    QVERIFY(form.showOnScreen());
    form.Edit1->setFocus();
    form.Edit1->setText(before);
    // Counts returnPressed, so a searched key is also seen to have reached the line edit.
    QSignalSpy returnPressed(form.Edit1, &QLineEdit::returnPressed);

    // The same key in a field without the filter.
    QLineEdit plain;
    plain.setText(before);
    press(&plain, typed);

    press(form.Edit1, typed);

    switch (outcome) {
    case Outcome::Inserted:
        QCOMPARE(form.Edit1->text(), before + typed.text);
        QVERIFY(shown.messages.isEmpty());
        break;
    case Outcome::AsPlainField:
        // Text and cursor are both compared; for example, Left moves the cursor from 3 to 2 in
        // both fields.
        QCOMPARE(form.Edit1->text(), plain.text());
        QCOMPARE(form.Edit1->cursorPosition(), plain.cursorPosition());
        QVERIFY(shown.messages.isEmpty());
        break;
    case Outcome::Dropped:
        QCOMPARE(form.Edit1->text(), before);
        QVERIFY(shown.messages.isEmpty());
        break;
    case Outcome::Refused:
        // A refused key leaves the text unchanged.
        QCOMPARE(form.Edit1->text(), before);
        verifyRefusedWarnings(shown, 1);
        // No X11 display here: the field itself stands in for the US layout.
        QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::LatinInField);
        break;
    case Outcome::Searched:
        // The search upper-cases the field and makes the record with prefix UA3 the current one.
        QCOMPARE(form.Edit1->text(), u"UA3"_s);
        QCOMPARE(form.Table1->value(Schema::Field::Prefix).toString(), u"UA3"_s);
        QVERIFY(shown.messages.isEmpty());
        // Exactly one emission: the key reached the line edit once, after the search.
        QCOMPARE(returnPressed.size(), 1);
        break;
    }
    // Every outcome except Refused leaves the keyboard as it was.
    if (outcome != Outcome::Refused)
        QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::NotSwitched);
    // No outcome produces an error report.
    QVERIFY(shown.reports.isEmpty());
}

void TestEdit1KeyPress::enterSearchesThenReachesTheField_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<TypedKey>("enter");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("messages");

    // Return on its main key; the row below sends the keypad's Enter with KeypadModifier.
    const TypedKey returnKey{u"\r"_s, 36, Qt::NoModifier, Qt::Key_Return};
    const TypedKey keypadEnter{u"\r"_s, 104, Qt::KeypadModifier, Qt::Key_Enter};
    QTest::newRow("callsign") << u"ua3abc"_s << returnKey << u"UA3ABC"_s << u"UA3"_s << QStringList();
    QTest::newRow("keypad Enter") << u"ua9xyz"_s << keypadEnter << u"UA9XYZ"_s << u"UA9"_s << QStringList();
    // With an empty field only the empty-entry message appears, and the current record stays at
    // A000.
    QTest::newRow("empty field: the empty-entry message only")
        << QString() << returnKey << QString() << u"A000"_s << QStringList{u"Нужно ввести позывной!"_s};
    // When no prefix matches, one message appears, the field is still upper-cased and the record
    // stays at A000.
    QTest::newRow("no prefix matches: one message")
        << u"qq1qq"_s << returnKey << u"QQ1QQ"_s << u"A000"_s << QStringList{u"Поиск закончен, префикс не обнаружен"_s};
}

void TestEdit1KeyPress::enterSearchesThenReachesTheField()
{
    QFETCH(QString, entered);
    QFETCH(TypedKey, enter);
    QFETCH(QString, shownAfter);
    QFETCH(QString, current);
    QFETCH(QStringList, messages);

    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    form.Edit1->setFocus();
    // Each character is typed through the filter, so the letters and digits are inserted one by
    // one.
    for (const QChar c : entered)
        press(form.Edit1, ch(QString(c)));
    QCOMPARE(form.Edit1->text(), entered);

    // The search has written the field when Enter reaches it.
    QStringList textWhenEnterArrived;
    // Records the field's text at the moment returnPressed fires, which proves the search wrote
    // the field before the line edit handled the key.
    connect(form.Edit1, &QLineEdit::returnPressed, this, [&] { textWhenEnterArrived << form.Edit1->text(); });
    press(form.Edit1, enter);

    // One emission, with the upper-cased text already in place.
    QCOMPARE(textWhenEnterArrived, QStringList{shownAfter});
    QCOMPARE(form.Edit1->text(), shownAfter);
    QCOMPARE(form.Table1->value(Schema::Field::Prefix).toString(), current);
    QCOMPARE(shown.messageTexts(), messages);
    QVERIFY(shown.reports.isEmpty());
}

void TestEdit1KeyPress::pastedTextIsNotFiltered_data()
{
    QTest::addColumn<TypedKey>("paste");
    // Ctrl+V carries the control character 0x16 as its text; Shift+Insert carries no text at all.
    QTest::newRow("Ctrl+V") << TypedKey{u"\x16"_s, 55, Qt::ControlModifier, Qt::Key_V};
    QTest::newRow("Shift+Insert") << TypedKey{QString(), 118, Qt::ShiftModifier, Qt::Key_Insert};
}

// The clipboard holds a space, a Cyrillic letter and №, all of which are refused or dropped when
// typed, yet a paste inserts them unchanged and shows no warning.
void TestEdit1KeyPress::pastedTextIsNotFiltered()
{
    QFETCH(TypedKey, paste);

    const QString clip = u"ua 3й№"_s;
    QGuiApplication::clipboard()->setText(clip);
    // Confirms that the clipboard took the text before the paste is tested.
    QCOMPARE(QGuiApplication::clipboard()->text(), clip);
    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    form.Edit1->setFocus();
    press(form.Edit1, paste);
    QCOMPARE(form.Edit1->text(), clip);
    QVERIFY(shown.messages.isEmpty());
    QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::NotSwitched);
}

void TestEdit1KeyPress::editingKeysKeepWorking_data()
{
    QTest::addColumn<bool>("afterRefusedKey");
    QTest::newRow("as typed") << false;
    QTest::newRow("once the field types US characters") << true;
}

// Checks that arrows, Backspace, Delete, Home and End edit the field the same way before and after
// the field starts typing US characters.
void TestEdit1KeyPress::editingKeysKeepWorking()
{
    QFETCH(bool, afterRefusedKey);

    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    form.Edit1->setFocus();
    if (afterRefusedKey) {
        press(form.Edit1, russianShortI);
        QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::LatinInField);
    }
    // setText leaves the cursor at the end, after the sixth character.
    form.Edit1->setText(u"ua3abc"_s);

    // The keys as xcb delivers them: X11 keycodes, Backspace typing "\b", the others nothing.
    const TypedKey left{QString(), 113, Qt::NoModifier, Qt::Key_Left};
    const TypedKey backspace{u"\b"_s, 22, Qt::NoModifier, Qt::Key_Backspace};
    const TypedKey del{QString(), 119, Qt::NoModifier, Qt::Key_Delete};
    const TypedKey home{QString(), 110, Qt::NoModifier, Qt::Key_Home};
    const TypedKey end{QString(), 115, Qt::NoModifier, Qt::Key_End};
    // Trace: from 6, Left twice puts the cursor at 4. Backspace removes the second "a", leaving
    // "ua3bc". Delete removes "b", leaving "ua3c". Home, then Delete removes "u", leaving "a3c".
    // End, then Backspace removes "c", leaving "a3".
    for (const TypedKey &key : {left, left, backspace, del, home, del, end, backspace})
        press(form.Edit1, key);
    QCOMPARE(form.Edit1->text(), u"a3"_s);
    // The only message comes from the refused key pressed at the start.
    QCOMPARE(shown.messages.size(), afterRefusedKey ? 1 : 0);
}

void TestEdit1KeyPress::afterARefusedKeyTheFieldTypesUsCharacters_data()
{
    QTest::addColumn<QList<TypedKey>>("keys");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("warnings");

    const auto shift = Qt::ShiftModifier;
    // Pairs each character with the keycode at the same index; with an empty keycode list every
    // key gets 0, so the fixed Russian map is used. A non-empty list must be as long as the text.
    const auto keys = [](const QString &text, const QList<quint32> &keycodes, Qt::KeyboardModifiers mods = {}) {
        QList<TypedKey> list;
        for (int i = 0; i < text.size(); ++i)
            list << ch(text.mid(i, 1), keycodes.isEmpty() ? 0 : keycodes[i], mods);
        return list;
    };

    // The physical key's US character, where the platform names the key.
    QTest::newRow("й on the key Q") << QList{ch(u"й"_s, 24)} << u"q"_s << 1;
    QTest::newRow("Shift+Й on the key Q") << QList{ch(u"Й"_s, 24, shift)} << u"Q"_s << 1;
    QTest::newRow("Й under Caps Lock") << QList{ch(u"Й"_s, 24)} << u"Q"_s << 1;
    QTest::newRow("х on the key [") << QList{ch(u"х"_s, 34)} << u"["_s << 1;
    QTest::newRow("Shift+Х on the key [") << QList{ch(u"Х"_s, 34, shift)} << u"{"_s << 1;
    // With the key named, the full stop becomes that key's US "/"; the no-keycode callsign row
    // below keeps "." instead.
    QTest::newRow("russian full stop on the key /") << QList{ch(u"."_s, 61)} << u"/"_s << 1;
    QTest::newRow("russian comma on Shift+/") << QList{ch(u","_s, 61, shift)} << u"?"_s << 1;
    QTest::newRow("№ on Shift+3") << QList{ch(u"№"_s, 12, shift)} << u"#"_s << 1;
    QTest::newRow("russian quote on Shift+2") << QList{ch(u"\""_s, 11, shift)} << u"@"_s << 1;
    // Characters the code page allows are typed as they are, with no further warning.
    QTest::newRow("digit") << QList{ch(u"7"_s, 16)} << u"7"_s << 1;
    QTest::newRow("Alt+й on the key Q") << QList{ch(u"й"_s, 24, Qt::AltModifier)} << u"q"_s << 1;
    QTest::newRow("greek letter on the key P") << QList{ch(u"θ"_s, 33)} << u"p"_s << 1;
    // The space bar is still dropped after the switch, and nothing is inserted.
    QTest::newRow("space bar: still dropped") << QList{ch(u" "_s, 65)} << QString() << 1;
    // Trace: the keys 30, 38, 12, 38, 56, 54, 61 and 33 give u, a, 3, a, b, c, / and p.
    QTest::newRow("callsign by its keys")
        << keys(u"гф3фис.з"_s, {30, 38, 12, 38, 56, 54, 61, 33}) << u"ua3abc/p"_s << 1;
    QTest::newRow("йцукен row") << keys(u"йцукенгшщзхъ"_s, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35})
                                << u"qwertyuiop[]"_s << 1;

    // The fixed Russian map, where the platform does not name the key.
    QTest::newRow("no key code: small letters")
        << keys(u"йцукенгшщзхъфывапролджэячсмитьбюё"_s, {}) << u"qwertyuiop[]asdfghjkl;'zxcvbnm,.`"_s << 1;
    QTest::newRow("no key code: capitals")
        << keys(u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"_s, {}, shift) << u"QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~"_s << 1;
    QTest::newRow("no key code: callsign") << keys(u"гф3фис.з"_s, {}) << u"ua3abc.p"_s << 1;
    QTest::newRow("no key code: Latin stays") << keys(u"ua3"_s, {}) << u"ua3"_s << 1;
    // Characters outside the fixed map are still refused, each with a warning of its own, so the
    // total becomes 2.
    QTest::newRow("no key code: № is refused again") << keys(u"№"_s, {}) << QString() << 2;
    QTest::newRow("no key code: greek is refused again") << keys(u"α"_s, {}) << QString() << 2;
    // α and β each warn and are dropped, while "1" is inserted, so the first key's warning plus
    // these two makes 3.
    QTest::newRow("each refused key warns once") << keys(u"αβ1"_s, {}) << u"1"_s << 3;
}

void TestEdit1KeyPress::afterARefusedKeyTheFieldTypesUsCharacters()
{
    QFETCH(QList<TypedKey>, keys);
    QFETCH(QString, inserted);
    QFETCH(int, warnings);

    Shown shown;
    ShownWindow form(m_table.folder);
    QVERIFY(form.showOnScreen());
    form.Edit1->setFocus();
    // The cursor at 2 sits between "a" and "3", so the check below can show where the text went
    // in.
    form.Edit1->setText(u"ua3"_s);
    form.Edit1->setCursorPosition(2);

    // The first refused key switches the field to typing US characters; every row starts from that
    // state.
    press(form.Edit1, russianShortI);
    QCOMPARE(form.Edit1->text(), u"ua3"_s);
    verifyRefusedWarnings(shown, 1);
    QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::LatinInField);

    for (const TypedKey &key : keys)
        press(form.Edit1, key);
    // Inserted where the cursor is, as a typed character would be.
    QCOMPARE(form.Edit1->text(), u"ua"_s + inserted + u"3"_s);
    // For example, "q" leaves the cursor at 3.
    QCOMPARE(form.Edit1->cursorPosition(), 2 + inserted.size());
    verifyRefusedWarnings(shown, warnings);
    // Later keys, refused ones included, never undo the switch.
    QCOMPARE(form.keyboardSwitch(), TForm1::KeyboardSwitch::LatinInField);
    QVERIFY(shown.reports.isEmpty());
}

QTEST_MAIN(TestEdit1KeyPress)
#include "tst_form1_entryfilter.moc"
