// SPDX-License-Identifier: MIT
#include "MessageDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// The interceptor lives in a function-local static; an empty std::function means none is set,
// which showMessage tests through its bool conversion.
MessageInterceptor &currentInterceptor()
{
    static MessageInterceptor interceptor;
    return interceptor;
}

// The return after the switch covers a value outside the enumerators, such as an integer cast to
// MessageType.
QString captionOf(MessageType type)
{
    switch (type) {
    case MessageType::Error:
        return u"Error"_s;
    case MessageType::Warning:
        return u"Warning"_s;
    case MessageType::Confirmation:
        return u"Confirm"_s;
    }
    return {};
}

QStyle::StandardPixmap iconOf(MessageType type)
{
    switch (type) {
    case MessageType::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageType::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageType::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Any button other than Ok is captioned "Cancel".
QString captionOf(MessageButton button)
{
    return button == MessageButton::Ok ? u"OK"_s : u"Cancel"_s;
}

// The buttons in their fixed order, each once.
QList<MessageButton> orderedButtons(const QList<MessageButton> &buttons)
{
    // The result is never empty, so request.buttons.first() and last() always have an element.
    // Example: {Cancel, Ok, Cancel} gives {Ok, Cancel}, and {} gives {Ok}.
    QList<MessageButton> ordered;
    for (MessageButton button : {MessageButton::Ok, MessageButton::Cancel}) {
        if (buttons.contains(button))
            ordered.append(button);
    }
    if (ordered.isEmpty())
        ordered.append(MessageButton::Ok);
    return ordered;
}

class MessageWindow : public QDialog
{
public:
    // The members are initialised in their declaration order, so m_escapeButton is set before
    // m_pressed copies it; a dialog ended by any path other than a button reports what Esc would.
    MessageWindow(const MessageRequest &request, QWidget *parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
          m_request(request),
          m_escapeButton(request.buttons.contains(MessageButton::Cancel) ? MessageButton::Cancel : MessageButton::Ok),
          m_pressed(m_escapeButton)
    {
        setWindowTitle(request.caption);
        setModal(true);

        auto *icon = new QLabel(this);
        icon->setObjectName(u"icon"_s);
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()
                            ->standardIcon(iconOf(request.type), nullptr, this)
                            .pixmap(QSize(iconSize, iconSize), devicePixelRatio()));
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

        auto *text = new QLabel(request.text, this);
        text->setObjectName(u"text"_s);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        // A short message stays on one line; a long one wraps at about half the screen's width.
        const QScreen *screen = targetScreen();
        // Example: on a 1920-pixel-wide screen widest is 960; a text 300 pixels wide gets a
        // minimum of 302 and stays on one line, while a 1500-pixel text gets 960 and wraps.
        // Without a screen the limit is 400.
        const int widest = screen ? screen->geometry().width() / 2 : 400;
        const int natural = text->fontMetrics().horizontalAdvance(request.text) + 2;
        text->setMinimumWidth(std::min(natural, widest));
        // max with 1 keeps the maximum width positive even when the screen reports a width of 0 or
        // 1.
        text->setMaximumWidth(std::max(widest, 1));

        auto *buttonRow = new QHBoxLayout;
        buttonRow->addStretch();
        for (MessageButton button : request.buttons) {
            auto *push = new QPushButton(captionOf(button), this);
            push->setObjectName(button == MessageButton::Ok ? u"okButton"_s : u"cancelButton"_s);
            push->setAutoDefault(true);
            connect(push, &QPushButton::clicked, this, [this, button] { press(button); });
            buttonRow->addWidget(push);
            // The buttons arrive already ordered, so OK is the default and takes the focus
            // wherever it is present, and Enter presses it.
            if (button == request.buttons.first()) {
                push->setDefault(true);
                push->setFocus(Qt::OtherFocusReason);
            }
        }
        buttonRow->addStretch();

        auto *grid = new QGridLayout(this);
        // SetFixedSize makes the dialog take the layout's size hint and keeps the user from
        // resizing it.
        grid->setSizeConstraint(QLayout::SetFixedSize);
        grid->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 3);
        grid->addWidget(icon, 0, 0, Qt::AlignTop);
        grid->addWidget(text, 0, 1, Qt::AlignVCenter);
        grid->addLayout(buttonRow, 1, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        grid->setVerticalSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) * 3);
    }

    MessageButton pressed() const { return m_pressed; }

protected:
    // Runs once the native window exists, before it is mapped: the frame is known where the
    // platform tells it, and the window appears in place without moving.
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        if (const QScreen *screen = targetScreen())
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(), screen->geometry())
                     .topLeft());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The key is accepted and handled here, so QDialog::keyPressEvent never sees Ctrl+C.
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(clipboardText());
            QApplication::beep();
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    // Esc and the close box both end here.
    void reject() override { press(m_escapeButton); }

private:
    // done() ends exec(); showMessage ignores exec's result and reads pressed() instead, so the
    // Accepted or Rejected code matters only to Qt.
    void press(MessageButton button)
    {
        m_pressed = button;
        done(button == MessageButton::Ok ? QDialog::Accepted : QDialog::Rejected);
    }

    const QScreen *targetScreen() const
    {
        // The screen of the owner's top-level window, else the primary one; this can still be
        // null, which is why the callers test it.
        if (const QWidget *owner = parentWidget())
            return owner->window()->screen();
        return QGuiApplication::primaryScreen();
    }

    // The layout other desktop programs use for a copied message box.
    QString clipboardText() const
    {
        // Example: caption "Confirm", text "Delete?", buttons Ok and Cancel give the separator,
        // "Confirm", the separator, "Delete?", the separator, "OK   Cancel   ", and the separator,
        // each followed by a newline.
        const QString separator = u"---------------------------\n"_s;
        QString buttons;
        for (MessageButton button : m_request.buttons)
            buttons += captionOf(button) + u"   "_s;
        return separator + m_request.caption + u'\n' + separator + m_request.text + u'\n' + separator + buttons + u'\n'
               + separator;
    }

    MessageRequest m_request;
    MessageButton m_escapeButton;
    MessageButton m_pressed;
};

} // namespace

MessageButton showMessage(MessageType type, const QString &text, const QList<MessageButton> &buttons, QWidget *parent)
{
    const MessageRequest request{type, captionOf(type), text, orderedButtons(buttons)};
    if (const MessageInterceptor &interceptor = currentInterceptor()) {
        const MessageButton answer = interceptor(request);
        // The check is against the ordered list, so an interceptor can never answer Cancel to a
        // request that shows OK alone.
        if (!request.buttons.contains(answer))
            throw std::invalid_argument("message interceptor answered with a button not shown");
        return answer;
    }

    // QPointer goes null if the focused widget is destroyed while the modal window is open, so the
    // restore below skips it.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // With no parent the active window owns the message; it may be null, and then the window is
    // centred on the primary screen.
    QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
    QPointer<MessageWindow> window = new MessageWindow(request, owner);
    window->exec();
    // The owner may have been destroyed while the message was open, taking the window with it.
    const MessageButton answer = window ? window->pressed() : request.buttons.last();
    // Deleting a QPointer that has gone null deletes nothing, as deleting a null pointer does
    // nothing.
    delete window;

    if (focused && focused->isVisible()) {
        // The window is activated first, so that setFocus lands in an active window.
        focused->window()->activateWindow();
        focused->setFocus(Qt::OtherFocusReason);
    }
    return answer;
}

void setMessageInterceptor(MessageInterceptor interceptor)
{
    // Moving in an empty interceptor makes showMessage open the window again.
    currentInterceptor() = std::move(interceptor);
}
