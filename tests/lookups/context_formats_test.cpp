// Context subtables in their font forms: the format the writer picks, the order of rule
// sets, format 2 class numbering with exclusion classes written back, class-set
// trimming, format 3 with shared coverages, splitting on overlapping classes, plain
// context subtables read and written as chained ones, and what the readers refuse.
// fontTools builds the subtables read here and decompiles the ones written.

#include <gtest/gtest.h>

#include "fontdata/table_read_context.h"
#include "lookups/context_fixture.h"
#include "lookups/context_lookups.h"
#include "lookups/layout_rules_script.h"
#include "lookups/table_optimizer.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// .notdef, a to z (glyphs 1 to 26), A to Z (27 to 52).
std::vector<TTestGlyph> LetterGlyphs()
{
    // Static because the glyphs built below take their names through constData(): the character
    // data has to stay valid after this function has returned and for as long as a font uses the
    // vector.
    static std::vector<QByteArray> names = [] {
        std::vector<QByteArray> n{".notdef"};
        for (char c = 'a'; c <= 'z'; ++c) n.push_back(QByteArray(1, c));
        for (char c = 'A'; c <= 'Z'; ++c) n.push_back(QByteArray(1, c));
        return n;
    }();
    // A fresh vector per call over the same names. The position in it is the glyph number the
    // tests rely on: "a" is 1, "j" is 10 and "D" is 30.
    std::vector<TTestGlyph> glyphs;
    for (const QByteArray& n : names) glyphs.push_back({n.constData(), -1});
    return glyphs;
}

// The names in glyph number order, .notdef first, so that the Python font numbers its glyphs like
// the C++ one. Bytes written by one side can then be read by the other. Spaces separate the names
// because the script calls split() on the text.
QString GlyphOrder()
{
    QStringList names;
    for (const TTestGlyph& g : LetterGlyphs()) names << QString::fromLatin1(g.Name);
    return names.join(QLatin1Char(' '));
}

// The script's output; a failure fails the test.
QString Python(const QString& aScript, const QStringList& aArgs = {})
{
    // The order matters: the shared helpers come first, then the line that defines `font`, then
    // the caller's script, which may use both. arg() is applied to the font line alone, so percent
    // signs in the caller's script are left as they are.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kLayoutRulesScript) +
                                                QStringLiteral("font = glyph_font('%1'.split())\n").arg(GlyphOrder()) +
                                                aScript,
                                            aArgs);
    // An EXPECT, because the ASSERT macros need a function returning void. After a failure the
    // caller still gets whatever output there was, so its own comparison may fail too, but the
    // Python errors are reported here.
    EXPECT_TRUE(run.Ok) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// The bytes of the subtable the Python expression `st` builds (after aScript).
QByteArray BuiltSubtable(const QString& aScript, const char* aTag = "GSUB", int aKind = 6)
{
    // The bytes travel as hex text, so aScript must print nothing itself: any other output would
    // end up in the decoded text. The leading line break ends a script whose last line is still
    // open.
    return QByteArray::fromHex(
        Python(aScript + QStringLiteral("\nprint(subtable_bytes(st, '%1', %2, font).hex())\n").arg(aTag).arg(aKind))
            .toLatin1());
}

// fontTools' description of subtables written as aKind of aTag, separated by "--".
QString Described(const std::vector<QByteArray>& aSubtables, const char* aTag = "GSUB", int aKind = 6)
{
    // The subtables go in as hex arguments of one Python run, and the descriptions come back in
    // the same order. Tests with several cases gather their bytes first and start Python once.
    QStringList hex;
    for (const QByteArray& b : aSubtables) hex << QString::fromLatin1(b.toHex());
    return Python(QStringLiteral("import sys\nprint('\\n--\\n'.join(describe(subtable_of(bytes.fromhex(h), '%1', %2, "
                                 "font)) for h in sys.argv[1:]))\n")
                      .arg(aTag)
                      .arg(aKind),
                  hex);
}

