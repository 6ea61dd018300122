// SPDX-License-Identifier: MIT
#include "MessageDialog.h"
#include "ModalDialogWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Registers the two enums with the meta-type system so they can be QTest data columns and QFETCH
// targets. Any new enum used as a column needs the same line.
Q_DECLARE_METATYPE(MessageType)
Q_DECLARE_METATYPE(MessageButton)

namespace {

// What the test saw of the real message window before answering it.
struct Seen
{
    // Set only inside the watch callback. If it is still false after showMessage returns, the
    // window never appeared and none of the other fields were filled.
    bool shown = false;
    QString caption;
    // Stays null unless a QLabel named "icon" exists. window() compares it pixel for pixel with
    // standardIcon().
    QImage icon;
    QString text;
    bool wordWrap = false;
    QStringList buttons; // captions from left to right
    // Both stay empty when no button is default or focused. Because buttons are scanned left to
    // right, the rightmost matching caption would win if several matched.
    QString defaultButton;
    QString focusedButton;
    // Frame geometry, window decoration included. centredOnTheScreenNotTheParent and longTextWraps
    // set it against the screen rectangle.
    QRect frame;
    QRect screen;
    // Both stay 0 unless a QLabel named "text" is found. longTextWraps reads their ratio as a line
    // count: a 15 px line spacing needs a label at least 45 px tall to count as three lines.
    int textHeight = 0;
    int lineHeight = 0;
};

// Collects every QPushButton descendant and orders them by x(), so captions come out in the order
// they are displayed. x() is relative to each button's own parent, and std::sort is not stable, so
// buttons with equal x come in no set order.
QList<QPushButton *> buttonsLeftToRight(QWidget *dialog)
{
    QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return buttons;
}

// Once the message window is up, records it into seen and runs answer on it; bounded in time by
// ModalDialogWatch, so that a window that never comes up, or is never closed, fails the test
// instead of hanging it in the modal loop.
ModalDialogWatch whenShown(Seen &seen, std::function<void(QDialog *)> answer)
{
    // Captures seen by reference. Each test therefore declares its Seen before the watch, and the
    // watch, as the later local, is destroyed first.
    return ModalDialogWatch([&seen, answer](QDialog *dialog) {
        // Focus and the default state are read only once the window is active, since only a widget
        // in the active window holds focus. On a timeout, QVERIFY2 returns from this lambda alone,
        // so nothing is recorded, answer never runs and seen.shown stays false.
        QVERIFY2(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }),
                 "the message window did not become active");
        seen.shown = true;
        seen.caption = dialog->windowTitle();
        // The icon and text labels are found by object name. If those names change in the dialog,
        // these fields stay empty and the comparisons in window() fail.
        if (auto *icon = dialog->findChild<QLabel *>(u"icon"_s))
            seen.icon = icon->pixmap().toImage();
        if (auto *text = dialog->findChild<QLabel *>(u"text"_s)) {
            seen.text = text->text();
            seen.wordWrap = text->wordWrap();
            seen.textHeight = text->height();
            seen.lineHeight = text->fontMetrics().lineSpacing();
        }
        for (QPushButton *button : buttonsLeftToRight(dialog)) {
            seen.buttons.append(button->text());
            if (button->isDefault())
                seen.defaultButton = button->text();
            if (button->hasFocus())
                seen.focusedButton = button->text();
        }
        // Geometry is recorded before answer runs, while the window is still on screen.
        seen.frame = dialog->frameGeometry();
        seen.screen = dialog->screen()->geometry();
        // answer runs last, so every field above is read from the window while it is still open.
        answer(dialog);
    });
}

// Builds the icon the dialog is expected to show: the style's standard pixmap at the message-box
// icon size. It is returned as a QImage so that QCOMPARE checks both size and pixels.
QImage standardIcon(QStyle::StandardPixmap which)
{
    QStyle *style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    return style->standardIcon(which).pixmap(size, size).toImage();
}

// Returns the first QPushButton whose text equals caption exactly, or nullptr when none does.
QWidget *pushButton(QDialog *dialog, const QString &caption)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

} // namespace

