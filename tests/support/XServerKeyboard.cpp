// SPDX-License-Identifier: MIT
#include "XServerKeyboard.h"

#include <QByteArray>
#include <QProcess>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Qt::Literals::StringLiterals;

// Output from standard output and standard error together is stored in output when it is given.
// The call returns true only for a normal exit with code 0, and false when the program is still
// running after 20 s.
bool runXTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        // Waits for the killed process to end before QProcess is destroyed.
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xte(const QStringList &commands)
{
    return runXTool(u"xte"_s, commands);
}

XServerKeyboard::XServerKeyboard() : m_display(XOpenDisplay(nullptr)) {}

XServerKeyboard::~XServerKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool XServerKeyboard::setLayouts(const QString &layouts, const QString &variants)
{
    // With no variants, a variant list of empty fields is passed, one per layout: "us,ru" holds
    // one comma, so the variant is ",".
    const QString given = variants.isEmpty() ? QString(layouts.count(u','), u',') : variants;
    return runXTool(u"setxkbmap"_s, {u"-layout"_s, layouts, u"-variant"_s, given});
}

// Writes the names onto the root window and then reads them back. It returns true only when the
// server holds exactly these bytes.
bool XServerKeyboard::claimRulesNames(const QString &layouts)
{
    // Rules, model, layouts, variants and options, each ended by a null.
    const QByteArray names = "evdev\0pc105\0"_ba + layouts.toLatin1() + "\0\0\0"_ba;
    const Atom property = XInternAtom(m_display, "_XKB_RULES_NAMES", False);
    const Window root = DefaultRootWindow(m_display);
    XChangeProperty(m_display, root, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(names.constData()), int(names.size()));
    // Read back: what the server holds now, not what was asked of it.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, rounded up, plus one more. For 20 bytes it asks for 6
    // units, so after == 0 shows the property is no longer than the bytes written.
    const bool read = XGetWindowProperty(m_display, root, property, 0, (names.size() + 3) / 4 + 1, False, XA_STRING,
                                         &type, &format, &count, &after, &data)
                      == Success;
    const bool held = read && type == XA_STRING && format == 8 && after == 0 && data
                      && QByteArray(reinterpret_cast<const char *>(data), qsizetype(count)) == names;
    if (data)
        XFree(data);
    return held;
}

bool XServerKeyboard::lockGroup(int group)
{
    // XkbLockGroup only sends the request, so reading the state back shows whether the server
    // applied it.
    return XkbLockGroup(m_display, XkbUseCoreKbd, unsigned(group)) && lockedGroup() == group;
}

int XServerKeyboard::lockedGroup() const
{
    XkbStateRec state{};
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) != Success)
        return -1;
    return state.locked_group;
}