// Saves the subtable at position 0 of an empty stream, so offsets in the result count from its
// first byte. The optimizer given to the save has to run ProcessAll on the same stream before the
// bytes are taken.
QByteArray Written(TAbstractFeatureSetLookupSub& aSub)
{
    TOpenTypeFeatureFontStream out;
    TTableOptimizer optimizer(&out, 0);
    aSub.SaveToFontStream(out, &optimizer);
    optimizer.ProcessAll(out);
    return out.Bytes();
}

// Loads a subtable from bytes that begin with it. Writing leaves the stream at its end, hence the
// return to 0. Exceptions of the reader pass through to the caller. Lookup references are not
// resolved here: a test that needs them calls ResolveReferences on the lookup afterwards.
void Read(TAbstractFeatureSetLookupSub& aSub, const QByteArray& aBytes)
{
    TOpenTypeFeatureFontStream stream;
    stream.WriteBuffer(aBytes.constData(), aBytes.size());
    stream.SetPosition(0);
    aSub.LoadFromFontStream(stream);
}

// Gives each test its own font with the letters as glyphs and the stub "S" as the first lookup.
// Rules made by AddRule and the Python records rec(n, 0) both mean that stub, so a test must not
// put another lookup before it.
class ContextFormats : public ::testing::Test {
protected:
    ContextFormats() : f(LetterGlyphs()) {
        // Lookup 0, which the rules call.
        f.Subst("S", "a>b");
    }
    TContextFixture f;
    // Looked up by index on each call, so it is the stub only while the stub is still the first
    // lookup in the set.
    TAbstractFeatureSetLookup* Nested() { return f.Set().Lookups().Items(0); }
    // A rule from "backtrack | input | lookahead" calling lookup 0 at input position 0.
    void AddRule(TAbstractFeatureSetLookup* aLookup, const QString& aRule) {
        // Empty parts are kept, so "|a|" gives an input without context on either side. In "a|b|c,
        // d" the backtrack is a, the input b and the lookahead c then d. value() gives an empty
        // text for a part that is left out.
        const QStringList parts = aRule.split(QLatin1Char('|'));
        f.Rule(aLookup, parts.value(0), parts.value(1), parts.value(2), {{Nested(), 0}});
    }
};

TEST_F(ContextFormats, TheWriterPicksTheFormatTheRulesAllow)
{
    // The first two cases fix the limit for a lone rule of single glyphs: three positions over all
    // sequences still give format 3, a fourth gives format 1. Class 0 forces format 2 even for one
    // rule, while another class needs a second rule for that.
    const struct {
        std::vector<const char*> Rules;
        int Format;
    } cases[] = {
        {{"a|b|c"}, 3},               // single glyphs, one rule, three positions
        {{"a|b|c, d"}, 1},            // one position more
        {{"|a|", "|b|"}, 1},          // two rules of single glyphs
        {{"|{a b}|"}, 3},             // one rule with a class
        {{"|{a b}|", "|c|"}, 2},      // two rules, one with a class
        {{"|*, a|"}, 2},              // class 0, also in the only rule
        {{}, 1},                      // no rules
    };
    std::vector<QByteArray> written;
    QStringList expected;
    for (const auto& c : cases) {
        TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
        for (const char* rule : c.Rules) AddRule(lookup, QString::fromLatin1(rule));
        // The case without rules has no first element to print, so the message checks for that
        // before it reads Rules[0].
        EXPECT_EQ(f.Sub(lookup).OutputFormat(), c.Format) << (c.Rules.empty() ? "" : c.Rules[0]);
        written.push_back(Written(f.Sub(lookup)));
        expected << QStringLiteral("format %1").arg(c.Format);
    }
    QStringList formats;
    // Keeps the first two words of each description's first line: "format 2 coverage b c" becomes
    // "format 2". This compares the format in the written bytes with the one OutputFormat
    // announced.
    for (const QString& part : Described(written).split(QStringLiteral("\n--\n")))
        formats << part.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 0, 1);
    EXPECT_EQ(formats, expected);
}

