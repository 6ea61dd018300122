#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whether `prefixbook-cli lookup` (the window's answer) names the entity `resolve` names, for
every exact call of a table and every call of a real call list (MASTER.SCP of hamradio-files):
each program run once over all the calls, standard input to standard output.

A call is compared when `resolve` gives it an entity (rule exact or prefix): it agrees when the
Country of the record `lookup` prints is that entity. The calls `resolve` gives no entity
(maritime, aeronautical, not found, invalid) are counted apart, with what `lookup` said to them.
"Before" is `lookup` on a copy of the table without its exact calls, where it answers by the
longest prefix alone, as the window did before it followed the country file's rules.

usage: bench/lookup-agreement.py BUILD_DIR [TABLE] [CALL_LIST]
TABLE is BUILD_DIR/bin/DXCC22.db unless given; CALL_LIST /usr/share/hamradio-files/MASTER.SCP."""
import collections
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

build = sys.argv[1]
table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "bin", "DXCC22.db")
call_list = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/hamradio-files/MASTER.SCP"
cli = os.path.join(build, "bin", "prefixbook-cli")
NO_ENTITY = ("maritime", "aeronautical", "not found", "invalid")
EXAMPLES = 20


def run(command, table_file, calls):
    """The program's output lines, one for each call, in order."""
    done = subprocess.run([cli, command, "--table", table_file], input="".join(c + "\n" for c in calls),
                          capture_output=True, text=True)
    if done.returncode not in (0, 1):  # 1: some call not found
        raise SystemExit(f"{command} ended with {done.returncode}: {done.stderr.strip()}")
    lines = done.stdout.split("\n")[:-1]
    if len(lines) != len(calls):
        raise SystemExit(f"{command}: {len(lines)} lines for {len(calls)} calls")
    for call, line in zip(calls, lines):
        if line.split("\t", 1)[0].upper() != call.upper():
            raise SystemExit(f"{command}: line {line!r} for {call!r}")
    return [line.split("\t") for line in lines]


def lookup_kind(fields):
    """What lookup said: ('row', country), ('not found', None) or ('message', text)."""
    if len(fields) >= 11:
        return "row", fields[2]
    if fields[1] == "not found":
        return "not found", None
    return "message", fields[1]


def compare(calls, resolved, looked_up):
    counts = collections.Counter()
    apart = collections.Counter()
    examples = []
    for call, r, l in zip(calls, resolved, looked_up):
        rule, entity = r[1], r[3]
        kind, country = lookup_kind(l)
        if rule in NO_ENTITY:
            apart[(rule, kind)] += 1
            continue
        counts["compared"] += 1
        if kind == "row" and country == entity:
            counts["agree"] += 1
        elif kind == "message" and entity in country:
            counts["no row"] += 1  # lookup names the entity and says the table has no row for it
        else:
            counts["disagree"] += 1
            counts["disagree, not found"] += kind == "not found"
            if len(examples) < EXAMPLES:
                said = country if kind != "not found" else "not found"
                examples.append(f"{call}: lookup {said!r} ({l[1] if kind == 'row' else kind}), "
                                f"resolve {entity!r} ({rule} {r[2]})")
    return counts, apart, examples


def rows_of(table_file):
    with sqlite3.connect(f"file:{table_file}?mode=ro", uri=True) as db:
        exact = [c for (c,) in db.execute("SELECT Call FROM ExactCalls ORDER BY rowid")]
        prefixes = db.execute("SELECT count(*) FROM DXCC22").fetchone()[0]
    return exact, prefixes


exact_calls, prefixes = rows_of(table)
with open(call_list, encoding="ascii", errors="replace") as f:
    listed = [line.strip() for line in f if line.strip() and not line.startswith("#")]
sets = (("exact calls", exact_calls), (f"call list ({os.path.basename(call_list)})", listed))

with tempfile.TemporaryDirectory() as work:
    before_table = os.path.join(work, "DXCC22.db")
    shutil.copy(table, before_table)
    with sqlite3.connect(before_table) as db:
        db.execute("DROP TABLE IF EXISTS ExactCalls")
    results = []
    for name, calls in sets:
        resolved = run("resolve", table, calls)
        now = compare(calls, resolved, run("lookup", table, calls))
        before = compare(calls, resolved, run("lookup", before_table, calls))
        results.append((name, calls, now, before))

print(f"table {table}: {prefixes:,} prefixes, {len(exact_calls):,} exact calls")
print(f"{'':26} {'calls':>8} {'compared':>9} {'agree':>8} {'disagree':>9} {'no row':>7} {'no entity':>10}")
total = collections.Counter()
for name, calls, (counts, apart, _), _ in results:
    other = sum(apart.values())
    total.update(counts)
    total["calls"] += len(calls)
    total["no entity"] += other
    print(f"{name:26} {len(calls):8,} {counts['compared']:9,} {counts['agree']:8,} {counts['disagree']:9,} "
          f"{counts['no row']:7,} {other:10,}")
print(f"{'total':26} {total['calls']:8,} {total['compared']:9,} {total['agree']:8,} {total['disagree']:9,} "
      f"{total['no row']:7,} {total['no entity']:10,}")
for name, _, (counts, _, _), (before, _, _) in results:
    print(f"before, {name}: {before['agree']:,} of {before['compared']:,} agreed "
          f"({before['disagree']:,} disagreed, {before['disagree, not found']:,} of them not found; now {counts['agree']:,} of {counts['compared']:,})")

print("\ncalls resolve gives no entity, and what lookup said (now; before):")
for name, _, (_, apart, _), (_, apart_before, _) in results:
    for key in sorted(set(apart) | set(apart_before)):
        print(f"  {name}: resolve {key[0]}, lookup {key[1]}: {apart[key]:,}; {apart_before[key]:,}")

print(f"\ndisagreements (up to {EXAMPLES} of each set):")
for name, _, (_, _, examples), _ in results:
    for example in examples:
        print(f"  {name}: {example}")
    if not examples:
        print(f"  {name}: none")
