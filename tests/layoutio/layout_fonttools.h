#pragma once
// fontTools' view of a GSUB or GPOS table, for the tests of the layout table reader and
// writer: the table is decompiled for a font of glyphs "g0", "g1", ... and printed one
// line per script, feature and lookup, with the rules of the subtable kinds the tests
// write (single substitution, single and pair positioning) flattened to glyph ids.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/python_reference.h"

namespace vellumite::testing {

inline const char* kFontToolsLayoutDump = R"(
import sys
from fontTools.ttLib import TTFont, newTable
tag, count = sys.argv[1], int(sys.argv[2])
f = TTFont()
f.setGlyphOrder(['g%d' % i for i in range(count)])
t = newTable(tag)
t.decompile(sys.stdin.buffer.read(), f)
t = t.table
gid = f.getGlyphID
print('version %#x' % t.Version)
for r in t.ScriptList.ScriptRecord:
    s = r.Script
    d = ','.join(str(i) for i in s.DefaultLangSys.FeatureIndex) if s.DefaultLangSys else '-'
    langs = ' '.join('%s=%s' % (l.LangSysTag, ','.join(str(i) for i in l.LangSys.FeatureIndex)) for l in s.LangSysRecord)
    print('script %s default=%s %s' % (r.ScriptTag, d, langs))
for i, r in enumerate(t.FeatureList.FeatureRecord):
    p = ' params' if r.Feature.FeatureParams else ''
    print('feature %d %s lookups=%s%s' % (i, r.FeatureTag, ','.join(str(x) for x in r.Feature.LookupListIndex), p))
for i, l in enumerate(t.LookupList.Lookup if t.LookupList else []):
    rules = []
    ext = 0
    for st in l.SubTable:
        if hasattr(st, 'ExtSubTable'):
            ext = st.ExtensionLookupType
            st = st.ExtSubTable
        if tag == 'GSUB' and hasattr(st, 'mapping'):
            rules.append(' '.join('%d>%d' % (gid(a), gid(b)) for a, b in sorted(st.mapping.items(), key=lambda x: gid(x[0]))))
        elif tag == 'GPOS' and l.LookupType in (1, 9) and hasattr(st, 'Value'):
            rules.append('%s:%d' % (','.join(str(gid(g)) for g in st.Coverage.glyphs), st.Value.XAdvance))
        elif hasattr(st, 'PairSet'):
            rules.append(' '.join('%d/%d:%d' % (gid(a), gid(r.SecondGlyph), r.Value1.XAdvance)
                                  for a, ps in zip(st.Coverage.glyphs, st.PairSet) for r in ps.PairValueRecord))
    mfs = ' set=%d' % l.MarkFilteringSet if hasattr(l, 'MarkFilteringSet') else ''
    print('lookup %d type=%d flag=%#x ext=%d%s [%s]' % (i, l.LookupType, l.LookupFlag, ext, mfs, ' | '.join(rules)))
)";

// The dump's lines; a failed run gives its errors as the one line.
inline QStringList FontToolsLayoutDump(const char* aTag, int aGlyphCount, const QByteArray& aTable) {
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kFontToolsLayoutDump),
                                            {QString::fromLatin1(aTag), QString::number(aGlyphCount)}, aTable);
    if (!run.Ok) return {QStringLiteral("error: ") + run.Errors};
    return QString::fromLatin1(run.Output).trimmed().split(QLatin1Char('\n'));
}

} // namespace vellumite::testing
