// The glyph run and its script segments: records made from text, the walk and the
// navigation under lookup flags and filter classes, every change operation with the
// records it changes and the trace action it leaves, the work budget, and the shape and
// display texts of the shaping trace.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "font/glyph_container.h"
#include "fontdata/gpos_anchors.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/gsub_simple_items.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_base.h"
#include "layout/scripts.h"
#include "layoutio/glyph_run.h"
#include "layoutio/shaping_driver.h"
#include "layoutio/shaping_trace.h"
#include "lookups/context_rules.h"
#include "lookups/gsub_lookup_classes.h"
#include "platform/exception.h"
#include "support/character_data.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

const TTag kLatn("latn");

// Glyphs: .notdef, a, b, f, i, f_i (ligature), acute and grave (marks), alef (U+0627).
class TRunFont : public TLayoutTestFont {
public:
    TRunFont()
        : TLayoutTestFont({{".notdef", -1}, {"a", 'a'}, {"b", 'b'}, {"f", 'f'}, {"i", 'i'}, {"f_i", -1},
                           {"acute", 0x301}, {"grave", 0x300}, {"alef", 0x627}})
    {
        // The substitution classes only: the lookups here just give the trace its nodes.
        RegisterGSUBLookupClasses();
        for (const char* name : {"a", "b", "f", "i", "alef"}) Glyph(name)->SetOTType(gotBase);
        Glyph("f_i")->SetOTType(gotLigature);
        for (const char* name : {"acute", "grave"}) Glyph(name)->SetOTType(gotMark);
    }
    // A segment of the glyphs named, each with its own code point, in a traced run (the
    // tests here read the trace).
    TScriptSegment* Segment(TGlyphRun& aRun, std::initializer_list<const char*> aNames, uint8_t aBidi = bcLeftToRight)
    {
        aRun.SetTraced(true);
        TScriptSegment* s = aRun.AddSegment(kLatn, aBidi, nullptr);
        for (const char* n : aNames) {
            TGlyphContainer* g = Glyph(n);
            s->AddGlyph(g, g->MapCount() > 0 ? g->CodePointList().Items(0) : -1);
        }
        return s;
    }
    // A feature, lookup and subtable open in the segment's trace, so that actions have a
    // node to go under.
    void OpenSubTable(TScriptSegment& aSegment, TLookupKind aKind = 11)
    {
        TAbstractFeatureSetLookup* lookup = Set().AddLookup(aKind);
        lookup->SetName(QStringLiteral("L1"));
        TOpenTypeFeature* feature = Set().AddFeature(TTag("liga"));
        aSegment.StoreFeature(feature, nullptr);
        aSegment.StoreLookup(*lookup, -1);
        aSegment.StoreLookupSub(*lookup->AddSubTable());
    }
};

QString Names(const TScriptSegment& aSegment)
{
    QStringList names;
    for (int32_t i = 0; i < aSegment.Count(); ++i) names << aSegment.Items(i)->GetGlyphName();
    return names.join(QLatin1Char(' '));
}

QString LastActionText(const TScriptSegment& aSegment, int32_t aIndex)
{
    const TOTLFDebugBase* action = aSegment.Items(aIndex)->LastAction();
    return action ? action->DisplayName() : QStringLiteral("(none)");
}

// The trace as indented lines, one per node.
void Dump(const TOTLFDebugBase& aNode, int aDepth, QStringList& aLines)
{
    aLines << QString(aDepth * 2, QLatin1Char(' ')) + aNode.DisplayName();
    if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(&aNode))
        for (int32_t i = 0; i < actions->Count(); ++i) Dump(*actions->Items(i), aDepth + 1, aLines);
}

