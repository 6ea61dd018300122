#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every figure of the callsign search by the country file's rules, in one run: the window's search
# along each rule and the reading of the rules (bench_window) on the default table and on
# 100,000 and 1,000,000-row tables that keep its exact calls, start-up with a first search
# (startup.py, beside an earlier build when one is given), and the agreement of lookup with
# resolve (lookup-agreement.py). The machine's load is printed before and after each part.
# usage: bench/rules-figures.sh BUILD_DIR [RUNS] [BEFORE_BUILD_DIR]
#   BUILD_DIR has been built with --target benchmarks; so has BEFORE_BUILD_DIR (the start-up
#   probes are enough there). RUNS: the start-up's runs (15); bench_window runs 201.
set -euo pipefail
build=$(realpath "$1"); runs=${2:-15}; before=${3:+$(realpath "$3")}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
load() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"; }

"$here/make-tables.sh" "$build/bin/DXCC22.db" "$work" 100000 1000000
for folder in "$build/bin" "$work/100000" "$work/1000000"; do
  load
  QT_QPA_PLATFORM=offscreen "$build/bin/bench_window" "$folder" 201 2> /dev/null
done
load
"$here/startup.py" "$build" "$work" "$runs" ${before:+"$before"}
load
"$here/lookup-agreement.py" "$build"
load
