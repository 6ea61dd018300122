# SPDX-License-Identifier: MIT
"""Watches a file that lives only a moment (SQLite's journal while a table is written): polls PATH as
tightly as it can until STOP exists, then prints the attributes it saw, one distinct
"owner:group mode type" a line (nothing when the file never appeared). Prints "watching" first, once
it polls.

Usage: watch_file.py PATH STOP"""

import grp
import os
import pwd
import stat
import sys

path, stop = sys.argv[1:3]
seen = set()
print("watching", flush=True)
polls = 0
while True:
    polls += 1
    try:
        st = os.lstat(path)
        seen.add((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode), stat.S_ISREG(st.st_mode)))
        present = True
    except FileNotFoundError:
        present = False
    # Looking for the stop file costs a system call: while the watched file is there, seldom.
    if (not present or polls % 1000 == 0) and os.path.exists(stop):
        break
for uid, gid, mode, regular in sorted(seen):
    print("%s:%s %o %s" % (pwd.getpwuid(uid).pw_name, grp.getgrgid(gid).gr_name, mode,
                           "file" if regular else "not-a-file"))