QString TraceText(const TGlyphRun& aRun)
{
    QStringList lines;
    Dump(aRun.DebugRoot(), 0, lines);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(GlyphRun, RecordsAndSegmentsFromText)
{
    TRunFont font;
    TGlyphRun run(&font.Font());
    TScriptSegment* latin = font.Segment(run, {"a", "acute"});
    TScriptSegment* neutral = run.AddSegment(TTag(), bcEuropeanNumber, nullptr);
    TScriptSegment* arabic = run.AddSegment(TTag("arab"), bcEuropeanNumber, nullptr);
    arabic->AddGlyph(font.Glyph("alef"), 0x627);

    ASSERT_EQ(run.Count(), 3);
    ASSERT_EQ(latin->Count(), 2);
    const TGlyphPositioning& a = *latin->Items(0);
    EXPECT_EQ(a.fOriginalCodepoint, 'a');
    EXPECT_EQ(a.fOrgOTTypeUsed, gotBase);
    EXPECT_TRUE(a.InSequence());
    EXPECT_TRUE(a.IncludeGSUB);
    EXPECT_EQ(a.fLigatureIndex, 0);
    EXPECT_TRUE(latin->Items(1)->ActsAsMark());
    EXPECT_EQ(latin->Items(1)->GetAdvanceWidth(), 0);
    EXPECT_EQ(latin->ToText(), QString::fromUtf8("a\u0301"));

    // Bidi classes other than L, R and AL are stored as 0; Prepare gives neutral
    // segments the default script and Arabic ones the AL direction.
    EXPECT_EQ(neutral->BidiClass(), 0);
    EXPECT_TRUE(neutral->GetLTR());
    run.Prepare();
    EXPECT_EQ(neutral->Script(), kLatn);
    EXPECT_EQ(arabic->BidiClass(), bcArabicLetter);
    EXPECT_FALSE(arabic->GetLTR());
    EXPECT_FALSE(run.WorkSpent());

    // An empty segment: the walk ends at once, forward and backward.
    TScriptSegment* empty = run.AddSegment(kLatn, bcLeftToRight, nullptr);
    empty->ResetRunIndex();
    EXPECT_EQ(empty->RunIndex(), 0);
    EXPECT_FALSE(empty->Running());
    empty->SetRunMode(true);
    empty->ResetRunIndex();
    EXPECT_EQ(empty->RunIndex(), -1);
    EXPECT_FALSE(empty->Running());
    EXPECT_FALSE(empty->EndsWithNewLine());

    // A line break is named "newline" and has no advance.
    TGlyphPositioning* newline = latin->AddGlyph(font.Glyph(".notdef"), 10);
    EXPECT_TRUE(newline->IsNewLine());
    EXPECT_EQ(newline->GetGlyphName(), "newline");
    EXPECT_TRUE(latin->EndsWithNewLine());

    // The trace has one data node per segment.
    EXPECT_EQ(run.DebugRoot().Count(), 4);
    run.ClearAndInit(false);
    EXPECT_EQ(run.Count(), 0);
    EXPECT_EQ(run.DebugRoot().Count(), 0);
}

// The memory of freed records serves the next ones on the same thread and goes back to
// the heap when the thread ends; under the address sanitizer it is off limits while it
// waits, so a stale record is still caught. (A thread of its own: nothing kept before.)
TEST(GlyphRun, FreedRecordsServeTheNextOnes)
{
    TRunFont font;
    const std::vector<const char*> names{"i", "f", "b", "a", "grave"};
    std::set<const void*> freed;
    std::vector<const void*> reused;
    std::vector<TGlyphContainer*> glyphs;
    bool poisoned = true, unchanged = true;
    std::thread([&] {
        TGlyphRun run(&font.Font());
        TScriptSegment* first = font.Segment(run, {"a", "b", "f", "i", "acute"});
        for (int32_t i = 0; i < first->Count(); ++i) freed.insert(first->Items(i));
        first->Items(0)->fLigatureIndex = 3;
        run.ClearAndInit(false);
#if defined(__SANITIZE_ADDRESS__)
        for (const void* record : freed) poisoned = poisoned && __asan_address_is_poisoned(record);
#endif
        TScriptSegment* second = font.Segment(run, {"i", "f", "b", "a", "grave"});
        for (int32_t i = 0; i < second->Count(); ++i) {
            const TGlyphPositioning& record = *second->Items(i);
            reused.push_back(&record);
            glyphs.push_back(record.fGlyph);
            unchanged = unchanged && record.fActions.size() == 0 && record.fLigatureIndex == 0;
        }
    }).join();
    EXPECT_TRUE(poisoned);
    EXPECT_TRUE(unchanged);
    ASSERT_EQ(reused.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(freed.count(reused[i])) << i;
        EXPECT_EQ(glyphs[i], font.Glyph(names[i])) << i;
    }
}

TEST(GlyphRun, NavigationUnderLookupFlagsAndFilterClasses)
{
    TRunFont font;
    TGlyphRun run(&font.Font());
    //                                   0     1        2        3      4        5
    TScriptSegment* s = font.Segment(run, {"a", "acute", "grave", "f_i", "acute", "b"});
    auto acuteOnly = font.NewClass({"acute"});

    struct TCase {
        uint16_t Flags;
        const TGlyphClass* Filter;
        int32_t From;
        int32_t Next, Prev;
    } cases[] = {
        {0, nullptr, 0, 1, -1},
        {0x0008, nullptr, 0, 3, -1},          // every mark passed over
        {0, acuteOnly.get(), 1, 3, 0},        // grave is outside the class
        {0x0002, nullptr, 3, 4, 2},           // bases skipped
        {0x0004 | 0x0008, nullptr, 2, 5, 0},  // ligature and marks skipped
        {0, nullptr, 5, -1, 4},               // at the last record
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.Flags << " from " << c.From);
        EXPECT_EQ(s->GetNextCompGlyph(c.From, c.Flags, c.Filter), c.Next);
        EXPECT_EQ(s->GetPrevCompGlyph(c.From, c.Flags, c.Filter), c.Prev);
    }
    // Bases and ligatures are never filtered by the class.
    EXPECT_FALSE(s->IgnoreGlyph(0, 0, acuteOnly.get()));
    EXPECT_FALSE(s->IgnoreGlyph(3, 0, acuteOnly.get()));
    EXPECT_TRUE(s->IgnoreGlyph(2, 0, acuteOnly.get()));

    // The glyph a mark attaches to, by lookup kind.
    struct TBaseCase {
        int32_t Kind, From;
        uint16_t Flags;
        int32_t Expected;
    } bases[] = {
        {3, 2, 0, 0},  // mark to base passes over marks
        {3, 4, 0, 3},  // a ligature is a base too
        {6, 4, 0, 3},
        {6, 2, 0, -1},  // the first glyph that is no mark is a base, not a ligature
        {4, 2, 0, 1},   // mark to mark: the mark right before
        {4, 1, 0, -1},  // a base right before the mark gives none
        {4, 2, 0x0008, -1},
        {7, 5, 0, 3},   // cursive passes over marks
        {1, 2, 0, 1},   // other kinds: the glyph before
        {3, 0, 0, -1},  // at the first record
    };
    for (const TBaseCase& c : bases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.Kind << " from " << c.From);
        EXPECT_EQ(s->GetPrecedingBaseGlyph(c.From, c.Flags, nullptr, c.Kind), c.Expected);
    }
    // Mark to mark with a base between two marks: the further mark is not reached.
    TScriptSegment* t = font.Segment(run, {"acute", "a", "grave"});
    EXPECT_EQ(t->GetPrecedingBaseGlyph(2, 0, nullptr, 4), -1);

    EXPECT_EQ(s->GetBaseGlyph(2), 0);
    EXPECT_EQ(s->GetLigatureGlyph(4), 3);
    EXPECT_EQ(s->GetLigatureGlyph(2), -1);
    EXPECT_EQ(s->GetNonMarkGlyphNext(0), s->Items(3));
    EXPECT_EQ(s->GetNonMarkGlyphPrev(3), s->Items(0));

    // The input sequence.
    s->ResetSequence();
    s->InSequence(2);
    s->InSequence(4);
    EXPECT_EQ(s->SequenceIndex(0), 2);
    EXPECT_EQ(s->SequenceIndex(1), 4);
    EXPECT_EQ(s->SequenceIndex(2), -1);
}

