# SPDX-License-Identifier: MIT
"""The window as a screen reader sees it: prefixbook on its own X server and accessibility bus,
read and driven through AT-SPI (pyatspi) the way Orca does, with the keys typed on the X server.

Usage: atspi_window.py PREFIXBOOK DXCC22.db"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import desktop_session  # noqa: E402

if __name__ == "__main__" and "--inside" not in sys.argv:
    desktop_session.run_in_session([sys.executable, os.path.abspath(__file__), "--inside", *sys.argv[1:]])

import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

EXECUTABLE, TABLE = [a for a in sys.argv[1:] if a != "--inside"][:2] if __name__ == "__main__" else (None, None)
INSTRUCTION = 'Ввести позывной, или префикс,  нажать  Enter, или кнопку "Найти префикс"'


def pump(seconds=0.0):
    """Delivers the accessibility events that arrived, for at least seconds."""
    deadline = time.monotonic() + seconds
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def wait_for(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pump(0.05)
        value = condition()
        if value:
            return value
    raise AssertionError("timed out waiting for " + what)


def focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


def descendants(root):
    """Every accessible below root, without the cells of a table (the grid has 77,000)."""
    for child in root:
        if child is None:
            continue
        yield child
        if child.getRole() != pyatspi.ROLE_TABLE:
            yield from descendants(child)


class Events:
    """The events of the given kinds that arrive, as (type, role, name, detail1, any_data)."""

    def __init__(self, *kinds):
        self.seen = []
        pyatspi.Registry.registerEventListener(self._record, *kinds)

    def _record(self, event):
        try:
            data = event.any_data if isinstance(event.any_data, (str, int)) else None
            self.seen.append((event.type, event.source.getRole(), event.source.name, event.detail1, data))
        except Exception:  # the source may be gone already
            pass

    def clear(self):
        pump(0.3)
        self.seen.clear()


class WindowThroughAtspi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.events = Events("object:state-changed:focused", "object:state-changed:showing",
                            "object:state-changed:selected")
        cls.program = desktop_session.Program(EXECUTABLE, TABLE, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        cls.program.focus()
        pid = cls.program.process.pid
        cls.app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                         if a is not None and a.get_process_id() == pid), None),
                           "prefixbook on the accessibility bus")
        cls.frame = wait_for(lambda: cls.app[0] if cls.app.childCount else None, "the window")
        cls.grid = wait_for(lambda: next((d for d in descendants(cls.frame) if d.getRole() == pyatspi.ROLE_TABLE),
                                         None), "the grid")
        cls.table = cls.grid.queryTable()
        controls = [d for d in descendants(cls.frame)
                    if d.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_IMAGE)]
        cls.by_name = {c.name: c for c in controls}
        # The callsign field is the layout's first text control (found so even without its name).
        cls.field = next(c for c in controls if c.getRole() == pyatspi.ROLE_TEXT)

    @classmethod
    def tearDownClass(cls):
        cls.program.close()

    def focus_grid(self):
        if not focused(self.grid):
            self.program.keys("ctrl+shift+Tab")  # from the field, the grid is the previous control
            wait_for(lambda: focused(self.grid), "the grid to have the focus")

    def focus_field(self):
        if not focused(self.field):
            self.focus_grid()
            self.program.keys("ctrl+Tab")
            wait_for(lambda: focused(self.field), "the callsign field to have the focus")

    def search(self, callsign):
        self.focus_field()
        self.program.keys("ctrl+a", "BackSpace")
        self.program.type(callsign)
        self.events.clear()
        self.program.keys("Return")

    def current_row(self):
        """The grid's current row: the one whose header names the current record."""
        for row in range(self.table.nRows):
            if self.table.getRowHeader(row).name:
                return row
        return -1

    def row_header_child(self, row):
        """The row's header as the table's child (the table's children go row by row, header first)."""
        return self.grid.getChildAtIndex((row + 1) * (self.table.nColumns + 1))

    def assert_selected_row(self, row):
        """The table reports the current record's row, and only it, as selected; so does its header."""
        self.assertEqual((self.table.nSelectedRows, list(self.table.getSelectedRows())), (1, [row]))
        neighbours = [r for r in (row - 1, row, row + 1) if r >= 0]
        self.assertEqual([r for r in neighbours if self.table.isRowSelected(r)], [row])
        headers = [self.row_header_child(r) for r in neighbours]
        self.assertEqual([h.getRole() for h in headers], [pyatspi.ROLE_TABLE_ROW_HEADER] * len(headers))
        self.assertEqual([r for r, h in zip(neighbours, headers) if h.getState().contains(pyatspi.STATE_SELECTED)],
                         [row])

    def row_header_selections(self):
        """The row headers' selected state as it changed: (the header's name now, selected)."""
        return [(e[2], e[3]) for e in self.events.seen
                if e[0] == "object:state-changed:selected" and e[1] == pyatspi.ROLE_TABLE_ROW_HEADER]

    def assert_selection_moved(self):
        """The row left is unselected and the current record's selected, in that order."""
        wait_for(lambda: len(self.row_header_selections()) >= 2, "the row headers' selected state to change")
        pump(0.3)
        self.assertEqual(self.row_header_selections(), [("", 0), ("Current record", 1)])

    # The tests run in name order; each leaves the focus where the next can start from it.

    def test_1_window_and_controls_have_names(self):
        self.assertEqual(self.frame.getRole(), pyatspi.ROLE_FRAME)
        self.assertEqual(self.frame.name, "Справочник по префиксам.")
        cases = [  # name, role, description
            ("Позывной", pyatspi.ROLE_TEXT, INSTRUCTION),
            ("Файл таблицы префиксов", pyatspi.ROLE_TEXT, ""),
            ("Примечания", pyatspi.ROLE_TEXT, ""),
            ("Логотип справочника по префиксам", pyatspi.ROLE_IMAGE, ""),
            ("Найти префикс", pyatspi.ROLE_PUSH_BUTTON, ""),
        ]
        for name, role, description in cases:
            with self.subTest(name=name):
                self.assertIn(name, self.by_name)
                self.assertEqual(self.by_name[name].getRole(), role)
                self.assertEqual(self.by_name[name].description, description)
        unnamed = [d.getRoleName() for d in descendants(self.frame)
                   if d.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_IMAGE) and not d.name]
        self.assertEqual(unnamed, [])

    def test_2_ctrl_tab_leaves_the_grid_and_cycles_the_window(self):
        wait_for(lambda: focused(self.grid), "the grid to have the focus at start-up")
        self.assert_selected_row(self.current_row())
        # Tab keeps its place in the grid.
        self.program.keys("Tab", "shift+Tab")
        pump(0.5)
        self.assertTrue(focused(self.grid))
        self.program.keys("ctrl+Tab")
        wait_for(lambda: focused(self.field), "Ctrl+Tab to reach the callsign field")
        self.program.keys("ctrl+shift+Tab")
        wait_for(lambda: focused(self.grid), "Ctrl+Shift+Tab to go back to the grid")
        # Ctrl+Tab goes round every control that takes the focus and comes back to the grid.
        candidates = [self.grid] + [c for c in descendants(self.frame) if c.getRole() in
                                    (pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON)
                                    and c.getState().contains(pyatspi.STATE_FOCUSABLE)]
        order = []
        for _ in range(len(candidates) + 1):
            self.program.keys("ctrl+Tab")
            now = wait_for(lambda: next((c for c in candidates if focused(c) and c not in order[-1:]), None),
                           "Ctrl+Tab to move on from %s" % (order[-1].name if order else "the grid"))
            order.append(now)
            if now == self.grid:
                break
        self.assertEqual(order[-1], self.grid)
        names = [c.name for c in order[:-1]]
        self.assertEqual(order[0], self.field)
        for expected in ("Файл таблицы префиксов", "Найти префикс", "Редактировать", "Exit", "Примечания"):
            self.assertIn(expected, names)
        # Ctrl+Shift+Tab walks the same order backwards.
        for previous in reversed(order[:-1]):
            self.program.keys("ctrl+shift+Tab")
            wait_for(lambda: focused(previous), "Ctrl+Shift+Tab to go back to " + previous.name)
        self.focus_grid()

    def test_3_search_keeps_the_focus_and_announces_the_found_record(self):
        cases = [  # callsign, what is announced
            ("dl1abc", "DL, Fed. Rep. of Germany"),
            ("ua3abc", "U, European Russia"),
        ]
        for callsign, announced in cases:
            with self.subTest(callsign=callsign):
                self.search(callsign)
                wait_for(lambda: any(e[0] == "object:state-changed:showing" and e[1] == pyatspi.ROLE_NOTIFICATION
                                     and e[3] == 1 for e in self.events.seen), "the answer's notification")
                pump(0.5)
                notes = [e[2] for e in self.events.seen if e[1] == pyatspi.ROLE_NOTIFICATION]
                self.assertEqual(notes, [announced])
                # No control but the field claims the focus: the next key lands in the field.
                claims = [(e[1], e[2]) for e in self.events.seen
                          if e[0] == "object:state-changed:focused" and e[3] == 1]
                self.assertEqual(claims, [])
                self.assertTrue(focused(self.field))
                # The found record's row is the selected one, and its header says it became selected.
                self.assert_selection_moved()
                self.assert_selected_row(self.current_row())
                self.program.type("/p")
                wait_for(lambda: self.field.queryText().getText(0, -1) == callsign.upper() + "/p",
                         "the typed keys in the field")
        # The grid shows the found record: its row header names it the current record.
        row = self.current_row()
        self.assertEqual(self.table.getAccessibleAt(row, 0).name, "U")
        self.assertEqual(self.table.getRowHeader(row).name, "Current record")
        # Back in the grid, a screen reader is told which cell has the focus: the found record's.
        self.events.clear()
        self.focus_grid()
        wait_for(lambda: any(e[0] == "object:state-changed:focused" and e[3] == 1 and e[1] == pyatspi.ROLE_TABLE_CELL
                             for e in self.events.seen), "a focus event for the grid's current cell")
        pump(0.3)
        claims = [(e[1], e[2]) for e in self.events.seen if e[0] == "object:state-changed:focused" and e[3] == 1]
        # After the grid's own, so that the cell is what a screen reader reads last.
        self.assertEqual(claims[-1], (pyatspi.ROLE_TABLE_CELL, "U"))

    def test_4_row_header_tells_the_record_state(self):
        self.focus_grid()
        self.program.keys("ctrl+Home")
        wait_for(lambda: self.table.getRowHeader(0).name, "the first record to be current")
        self.assertEqual(self.table.getRowHeader(0).name, "Current record")
        self.assertEqual(self.table.getRowHeader(1).name, "")
        self.assert_selected_row(0)
        # Moving the record moves the selected row with it, and no more than the current cell is selected.
        for key, row in (("Down", 1), ("Down", 2), ("Up", 1), ("Up", 0)):
            with self.subTest(key=key, row=row):
                self.events.clear()
                self.program.keys(key)
                wait_for(lambda: self.table.getRowHeader(row).name == "Current record", "row %d to be current" % row)
                self.assert_selection_moved()
                self.assert_selected_row(row)
                selected_cells = [c for c in range(self.table.nColumns)
                                  if self.table.getAccessibleAt(row, c).getState().contains(pyatspi.STATE_SELECTED)]
                self.assertEqual(len(selected_cells), 1)
        self.program.keys("End")  # the last column, the memo's (MEMO), is not editable
        self.program.keys("Home", "Right")
        self.program.type("x")
        wait_for(lambda: self.table.getRowHeader(0).name == "Current record, editing", "the editing state")
        # Ctrl+Tab leaves an open cell too, and the record waits in editing.
        self.program.keys("ctrl+Tab")
        wait_for(lambda: focused(self.field), "Ctrl+Tab to leave the cell being edited")
        self.assertEqual(self.table.getRowHeader(0).name, "Current record, editing")
        self.program.keys("ctrl+shift+Tab")
        wait_for(lambda: focused(self.grid), "the grid again")
        self.program.keys("Escape")
        wait_for(lambda: self.table.getRowHeader(0).name == "Current record", "browsing again")
        self.program.keys("Insert")
        wait_for(lambda: self.table.getRowHeader(0).name == "Current record, inserting", "the inserting state")
        self.assertEqual(self.table.getRowHeader(1).name, "")
        self.assert_selected_row(0)
        self.program.keys("Escape")
        wait_for(lambda: self.table.getRowHeader(0).name == "Current record", "browsing after the insert")
        self.assertEqual(self.table.getAccessibleAt(0, 0).name, "1A")

    def dialog(self):
        return next((a for a in self.app if a is not None and a.getRole() == pyatspi.ROLE_DIALOG), None)

    def check_dialog(self, caption, text):
        dialog = wait_for(self.dialog, "the %s dialog" % caption)
        self.assertEqual(dialog.name, caption)
        texts = [d.name for d in descendants(dialog) if d.getRole() == pyatspi.ROLE_LABEL]
        self.assertIn(text, texts)
        ok = next(d for d in descendants(dialog) if d.getRole() == pyatspi.ROLE_PUSH_BUTTON and d.name == "OK")
        wait_for(lambda: focused(ok), "OK to have the focus")

    def test_5_dialogs_as_before(self):
        self.search("qq")
        self.check_dialog("Error", "Поиск закончен, префикс не обнаружен")
        notes = [e for e in self.events.seen if e[1] == pyatspi.ROLE_NOTIFICATION]
        self.assertEqual(notes, [])
        self.program.keys("Return")
        wait_for(lambda: self.dialog() is None and focused(self.field), "the focus back in the field")
        self.focus_grid()
        self.program.keys("ctrl+Delete")
        self.check_dialog("Confirm", "Delete record?")
        self.program.keys("Escape")
        wait_for(lambda: self.dialog() is None and focused(self.grid), "the focus back in the grid")

    def test_6_exit_through_its_action(self):
        # A screen reader presses the button by its action; the program ends normally.
        self.by_name["Exit"].queryAction().doAction(0)
        self.assertEqual(self.program.exit_code(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
