// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

// A message for a screen reader that leaves the keyboard focus where it is, such as the answer of
// a search typed in the callsign field. It is told as an accessible notification appearing in the
// window: screen readers speak a notification when it shows. Nothing is drawn.
class Announcement : public QObject
{
    Q_OBJECT
public:
    explicit Announcement(QWidget *window);

    void say(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};
