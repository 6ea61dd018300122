# SPDX-License-Identifier: MIT
"""A blind user's session with Orca itself: Orca runs first (no speech synthesiser is needed, its
debug log keeps every "SPEECH OUTPUT" line), then prefixbook starts without being told to turn on
its accessibility; the user reaches the callsign field with Ctrl+Tab, searches a callsign that is
found and one that is not, and the log must hold what Orca said. Beside a screen reader the user
already runs it skips: it never stops or replaces the user's own.

Usage: orca_session.py PREFIXBOOK DXCC22.db"""

import os
import re
import subprocess
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import desktop_session  # noqa: E402

SKIPPED = 77  # the test's SKIP_RETURN_CODE


def running_screen_readers():
    """The Orca processes this user runs already, found as Orca finds them itself: a second Orca
    refuses to start beside them, and the only way past is to replace the user's screen reader."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return found.stdout.split()


if "--inside" not in sys.argv:
    running = running_screen_readers()
    if running:
        print("SKIP: a screen reader is already running for this user (orca, pid %s); the test needs "
              "an Orca of its own and leaves the user's alone" % ", ".join(running))
        sys.exit(SKIPPED)
    desktop_session.run_in_session([sys.executable, os.path.abspath(__file__), "--inside", *sys.argv[1:]])

EXECUTABLE, TABLE = [a for a in sys.argv[1:] if a != "--inside"][:2]


class OrcaLog:
    """Orca's debug output, read as it is written. Orca writes its debug file through a buffer
    that a plain file fills only now and then; a terminal is written line by line, so the file
    it is given is a pseudo-terminal whose other end this reads."""

    def __init__(self):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        self._slave = slave
        self._text = []
        self._lock = threading.Lock()
        threading.Thread(target=self._drain, daemon=True).start()
        self.read = 0  # lines already matched

    def _drain(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self._text.append(chunk)

    def spoken(self):
        with self._lock:
            text = b"".join(self._text).decode("utf-8", errors="replace")
        return re.findall(r"SPEECH OUTPUT: '(.*?)'", text)

    def wait_for(self, what, pattern, timeout=30):
        """Waits until Orca says a line matching pattern after the lines matched before."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = self.spoken()
            for index in range(self.read, len(lines)):
                if re.search(pattern, lines[index]):
                    self.read = index + 1
                    print("ok: %s: Orca said %r" % (what, lines[index]))
                    return lines[index]
            time.sleep(0.2)
        raise AssertionError("Orca did not say %s (/%s/); it said since the last check:\n  %s"
                             % (what, pattern, "\n  ".join(self.spoken()[self.read:])))

    def since(self, start):
        return self.spoken()[start:]


def main():
    home = os.environ["HOME"]
    log = OrcaLog()
    prefs = os.path.join(home, "orca-prefs")
    os.makedirs(prefs)
    # Nothing tells the program to turn its accessibility on: it finds the running screen reader.
    for switch in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
        os.environ.pop(switch, None)
    orca = subprocess.Popen(["orca", "-u", prefs, "--debug-file", log.path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    failed = 0
    try:
        log.wait_for("that it runs", r"^Screen reader on\.?$", timeout=60)
        program = desktop_session.Program(EXECUTABLE, TABLE)  # started after Orca, no accessibility switch
        program.focus()
        log.wait_for("the window", r"Справочник по префиксам\. frame")
        program.keys("ctrl+Tab")
        log.wait_for("the callsign field after Ctrl+Tab", r"^Позывной text")
        log.wait_for("the field's instruction", r"^Ввести позывной, или префикс")
        program.type("dl1abc")
        program.keys("Return")
        start = log.read
        answer = log.wait_for("the found record", r"^notification DL, Fed\. Rep\. of Germany")
        said = log.since(start)
        # The focus stayed in the field: Orca announced no grid cell or row on the way.
        cells = [line for line in said if "table" in line or "cell" in line]
        if cells:
            raise AssertionError("Orca read the grid after the search: %r" % cells)
        program.keys("ctrl+a", "BackSpace")
        program.type("qq")
        program.keys("Return")
        log.wait_for("the not-found dialog", r"^Error dialog Поиск закончен, префикс не обнаружен")
        log.wait_for("the dialog's button", r"^OK push button")
        program.keys("Return")
        log.wait_for("the field again after OK", r"^Позывной text")
        # Back in the grid the current record is read, not just the table.
        program.keys("ctrl+shift+Tab")
        log.wait_for("the grid on coming back", r"^table with \d+ rows")
        log.wait_for("the current record's prefix after it", r"^DL\.?$")
        log.wait_for("and its entity", r"^Fed\. Rep\. of Germany")
        print("the answer was said as: %r" % answer)
    except AssertionError as error:
        print("FAIL:", error)
        failed = 1
    finally:
        if program:
            program.close()
        orca.terminate()
        try:
            orca.wait(10)
        except subprocess.TimeoutExpired:
            orca.kill()
            orca.wait()
    print("%d passed, %d failed" % (1 - failed, failed))
    sys.exit(failed)


main()
