/*
 * Hands GPOS subtables as hex to one embedded Python program and takes text or JSON back, so a
 * test compares what fontTools or hb-shape makes of the bytes, not the bytes themselves. The first
 * argument selects the mode, the second is the comma separated glyph order, and the larger jobs
 * travel as JSON on standard input. Reference subtables come from feature code or a font file;
 * ours come from reading bytes into a model subtable and writing it again through a memory stream.
 * A run that fails is recorded as a failed expectation and the helper still returns what it has,
 * so callers must also check for missing results.
 */
#pragma once
// What the tests of the positioning lookups share: a font document with named glyphs
// and its layout model, feaLib to build reference subtables, and fontTools to decompile
// and describe the subtables we write (glyph by glyph, so two encodings of one meaning
// read the same).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "layout/layout_test_font.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "lookups/lookup_classes.h"
#include "lookups/table_optimizer.h"
#include "support/python_reference.h"

namespace vellumite::testing {

// The lookup classes by name, for the feature set's AddLookup and GetGPOSLookupType.
inline const bool kLookupClassesRegistered = (RegisterLookupClasses(), true);

// The glyph names of a test font, comma separated, in glyph order.
inline QString GlyphOrder(TLayoutTestFont& aFont)
{
    // Python takes a name's position in this list as its glyph id, so the names must keep the
    // font's own order or the ids in the subtable bytes would mean other glyphs.
    QStringList names;
    for (const TGlyphContainer* g : aFont.Font()) names << g->Name();
    // The other side splits at the commas, so no name may contain one: "a,b" at position 3 would
    // become glyphs 3 and 4 and move all later ids up by one.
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

def pairvals(r):
    return tuple(val(getattr(r, n, None)) if getattr(r, n, None) is not None else '0' for n in ('Value1', 'Value2'))

def pairs(st):
    # Every glyph pair of a PairPos subtable: format 1 as listed, format 2 every cell that
    # is not zero, class 0 of the second glyphs standing for every glyph of the font.
    out = []
    if st.Format == 1:
        for g, ps in zip(st.Coverage.glyphs, st.PairSet):
            for r in ps.PairValueRecord:
                out.append((g, r.SecondGlyph) + pairvals(r))
        return out
    c1 = st.ClassDef1.classDefs if st.ClassDef1 else {}
    c2 = st.ClassDef2.classDefs if st.ClassDef2 else {}
    order = font.getGlyphOrder()
    for g in st.Coverage.glyphs:
        row = st.Class1Record[c1.get(g, 0)]
        seconds = order if pairvals(row.Class2Record[0]) != ('0', '0') else list(c2.keys())
        for g2 in seconds:
            v = pairvals(row.Class2Record[c2.get(g2, 0)])
            if v != ('0', '0'): out.append((g, g2) + v)
    return out

def dump(t, st):
    lines = []
    if t == 1:
        glyphs = st.Coverage.glyphs
        values = [st.Value] * len(glyphs) if st.Format == 1 else st.Value
        lines = ['%s:%s' % (g, val(v)) for g, v in zip(glyphs, values)]
    elif t == 2:
        lines = ['%s %s:%s %s' % k for k in pairs(st)]
    elif t == 3:
        for g, r in zip(st.Coverage.glyphs, st.EntryExitRecord):
            lines.append('%s:entry%s exit%s' % (g, anchor(r.EntryAnchor), anchor(r.ExitAnchor)))
    elif t in (4, 5, 6):
        marks, records = ((st.Mark1Coverage.glyphs, st.Mark1Array.MarkRecord) if t == 6
                          else (st.MarkCoverage.glyphs, st.MarkArray.MarkRecord))
        for g, r in zip(marks, records):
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

def subtables(lk):
    import struct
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
        yield kind, st

if mode == 'build':
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    addOpenTypeFeaturesFromString(font, sys.stdin.read())
    for lk in font['GPOS'].table.LookupList.Lookup:
        for kind, st in subtables(lk):
            print(kind, st.hex())
elif mode == 'extract':
    import json
    path, kinds = sys.argv[3], [int(k) for k in sys.argv[4].split(',')]
    font = TTFont(path)
    out = []
    for lk in font['GPOS'].table.LookupList.Lookup:
        for kind, st in subtables(lk):
            if kind in kinds: out.append([kind, st.hex()])
    job = {'glyphs': font.getGlyphOrder(), 'subtables': out, 'axes': [], 'gdef': ''}
    if 'fvar' in font:
        job['axes'] = [[a.axisTag, a.minValue, a.defaultValue, a.maxValue] for a in font['fvar'].axes]
    if 'GDEF' in font:
        job['gdef'] = font.reader['GDEF'].hex()
    print(json.dumps(job))
elif mode == 'dumps':
    import json
    job = json.loads(sys.stdin.read())
    font.setGlyphOrder(job['glyphs'])
    for t, data in job['subtables']:
        st = ot.lookupTypes['GPOS'][t]()
        st.decompile(OTTableReader(bytes.fromhex(data), tableTag='GPOS'), font)
        print('format %d' % st.Format)
        print('\n'.join(dump(t, st)))
        print('=====')
elif mode == 'kerning':
    # The pairs a shaper applies with the PairPos subtables of one lookup, in order: a
    # format-1 subtable applies to the pairs it lists, a format-2 subtable to every pair
    # whose first glyph it covers, and the first subtable that applies wins.
    import json
    job = json.loads(sys.stdin.read())
    font.setGlyphOrder(job['glyphs'])
    decided, claimed, lines = set(), set(), []
    for data in job['subtables']:
        st = ot.lookupTypes['GPOS'][2]()
        st.decompile(OTTableReader(bytes.fromhex(data), tableTag='GPOS'), font)
        for g, g2, a, b in pairs(st):
            if g in claimed or (g, g2) in decided: continue
            decided.add((g, g2))
            if (a, b) != ('0', '0'): lines.append('%s %s:%s %s' % (g, g2, a, b))
        if st.Format == 2: claimed.update(st.Coverage.glyphs)
    print('\n'.join(sorted(lines)))
elif mode == 'carets':
    # feaLib's GDEF LigCaretList of the feature code on stdin, as hex.
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    addOpenTypeFeaturesFromString(font, sys.stdin.read())
    w = OTTableWriter(tableTag='GDEF')
    font['GDEF'].table.LigCaretList.compile(w, font)
    print(w.getAllData().hex())
elif mode == 'caretdump':
    lcl = ot.LigCaretList()
    lcl.decompile(OTTableReader(bytes.fromhex(sys.argv[3]), tableTag='GDEF'), font)
    for g, lig in zip(lcl.Coverage.glyphs, lcl.LigGlyph):
        carets = []
        for cv in lig.CaretValue:
            s = '%d:%d' % (cv.Format, getattr(cv, 'Coordinate', getattr(cv, 'CaretValuePoint', 0)))
            d = getattr(cv, 'DeviceTable', None)
            if d is not None: s += 'var%d.%d' % (d.StartSize, d.EndSize)
            carets.append(s)
        print('%s %s' % (g, ' '.join(carets)))
elif mode == 'reshape':
    # The font with its subtables of the given types replaced by ours (in the order
    # 'extract' gives them), saved beside the original; hb-shape must give both the
    # same glyphs and positions for every word, in every variation location given.
    import json, os, struct, subprocess, tempfile
    job = json.loads(sys.stdin.read())
    kinds = job['kinds']
    font = TTFont(job['path'])
    ours = iter(job['subtables'])
    for lk in font['GPOS'].table.LookupList.Lookup:
        for i, st in enumerate(lk.SubTable):
            kind, inner = (st.ExtensionLookupType, st.ExtSubTable) if lk.LookupType == 9 else (lk.LookupType, st)
            if kind not in kinds: continue
            new = ot.lookupTypes['GPOS'][kind]()
            new.decompile(OTTableReader(bytes.fromhex(next(ours)), tableTag='GPOS'), font)
            if lk.LookupType == 9: st.ExtSubTable = new
            else: lk.SubTable[i] = new
    if job.get('store'):
        vs = ot.VarStore()
        vs.decompile(OTTableReader(bytes.fromhex(job['store']), tableTag='GDEF'), font)
        font['GDEF'].table.VarStore = vs
    fd, path = tempfile.mkstemp(suffix='.ttf'); os.close(fd)
    try:
        font.save(path)
        if job.get('sanitize'):
            ots = subprocess.run(['ots-sanitize', path], capture_output=True, text=True)
            if ots.returncode != 0: print('ots-sanitize refuses: ' + (ots.stdout + ots.stderr).strip())
        checked, bad = 0, []
        for variations in job.get('variations') or ['']:
            for word in job['words']:
                outs = []
                for p in (job['path'], path):
                    cmd = ['hb-shape', '--no-glyph-names', p, word]
                    if variations: cmd.insert(1, '--variations=' + variations)
                    outs.append(subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.strip())
                checked += 1
                if outs[0] != outs[1]: bad.append('%r %s: %s against %s' % (word, variations, outs[0], outs[1]))
        print('shaped %d' % checked)
        print('\n'.join(bad[:10]))
    finally:
        os.unlink(path)
elif mode == 'varcheck':
    # Both sides' subtables resolved at normalized locations through their own item
    # variation stores; every coordinate and value must agree within one unit.
    import json
    from fontTools.varLib.varStore import VarStoreInstancer
    from fontTools.ttLib.tables._f_v_a_r import Axis
    job = json.loads(sys.stdin.read())
    font.setGlyphOrder(job['glyphs'])
    axes = []
    for tag, lo, de, hi in job['axes']:
        a = Axis(); a.axisTag, a.minValue, a.defaultValue, a.maxValue = tag, lo, de, hi; axes.append(a)
    def store(h):
        vs = ot.VarStore(); vs.decompile(OTTableReader(bytes.fromhex(h), tableTag='GDEF'), font); return vs
    stores = [store(job['original']['store']), store(job['ours']['store'])]
    checked, bad = 0, []
    for loc in job['locations']:
        location = {a.axisTag: v for a, v in zip(axes, loc)}
        inst = [VarStoreInstancer(vs, axes, location) for vs in stores]
        def delta(side, d):
            if d is None or getattr(d, 'DeltaFormat', 0) != 0x8000: return 0
            return inst[side][(d.StartSize << 16) + d.EndSize]
        def resolved(side, t, st):
            out = []
            def anchor(a):
                if a is None: return None
                x, y = a.XCoordinate, a.YCoordinate
                if a.Format == 3: x, y = x + delta(side, a.XDeviceTable), y + delta(side, a.YDeviceTable)
                return (round(x), round(y))
            if t == 1:
                glyphs = st.Coverage.glyphs
                values = [st.Value] * len(glyphs) if st.Format == 1 else st.Value
                for g, v in zip(glyphs, values):
                    row = []
                    for k, d in (('XPlacement','XPlaDevice'),('YPlacement','YPlaDevice'),('XAdvance','XAdvDevice'),('YAdvance','YAdvDevice')):
                        row.append(round(getattr(v, k, 0) + delta(side, getattr(v, d, None))))
                    out.append((g, tuple(row)))
            elif t in (4, 6):
                marks, records = ((st.Mark1Coverage.glyphs, st.Mark1Array.MarkRecord) if t == 6
                                  else (st.MarkCoverage.glyphs, st.MarkArray.MarkRecord))
                for g, r in zip(marks, records):
                    out.append(('mark ' + g, anchor(r.MarkAnchor)))
                if t == 4:
                    for g, r in zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord):
                        out.append(('base ' + g, tuple(anchor(a) for a in r.BaseAnchor)))
                else:
                    for g, r in zip(st.Mark2Coverage.glyphs, st.Mark2Array.Mark2Record):
                        out.append(('mark2 ' + g, tuple(anchor(a) for a in r.Mark2Anchor)))
            return sorted(out, key=lambda e: e[0])
        def close(a, b):
            if isinstance(a, tuple) and isinstance(b, tuple) and len(a) == len(b):
                return all(close(x, y) for x, y in zip(a, b))
            if isinstance(a, int) and isinstance(b, int): return abs(a - b) <= 1
            return a == b
        for (t, h0), (t1, h1) in zip(job['original']['subtables'], job['ours']['subtables']):
            sides = []
            for side, h in ((0, h0), (1, h1)):
                st = ot.lookupTypes['GPOS'][t]()
                st.decompile(OTTableReader(bytes.fromhex(h), tableTag='GPOS'), font)
                sides.append(resolved(side, t, st))
            if len(sides[0]) != len(sides[1]):
                bad.append('type %d: %d entries against %d' % (t, len(sides[0]), len(sides[1]))); continue
            for e0, e1 in zip(*sides):
                checked += 1
                if e0[0] != e1[0] or not close(e0[1], e1[1]): bad.append('%s at %s: %s against %s' % (e0[0], loc, e0[1], e1[1]))
    print('checked %d' % checked)
    print('\n'.join(bad[:20]))
else:
    t, data = int(sys.argv[3]), bytes.fromhex(sys.argv[4])
    st = ot.lookupTypes['GPOS'][t]()
    st.decompile(OTTableReader(data, tableTag='GPOS'), font)
    print('format %d' % st.Format)
    print('\n'.join(dump(t, st)))
)PY";

