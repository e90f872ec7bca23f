#pragma once
// fontTools as the judge of substitution subtables: feaLib compiles feature code for a
// font of the given glyph order and hands over the bytes of every subtable (from its
// start to the end of the GSUB table, as the layout reader hands them to a subtable),
// and fontTools decompiles subtable bytes we wrote into a canonical text:
//   type 1: "a>b" per glyph, sorted by glyph id;   type 2: "a>x y" per covered glyph;
//   type 3: "a>x y" (the alternates);              type 4: "f i>f_i" per ligature, in order;
//   type 8: "bt:[..] la:[..]" per context class, then "a>b" per covered glyph.

#include <QString>
#include <QStringList>

#include "support/python_reference.h"

namespace vellumite::testing {

inline const char* kGSUBReferencePython = R"PY(
import sys, io, struct
from fontTools.fontBuilder import FontBuilder
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.otBase import OTTableReader
from fontTools.ttLib.tables import otTables

mode, names = sys.argv[1], sys.argv[2].split()
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({})
fb.setupGlyf({n: TTGlyphPen(None).glyph() for n in names})
fb.setupHorizontalMetrics({n: (500, 0) for n in names})
fb.setupHorizontalHeader()
fb.setupNameTable({"familyName": "T", "styleName": "R"})
fb.setupOS2(); fb.setupPost()
if mode == "subtables":
    addOpenTypeFeaturesFromString(fb.font, sys.argv[3])
buf = io.BytesIO(); fb.save(buf); buf.seek(0)
font = TTFont(buf)
u16 = lambda d, o: struct.unpack(">H", d[o:o + 2])[0]
if mode == "subtables":
    data = font.reader["GSUB"]
    lookups = u16(data, 8)
    for li in range(u16(data, lookups)):
        lo = lookups + u16(data, lookups + 2 + 2 * li)
        for si in range(u16(data, lo + 4)):
            so = lo + u16(data, lo + 6 + 2 * si)
            print(li, u16(data, lo), u16(data, lo + 2), si, data[so:].hex())
    sys.exit(0)
kind, sub = int(sys.argv[3]), bytes.fromhex(sys.argv[4])
cls = {1: otTables.SingleSubst, 2: otTables.MultipleSubst, 3: otTables.AlternateSubst,
       4: otTables.LigatureSubst, 8: otTables.ReverseChainSingleSubst}[kind]
st = cls()
st.decompile(OTTableReader(sub, tableTag="GSUB"), font)
gid = font.getGlyphID
if kind == 1:
    for a, b in sorted(st.mapping.items(), key=lambda p: gid(p[0])): print(a + ">" + b)
elif kind in (2, 3):
    items = st.mapping if kind == 2 else st.alternates
    for a in sorted(items, key=gid): print(a + ">" + " ".join(items[a]))
elif kind == 4:
    for first in sorted(st.ligatures, key=gid):
        for lig in st.ligatures[first]: print(" ".join([first] + lig.Component) + ">" + lig.LigGlyph)
else:
    for c in st.BacktrackCoverage: print("bt:[" + " ".join(c.glyphs) + "]")
    for c in st.LookAheadCoverage: print("la:[" + " ".join(c.glyphs) + "]")
    for a, b in zip(st.Coverage.glyphs, st.Substitute): print(a + ">" + b)
)PY";

struct TFeaSubTable {
    int Lookup;
    int Type;
    int Flags;
    int SubTable;
    QByteArray Bytes;
};

// The subtables feaLib makes of the feature code, in lookup order.
inline std::vector<TFeaSubTable> FeaSubTables(const QStringList& aGlyphs, const QString& aFea) {
    const TPythonRun run =
        RunPythonProgram(QString::fromLatin1(kGSUBReferencePython), {"subtables", aGlyphs.join(' '), aFea});
    if (!run.Ok) ADD_FAILURE() << "fontTools failed: " << run.Errors.toStdString();
    std::vector<TFeaSubTable> result;
    for (const QString& line : QString::fromUtf8(run.Output).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ');
        result.push_back({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), QByteArray::fromHex(f[4].toLatin1())});
    }
    return result;
}

// fontTools' canonical text of a subtable of the lookup type (see above).
inline QString FontToolsDump(const QStringList& aGlyphs, int aType, const QByteArray& aBytes) {
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGSUBReferencePython),
                                            {"decompile", aGlyphs.join(' '), QString::number(aType),
                                             QString::fromLatin1(aBytes.toHex())});
    if (!run.Ok) ADD_FAILURE() << "fontTools failed: " << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

} // namespace vellumite::testing
