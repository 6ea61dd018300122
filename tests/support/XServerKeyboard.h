// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// As Xlib declares it; Xlib's own headers stay out of the tests' (their macros, such as KeyPress,
// hide Qt's names).
typedef struct _XDisplay Display;

// Runs one of the X tools (setxkbmap, xte, xwininfo) and waits up to 20 s for it: true if it ran
// and exited with 0. Its output, standard and error together, goes to output if given.
bool runXTool(const QString &program, const QStringList &arguments, QString *output = nullptr);

// Presses keys and moves the pointer through the XTEST extension, one xte command each.
bool xte(const QStringList &commands);

// The keyboard of the X server in DISPLAY as a test sets it up and watches it: through a connection
// of the test's own, independent of Qt's, and setxkbmap.
class XServerKeyboard
{
public:
    XServerKeyboard();
    ~XServerKeyboard();
    XServerKeyboard(const XServerKeyboard &) = delete;
    XServerKeyboard &operator=(const XServerKeyboard &) = delete;

    // Null where the server could not be reached.
    Display *display() const { return m_display; }

    // Gives the keymap these layouts ("ru,us") with these variants (",dvorak"); no variants: the
    // plain one of each layout.
    bool setLayouts(const QString &layouts, const QString &variants = QString());
    // Makes the root window's _XKB_RULES_NAMES name these layouts, whatever the keymap holds, as
    // XWayland's root window does; true once the server holds exactly that.
    bool claimRulesNames(const QString &layouts);
    // Locks the group and reads it back.
    bool lockGroup(int group);
    // The locked group; -1 where the server does not tell.
    int lockedGroup() const;

private:
    Display *m_display = nullptr;
};