// Carries subtables in both directions, from fontTools to a test and from our writer to fontTools.
// The bytes mean nothing without the type, because the format word alone does not tell a single
// adjustment from a mark attachment.
struct TBuiltSubtable {
    // For a subtable taken from feature code or a font this is the real lookup type, not 9: the
    // Python side follows the extension record, so a record naming type 4 and offset 8 arrives
    // here as type 4 with bytes starting 8 further on.
    int Type = 0;
    // Starts at the format word. Subtables from feature code or a font run on to the end of their
    // lookup's data, so they can hold bytes of later subtables; offsets count from the start,
    // which makes the tail harmless, but lengths or raw bytes must not be compared.
    QByteArray Bytes;
};

// The subtables feaLib makes of the feature code, over the font's glyphs.
inline std::vector<TBuiltSubtable> FeaSubtables(TLayoutTestFont& aFont, const QString& aFea)
{
    // The feature code may name only glyphs of aFont and must contain positioning rules, because
    // the program reads the GPOS table that feaLib adds to its font and stops when there is none.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython),
                                            {QStringLiteral("build"), GlyphOrder(aFont)}, aFea.toUtf8());
    // An ASSERT would not compile in a function that returns a value, so a failed run goes on from
    // here with whatever output it left, possibly none.
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    std::vector<TBuiltSubtable> result;
    for (const QByteArray& line : run.Output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // The newline after the last subtable leaves an empty piece at the end of the split, which
        // has one part and is dropped here. A line such as "4 0001001a" has two parts and gives
        // type 4 with four bytes.
        if (parts.size() != 2) continue;
        result.push_back({parts[0].toInt(), QByteArray::fromHex(parts[1])});
    }
    return result;
}

