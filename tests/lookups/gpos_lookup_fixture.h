#pragma once
// What the tests of the positioning lookups share: a font document with named glyphs
// and its layout model, feaLib to build reference subtables, and fontTools to decompile
// and describe the subtables we write (glyph by glyph, so two encodings of one meaning
// read the same).

#include <QString>
#include <QStringList>

#include <memory>

#include "layout/layout_test_font.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "lookups/table_optimizer.h"
#include "support/python_reference.h"

namespace vellumite::testing {

// The glyph names of a test font, comma separated, in glyph order.
inline QString GlyphOrder(TLayoutTestFont& aFont)
{
    QStringList names;
    for (const TGlyphContainer* g : aFont.Font()) names << g->Name();
    return names.join(',');
}

// fontTools' side: "build" reads feature code on stdin and prints "type hex" for every
// subtable feaLib makes (extension subtables unwrapped); "dump" decompiles one subtable
// of a GPOS lookup type and describes it.
inline const char* kGposPython = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables as ot
from fontTools.ttLib.tables.otBase import OTTableReader, OTTableWriter
mode, glyphs = sys.argv[1], sys.argv[2].split(',')
font = TTFont()
font.setGlyphOrder(glyphs)

def val(v):
    if v is None: return '-'
    out = []
    for k in ('XPlacement','YPlacement','XAdvance','YAdvance','XPlaDevice','YPlaDevice','XAdvDevice','YAdvDevice'):
        x = getattr(v, k, None)
        if x is None or x == 0: continue
        if hasattr(x, 'DeltaFormat'): x = 'var%d.%d' % (x.StartSize, x.EndSize)
        out.append('%s=%s' % (k, x))
    return ','.join(out) or '0'

def anchor(a):
    if a is None: return 'NULL'
    s = '(%d,%d)' % (a.XCoordinate, a.YCoordinate)
    if a.Format == 3:
        for d in (a.XDeviceTable, a.YDeviceTable):
            s += '' if d is None else 'var%d.%d' % (d.StartSize, d.EndSize)
    return s

def dump(t, st):
    lines = []
    if t == 1:
        glyphs = st.Coverage.glyphs
        values = [st.Value] * len(glyphs) if st.Format == 1 else st.Value
        lines = ['%s:%s' % (g, val(v)) for g, v in zip(glyphs, values)]
    elif t == 3:
        for g, r in zip(st.Coverage.glyphs, st.EntryExitRecord):
            lines.append('%s:entry%s exit%s' % (g, anchor(r.EntryAnchor), anchor(r.ExitAnchor)))
    elif t in (4, 5, 6):
        marks = st.MarkCoverage.glyphs
        for g, r in zip(marks, st.MarkArray.MarkRecord):
            lines.append('mark %s:%d%s' % (g, r.Class, anchor(r.MarkAnchor)))
        if t == 4:
            for g, r in zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord):
                lines.append('base %s:%s' % (g, ' '.join(anchor(a) for a in r.BaseAnchor)))
        elif t == 6:
            for g, r in zip(st.Mark2Coverage.glyphs, st.Mark2Array.Mark2Record):
                lines.append('mark2 %s:%s' % (g, ' '.join(anchor(a) for a in r.Mark2Anchor)))
        else:
            for g, r in zip(st.LigatureCoverage.glyphs, st.LigatureArray.LigatureAttach):
                comps = ['/'.join(anchor(a) for a in c.LigatureAnchor) for c in r.ComponentRecord]
                lines.append('lig %s:%s' % (g, ' '.join(comps)))
    return sorted(lines)

if mode == 'build':
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    addOpenTypeFeaturesFromString(font, sys.stdin.read())
    import struct
    for lk in font['GPOS'].table.LookupList.Lookup:
        w = OTTableWriter(tableTag='GPOS')
        lk.compile(w, font)
        data = w.getAllData()
        t, count = struct.unpack('>H', data[0:2])[0], struct.unpack('>H', data[4:6])[0]
        for i in range(count):
            at = struct.unpack('>H', data[6 + 2 * i:8 + 2 * i])[0]
            st, kind = data[at:], t
            if t == 9:
                kind, off = struct.unpack('>HL', st[2:8])
                st = st[off:]
            print(kind, st.hex())
else:
    t, data = int(sys.argv[3]), bytes.fromhex(sys.argv[4])
    st = ot.lookupTypes['GPOS'][t]()
    st.decompile(OTTableReader(data, tableTag='GPOS'), font)
    print('format %d' % st.Format)
    print('\n'.join(dump(t, st)))
)PY";

struct TBuiltSubtable {
    int Type = 0;
    QByteArray Bytes;
};

// The subtables feaLib makes of the feature code, over the font's glyphs.
inline std::vector<TBuiltSubtable> FeaSubtables(TLayoutTestFont& aFont, const QString& aFea)
{
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython),
                                            {QStringLiteral("build"), GlyphOrder(aFont)}, aFea.toUtf8());
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    std::vector<TBuiltSubtable> result;
    for (const QByteArray& line : run.Output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 2) continue;
        result.push_back({parts[0].toInt(), QByteArray::fromHex(parts[1])});
    }
    return result;
}

// fontTools' description of a subtable of the lookup type: "format n" and a sorted line
// per glyph.
inline QString DumpSubtable(TLayoutTestFont& aFont, int aType, const QByteArray& aBytes)
{
    const TPythonRun run = RunPythonProgram(
        QString::fromLatin1(kGposPython),
        {QStringLiteral("dump"), GlyphOrder(aFont), QString::number(aType), QString::fromLatin1(aBytes.toHex())});
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// The description without its format line.
inline QString DumpContent(TLayoutTestFont& aFont, int aType, const QByteArray& aBytes)
{
    QString dump = DumpSubtable(aFont, aType, aBytes);
    return dump.mid(dump.indexOf('\n') + 1);
}

// A new lookup of the kind in the font's model, with one subtable.
template <class TLookup, class TSub> TSub* NewSubtable(TLayoutTestFont& aFont, TLookupKind aKind, TLookup*& aLookup)
{
    aLookup = dynamic_cast<TLookup*>(aFont.Set().AddLookup(aKind));
    EXPECT_NE(aLookup, nullptr);
    return static_cast<TSub*>(aLookup->AddSubTable());
}

// The subtable read from bytes: the stream stands behind the format word.
template <class TSub> void ReadSubtable(TSub& aSub, const QByteArray& aBytes)
{
    TOpenTypeFeatureFontStream stream;
    stream.Write(aBytes.constData(), aBytes.size());
    stream.SetPosition(2);
    aSub.LoadFromFontStream(stream);
}

// The subtable written alone, its tables placed after it.
template <class TSub> QByteArray WriteSubtable(TSub& aSub)
{
    TOpenTypeFeatureFontStream stream;
    TTableOptimizer optimizer(&stream, 0);
    aSub.SaveToFontStream(stream, &optimizer);
    optimizer.ProcessAll(stream);
    return stream.Bytes();
}

} // namespace vellumite::testing