TEST_F(ContextFormats, ARuleStartingWithClass0IsTriedAtEveryGlyphNoInputClassHolds)
{
    TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
    AddRule(lookup, QStringLiteral("|*, a|"));
    AddRule(lookup, QStringLiteral("|{b c}|d"));
    f.Fill(f.Sub(lookup).InputExcl(), "{x y}");
    // b and c start the second rule, x and y form the first exclusion class, and every
    // other glyph but a (the first rule's second class) can start the first rule.
    QStringList covered;
    // Walks the glyphs in number order, which is also the order in a coverage table, so the joined
    // names can be compared as text. Of the 53 glyphs 52 remain, .notdef among them. The glyph d
    // stays in, since it is named only as lookahead.
    for (const TTestGlyph& g : LetterGlyphs())
        if (QByteArray(g.Name) != "a") covered << QString::fromLatin1(g.Name);
    const QString described = Described({Written(f.Sub(lookup))});
    // Only the first line, with the format and the coverage, is compared; class numbers and rules
    // are left to other tests.
    EXPECT_EQ(described.section(QLatin1Char('\n'), 0, 0), "format 2 coverage " + covered.join(QLatin1Char(' ')));
}

TEST_F(ContextFormats, Format1RuleSetsFollowTheFirstGlyphsAndKeepTheRulesOrderWithin)
{
    // D is added first but has the higher glyph number, so its set must come second. The two rules
    // for j must stay in the order they were added, because the first rule that matches wins.
    TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
    AddRule(lookup, QStringLiteral("|D, a|"));  // glyph 30
    AddRule(lookup, QStringLiteral("|j, b|"));  // glyph 10
    AddRule(lookup, QStringLiteral("x|j, c|"));
    // A rule line reads: first glyph, backtrack, rest of the input, lookahead, then records as
    // input position and lookup index. The first glyph is missing from the input part because the
    // coverage already holds it.
    EXPECT_EQ(Described({Written(f.Sub(lookup))}),
              "format 1 coverage j D\n"
              "j:  | b |  | 0:0\n"
              "j: x | c |  | 0:0\n"
              "D:  | a |  | 0:0");
}

TEST_F(ContextFormats, Format2NumbersFirstInputClassesLowestAndTrimsTheClassSets)
{
    // Both {c d} and {a b} start a rule, {e f} only follows. The starting classes get 1 and 2,
    // with {a b} first although its rule was added second, and {e f} gets 3.
    TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
    AddRule(lookup, QStringLiteral("{x y}|{c d}, {e f}|"));
    AddRule(lookup, QStringLiteral("|{a b}, {e f}|{x y}"));
    // The sets are indexed by class number, so the empty set 0 must stay as a place holder, while
    // the one for class 3 at the end can be dropped. Each sequence has its own numbering: {x y} is
    // class 1 both as backtrack and as lookahead.
    EXPECT_EQ(Described({Written(f.Sub(lookup))}),
              "format 2 coverage a b c d\n"
              "BacktrackClassDef x=1 y=1\n"
              "InputClassDef a=1 b=1 c=2 d=2 e=3 f=3\n"
              "LookAheadClassDef x=1 y=1\n"
              "set 0: none\n"
              "set 1:  | 3 | 1 | 0:0\n"
              "set 2: 1 | 3 |  | 0:0");
}

