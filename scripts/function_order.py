#!/usr/bin/env python3
"""Writes the order in which the linker lays out the program's functions
(scripts/function_order.txt), from the functions that the import and export of the
benchmark's fonts run: laid out together, they fill a few pages of the program instead
of touching pages all over it (the kernel maps the pages around each one touched, so
scattered code costs resident memory far beyond its size).

  python3 scripts/function_order.py BUILD_DIR

BUILD_DIR holds an optimised build's bench_import_child; each font is imported and
exported once under callgrind, and every function of the program that ran is listed
once, by its symbol, sorted. Run it again when the road's code has changed much: a
function missing from the list is only laid out with the rest, never wrong.
"""
import os
import re
import subprocess
import sys
import tempfile

FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf",
    "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf",
]


def functions_run(profile, program):
    """The symbols of program's functions that have a cost in a callgrind profile."""
    names = {}
    objects = {}
    current = None
    result = set()
    # Names are compressed: "fn=(12) name" the first time, "fn=(12)" after.
    entry = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    with open(profile, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = entry.match(line.rstrip("\n"))
            if not m:
                continue
            kind, key, name = m.groups()
            table = objects if kind.endswith("ob") else names
            if name:
                table[key] = name.strip()
            if kind == "ob":
                current = objects.get(key)
            elif kind == "fn" and current == program:
                symbol = re.sub(r"'\d+$", "", names[key])  # callgrind's recursion marks
                # Addresses without a symbol and callgrind's own entries ("(below main)")
                # name nothing the linker knows.
                if not symbol.startswith(("0x", "(")):
                    result.add(symbol)
    return result


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.realpath(os.path.join(sys.argv[1], "bench_import_child"))
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    symbols = set()
    with tempfile.TemporaryDirectory() as tmp:
        for font in FONTS:
            if not os.path.exists(font):
                sys.exit(f"missing {font}")
            profile = os.path.join(tmp, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={profile}",
                            program, font, os.path.join(tmp, "out")],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            symbols |= functions_run(profile, program)
    with open(os.path.join(root, "scripts", "function_order.txt"), "w", encoding="utf-8") as f:
        f.writelines(s + "\n" for s in sorted(symbols))
    print(f"{len(symbols)} functions")


if __name__ == "__main__":
    main()
