#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `prefixbook-cli resolve` against `lookup` on the same callsigns, standard input to standard
# output: the real calls of MASTER.SCP (hamradio-files) repeated REPEAT times. Then `adif` on a
# log of 1,000,000 QSOs made from the first million of those calls, against `resolve` on the same
# million calls. Median of RUNS runs; wall-clock time and the processor time (user + system).
# usage: bench/resolve-throughput.sh BUILD_DIR [RUNS] [REPEAT] [TABLE]
# TABLE: the table file to read (default: BUILD_DIR/bin/DXCC22.db).
set -euo pipefail
build=$(realpath "$1"); runs=${2:-5}; repeat=${3:-20}
table=$(realpath "${4:-$build/bin/DXCC22.db}")
cli="$build/bin/prefixbook-cli"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

grep -v '^#' /usr/share/hamradio-files/MASTER.SCP > "$work/once.txt"
for _ in $(seq "$repeat"); do cat "$work/once.txt"; done > "$work/calls.txt"
head -n 1000000 "$work/calls.txt" > "$work/million.txt"
# A QSO as loggers write them: date, time, band, mode, frequency, reports, and a line end.
awk 'BEGIN { print "prefixbook benchmark log\n<ADIF_VER:5>3.1.4 <PROGRAMID:10>prefixbook\n<EOH>" }
     { printf "<CALL:%d>%s <QSO_DATE:8>2024%02d%02d <TIME_ON:4>%04d <BAND:3>20m <MODE:2>CW <FREQ:6>14.025 <RST_SENT:3>599 <RST_RCVD:3>599 <EOR>\n",
              length($1), $1, NR % 12 + 1, NR % 28 + 1, NR % 2400 }' "$work/million.txt" > "$work/million.adi"

exact_calls=$(sqlite3 "$table" "SELECT count(*) FROM sqlite_schema WHERE name = 'ExactCalls'")
[ "$exact_calls" = 1 ] && exact_calls=$(sqlite3 "$table" 'SELECT count(*) FROM ExactCalls')

measure() { # input command... → "median-wall median-cpu" in seconds
  local input=$1; shift
  local walls=() cpus=()
  for _ in $(seq "$runs"); do
    local times
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" < "$input" > "$work/out" 2>/dev/null || [ $? -eq 1 ]; } 2>&1 )
    read -r real user sys <<< "$times"
    walls+=("$real"); cpus+=("$(echo "$user + $sys" | bc -l)")
  done
  local median='{a[NR]=$1} END {print a[int((NR+1)/2)]}'
  echo "$(printf '%s\n' "${walls[@]}" | sort -g | awk "$median") $(printf '%s\n' "${cpus[@]}" | sort -g | awk "$median")"
}
rate() { echo "$1 / $2 / 1000000" | bc -l; }

calls=$(wc -l < "$work/calls.txt")
echo "table: $table ($(sqlite3 "$table" "SELECT count(*) FROM \"$(basename "$table" .db)\"") prefixes, $exact_calls exact calls)"
echo "callsigns: $calls ($(wc -l < "$work/once.txt") of MASTER.SCP x $repeat), median of $runs runs"
read -r lookup_wall lookup_cpu <<< "$(measure "$work/calls.txt" "$cli" lookup --table "$table")"
read -r resolve_wall resolve_cpu <<< "$(measure "$work/calls.txt" "$cli" resolve --table "$table")"
printf 'lookup : %.3f s (cpu %.3f s), %.2f million callsigns/s\n' "$lookup_wall" "$lookup_cpu" "$(rate "$calls" "$lookup_wall")"
printf 'resolve: %.3f s (cpu %.3f s), %.2f million callsigns/s, %.2f x lookup\n' "$resolve_wall" "$resolve_cpu" \
  "$(rate "$calls" "$resolve_wall")" "$(echo "$lookup_wall / $resolve_wall" | bc -l)"

echo "1,000,000 QSOs ($(du -m "$work/million.adi" | cut -f1) MB of ADI):"
read -r million_wall million_cpu <<< "$(measure "$work/million.txt" "$cli" resolve --table "$table")"
# Both write to a file through standard output; a named OUT is also synced to the disk before it
# is put in place.
read -r adif_wall adif_cpu <<< "$(measure "$work/million.adi" "$cli" adif --table "$table")"
read -r named_wall named_cpu <<< "$(measure /dev/null "$cli" adif --table "$table" "$work/million.adi" "$work/filled.adi")"
printf 'resolve: %.3f s (cpu %.3f s)\n' "$million_wall" "$million_cpu"
printf 'adif   : %.3f s (cpu %.3f s), %.2f x resolve (cpu %.2f x)\n' "$adif_wall" "$adif_cpu" \
  "$(echo "$adif_wall / $million_wall" | bc -l)" "$(echo "$adif_cpu / $million_cpu" | bc -l)"
printf 'adif IN OUT: %.3f s (cpu %.3f s), %.2f x resolve\n' "$named_wall" "$named_cpu" "$(echo "$named_wall / $million_wall" | bc -l)"
