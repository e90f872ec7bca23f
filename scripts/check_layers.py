#!/usr/bin/env python3
"""Checks the folder layering and the file-name style of the source tree.

Folders are layers: a file may include its own folder and the folders below it,
never one above. The order here is the one the README's layout table gives.
Every source, header, test and benchmark file name is lower_snake_case.

Inside the folders of the layout model it also counts two kinds of includes that point
back up within a folder:
- include cycles: a source file that includes a header which, itself or through the
  headers it includes, includes the source file's own header (the source's part is then
  both below and above the other);
- back-includes of layout/feature_set.h: the parts the feature set is made of (every
  layout/ header that the feature set's own files include, and the headers those include)
  take what they need from it through their own headers, never through feature_set.h.
The offences of these two kinds the tree held when the check came are listed in
KNOWN_INCLUDE_PROBLEMS; the check counts them, fails on any other, and fails on a listed
one that is gone (take it off the list), so that the list only shrinks.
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
HEADER = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[a-z0-9_]+\.h)"', re.M)
# The folders whose include structure is checked for cycles.
CYCLE_FOLDERS = ("layout", "lookups")
FEATURE_SET = "layout/feature_set.h"
# The feature set's own files: its header and the sources that implement it.
FEATURE_SET_FILES = ("layout/feature_set.h", "layout/feature_set.cpp", "layout/feature_set_maintenance.cpp",
                     "layout/feature_set_streams.cpp")
# Include cycles and back-includes of feature_set.h still to mend: the part takes what
# it uses of its owner through feature_set.h.
KNOWN_INCLUDE_PROBLEMS = {
    "layout/glyph_class.cpp: includes layout/glyph_class_reference_list.h",
    "layout/lookup_base.cpp: includes layout/feature_set.h, which includes",
    "layout/lookup_subtables.cpp: includes layout/lookup_base.h",
    "layout/feature_set_optimizer.cpp: includes layout/feature_set.h, the feature set",
    "layout/feature_variations.cpp: includes layout/feature_set.h, the feature set",
    "layout/glyph_class_list.cpp: includes layout/feature_set.h, the feature set",
    "layout/lookup_base.cpp: includes layout/feature_set.h, the feature set",
    "layout/lookup_lists.cpp: includes layout/feature_set.h, the feature set",
}


def header_closure(includes, start):
    """Every header start reaches through the headers it includes."""
    seen, stack = set(), [start]
    while stack:
        for target in includes.get(stack.pop(), ()):
            if target not in seen:
                seen.add(target)
                stack.append(target)
    return seen


def include_problems(root):
    includes = {}
    for folder in LAYERS:
        for path in (root / folder).glob("*"):
            if path.suffix in (".h", ".cpp"):
                includes[f"{folder}/{path.name}"] = HEADER.findall(path.read_text(encoding="utf-8", errors="replace"))
    problems = []
    for source in sorted(f for f in includes if f.endswith(".cpp") and f.split("/")[0] in CYCLE_FOLDERS):
        own = source[:-4] + ".h"
        for header in includes[source]:
            if header != own and own in includes and own in header_closure(includes, header):
                problems.append(f"{source}: includes {header}, which includes {own} back (an include cycle)")
    parts = set()
    for name in FEATURE_SET_FILES:
        for header in includes.get(name, ()):
            if header.startswith("layout/") and header != FEATURE_SET:
                parts.add(header)
                parts |= {h for h in header_closure(includes, header) if h.startswith("layout/")}
    for header in sorted(parts):
        source = header[:-2] + ".cpp"
        if FEATURE_SET in includes.get(source, ()):
            problems.append(f"{source}: includes {FEATURE_SET}, the feature set its part {header} belongs to")
    return problems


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
    known_left = 0
    met = set()
    for problem in include_problems(root):
        known = next((k for k in KNOWN_INCLUDE_PROBLEMS if problem.startswith(k)), None)
        if known is None:
            problems.append(problem)
        else:
            met.add(known)
            known_left += 1
    for known in sorted(KNOWN_INCLUDE_PROBLEMS - met):
        problems.append(f"scripts/check_layers.py: '{known}' is mended; take it off KNOWN_INCLUDE_PROBLEMS")
    if known_left:
        print(f"include structure: {known_left} known include cycle(s) and back-include(s) of {FEATURE_SET} left")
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
