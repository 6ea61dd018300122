// SPDX-License-Identifier: MIT
// A keyboard and a pointer for a Wayland compositor, driven line by line from standard input, so
// that a test types into a program as a user would: through the compositor, with physical keys.
//
// The keyboard carries its own keymap, compiled from XKB layout names (the first argument, such
// as "ru,us"), and sends raw evdev key codes. The compositor does not work out modifiers from a
// virtual keyboard's keys, so the sender states them, and the locked group, itself.
//
// Commands, each answered by "ok" once the compositor has handled it, or by "error: ...":
//   key CODE             press and release the key with this evdev code
//   down CODE / up CODE  press or release it
//   mods [NAME...]       the modifiers held from now on, by XKB name (Shift, Control, Mod1, Mod4)
//   group N              lock the keymap's group N (0: the first layout)
//   click X Y W H        left click at X,Y of a W by H layout
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

struct Globals
{
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    const std::string_view iface(interface);
    if (iface == wl_seat_interface.name && !globals->seat)
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (iface == zwp_virtual_keyboard_manager_v1_interface.name)
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (iface == zwlr_virtual_pointer_manager_v1_interface.name)
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

uint32_t now()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int fail(const std::string &message)
{
    std::cerr << "virtual_input: " << message << std::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return fail("usage: virtual_input LAYOUTS < commands");

    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return fail("cannot connect to the Wayland display");
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.keyboards || !globals.pointers)
        return fail("the compositor offers no seat, virtual keyboard or virtual pointer");

    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", argv[1], "", ""};
    xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap)
        return fail(std::string("cannot compile the layouts ") + argv[1]);
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size))
        return fail("cannot write the keymap");
    std::free(text);

    zwp_virtual_keyboard_v1 *keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);

    uint32_t depressed = 0;
    uint32_t group = 0;
    zwp_virtual_keyboard_v1_modifiers(keyboard, depressed, 0, 0, group);
    if (wl_display_roundtrip(display) < 0)
        return fail("the compositor refused the keyboard");
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string error;
        if (command == "key" || command == "down" || command == "up") {
            uint32_t code = 0;
            if (!(words >> code)) {
                error = "no key code";
            } else {
                if (command != "up")
                    zwp_virtual_keyboard_v1_key(keyboard, now(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
                if (command != "down")
                    zwp_virtual_keyboard_v1_key(keyboard, now(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        } else if (command == "mods" || command == "group") {
            if (command == "mods") {
                depressed = 0;
                std::string name;
                while (words >> name) {
                    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name.c_str());
                    if (index == XKB_MOD_INVALID)
                        error = "no modifier " + name;
                    else
                        depressed |= 1u << index;
                }
            } else if (!(words >> group) || group >= xkb_keymap_num_layouts(keymap)) {
                error = "no such group";
            }
            zwp_virtual_keyboard_v1_modifiers(keyboard, depressed, 0, 0, group);
        } else if (command == "click") {
            uint32_t x = 0, y = 0, width = 0, height = 0;
            if (!(words >> x >> y >> width >> height)) {
                error = "click needs X Y W H";
            } else {
                zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
                zwlr_virtual_pointer_v1_frame(pointer);
                zwlr_virtual_pointer_v1_button(pointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
                zwlr_virtual_pointer_v1_frame(pointer);
                zwlr_virtual_pointer_v1_button(pointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
        } else if (!command.empty()) {
            error = "unknown command " + command;
        }
        if (wl_display_roundtrip(display) < 0)
            return fail("the connection to the compositor broke");
        std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
    }

    zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
