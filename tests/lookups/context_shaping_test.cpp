// Context rules applied against HarfBuzz: a font built with feaLib whose 'calt' and
// 'kern' features chain substitutions and positionings (and a context lookup) inside
// context rules, with marks skipped and an ignore rule. The context lookups are read,
// their rules gathered into one subtable each and applied over every word of up to four
// letters, with the nested single substitutions and positionings played by stubs; the
// glyphs and advances equal hb-shape's. Written back (as class- and glyph-based
// subtables now) and spliced into the font, they shape as before and pass ots-sanitize.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "lookups/context_fixture.h"
#include "lookups/layout_rules_script.h"
#include "lookups/table_optimizer.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Builds a small font in Python, models its two layout tables and compares the words it shapes
// with the lines hb-shape prints. The script's output feeds the model: SetUp walks it line by
// line, and ReadTable turns each table's part into lookups, real ones for contexts and stubs for
// the rest. The test has to set the lookup flags before Shape runs, take hb-shape's lines from the
// font as first built, and compare before the subtables are prepared and split for writing. Each
// splice then moves fFont on to the new file.
const char* const kBuildFont = R"PY(
from fontTools.fontBuilder import FontBuilder
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen
letters = list('abcdexyz')
order = ['.notdef', 'space'] + letters + [g + '.alt' for g in 'abce'] + ['acute']
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
cmap = {ord(c): c for c in letters}
cmap[0x20] = 'space'; cmap[0x301] = 'acute'
fb.setupCharacterMap(cmap)
def box():
    p = TTGlyphPen(None); p.moveTo((0, 0)); p.lineTo((0, 100)); p.lineTo((100, 100)); p.lineTo((100, 0)); p.closePath()
    return p.glyph()
