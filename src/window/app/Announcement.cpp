// SPDX-License-Identifier: MIT
#include "Announcement.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace {

// The notification as a screen reader sees it: a child of the window without a place on it.
class AnnouncementInterface : public QAccessibleObject
{
public:
    // The Announcement is the interface's object; the window is kept separately to be reported as
    // its parent.
    AnnouncementInterface(Announcement *announcement, QWidget *window)
        : QAccessibleObject(announcement), m_announcement(announcement), m_window(window)
    {}

    // The parent is the window's own interface, which places the notification inside that window's
    // accessible tree.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_window); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    // Only the Name text is answered, with the last string passed to say. Every other text role is
    // empty.
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_announcement->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    Announcement *m_announcement;
    QWidget *m_window;
};

// Qt calls this factory for objects it needs an interface for. The exact class-name test means
// only Announcement itself is answered; a subclass gets nullptr and falls back to other factories.
QAccessibleInterface *announcementFactory(const QString &className, QObject *object)
{
    auto *announcement = qobject_cast<Announcement *>(object);
    if (!announcement || className != QLatin1String(Announcement::staticMetaObject.className()))
        return nullptr;
    // The parent is the window passed to Announcement's constructor through QObject(window).
    return new AnnouncementInterface(announcement, static_cast<QWidget *>(announcement->parent()));
}

} // namespace

Announcement::Announcement(QWidget *window) : QObject(window)
{
    // Initializing a static local runs the lambda only once, so the factory is installed a single
    // time per process, on the first Announcement made.
    static const bool installed = [] {
        QAccessible::installFactory(&announcementFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void Announcement::say(const QString &text)
{
    // The text is stored before the event is sent, so a screen reader that asks for Name on
    // ObjectShow reads the new message.
    m_text = text;
    QAccessibleEvent event(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}
