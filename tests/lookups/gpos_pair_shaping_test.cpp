// Pair adjustment during shaping, on the test segment: the pair found across ignored
// marks, the last position, the earlier of two matching pairs, a glyph-pair subtable
// letting the next subtable try, a class-pair subtable keeping the position with a trace
// line, the run index behind the second glyph only when ValueFormat2 is set, and values
// taken at the segment's layer.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "designspace/font_masters.h"
#include "layout/glyph_class_list.h"
#include "lookups/gpos_lookup_fixture.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/test_segment.h"

namespace vellumite {
namespace {

using namespace testing;

struct TShapeFont : TLayoutTestFont {
    TGPOSPairLookup* lookup = nullptr;
    TShapeFont() { lookup = dynamic_cast<TGPOSPairLookup*>(Set().AddLookup(2)); }

    TGPOSPairLookupSub* Sub() { return static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable()); }
    TGlyphClass* ClassOf(std::initializer_list<const char*> aNames) {
        if (aNames.size() == 1) return Classes().ForceByGlyph(Glyph(*aNames.begin()));
        return AddClass(aNames, "Cls");
    }
    TGPOSPair* Add(TGPOSPairLookupSub* aSub, std::initializer_list<const char*> aFirst,
                   std::initializer_list<const char*> aSecond, int16_t aFirstAdvance, int16_t aSecondAdvance = 0) {
        TGPOSPair* p = aSub->Items().AddPair(ClassOf(aFirst), ClassOf(aSecond));
        p->LayersFirst().SetEmpty();
        p->LayersFirst().DefaultMaster()->Value().SetXAdvance(aFirstAdvance);
        p->LayersSecond().SetEmpty();
        p->LayersSecond().DefaultMaster()->Value().SetXAdvance(aSecondAdvance);
        return p;
    }
    TTestSegment Segment(std::initializer_list<const char*> aNames) {
        std::vector<TGlyphContainer*> glyphs;
        for (const char* n : aNames) glyphs.push_back(Glyph(n));
        return TTestSegment(glyphs);
    }
};

QString Advances(const TTestSegment& aSegment)
{
    QStringList out;
    for (const auto& e : aSegment.fEntries) out << QString::number(e.XAdvance);
    return out.join(' ');
}

TEST(GPOSPairShaping, OnePositionAsTheSubtablesAnswer)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> Glyphs;
        int32_t Index;
        uint16_t Flags;
        int32_t MarkAt;  // -1: none
        bool Applies;
        const char* Advances;
        const char* Trace;
    };
    const TCase cases[] = {
        {"plain pair", {"a", "b", "c"}, 0, 0, -1, true, "-10 0 0", "pair 0 1"},
        {"the earlier of two matching pairs", {"c", "d"}, 0, 0, -1, true, "-30 0", "pair 0 1"},
        {"across a mark under IgnoreMarks", {"a", "acute", "b"}, 0, kLookupFlagIgnoreMarks, 1, true, "-10 0 0",
         "pair 0 2"},
        {"a mark is no pair start under IgnoreMarks", {"acute", "b"}, 0, kLookupFlagIgnoreMarks, 0, false, "0 0", ""},
        {"the mark is seen without the flag", {"a", "acute", "b"}, 0, 0, 1, false, "0 0 0", ""},
        {"the last position", {"b", "a"}, 1, 0, -1, false, "0 0", ""},
        {"no partner in glyph pairs", {"a", "e"}, 0, 0, -1, false, "0 0", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShapeFont f;
        TGPOSPairLookupSub* sub = f.Sub();
        f.Add(sub, {"a"}, {"b"}, -10);
        f.Add(sub, {"c"}, {"d"}, -30);
        f.Add(sub, {"c"}, {"d"}, -40);
        f.lookup->SetFlags(c.Flags);
        std::vector<TGlyphContainer*> glyphs;
        for (const char* n : c.Glyphs) glyphs.push_back(f.Glyph(n));
        TTestSegment seg(glyphs);
        if (c.MarkAt >= 0) seg.SetType(c.MarkAt, ttgMark);
        EXPECT_EQ(sub->ApplyToRun(seg, c.Index, 0), c.Applies);
        EXPECT_EQ(Advances(seg), c.Advances);
        EXPECT_EQ(seg.TraceText(), c.Trace);
    }
}

