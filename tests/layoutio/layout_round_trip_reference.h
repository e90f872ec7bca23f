#pragma once
// For the tests that write a font's layout tables again from the layout model: running
// layout_round_trip with OTS judging its output, fontTools' canonical dump of GSUB, GPOS
// and GDEF's classes, and hb-shape's output, to compare before and after.

#include <algorithm>
#include <string>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/box_font_python.h"
#include "support/python_reference.h"

namespace vellumite::testing {

// The canonical dump: per script, language and feature (the required one marked), the
// feature's lookups by digest, and once per lookup its kind (Extension unwrapped, a plain
// context lookup as a chained one without backtrack and lookahead), flags and rules,
// flattened to glyph level so that the formats chosen do not matter; values and anchors
// with their variation deltas by region. Context rules are glyph sets per position (class
// numbers do not survive a rewrite), rule sets keyed by their first input set with the
// rules in order; nested lookups by their own digest. Then GDEF's glyph classes and mark
// attachment classes over every glyph, and its ligature carets. Anchors show their contour
// points; values, anchors and carets their device tables of hinting deltas.
inline const char* kCanonicalLayout = R"(
import sys, hashlib
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], lazy=False)
order = f.getGlyphOrder()

store = f['GDEF'].table.VarStore if 'GDEF' in f and getattr(f['GDEF'].table, 'VarStore', None) else None

def deltas(dev):
    # A VariationIndex table as its non-zero deltas by region (whatever rows hold them);
    # the index 0xFFFF/0xFFFF stands for none. A device table of hinting deltas as its
    # sizes and deltas; a VariationIndex table without a store as its indexes.
    if dev is None: return ()
    if dev.DeltaFormat in (1, 2, 3): return ('device', dev.StartSize, dev.EndSize, tuple(dev.DeltaValue))
    if dev.DeltaFormat != 0x8000: return ()
    if dev.StartSize == 0xFFFF: return ()  # NO_VARIATION_INDEX
    if store is None: return ('index', dev.StartSize, dev.EndSize)
    data = store.VarData[dev.StartSize]
    regions = [tuple((a.StartCoord, a.PeakCoord, a.EndCoord) for a in store.VarRegionList.Region[r].VarRegionAxis)
               for r in data.VarRegionIndex]
    return tuple(sorted((r, d) for r, d in zip(regions, data.Item[dev.EndSize]) if d))

def anchor(a):
    if a is None: return None
    point = (('point', a.AnchorPoint),) if a.Format == 2 else ()
    return (a.XCoordinate, a.YCoordinate) + point + tuple(d for d in (deltas(getattr(a, 'XDeviceTable', None)), deltas(getattr(a, 'YDeviceTable', None))) if d)

def caret(c):
    # A ligature caret: its x (with its deltas) or the contour point it names.
    if c.Format == 2: return ('point', c.CaretValuePoint)
    return ('x', c.Coordinate) + tuple(d for d in (deltas(getattr(c, 'DeviceTable', None)),) if d)

def value(v):
    if v is None: return ()
    plain = tuple((n, getattr(v, n, 0)) for n in ('XPlacement', 'YPlacement', 'XAdvance', 'YAdvance') if getattr(v, n, 0))
    return plain + tuple((n, deltas(getattr(v, n + 'Device', None))) for n in ('XPla', 'YPla', 'XAdv', 'YAdv')
                         if deltas(getattr(v, n + 'Device', None)))

def gset(glyphs):
    # A glyph set by its size and a digest of its sorted names (short, yet equal only when equal).
    g = sorted(set(glyphs))
    if len(g) <= 3: return tuple(g)
    return (len(g), hashlib.sha1(' '.join(g).encode()).hexdigest()[:12])

def class_members(cd, universe):
    m = cd.classDefs if cd else {}
    out = {}
    for g in universe: out.setdefault(m.get(g, 0), []).append(g)
    return out