TEST_F(ContextFormats, ClassesNoRuleNamesBecomeExclusionsAndAreWrittenBack)
{
    TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
    // ContextLookup has already added an empty subtable. It is removed so that the one read next
    // has index 0, where f.Sub looks for it.
    lookup->SubTables().Clear();
    Read(*lookup->AddSubTable(), BuiltSubtable(QStringLiteral(R"(
st = ot.ChainContextSubst(); st.Format = 2; st.Coverage = cov('a')
st.BacktrackClassDef = None; st.LookAheadClassDef = None
st.InputClassDef = cdef({'a': 1, 'b': 2, 'c': 3})
r = ot.ChainSubClassRule(); r.Backtrack = []; r.Input = [0]; r.LookAhead = []; r.SubstLookupRecord = [rec(0, 0)]
s = ot.ChainSubClassSet(); s.ChainSubClassRule = [r]
st.ChainSubClassSet = [None, s]
)")));
    lookup->ResolveReferences(nullptr);
    TAbstractContextBaseLookupSub& sub = f.Sub(lookup);
    ASSERT_EQ(sub.Rules().Count(), 1);
    // The rule names class 1 through the coverage and then class 0. Classes 2 and 3, b and c,
    // occur in no rule, yet they narrow what class 0 means, so they are kept as the two exclusions
    // checked below.
    EXPECT_EQ(TContextFixture::SequenceText(sub.Rules()[0]->Input()), "a *");
    EXPECT_EQ(sub.InputExcl().Count(), 2);
    EXPECT_TRUE(sub.BackTrackExcl().IsEmpty());
    // Class 0 at the second position takes a glyph that is in no class: d matches. The glyphs b
    // and c are held back by the exclusions, and a by being an input class itself.
    const struct {
        const char* Text;
        bool Matches;
    } cases[] = {{"a d", true}, {"a b", false}, {"a c", false}, {"a a", false}};
    for (const auto& c : cases) {
        // A new segment for each case, because a match runs the nested stub, which replaces the a.
        TTestSegment seg = f.Segment(QString::fromLatin1(c.Text));
        EXPECT_EQ(sub.ApplyToRun(seg, 0, 0), c.Matches) << c.Text;
    }
    f.Set().UpdateIds();
    // The classes keep the numbers 1 to 3 they were read with. The coverage now also holds b, from
    // the first exclusion class, but there is no set for class 2, so no rule starts at b.
    EXPECT_EQ(Described({Written(sub)}),
              "format 2 coverage a b\n"
              "BacktrackClassDef \n"
              "InputClassDef a=1 b=2 c=3\n"
              "LookAheadClassDef \n"
              "set 0: none\n"
              "set 1:  | 0 |  | 0:0");
}

TEST_F(ContextFormats, Format3SharesCoveragesBothWays)
{
    TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
    // Drops the empty subtable that came with the lookup, so that the one read here is found at
    // index 0.
    lookup->SubTables().Clear();
    Read(*lookup->AddSubTable(), BuiltSubtable(QStringLiteral(R"(
st = ot.ChainContextSubst(); st.Format = 3
st.BacktrackCoverage = [cov('a', 'b')]; st.InputCoverage = [cov('c'), cov('a', 'b')]; st.LookAheadCoverage = [cov('a', 'b')]
st.SubstLookupRecord = [rec(1, 0)]
)")));
    lookup->ResolveReferences(nullptr);
    ASSERT_EQ(f.Sub(lookup).Rules().Count(), 1);
    const TContextRule* rule = f.Sub(lookup).Rules()[0];
    // The lists hold pointers, so these checks ask for the same class object and not just for
    // equal glyphs. Likewise the coverage with only c must give the class that the font already
    // uses for the single glyph c.
    EXPECT_EQ(rule->BackTrack()[0], rule->Input()[1]);
    EXPECT_EQ(rule->LookAhead()[0], rule->Input()[1]);
    EXPECT_EQ(rule->Input()[0], f.Class(QStringLiteral("c")));
    f.Set().UpdateIds();
    const QByteArray written = Written(f.Sub(lookup));
    EXPECT_EQ(Described({written}), "format 3\n"
                                    "BacktrackCoverage [a b]\n"
                                    "InputCoverage [c] [a b]\n"
                                    "LookAheadCoverage [a b]\n"
                                    "records 1:0");
    // format, 1 backtrack offset, 2 input offsets, 1 lookahead offset: one [a b] table.
    auto at = [&](int aOffset) { return (uint8_t(written[aOffset]) << 8) | uint8_t(written[aOffset + 1]); };
    // Each sequence starts with a two-byte count: the backtrack offset is at 4, the input offsets
    // at 8 and 10, the lookahead offset at 14. Equal offsets mean one shared table; the one at 8
    // belongs to [c] and must differ.
    EXPECT_EQ(at(4), at(10));
    EXPECT_EQ(at(4), at(14));
    EXPECT_NE(at(4), at(8));
}

TEST_F(ContextFormats, OverlappingClassesSplitTheSubtableRightAfterIt)
{
    // A class definition gives a glyph one class only, so overlapping classes of one sequence
    // cannot share a format 2 subtable. In the first case b is in {a b} and {b e}, so two rules
    // stay and the third moves. In the second the first rule is left alone, where each position
    // can have its own coverage. SplitAt -1 means no split.
    const struct {
        std::vector<const char*> Rules;
        int SplitAt;
    } cases[] = {
        {{"|{a b}, c|", "|d|", "|{b e}|"}, 2},   // the third rule's class overlaps the first's
        {{"|{a b}, {b c}|", "|d|", "|e|"}, 1},   // the first rule's own classes overlap
        {{"|{a b}|", "{a b}|c|", "|{a b}|"}, -1},  // the same class, or another sequence kind
    };
    for (const auto& c : cases) {
        TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
        for (const char* rule : c.Rules) AddRule(lookup, QString::fromLatin1(rule));
        // An empty subtable behind the first one shows where the split part goes: it must land
        // between the two, or its rules would be tried in the wrong order.
        TAbstractFeatureSetLookupSub* last = lookup->AddSubTable();
        lookup->SplitSubTables();
        if (c.SplitAt < 0) {
            // Still the subtable with the rules and the empty one. The checks further down need a
            // third, so the case ends here.
            EXPECT_EQ(lookup->SubTables().Count(), 2) << c.Rules[0];
            continue;
        }
        ASSERT_EQ(lookup->SubTables().Count(), 3) << c.Rules[0];
        EXPECT_EQ(f.Sub(lookup, 0).Rules().Count(), c.SplitAt);
        EXPECT_EQ(f.Sub(lookup, 1).Rules().Count(), static_cast<int32_t>(c.Rules.size()) - c.SplitAt);
        // Compares pointers: the empty subtable itself has moved from index 1 to index 2.
        EXPECT_EQ(lookup->SubTables()[2], last);
    }
}

TEST_F(ContextFormats, PlainContextSubtablesAreReadAndWrittenAsChainedOnes)
{
    // Formats 1 and 2 store the input without its first position, which comes from the coverage:
    // coverage a with input b, c gives "a b c". In the format 2 case coverage a, d is class 1, and
    // the classes 2, 0 that follow are b and "*". Format 3 lists a coverage for each position, the
    // first included.
    const struct {
        const char* Tag;
        int Kind;
        const char* Script;
        const char* Rule;
    } cases[] = {
        {"GSUB", 5, R"(
st = ot.ContextSubst(); st.Format = 1; st.Coverage = cov('a')
r = ot.SubRule(); r.Input = ['b', 'c']; r.SubstLookupRecord = [rec(1, 0)]
s = ot.SubRuleSet(); s.SubRule = [r]; st.SubRuleSet = [s]
)",
         "a b c"},
        {"GSUB", 5, R"(
st = ot.ContextSubst(); st.Format = 2; st.Coverage = cov('a', 'd'); st.ClassDef = cdef({'a': 1, 'd': 1, 'b': 2})
r = ot.SubClassRule(); r.Class = [2, 0]; r.SubstLookupRecord = [rec(1, 0)]
s = ot.SubClassSet(); s.SubClassRule = [r]; st.SubClassSet = [None, s]
)",
         "a/d b *"},
        {"GSUB", 5, R"(
st = ot.ContextSubst(); st.Format = 3; st.Coverage = [cov('a', 'b'), cov('c')]; st.SubstLookupRecord = [rec(1, 0)]
)",
         "a/b c"},
        {"GPOS", 7, R"(
st = ot.ContextPos(); st.Format = 1; st.Coverage = cov('a')
r = ot.PosRule(); r.Input = ['b']; r.PosLookupRecord = [rec(1, 0, 'GPOS')]
s = ot.PosRuleSet(); s.PosRule = [r]; st.PosRuleSet = [s]
)",
         "a b"},
    };
    for (const auto& c : cases) {
        const bool gsub = QLatin1String(c.Tag) == QLatin1String("GSUB");
        // A font of its own for each case, so that the stub is lookup 0 again and the record's
        // lookup index 0 refers to it.
        TContextFixture g(LetterGlyphs());
        g.Subst("S", "a>b");
        auto* lookup = static_cast<TAbstractContextBaseLookup*>(
            g.Set().AddLookup(gsub ? TOpenTypeFeatureSet::GetGSUBLookupType(5) : TOpenTypeFeatureSet::GetGPOSLookupType(7)));
        EXPECT_TRUE(gsub ? dynamic_cast<TGSUBContextLookup*>(lookup) != nullptr
                         : dynamic_cast<TGPOSContextLookup*>(lookup) != nullptr);
        // Lookup kinds are not the type numbers of the font tables. The GSUB lookup made from type
        // 5 reports 15, the kind ContextLookup uses for chained lookups, and the GPOS one made
        // from type 7 reports 5.
        EXPECT_EQ(lookup->GetLookupKind(), gsub ? 15 : 5);
        Read(*lookup->AddSubTable(), BuiltSubtable(QString::fromLatin1(c.Script), c.Tag, c.Kind));
        lookup->ResolveReferences(nullptr);
        ASSERT_EQ(g.Sub(lookup).Rules().Count(), 1) << c.Script;
        const TContextRule* rule = g.Sub(lookup).Rules()[0];
        EXPECT_EQ(TContextFixture::SequenceText(rule->Input()), QString::fromLatin1(c.Rule));
        ASSERT_EQ(rule->SubstTables().Count(), 1);
        // Holds only after ResolveReferences, which ties the index from the bytes to the lookup in
        // the set.
        EXPECT_EQ(rule->SubstTables()[0]->Table(), g.Set().Lookups()[0]);
        EXPECT_EQ(rule->SubstTables()[0]->Sequence(), 1);
        g.Set().UpdateIds();
        // Described as type 6 or 8, the chained types of GSUB and GPOS, although the bytes were
        // read as type 5 or 7. The format is left open, since the writer chooses it from the rule;
        // the record "1:0" must have survived.
        const QString described = Described({Written(g.Sub(lookup))}, c.Tag, gsub ? 6 : 8);
        EXPECT_TRUE(described.startsWith(QStringLiteral("format "))) << described.toStdString();
        EXPECT_TRUE(described.endsWith(QStringLiteral("1:0"))) << described.toStdString();
    }
}

