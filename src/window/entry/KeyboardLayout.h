// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <functional>

// Switches the keyboard of the program's X11 display to the US English layout: the group of the
// server's keymap whose keys type the US characters is locked, so the very next key press yields
// Latin letters. Returns false where that cannot be done: no X11 display (native Wayland,
// offscreen), an XWayland server (the compositor owns the keyboard there and puts its own group
// back with the next modifier or focus change), no XKB, no such group, or the lock did not take.
// Needs a QGuiApplication.
bool activateUsLayout();

// What a key types in one group of a keymap: the key symbol of the key with this X11 keycode,
// shifted or not; 0 (NoSymbol) where that group has nothing on the key.
using KeymapSymbol = std::function<quint32(quint32 keycode, int group, bool shifted)>;

// The group (0..groups-1) of a keymap that types the US English layout's letters on their keys,
// or -1 when none does. Among several, the one that agrees with the US layout on the most keys
// of the main block (digits and punctuation) wins, the first on a tie: plain US before a
// British layout, while Dvorak, which moves the letters, never counts.
int usKeymapGroup(int groups, const KeymapSymbol &symbol);
