// SPDX-License-Identifier: MIT
#include "WindowProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

QStringList atomNames(WId window, const char *property)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    QStringList names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, property, False), 0, 1024,
                           False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(display, atoms[i]);
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return names;
}


MotifHints motifHints(WId window)
{
    MotifHints hints;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return hints;
    const Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, Window(window), property, 0, 5, False, AnyPropertyType, &type,
                           &format, &count, &after, &data)
            == Success
        && data && format == 32 && count >= 3) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        constexpr unsigned long HasFunctions = 1;
        constexpr unsigned long HasDecorations = 2;
        hints.set = true;
        hints.functions = values[0] & HasFunctions ? values[1] : 1;
        hints.decorations = values[0] & HasDecorations ? values[2] : 1;
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return hints;
}

std::pair<QSize, QSize> sizeLimits(WId window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    std::pair<QSize, QSize> limits;
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, Window(window), &hints, &supplied)) {
        if (hints.flags & PMinSize)
            limits.first = QSize(hints.min_width, hints.min_height);
        if (hints.flags & PMaxSize)
            limits.second = QSize(hints.max_width, hints.max_height);
    }
    XCloseDisplay(display);
    return limits;
}
