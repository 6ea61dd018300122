// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

// Acts on the next modal dialog from inside its modal loop, bounded in time so that a test fails
// there instead of hanging: no dialog up within appearWithin fails the test (and one that comes up
// later is hidden at once, ending its loop); a dialog still shown closeWithin after it came up
// fails the test and is hidden. Made before the call that shows the dialog, it watches while it
// lives.
class ModalDialogWatch
{
public:
    using Action = std::function<void(QDialog *)>;

    explicit ModalDialogWatch(Action act, std::chrono::milliseconds appearWithin = std::chrono::seconds(5),
                              std::chrono::milliseconds closeWithin = std::chrono::seconds(5))
        : m_act(std::move(act)), m_appearWithin(appearWithin), m_closeWithin(closeWithin), m_deadline(appearWithin)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(10);
    }
    ModalDialogWatch(const ModalDialogWatch &) = delete;
    ModalDialogWatch &operator=(const ModalDialogWatch &) = delete;

    bool appeared() const { return m_appeared; }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (m_late) {
            if (dialog)
                dialog->hide();
            return;
        }
        if (!dialog) {
            if (m_deadline.hasExpired()) {
                m_late = true;
                fail("no modal dialog came up within %1 ms", m_appearWithin);
            }
            return;
        }
        m_poll.stop();
        m_appeared = true;
        const std::chrono::milliseconds closeWithin = m_closeWithin;
        QTimer::singleShot(closeWithin, dialog, [dialog, closeWithin] {
            if (!dialog->isVisible())
                return;
            fail("the modal dialog was still open %1 ms after it came up", closeWithin);
            dialog->hide();
        });
        m_act(dialog);
    }

    static void fail(const char *message, std::chrono::milliseconds time)
    {
        const QByteArray text = QString::fromLatin1(message).arg(time.count()).toUtf8();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    }

    Action m_act;
    std::chrono::milliseconds m_appearWithin;
    std::chrono::milliseconds m_closeWithin;
    QDeadlineTimer m_deadline;
    QTimer m_poll;
    bool m_appeared = false;
    bool m_late = false;
};