def unwrap(tag, l):
    t = l.LookupType
    subs = list(l.SubTable)
    if (tag, t) in (('GSUB', 7), ('GPOS', 9)):
        t = subs[0].ExtensionLookupType if subs else 0
        subs = [s.ExtSubTable for s in subs]
    return t, subs

def context_rules(tag, t, st, nested):
    # Each rule as its backtrack, input and lookahead glyph sets (backtrack closest first)
    # and its nested lookups; rule sets keyed by their first input set, rules in order.
    chain = (tag, t) in (('GSUB', 6), ('GPOS', 8))
    pre = 'Chain' if chain else ''
    name = 'Sub' if tag == 'GSUB' else 'Pos'
    def recs(r):
        lst = getattr(r, name + 'LookupRecord', None) or getattr(r, 'SequenceLookupRecord', None) or []
        return tuple((x.SequenceIndex, nested(x.LookupListIndex)) for x in lst)
    groups = []
    if st.Format == 1:
        sets = getattr(st, pre + name + 'RuleSet')
        for g, rs in zip(st.Coverage.glyphs, sets):
            if rs is None: continue
            rules = []
            for r in getattr(rs, pre + name + 'Rule'):
                bt = tuple(gset([x]) for x in (r.Backtrack if chain else []))
                inp = (gset([g]),) + tuple(gset([x]) for x in r.Input)
                la = tuple(gset([x]) for x in (r.LookAhead if chain else []))
                rules.append((bt, inp, la, recs(r)))
            groups.append((gset([g]), rules))
    elif st.Format == 2:
        cov = st.Coverage.glyphs
        if chain:
            bcd, icd, lcd = st.BacktrackClassDef, st.InputClassDef, st.LookAheadClassDef
        else:
            bcd = lcd = None; icd = st.ClassDef
        bm, im, lm = class_members(bcd, order), class_members(icd, order), class_members(lcd, order)
        firsts = class_members(icd, cov)
        sets = getattr(st, pre + name + 'ClassSet')
        for c, rs in enumerate(sets):
            if rs is None or c not in firsts: continue
            rules = []
            for r in getattr(rs, pre + name + 'ClassRule'):
                bt = tuple(gset(bm.get(x, [])) for x in (r.Backtrack if chain else []))
                inp = (gset(firsts[c]),) + tuple(gset(im.get(x, [])) for x in (r.Input if chain else r.Class))
                la = tuple(gset(lm.get(x, [])) for x in (r.LookAhead if chain else []))
                rules.append((bt, inp, la, recs(r)))
            groups.append((gset(firsts[c]), rules))
    else:
        if chain:
            bt = tuple(gset(c.glyphs) for c in st.BacktrackCoverage)
            inp = tuple(gset(c.glyphs) for c in st.InputCoverage)
            la = tuple(gset(c.glyphs) for c in st.LookAheadCoverage)
        else:
            bt, la = (), ()
            inp = tuple(gset(c.glyphs) for c in st.Coverage)
        groups.append((inp[0], [(bt, inp, la, recs(st))]))
    return sorted(groups, key=repr)