// QTest runs each slot in declaration order. Each _data slot fills a table, and the matching slot
// runs once per row.
class TestMessageDialog : public QObject
{
    Q_OBJECT
private slots:
    void window_data();
    void window();
    void answers_data();
    void answers();
    void ctrlCCopiesTheMessage_data();
    void ctrlCCopiesTheMessage();
    void focusGoesBack_data();
    void focusGoesBack();
    void centredOnTheScreenNotTheParent();
    void longTextWraps();
    void interceptorAnswersInstead();
};

void TestMessageDialog::window_data()
{
    QTest::addColumn<MessageType>("type");
    QTest::addColumn<QList<MessageButton>>("buttons");
    QTest::addColumn<QString>("caption");
    // The icon is kept as an int, so the column needs no meta-type declaration for
    // QStyle::StandardPixmap. window() casts it back.
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("captions");

    const QList<MessageButton> ok{MessageButton::Ok};
    const QList<MessageButton> okCancel{MessageButton::Ok, MessageButton::Cancel};
    QTest::newRow("error") << MessageType::Error << ok << u"Error"_s << int(QStyle::SP_MessageBoxCritical)
                           << QStringList{u"OK"_s};
    QTest::newRow("warning") << MessageType::Warning << ok << u"Warning"_s << int(QStyle::SP_MessageBoxWarning)
                             << QStringList{u"OK"_s};
    QTest::newRow("confirmation") << MessageType::Confirmation << okCancel << u"Confirm"_s
                                  << int(QStyle::SP_MessageBoxQuestion) << QStringList{u"OK"_s, u"Cancel"_s};
    // Cancel is passed before OK, yet the expected captions are still OK then Cancel. The shown
    // order does not follow the order of the list given.
    QTest::newRow("order is fixed") << MessageType::Confirmation
                                    << QList<MessageButton>{MessageButton::Cancel, MessageButton::Ok} << u"Confirm"_s
                                    << int(QStyle::SP_MessageBoxQuestion) << QStringList{u"OK"_s, u"Cancel"_s};
    // An empty button list still yields a single OK button.
    QTest::newRow("no buttons given") << MessageType::Error << QList<MessageButton>() << u"Error"_s
                                      << int(QStyle::SP_MessageBoxCritical) << QStringList{u"OK"_s};
}

void TestMessageDialog::window()
{
    QFETCH(MessageType, type);
    QFETCH(QList<MessageButton>, buttons);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QStringList, captions);

    const QString text = u"Поиск закончен, префикс не обнаружен"_s;
    Seen seen;
    // The watch must exist before showMessage is called, because showMessage blocks in the modal
    // loop until the window is answered.
    const ModalDialogWatch watch = whenShown(seen, [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    const MessageButton pressed = showMessage(type, text, buttons);

    QVERIFY(seen.shown);
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.icon, standardIcon(QStyle::StandardPixmap(icon)));
    QCOMPARE(seen.text, text);
    QVERIFY(seen.wordWrap);
    QCOMPARE(seen.buttons, captions);
    QCOMPARE(seen.defaultButton, u"OK"_s);
    QCOMPARE(seen.focusedButton, u"OK"_s);
    QCOMPARE(pressed, MessageButton::Ok); // Enter presses the default button
}

void TestMessageDialog::answers_data()
{
    QTest::addColumn<QList<MessageButton>>("buttons");
    QTest::addColumn<QString>("action");
    QTest::addColumn<MessageButton>("expected");

    const QList<MessageButton> ok{MessageButton::Ok};
    const QList<MessageButton> okCancel{MessageButton::Ok, MessageButton::Cancel};
    // Esc and the close box give Cancel when Cancel is offered, and Ok when OK is the only button.
    // Enter gives Ok either way.
    QTest::newRow("Esc with Cancel") << okCancel << u"Esc"_s << MessageButton::Cancel;
    QTest::newRow("Esc with OK alone") << ok << u"Esc"_s << MessageButton::Ok;
    QTest::newRow("close box with Cancel") << okCancel << u"close box"_s << MessageButton::Cancel;
    QTest::newRow("close box with OK alone") << ok << u"close box"_s << MessageButton::Ok;
    QTest::newRow("Enter with Cancel") << okCancel << u"Enter"_s << MessageButton::Ok;
    QTest::newRow("click Cancel") << okCancel << u"click Cancel"_s << MessageButton::Cancel;
    QTest::newRow("click OK") << okCancel << u"click OK"_s << MessageButton::Ok;
}

