// Small fonts that feaLib builds, through layout_round_trip: fontTools' canonical dump of
// GSUB, GPOS and GDEF's classes is the same before and after, OTS accepts the font written, and hb-shape
// gives the same glyphs, clusters and positions with both fonts.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "layoutio/layout_round_trip_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Builds the font at argv[1] from the feature file text in argv[2]: box glyphs for a to e,
// their small capitals and a mark; argv[3], when given, changes the font (fb.font) before
// it is saved.
const char* kBuildFixtureFont = R"(
order = ['.notdef', 'a', 'b', 'c', 'd', 'e', 'a.sc', 'b.sc', 'c.sc', 'acute']
fb = box_font(order, {ord('a'): 'a', ord('b'): 'b', ord('c'): 'c', ord('d'): 'd', ord('e'): 'e', 0x301: 'acute'},
              'Layout Fixture', marks={'acute'})
addOpenTypeFeaturesFromString(fb.font, sys.argv[2])
if len(sys.argv) > 3: exec(sys.argv[3])
fb.save(sys.argv[1])
)";

// 'smcp' is the required feature of Turkish, 'liga' an ordinary one everywhere.
const char* kRequiredFea =
    "languagesystem DFLT dflt; languagesystem latn dflt; languagesystem latn TRK;\n"
    "feature smcp { script latn; language TRK required; sub a by a.sc; } smcp;\n"
    "feature liga { sub b c by b.sc; } liga;";

// Builds the fixture font at aPath (kBuildFixtureFont).
TPythonRun BuildFixture(const QString& aPath, const QString& aFea, const QString& aChange = {}) {
    return RunPythonProgram(QString::fromLatin1(kBoxFontPython) + QString::fromLatin1(kBuildFixtureFont),
                            {aPath, aFea, aChange});
}

struct TFixture {
    const char* Name;
    const char* Fea;
    const char* Text;
    QStringList Options;  // hb-shape's
    const char* Change = "";  // Python that changes the font feaLib built (fb.font)
    bool KeptAsTheyCame = false;  // the model cannot hold it all: the tables are copied
};

} // namespace

