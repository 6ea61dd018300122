// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QStringList>
#include <QWidget>

// The atoms of an ATOM-list property of an X11 window (such as _NET_WM_ALLOWED_ACTIONS, which
// the window manager sets), by name; empty while the property is not set. Kept apart from the
// tests because Xlib's headers define macros such as Button1.
QStringList atomNames(WId window, const char *property);

// What a window asks of the window manager through the Motif hints (_MOTIF_WM_HINTS), which
// most window managers follow for the buttons they draw.
struct MotifHints
{
    bool set = false;
    unsigned long functions = 0; // MWM_FUNC_*: 1 all, 2 resize, 4 move, 8 minimise, 16 maximise, 32 close
    unsigned long decorations =
        0; // MWM_DECOR_*: 1 all, 2 border, 4 resize handle, 8 title, 16 menu, 32 minimise, 64 maximise
};
MotifHints motifHints(WId window);

// The window's minimum and maximum size from WM_NORMAL_HINTS; empty sizes where not given.
std::pair<QSize, QSize> sizeLimits(WId window);