// A font's subtables of the GPOS lookup types (extension subtables unwrapped), each
// from its start to the end of its lookup; and the font's glyph names in order.
struct TFontSubtables {
    // The index of a name is its glyph id in the subtables below, so hand this list unchanged to
    // FontWithGlyphs and the dump functions.
    QStringList Glyphs;
    // In the order of the lookup list and, within a lookup, of its subtables. CompareShaping puts
    // replacements back by walking the font the same way, so this order has to survive until then.
    std::vector<TBuiltSubtable> Subtables;
    // fvar's axes as [tag, min, default, max]; the whole GDEF table.
    QJsonArray Axes;
    // Empty when the font has no such table. CompareVariableSubtables wants the item variation
    // store alone, so a caller must cut it out of these bytes first.
    QByteArray GDEF;
};
inline TFontSubtables ExtractSubtables(const QString& aPath, const QString& aTypes)
{
    // The "x" fills the glyph order's place: the program splits that argument before it looks at
    // the mode, and then takes the order from the font file instead. aTypes is a comma separated
    // list of numbers, such as "1,3,4,5,6", and may not be empty, since each piece is converted to
    // an integer.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython),
                                            {QStringLiteral("extract"), QStringLiteral("x"), aPath, aTypes});
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    TFontSubtables result;
    // Output that is not JSON parses to an empty object, so a failed run gives empty lists below
    // and not a crash. A loop over no subtables would pass unnoticed, so a test should assert that
    // there are some.
    const QJsonObject job = QJsonDocument::fromJson(run.Output).object();
    for (const QJsonValue& g : job.value("glyphs").toArray()) result.Glyphs << g.toString();
    for (const QJsonValue& v : job.value("subtables").toArray()) {
        // One entry is a lookup type and the hex of the bytes, for example [4, "0001..."].
        const QJsonArray pair = v.toArray();
        result.Subtables.push_back({pair[0].toInt(), QByteArray::fromHex(pair[1].toString().toLatin1())});
    }
    // Stays empty for a font without variations. The limits are in the axis's own units, while the
    // locations for CompareVariableSubtables are normalized.
    result.Axes = job.value("axes").toArray();
    result.GDEF = QByteArray::fromHex(job.value("gdef").toString().toLatin1());
    return result;
}