TEST(LayoutFixturesRoundTrip, DumpAndShapingStay) {
    const std::vector<TFixture> fixtures{
        // A required feature: hb-shape applies it for Turkish without being asked to.
        {"required feature",
         kRequiredFea,
         "abc\nbca\na\u0301",
         {"--language=tr", "--script=latn"}},
        // Reverse chaining: applied from the end of the run backwards.
        {"reverse chaining",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "feature calt { rsub a [b c]' [d e] by [b.sc c.sc]; } calt;",
         "acebd\nabd\nacd\nabbe",
         {}},
        // Cursive attachment: entry only, exit only, both.
        {"cursive attachment",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "feature curs { pos cursive a <anchor 0 0> <anchor 500 0>; pos cursive b <anchor 10 0> <anchor NULL>;\n"
         "               pos cursive e <anchor NULL> <anchor 600 20>; } curs;",
         "ab\neab\naaa\nbea",
         {"--script=arab", "--direction=rtl"}},
        // Marks on bases with a context that moves one of them.
        {"marks and context",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "markClass acute <anchor 150 700> @TOP;\n"
         "feature mark { pos base [a b] <anchor 200 720> mark @TOP; pos base c <anchor 250 760> mark @TOP; } mark;\n"
         "feature kern { pos [a b] c' 30 d; pos e' -20 [a b c]; } kern;",
         "a\u0301\nc\u0301d\nbcd\nea\nec\u0301",
         {}},
        // Glyph classes no lookup flag needs: 'e' is a mark by GDEF alone, and hb-shape
        // zeroes its advance.
        {"glyph classes for every glyph",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "table GDEF { GlyphClassDef [a b c d], , [e acute], ; } GDEF;\n"
         "feature kern { pos a b 30; } kern;",
         "ae\nbe\u0301c\nab",
         {}},
        // A mark attachment type stays one (not a mark filtering set), its classes in GDEF.
        {"mark attachment type",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "table GDEF { GlyphClassDef [a b c d e], , [acute], ; } GDEF;\n"
         "@M = [acute];\n"
         "feature liga { lookupflag MarkAttachmentType @M; sub a c by b.sc; } liga;",
         "ac\na\u0301c\nbac",
         {}},
        // Pair subtables as some fonts have them: a ClassDef1 that names a glyph the subtable
        // does not cover, in a class beyond Class1Count (shapers pair it with nothing; the
        // subtable read as empty before), and a format 1 subtable with a PairSet fewer than
        // its coverage.
        {"pair subtables with stray classes",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "@A = [a b]; @B = [c d]; @C = [c d]; @D = [a e];\n"
         "feature kern { pos @A @B -30; subtable; pos @C @D 20; subtable; pos e a -15; pos d b -25; } kern;",
         "ac\nbd\nca\nea\ndb\nde\nec",
         {},
         "kern = fb.font['GPOS'].table.LookupList.Lookup[0].SubTable\n"
         "assert [s.Format for s in kern] == [1, 2, 2], [s.Format for s in kern]\n"
         "kern[0].PairSet = kern[0].PairSet[:1]\n"
         "kern[1].ClassDef1.classDefs['e'] = 5\n"},
        // Anchors and ligature carets that name contour points (format 2) stay so, beside
        // ones by coordinates.
        {"contour points",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "table GDEF { GlyphClassDef [a b c d e], [b.sc c.sc], [acute], ;\n"
         "             LigatureCaretByIndex b.sc 3 5; LigatureCaretByPos c.sc 300; } GDEF;\n"
         "markClass acute <anchor 150 700 contourpoint 2> @TOP;\n"
         "feature mark { pos base [a b] <anchor 200 720 contourpoint 1> mark @TOP; pos base c <anchor 250 760> mark @TOP; } mark;",
         "a\u0301\nb\u0301\nc\u0301d",
         {}},
        // Device tables of hinting deltas in a value record and an anchor (the model holds
        // none: the tables are kept as they came), shaped at a size they move.
        {"device tables",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "markClass acute <anchor 150 700> @TOP;\n"
         "feature mark { pos base c <anchor 250 760 <device 11 -1, 12 -2> <device NULL>> mark @TOP; } mark;\n"
         "feature kern { pos a b <10 0 20 0 <device 11 1, 12 2> <device NULL> <device 12 -1> <device NULL>>; } kern;",
         "ab\nc\u0301\nabc",
         {"--font-ppem=12"},
         "",
         true},
        // A reverse chaining substitution with fewer substitutes than covered glyphs: the
        // last covered glyph stays as it is.
        {"reverse chaining with fewer substitutes",
         "languagesystem DFLT dflt; languagesystem latn dflt;\n"
         "feature calt { rsub [a b c]' d by [b.sc c.sc a.sc]; } calt;",
         "ad\nbd\ncd\nabcd",
         {},
         "st = fb.font['GSUB'].table.LookupList.Lookup[0].SubTable[0]\n"
         "st.Substitute = st.Substitute[:2]\n"},
    };
    for (const TFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.Name);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.ttf")), out = dir.filePath(QStringLiteral("out.ttf"));
        const TPythonRun built = BuildFixture(in, QString::fromUtf8(fixture.Fea), QString::fromUtf8(fixture.Change));
        ASSERT_TRUE(built.Ok) << built.Errors.toStdString();

        ASSERT_EQ(RoundTripAndSanitize(in, out, fixture.KeptAsTheyCame), "");

        const QString before = Canonical(in), after = Canonical(out);
        EXPECT_FALSE(before.startsWith(QLatin1String("error"))) << before.toStdString();
        EXPECT_EQ(before.toStdString(), after.toStdString());

        QFile text(dir.filePath(QStringLiteral("text.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(fixture.Text);
        text.close();
        const QString original = Shape(in, text.fileName(), fixture.Options);
        EXPECT_TRUE(original.contains(QLatin1Char('|'))) << original.toStdString();
        EXPECT_EQ(Shape(out, text.fileName(), fixture.Options).toStdString(), original.toStdString());
    }
}

// The required feature stays required: the Turkish language system names 'smcp' as its
// required feature and does not list it again, and hb-shape applies it for Turkish only.
TEST(LayoutFixturesRoundTrip, RequiredFeatureStaysRequired) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.ttf")), out = dir.filePath(QStringLiteral("out.ttf"));
    const TPythonRun built = BuildFixture(in, QString::fromLatin1(kRequiredFea));
    ASSERT_TRUE(built.Ok) << built.Errors.toStdString();
    ASSERT_EQ(RoundTripAndSanitize(in, out), "");

    const TPythonRun langSys = RunPythonProgram(QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
t = TTFont(sys.argv[1])['GSUB'].table
tag = lambda i: t.FeatureList.FeatureRecord[i].FeatureTag
for s in t.ScriptList.ScriptRecord:
    for l, ls in [('dflt', s.Script.DefaultLangSys)] + [(r.LangSysTag, r.LangSys) for r in s.Script.LangSysRecord]:
        print(s.ScriptTag, l, tag(ls.ReqFeatureIndex) if ls.ReqFeatureIndex != 0xFFFF else '-', sorted(tag(i) for i in ls.FeatureIndex))
)"),
                                                {out});
    ASSERT_TRUE(langSys.Ok) << langSys.Errors.toStdString();
    EXPECT_EQ(langSys.Output.toStdString(),
              "DFLT dflt - ['liga']\n"
              "latn dflt - ['liga']\n"
              "latn TRK  smcp ['liga']\n");

    QFile text(dir.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("abc");
    text.close();
    EXPECT_TRUE(Shape(out, text.fileName(), {"--language=tr", "--script=latn"}).startsWith(QLatin1String("[a.sc=0+")));
    EXPECT_TRUE(Shape(out, text.fileName(), {"--language=en", "--script=latn"}).startsWith(QLatin1String("[a=0+")));
}

// Single adjustments of a variable font through layout_round_trip: items whose default
// values are equal but whose deltas differ keep a record each (format 2), items whose
// records are equal at every location share one (format 1); fontTools' dump with its
// deltas by region, OTS and hb-shape at three weights agree before and after.
namespace {

// 'a', 'b' and 'c' are moved by 20 at the default; 'b' moves further at heavy weights and
// 'c' the other way at light ones, in one subtable of format 2. 'd' and 'e' share one
// varying record (format 1).
const char* kSingleDeltasFont = R"(
order = ['.notdef', 'a', 'b', 'c', 'd', 'e']
fb = box_font(order, {ord(c): c for c in 'abcde'}, 'Single Deltas')
fb.setupFvar([('wght', 100, 400, 900, 'Weight')], [])
addOpenTypeFeaturesFromString(fb.font, '''
languagesystem DFLT dflt;
feature kern {
  lookup distinct {
    pos a <(wght=100:20 wght=400:20 wght=900:20) 0 30 0>;
    pos b <(wght=100:20 wght=400:20 wght=900:80) 0 30 0>;
    pos c <(wght=100:-20 wght=400:20 wght=900:20) 0 30 0>;
  } distinct;
  lookup shared {
    pos [d e] <(wght=100:-10 wght=400:20 wght=900:50) 0 30 0>;
  } shared;
} kern;
''')
# feaLib writes the three into one subtable of format 2; the test needs that.
st = fb.font['GPOS'].table.LookupList.Lookup[0].SubTable
assert len(st) == 1 and st[0].Format == 2, [s.Format for s in st]
fb.save(sys.argv[1])
)";

// Per single adjustment subtable: its format and its glyphs.
const char* kSinglePosFormats = R"(
import sys
from fontTools.ttLib import TTFont
for l in TTFont(sys.argv[1])['GPOS'].table.LookupList.Lookup:
    for s in l.SubTable:
        print(s.Format, ' '.join(s.Coverage.glyphs))
)";

} // namespace