def rules(tag, t, st, nested):
    if tag == 'GSUB':
        if t == 1: return sorted(st.mapping.items())
        if t == 2: return sorted((k, tuple(v)) for k, v in st.mapping.items())
        if t == 3: return sorted((k, tuple(v)) for k, v in st.alternates.items())
        if t == 4: return sorted((k, tuple(l.Component), l.LigGlyph) for k, ls in st.ligatures.items() for l in ls)
        if t in (5, 6): return context_rules(tag, t, st, nested)
        if t == 8:
            # The substitutions as shapers make them: a covered glyph without a substitute
            # is left as it is.
            return (tuple(tuple(c.glyphs) for c in st.BacktrackCoverage), tuple(zip(st.Coverage.glyphs, st.Substitute)),
                    tuple(tuple(c.glyphs) for c in st.LookAheadCoverage))
    else:
        if t in (7, 8): return context_rules(tag, t, st, nested)
        cov = st.Coverage.glyphs if hasattr(st, 'Coverage') and st.Coverage else []
        if t == 1:
            if st.Format == 1: return sorted((g, value(st.Value)) for g in cov)
            return sorted((g, value(v)) for g, v in zip(cov, st.Value))
        if t == 2:
            out = []
            if st.Format == 1:
                for g, ps in zip(cov, st.PairSet):
                    for r in ps.PairValueRecord:
                        out.append((g, r.SecondGlyph, value(r.Value1), value(r.Value2)))
            else:
                c1 = st.ClassDef1.classDefs if st.ClassDef1 else {}
                c2 = st.ClassDef2.classDefs if st.ClassDef2 else {}
                for g in cov:
                    row = st.Class1Record[c1.get(g, 0)]
                    for g2 in order:
                        r = row.Class2Record[c2.get(g2, 0)]
                        v1, v2 = value(r.Value1), value(getattr(r, 'Value2', None))
                        if v1 or v2: out.append((g, g2, v1, v2))
            return sorted(out)
        if t == 3:
            return sorted((g, anchor(r.EntryAnchor), anchor(r.ExitAnchor)) for g, r in zip(cov, st.EntryExitRecord))
        if t in (4, 5, 6):
            # Mark-to-mark names its attaching marks Mark1, the other two kinds Mark.
            cov1, arr1 = (st.Mark1Coverage, st.Mark1Array) if t == 6 else (st.MarkCoverage, st.MarkArray)
            out = [('mark', g, r.Class, anchor(r.MarkAnchor)) for g, r in zip(cov1.glyphs, arr1.MarkRecord)]
            if t == 4:
                out += [('base', g, i, anchor(a)) for g, r in zip(st.BaseCoverage.glyphs, st.BaseArray.BaseRecord) for i, a in enumerate(r.BaseAnchor)]
            elif t == 6:
                out += [('base', g, i, anchor(a)) for g, r in zip(st.Mark2Coverage.glyphs, st.Mark2Array.Mark2Record) for i, a in enumerate(r.Mark2Anchor)]
            else:
                out += [('lig', g, k, i, anchor(a)) for g, r in zip(st.LigatureCoverage.glyphs, st.LigatureArray.LigatureAttach) for k, c in enumerate(r.ComponentRecord) for i, a in enumerate(c.LigatureAnchor)]
            return sorted(out, key=repr)
    from fontTools.misc.testTools import getXML
    return getXML(st.toXML, f)

for tag in ('GSUB', 'GPOS'):
    if tag not in f: continue
    tbl = f[tag].table
    lookups = tbl.LookupList.Lookup if tbl.LookupList else []
    memo = {}
    def canon(i, depth=0):
        # A lookup as its type, flags and rules; nested lookups by their own canonical form.
        if i in memo: return memo[i]
        if i >= len(lookups) or depth > 8: return None
        l = lookups[i]
        t, subs = unwrap(tag, l)
        nested = lambda j: hashlib.sha1(repr(canon(j, depth + 1)).encode()).hexdigest()[:12]
        # A plain context lookup is a chained one without backtrack and lookahead.
        kind = {('GSUB', 5): 6, ('GPOS', 7): 8}.get((tag, t), t)
        memo[i] = (kind, l.LookupFlag, getattr(l, 'MarkFilteringSet', None), [rules(tag, t, s, nested) for s in subs])
        return memo[i]
    digest = lambda x: hashlib.sha1(repr(x).encode()).hexdigest()[:12]
    shown = set()
    for sr in tbl.ScriptList.ScriptRecord:
        langs = [('dflt', sr.Script.DefaultLangSys)] + [(l.LangSysTag, l.LangSys) for l in sr.Script.LangSysRecord]
        for ltag, ls in langs:
            if ls is None: continue
            listed = [('required', ls.ReqFeatureIndex)] if ls.ReqFeatureIndex != 0xFFFF else []
            for kind, fi in listed + [('', i) for i in ls.FeatureIndex]:
                fr = tbl.FeatureList.FeatureRecord[fi]
                ids = [digest(canon(i)) for i in fr.Feature.LookupListIndex]
                print(tag, sr.ScriptTag, ltag, kind, fr.FeatureTag, ' '.join(ids))
                for i in fr.Feature.LookupListIndex:
                    if digest(canon(i)) not in shown:
                        shown.add(digest(canon(i)))
                        print('  lookup', tag, digest(canon(i)), repr(canon(i)))