TEST(GlyphRun, SubstitutionsChangeRecordsAndTrace)
{
    TRunFont font;
    TGlyphRun run(&font.Font());
    TScriptSegment* s = font.Segment(run, {"a", "f", "i", "b"});
    font.OpenSubTable(*s);
    TGSUBSimpleItem item(&font.Set());

    // Single: the new record keeps the character and the ligature bookkeeping.
    s->Items(0)->fLigatureIndex = 7;
    s->StoreSubstitutionSingle(0, item, font.Glyph("a"), font.Glyph("b"));
    EXPECT_EQ(Names(*s), "b f i b");
    EXPECT_EQ(s->Items(0)->fOriginalCodepoint, 'b');  // the output glyph's own code point
    EXPECT_EQ(s->Items(0)->fLigatureIndex, 7);
    EXPECT_EQ(LastActionText(*s, 0), "Index 0 : a -> b");

    // Ligature of f and i: a new ligature id; a glyph after it that is no mark belongs to
    // none of its components.
    s->SetRunMode(false);
    s->ResetRunIndex();
    s->NextRunIndex();
    s->StoreSubstitutionLigature(1, item, {1, 2}, false, font.Glyph("f_i"));
    EXPECT_EQ(Names(*s), "b f_i b");
    EXPECT_EQ(s->Items(1)->fLigatureIndex, 2);
    EXPECT_EQ(s->Items(1)->fComponentIndex, 0);
    EXPECT_EQ(s->Items(2)->fLigatureIndex, 0);
    EXPECT_EQ(s->Items(2)->fComponentIndex, 0);
    EXPECT_TRUE(s->Items(1)->InSequence());
    EXPECT_EQ(LastActionText(*s, 1), "Index 1 : f i  -> f_i");
    EXPECT_EQ(s->RunIndex(), 1);

    // The marks between two components hang on the first, the marks after the last
    // component on the last, up to the next glyph that is no mark.
    TScriptSegment* marked = font.Segment(run, {"f", "acute", "i", "grave", "acute", "b", "grave"});
    font.OpenSubTable(*marked);
    marked->StoreSubstitutionLigature(0, item, {0, 2}, false, font.Glyph("f_i"));
    EXPECT_EQ(Names(*marked), "f_i acute grave acute b grave");
    const int32_t id = marked->CurrentLigatureIndex();
    const std::pair<int32_t, int32_t> expected[] = {{id, 0}, {id, 0}, {id, 1}, {id, 1}, {0, 0}, {0, 0}};
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(marked->Items(k)->fLigatureIndex, expected[k].first) << k;
        EXPECT_EQ(marked->Items(k)->fComponentIndex, expected[k].second) << k;
    }

        // A ligature made of marks only leaves the ids alone.
    TScriptSegment* marks = font.Segment(run, {"acute", "grave"});
    font.OpenSubTable(*marks, 14);
    marks->StoreSubstitutionLigature(0, item, {0, 1}, true, font.Glyph("f_i"));
    EXPECT_EQ(marks->CurrentLigatureIndex(), 1);
    EXPECT_EQ(marks->Items(0)->fLigatureIndex, 0);

    // Multiple: the outputs in order after the source; the run index on the last output.
    auto b = font.NewClass({"b"}), f = font.NewClass({"f"}), i = font.NewClass({"i"});
    TGSUBSimpleItem multiple(&font.Set());
    multiple.Input().AddReference(b.get());
    multiple.Output().AddReference(f.get());
    multiple.Output().AddReference(i.get());
    s->ResetRunIndex();
    s->StoreSubstitutionMultiple(0, multiple, 0);
    EXPECT_EQ(Names(*s), "f i f_i b");
    EXPECT_EQ(s->RunIndex(), 1);
    EXPECT_EQ(LastActionText(*s, 0), "Index 0 : b -> f i ");
    EXPECT_EQ(LastActionText(*s, 1), "Index 0 : b -> f i ");

    // A multiple substitution without outputs deletes, with two warnings.
    TGSUBSimpleItem deletion(&font.Set());
    deletion.Input().AddReference(b.get());
    s->StoreSubstitutionMultiple(3, deletion, 0);
    EXPECT_EQ(Names(*s), "f i f_i");
    QStringList lines;
    Dump(run.DebugRoot(), 0, lines);
    EXPECT_TRUE(lines.contains(
        "          Warning: Substitution (index 3 - b) is used as delete which is strongly discouraged"))
        << lines.join('\n').toStdString();
    // After a deletion the run index would go back: it stays, with a warning.
    TScriptSegment* single = font.Segment(run, {"b"});
    font.OpenSubTable(*single);
    single->StoreSubstitutionMultiple(0, deletion, 0);
    EXPECT_EQ(single->Count(), 0);
    EXPECT_EQ(single->RunIndex(), 0);
    lines.clear();
    Dump(run.DebugRoot(), 0, lines);
    EXPECT_TRUE(lines.contains("          Warning: Illegal run index update!")) << lines.join('\n').toStdString();
}