TEST(SingleAdjustmentVariations, OneRecordOnlyWhereEveryRecordIsEqual) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.ttf")), out = dir.filePath(QStringLiteral("out.ttf"));
    const TPythonRun built = RunPythonProgram(QString::fromLatin1(kBoxFontPython) + QString::fromLatin1(kSingleDeltasFont), {in});
    ASSERT_TRUE(built.Ok) << built.Errors.toStdString();

    ASSERT_EQ(RoundTripAndSanitize(in, out), "");

    const TPythonRun formats = RunPythonProgram(QString::fromLatin1(kSinglePosFormats), {out});
    ASSERT_TRUE(formats.Ok) << formats.Errors.toStdString();
    EXPECT_EQ(formats.Output.toStdString(), "2 a b c\n1 d e\n");

    const QString before = Canonical(in), after = Canonical(out);
    EXPECT_FALSE(before.startsWith(QLatin1String("error"))) << before.toStdString();
    EXPECT_EQ(after.toStdString(), before.toStdString()) << FirstDifference(before, after);

    QFile text(dir.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("abcde");
    text.close();
    for (const char* weight : {"wght=100", "wght=400", "wght=900"}) {
        const QStringList options{QStringLiteral("--variations=") + QLatin1String(weight)};
        const QString original = Shape(in, text.fileName(), options);
        EXPECT_TRUE(original.contains(QLatin1Char('@'))) << original.toStdString();
        EXPECT_EQ(Shape(out, text.fileName(), options).toStdString(), original.toStdString()) << weight;
    }
}

