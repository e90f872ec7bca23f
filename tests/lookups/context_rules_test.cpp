// Context rules at one position: the class test with "class0" and exclusion classes, the
// backtrack read closest first, the bounds and the operate range, the trace text of a
// match, records applied to the marked input glyphs as they are after earlier records,
// the nesting limit, and the binding of nested lookup indexes.

#include <gtest/gtest.h>

#include "lookups/context_fixture.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Compares whole trace lines, so a line that merely contains the text is not counted.
int CountLines(const TTestSegment& aSegment, const QString& aLine)
{
    return static_cast<int>(std::count(aSegment.fTrace.begin(), aSegment.fTrace.end(), aLine));
}

// The rule is a followed by class0. For "a b" the b belongs neither to a class of the sequence nor
// to the exclusion {d e}, so it matches. The second a in "a a" is held by the first input class,
// and d and e by the exclusion, so those texts fail.
TEST(ContextRules, Class0StandsForGlyphsNoOtherClassOfTheSequenceOrExclusionHolds)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* mark = f.Subst("S", "a>A");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "", "a, *", "", {{mark, 0}});
    f.Fill(f.Sub(lookup).InputExcl(), "{d e}");
    const struct {
        const char* Text;
        bool Matches;
    } cases[] = {{"a b", true}, {"a c", true}, {"a a", false}, {"a d", false}, {"a e", false}};
    for (const auto& c : cases) {
        TTestSegment seg = f.Segment(QString::fromLatin1(c.Text));
        EXPECT_EQ(f.Sub(lookup).ApplyToRun(seg, 0, 0), c.Matches) << c.Text;
        // The text is checked beside the return value: the record must change the first glyph on a
        // match and leave it alone otherwise.
        EXPECT_EQ(seg.Text().startsWith(QLatin1Char('A')), c.Matches) << c.Text;
    }
}

TEST(ContextRules, BacktrackIsReadClosestGlyphFirst)
{
    TContextFixture f;
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    // The backtrack "b, a" means b directly before the input and a before that, the reverse of
    // reading order. At index 2 of "a b c" the walk meets b at 1 and a at 0; in "b a c" it meets a
    // first and stops.
    f.Rule(lookup, "b, a", "c", "", {{f.Subst("S", "c>e"), 0}});
    TTestSegment right = f.Segment("a b c");
    EXPECT_TRUE(f.Sub(lookup).ApplyToRun(right, 2, 0));
    EXPECT_EQ(right.Text(), "a b e");
    EXPECT_EQ(CountLines(right, "Match index 2 : BackTrack: b a Input: c"), 1) << right.TraceText().toStdString();
    TTestSegment reversed = f.Segment("b a c");
    EXPECT_FALSE(f.Sub(lookup).ApplyToRun(reversed, 2, 0));
}

TEST(ContextRules, MatchTextNamesTheGlyphsTheRuleWalksOver)
{
    TContextFixture f;
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    lookup->SetFlags(kLookupFlagIgnoreMarks);
    f.Rule(lookup, "b", "c, d", "e", {{f.Subst("S", "c>A"), 0}});
    TTestSegment seg = f.Segment("b acute c acute d e");
    // Segments are built from glyph names, so the two acutes are declared marks by hand; the
    // lookup flag skips them by this type.
    seg.SetType(1, ttgMark);
    seg.SetType(3, ttgMark);
    EXPECT_TRUE(f.Sub(lookup).ApplyToRun(seg, 2, 0));
    // The trace names only the glyphs that took part. The range of 2 stands for the input glyphs c
    // and d and does not count the acute between them.
    EXPECT_EQ(seg.TraceText(), "rule\nMatch index 2 : BackTrack: b Input: c d LookAhead: e\nlookup S 0\nsub S\n"
                               "S at 2 range 2\nend");
    // Without the flag the marks are glyphs of the context and the rule fails.
    lookup->SetFlags(0);
    // With the flag cleared, the glyph before c is the acute and not b, so the backtrack already
    // fails.
    TTestSegment plain = f.Segment("b acute c acute d e");
    EXPECT_FALSE(f.Sub(lookup).ApplyToRun(plain, 2, 0));
}

