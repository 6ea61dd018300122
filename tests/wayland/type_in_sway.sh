#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Types into the program through a headless sway with XWayland, the keyboard's layouts ru,us with
# the Russian one active, by physical keys: the key Q is refused with one warning; once Enter has
# closed it, Q, W, a Shift tap and E type "qwe" with no second warning; Ctrl+V still pastes.
#
# usage: type_in_sway.sh PLATFORM PROGRAM_FOLDER VIRTUAL_INPUT [HELD]
#   PLATFORM: xcb (the program through XWayland) or wayland (natively)
#   HELD: alt or meta, held with the first Q: a line edit inserts what such a key types
set -euo pipefail

platform=$1
program_folder=$2
virtual_input=$3
held=${4:-}
title='Справочник по префиксам.'
# The callsign field's centre in the window's layout at 96 dpi, and the window's width there.
field_x=160
field_y=74
design_width=763

tmp=$(mktemp -d)
chmod 755 "$tmp"
mkdir "$tmp/runtime" "$tmp/home"
chmod 700 "$tmp/runtime"
cp -r "$program_folder" "$tmp/program"
cp "$virtual_input" "$tmp/virtual_input"
# A sanitizer build reads its suppressions at start: give the user a copy it can read.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
  cp "${BASH_REMATCH[1]}" "$tmp/lsan.supp"
  chmod 644 "$tmp/lsan.supp"
  LSAN_OPTIONS=${LSAN_OPTIONS/"${BASH_REMATCH[1]}"/"$tmp/lsan.supp"}
fi

# sway refuses to run as root: the compositor and its clients run as an unprivileged user.
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$tmp/runtime" "$tmp/home" "$tmp/program"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
  as_user=()
fi
# Each background process is the program itself (exec), so that its id stops it.
as_user() { "${as_user[@]}" "$@"; }

