#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs the build into a temporary prefix and checks the AppStream metainfo there: it passes
appstreamcli's validation with its pedantic hints and no issue at all, is named after its id,
launches the installed menu entry, provides the installed programs, shows the screenshot kept in
docs/, and gives the release that prefixbook-cli --version names on the day of the newest entry
of debian/changelog.

    check_metainfo.py <build folder> <source folder>
"""
import email.utils
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def changelog_release(source):
    """The version without the Debian revision and the day of debian/changelog's newest entry."""
    with open(os.path.join(source, "debian", "changelog"), encoding="utf-8") as changelog:
        lines = changelog.read().splitlines()
    version = re.match(r"^prefixbook \(([^)-]+)(-[^)]*)?\) ", lines[0]).group(1)
    trailer = next(line for line in lines if line.startswith(" -- "))
    day = email.utils.parsedate_to_datetime(trailer.split("  ", 1)[1]).date().isoformat()
    return version, day


def main(build, source):
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "installed here")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)

        folder = os.path.join(prefix, "share", "metainfo")
        files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if len(files) != 1 or not files[0].endswith(".metainfo.xml"):
            fail(f"{folder} holds {files}, not one metainfo file")
        path = os.path.join(folder, files[0])

        # Pedantic hints included: the file is held to every rule the validator knows.
        validation = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", "--explain", path],
                                    capture_output=True, text=True)
        report = validation.stdout + validation.stderr
        issues = [line for line in report.splitlines() if re.match(r"^[EWIP]: ", line)]
        if validation.returncode != 0 or issues:
            fail(f"appstreamcli validate --pedantic:\n{report}")
        print(report.strip())

        component = ElementTree.parse(path).getroot()
        component_id = component.findtext("id")
        if files[0] != f"{component_id}.metainfo.xml":
            fail(f"{files[0]} is not named after the id {component_id}")
        if re.search(r"@[A-Z_]+@", ElementTree.tostring(component, encoding="unicode")):
            fail(f"{path} keeps a placeholder the build did not fill in")

        launchable = component.findtext("launchable[@type='desktop-id']")
        if not os.path.isfile(os.path.join(prefix, "share", "applications", launchable)):
            fail(f"the launchable {launchable} is no installed menu entry")
        for binary in component.findall("provides/binary"):
            if not os.access(os.path.join(prefix, "bin", binary.text), os.X_OK):
                fail(f"the provided binary {binary.text} is not installed in bin/")
        if sorted(b.text for b in component.findall("provides/binary")) != ["prefixbook", "prefixbook-cli"]:
            fail("<provides> does not name prefixbook and prefixbook-cli")

        # The screenshot is served from the home page as it lies in the source tree.
        homepage = component.findtext("url[@type='homepage']")
        screenshot = component.findtext("screenshots/screenshot[@type='default']/image")
        if not screenshot.startswith(homepage + "/"):
            fail(f"the screenshot {screenshot} is not served from the home page {homepage}")
        screenshot_file = os.path.join(source, screenshot[len(homepage) + 1:])
        if not os.path.isfile(screenshot_file):
            fail(f"the screenshot {screenshot} is no file of the source tree ({screenshot_file})")
        image = component.find("screenshots/screenshot[@type='default']/image")
        with open(screenshot_file, "rb") as png:  # width and height: big-endian words at bytes 16 and 20
            header = png.read(24)
        size = (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big"))
        if size != (int(image.get("width")), int(image.get("height"))):
            fail(f"the screenshot is {size[0]}x{size[1]}, the metainfo says {image.get('width')}x{image.get('height')}")

        releases = component.findall("releases/release")
        cli = subprocess.run([os.path.join(prefix, "bin", "prefixbook-cli"), "--version"],
                             capture_output=True, text=True, check=True).stdout.split()
        version, day = changelog_release(source)
        if not releases or releases[0].get("version") != cli[-1]:
            fail(f"the newest release is {releases[0].get('version') if releases else None}, "
                 f"prefixbook-cli --version says {' '.join(cli)}")
        if releases[0].get("version") != version or releases[0].get("date") != day:
            fail(f"the release is {releases[0].get('version')} of {releases[0].get('date')}, "
                 f"debian/changelog's newest entry {version} of {day}")
        print(f"metainfo {files[0]} valid; release {version} of {day}, as prefixbook-cli --version says")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
