# SPDX-License-Identifier: MIT
"""The installed prefixbook as a user of the computer meets it: started from /usr/bin on a private X
server and accessibility bus (run_under_xvfb.sh, desktop_session), driven and read through AT-SPI
with the pieces of the accessibility test. Run by check_installed.sh as the user it is about.

Usage: installed_window.py reader             as a user outside the group prefixbook: finds a
                                              callsign, sees the shared table's path, cannot edit
       installed_window.py member TEXT      as a member of the group: finds the same callsign,
                                              appends TEXT to its record's note and posts it"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "accessibility"))
import desktop_session  # noqa: E402

if __name__ == "__main__" and "--inside" not in sys.argv:
    desktop_session.run_in_session([sys.executable, os.path.abspath(__file__), "--inside", *sys.argv[1:]])

import pyatspi  # noqa: E402
import atspi_window  # noqa: E402
from atspi_window import Events, descendants, focused, pump, wait_for  # noqa: E402

EXECUTABLE = "/usr/bin/prefixbook"
ARGS = [a for a in sys.argv[1:] if a != "--inside"]
TABLE_SHOWN = "/usr/lib/prefixbook/DXCC22"  # the path field leaves out ".db"
FOUND = ("dl1abc", "DL", "Fed. Rep. of Germany")  # a callsign, its record's prefix and entity


class InstalledProgram(desktop_session.Program):
    """The installed program started where it is, so that it opens the shared table beside it; its
    folder here is only its working directory."""

    def __init__(self, executable):
        self.folder = tempfile.mkdtemp(prefix="prefixbook-installed-")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([executable], env=env, cwd=self.folder)
        self.window = self._window_id()


class InstalledWindow(unittest.TestCase):
    # The accessibility test's ways of moving around the window.
    focus_grid = atspi_window.WindowThroughAtspi.focus_grid
    focus_field = atspi_window.WindowThroughAtspi.focus_field
    search = atspi_window.WindowThroughAtspi.search
    current_row = atspi_window.WindowThroughAtspi.current_row

    def setUp(self):
        self.events = Events("object:state-changed:showing")
        self.program = InstalledProgram(EXECUTABLE)
        self.addCleanup(self.program.close)
        self.program.focus()
        pid = self.program.process.pid
        app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                     if a is not None and a.get_process_id() == pid), None),
                       "prefixbook on the accessibility bus")
        self.frame = wait_for(lambda: app[0] if app.childCount else None, "the window")
        self.grid = wait_for(lambda: next((d for d in descendants(self.frame) if d.getRole() == pyatspi.ROLE_TABLE),
                                          None), "the grid")
        self.table = self.grid.queryTable()
        self.field = next(d for d in descendants(self.frame) if d.getRole() == pyatspi.ROLE_TEXT)

    def control(self, name):
        return wait_for(lambda: next((d for d in descendants(self.frame) if d.name == name), None), name)

    def text_of(self, name):
        return self.control(name).queryText().getText(0, -1)

    def press(self, name):
        self.control(name).queryAction().doAction(0)

    def record_state(self):
        return self.table.getRowHeader(self.current_row()).name

    def find(self, callsign, prefix, country):
        """Searches callsign and checks that the grid's current row is prefix's, in country."""
        self.search(callsign)
        wait_for(lambda: any(e[0] == "object:state-changed:showing" and e[1] == pyatspi.ROLE_NOTIFICATION
                             and e[3] == 1 for e in self.events.seen), "the answer to " + callsign)
        pump(0.3)
        row = self.current_row()
        self.assertEqual((self.table.getAccessibleAt(row, 0).name, self.table.getAccessibleAt(row, 1).name),
                         (prefix, country), "the row found for " + callsign)

    def focus_memo(self):
        """Ctrl+Tab from the grid until the note has the focus."""
        memo = self.control("Примечания")
        self.focus_grid()
        for _ in range(12):
            if focused(memo):
                return memo
            self.program.keys("ctrl+Tab")
            pump(0.3)
        self.fail("Ctrl+Tab never reached the note")

    def exit(self):
        self.press("Exit")
        self.assertEqual(self.program.exit_code(), 0, "prefixbook's exit code")

    def test_reader_finds_and_cannot_edit(self):
        self.find(*FOUND)
        self.assertEqual(self.text_of("Файл таблицы префиксов"), TABLE_SHOWN)

        # The table opened read-only: typing into a cell or Insert opens no record, the navigator
        # offers no change, and the note takes no typing.
        self.focus_grid()
        self.program.keys("Home", "Right")
        self.program.type("x")
        self.program.keys("Insert")
        pump(1.0)
        self.assertEqual(self.record_state(), "Current record")
        self.press("Редактировать")
        wait_for(lambda: self.control("Edit record").getState().contains(pyatspi.STATE_SHOWING), "the navigator")
        enabled = {name: self.control(name).getState().contains(pyatspi.STATE_ENABLED)
                   for name in ("Next record", "Insert record", "Delete record", "Edit record", "Post edit",
                                "Cancel edit")}
        self.assertEqual(enabled, {"Next record": True, "Insert record": False, "Delete record": False,
                                   "Edit record": False, "Post edit": False, "Cancel edit": False})
        memo = self.focus_memo()
        note = memo.queryText().getText(0, -1)
        self.program.keys("ctrl+End")
        self.program.type(" typed")
        pump(1.0)
        self.assertEqual(memo.queryText().getText(0, -1), note)
        self.assertEqual(self.record_state(), "Current record")
        self.exit()

    def test_member_changes_a_note(self):
        text = ARGS[1]
        self.find(*FOUND)
        self.press("Редактировать")
        memo = self.focus_memo()
        note = memo.queryText().getText(0, -1)
        self.program.keys("ctrl+End")
        self.program.type(text)
        wait_for(lambda: self.record_state() == "Current record, editing", "the record in editing")
        self.press("Post edit")
        wait_for(lambda: self.record_state() == "Current record", "the record posted")
        self.assertEqual(memo.queryText().getText(0, -1), note + text)
        self.exit()


if __name__ == "__main__":
    test = {"reader": "test_reader_finds_and_cannot_edit", "member": "test_member_changes_a_note"}[ARGS[0]]
    unittest.main(argv=[sys.argv[0], "-v", "InstalledWindow." + test])
