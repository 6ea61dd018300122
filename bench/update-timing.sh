#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time of `prefixbook-cli update` of a table made from the 2023 cty.csv to the 2025 file, the
# file served by a web server on 127.0.0.1 (download + check + refresh), beside `import` of the
# same file from disk into the same table (refresh) and into no table (create). Median of RUNS runs.
# usage: bench/update-timing.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(realpath "$1"); runs=${2:-5}
cty=$(dirname "$(realpath "$0")")/../resources/cty
cli="$build/bin/prefixbook-cli"
work=$(mktemp -d)
cp "$cty/cty-20250930.dat" "$work/cty.dat"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work" "$port" > /dev/null 2>&1 &
server=$!
trap 'kill $server; rm -rf "$work"' EXIT
mkdir "$work/start" "$work/t"
"$cli" import "$cty/cty.csv" "$work/start/DXCC22.db" > /dev/null
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/cty.dat" && break; sleep 0.1; done

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure() { # label, setup command, measured command...: median wall and CPU (user + system) time
  local label=$1 setup=$2; shift 2
  local walls=() cpus=()
  for _ in $(seq "$runs"); do
    eval "$setup"
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" > /dev/null
    end=$(date +%s.%N)
    walls+=("$(echo "$end - $start" | bc -l)")
    cpus+=("$(awk '{print $1 + $2}' "$work/cpu")")
  done
  printf '%-44s %6.3f s wall %6.3f s CPU\n' "$label" "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(printf '%s\n' "${cpus[@]}" | median)"
}

echo "2023 table (7,738 prefixes, 18,644 exact calls) to the 2025 file; median of $runs runs"
measure "update, download on 127.0.0.1 + refresh" 'cp "$work/start/DXCC22.db" "$work/t/"' \
  "$cli" update --table "$work/t/DXCC22.db" --url "http://127.0.0.1:$port/cty.dat"
measure "import of the same file (refresh)" 'cp "$work/start/DXCC22.db" "$work/t/"' \
  "$cli" import "$work/cty.dat" "$work/t/DXCC22.db"
measure "update --dry-run (download + plan)" 'cp "$work/start/DXCC22.db" "$work/t/"' \
  "$cli" update --table "$work/t/DXCC22.db" --url "http://127.0.0.1:$port/cty.dat" --dry-run
measure "import into no table (create)" 'rm -f "$work/t/DXCC22.db"' \
  "$cli" import "$work/cty.dat" "$work/t/DXCC22.db"
measure "update, already current" 'true' \
  "$cli" update --table "$work/t/DXCC22.db" --url "http://127.0.0.1:$port/cty.dat"