TEST_F(ContextFormats, CopiedPlainContextLookupsBecomeChainedOnes)
{
    TAbstractFeatureSetLookup* plain = f.Set().AddLookup(TOpenTypeFeatureSet::GetGSUBLookupType(5));
    plain->SetName(QStringLiteral("Plain"));
    plain->AddSubTable();
    // The rule calls its own lookup. This lets the end of the test tell whether the copied rule
    // points to the copy or still to the lookup in the source font.
    f.Rule(plain, "", "a, b", "", {{plain, 1}});
    f.Set().Lookups().Delete(0);  // the stub lookup has no class by kind
    f.Set().UpdateIds();
    TLayoutTestFont other(LetterGlyphs());
    // The classes are copied before the lookups because the rules of the lookups refer to them.
    other.Set().GlyphClasses().Assign(f.Set().GlyphClasses());
    other.Set().Lookups().Assign(f.Set().Lookups());
    ASSERT_EQ(other.Set().Lookups().Count(), 1);
    auto* copy = dynamic_cast<TGSUBChainedContextLookup*>(other.Set().Lookups()[0]);
    ASSERT_NE(copy, nullptr);
    const TContextRule* rule = TContextFixture::Sub(copy).Rules()[0];
    EXPECT_EQ(TContextFixture::SequenceText(rule->Input()), "a b");
    // The reference must have moved along: it names the lookup in the other font's set, not
    // `plain`.
    EXPECT_EQ(rule->SubstTables()[0]->Table(), copy);
}