// fontTools' verdict on two sides' subtables in variable fonts: each side resolved at
// the normalized locations through its own item variation store, compared within one
// unit. "checked N" and a line per difference.
inline QString CompareVariableSubtables(const QStringList& aGlyphs, const QJsonArray& aAxes,
                                        const QByteArray& aOriginalStore, const std::vector<TBuiltSubtable>& aOriginal,
                                        const QByteArray& aOurStore, const std::vector<TBuiltSubtable>& aOurs,
                                        const QJsonArray& aLocations)
{
    // Packs one side. The store goes with its subtables because a variation index means something
    // only in its own store: outer 1 and inner 5 is looked up as 65541 there, and the same delta
    // may sit at another index on the other side.
    const auto side = [](const QByteArray& aStore, const std::vector<TBuiltSubtable>& aSubtables) {
        QJsonArray subtables;
        for (const TBuiltSubtable& s : aSubtables) subtables.append(QJsonArray{s.Type, QString::fromLatin1(s.Bytes.toHex())});
        return QJsonObject{{"store", QString::fromLatin1(aStore.toHex())}, {"subtables", subtables}};
    };
    // The two subtable lists are paired by position and the original's type is used to decode
    // both, so they must have the same order and length; what one list has beyond the other is not
    // compared. Each location holds one value per axis, in the order of aAxes. Only types 1, 4 and
    // 6 are resolved, and subtables of other types add nothing to the count.
    const QJsonObject job{{"glyphs", QJsonArray::fromStringList(aGlyphs)}, {"axes", aAxes},
                          {"original", side(aOriginalStore, aOriginal)}, {"ours", side(aOurStore, aOurs)},
                          {"locations", aLocations}};
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython), {QStringLiteral("varcheck"), QStringLiteral("x")},
                                            QJsonDocument(job).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    // Trimming removes the blank line printed when there are no differences, so full agreement is
    // exactly "checked N". N counts glyph entries over all locations: 40 entries at 3 locations
    // give "checked 120". At most 20 differences are listed, and rounded coordinates of 100 and
    // 101 still agree while 100 and 102 do not.
    return QString::fromUtf8(run.Output).trimmed();
}

