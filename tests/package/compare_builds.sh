#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when two builds of the package are the same bytes; otherwise names what differs: the
# control fields and scripts, or the installed files.
#   compare_builds.sh A.deb B.deb
set -eu
if cmp -s "$1" "$2"; then
  echo "ok: the two builds are byte-identical ($(sha256sum <"$1" | cut -c1-16)…)"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for side in a b; do
  deb=$1
  [ "$side" = b ] && deb=$2
  dpkg-deb -R "$deb" "$tmp/$side"
  (cd "$tmp/$side" && find . \( -type f -o -type l \) -printf '%p %m %u %g %T@ %l\n' | sort >"$tmp/$side.list" &&
    find . -type f -exec sha256sum {} + | sort -k2 >"$tmp/$side.sums")
done
echo "FAIL: two builds of the same commit differ:" >&2
diff "$tmp/a.list" "$tmp/b.list" >&2 || true
diff "$tmp/a.sums" "$tmp/b.sums" >&2 || true
exit 1
