# SPDX-License-Identifier: MIT
"""A desktop of its own for a test that talks to prefixbook through AT-SPI, on the private X server
it is run on (run_under_xvfb.sh): a private D-Bus session bus with the accessibility bus on it,
and the program in a folder of its own (it edits its table there, never the one in the build)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def run_in_session(argv):
    """Runs this script again with argv inside a private session bus, and exits with its exit code.
    The bus gets the display, so the accessibility bus it starts can use it."""
    env = dict(os.environ, NO_AT_BRIDGE="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    env.pop("WAYLAND_DISPLAY", None)
    home = tempfile.mkdtemp(prefix="prefixbook-a11y-home-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
    try:
        script = ("dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME && exec \"$@\"")
        code = subprocess.call(["dbus-run-session", "--", "sh", "-c", script, "sh", *argv], env=env)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    sys.exit(code)


class Program:
    """prefixbook started from a copy of its folder (executable and table)."""

    def __init__(self, executable, table, extra_env=None):
        self.folder = tempfile.mkdtemp(prefix="prefixbook-a11y-")
        shutil.copy(executable, self.folder)
        shutil.copy(table, self.folder)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.update(extra_env or {})
        self.process = subprocess.Popen([os.path.join(self.folder, os.path.basename(executable))], env=env)
        self.window = self._window_id()

    def _window_id(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            if self.process.poll() is not None:
                raise RuntimeError("prefixbook ended with %d before showing its window" % self.process.returncode)
            time.sleep(0.2)
        raise RuntimeError("prefixbook showed no window in 30 s")

    def focus(self):
        # There is no window manager to give the window the keyboard focus.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)

    def keys(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)

    def exit_code(self, timeout=30):
        """Waits for the program to end by itself; None if it does not."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