// hb-shape's verdict: the font at aPath and a copy whose subtables of aKinds are ours
// (and, when given, whose GDEF item variation store is aStore) shape every word alike
// at every variation setting. "shaped N" and a line per difference; with aSanitize a
// line first when ots-sanitize refuses the copy.
inline QString CompareShaping(const QString& aPath, const QList<int>& aKinds, const std::vector<QByteArray>& aOurs,
                              const QStringList& aWords, const QStringList& aVariations = {},
                              const QByteArray& aStore = {}, bool aSanitize = false)
{
    // aOurs must hold a replacement for every subtable of aKinds in the font, in the order of
    // ExtractSubtables called with the same types. The program takes the next one at each match
    // without checking what it belongs to, so a missing entry shifts the rest and finally ends the
    // run with an error.
    QJsonArray kinds, ours;
    for (int k : aKinds) kinds.append(k);
    for (const QByteArray& b : aOurs) ours.append(QString::fromLatin1(b.toHex()));
    // Empty optional values switch their step off: without aVariations each word is shaped once at
    // the font's default, and without aStore the copy keeps the GDEF store it had. A new store is
    // needed when our subtables carry variation indexes that were numbered for it.
    const QJsonObject job{{"path", aPath},
                          {"kinds", kinds},
                          {"subtables", ours},
                          {"words", QJsonArray::fromStringList(aWords)},
                          {"variations", QJsonArray::fromStringList(aVariations)},
                          {"store", QString::fromLatin1(aStore.toHex())},
                          {"sanitize", aSanitize}};
    // Needs hb-shape installed, and ots-sanitize too when aSanitize is set. Each word starts two
    // hb-shape processes at each variation setting, one for the original and one for the copy, so
    // long word lists cost time.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython), {QStringLiteral("reshape"), QStringLiteral("x")},
                                            QJsonDocument(job).toJson(QJsonDocument::Compact), 600000);
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    // Success is exactly "shaped N", where N is words times settings: 2 words at 3 settings give
    // "shaped 6". Up to ten differences follow, and a refusal by ots-sanitize comes before the
    // count, so comparing the whole text catches both.
    return QString::fromUtf8(run.Output).trimmed();
}

