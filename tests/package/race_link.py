# SPDX-License-Identifier: MIT
"""A member of the group racing whoever makes a file in a folder they may write: the moment a name
matching PATTERN appears in FOLDER (inotify), a symbolic link to TARGET is renamed over it, and
LINK_NAME in FOLDER (when given) is made a link to LINK_TARGET, where a rename that follows it would
move the new file. Prints "watching" once it watches, then a line for each name it replaced, until
STOP exists or SECONDS passed.

Usage: race_link.py FOLDER PATTERN TARGET STOP SECONDS [LINK_NAME LINK_TARGET]"""

import ctypes
import os
import re
import select
import struct
import sys
import time

IN_CREATE = 0x100
IN_MOVED_TO = 0x80
IN_NONBLOCK = 0o4000

folder, pattern, target, stop, seconds = sys.argv[1:6]
link_name, link_target = (sys.argv[6:8] + [None, None])[:2]
pattern = re.compile(pattern)
deadline = time.monotonic() + float(seconds)

libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(IN_NONBLOCK)
if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(folder), IN_CREATE | IN_MOVED_TO) < 0:
    sys.exit("race_link: inotify: %s" % os.strerror(ctypes.get_errno()))
print("watching", flush=True)

planted = os.path.join(folder, ".planted.%d" % os.getpid())
replaced = set()
while time.monotonic() < deadline and not os.path.exists(stop):
    if not select.select([fd], [], [], 0.05)[0]:
        continue
    data = os.read(fd, 65536)
    offset = 0
    while offset < len(data):
        _, _, _, length = struct.unpack_from("iIII", data, offset)
        name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
        offset += 16 + length
        if name in replaced or not pattern.fullmatch(name):
            continue
        try:
            os.symlink(target, planted)
            os.rename(planted, os.path.join(folder, name))
            replaced.add(name)
            print("replaced", name, flush=True)
            if link_name:
                os.symlink(link_target, planted)
                os.rename(planted, os.path.join(folder, link_name))
                print("linked", link_name, flush=True)
        except OSError as error:
            print("missed", name, error, flush=True)
            if os.path.lexists(planted):
                os.unlink(planted)