TEST_F(ContextFormats, ReadersRefuseWhatTheyCannotRead)
{
    TAbstractFeatureSetLookup* chained = f.ContextLookup(QStringLiteral("C"));
    TAbstractFeatureSetLookup* plain = f.Set().AddLookup(TOpenTypeFeatureSet::GetGSUBLookupType(5));
    // Each read gets a subtable of its own, so what a refused read leaves behind cannot influence
    // the next check.
    EXPECT_EQ(MessageOf([&] { Read(*chained->AddSubTable(), QByteArray::fromHex("0004")); }),
              "Unknown (chaining) context format (4): not supported");
    EXPECT_EQ(MessageOf([&] { Read(*plain->AddSubTable(), QByteArray::fromHex("0002000800000000000100010001")); }),
              "ClassDef table offset is 0 ?");
    // A class set beyond the classes of the ClassDef, with rules.
    const QByteArray beyond = BuiltSubtable(QStringLiteral(R"(
st = ot.ContextSubst(); st.Format = 2; st.Coverage = cov('a'); st.ClassDef = cdef({'a': 1})
r = ot.SubClassRule(); r.Class = [1]; r.SubstLookupRecord = []
s = ot.SubClassSet(); s.SubClassRule = [r]; st.SubClassSet = [None, None, s]
)"),
                                            "GSUB", 5);
    // The ClassDef knows classes 0 and 1, but the rules sit in the set for class 2. Only the
    // refusal is checked here, not its wording.
    EXPECT_NE(MessageOf([&] { Read(*plain->AddSubTable(), beyond); }), "(no exception)");
    // Bytes that end inside the subtable.
    EXPECT_NE(MessageOf([&] { Read(*chained->AddSubTable(), QByteArray::fromHex("00010006")); }), "(no exception)");
}