// Words for shaping checks: combining sequences, Vietnamese, ligatures, Latin text.
inline QStringList ShapingWords()
{
    // Two marks above one letter, such as U+0308 and U+0304 on u, exercise mark-to-mark as well as
    // mark-to-base attachment where the font has no composed glyph to use instead. A word is
    // passed to hb-shape as a plain argument, so none may begin with a hyphen. Callers take the
    // expected count from the size of this list, so words can be added freely.
    return {QString::fromUtf8("a\u0301\u0323"),
            QStringLiteral("a") + QChar(0x301) + QChar(0x323), QStringLiteral("e") + QChar(0x302) + QChar(0x301),
            QStringLiteral("o") + QChar(0x31B) + QChar(0x303), QString::fromUtf8("Vi\u1EC7t Nam"),
            QString::fromUtf8("Tiếng Việt có dấu: những người đẹp"), QString::fromUtf8("ǅ ǈ ĳ ﬁ ﬂ"),
            QStringLiteral("u") + QChar(0x308) + QChar(0x304), QStringLiteral("i") + QChar(0x307) + QChar(0x301),
            QStringLiteral("A") + QChar(0x30A) + QChar(0x301), QStringLiteral("office affine"),
            QString::fromUtf8("Ελληνικά ά ὰ ᾶ"), QString::fromUtf8("Кириллица й ё"), QStringLiteral("The quick brown fox")};
}

// fontTools' verdict on the pair adjustment subtables of one lookup: "first second:value1
// value2" for every glyph pair a shaper would adjust, sorted.
inline QString EffectiveKerning(const QStringList& aGlyphs, const std::vector<QByteArray>& aSubtables)
{
    // Give all pair subtables of the lookup in their order, because an earlier one hides later
    // ones. If format 1 lists A V with -40 and a following format 2 has -20 for it, the result is
    // "A V:XAdvance=-40 0". With the format 2 subtable first, A is taken for every second glyph,
    // even where its value is zero, and the listed pair never counts.
    QJsonArray subtables;
    // The bytes go without a type, since this mode decodes everything as pair adjustment.
    for (const QByteArray& s : aSubtables) subtables.append(QString::fromLatin1(s.toHex()));
    const QJsonObject job{{"glyphs", QJsonArray::fromStringList(aGlyphs)}, {"subtables", subtables}};
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython), {QStringLiteral("kerning"), QStringLiteral("x")},
                                            QJsonDocument(job).toJson(QJsonDocument::Compact), 600000);
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    // Pairs whose values are both zero are left out, so two lookups that differ only in such pairs
    // compare equal, and a lookup that moves nothing gives an empty string.
    return QString::fromUtf8(run.Output).trimmed();
}

// fontTools' descriptions of many subtables at once (see DumpSubtable).
inline QStringList DumpSubtables(const QStringList& aGlyphs, const std::vector<TBuiltSubtable>& aSubtables)
{
    // A single Python run describes the whole list, and the hex goes through standard input, so
    // neither the number nor the size of the subtables is bound by the limit on command line
    // length.
    QJsonArray subtables;
    for (const TBuiltSubtable& s : aSubtables)
        subtables.append(QJsonArray{s.Type, QString::fromLatin1(s.Bytes.toHex())});
    const QJsonObject job{{"glyphs", QJsonArray::fromStringList(aGlyphs)}, {"subtables", subtables}};
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kGposPython), {QStringLiteral("dumps"), QStringLiteral("x")},
                                            QJsonDocument(job).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    // The program ends every description with a separator line, so the split leaves an empty piece
    // after the last one.
    QStringList dumps = QString::fromUtf8(run.Output).split(QStringLiteral("=====\n"));
    // Without this the list would be one longer than aSubtables, and callers pair the two by
    // index. A real description cannot be blank, as it starts with its format line. An empty input
    // also ends here as an empty list.
    if (!dumps.isEmpty() && dumps.last().trimmed().isEmpty()) dumps.removeLast();
    for (QString& d : dumps) d = d.trimmed();
    return dumps;
}

