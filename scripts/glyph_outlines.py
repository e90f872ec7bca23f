#!/usr/bin/python3
"""Prints the outlines of a TrueType font's glyphs, composites decomposed, at the
default instance of a variable font (the outlines the glyf table stores).

Usage: glyph_outlines.py FONT [GLYPHNAME ...]

One glyph per block:
    G <glyph name> <code point in hex, or ->
    C <x> <y> <1 on-curve | 0 off-curve> <x> <y> <on> ...    (one line per contour)
Glyphs without contours are left out.
"""
import sys

from fontTools.ttLib import TTFont


def main():
    font = TTFont(sys.argv[1])
    glyf = font["glyf"]
    codes = {}
    for code, name in font.getBestCmap().items():
        codes.setdefault(name, code)
    names = sys.argv[2:] or font.getGlyphOrder()
    out = []
    for name in names:
        coords, ends, flags = glyf[name].getCoordinates(glyf)
        if not ends:
            continue
        code = codes.get(name)
        out.append("G %s %s" % (name, "%X" % code if code is not None else "-"))
        start = 0
        for end in ends:
            fields = []
            for i in range(start, end + 1):
                x, y = coords[i]
                fields.append("%d %d %d" % (x, y, flags[i] & 1))
            out.append("C " + " ".join(fields))
            start = end + 1
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