// Context may be missing at either end. In "b c c" at index 1 only one glyph precedes, but two are
// needed; in "e a b" at index 1 the input uses up the text and the lookahead would need position 3
// of a text of three glyphs.
TEST(ContextRules, RulesDoNotReachBeyondTheSegmentOrTheOperateRange)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>A, b>A, c>A");
    const struct {
        const char* BackTrack;
        const char* Input;
        const char* LookAhead;
        const char* Text;
        int Index;
        int OperateRange;
        bool Matches;
    } cases[] = {
        {"b, a", "c", "", "b c c", 1, 0, false},     // backtrack 2 at position 1
        {"b, a", "c", "", "a b c", 2, 0, true},      //
        {"", "a, b", "c", "e a b", 1, 0, false},     // input and lookahead run past the end
        {"", "a, b, c", "", "a b c", 0, 2, false},   // an operate range of 2 for 3 input glyphs
        {"", "a, b, c", "", "a b c", 0, 3, true},    //
        {"", "a", "", "a", 0, 0, true},              //
        {"", "", "b", "a b", 0, 0, false},           // no input
    };
    for (const auto& c : cases) {
        TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
        f.Rule(lookup, QString::fromLatin1(c.BackTrack), QString::fromLatin1(c.Input), QString::fromLatin1(c.LookAhead),
               {{s, 0}});
        TTestSegment seg = f.Segment(QString::fromLatin1(c.Text));
        seg.fOperateRange = c.OperateRange;
        EXPECT_EQ(f.Sub(lookup).ApplyToRun(seg, c.Index, 0), c.Matches) << c.Input << " on " << c.Text;
        // An operate range of 0 sets no limit. Whatever the caller had set must be back
        // afterwards, on a match as on a failure, because a rule changes the range while its
        // records run.
        EXPECT_EQ(seg.fOperateRange, c.OperateRange);
    }
}

TEST(ContextRules, ARuleWithoutContextOrRecordsNeverMatchesAndTheFirstMatchEndsTheSubtable)
{
    TContextFixture f;
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "", "a", "", {});
    f.Rule(lookup, "", "a", "", {{f.Subst("S1", "b>A"), 0}});  // matches, changes nothing
    f.Rule(lookup, "", "a", "", {{f.Subst("S2", "a>A"), 0}});
    TTestSegment seg = f.Segment("a");
    // True reports a match, not a change: S1 only replaces b, so the text stays as it is, yet the
    // rule with S2 is never tried.
    EXPECT_TRUE(f.Sub(lookup).ApplyToRun(seg, 0, 0));
    EXPECT_EQ(seg.Text(), "a");
    // The rule without records leaves just "rule" and "end", and the search goes on to the next
    // one. There is no third "rule" line, since the second one matched.
    EXPECT_EQ(seg.TraceText(), "rule\nend\nrule\nMatch index 0 : Input: a\nlookup S1 0\nsub S1\nend");
}

TEST(ContextRules, RecordsFindTheMarkedInputGlyphsAsEarlierRecordsLeftThem)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* multiple = f.Subst("M", "a>zero one");
    TAbstractFeatureSetLookup* single = f.Subst("S", "b>d, c>e");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    // The records run in order on a text that changes under them. M turns "A a b c five" into "A
    // zero one b c five", where the marked glyphs are zero, one, b and c. Sequence index 2 then
    // finds b at position 3, which S turns into d.
    f.Rule(lookup, "A", "a, b, c", "", {{multiple, 0}, {single, 2}});
    TTestSegment seg = f.Segment("A a b c five");
    EXPECT_TRUE(f.Sub(lookup).ApplyToRun(seg, 1, 0));
    // The two new glyphs carry marks: the third marked glyph is now b, not c.
    EXPECT_EQ(seg.Text(), "A zero one d c five");
    EXPECT_EQ(CountLines(seg, "M at 1 range 3"), 1) << seg.TraceText().toStdString();
    // The range is the three input glyphs less the sequence index, so 3 - 2 = 1 here and 3 - 0 = 3
    // for M.
    EXPECT_EQ(CountLines(seg, "S at 3 range 1"), 1) << seg.TraceText().toStdString();
    EXPECT_EQ(seg.fOperateRange, 0);
}