TEST(GlyphRun, PositioningsChangeRecordsAndTrace)
{
    TRunFont font;
    TGlyphRun run(&font.Font());
    TScriptSegment* s = font.Segment(run, {"a", "acute", "b", "f"});
    font.OpenSubTable(*s);
    const TGSUBSimpleItem item(&font.Set());

    // Single adjustment: values add up; the text says "kern value" for a plain advance.
    s->StoreSingle(0, &item, font.Glyph("a"), TOTGPOSValue(0, 0, -50, 0));
    s->StoreSingle(0, &item, font.Glyph("a"), TOTGPOSValue(10, 20, 5, 0));
    EXPECT_EQ(s->Items(0)->fXAdvance, -45);
    EXPECT_EQ(s->Items(0)->fXPlacementVal, 10);
    EXPECT_EQ(s->Items(0)->fYPlacement, 20);
    ASSERT_EQ(s->Items(0)->fActions.size(), 2u);
    EXPECT_EQ(s->Items(0)->fActions[0]->DisplayName(), "Index 0 : a -> kern value (-50)");
    EXPECT_EQ(s->Items(0)->fActions[1]->DisplayName(),
              "Index 0 : a -> " + TOTGPOSValue(10, 20, 5, 0).ToInfoString());
    s->StoreSingle(3, &item, font.Glyph("f"), TOTGPOSValue());
    EXPECT_EQ(LastActionText(*s, 3), "Index 3 : f -> no change");

    // Mark attachment replaces the mark's placements; NULL anchors change nothing.
    s->Items(1)->fXPlacementVal = 33;
    const TOTGPOSAnchor base(500, 700), mark(100, 0);
    TOTGPOSAnchor null;
    null.SetIsNULL(true);
    s->StoreMark(0, 1, nullptr, nullptr, font.Glyph("a"), font.Glyph("acute"), 0, &base, &null, false, false);
    EXPECT_EQ(s->Items(1)->fXPlacementVal, 33);
    EXPECT_EQ(LastActionText(*s, 1), "Index 0 1 : a acute -> (NULL)");
    s->StoreMark(0, 1, nullptr, nullptr, font.Glyph("a"), font.Glyph("acute"), 2, &base, &mark, false, false);
    const TGlyphPositioning& m = *s->Items(1);
    EXPECT_EQ(m.fXPlacementMrk, 400);
    EXPECT_EQ(m.fXPlacementVal, 0);
    EXPECT_EQ(m.fYPlacement, 700);
    EXPECT_EQ(m.fPlacementGlyphMarkPos, s->Items(0));
    EXPECT_EQ(LastActionText(*s, 1), "Index 0 1 : a acute (ligComp 2) -> (400, 700)");
    EXPECT_EQ(LastActionText(*s, 0), "Index 0 1 : a acute (ligComp 2) -> (400, 700)");
    EXPECT_TRUE(s->Items(0)->Involve(*s->Items(1)->LastAction()));
    EXPECT_FALSE(s->Items(2)->Involve(*s->Items(1)->LastAction()));
}