fb.setupGlyf({g: box() for g in order})
fb.setupHorizontalMetrics({g: (0 if g == 'acute' else 500, 0) for g in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Context Test', 'styleName': 'Regular'})
fb.setupOS2(); fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt;
languagesystem latn dflt;
table GDEF { GlyphClassDef [a b c d e x y z a.alt b.alt c.alt e.alt], , [acute], ; } GDEF;
@FRONT = [b c];
lookup ALT { sub a by a.alt; sub b by b.alt; sub c by c.alt; sub e by e.alt; } ALT;
lookup BACK { sub a.alt by a; sub b.alt by b; } BACK;
lookup KERN { pos a.alt -40; pos b 30; pos c.alt 25; pos x 11; } KERN;
feature calt {
  lookup CALT1 {
    lookupflag IgnoreMarks;
    ignore sub d a';
    sub @FRONT a' lookup ALT;
    sub a' lookup ALT b' lookup ALT c;
    sub e' lookup ALT [a b] [c d];
  } CALT1;
  lookup CALT2 {
    sub [x y] [a.alt b.alt]' lookup BACK;
    sub z [a.alt b.alt c]' lookup ALT [d e];
    sub z [a.alt b.alt c]' lookup BACK d;
  } CALT2;
  lookup CALT3 {
    sub x' lookup CALT1 a;
  } CALT3;
} calt;
feature kern {
  lookup KERN1 {
    lookupflag IgnoreMarks;
    pos [a.alt b.alt] b' lookup KERN;
    pos a.alt' lookup KERN c.alt' lookup KERN;
    pos x' lookup KERN [a b c d e]' lookup KERN;
  } KERN1;
} kern;
''')
fb.font.save(sys.argv[1])
f = TTFont(sys.argv[1])
for tag in ('GSUB', 'GPOS'):
    print('\n'.join(list_lookups(sys.argv[1], tag)))
    print('--')
    table = f[tag].table
    for i, l in enumerate(table.LookupList.Lookup):
        if tag == 'GSUB' and l.LookupType == 1:
            print('subst', i, ' '.join(f'{k}>{v}' for s in l.SubTable for k, v in s.mapping.items()))
        if tag == 'GPOS' and l.LookupType == 1:
            for s in l.SubTable:
                values = s.Value if s.Format == 2 else [s.Value] * len(s.Coverage.glyphs)
                print('pos', i, ' '.join(f'{g}>{v.XAdvance}' for g, v in zip(s.Coverage.glyphs, values)))
    print('feature', ' '.join(str(i) for fr in table.FeatureList.FeatureRecord for i in fr.Feature.LookupListIndex))
    print('--')
print('marks', ' '.join(g for g, c in f['GDEF'].table.GlyphClassDef.classDefs.items() if c == 3))
)PY";

// Adds the value to the glyph's advance.
class TStubPosSub : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
    // Advance change by glyph. A glyph without an entry counts as not covered, and ApplyToRun then
    // reports no match and leaves the segment alone.
    std::map<const TGlyphContainer*, int32_t> fValues;
    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
    bool GetEmpty() const override { return fValues.empty(); }
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t) override {
        auto& seg = dynamic_cast<TTestSegment&>(aScriptSegment);
        const auto it = fValues.find(seg.GetGlyph(aIndex));
        if (it == fValues.end() || !seg.ValidInputCount(1)) return false;
        // Added rather than assigned, so a glyph adjusted twice keeps both values.
        seg.fEntries[static_cast<size_t>(aIndex)].XAdvance += it->second;
        seg.UpdateRunIndex(aIndex);
        return true;
    }
};

class TStubPosLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    TLookupKind GetLookupKind() const override { return 1; }
    // ReadTable casts the subtable to TStubPosSub without a check, which relies on this being the
    // class the lookup names for its subtables.
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TStubPosSub>; }
};

// Returns standard output followed by standard error in one string, so a failing tool's message
// reaches the test log. aCode is the exit code, or -1 when the tool does not start within 10
// seconds or finish within five minutes.
QString RunShapingTool(const QString& aProgram, const QStringList& aArgs, int& aCode)
{
    QProcess p;
    p.start(aProgram, aArgs);
    if (!p.waitForStarted(10000) || !p.waitForFinished(300000)) {
        aCode = -1;
        return aProgram + QStringLiteral(" did not run");
    }
    aCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// One layout table of the font as the model reads it.
struct TTableModel {
    // In the table's own lookup order, so an index from the font is an index here. The pointers
    // come from the fixture's set and are not freed by this struct.
    std::vector<TAbstractFeatureSetLookup*> Lookups;
    // The context lookups among Lookups, in the same order: these are the ones read from bytes,
    // gathered and written back.
    std::vector<TAbstractContextBaseLookup*> Context;
    // Lookup indexes the table's features name, sorted by ReadTable.
    std::vector<int32_t> Feature;
};

class ContextShaping : public ::testing::Test {
protected:
    QTemporaryDir fDir;
    // The font under test. The test points it at each spliced file in turn, so the words have to
    // be shaped by hb-shape for reference before that.
    QString fFont;
    std::vector<QByteArray> fNames;
    std::unique_ptr<TContextFixture> f;
    TTableModel fGSUB, fGPOS;
    std::set<QString> fMarks;

    // Order matters here: the fixture is made from the glyph names in the first line before any
    // table is read, because ReadTable looks glyphs up in it.
    void SetUp() override {
        fFont = fDir.filePath(QStringLiteral("context.ttf"));
        const TPythonRun run =
            RunPythonProgram(QString::fromLatin1(kLayoutRulesScript) + QString::fromLatin1(kBuildFont), {fFont});
        ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
        const QList<QByteArray> parts = run.Output.split('\n');
        for (const QByteArray& n : parts[0].split(' ')) fNames.push_back(n);
        std::vector<TTestGlyph> glyphs;
        // Font order is kept so that glyph ids in the subtable bytes meet the same glyphs here. No
        // code points are given, since Shape finds glyphs by name.
        for (const QByteArray& n : fNames) glyphs.push_back({n.constData(), -1});
        f = std::make_unique<TContextFixture>(glyphs);
        qsizetype at = 0;
        // GSUB is printed first, and the position is carried by reference from one table to the
        // next. GPOS lookups therefore follow the GSUB ones in the shared set.
        for (TTableModel* table : {&fGSUB, &fGPOS}) ReadTable(parts, at, *table, table == &fGSUB);
        for (const QByteArray& m : parts[at].split(' ').mid(1)) fMarks.insert(QString::fromLatin1(m));
    }

    // Reads one table's part of the output: a line of glyph names, the table in hex, one line per
    // lookup up to "--", then the mappings and feature indexes up to a second "--". On entry aAt
    // is at the names line; on return it is just past the second "--".
    void ReadTable(const QList<QByteArray>& aLines, qsizetype& aAt, TTableModel& aTable, bool aGSUB) {
        TOpenTypeFeatureSet& set = f->Set();
        // Zero for GSUB and the number of GSUB lookups for GPOS; the lookups added below start
        // here.
        const qsizetype first = set.Lookups().Count();
        const QByteArray bytes = QByteArray::fromHex(aLines[aAt + 1]);
        for (aAt += 2; aLines[aAt] != "--"; ++aAt) {
            const QList<QByteArray> fields = aLines[aAt].split(' ');
            const int type = fields[1].toInt();
            // Types 5 and 6 are the context and chained context lookups of GSUB, 7 and 8 those of
            // GPOS.
            const bool context = aGSUB ? (type == 5 || type == 6) : (type == 7 || type == 8);
            TAbstractFeatureSetLookup* lookup;
            if (context) {
                lookup = set.AddLookup(aGSUB ? TOpenTypeFeatureSet::GetGSUBLookupType(type)
                                             : TOpenTypeFeatureSet::GetGPOSLookupType(type));
                auto* c = static_cast<TAbstractContextBaseLookup*>(lookup);
                // The fields after the type are subtable positions counted from the start of the
                // table, which is why each stream gets the whole table before it is positioned.
                for (qsizetype j = 2; j < fields.size(); ++j) {
                    TOpenTypeFeatureFontStream stream;
                    stream.WriteBuffer(bytes.constData(), bytes.size());
                    stream.SetPosition(fields[j].toLongLong());
                    c->AddSubTable()->LoadFromFontStream(stream);
                }
                aTable.Context.push_back(c);
            } else if (aGSUB) {
                lookup = set.AddLookup(TLookupClass{QStringLiteral("TStubSubstLookup"), &MakeLookup<TStubSubstLookup>});
                // One empty subtable, filled from the "subst" lines in the second part.
                lookup->AddSubTable();
            } else {
                lookup = set.AddLookup(TLookupClass{QStringLiteral("TStubPosLookup"), &MakeLookup<TStubPosLookup>});
                lookup->AddSubTable();
            }
            lookup->SetFlags(0);
            aTable.Lookups.push_back(lookup);
        }
        // The second part refers to lookups by index, so it can be read only once the loop above
        // has made them all.
        for (++aAt; aLines[aAt] != "--"; ++aAt) {
            const QList<QByteArray> fields = aLines[aAt].split(' ');
            if (fields[0] == "feature") {
                for (const QByteArray& i : fields.mid(1)) aTable.Feature.push_back(i.toInt());
                // OpenType applies the lookups of the active features in lookup list order, not in
                // the order the features name them.
                std::sort(aTable.Feature.begin(), aTable.Feature.end());
                continue;
            }
            TAbstractFeatureSetLookup* lookup = aTable.Lookups[static_cast<size_t>(fields[1].toInt())];
            for (const QByteArray& pair : fields.mid(2)) {
                // A pair is "a>a.alt" for a substitution and "a.alt>-40" for an advance.
                const QList<QByteArray> sides = pair.split('>');
                TGlyphContainer* from = f->Glyph(QString::fromLatin1(sides[0]));
                if (fields[0] == "subst")
                    static_cast<TStubSubstSub*>(lookup->SubTables()[0])->fMap[from] = {f->Glyph(QString::fromLatin1(sides[1]))};
                else
                    static_cast<TStubPosSub*>(lookup->SubTables()[0])->fValues[from] = sides[1].toInt();
            }
        }
        ++aAt;
        // Nested indexes count within this table's lookups.
        TLookupList own;
        // Index 0 in a GPOS rule has to mean the first GPOS lookup, while position 0 of the shared
        // set holds a GSUB one. Resolving waits until all lookups of the table exist, so a rule
        // may name any of them.
        for (qsizetype i = first; i < set.Lookups().Count(); ++i) own.Add(set.Lookups()[static_cast<int32_t>(i)]);
        for (TAbstractContextBaseLookup* c : aTable.Context) c->ResolveReferences(&own);
    }

    // Shapes one word with the model and writes it as hb-shape does without clusters. For "xb" no
    // substitution applies, then the third kern rule adds 11 to x and 30 to b, giving
    // [x+511|b+530].
    QString Shape(const QString& aWord) {
        std::vector<TGlyphContainer*> glyphs;
        for (QChar ch : aWord) glyphs.push_back(f->Glyph(ch == QChar(0x301) ? QStringLiteral("acute") : QString(ch)));
        TTestSegment seg(glyphs);
        // Lookups flagged IgnoreMarks need the glyph type to know which entries to skip.
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (fMarks.count(glyphs[i]->Name())) seg.fEntries[i].Type = ttgMark;
        // All substitutions run before the first positioning, and each lookup goes over the whole
        // word before the next starts, so kern sees the .alt glyphs that calt left.
        for (const TTableModel* table : {&fGSUB, &fGPOS})
            for (int32_t i : table->Feature) table->Lookups[static_cast<size_t>(i)]->ApplyToRunFull(seg, 0);
        QStringList out;
        // The segment holds advance changes, so the font's own width is added here: 0 for the mark
        // and 500 for the other glyphs, as kBuildFont sets them.
        for (const TTestSegment::TEntry& e : seg.fEntries)
            out << QStringLiteral("%1+%2").arg(e.Glyph->Name()).arg((fMarks.count(e.Glyph->Name()) ? 0 : 500) + e.XAdvance);
        return QLatin1Char('[') + out.join(QLatin1Char('|')) + QLatin1Char(']');
    }
};

TEST_F(ContextShaping, RulesApplyAsHarfBuzzAppliesThemAndWriteBackAlike)
{
    // The lookup flags of the context lookups, which the listing does not carry.
    const TPythonRun flags = RunPythonProgram(QStringLiteral(R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
for tag in ('GSUB', 'GPOS'):
    print(' '.join(str(l.LookupFlag) for l in f[tag].table.LookupList.Lookup))
)PY"),
                                              {fFont});
    ASSERT_TRUE(flags.Ok) << flags.Errors.toStdString();
    const QList<QByteArray> flagLines = flags.Output.split('\n');
    for (int t = 0; t < 2; ++t) {
        TTableModel& table = t == 0 ? fGSUB : fGPOS;
        // One line per table with a flag per lookup in list order, so value i belongs to lookup i.
        const QList<QByteArray> values = flagLines[t].split(' ');
        for (size_t i = 0; i < table.Lookups.size(); ++i)
            table.Lookups[i]->SetFlags(static_cast<uint16_t>(values[static_cast<qsizetype>(i)].toInt()));
    }

    QStringList words;
    const QString letters = QStringLiteral("abcdexz") + QChar(0x301);
    // Lists each word before its extensions. Eight characters give 8 + 64 + 512 + 4096 = 4680
    // words; the empty word is left out, as it would be a blank line in the file.
    std::function<void(const QString&)> grow = [&](const QString& aWord) {
        if (!aWord.isEmpty()) words << aWord;
        if (aWord.size() == 4) return;
        for (QChar ch : letters) grow(aWord + ch);
    };
    grow(QString());
    QFile list(fDir.filePath(QStringLiteral("words.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // One word per line, and hb-shape answers with one line per word, so expected[i] belongs to
    // words[i].
    list.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    list.close();
    int code = 0;
    const QStringList args = {QStringLiteral("--no-clusters"), QStringLiteral("--text-file=") + list.fileName()};
    const QStringList expected = RunShapingTool(QStringLiteral("hb-shape"), QStringList{fFont} + args, code).split(QLatin1Char('\n'));
    ASSERT_EQ(code, 0);
    // Not an equality: the newline at the end of the output leaves an empty last string after the
    // split. The check also keeps expected[i] in range below.
    ASSERT_GE(expected.size(), words.size());

    // Subtables are tried in order and the first rule that matches wins: the rules of a
    // lookup gathered into its first subtable apply alike.
    for (const TTableModel* table : {&fGSUB, &fGPOS})
        for (TAbstractContextBaseLookup* c : table->Context) {
            // Subtable 1 hands its rules to subtable 0 and is deleted, which moves the next one
            // down to index 1. Working from the front keeps the rules in order of precedence.
            while (c->SubTables().Count() > 1)
                TContextFixture::Sub(c).Rules().TakeRules(TContextFixture::Sub(c, 1).Rules()), c->SubTables().Delete(1);
        }
    // Stops after ten differing words, so that one broken rule does not flood the log with
    // thousands of failures.
    int differences = 0;
    for (qsizetype i = 0; i < words.size() && differences < 10; ++i) {
        const QString shaped = Shape(words[i]);
        if (shaped == expected[i]) continue;
        ++differences;
        ADD_FAILURE() << words[i].toStdString() << ": " << shaped.toStdString() << " against " << expected[i].toStdString();
    }

    // Written back, now with several rules per subtable.
    QStringList formats;
    for (int t = 0; t < 2; ++t) {
        const TTableModel& table = t == 0 ? fGSUB : fGPOS;
        TOpenTypeFeatureSet& set = f->Set();
        set.UpdateIds();
        // Position of the table's first lookup in the shared set, subtracted wherever a number has
        // to count within the table.
        const int32_t base = set.Lookups().IndexOf(table.Lookups[0]);
        QFile written(fDir.filePath(QStringLiteral("written%1.txt").arg(t)));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        for (TAbstractContextBaseLookup* c : table.Context) {
            // Both calls come before the loop over the subtables, whose number can change when
            // they are split.
            c->PrepareForFontSave();
            c->SplitSubTables();
            // Each line for the splice script starts with the lookup's index in its table,
            // followed by its subtables in hex.
            QByteArray line = QByteArray::number(set.Lookups().IndexOf(c) - base);
            for (int32_t i = 0; i < c->SubTables().Count(); ++i) {
                formats << QString::number(TContextFixture::Sub(c, i).OutputFormat());
                // Nested lookups are numbered within their own table.
                for (TAbstractFeatureSetLookup* l : table.Lookups) l->SetId234(l->Id234() - base);
                TOpenTypeFeatureFontStream out;
                TTableOptimizer optimizer(&out, 0);
                c->SubTables()[i]->SaveToFontStream(out, &optimizer);
                // Works on the same stream as the save, so the bytes are taken after it.
                optimizer.ProcessAll(out);
                for (TAbstractFeatureSetLookup* l : table.Lookups) l->SetId234(l->Id234() + base);
                line += ' ' + out.Bytes().toHex();
            }
            written.write(line + '\n');
        }
        // Closed first so that the script finds the complete file.
        written.close();
        const QString tag = t == 0 ? QStringLiteral("GSUB") : QStringLiteral("GPOS");
        const QString out = fDir.filePath(QStringLiteral("spliced%1.ttf").arg(t));
        const TPythonRun splice = RunPythonProgram(
            QString::fromLatin1(kLayoutRulesScript) + QStringLiteral("print(*splice(*sys.argv[1:5]))\n"),
            {fFont, tag, out, written.fileName()});
        ASSERT_TRUE(splice.Ok) << splice.Errors.toStdString();
        // The last value splice returns has to print as an empty list.
        EXPECT_TRUE(splice.Output.trimmed().endsWith("[]")) << splice.Output.toStdString();
        // GPOS is spliced into the file that already holds the new GSUB, so the final font carries
        // both tables.
        fFont = out;
    }
    // At least one subtable has to come out class-based, or the round trip would leave that format
    // untested.
    EXPECT_TRUE(formats.contains(QStringLiteral("2"))) << formats.join(' ').toStdString();
    const QString ots = RunShapingTool(QStringLiteral("ots-sanitize"), {fFont}, code);
    EXPECT_EQ(code, 0) << ots.toStdString();
    // Same words and options as the first run, now on the font with both tables replaced.
    const QStringList after = RunShapingTool(QStringLiteral("hb-shape"), QStringList{fFont} + args, code).split(QLatin1Char('\n'));
    EXPECT_EQ(after, expected);
}

} // namespace
