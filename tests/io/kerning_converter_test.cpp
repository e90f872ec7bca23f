// The kerning converter: a 'kern' table's pairs become the glyph pairs of one lookup
// "KerningFromKernTable", and the simple pair kerning that features reach is flattened
// into a 'kern' table (class pairs expanded, unencoded glyphs and subtables with more
// than a first-glyph XAdvance left out, each lookup once, one pair per glyph pair).
#include <gtest/gtest.h>

#include "io/kerning_converter.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/lookup_classes.h"
#include "tables/table_kern.h"

namespace vellumite {
namespace {

using namespace testing;

const bool kRegistered = (RegisterLookupClasses(), true);

QString PairsOf(const TTableKern& aTable) {
    QStringList out;
    for (int i = 0; i < aTable.Count(); ++i)
        out << QStringLiteral("%1 %2 %3").arg(aTable.Get(i).Left).arg(aTable.Get(i).Right).arg(aTable.Get(i).Value);
    return out.join(", ");
}

TGPOSPairLookupSub* PairLookup(TLayoutTestFont& aFont, const char* aFeature, const char* aName) {
    auto* lookup = aFont.Set().AddLookup(2);
    lookup->SetName(QString::fromLatin1(aName));
    aFont.Set().AddLookupToFeature(TTag("latn"), TTag(aFeature), lookup);
    return static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
}

TGPOSPair* AddPair(TLayoutTestFont& aFont, TGPOSPairLookupSub& aSub, TGlyphClass* aFirst, TGlyphClass* aSecond,
                   int16_t aValue) {
    TGPOSPair* p = aSub.Items().AddPair(aFirst, aSecond);
    p->LayersFirst().SetEmpty();
    p->LayersFirst().DefaultMaster()->Value().SetXAdvance(aValue);
    p->LayersSecond().SetEmpty();
    return p;
}

} // namespace

TEST(KerningConverter, KernTablePairsBecomeOneLookup) {
    for (const bool empty : {false, true}) {
        TLayoutTestFont font;
        TTableKern kern;
        if (!empty) {
            kern.AddKerningPairNew(1, 4, -50);
            kern.AddKerningPairNew(1, 5, -40);
        }
        TKerningConverter().KernToGPOS(font.Set(), kern);
        ASSERT_EQ(font.Set().Lookups().Count(), 1);
        TAbstractFeatureSetLookup* lookup = font.Set().Lookups().Items(0);
        EXPECT_EQ(lookup->Name(), "KerningFromKernTable");
        EXPECT_EQ(lookup->GetLookupKind(), 2);
        ASSERT_EQ(lookup->SubTables().Count(), 1);
        EXPECT_TRUE(font.Set().Scripts().Count() == 0) << "attached to nothing";
        auto* sub = static_cast<TGPOSPairLookupSub*>(lookup->SubTables().Items(0));
        ASSERT_EQ(sub->Items().Count(), empty ? 0 : 2);
        if (empty) continue;
        const TGPOSPair& first = *sub->Items().Items(0);
        const TGPOSPair& second = *sub->Items().Items(1);
        EXPECT_EQ(first.ClassFirst(), second.ClassFirst());
        EXPECT_TRUE(first.ClassFirst()->IsSingleClass());
        EXPECT_EQ(first.ClassFirst()->PrimaryGlyphIndex(), 1);
        EXPECT_EQ(second.ClassSecond()->PrimaryGlyphIndex(), 5);
        EXPECT_EQ(first.LayersFirst().DefaultMaster()->Value().XAdvance(), -50);
        EXPECT_EQ(second.LayersFirst().DefaultMaster()->Value().XAdvance(), -40);
        EXPECT_TRUE(first.LayersSecond().AllEmpty());
    }
}

TEST(KerningConverter, SimplePairKerningFlattensIntoAKernTable) {
    TLayoutTestFont font;  // .notdef 0, a-e 1-5, A 6, figures 7-16, acute 17 (mapped); add one unmapped
    TGlyphContainer* unmapped = font.Font().AddGlyph();
    unmapped->SetName("x.alt");
    TGlyphClassList& classes = font.Classes();
    TGPOSPairLookupSub* kern = PairLookup(font, "kern", "kern1");
    TGlyphClass* firsts = font.AddClass({"a", "b", "x.alt"}, "F");
    TGlyphClass* seconds = font.AddClass({"c", "d"}, "S");
    AddPair(font, *kern, firsts, seconds, -20);                                               // 2 x 2 encoded
    AddPair(font, *kern, classes.ForceByGlyph(font.Glyph("A")), classes.ForceByGlyph(font.Glyph("e")), 0);  // 0: none
    AddPair(font, *kern, classes.ForceByGlyph(font.Glyph("A")), classes.ForceByGlyph(font.Glyph("a")), -30);
    // A subtable that moves the second glyph too is skipped whole.
    TGPOSPairLookupSub* both = static_cast<TGPOSPairLookupSub*>(kern->Parent()->AddSubTable());
    TGPOSPair* moved = AddPair(font, *both, classes.ForceByGlyph(font.Glyph("e")), classes.ForceByGlyph(font.Glyph("a")), -9);
    moved->LayersSecond().DefaultMaster()->Value().SetXPlacement(3);
    // The same lookup reached from 'dist' too, and another lookup kerning A a again.
    font.Set().AddLookupToFeature(TTag("latn"), TTag("dist"), kern->Parent());
    TGPOSPairLookupSub* other = PairLookup(font, "kern", "kern2");
    AddPair(font, *other, classes.ForceByGlyph(font.Glyph("A")), classes.ForceByGlyph(font.Glyph("a")), -70);
    // A lookup that no feature reaches counts for nothing.
    auto* loose = font.Set().AddLookup(2);
    AddPair(font, *static_cast<TGPOSPairLookupSub*>(loose->AddSubTable()), classes.ForceByGlyph(font.Glyph("b")),
            classes.ForceByGlyph(font.Glyph("b")), -5);

    TTableKern table;
    table.AddKerningPairNew(9, 9, 9);  // emptied first
    TKerningConverter().GPOSToKern(font.Set(), table);
    table.SortPairs();
    EXPECT_EQ(PairsOf(table), "1 3 -20, 1 4 -20, 2 3 -20, 2 4 -20, 6 1 -30");
}

} // namespace vellumite
