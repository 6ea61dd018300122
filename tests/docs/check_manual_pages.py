#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs the build into a temporary prefix and checks the manual pages there.

Both pages format without a warning, as groff and man (run the way lintian runs it) see them, at
the usual and a wide terminal; lexgrog finds the NAME line that whatis and apropos show; no
option is written with a hyphen that a terminal turns into a dash; the footer names the version
that prefixbook-cli --version prints. prefixbook-cli(1) cannot drift from the program: each
synopsis line is the usage line of that command's --help, and every command, every option and
every exit code that prefixbook-cli --help and the commands' --help print has its entry, each
option's naming the commands that take it.

    check_manual_pages.py <build folder>
"""
import os
import re
import subprocess
import sys
import tempfile

failures = []


def fail(message):
    failures.append(message)


def run(command, **environment):
    env = dict(os.environ, LC_ALL="C.UTF-8", **environment)
    return subprocess.run(command, capture_output=True, text=True, env=env)


def words(text):
    return " ".join(text.split())


def check_formatting(page, name, version):
    # groff on a terminal (the pages name the window's Russian captions, which PostScript fonts
    # lack), then lintian's own command: man's warnings, wide and at an ordinary terminal's width.
    checks = [(["groff", "-man", "-ww", "-z", "-Tutf8", page], {})] + [
        (["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], {"MANWIDTH": width, "MANROFFSEQ": ""})
        for width in ("120", "80")]
    for command, environment in checks:
        result = run(command, **environment)
        if result.returncode != 0 or result.stderr.strip():
            fail(f"{' '.join(command)} {environment or ''} warns:\n{result.stderr}")

    whatis = run(["lexgrog", page])
    if whatis.returncode != 0 or not re.fullmatch(rf'[^:]+: "{re.escape(name)} - \S.*"\n', whatis.stdout):
        fail(f"lexgrog finds no NAME line for {name}: {whatis.stdout}{whatis.stderr}")

    with open(page, encoding="ascii") as source:  # escapes keep the source ASCII for every device
        lines = source.read().splitlines()
    header = next((line for line in lines if line.startswith(".TH ")), "")
    if header.split()[1:3] != [name.upper(), "1"]:
        fail(f"{name}: the title line is '{header}', not {name.upper()} in section 1")
    for number, line in enumerate(lines, 1):
        if line.startswith('.\\"'):
            continue
        # A '-' that starts a word is an option's minus, which must be written \-.
        if re.search(r"(?<![\\\w])-", line):
            fail(f"{name}, line {number}: a hyphen used as a minus sign: {line}")

    text = rendered(page)
    if not re.search(rf"^prefixbook {re.escape(version)}\s", text.splitlines()[-1]):
        fail(f"{name}: the footer '{text.splitlines()[-1].strip()}' does not name prefixbook {version}")


def rendered(page):
    """The page as plain text, one line a paragraph: no fonts, no hyphenation, no line breaks."""
    result = run(["groff", "-man", "-Tutf8", "-rLL=400n", "-rHY=0", "-P-cbou", page])
    return result.stdout.replace("\u2010", "-").replace("\u2212", "-")


def sections(text):
    """The page's sections by heading, each a list of its lines."""
    found, current = {}, None
    for line in text.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]*", line):
            current = found.setdefault(line, [])
        elif current is not None:
            current.append(line)
    return found