pids=()
cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for log in "$tmp"/*.log; do
      echo "--- $(basename "$log")" >&2
      tail -n 40 "$log" >&2
    done
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL ($platform): $*" >&2
  exit 1
}

# Polls a command for up to $1 tenths of a second.
wait_until() {
  local tenths=$1
  shift
  for ((t = 0; t < tenths; t++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

cat >"$tmp/home/config" <<CONFIG
xwayland enable
input type:keyboard xkb_layout ru,us
# Without a title bar the window's content starts at its rectangle.
default_border none
default_floating_border none
for_window [title=".*"] floating enable
exec echo \$DISPLAY > $tmp/home/display
CONFIG

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
export XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp/home
(WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  exec "${as_user[@]}" sway -c "$tmp/home/config" >"$tmp/sway.log" 2>&1) &
pids+=($!)

socket_ready() { compgen -G "$tmp/runtime/wayland-*[0-9]" >/dev/null && [ -s "$tmp/home/display" ]; }
wait_until 300 socket_ready || fail "sway did not start"
WAYLAND_DISPLAY=$(basename "$(compgen -G "$tmp/runtime/wayland-*[0-9]" | head -n 1)")
DISPLAY=$(cat "$tmp/home/display")
SWAYSOCK=$(compgen -G "$tmp/runtime/sway-ipc.*.sock" | head -n 1)
export WAYLAND_DISPLAY DISPLAY SWAYSOCK

tree() { as_user swaymsg -t get_tree; }
focused_name() { tree | jq -r '[.. | objects | select(.focused? == true) | .name][0] // ""'; }
focused_is() { [ "$(focused_name)" = "$1" ]; }
windows_named() { tree | jq "[.. | objects | select(.name? == \"$1\" and (.type == \"con\" or .type == \"floating_con\"))] | length"; }

read -r layout_width layout_height < <(as_user swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width) \(.height)"')

coproc INPUT { exec "${as_user[@]}" "$tmp/virtual_input" ru,us 2>"$tmp/virtual_input.log"; }
pids+=($INPUT_PID)
read -r -t 20 reply <&"${INPUT[0]}" && [ "$reply" = ready ] || fail "the virtual keyboard did not start"
send() {
  local line reply
  for line in "$@"; do
    echo "$line" >&"${INPUT[1]}"
    read -r -t 20 reply <&"${INPUT[0]}" || fail "no answer to \"$line\""
    [ "$reply" = ok ] || fail "\"$line\": $reply"
  done
}
# Evdev key codes.
KEY_Q=16 KEY_W=17 KEY_E=18 KEY_ENTER=28 KEY_A=30 KEY_C=46 KEY_V=47 KEY_END=107 KEY_LEFTSHIFT=42 KEY_LEFTCTRL=29
KEY_LEFTALT=56 KEY_LEFTMETA=125
ctrl_key() { send "down $KEY_LEFTCTRL" "mods Control" "key $1" "mods" "up $KEY_LEFTCTRL"; }

clipboard() {
  if [ "$platform" = xcb ]; then
    as_user xclip -o -selection clipboard 2>/dev/null
  else
    as_user wl-paste -n 2>/dev/null
  fi
}
# Offers text on the clipboard until another client takes it over.
set_clipboard() {
  if [ "$platform" = xcb ]; then
    printf '%s' "$1" | as_user xclip -i -selection clipboard -quiet >/dev/null 2>&1 &
  else
    as_user wl-copy --foreground "$1" >/dev/null 2>&1 &
  fi
  pids+=($!)
  sleep 0.5
}
# The field's text: select all and copy.
field_text() {
  ctrl_key $KEY_A
  ctrl_key $KEY_C
  sleep 0.5
  clipboard
}

(cd "$tmp/program" && QT_QPA_PLATFORM=$platform exec "${as_user[@]}" ./prefixbook) >"$tmp/prefixbook.log" 2>&1 &
pids+=($!)
wait_until 600 focused_is "$title" || fail "the window did not appear focused (focused: $(focused_name))"

read -r x y width < <(tree | jq -r --arg t "$title" \
  '[.. | objects | select(.name? == $t)][0].rect | "\(.x) \(.y) \(.width)"')
click_x=$((x + field_x * width / design_width))
click_y=$((y + field_y * width / design_width))
send "click $click_x $click_y $layout_width $layout_height"
sleep 0.5

# Q on the Russian layout types й: refused, with the warning.
case "$held" in
  alt) send "down $KEY_LEFTALT" "mods Mod1" "key $KEY_Q" "mods" "up $KEY_LEFTALT" ;;
  meta) send "down $KEY_LEFTMETA" "mods Mod4" "key $KEY_Q" "mods" "up $KEY_LEFTMETA" ;;
  "") send "key $KEY_Q" ;;
  *) fail "no such modifier: $held" ;;
esac
wait_until 100 focused_is Warning || fail "no warning after й (focused: $(focused_name))"
[ "$(windows_named Warning)" -eq 1 ] || fail "not one warning"
send "key $KEY_ENTER"
wait_until 100 focused_is "$title" || fail "the warning did not close"

# A Shift tap is a modifiers event of its own, after which the compositor states its group again.
send "key $KEY_Q" "key $KEY_W" "down $KEY_LEFTSHIFT" "mods Shift" "mods" "up $KEY_LEFTSHIFT" "key $KEY_E"
sleep 1
focused_is "$title" || fail "a second warning (focused: $(focused_name))"
[ "$(windows_named Warning)" -eq 0 ] || fail "a second warning is open"

text=$(field_text)
[ "$text" = qwe ] || fail "the field reads \"$text\", not \"qwe\""

# Pasting is not typing: Ctrl+V, on the Russian layout still, inserts the clipboard's text as it
# is, space and Russian letter included.
set_clipboard "ua 3й"
send "key $KEY_END"
ctrl_key $KEY_V
text=$(field_text)
[ "$text" = "qweua 3й" ] || fail "after Ctrl+V the field reads \"$text\", not \"qweua 3й\""
focused_is "$title" || fail "a warning after Ctrl+V"
echo "PASS ($platform${held:+, $held}): one warning, then \"qwe\" typed and pasted"