// Fonts feaLib builds and a change then makes, for the tests below (feature text, change).
const char* const kChangedFixtures[][2] = {
    {"languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature liga { sub a b c by c.sc; sub a b by b.sc; sub a c by a.sc; } liga;",
     "fb.font['GSUB'].table.LookupList.Lookup[0].SubTable[0].ligatures['a'].reverse()"},
    {"languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature ss01 { sub a by b; } ss01; feature liga { sub b c by a.sc; } liga;",
     "fb.font['GSUB'].table.LookupList.Lookup[0].SubTable[0].mapping['a'] = 'glyph00150'"},
};

// A ligature set in an order of its own, a shorter ligature before a longer one it begins:
// the longer one is never reached, and after the rewrite it still is not (the model would
// put it first). hb-shape forms the same ligatures; the set keeps the ones reached.
TEST(LayoutFixturesRoundTrip, LigatureSetOrderStays) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.ttf")), out = dir.filePath(QStringLiteral("out.ttf"));
    const TPythonRun built =
        BuildFixture(in, QString::fromLatin1(kChangedFixtures[0][0]), QString::fromLatin1(kChangedFixtures[0][1]));
    ASSERT_TRUE(built.Ok) << built.Errors.toStdString();
    ASSERT_EQ(RoundTripAndSanitize(in, out), "");

    const QString sets = QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
st = TTFont(sys.argv[1])['GSUB'].table.LookupList.Lookup[0].SubTable[0]
print(' '.join(''.join(l.Component) + ':' + l.LigGlyph for l in st.ligatures['a']))
)");
    const TPythonRun before = RunPythonProgram(sets, {in}), after = RunPythonProgram(sets, {out});
    ASSERT_TRUE(before.Ok && after.Ok) << before.Errors.toStdString() << after.Errors.toStdString();
    EXPECT_EQ(before.Output.toStdString(), "c:a.sc b:b.sc bc:c.sc\n");
    EXPECT_EQ(after.Output.toStdString(), "b:b.sc c:a.sc\n");

    QFile text(dir.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("abc\nab\nac\nabcac");
    text.close();
    const QString original = Shape(in, text.fileName());
    EXPECT_TRUE(original.startsWith(QLatin1String("[b.sc=0+"))) << original.toStdString();
    EXPECT_EQ(Shape(out, text.fileName()).toStdString(), original.toStdString());
}

// A substitution whose target is a glyph id the font does not hold (hb-shape gives that
// id): the model cannot name it, and would write glyph 0. The reader counts it as lost and
// layout_round_trip, as an import does, keeps the three tables as they came.
TEST(LayoutFixturesRoundTrip, GlyphsTheFontLacksKeepTheTablesAsTheyCame) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.ttf")), out = dir.filePath(QStringLiteral("out.ttf"));
    const TPythonRun built =
        BuildFixture(in, QString::fromLatin1(kChangedFixtures[1][0]), QString::fromLatin1(kChangedFixtures[1][1]));
    ASSERT_TRUE(built.Ok) << built.Errors.toStdString();
    QProcess program;
    program.start(QStringLiteral(VELLUMITE_LAYOUT_ROUND_TRIP), {in, out});
    ASSERT_TRUE(program.waitForFinished(600000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardError().contains("kept as they came"));

    const QString tables = QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
print(' '.join('%s:%s' % (t, f.reader[t].hex()) for t in ('GDEF', 'GSUB', 'GPOS') if t in f.reader))
)");
    const TPythonRun before = RunPythonProgram(tables, {in}), after = RunPythonProgram(tables, {out});
    ASSERT_TRUE(before.Ok && after.Ok) << before.Errors.toStdString() << after.Errors.toStdString();
    EXPECT_TRUE(before.Output.contains("GSUB:"));
    EXPECT_EQ(after.Output.toStdString(), before.Output.toStdString());

    QFile text(dir.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("abc\nbc");
    text.close();
    const QString original = Shape(in, text.fileName(), {"--features=ss01"});
    EXPECT_TRUE(original.startsWith(QLatin1String("[gid150=0+"))) << original.toStdString();
    EXPECT_EQ(Shape(out, text.fileName(), {"--features=ss01"}).toStdString(), original.toStdString());
}