TEST(GPOSPairShaping, GlyphPairsLetTheNextSubtableTryClassPairsDoNot)
{
    // First subtable: glyph pairs only, or a class pair; second: the pair (a, e).
    for (bool classBased : {false, true}) {
        SCOPED_TRACE(classBased);
        TShapeFont f;
        TGPOSPairLookupSub* first = f.Sub();
        first->SetName("first");
        if (classBased)
            f.Add(first, {"a", "b"}, {"c", "d"}, -10);
        else
            f.Add(first, {"a"}, {"c"}, -10);
        TGPOSPairLookupSub* second = f.Sub();
        second->SetName("second");
        f.Add(second, {"a"}, {"e"}, -20);
        TTestSegment seg = f.Segment({"a", "e"});
        EXPECT_TRUE(f.lookup->ApplyToRun1255(seg, 0, 0));
        EXPECT_EQ(Advances(seg), classBased ? "0 0" : "-20 0");
        EXPECT_EQ(seg.TraceText(), classBased ? "sub first\nClass based match for first Cls - Index 0 : a"
                                              : "sub first\nsub second\npair 0 1");
        // Forced to format 1, the class pair lets the next subtable try.
        if (classBased) {
            first->SetPairPosFormat1(true);
            TTestSegment again = f.Segment({"a", "e"});
            EXPECT_TRUE(f.lookup->ApplyToRun1255(again, 0, 0));
            EXPECT_EQ(Advances(again), "-20 0");
        }
    }
}

// The walk of the whole lookup: with ValueFormat2 0 the second glyph starts the next
// pair; with a ValueFormat2 the walk goes on behind it, even for a pair whose own second
// value is empty.
TEST(GPOSPairShaping, RunIndexFollowsTheSecondValueFormat)
{
    for (bool format2 : {false, true}) {
        SCOPED_TRACE(format2);
        TShapeFont f;
        TGPOSPairLookupSub* sub = f.Sub();
        f.Add(sub, {"a"}, {"b"}, -10);
        f.Add(sub, {"b"}, {"c"}, -20);
        if (format2) f.Add(sub, {"d"}, {"e"}, 0, 7);
        TTestSegment seg = f.Segment({"a", "b", "c"});
        f.lookup->SubTables().ApplyToRunFull(seg, 0);
        EXPECT_EQ(Advances(seg), format2 ? "-10 0 0" : "-10 -20 0");
    }
}

// Shaped again after each change of the pairs, their classes or the subtables, the walk
// of the whole lookup sees the change.
TEST(GPOSPairShaping, ShapedAgainAfterEachChangeOfTheModel)
{
    TShapeFont f;
    TGPOSPairLookupSub* sub = f.Sub();
    f.Add(sub, {"a"}, {"b"}, -10);
    auto shape = [&] {
        TTestSegment seg = f.Segment({"a", "b", "c", "d"});
        f.lookup->SubTables().ApplyToRunFull(seg, 0);
        return Advances(seg);
    };
    EXPECT_EQ(shape(), "-10 0 0 0");
    f.Add(sub, {"c"}, {"d"}, -30);
    EXPECT_EQ(shape(), "-10 0 -30 0");
    TGPOSPair* classes = f.Add(f.Sub(), {"b", "e"}, {"a", "e"}, -5);
    EXPECT_EQ(shape(), "-10 0 -30 0");
    classes->ClassSecond()->Glyphs().Add(f.Glyph("c"));
    EXPECT_EQ(shape(), "-10 -5 -30 0");
    sub->Items().Delete(0);
    EXPECT_EQ(shape(), "0 -5 -30 0");
    f.lookup->SubTables().Delete(0);
    EXPECT_EQ(shape(), "0 -5 0 0");
}

// The test segment at a chosen design-space location.
struct TLayerSegment : TTestSegment {
    using TTestSegment::TTestSegment;
    TBaseLayer* fLayer = nullptr;
    TBaseLayer* Layer() const override { return fLayer; }
};

TEST(GPOSPairShaping, ValuesAreTakenAtTheSegmentsLayer)
{
    TShapeFont f;
    testaxes::AddAxis(f.Font().VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *f.Font().FontMasters();
    masters.AddDefault();
    TVarTuple boldAt{1};
    TFontMaster* bold = masters.ForceMaster(boldAt, false);
    TGPOSPairLookupSub* sub = f.Sub();
    TGPOSPair* p = f.Add(sub, {"a"}, {"b"}, -10);
    p->LayersFirst().ForceMaster(bold, false)->Value().SetXAdvance(-50);
    p->LayersSecond().ForceMaster(bold, false);
    const struct {
        TBaseLayer* Layer;
        const char* Advances;
    } cases[] = {{nullptr, "-10 0"}, {masters.DefaultMaster(), "-10 0"}, {bold, "-50 0"}};
    for (const auto& c : cases) {
        TLayerSegment seg({f.Glyph("a"), f.Glyph("b")});
        seg.fLayer = c.Layer;
        EXPECT_TRUE(sub->ApplyToRun(seg, 0, 0));
        EXPECT_EQ(Advances(seg), c.Advances);
    }
    // At the breakpoint nothing applies.
    TTestSegment seg = f.Segment({"a", "b"});
    seg.fAtBreakPoint = true;
    EXPECT_FALSE(sub->ApplyToRun(seg, 0, 0));
}

} // namespace
} // namespace vellumite