# GDEF's glyph classes and mark attachment classes, over every glyph of the font: shapers
# take them for every glyph, whatever the lookups name.
gdef = f['GDEF'].table if 'GDEF' in f else None
for name in ('GlyphClassDef', 'MarkAttachClassDef'):
    members = class_members(getattr(gdef, name, None) if gdef else None, order)
    print('GDEF', name, sorted((k, gset(v)) for k, v in members.items() if k))
# And its ligature carets, per ligature (an empty list stays one).
carets = getattr(gdef, 'LigCaretList', None) if gdef else None
print('GDEF LigCaretList', None if carets is None else
      [(g, tuple(caret(c) for c in lig.CaretValue)) for g, lig in zip(carets.Coverage.glyphs, carets.LigGlyph)])
)";

// The dump of the font, or "error: " and why fontTools failed.
inline QString Canonical(const QString& aFont) {
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kCanonicalLayout), {aFont}, {}, 600000);
    return run.Ok ? QString::fromUtf8(run.Output) : QStringLiteral("error: ") + QString::fromUtf8(run.Errors);
}

// The first line where two dumps differ, both sides, for the failure message.
inline std::string FirstDifference(const QString& aBefore, const QString& aAfter) {
    const QStringList a = aBefore.split('\n'), b = aAfter.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x != y) return QStringLiteral("line %1\nbefore: %2\nafter:  %3").arg(i + 1).arg(x.left(600), y.left(600)).toStdString();
    }
    return {};
}

// hb-shape's glyphs, clusters and positions of every line of the text file, with further
// options (variations, features, language).
inline QString Shape(const QString& aFont, const QString& aWords, const QStringList& aOptions = {}) {
    QProcess hb;
    hb.start(QStringLiteral("hb-shape"), QStringList{QStringLiteral("--font-file=") + aFont, QStringLiteral("--text-file=") + aWords} + aOptions);
    hb.waitForFinished(300000);
    return QString::fromUtf8(hb.readAllStandardOutput()) + QString::fromUtf8(hb.readAllStandardError());
}

// Runs `layout_round_trip IN OUT`, then ots-sanitize on OUT: empty when both succeed, else
// what failed and its messages. The program copies a font's layout tables as they came
// when its readers could not take them in whole, and says so: that fails unless
// aKeptAsTheyCame expects it, and a rewrite fails when it does, so a font meant to go
// through the model cannot pass by being copied.
inline std::string RoundTripAndSanitize(const QString& aIn, const QString& aOut, bool aKeptAsTheyCame = false) {
    QProcess program;
    program.start(QStringLiteral(VELLUMITE_LAYOUT_ROUND_TRIP), {aIn, aOut});
    if (!program.waitForFinished(600000) || program.exitCode() != 0)
        return "layout_round_trip failed: " + program.readAllStandardError().toStdString();
    const QByteArray notes = program.readAllStandardError();
    if (notes.contains("kept as they came") != aKeptAsTheyCame)
        return (aKeptAsTheyCame ? "layout_round_trip rewrote the tables: " : "layout_round_trip did not rewrite: ") +
               notes.toStdString();
    QProcess ots;
    ots.start(QStringLiteral("ots-sanitize"), {aOut, aOut + QStringLiteral(".ots")});
    if (!ots.waitForFinished(120000) || ots.exitCode() != 0)
        return "ots-sanitize refused: " + ots.readAllStandardOutput().toStdString() + ots.readAllStandardError().toStdString();
    return {};
}

} // namespace vellumite::testing