TEST(GlyphRun, CursiveChainsComeToTheBaseline)
{
    TRunFont font;
    TGlyphRun run(&font.Font());
    TScriptSegment* s = font.Segment(run, {"a", "b", "f"}, bcRightToLeft);
    font.OpenSubTable(*s);
    const TOTGPOSAnchor exit1(0, 100), entry1(500, 0), exit2(0, 50), entry2(400, 0);
    s->StoreMark(0, 1, nullptr, nullptr, font.Glyph("a"), font.Glyph("b"), 0, &exit1, &entry1, true, true);
    s->StoreMark(1, 2, nullptr, nullptr, font.Glyph("b"), font.Glyph("f"), 0, &exit2, &entry2, true, true);
    EXPECT_EQ(s->Items(1)->fConnectGlyphCursPrev, s->Items(0));
    EXPECT_EQ(s->Items(0)->fConnectGlyphCursNext, s->Items(1));
    EXPECT_EQ(s->Items(1)->fXPlacementMrk, -500);
    EXPECT_EQ(s->Items(1)->fYPlacement, 100);
    EXPECT_EQ(s->Items(2)->fYPlacement, 50);
    EXPECT_TRUE(s->Items(0)->NeedsCursAlignment);
    EXPECT_EQ(LastActionText(*s, 2), "Index 1 2 : b f -> (-400, 50)");
    s->AlignCursive();
    // The first record lowers the chain by the placements after it.
    EXPECT_EQ(s->Items(0)->fYPlacement, -150);
    EXPECT_FALSE(s->Items(0)->NeedsCursAlignment);

    // A mark attachment undoes the cursive link on both sides.
    const TOTGPOSAnchor b(1, 1), m(0, 0);
    s->StoreMark(0, 1, nullptr, nullptr, font.Glyph("a"), font.Glyph("b"), 0, &b, &m, false, false);
    EXPECT_EQ(s->Items(1)->fConnectGlyphCursPrev, nullptr);
    EXPECT_EQ(s->Items(0)->fConnectGlyphCursNext, nullptr);
}