TEST(ContextRules, ASequenceIndexWithoutMarkedGlyphIsATraceErrorAndLaterRecordsStillApply)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>A");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    TContextRule* rule = f.Rule(lookup, "", "a, b", "", {{s, 2}, {s, 0}});
    TTestSegment seg = f.Segment("a b");
    // Two input glyphs are marked, so index 2 is one too many. The failed record is logged and
    // passed over; the rule still counts as matched and the next record turns a into A.
    EXPECT_TRUE(f.Sub(lookup).ApplyToRun(seg, 0, 0));
    EXPECT_EQ(seg.Text(), "A b");
    EXPECT_EQ(seg.TraceText(), "rule\nMatch index 0 : Input: a b\ndone\nError: S - Sequence index out of bounds 2\n"
                               "lookup S 0\nsub S\nS at 0 range 2\nend");
    // Applied directly, the record with index 2 answers false, although the rule as a whole
    // returned true.
    EXPECT_FALSE(rule->SubstTables().Items(0)->ApplyToRun(seg, 0, 2, 0));
}

TEST(ContextRules, ALookupCallingItselfEndsWithTheDepthWarning)
{
    TContextFixture f;
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "", "a", "", {{lookup, 0}});
    TTestSegment seg = f.Segment("a b");
    EXPECT_TRUE(lookup->ApplyToRun1255(seg, 0, 0));
    EXPECT_EQ(CountLines(seg, "Warning: Context depth overrun. Be aware of infinite recursion."), 1);
    // Each level matches at position 0 and calls the lookup again. After 99 matches the next call
    // gives the warning instead of a match.
    EXPECT_EQ(CountLines(seg, "Match index 0 : Input: a"), 99);
    // The depth has to unwind completely, or the next position would start with part of its
    // allowance used up. The walk over "a a" below therefore gives one warning for each glyph.
    EXPECT_EQ(seg.fDepth, 0);
    // The walk over the whole segment ends too.
    TTestSegment all = f.Segment("a a");
    f.ApplyAll(lookup, all);
    EXPECT_EQ(CountLines(all, "Warning: Context depth overrun. Be aware of infinite recursion."), 2);
}

// With three lookups the valid indexes are 0 to 2, so 3 and -1 go while 1, 0 and the bound record
// keep their order. The sequence numbers 0 to 4 serve as labels for the survivors. They are not
// checked against the input here, which has only one glyph.
TEST(ContextRules, ResolvingBindsIndexesAndDropsThoseOutsideTheLookupList)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s0 = f.Subst("S0", "a>A");
    TAbstractFeatureSetLookup* s1 = f.Subst("S1", "a>A");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");  // lookup 2
    TContextRule* rule = f.Rule(lookup, "", "a", "", {});
    TContextSubstTableList& records = rule->SubstTables();
    records.AddIndex(1, 0);
    records.AddIndex(3, 1);  // the count of lookups
    records.AddIndex(0, 2);
    records.AddIndex(-1, 3);
    records.Add(s1, 4);  // bound already: left alone
    lookup->ResolveReferences(nullptr);
    ASSERT_EQ(records.Count(), 3);
    EXPECT_EQ(records.Items(0)->Table(), s1);
    EXPECT_EQ(records.Items(1)->Table(), s0);
    EXPECT_EQ(records.Items(1)->Sequence(), 2);
    EXPECT_EQ(records.Items(2)->Sequence(), 4);

    // A list of lookups read from a table may hold an empty entry (a lookup that failed):
    // a record naming it cannot be applied or written, and goes too.
    TLookupList read;
    read.Add(s0);
    read.Add(nullptr);
    records.Clear();
    records.AddIndex(1, 0);
    records.AddIndex(0, 1);
    // The given list is used in place of the set's own: there index 1 would be S1, but here it is
    // the empty entry and the record is dropped. Index 0 is S0 in both.
    lookup->ResolveReferences(&read);
    ASSERT_EQ(records.Count(), 1);
    EXPECT_EQ(records.Items(0)->Table(), s0);
}

TEST(ContextRules, AtTheBreakPointNothingIsTried)
{
    TContextFixture f;
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "", "a", "", {{f.Subst("S", "a>A"), 0}});
    TTestSegment seg = f.Segment("a");
    // The rule would match this text. With the flag set the result is false and the trace stays
    // empty, without even the "rule" line that a failed attempt leaves.
    seg.fAtBreakPoint = true;
    EXPECT_FALSE(f.Sub(lookup).ApplyToRun(seg, 0, 0));
    EXPECT_TRUE(seg.fTrace.empty());
}

} // namespace