def check_against_help(page, cli):
    def help_of(*arguments):
        result = run([cli, *arguments, "--help"])
        if result.returncode != 0:
            sys.exit(f"FAIL: {cli} {' '.join(arguments)} --help ended with {result.returncode}")
        return result.stdout

    def usage(text):  # the usage lines, continuation lines joined, "Usage: " dropped
        block = text.split("\n\n", 1)[0].replace("Usage:", "", 1)
        return [words(entry) for entry in re.split(r"\n(?=\s*prefixbook-cli )", block)]

    def options(text):  # "--name VALUE" of each entry of the Options list
        listed = text.split("\nOptions:\n", 1)[1]
        return [m.group(1) for m in re.finditer(r"^  (--\S+(?: [^\s-]\S*)?)(?:  |$)", listed, re.M)]

    def exit_codes(text):  # the codes each "exit code ..." phrase names, up to its full stop
        return {code for phrase in re.findall(r"[Ee]xit code ([^.)]*)", text)
                for code in re.findall(r"\b\d\b", phrase)}

    main_help = help_of()
    page_sections = sections(rendered(page))
    synopsis = [words(line) for line in page_sections.get("SYNOPSIS", []) if line.strip()]
    commands = [line.strip() for line in page_sections.get("COMMANDS", []) if re.fullmatch(r"   \S+", line)]
    # Each entry of OPTIONS: its heading ("--table TABLE") and the commands its text begins with,
    # "(update, lookup, resolve, adif)"; none for the options of the program itself.
    option_lines = page_sections.get("OPTIONS", [])
    option_items = [line.strip() for line in option_lines if re.match(r"       --", line)]
    takers = {}
    for heading, text in zip(option_lines, option_lines[1:]):
        if re.match(r"       --", heading):
            listed = re.match(r"\s*\(([a-z, ]+)\)", text)
            takers[heading.strip()] = set(listed.group(1).split(", ")) if listed else set()
    exit_items = {m.group(1) for line in page_sections.get("EXIT STATUS", [])
                  if (m := re.match(r"       (\d+)\s", line))}

    if synopsis != usage(main_help):
        fail("the SYNOPSIS is not the usage of prefixbook-cli --help:\n  page: "
             + "\n        ".join(synopsis) + "\n  help: " + "\n        ".join(usage(main_help)))
    every_help = main_help
    every_option = set(options(main_help))
    taken_by = {}  # option: the commands whose --help lists it
    for name in re.findall(r"^(?:Usage:)?\s+prefixbook-cli (\w+)", main_help, re.M):
        command_help = help_of(name)
        every_help += command_help
        every_option |= set(options(command_help))
        for option in options(command_help):
            taken_by.setdefault(option, set()).add(name)
        if name not in commands:
            fail(f"COMMANDS has no entry for {name}")
        if usage(command_help)[0] not in synopsis:
            fail(f"no SYNOPSIS line is the usage of {name} --help: {usage(command_help)[0]}")
    for option in sorted(every_option):
        entry = next((item for item in option_items if item == option or item.startswith(option + ",")), None)
        if entry is None:
            fail(f"OPTIONS has no entry '{option}'")
        # --help is every command's; the others say which commands take them.
        elif option != "--help" and takers[entry] != taken_by.get(option, set()):
            fail(f"OPTIONS gives '{option}' to {sorted(takers[entry]) or 'no command'}, "
                 f"the help to {sorted(taken_by.get(option, set())) or 'no command'}")
    for code in sorted(exit_codes(every_help) - exit_items):
        fail(f"EXIT STATUS has no entry for exit code {code}")
    print(f"prefixbook-cli(1) held to the help: {len(commands)} commands, {len(option_items)} options, exit codes "
          f"{', '.join(sorted(exit_items))}")


def main(build):
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "installed here")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        cli = os.path.join(prefix, "bin", "prefixbook-cli")
        version = run([cli, "--version"]).stdout.split()[-1]
        for name in ("prefixbook", "prefixbook-cli"):
            page = os.path.join(prefix, "share", "man", "man1", f"{name}.1")
            if not os.path.isfile(page):
                fail(f"no {page}")
                continue
            check_formatting(page, name, version)
        if os.path.isfile(os.path.join(prefix, "share", "man", "man1", "prefixbook-cli.1")):
            check_against_help(os.path.join(prefix, "share", "man", "man1", "prefixbook-cli.1"), cli)
    for message in failures:
        print(f"FAIL: {message}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print("both manual pages format without a warning")


if __name__ == "__main__":
    main(sys.argv[1])