// fontTools' description of a subtable of the lookup type: "format n" and a sorted line
// per glyph.
inline QString DumpSubtable(TLayoutTestFont& aFont, int aType, const QByteArray& aBytes)
{
    // The hex is a command line argument here, which suits the small subtables of a single test;
    // for large or many subtables use DumpSubtables. aFont must be the font whose glyph ids the
    // bytes contain.
    const TPythonRun run = RunPythonProgram(
        QString::fromLatin1(kGposPython),
        {QStringLiteral("dump"), GlyphOrder(aFont), QString::number(aType), QString::fromLatin1(aBytes.toHex())});
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    // A single adjustment may read "format 1" and then "A:XAdvance=10"; a cursive line looks like
    // "a:entry(10,0) exitNULL", where NULL is an absent anchor.
    return QString::fromUtf8(run.Output).trimmed();
}

// The description without its format line.
inline QString DumpContent(TLayoutTestFont& aFont, int aType, const QByteArray& aBytes)
{
    QString dump = DumpSubtable(aFont, aType, aBytes);
    // For "format 1", a newline and "A:XAdvance=10", the newline is at 8 and the text from 9 on
    // remains. A subtable that covers no glyphs has no newline after trimming; indexOf then gives
    // -1 and the format line itself is returned.
    return dump.mid(dump.indexOf('\n') + 1);
}

// A font whose glyphs have these names, unmapped.
inline std::unique_ptr<TLayoutTestFont> FontWithGlyphs(const QStringList& aNames)
{
    // The Latin-1 bytes get a list of their own because the test glyphs are built from pointers
    // into them. A temporary made inside the second loop would be gone before the font is
    // constructed.
    std::vector<QByteArray> names;
    for (const QString& n : aNames) names.push_back(n.toLatin1());
    std::vector<TTestGlyph> glyphs;
    // Glyphs are added in the order of aNames, which lets subtable bytes from a real font keep
    // their glyph ids in this one.
    for (const QByteArray& n : names) glyphs.push_back({n.constData(), -1});
    return std::make_unique<TLayoutTestFont>(glyphs);
}

// A new lookup of the kind in the font's model, with one subtable.
template <class TLookup, class TSub> TSub* NewSubtable(TLayoutTestFont& aFont, TLookupKind aKind, TLookup*& aLookup)
{
    // The cast checks that the class registered for aKind really is TLookup; a mismatch leaves
    // aLookup null, which the expectation reports.
    aLookup = dynamic_cast<TLookup*>(aFont.Set().AddLookup(aKind));
    EXPECT_NE(aLookup, nullptr);
    // This cast is not checked at run time, so TSub must be the subtable class that TLookup
    // creates.
    return static_cast<TSub*>(aLookup->AddSubTable());
}

// The subtable read from bytes: the stream stands at its format word.
template <class TSub> void ReadSubtable(TSub& aSub, const QByteArray& aBytes)
{
    // Writing leaves the stream at its end, so it has to be set back to 0 before loading, or the
    // reader would start behind the last byte. The subtable then begins at position 0, from where
    // its offsets count.
    TOpenTypeFeatureFontStream stream;
    stream.Write(aBytes.constData(), aBytes.size());
    stream.SetPosition(0);
    aSub.LoadFromFontStream(stream);
}

// The subtable written alone, its tables placed after it.
template <class TSub> QByteArray WriteSubtable(TSub& aSub)
{
    // The optimizer works on this same stream, and the order is fixed: the subtable is saved
    // first, then ProcessAll places the tables handed to the optimizer, and only then are the
    // bytes complete. Preparing the lookup is left to the caller; the font round trip calls
    // PrepareForFontSave before it comes here.
    TOpenTypeFeatureFontStream stream;
    TTableOptimizer optimizer(&stream, 0);
    aSub.SaveToFontStream(stream, &optimizer);
    optimizer.ProcessAll(stream);
    return stream.Bytes();
}

} // namespace vellumite::testing