TEST_F(ContextFormats, Format1ReadsNoMoreRuleSetsThanTheCoverageHasGlyphs)
{
    // rs builds one rule set with a rule for each argument. list(i) turns the text into the glyphs
    // after the first one, so rs('x', 'y') is two rules of two positions, and rs('xy') would be
    // one rule of three.
    const QString rules = QStringLiteral(R"(
def rs(*inputs):
    s = ot.ChainSubRuleSet(); s.ChainSubRule = []
    for i in inputs:
        r = ot.ChainSubRule(); r.Backtrack = []; r.Input = list(i); r.LookAhead = []; r.SubstLookupRecord = [rec(0, 0)]
        s.ChainSubRule.append(r)
    return s
st = ot.ChainContextSubst(); st.Format = 1
)");
    // Sets and coverage glyphs are paired by index. With more glyphs than sets, c gets no rule;
    // with more sets than glyphs, the second set has no first glyph and is dropped. The last case
    // shows that a set with two rules does not shift the pairing.
    const struct {
        const char* Sets;
        const char* Expected;
    } cases[] = {
        {"st.Coverage = cov('a', 'b', 'c'); st.ChainSubRuleSet = [rs('x'), rs('y')]", "a x;b y"},
        {"st.Coverage = cov('a'); st.ChainSubRuleSet = [rs('x'), rs('y')]", "a x"},
        {"st.Coverage = cov('a', 'b'); st.ChainSubRuleSet = [rs('x', 'y'), rs('z')]", "a x;a y;b z"},
    };
    for (const auto& c : cases) {
        TAbstractFeatureSetLookup* lookup = f.ContextLookup(QStringLiteral("L"));
        lookup->SubTables().Clear();
        // References stay unresolved, which is enough here because only the input sequences are
        // compared.
        Read(*lookup->AddSubTable(), BuiltSubtable(rules + QString::fromLatin1(c.Sets)));
        QStringList inputs;
        for (const TContextRule* rule : f.Sub(lookup).Rules()) inputs << TContextFixture::SequenceText(rule->Input());
        EXPECT_EQ(inputs.join(QLatin1Char(';')), QString::fromLatin1(c.Expected)) << c.Sets;
    }
}

} // namespace

