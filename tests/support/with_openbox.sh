#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on the X server in DISPLAY under the openbox window manager, optionally at a given
# Xft.dpi (the setting desktops use for the display scale), then stops openbox (by its pid).
# Stopped by a signal, it stops the command with every process the command started, then openbox.
#   with_openbox.sh [--dpi N] command...
set -eu

dpi=""
if [ "${1:-}" = "--dpi" ]; then
  dpi=$2
  shift 2
fi

tmp=$(mktemp -d)
wm=""
. "$(dirname "$0")/guarded_command.sh"
cleanup() {
  stop_command
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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

run_command "$@"
