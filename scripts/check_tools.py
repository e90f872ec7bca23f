#!/usr/bin/env python3
"""Checks that every program, Python module and system file the tests and benchmarks
use is there, before anything is built.

scripts/test-tools.txt lists each with the Debian package that installs it (and
scripts/deps.sh installs those packages). This check fails at once, naming the missing
package, so a machine without one learns it in a second rather than from a test that
fails an hour later. It also fails when a test or benchmark starts a program or imports
a Python module that the list does not name, so the list cannot fall behind the tests.
Exits 1 and lists each problem when there is one.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIST = ROOT / "scripts" / "test-tools.txt"
PYTHON = "/usr/bin/python3"

# A literal program name given to whatever starts or finds a program.
STARTED = re.compile(
    r'\b(?:start|execute|startDetached|findExecutable|RunTool|RunProgram)\s*\(\s*'
    r'(?:QStringLiteral\()?"([^"\s]+)"')
# A Python import at the start of a line of a script or of a script held in a C++ string.
IMPORTED = re.compile(r'(?:^|\\n|R"[A-Z]*\()[ \t]*(?:from[ \t]+([A-Za-z_]\w*)[\w.]*[ \t]+import|import[ \t]+([A-Za-z_]\w*))',
                      re.M)
# A literal path of a system file: a font, a Unicode data file, a library.
SYSTEM_FILE = re.compile(r'"(/usr/(?:share|lib)/[^"\s]+\.(?:ttf|TTF|otf|t1|pfb|txt|so(?:\.\d+)*))"')
# Modules of this tree's own scripts, found beside them.
OWN_MODULES = {"chardata_gen"}


def read_list():
    entries = []
    for number, line in enumerate(LIST.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) != 3 or fields[0] not in ("program", "python", "file", "optional"):
            sys.exit(f"{LIST.relative_to(ROOT)}:{number}: expected 'program|python|file|optional NAME PACKAGE'")
        entries.append(tuple(fields))
    return entries


def used_by_sources():
    """The programs started, the Python modules imported and the system files named by
    tests, benchmarks and scripts."""
    programs, modules, system_files = {}, {}, {}
    files = []
    for sub in ("tests", "bench", "fuzz", "scripts", "data"):
        for path in sorted((ROOT / sub).rglob("*")):
            if path.suffix in (".cpp", ".h", ".py") and "fixtures" not in path.parts:
                files.append(path)
    for path in files:
        text = path.read_text(encoding="utf-8", errors="replace")
        where = str(path.relative_to(ROOT))
        if path.suffix != ".py":
            for name in STARTED.findall(text):
                programs.setdefault(name, where)
            for name in SYSTEM_FILE.findall(text):
                system_files.setdefault(name, where)
        for a, b in IMPORTED.findall(text):
            modules.setdefault(a or b, where)
    return programs, modules, system_files


def main() -> int:
    entries = read_list()
    listed = {(kind, name) for kind, name, _ in entries}
    problems = []

    programs, modules, system_files = used_by_sources()
    for name, where in sorted(programs.items()):
        # Programs the build makes or a test writes itself are given by path or by a
        # macro, never as a bare literal, so every literal here is a system program.
        if ("program", name) not in listed:
            problems.append(f"{where} runs {name}, which {LIST.relative_to(ROOT)} does not list")
    stdlib = set(sys.stdlib_module_names)
    for name, where in sorted(modules.items()):
        if name in stdlib or name in OWN_MODULES:
            continue
        if ("python", name) not in listed:
            problems.append(f"{where} imports the Python module {name}, which {LIST.relative_to(ROOT)} does not list")

    for name, where in sorted(system_files.items()):
        # A machine that was worked on has files a new one lacks: every system file a
        # test opens is listed with its package, or as optional when the test does
        # without it (a path it expects to be missing, a font it uses where it is there).
        if ("file", name) not in listed and ("optional", name) not in listed:
            problems.append(f"{where} opens {name}, which {LIST.relative_to(ROOT)} does not list")

    missing = {}
    for kind, name, package in entries:
        if kind == "optional":
            continue
        if kind == "program":
            there = shutil.which(name) is not None if "/" not in name else os.access(name, os.X_OK)
        elif kind == "file":
            there = os.path.isfile(name)
        else:
            there = subprocess.run([PYTHON, "-c", f"import {name}"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL).returncode == 0 if os.access(PYTHON, os.X_OK) else False
        if not there:
            what = {"program": "the program", "file": "the file", "python": "the Python module"}[kind]
            missing.setdefault(package, []).append(f"{what} {name}")
    for package, things in sorted(missing.items()):
        problems.append(f"missing {', '.join(things)}: install the Debian package {package} (bash scripts/deps.sh)")

    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