// Rule sets that many first classes share are written once, but the reader reads a set
// again for every class that names it, and the table's reading allows so many operations
// per byte. 300 two-glyph classes with the same 80 rules (each with ten lookahead glyphs)
// ask 288,000 operations of about 3,300 bytes: written as one subtable, it asks more than
// its bytes pay for, and beside other such subtables the table would be refused. Split
// before the write, every subtable asks no more than its own bytes pay for, and the rules
// are all there.
TEST(ContextFormatsReading, SharedRuleSetsTheTableWouldNotPayForSplitTheSubtable)
{
    constexpr int kClasses = 300;
    // Glyphs g1 to g600 form the classes and g601 to g690 the lookahead. The list is static for
    // the same reason as in LetterGlyphs: the glyphs take pointers to the names.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> n{".notdef"};
        for (int i = 1; i <= 2 * kClasses + 90; ++i) n.push_back("g" + QByteArray::number(i));
        return n;
    }();
    std::vector<TTestGlyph> glyphs;
    for (const QByteArray& n : names) glyphs.push_back({n.constData(), -1});
    TContextFixture f(glyphs);
    TAbstractFeatureSetLookup* nested = f.Subst("S", "g1>g2");
    TAbstractContextBaseLookup* lookup = f.ContextLookup(QStringLiteral("L"));
    for (int c = 0; c < kClasses; ++c) {
        // Class 0 of the loop is {g1 g2}, the last one {g599 g600}. No glyph is in two of them, so
        // overlapping classes cannot be what causes the split.
        const QString input = QStringLiteral("{g%1 g%2}").arg(2 * c + 1).arg(2 * c + 2);
        for (int r = 0; r < 80; ++r) {
            QStringList lookahead;
            // Depends on r and j but not on c, so the 300 classes get identical rule lists that
            // can share one written set. Within a class the rules differ by their start: r = 0
            // covers g601 to g610, r = 79 covers g680 to g689.
            for (int j = 0; j < 10; ++j) lookahead << QStringLiteral("g%1").arg(2 * kClasses + 1 + (r + j) % 90);
            f.Rule(lookup, QString(), input, lookahead.join(QStringLiteral(", ")), {{nested, 0}});
        }
    }
    f.Set().UpdateIds();
    // Reads the subtable back in a context of its own bytes: the rules read, and the
    // operations spent per byte (rounded up).
    const auto readAgain = [&](TAbstractFeatureSetLookupSub& aSub, int64_t& aPerByte) {
        const QByteArray bytes = Written(aSub);
        TOpenTypeFeatureFontStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        // The context spans just this subtable's bytes, so its budget comes from them alone. The
        // budget is noted before the context is attached to the stream, so that the whole read is
        // counted.
        TTableReadContext context(stream.Memory(), stream.Memory() + stream.Size());
        const int64_t before = context.Budget().Left();
        stream.SetReadContext(&context);
        TAbstractContextBaseLookup* again = f.ContextLookup(QStringLiteral("again"));
        f.Sub(again).LoadFromFontStream(stream);
        // Rounded up so that the smallest excess shows: 10 operations for 4 bytes give 13 / 4 = 3,
        // not 2. The result is therefore at most the limit exactly when the operations are at most
        // the limit times the size.
        aPerByte = (before - context.Budget().Left() + bytes.size() - 1) / bytes.size();
        return f.Sub(again).Rules().Count();
    };
    int64_t perByte = 0;
    // Read on its own the subtable still comes back whole, all 24,000 rules, yet it spends more
    // per byte than the allowance. Without this check the split below could pass with nothing to
    // solve.
    EXPECT_EQ(readAgain(f.Sub(lookup), perByte), kClasses * 80);
    EXPECT_GT(perByte, TTableReadContext::kWorkPerByte);

    lookup->SplitSubTables();
    ASSERT_GT(lookup->SubTables().Count(), 1);
    int32_t rules = 0;
    for (int32_t i = 0; i < lookup->SubTables().Count(); ++i) {
        SCOPED_TRACE(i);
        // Each part is written and read alone, into a new lookup, so the subtables being counted
        // do not change during the loop. The sum shows that no rules were lost or doubled by the
        // split.
        rules += readAgain(f.Sub(lookup, i), perByte);
        EXPECT_LE(perByte, TTableReadContext::kWorkPerByte);
    }
    EXPECT_EQ(rules, kClasses * 80);
}
