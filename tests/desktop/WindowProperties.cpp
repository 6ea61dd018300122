// SPDX-License-Identifier: MIT
#include "WindowProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

// A connection of its own to the display in DISPLAY, closed when it goes.
using Connection = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// Passing nullptr opens the display named in DISPLAY. The result is null when that fails, and
// every caller checks for this.
Connection connect()
{
    return Connection(XOpenDisplay(nullptr), &XCloseDisplay);
}

// The items of a 32-bit property of the window, at most length of them; empty while it is not set.
QList<unsigned long> longItems(Display *display, WId window, const char *property, Atom type, long length)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QList<unsigned long> items;
    // The length counts 32-bit units, and the property is not deleted. Only format 32 is accepted,
    // so a property of another format gives an empty list.
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, property, False), 0, length, False, type,
                           &actualType, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        // Xlib hands 32-bit items out as longs.
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        items = QList<unsigned long>(values, values + count);
    }
    // Whatever was returned is freed, whether or not it was used.
    if (data)
        XFree(data);
    return items;
}

} // namespace

QStringList atomNames(WId window, const char *property)
{
    const Connection display = connect();
    if (!display)
        return {};
    QStringList names;
    // At most 1024 atoms are read; any beyond that are not returned.
    for (const unsigned long atom : longItems(display.get(), window, property, XA_ATOM, 1024)) {
        // The name is copied into the QString before the Xlib string is freed.
        char *name = XGetAtomName(display.get(), Atom(atom));
        names << QString::fromLatin1(name);
        XFree(name);
    }
    return names;
}

MotifHints motifHints(WId window)
{
    MotifHints hints;
    const Connection display = connect();
    if (!display)
        return hints;
    const QList<unsigned long> values = longItems(display.get(), window, "_MOTIF_WM_HINTS", AnyPropertyType, 5);
    // Flags, functions and decorations, the first three items, are needed; fewer leave the hints
    // marked as not set.
    if (values.size() >= 3) {
        constexpr unsigned long HasFunctions = 1;
        constexpr unsigned long HasDecorations = 2;
        hints.set = true;
        // A field whose flag bit is clear is reported as 1. For example, items {2, 0, 40} give
        // functions 1 and decorations 40.
        hints.functions = values[0] & HasFunctions ? values[1] : 1;
        hints.decorations = values[0] & HasDecorations ? values[2] : 1;
    }
    return hints;
}

std::pair<QSize, QSize> sizeLimits(WId window)
{
    const Connection display = connect();
    if (!display)
        return {};
    std::pair<QSize, QSize> limits;
    XSizeHints hints{};
    long supplied = 0;
    // A zero return means the window has no such property, so both sizes stay empty.
    if (XGetWMNormalHints(display.get(), Window(window), &hints, &supplied)) {
        if (hints.flags & PMinSize)
            limits.first = QSize(hints.min_width, hints.min_height);
        if (hints.flags & PMaxSize)
            limits.second = QSize(hints.max_width, hints.max_height);
    }
    return limits;
}
