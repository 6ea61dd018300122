// SPDX-License-Identifier: MIT
#include "KeyboardLayout.h"

#include "LatinKeyMap.h"

#include <QChar>
#include <QGuiApplication>
#include <QScopeGuard>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The main block's keys: the digit row down to the bottom row, by X11 keycode.
constexpr quint32 firstMainKey = 10;
constexpr quint32 lastMainKey = 61;

// The symbols of the server's keymap, read once.
class ServerKeymap
{
public:
    explicit ServerKeymap(Display *display) : m_keymap(XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd)) {}
    ~ServerKeymap()
    {
        if (m_keymap)
            XkbFreeKeyboard(m_keymap, 0, True);
    }
    ServerKeymap(const ServerKeymap &) = delete;
    ServerKeymap &operator=(const ServerKeymap &) = delete;

    bool isValid() const { return m_keymap != nullptr; }

    int groups() const
    {
        int most = 0;
        for (int keycode = m_keymap->min_key_code; keycode <= m_keymap->max_key_code; ++keycode)
            most = std::max<int>(most, XkbKeyNumGroups(m_keymap, keycode));
        return std::min(most, XkbNumKbdGroups);
    }

    quint32 symbol(quint32 keycode, int group, bool shifted) const
    {
        // A key with fewer groups would answer with one of its own through group wrapping.
        if (keycode < m_keymap->min_key_code || keycode > m_keymap->max_key_code
            || group >= XkbKeyNumGroups(m_keymap, keycode))
            return NoSymbol;
        unsigned int consumed = 0;
        KeySym keysym = NoSymbol;
        const unsigned int state = XkbBuildCoreState(shifted ? ShiftMask : 0, group);
        if (!XkbTranslateKeyCode(m_keymap, KeyCode(keycode), state, &consumed, &keysym))
            return NoSymbol;
        return quint32(keysym);
    }

private:
    XkbDescPtr m_keymap;
};

bool isXWayland(Display *display)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
}

} // namespace

int usKeymapGroup(int groups, const KeymapSymbol &symbol)
{
    int best = -1;
    int bestAgreement = -1;
    for (int group = 0; group < groups; ++group) {
        int agreement = 0;
        bool lettersAgree = true;
        for (quint32 keycode = firstMainKey; keycode <= lastMainKey && lettersAgree; ++keycode) {
            for (const bool shifted : {false, true}) {
                const std::optional<char32_t> us = usLayoutCharacter(keycode, shifted);
                if (!us)
                    continue;
                // The key symbols of printable ASCII characters are their codes.
                if (symbol(keycode, group, shifted) == quint32(*us))
                    ++agreement;
                else if (QChar::isLetter(*us))
                    lettersAgree = false;
            }
        }
        if (lettersAgree && agreement > bestAgreement) {
            best = group;
            bestAgreement = agreement;
        }
    }
    return best;
}

bool activateUsLayout()
{
    // Only the xcb platform talks to a real X server; offscreen may hold a display of its own.
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return false;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || isXWayland(display))
        return false;

    // The keymap itself, not the rules names on the root window, which may name other layouts.
    const ServerKeymap keymap(display);
    if (!keymap.isValid())
        return false;
    const int group = usKeymapGroup(keymap.groups(), [&keymap](quint32 keycode, int group, bool shifted) {
        return keymap.symbol(keycode, group, shifted);
    });
    if (group < 0)
        return false;
    if (!XkbLockGroup(display, XkbUseCoreKbd, unsigned(group)))
        return false;
    // The state query is a round trip: the lock is in force before the next key event. The
    // effective group counts, as the next key is typed in it.
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    return state.locked_group == group && state.group == group;
}
