#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds what a program did, as strace -f recorded it, against the sandbox of a systemd service:
the system calls its SystemCallFilter= lines leave (groups expanded by systemd-analyze), the
address families of RestrictAddressFamilies= for socket() and socketpair(), and, with
MemoryDenyWriteExecute=, no memory made executable and writable at once. Under systemd a call
outside them fails (EPERM with SystemCallErrorNumber=EPERM); this finds such a call on a machine
whose init is not systemd, from a run of the command outside the sandbox.

  sandbox_check.py UNIT TRACE..."""

import re
import subprocess
import sys


def settings(unit):
    found = {}
    for line in open(unit, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith(("#", ";", "[")):
            key, _, value = line.partition("=")
            found.setdefault(key, []).append(value)
    return found


_groups = {}


def expand(entry):
    """The system calls an entry of SystemCallFilter= names: itself, or a group's, nested groups included."""
    if not entry.startswith("@"):
        return {entry}
    if entry not in _groups:
        listing = subprocess.run(["systemd-analyze", "syscall-filter", "--no-pager", entry],
                                 capture_output=True, text=True, check=True).stdout.splitlines()
        calls = set()
        for line in listing[1:]:
            line = line.strip()
            if line and not line.startswith("#"):
                calls |= expand(line)
        _groups[entry] = calls
    return _groups[entry]


def allowed_calls(lines):
    """systemd's reading: the first line, without ~, is the allow list; later lines add to it, or
    with ~ take away from it."""
    allowed = set()
    for value in lines:
        deny = value.startswith("~")
        names = set().union(*(expand(name) for name in value.lstrip("~").split()))
        allowed = allowed - names if deny else allowed | names
    return allowed


CALL = re.compile(r"^(?:\d+\s+)?([a-z_][a-z0-9_]*)\((.*)")


def calls(trace):
    """(name, arguments and result) of every call in an strace -f file."""
    for line in open(trace, encoding="utf-8", errors="replace"):
        match = CALL.match(line)
        if match:
            yield match.group(1), match.group(2)


def main():
    unit, traces = sys.argv[1], sys.argv[2:]
    unit_settings = settings(unit)
    allowed = allowed_calls(unit_settings.get("SystemCallFilter", []))
    families = set(" ".join(unit_settings.get("RestrictAddressFamilies", [])).split())
    no_write_execute = unit_settings.get("MemoryDenyWriteExecute", ["no"])[-1] in ("yes", "true", "1")
    problems = set()
    count = 0
    kinds = set()
    for trace in traces:
        for name, rest in calls(trace):
            count += 1
            kinds.add(name)
            if allowed and name not in allowed:
                problems.add(f"{name}: not allowed by SystemCallFilter")
            if families and name in ("socket", "socketpair"):
                family = rest.split(",")[0].strip()
                if family not in families:
                    problems.add(f"{name}({family}): not in RestrictAddressFamilies")
            if no_write_execute:
                if name in ("mprotect", "pkey_mprotect") and "PROT_EXEC" in rest.split(")")[0]:
                    problems.add(f"{name} with PROT_EXEC: refused by MemoryDenyWriteExecute")
                if name == "mmap" and all(p in rest.split(")")[0] for p in ("PROT_WRITE", "PROT_EXEC")):
                    problems.add("mmap writable and executable: refused by MemoryDenyWriteExecute")
    if count == 0:
        sys.exit(f"no system calls in {' '.join(traces)}")
    if problems:
        sys.exit("outside the sandbox of " + unit + ":\n  " + "\n  ".join(sorted(problems)))
    print(f"{count} system calls of {len(kinds)} kinds, all within the sandbox")


if __name__ == "__main__":
    main()