TEST(GlyphRun, WorkBudgetStopsShaping)
{
    TRunFont font;
    TAbstractFeatureSetLookup* lookup = font.Set().AddLookup(11);
    TGlyphRun run(&font.Font());
    TScriptSegment* s = font.Segment(run, {"a", "b"});
    TScriptSegment* other = font.Segment(run, {"a"});

    // Prepare starts one budget for the run from all its glyphs, shared by its segments.
    run.Prepare();
    EXPECT_EQ(&s->Budget(), &run.Budget());
    EXPECT_EQ(&other->Budget(), &run.Budget());
    EXPECT_EQ(run.Budget().Operations(), TShapingBudget::kMinOperations);
    EXPECT_EQ(run.Budget().MaxLength(), TShapingBudget::kMinLength);
    TShapingBudget large;
    large.Start(100000);
    EXPECT_EQ(large.Operations(), 100000 * TShapingBudget::kOperationsPerGlyph);
    EXPECT_EQ(large.MaxLength(), 100000 * TShapingBudget::kLengthPerGlyph);
    EXPECT_EQ(MessageOf([&] { lookup->ApplyToRunFull(*s, 0); }), "(no exception)");
    EXPECT_FALSE(run.WorkSpent());

    // Passing over glyphs under a lookup flag is work: a spent budget finds nothing, and
    // the lookups after it leave the segment as it is, with a warning in the trace.
    EXPECT_EQ(s->GetNextCompGlyph(0, 0, nullptr), 1);
    EXPECT_TRUE(run.Budget().Spend(run.Budget().Operations() - 20));
    EXPECT_FALSE(s->SpendWork(21));
    EXPECT_TRUE(run.WorkSpent());
    EXPECT_EQ(s->GetNextCompGlyph(0, 0, nullptr), -1);
    EXPECT_EQ(s->GetPrevCompGlyph(1, 0, nullptr), -1);
    lookup->ApplyToRunFull(*other, 0);
    lookup->ApplyToRunFull(*s, 0);
    EXPECT_EQ(Names(*s), "a b");
    const QString trace = TraceText(run);
    EXPECT_EQ(trace.count(QStringLiteral("the work budget of the text is spent")), 1) << trace.toStdString();

    // A segment grows to the budget's length only.
    run.ClearAndInit(false);
    TScriptSegment* grown = font.Segment(run, {"a"});
    run.Prepare();
    EXPECT_FALSE(run.WorkSpent());
    EXPECT_TRUE(grown->MayGrow(TShapingBudget::kMinLength - 1));
    EXPECT_FALSE(grown->MayGrow(TShapingBudget::kMinLength));
    EXPECT_TRUE(run.WorkSpent());

    // Without Prepare the budget starts from the segment shaped.
    run.ClearAndInit(false);
    TScriptSegment* lazy = font.Segment(run, {"a", "b"});
    EXPECT_FALSE(run.Budget().Started());
    EXPECT_TRUE(lazy->SpendWork(1));
    EXPECT_TRUE(run.Budget().Started());
}

TEST(GlyphRun, RandomAlternatesRepeatPerRun)
{
    TRunFont font;
    std::vector<int32_t> first, second;
    {
        TGlyphRun run(&font.Font());
        TScriptSegment* s = run.AddSegment(kLatn, bcLeftToRight, nullptr);
        for (int k = 0; k < 8; ++k) first.push_back(s->RandomAlternate(5));
    }
    TGlyphRun run(&font.Font());
    TScriptSegment* s = run.AddSegment(kLatn, bcLeftToRight, nullptr);
    for (int k = 0; k < 8; ++k) second.push_back(s->RandomAlternate(5));
    EXPECT_EQ(first, second);
}