void TestMessageDialog::answers()
{
    QFETCH(QList<MessageButton>, buttons);
    QFETCH(QString, action);
    QFETCH(MessageButton, expected);

    Seen seen;
    const ModalDialogWatch watch = whenShown(seen, [action](QDialog *dialog) {
        if (action == u"Esc")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (action == u"Enter")
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (action == u"close box")
            dialog->windowHandle()->close(); // what the window manager's close box asks for
        else if (action == u"click Cancel")
            QTest::mouseClick(pushButton(dialog, u"Cancel"_s), Qt::LeftButton);
        else if (action == u"click OK")
            QTest::mouseClick(pushButton(dialog, u"OK"_s), Qt::LeftButton);
    });
    // Every row uses the Confirmation type; only the button list and the action vary.
    const MessageButton pressed = showMessage(MessageType::Confirmation, u"Delete record?"_s, buttons);
    QVERIFY(seen.shown);
    QCOMPARE(pressed, expected);
}

void TestMessageDialog::ctrlCCopiesTheMessage_data()
{
    QTest::addColumn<MessageType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<MessageButton>>("buttons");
    QTest::addColumn<QString>("copied");

    // Expected clipboard layout: a dashed rule, the caption, a rule, the message, a rule, each
    // button caption followed by three spaces, then a final rule. Every line ends in "\n".
    QTest::newRow("error, OK") << MessageType::Error << u"Поиск закончен, префикс не обнаружен"_s
                               << QList<MessageButton>{MessageButton::Ok}
                               << u"---------------------------\n"
                                  u"Error\n"
                                  u"---------------------------\n"
                                  u"Поиск закончен, префикс не обнаружен\n"
                                  u"---------------------------\n"
                                  u"OK   \n"
                                  u"---------------------------\n"_s;
    // The markup is copied exactly as given, tags included.
    QTest::newRow("confirmation, OK Cancel, markup kept as text")
        << MessageType::Confirmation << u"Delete <b>record</b>?"_s
        << QList<MessageButton>{MessageButton::Ok, MessageButton::Cancel}
        << u"---------------------------\n"
           u"Confirm\n"
           u"---------------------------\n"
           u"Delete <b>record</b>?\n"
           u"---------------------------\n"
           u"OK   Cancel   \n"
           u"---------------------------\n"_s;
}

