#!/usr/bin/env python3
"""Checks the folder layering and the file-name style of the source tree.

Folders are layers: a file may include its own folder and the folders below it,
never one above. The order here is the one the README's layout table gives.
Every source, header, test and benchmark file name is lower_snake_case.
Exits 1 and lists each offence when there is one.
"""
import pathlib
import re
import sys

LAYERS = [
    "platform", "foundation", "fontdata", "geometry", "designspace", "glyph",
    "variations", "font", "tables", "layout", "lookups", "layoutio", "io",
    "generator", "app",
]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
NAME = re.compile(r"^[a-z0-9_]+\.(h|cpp)$")


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    problems = []
    for folder in LAYERS:
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for target in INCLUDE.findall(text):
                if target in RANK and RANK[target] > RANK[folder]:
                    problems.append(f"{path.relative_to(root)}: includes {target}/, a layer above {folder}/")
    for sub in LAYERS + ["tests", "bench", "fuzz"]:
        for path in sorted((root / sub).rglob("*")):
            if path.suffix in (".h", ".cpp") and "fixtures" not in path.parts and not NAME.match(path.name):
                problems.append(f"{path.relative_to(root)}: file name is not lower_snake_case")
    for line in problems:
        print(line)
    if problems:
        print(f"layering check: {len(problems)} problem(s); folder order: {' < '.join(LAYERS)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