TEST(ShapingTrace, TreeShapeAndDisplayTexts)
{
    const TCharacterDataScope characterData;
    TRunFont font;
    TGlyphRun run(&font.Font());
    TScriptSegment* s = font.Segment(run, {"a", "b"});
    TOTLFDebugData& data = s->DebugData();
    data.Start();
    data.StoreScriptLanguage(nullptr, nullptr, kLatn);
    EXPECT_GT(data.InternalIndex(), 0);

    TAbstractFeatureSetLookup* lookup = font.Set().AddLookup(11);
    lookup->SetName(QStringLiteral("Swap"));
    TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
    TOpenTypeFeature* liga = font.Set().AddFeature(TTag("liga"));
    TOpenTypeFeature* unknown = font.Set().AddFeature(TTag("zzzz"));

    // Without a feature a lookup is dropped and an action has nowhere to go.
    const TGSUBSimpleItem item(&font.Set());
    s->StoreLookup(*lookup, -1);
    s->StoreSingle(0, &item, font.Glyph("a"), TOTGPOSValue());
    data.StoreFeature(liga, nullptr);
    s->StoreLookup(*lookup, -1);
    s->StoreLookup(*lookup, -1);  // the same lookup and sequence: one node
    s->StoreLookupSub(*sub);
    s->StoreSingle(0, &item, font.Glyph("a"), TOTGPOSValue(0, 0, 12, 0));
    s->StoreLookup(*lookup, 3);   // a new sequence: a second node
    s->StoreLookupSub(*sub);
    // A nested rule is pushed and popped: after its end the outer rule is open again.
    const TContextRule rule(&font.Set());
    s->StoreBeginContextRule(rule);
    s->StoreRuleMatch(QStringLiteral("outer match"));
    s->StoreLookup(*lookup, 0);
    s->StoreLookupSub(*sub);
    s->StoreBeginContextRuleRev(rule);
    s->StoreRuleMatch(QStringLiteral("inner match"));
    s->StoreEndContextRule();
    s->StoreRuleMatch(QStringLiteral("outer again"));
    s->StoreEndContextRule();
    s->StoreRuleMatch(QStringLiteral("no rule"));
    data.StoreFeature(unknown, nullptr);
    data.StoreNormalization(QStringLiteral("e + acute"));
    data.StoreNormalization(QStringLiteral("a + grave"));
    data.StoreVariationSubstitution(liga, unknown);  // no variation: dropped
    run.AddMissingChar(0x263A);
    run.AddMissingChar(0x41);
    run.AddMissingChar(0x263A);
    run.AddMissingCharsToDebug();

    const QString expected = QString::fromUtf8(R"(Glyph Run
  Missing characters: /A/whitesmilingface
  Cluster: Latin - no OpenType layout features available.
    Error: Failed to store single
    %1
      Swap (%2)
        %4
          Index 0 : a -> kern value (12)
      Swap (%2) (SequenceIndex = 3)
        %4
          Rule
            outer match
              Swap (%2) (SequenceIndex = 0)
                %4
                  Rule
                    inner match
            outer again
          Error: Failed to store substitution
    %3
      Warning: Feature with tag zzzz is unknown
    Normalization
      e + acute
      a + grave)")
                                 .arg(liga->DisplayName(), lookup->LookupTypeDescription(), unknown->DisplayName(), sub->GetDisplayName());
    EXPECT_EQ(TraceText(run), expected);

    // Information lines: prefixes and icons.
    const TOTLFDebugInfo warning(nullptr, nullptr, QStringLiteral("w"), dmtWarning);
    const TOTLFDebugInfo error(nullptr, nullptr, QStringLiteral("e"), dmtError);
    const TOTLFDebugInfo hint(nullptr, nullptr, QStringLiteral("h"), dmtHint);
    const TOTLFDebugInfo info(nullptr, nullptr, QStringLiteral("i"), dmtInfo);
    EXPECT_EQ(warning.DisplayName(), "Warning: w");
    EXPECT_EQ(warning.GetIcon(), 158);
    EXPECT_EQ(error.DisplayName(), "Error: e");
    EXPECT_EQ(error.GetIcon(), 158);
    EXPECT_EQ(hint.DisplayName(), "Hint: h");
    EXPECT_EQ(info.DisplayName(), "Info: i");
    EXPECT_EQ(info.GetIcon(), -1);
    EXPECT_EQ(data.GetCurrentFeatureTag(), TTag("zzzz"));

    // RemoveUnused drops the feature whose lookups did nothing and keeps the one with a
    // warning line; the error lines are never empty.
    TGlyphRun second(&font.Font());
    TScriptSegment* t = font.Segment(second, {"a"});
    t->DebugData().StoreScriptLanguage(nullptr, nullptr, kLatn);
    t->DebugData().StoreFeature(liga, nullptr);
    t->StoreLookup(*lookup, -1);
    t->StoreLookupSub(*sub);
    t->DebugData().StoreFeature(unknown, nullptr);
    second.DebugRoot().RemoveUnused();
    EXPECT_EQ(TraceText(second), QStringLiteral("Glyph Run\n  Cluster: Latin - no OpenType layout features "
                                                "available.\n    %1\n      Warning: Feature with tag zzzz is unknown")
                                     .arg(unknown->DisplayName()));

    // Breakpoint states by node number.
    second.SetBreakPoint(3);
    EXPECT_EQ(second.BreakPointState(2), bpsProcessed);
    EXPECT_EQ(second.BreakPointState(3), bpsAtBreakPoint);
    EXPECT_EQ(second.BreakPointState(4), bpsIgnored);
    EXPECT_FALSE(second.AtBreakPoint());  // not enabled
}

