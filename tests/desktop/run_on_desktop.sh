#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on a private desktop: an Xvfb server on a free display with the openbox window
# manager, optionally at a given Xft.dpi (the setting desktops use for the display scale).
#   run_on_desktop.sh [--dpi N] command...
# Stops openbox and the server (by their pids) afterwards.
set -eu

dpi=""
if [ "${1:-}" = "--dpi" ]; then
  dpi=$2
  shift 2
fi

tmp=$(mktemp -d)
: >"$tmp/display"
# -displayfd: the server picks a free display itself and writes its number once clients may connect.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1200x24 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
wm=""
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

tries=0
until [ "$(wc -l <"$tmp/display")" -ge 1 ]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -le 200 ] || { echo "Xvfb did not report a display within 20 s" >&2; exit 1; }
  sleep 0.1
done

DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# The scale as desktops set it: Xft.dpi in the server's resource database, read by Qt and GTK.
if [ -n "$dpi" ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
fi

# A config of its own, so that no user setting changes what the window manager does.
mkdir -p "$tmp/config/openbox"
cp /etc/xdg/openbox/rc.xml "$tmp/config/openbox/rc.xml"
XDG_CONFIG_HOME="$tmp/config" openbox --config-file "$tmp/config/openbox/rc.xml" >"$tmp/openbox.log" 2>&1 &
wm=$!
# The window manager is up once it has announced itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "openbox did not start:" >&2
    cat "$tmp/openbox.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -le 200 ] || { echo "openbox did not start within 20 s" >&2; exit 1; }
  sleep 0.1
done

"$@"
