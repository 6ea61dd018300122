#!/bin/sh
# SPDX-License-Identifier: MIT
# Beside a screen reader the user already runs, the Orca session skips with its reason and leaves
# that screen reader running.
#   orca_already_running.sh orca_session.py PREFIXBOOK DXCC22.db
set -eu

tmp=$(mktemp -d)
reader=""
cleanup() {
  [ -z "$reader" ] || kill "$reader" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The user's screen reader, as Orca recognises one: a process of this user named orca.
cp "$(command -v sleep)" "$tmp/orca"
"$tmp/orca" 600 &
reader=$!

code=0
python3 "$@" >"$tmp/out" 2>&1 || code=$?
cat "$tmp/out"
if [ "$code" -ne 77 ]; then
  echo "FAIL: the session ended with $code, not 77 (skipped)"
  exit 1
fi
if ! grep -Eq "^SKIP: a screen reader is already running for this user \(orca, pid ([0-9]+, )*$reader[,)]" "$tmp/out"; then
  echo "FAIL: the skip does not name the running screen reader (pid $reader)"
  exit 1
fi
if ! kill -0 "$reader" 2>/dev/null; then
  echo "FAIL: the user's screen reader was stopped"
  exit 1
fi
echo "ok: skipped beside the running screen reader and left it running"