// Subtables passed by at glyphs in a row are kept compactly and made into nodes when the
// tree is read: the same nodes, numbers and texts as storing them one by one, also when
// the last one is taken up again by an action and after RemoveUnused.
TEST(ShapingTrace, SubTablesPassedByInARowAreTheNodesStoredOneByOne)
{
    const TCharacterDataScope characterData;
    TRunFont font;
    TAbstractFeatureSetLookup* lookup = font.Set().AddLookup(11);
    lookup->SetName(QStringLiteral("Several"));
    TAbstractFeatureSetLookupSub* subs[3] = {lookup->AddSubTable(), lookup->AddSubTable(), lookup->AddSubTable()};
    TAbstractFeatureSetLookup* other = font.Set().AddLookup(11);
    TAbstractFeatureSetLookupSub* lone = other->AddSubTable();
    TOpenTypeFeature* liga = font.Set().AddFeature(TTag("liga"));
    const TContextRule first(&font.Set()), second(&font.Set());
    TContextRule* rules[2] = {const_cast<TContextRule*>(&first), const_cast<TContextRule*>(&second)};
    const TGSUBSimpleItem item(&font.Set());

    auto numbered = [](const TGlyphRun& aRun) {
        QStringList lines;
        std::function<void(const TOTLFDebugBase&, int)> dump = [&](const TOTLFDebugBase& aNode, int aDepth) {
            lines << QStringLiteral("%1%2 %3").arg(QString(aDepth, u' ')).arg(aNode.InternalIndex()).arg(aNode.DisplayName());
            if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(&aNode))
                for (int32_t i = 0; i < actions->Count(); ++i) dump(*actions->Items(i), aDepth + 1);
        };
        dump(aRun.DebugRoot(), 0);
        return lines;
    };
    QStringList trace[2], pruned[2];
    for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
        TGlyphRun run(&font.Font());
        TScriptSegment* s = font.Segment(run, {"a", "b"});
        s->Start();
        s->DebugData().StoreScriptLanguage(nullptr, nullptr, kLatn);
        s->DebugData().StoreFeature(liga, nullptr);
        const TSubTableTried all[3] = {{subs[0], rules, 2}, {subs[1], nullptr, 0}, {subs[2], rules + 1, 1}};
        const TSubTableTried* kept = s->KeepSubTablesTried(all, 3);
        const TSubTableTried loneTried[1] = {{lone, rules, 2}};
        const TSubTableTried* keptLone = s->KeepSubTablesTried(loneTried, 1);
        auto tried = [&](const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat) {
            if (oneByOne) s->TShapingObserver::StoreLookupSubsTried(aSubTables, aCount, aRepeat);
            else s->StoreLookupSubsTried(aSubTables, aCount, aRepeat);
        };
        s->StoreLookup(*lookup, -1);
        tried(kept, 3, 3);
        tried(kept + 1, 2, 1);
        tried(kept, 3, 2);
        // The last subtable passed by acts at the next glyph: its node is taken up.
        s->StoreLookupSub(*subs[2]);
        s->StoreSingle(1, &item, font.Glyph("b"), TOTGPOSValue(0, 0, -7, 0));
        tried(kept + 1, 2, 4);
        s->StoreLookupDone();
        s->StoreLookup(*other, -1);
        tried(keptLone, 1, 5);
        s->StoreLookupSub(*lone);
        s->StoreSingle(0, &item, font.Glyph("a"), TOTGPOSValue(3, 0, 0, 0));
        tried(keptLone, 1, 2);
        s->StoreLookupDone();
        trace[oneByOne] = numbered(run);
        run.DebugRoot().RemoveUnused();
        pruned[oneByOne] = numbered(run);
    }
    EXPECT_GT(trace[0].size(), 40);
    EXPECT_EQ(trace[0].join(QLatin1Char('\n')).toStdString(), trace[1].join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(pruned[0].join(QLatin1Char('\n')).toStdString(), pruned[1].join(QLatin1Char('\n')).toStdString());
}
