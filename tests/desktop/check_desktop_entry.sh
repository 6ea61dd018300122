#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and checks the menu entry there: it is valid, starts
# the installed program by its absolute path, has the icon at every size, and names the window
# class that the running program's window carries (how GNOME and KDE Plasma find its entry).
#   check_desktop_entry.sh <build folder>
set -eu
here=$(cd "$(dirname "$0")" && pwd)

# On a desktop (see run_on_desktop.sh): starts the program and prints its window's class.
if [ "${1:-}" = "--window-class" ]; then
  "$2" &
  program=$!
  # The program goes with this script, also when a failure or a signal ends it early.
  trap 'kill "$program" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
  class=""
  tries=0
  while [ -z "$class" ] && [ "$tries" -lt 200 ]; do
    for window in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ','); do
      if xprop -id "$window" _NET_WM_PID | grep -q "= $program\$"; then
        class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
      fi
    done
    tries=$((tries + 1))
    [ -n "$class" ] || sleep 0.1
  done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  [ -n "$class" ] || { echo "no window of the program appeared within 20 s" >&2; exit 1; }
  echo "$class"
  exit 0
fi

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/installed here"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
entry="$prefix/share/applications/prefixbook.desktop"
[ -f "$entry" ] || fail "no $entry"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
# Hints are suggestions (HamRadio "can be extended" with Network or Audio, which this is not).
problems=$(echo "$report" | grep -E ": (error|warning): " || true)
[ -z "$problems" ] || fail "desktop-file-validate: $problems"

value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Name)" = "prefixbook" ] || fail "Name is '$(value Name)'"
[ "$(value Exec)" = "\"$prefix/bin/prefixbook\"" ] || fail "Exec is '$(value Exec)', not the installed program"
[ -x "$prefix/bin/prefixbook" ] || fail "no installed program at $prefix/bin/prefixbook"
# Menus file ham programs under Network;HamRadio;, and software centres search the keywords.
[ "$(value Categories)" = "Network;HamRadio;" ] || fail "Categories are '$(value Categories)', not Network;HamRadio;"
case ";$(value Keywords)" in *";callsign;"*";ham radio;"*) ;; *) fail "Keywords '$(value Keywords)' lack callsign and ham radio" ;; esac

# Each icon is a PNG of its folder's size: the width and height are the big-endian words at
# bytes 16 and 20.
for size in 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$(value Icon).png"
  [ -f "$icon" ] || fail "no icon $icon"
  dimensions=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dimensions" = "${size}x${size}" ] || fail "$icon is $dimensions"
done

# WM_CLASS is "instance", "class": the class is what StartupWMClass names.
classes=$(sh "$here/../support/run_on_desktop.sh" sh "$0" --window-class "$prefix/bin/prefixbook")
class=$(echo "$classes" | sed 's/^"[^"]*", "\(.*\)"$/\1/')
[ "$class" = "$(value StartupWMClass)" ] ||
  fail "the window's class is $class ($classes), StartupWMClass is '$(value StartupWMClass)'"
echo "menu entry valid; the window's class $class is its StartupWMClass"
