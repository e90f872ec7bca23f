#!/usr/bin/python3
"""Writes the glyph-name lists the program carries.

glyphlist.dat: the Adobe Glyph List For New Fonts, as shipped by fontTools, in the
program's list format: three "#" lines, then one "%.4X;name" line per entry in
ascending code-point order (entries of one code point keep the order of the list).

glyphnameslegacy.dat: "new;old" lines. The old names are the alternative names the
full Adobe Glyph List gives a character that the list for new fonts names
differently (Cdot -> Cdotaccent, Ohm -> Omega, afii08941 -> lira ...).

glyphnames_data.cpp: both files inside the program as the stored values of the
components that carry them ("qzkRIAGLFN" and "riLegacyGlyphNames"): a length byte,
a 63-character banner naming the maker, then the file's bytes unchanged.

Usage: glyphnames_gen.py OUTDIR
"""
import os
import sys

from fontTools import agl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chardata_gen import banner, carried_values_cpp, write_if_changed  # noqa: E402  the carried-value layout

HEADER = [
    "# Unicode - Postscript Name mapping",
    "# Based on Adobe Glyph List For New Fonts v1.1 located at",
    "# https://github.com/adobe-type-tools/agl-aglfn",
]


def entries(text):
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        yield line.split(";")


def glyph_list():
    rows = [(int(f[0], 16), f[1]) for f in entries(agl._aglfnText)]
    rows.sort(key=lambda r: r[0])  # stable: equal code points keep list order
    return "".join(line + "\r\n" for line in HEADER + ["%04X;%s" % r for r in rows])


def legacy_list():
    new_names = {}
    for f in entries(agl._aglfnText):
        new_names.setdefault(int(f[0], 16), f[1])
    known = {f[1] for f in entries(agl._aglfnText)}
    lines = ["# Glyph names of the older naming generation: new name;old name",
             "# Taken from the alternative names of the Adobe Glyph List"]
    seen = set()
    for name, uv in entries(agl._aglText):
        if " " in uv or name in known or name in seen:
            continue
        cp = int(uv, 16)
        if cp in new_names:
            seen.add(name)
            lines.append("%s;%s" % (new_names[cp], name))
    return "".join(line + "\r\n" for line in lines)


def stored_value(data):
    return banner("QzkResourceInline") + data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    glyphlist = glyph_list().encode("ascii")
    legacy = legacy_list().encode("ascii")
    write_if_changed(os.path.join(out, "glyphlist.dat"), glyphlist)
    write_if_changed(os.path.join(out, "glyphnameslegacy.dat"), legacy)
    cpp = carried_values_cpp("glyphnames_gen.py", "kGlyphNameValues",
                             [("qzkRIAGLFN", stored_value(glyphlist)),
                              ("riLegacyGlyphNames", stored_value(legacy))])
    write_if_changed(os.path.join(out, "glyphnames_data.cpp"), cpp.encode("ascii"))


if __name__ == "__main__":
    main()
