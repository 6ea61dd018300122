#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks a built package as Debian's tools see it: lintian reports no error and no warning, the
# menu entry and the AppStream metainfo inside it validate cleanly, and systemd accepts the update
# timer and service and rates the service's exposure at 2.0 or lower.
#   check_package.sh prefixbook_VERSION_ARCH.deb
set -eu
deb=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
dpkg-deb -x "$deb" "$tmp/root"

# Informational tags are kept on purpose (each named in the README's Install section); anything
# from lintian at the level of a warning or an error fails.
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 ||
  fail "lintian: $(grep -v '^running with root' "$tmp/lintian")"
grep -E '^[EW]: ' "$tmp/lintian" && fail "lintian reports the lines above"
echo "ok: lintian: no error or warning$(grep -c '^[IP]: ' "$tmp/lintian" | sed 's/^0$//; s/.\+/ (& informational, see README)/')"

report=$(desktop-file-validate "$tmp/root/usr/share/applications/prefixbook.desktop" 2>&1) ||
  fail "desktop-file-validate: $report"
problems=$(echo "$report" | grep -E ": (error|warning): " || true)
[ -z "$problems" ] || fail "desktop-file-validate: $problems"
echo "ok: desktop-file-validate"

set -- "$tmp"/root/usr/share/metainfo/*.metainfo.xml
[ -f "$1" ] || fail "no metainfo in the package"
appstreamcli validate --no-net --pedantic "$1" >"$tmp/appstream" 2>&1 || fail "appstreamcli: $(cat "$tmp/appstream")"
grep -qE '^(E|W|I|P): ' "$tmp/appstream" && fail "appstreamcli: $(cat "$tmp/appstream")"
echo "ok: appstreamcli validate"

units="$tmp/root/lib/systemd/system"
[ -f "$units/prefixbook-update.service" ] && [ -f "$units/prefixbook-update.timer" ] || fail "units missing"
# Offline: the programs the units name are checked once the package is installed.
exposure=$(systemd-analyze security --offline=true --no-pager "$units/prefixbook-update.service" 2>&1 |
  sed -n 's/^→ Overall exposure level for prefixbook-update.service: \([0-9.]*\) .*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security rated nothing"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the service's exposure is $exposure, more than 2.0"
echo "ok: systemd-analyze security: exposure $exposure"
