/*
 * Reduces context lookups to plain data that can be compared, so that a rewritten font can be
 * checked against its source by meaning and not by bytes. Extension wrappers come off first, then
 * each subtable becomes lists of backtrack, input, lookahead and records, keyed by first glyph and
 * joined in subtable order. Splicing takes this form of the context lookups before it replaces any
 * subtable, takes it again afterwards, and reports the indexes where the two differ. Since rules
 * hold glyph sets instead of class numbers or formats, renumbered classes or a change of format
 * alone make no difference, while a changed rule order for a glyph does.
 */
#pragma once
// Python helpers, run with fontTools, for the tests of context lookups: the rules a
// shaper tries for each glyph of a context lookup (every class spelled out as its glyph
// set), the lookups of a layout table with the places of their subtables, subtables built
// from fontTools objects and read back, a text description of a chained context
// subtable, and written subtables spliced into a font. Prepend kLayoutRulesScript to a
// test's own script.

namespace vellumite::testing {

// The PY delimiter lets the Python text hold quotes and parentheses freely; only a closing
// parenthesis followed by PY and a quote would end it. Class 0 is built from the glyphs passed in:
// with glyphs A, B, C and only B in class 1, the sets are 0: {A, C} and 1: {B}, so both sides of a
// comparison need the same glyph list. A class without glyphs becomes an empty set. To read a bare
// subtable, an 8-byte lookup header (type, flag 0, count 1, offset 8) is put before it, so the
// subtable starts right after the header.
inline const char* const kLayoutRulesScript = R"PY(
import struct, sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables as ot
from fontTools.ttLib.tables.otBase import OTTableReader

def class_sets(classdef, glyphs):
    mapping = classdef.classDefs if classdef is not None else {}
    sets = {}
    for g in glyphs:
        sets.setdefault(mapping.get(g, 0), set()).add(g)
    return {k: frozenset(v) for k, v in sets.items()}

def unwrap(lookup, ext):
    if lookup.LookupType == ext:
        return lookup.SubTable[0].ExtensionLookupType, [s.ExtSubTable for s in lookup.SubTable]
    return lookup.LookupType, list(lookup.SubTable)

def records(rule):
    recs = getattr(rule, 'SubstLookupRecord', None) or getattr(rule, 'PosLookupRecord', None) or []
    return tuple((r.SequenceIndex, r.LookupListIndex) for r in recs)

def rules_of(st, glyphs, plain):
    # (first glyph -> [rule]) of one subtable; a rule is (backtrack, input, lookahead, records)
    out = {}
    one = lambda g: frozenset([g])
    if st.Format == 1:
        cov = st.Coverage.glyphs
        sets = (getattr(st, 'SubRuleSet', None) if plain else getattr(st, 'ChainSubRuleSet', None)) \
            or getattr(st, 'PosRuleSet', None) or getattr(st, 'ChainPosRuleSet', None) or []
        for g, rs in zip(cov, sets):
            if rs is None: continue
            rl = getattr(rs, 'SubRule', None) or getattr(rs, 'ChainSubRule', None) or \
                 getattr(rs, 'PosRule', None) or getattr(rs, 'ChainPosRule', None) or []
            for r in rl:
                bt = tuple(one(x) for x in getattr(r, 'Backtrack', []) or [])
                la = tuple(one(x) for x in getattr(r, 'LookAhead', []) or [])
                inp = (one(g),) + tuple(one(x) for x in r.Input)
                out.setdefault(g, []).append((bt, inp, la, records(r)))
    elif st.Format == 2:
        cov = st.Coverage.glyphs
        if plain:
            ic = class_sets(st.ClassDef, glyphs); bc = lc = {}
            sets = getattr(st, 'SubClassSet', None) or getattr(st, 'PosClassSet', None) or []
            idef = st.ClassDef.classDefs
        else:
            bc = class_sets(st.BacktrackClassDef, glyphs)
            ic = class_sets(st.InputClassDef, glyphs)
            lc = class_sets(st.LookAheadClassDef, glyphs)
            sets = getattr(st, 'ChainSubClassSet', None) or getattr(st, 'ChainPosClassSet', None) or []
            idef = st.InputClassDef.classDefs
        for g in cov:
            c = idef.get(g, 0)
            if c >= len(sets) or sets[c] is None: continue
            rs = sets[c]
            rl = getattr(rs, 'SubClassRule', None) or getattr(rs, 'ChainSubClassRule', None) or \
                 getattr(rs, 'PosClassRule', None) or getattr(rs, 'ChainPosClassRule', None) or []
            for r in rl:
                E = frozenset()
                bt = tuple(bc.get(x, E) for x in getattr(r, 'Backtrack', []) or [])
                la = tuple(lc.get(x, E) for x in getattr(r, 'LookAhead', []) or [])
                inp = (ic.get(c, E),) + tuple(ic.get(x, E) for x in r.Input)
                out.setdefault(g, []).append((bt, inp, la, records(r)))
    else:
        if plain:
            covs = st.Coverage; bt = la = ()
        else:
            covs = st.InputCoverage
            bt = tuple(frozenset(c.glyphs) for c in st.BacktrackCoverage)
            la = tuple(frozenset(c.glyphs) for c in st.LookAheadCoverage)
        inp = tuple(frozenset(c.glyphs) for c in covs)
        if inp:
            for g in covs[0].glyphs:
                out.setdefault(g, []).append((bt, inp, la, records(st)))
    return out

def lookup_rules(lookup, tag, glyphs):
    t, subtables = unwrap(lookup, 7 if tag == 'GSUB' else 9)
    plain = t == (5 if tag == 'GSUB' else 7)
    merged = {}
    for st in subtables:
        for g, rl in rules_of(st, glyphs, plain).items():
            merged.setdefault(g, []).extend(rl)
    return merged

def is_context(lookup, tag):
    t, _ = unwrap(lookup, 7 if tag == 'GSUB' else 9)
    return t in ((5, 6) if tag == 'GSUB' else (7, 8))

import struct
from fontTools.ttLib.tables.otBase import OTTableWriter, OTTableReader

def glyph_font(names):
    f = TTFont()
    f.setGlyphOrder(names)
    return f

def cov(*g):
    c = ot.Coverage(); c.glyphs = list(g); return c

def cdef(d):
    c = ot.ClassDef(); c.classDefs = dict(d); return c

def rec(seq, idx, tag='GSUB'):
    r = ot.SubstLookupRecord() if tag == 'GSUB' else ot.PosLookupRecord()
    r.SequenceIndex = seq; r.LookupListIndex = idx; return r

def subtable_bytes(st, tag, kind, font):
    lk = ot.Lookup(); lk.LookupType = kind; lk.LookupFlag = 0; lk.SubTable = [st]; lk.SubTableCount = 1
    w = OTTableWriter(tableTag=tag); lk.compile(w, font); d = w.getAllData()
    return d[struct.unpack('>H', d[6:8])[0]:]

def subtable_of(data, tag, kind, font):
    lk = ot.Lookup()
    lk.decompile(OTTableReader(struct.pack('>HHHH', kind, 0, 1, 8) + data, tableTag=tag), font)
    return lk.SubTable[0]

def describe(st):
    j = ' '.join
    def recs(r):
        rr = getattr(r, 'SubstLookupRecord', None) or getattr(r, 'PosLookupRecord', None) or []
        return j(f'{x.SequenceIndex}:{x.LookupListIndex}' for x in rr)
    def part(r, name):
        return getattr(r, name, None) or []
    out = []
    if st.Format == 1:
        out.append('format 1 coverage ' + j(st.Coverage.glyphs))
        sets = getattr(st, 'ChainSubRuleSet', None) or getattr(st, 'ChainPosRuleSet', None) or []
        for g, rs in zip(st.Coverage.glyphs, sets):
            for r in getattr(rs, 'ChainSubRule', None) or getattr(rs, 'ChainPosRule', None) or []:
                out.append(f'{g}: {j(part(r, "Backtrack"))} | {j(part(r, "Input"))} | {j(part(r, "LookAhead"))} | {recs(r)}')
    elif st.Format == 2:
        out.append('format 2 coverage ' + j(st.Coverage.glyphs))
        for name in ('BacktrackClassDef', 'InputClassDef', 'LookAheadClassDef'):
            d = getattr(st, name).classDefs if getattr(st, name) is not None else {}
            out.append(name + ' ' + j(f'{g}={c}' for g, c in sorted(d.items(), key=lambda x: (x[1], x[0]))))
        sets = getattr(st, 'ChainSubClassSet', None) or getattr(st, 'ChainPosClassSet', None) or []
        for k, rs in enumerate(sets):
            if rs is None:
                out.append(f'set {k}: none'); continue
            for r in getattr(rs, 'ChainSubClassRule', None) or getattr(rs, 'ChainPosClassRule', None) or []:
                out.append(f'set {k}: {j(map(str, part(r, "Backtrack")))} | {j(map(str, part(r, "Input")))} | '
                           f'{j(map(str, part(r, "LookAhead")))} | {recs(r)}')
    else:
        out.append('format 3')
        for name in ('BacktrackCoverage', 'InputCoverage', 'LookAheadCoverage'):
            out.append(name + ' ' + j('[' + j(c.glyphs) + ']' for c in getattr(st, name)))
        out.append('records ' + recs(st))
    return '\n'.join(out)

def list_lookups(path, tag):
    # The glyph order, the table's bytes, and per lookup its index, its type (Extension
    # unwrapped) and the places of its subtables in the table.
    f = TTFont(path, lazy=True)
    data = f.reader[tag]
    u16 = lambda o: struct.unpack('>H', data[o:o + 2])[0]
    u32 = lambda o: struct.unpack('>L', data[o:o + 4])[0]
    ext = 7 if tag == 'GSUB' else 9
    lines = [' '.join(f.getGlyphOrder()), data.hex()]
    lookups = u16(8)
    for i in range(u16(lookups)):
        at = lookups + u16(lookups + 2 + 2 * i)
        kind = u16(at)
        places = []
        for j in range(u16(at + 4)):
            sub = at + u16(at + 6 + 2 * j)
            places.append((u16(sub + 2), sub + u32(sub + 4)) if kind == ext else (kind, sub))
        lines.append(' '.join([str(i), str(places[0][0] if places else kind)] + [str(p) for _, p in places]))
    return lines

def splice(path, tag, out, written):
    # Puts the subtables written (lines "lookup hex hex ...") in place of the lookups'
    # own, as chained context lookups; the indexes of the lookups whose rules differ.
    f = TTFont(path)
    glyphs = f.getGlyphOrder()
    lookups = f[tag].table.LookupList.Lookup
    before = {i: lookup_rules(l, tag, glyphs) for i, l in enumerate(lookups) if is_context(l, tag)}
    chained = 6 if tag == 'GSUB' else 8
    for line in open(written):
        parts = line.split()
        if not parts: continue
        lookup = lookups[int(parts[0])]
        lookup.SubTable = [subtable_of(bytes.fromhex(h), tag, chained, f) for h in parts[1:]]
        lookup.SubTableCount = len(lookup.SubTable)
        lookup.LookupType = chained
    differ = [i for i in before if lookup_rules(lookups[i], tag, glyphs) != before[i]]
    f.save(out)
    return len(before), sum(len(r) for b in before.values() for r in b.values()), differ
)PY";

} // namespace vellumite::testing