void TestMessageDialog::ctrlCCopiesTheMessage()
{
    QFETCH(MessageType, type);
    QFETCH(QString, text);
    QFETCH(QList<MessageButton>, buttons);
    QFETCH(QString, copied);

    // The clipboard is preset, so a Ctrl+C that copies nothing leaves "before" behind. The
    // comparison then fails instead of matching text left over from an earlier row.
    QGuiApplication::clipboard()->setText(u"before"_s);
    Seen seen;
    QString clipboardWhileOpen;
    const ModalDialogWatch watch = whenShown(seen, [&clipboardWhileOpen](QDialog *dialog) {
        QTest::keyClick(dialog, Qt::Key_C, Qt::ControlModifier);
        // Read while the window is still open, right after the key press.
        clipboardWhileOpen = QGuiApplication::clipboard()->text();
        // Esc then closes the window. The check on pressed shows the result comes from this Esc,
        // as in answers().
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    const MessageButton pressed = showMessage(type, text, buttons);
    QVERIFY(seen.shown);
    QCOMPARE(clipboardWhileOpen, copied);
    QCOMPARE(seen.text, text); // shown as plain text, not as markup
    QCOMPARE(pressed, buttons.contains(MessageButton::Cancel) ? MessageButton::Cancel
                                                              : MessageButton::Ok); // Ctrl+C answered nothing
}

void TestMessageDialog::focusGoesBack_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("parent given") << true;
    QTest::newRow("no parent") << false;
}

void TestMessageDialog::focusGoesBack()
{
    QFETCH(bool, withParent);

    // The focus is put on the second field, not the first, so that focus returning to the form's
    // first field would be told apart from focus returning where it was.
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    second->setFocus();
    QTRY_VERIFY(second->hasFocus());

    Seen seen;
    bool focusLeftTheForm = false;
    const ModalDialogWatch watch = whenShown(seen, [&focusLeftTheForm, second](QDialog *dialog) {
        // Records whether second lost focus while the window was up. This shows that the later
        // check sees focus restored, not focus that never moved.
        focusLeftTheForm = !second->hasFocus();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    showMessage(MessageType::Warning, u"Будьте внимательнее.Автоматически включён английский шрифт"_s,
                {MessageButton::Ok}, withParent ? &form : nullptr);
    QVERIFY(seen.shown);
    QVERIFY(focusLeftTheForm);
    // QTRY_COMPARE retries while events are processed, since focus can come back only after the
    // window has closed.
    QTRY_COMPARE(QApplication::focusWidget(), second);
    // Checked in both rows, so even without a parent the form ends up as the active window.
    QVERIFY(QApplication::activeWindow() == &form);
}

void TestMessageDialog::centredOnTheScreenNotTheParent()
{
    QWidget form;
    // Placed near the top-left corner, so centring on the parent and centring on the screen give
    // clearly different positions.
    form.setGeometry(10, 10, 200, 100); // a corner of the screen, far from its centre
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    Seen seen;
    const ModalDialogWatch watch = whenShown(seen, [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showMessage(MessageType::Error, u"Нужно ввести позывной!"_s, {MessageButton::Ok}, &form);
    QVERIFY(seen.shown);
    // Allows a Manhattan distance of 2 px for rounding. For example, a frame centre of (959, 540)
    // against a screen centre of (960, 539) is at distance 2 and passes.
    QVERIFY2((seen.frame.center() - seen.screen.center()).manhattanLength() <= 2,
             qPrintable(u"window centre (%1, %2), screen centre (%3, %4)"_s.arg(seen.frame.center().x())
                            .arg(seen.frame.center().y())
                            .arg(seen.screen.center().x())
                            .arg(seen.screen.center().y())));
}

void TestMessageDialog::longTextWraps()
{
    QString text;
    // 30 copies of a 59-character sentence make about 1,770 characters in one paragraph. That is
    // far too wide for a single line on a screen.
    for (int i = 0; i < 30; ++i)
        text += u"Table1: Cannot perform this operation on a closed dataset. "_s;
    Seen seen;
    const ModalDialogWatch watch = whenShown(seen, [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showMessage(MessageType::Error, text);
    QVERIFY(seen.shown);
    // The whole frame, decoration included, must fit inside the screen.
    QVERIFY(seen.screen.contains(seen.frame));
    QVERIFY(seen.textHeight >= 3 * seen.lineHeight); // wrapped onto several lines
}

void TestMessageDialog::interceptorAnswersInstead()
{
    QList<MessageRequest> requests;
    bool windowOpen = false;
    // The interceptor runs instead of the window. It records each request and whether any modal
    // widget existed during the call, and answers Cancel every time.
    setMessageInterceptor([&](const MessageRequest &request) {
        requests.append(request);
        windowOpen = QApplication::activeModalWidget() != nullptr;
        return MessageButton::Cancel;
    });
    // Resets the interceptor to an empty function when the test returns, including an early return
    // from a failed check.
    const auto restore = qScopeGuard([] { setMessageInterceptor({}); });

    const MessageButton pressed =
        showMessage(MessageType::Confirmation, u"Delete record?"_s, {MessageButton::Cancel, MessageButton::Ok});
    QCOMPARE(pressed, MessageButton::Cancel);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].type, MessageType::Confirmation);
    QCOMPARE(requests[0].caption, u"Confirm"_s);
    QCOMPARE(requests[0].text, u"Delete record?"_s);
    // The request holds OK then Cancel even though Cancel was passed first, the same fixed order
    // the window shows.
    QCOMPARE(requests[0].buttons, (QList<MessageButton>{MessageButton::Ok, MessageButton::Cancel}));
    QVERIFY(!windowOpen);

    // Answering with a button that is not there is the test's own mistake, reported loudly.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, showMessage(MessageType::Error, u"Нужно ввести позывной!"_s));
}

// QTEST_MAIN creates a QApplication, which the dialog and other widgets need.
QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
