#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Start-up and peak memory of the window on tables of several sizes, against an empty Qt window
program built the same way: from just before the process starts to the window shown with the
table open and the event loop idle (the probe prints the time then and quits). With the probe
prefixbook_startup_search (bench/), also the time until the answer of a first search, for an
exact call, is shown: that search waits for the country file's rules, read while the window starts.

usage: bench/startup.py BUILD_DIR TABLES_DIR [RUNS] [BEFORE_BUILD_DIR]
TABLES_DIR holds 100000/DXCC22.db and 1000000/DXCC22.db (bench/make-tables.sh makes them).
With BEFORE_BUILD_DIR, a build of an earlier commit runs on the same table files, its runs
interleaved with BUILD_DIR's, and the two are printed side by side.
The platform is QT_QPA_PLATFORM (offscreen when unset; xcb needs DISPLAY)."""
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

build, tables = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
builds = [("now", build)] + ([("before", sys.argv[4])] if len(sys.argv) > 4 else [])
env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
default_table = os.path.join(build, "bin", "DXCC22.db")


def probe_of(build_dir):
    """The probe with a first search when it was built, else the one that only starts."""
    for name in ("prefixbook_startup_search", "prefixbook_startup"):
        path = os.path.join(build_dir, "bin", name)
        if os.path.exists(path):
            return path
    raise SystemExit(f"no start-up probe in {build_dir}/bin: cmake --build {build_dir} --target benchmarks")


def once(program):
    """Milliseconds to the window shown, to the first answer (None without one), peak RSS in MB."""
    start = time.monotonic_ns()
    process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = process.stdout.read().split()
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise SystemExit(f"{program} failed: {status}")
    answered = (int(out[1]) - start) / 1e6 if len(out) > 1 else None
    return (int(out[0]) - start) / 1e6, answered, usage.ru_maxrss / 1024


with tempfile.TemporaryDirectory() as work:
    # The window's own cost: the default table's fields without a record.
    no_records = os.path.join(work, "no-records.db")
    shutil.copy(default_table, no_records)
    with sqlite3.connect(no_records) as db:
        db.execute("DELETE FROM DXCC22")
    tables_of = (("no records", no_records),
                 ("default table", default_table),
                 ("100,000 rows", os.path.join(tables, "100000", "DXCC22.db")),
                 ("1,000,000 rows", os.path.join(tables, "1000000", "DXCC22.db")))
    # (label, build name, program); every build's probe runs beside a link to the same table file.
    cases = [("empty Qt window", name, os.path.join(path, "bin", "prefixbook_startup_empty"))
             for name, path in builds]
    for label, table in tables_of:
        for name, path in builds:
            folder = os.path.join(work, name, label.replace(" ", "_").replace(",", ""))
            os.makedirs(folder)
            probe = probe_of(path)
            shutil.copy(probe, folder)
            os.symlink(os.path.abspath(table), os.path.join(folder, "DXCC22.db"))
            cases.append((label, name, os.path.join(folder, os.path.basename(probe))))

    for _, _, program in cases:
        once(program)  # warms the file cache
    samples = {program: [] for _, _, program in cases}
    for run in range(runs):
        for _, _, program in (cases if run % 2 == 0 else cases[::-1]):
            samples[program].append(once(program))

    def figures(program):
        times = samples[program]
        answered = [a for _, a, _ in times if a is not None]
        return (statistics.median(t for t, _, _ in times),
                statistics.median(answered) if answered else None,
                max(m for _, _, m in times))

    print(f"platform {env['QT_QPA_PLATFORM']}, median of {runs} runs"
          + (", runs of the builds interleaved" if len(builds) > 1 else ""))
    for name, path in builds:
        results = [(label, *figures(program)) for label, of, program in cases if of == name]
        floor = results[0][1]
        default_memory = results[2][3]
        print(f"\n{name}: {path}")
        print(f"{'':18} {'start-up':>10} {'x empty':>8} {'1st answer':>11} {'peak RSS':>10} {'x default':>9}")
        for label, ms, answered, mb in results:
            first = f"{answered:8.1f} ms" if answered is not None else f"{'':11}"
            print(f"{label:18} {ms:7.1f} ms {ms / floor:8.2f} {first} {mb:7.1f} MB {mb / default_memory:9.2f}")
