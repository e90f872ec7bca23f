#pragma once
// A small TrueType font made by fontTools' font builder for the installation and
// hinting tests: ".notdef", "H" and a round "o" of a chosen height, with the family
// and full name the test gives, so it can be told from every font of the system.

#include <QString>
#include <QStringList>

#include "support/python_reference.h"

namespace vellumite::testing {

inline const char* const kProbeFontScript = R"PY(
import math, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
family, full, out, height = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def box(pen, a, b, c, d, outer):
    pts = [(a, b), (a, d), (c, d), (c, b)] if outer else [(a, b), (c, b), (c, d), (a, d)]
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()
def ellipse(pen, cx, cy, rx, ry, outer):
    n = 8
    k = 1 / math.cos(math.pi / n)
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n * (-1 if outer else 1)
        pts.append((round(cx + rx * k * math.cos(a)), round(cy + ry * k * math.sin(a))))
    pen.qCurveTo(*pts, None)
    pen.closePath()
glyphs = {}
pen = TTGlyphPen(None); box(pen, 50, 0, 450, 700, True); box(pen, 100, 50, 400, 650, False)
glyphs[".notdef"] = pen.glyph()
pen = TTGlyphPen(None); box(pen, 60, 0, 140, 700, True); box(pen, 420, 0, 500, 700, True); box(pen, 140, 320, 420, 380, True)
glyphs["H"] = pen.glyph()
pen = TTGlyphPen(None)
ellipse(pen, 280, height / 2, 230, height / 2, True); ellipse(pen, 280, height / 2, 150, height / 2 - 70, False)
glyphs["o"] = pen.glyph()
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder([".notdef", "H", "o"])
fb.setupCharacterMap({ord("H"): "H", ord("o"): "o"})
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({name: (600, 50) for name in glyphs})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": family, "styleName": "Regular", "fullName": full,
                   "psName": full.replace(" ", "-"), "uniqueFontIdentifier": full})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, sxHeight=height)
fb.setupPost()
fb.save(out)
)PY";

// Writes the font to aPath; false (with the reason in aError) when fontTools failed.
inline bool MakeProbeFont(const QString& aPath, const QString& aFamily, const QString& aFullName, int aOHeight,
                          QString& aError) {
    const TPythonRun run = RunPythonProgram(QString::fromUtf8(kProbeFontScript),
                                            {aFamily, aFullName, aPath, QString::number(aOHeight)});
    aError = QString::fromUtf8(run.Errors);
    return run.Ok;
}

} // namespace vellumite::testing
