// Automatic attachment: the anchor class a mark attaches by, the copies of component
// anchors into a composite glyph, and the placing of a composite's components by those
// anchors (bases along the pen, marks on their bases, right-to-left runs, ligatures,
// cursive joins, the layers a composite keeps). Mark placement on a real font is judged
// by HarfBuzz shaping the same base and mark with the font's own anchors.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_outline.h"
#include "glyph/outline_elements.h"
#include "layout/component_positioning.h"
#include "layout/glyph_anchors.h"
#include "support/character_data.h"
#include "support/python_reference.h"
#include "weight_masters_fixture.h"

namespace vellumite {
namespace {

// A font of weight masters, its anchor classes "top", "bottom" and "top_stacked",
// and its anchor store.
struct TAttachFont {
    testing::TCharacterDataScope data;
    TFontContainer font;
    TAnchorClassList classes;
    TGlyphAnchors store{&font.GetFeatureSet(), &classes};
    TAnchorClass* top = classes.CreateClass(QStringLiteral("top"));
    TAnchorClass* bottom = classes.CreateClass(QStringLiteral("bottom"));
    TAnchorClass* stacked = classes.CreateClass(QStringLiteral("top_stacked"));

    explicit TAttachFont(std::initializer_list<double> aWeights = {0, 1}) { testmasters::AddWeightMasters(font, aWeights); }
    TFontMaster* Master(int i) const { return font.FontMasters()->Items(i); }
    // A glyph with the advance width on every master (0 for a mark), mapped to aCodePoint.
    TGlyphContainer* Glyph(const char* aName, int aWidth, TGlyphOpenTypeType aType = gotBase, int aCodePoint = -1)
    {
        TGlyphContainer* g = font.AddGlyph();
        g->SetName(QLatin1String(aName));
        g->SetOTType(aType);
        for (int m = 0; m < font.FontMasters()->Count(); ++m)
            g->Layers().ForceMaster(Master(m), false)->Metrics().InitAW(aWidth);
        if (aCodePoint >= 0)
            font.AddCharacter(aCodePoint, g->GlyphIndex());
        return g;
    }
    // A composite of the members on its default master layer alone.
    TGlyphContainer* Composite(const char* aName, std::initializer_list<TGlyphContainer*> aMembers)
    {
        TGlyphContainer* g = font.AddGlyph();
        g->SetName(QLatin1String(aName));
        TGlyphLayerMaster* layer = g->Layers().ForceMaster(Master(0), false);
        for (TGlyphContainer* member : aMembers)
            layer->Outline()->Elements().AddComponent()->Component().SetGlyph(member);
        return g;
    }
    TOTGPOSAnchor* Put(TGlyphContainer* g, TAnchorClass* aClass, bool aMark, int x, int y, int aMaster = 0,
                       int aComponent = 0)
    {
        TOTGPOSAnchor* a = store.ForceAnchor(g, aClass, aMark, aComponent, Master(aMaster));
        a->SetXCoord(int16_t(x));
        a->SetYCoord(int16_t(y));
        return a;
    }
    // "x,y" of a component on a master's layer, "-" when the layer is missing.
    static std::string Offset(TGlyphContainer* g, TFontMaster* aMaster, int aIndex)
    {
        TGlyphLayerMaster* layer = g->Layers().FindByMaster(aMaster);
        if (!layer)
            return "-";
        const TCompositeMember& m = *layer->Outline()->Elements().OutlineComponents()[aIndex];
        return std::to_string(int(m.offsetX)) + "," + std::to_string(int(m.offsetY));
    }
    static int Advance(TGlyphContainer* g, TFontMaster* aMaster)
    {
        return g->Layers().FindByMaster(aMaster)->Metrics().IntValueAW();
    }
    static std::string Anchors(const TOTGPOSAnchorList* aList)
    {
        if (!aList)
            return "none";
        std::string s;
        for (int i = 0; i < aList->Count(); ++i) {
            const TOTGPOSAnchor* a = aList->Items(i);
            s += a->IsNULL() ? "NULL" : std::to_string(a->XCoord()) + "," + std::to_string(a->YCoord());
            s += i + 1 < aList->Count() ? " " : "";
        }
        return s;
    }
};

const char* Name(const TAnchorClass* aClass) { return aClass ? "" : "none"; }

// --- choosing the class ------------------------------------------------------------

TEST(AnchorAttachment, TheMostImportantSharedClassWins)
{
    TAttachFont f;
    TGlyphContainer* base = f.Glyph("base", 500);
    TGlyphContainer* mark = f.Glyph("mark", 0, gotMark);
    // The base has top and bottom, the mark only a bottom mark anchor.
    f.Put(base, f.top, false, 250, 700);
    f.Put(base, f.bottom, false, 250, 0);
    f.Put(mark, f.bottom, true, 0, 0);
    EXPECT_EQ(f.store.GetBestMarkAnchorClass(0x0323, base, mark), f.bottom);
    // Sharing top and top_stacked: "stacked" scores above "top" alone, whatever the order.
    f.Put(mark, f.top, true, 0, 500);
    f.Put(mark, f.stacked, true, 0, 500);
    f.Put(base, f.stacked, false, 250, 800);
    EXPECT_EQ(f.store.GetBestMarkAnchorClass(-1, base, mark), f.stacked);
    // A mark whose only set is base-side: none, whatever the base.
    TGlyphContainer* baseOnly = f.Glyph("baseonly", 0, gotMark);
    f.Put(baseOnly, f.top, false, 0, 900);
    EXPECT_EQ(f.store.GetBestMarkAnchorClass(-1, base, baseOnly), nullptr) << Name(nullptr);
    EXPECT_EQ(f.store.GetBestMarkAnchorClass(-1, base, nullptr), nullptr);
    EXPECT_EQ(f.store.GetBestMarkAnchorClass(-1, base, f.Glyph("bare", 0)), nullptr);
}

TEST(AnchorAttachment, ChoosingCompactsBothGlyphsEvenWhenNoneFits)
{
    TAttachFont f;
    TGlyphContainer* base = f.Glyph("base", 500);
    TGlyphContainer* mark = f.Glyph("mark", 0, gotMark);
    f.Put(base, f.top, false, 250, 700);
    f.store.ForceAnchorSet(base, f.bottom, false);  // a set without layers
    f.Put(mark, f.top, false, 0, 900);
    f.store.ForceAnchorSet(mark, f.stacked, true);
    EXPECT_EQ(f.store.GetBestMarkAnchorClass(-1, base, mark), nullptr);
    EXPECT_EQ(f.store.ByGlyph(base)->VarAnchorSetList().Count(), 1);
    EXPECT_EQ(f.store.ByGlyph(mark)->VarAnchorSetList().Count(), 1);
}

TEST(AnchorAttachment, FallbackPairFromOneGlyph)
{
    TAttachFont f;
    TGlyphContainer* g = f.Glyph("g", 0);
    EXPECT_EQ(f.store.GetMarkAnchorClassesFallback(g).AnchorClassBase, nullptr);
    f.Put(g, f.top, false, 0, 900);
    f.Put(g, f.bottom, false, 0, -100);
    TMarkAnchorClasses r = f.store.GetMarkAnchorClassesFallback(g);
    EXPECT_EQ(r.AnchorClassBase, f.bottom);  // the last base-side set
    EXPECT_EQ(r.AnchorClassMark, nullptr);
    f.Put(g, f.top, true, 0, 500);
    r = f.store.GetMarkAnchorClassesFallback(g);
    EXPECT_EQ(r.AnchorClassBase, f.top);
    EXPECT_EQ(r.AnchorClassMark, f.top);
}

// --- copying anchors into the composite ----------------------------------------------

TEST(AnchorAttachment, BaseAnchorsOfALigatureGoToTheirComponents)
{
    TAttachFont f;
    TGlyphContainer* liga = f.Glyph("f_f_i", 900, gotLigature);
    TGlyphContainer* composite = f.Glyph("composite", 0);
    TOTGPOSAnchor* a = f.Put(liga, f.top, false, 100, 700, 0, 0);
    f.Put(liga, f.top, false, 500, 720, 0, 2);  // entry 1 stays NULL
    f.store.AssignKnownBaseMarks(liga, composite, 2, 250, -10, f.Master(0));
    EXPECT_EQ(f.Anchors(f.store.FindBaseAnchors(composite, f.top, f.Master(0))), "NULL NULL 350,690 NULL 750,710");
    const TOTGPOSAnchor* copy = f.store.FindAnchor(composite, f.top, false, 2, f.Master(0));
    EXPECT_TRUE(copy->AutoAttach());
    EXPECT_TRUE(a->UsedBy());
    EXPECT_FALSE(f.store.FindAnchor(liga, f.top, false, 0, f.Master(0))->AutoAttach());
    // A locked target is unlocked, written and moved, and stays unlocked.
    f.store.LockAnchors(composite, true);
    f.store.AssignKnownBaseMarks(liga, composite, 0, 1, 1, f.Master(0));
    EXPECT_EQ(f.Anchors(f.store.FindBaseAnchors(composite, f.top, f.Master(0))), "101,701 NULL 501,721 NULL 750,710");
    EXPECT_FALSE(f.store.FindAnchor(composite, f.top, false, 0, f.Master(0))->Locked());
    EXPECT_TRUE(f.store.FindAnchor(composite, f.top, false, 4, f.Master(0))->Locked());
    // A source without anchors changes nothing.
    f.store.AssignKnownBaseMarks(f.Glyph("plain", 300), composite, 0, 5, 5, f.Master(0));
    EXPECT_EQ(f.Anchors(f.store.FindBaseAnchors(composite, f.top, f.Master(0))), "101,701 NULL 501,721 NULL 750,710");
}

TEST(AnchorAttachment, AnInterpolatedSourceGivesItsInstance)
{
    TAttachFont f({0, 1, 0.5});
    TGlyphContainer* base = f.Glyph("base", 500);
    TGlyphContainer* composite = f.Glyph("composite", 0);
    f.Put(base, f.top, false, 100, 500, 0);
    f.Put(base, f.top, false, 300, 700, 1);
    f.store.AssignKnownBaseMarks(base, composite, 0, 0, 0, f.Master(2));
    EXPECT_TRUE(f.store.FindAnchor(composite, f.top, false, 0, f.Master(2))->SameCoord(200, 600));
    EXPECT_FALSE(f.store.FindAnchor(base, f.top, false, 0, f.Master(0))->UsedBy());  // the copy was marked
}

TEST(AnchorAttachment, MarkAnchorsStackWhereTheMarkSits)
{
    TAttachFont f;
    TGlyphContainer* mark = f.Glyph("acute", 0, gotMark);
    TGlyphContainer* composite = f.Glyph("composite", 0);
    composite->Layers().ForceMaster(f.Master(1), false);
    f.Put(mark, f.top, true, 10, 500, 0);
    f.Put(mark, f.top, false, 20, 800, 0);
    f.Put(mark, f.top, true, 10, 520, 1);
    f.Put(mark, f.top, false, 20, 840, 1);
    f.Put(composite, f.top, false, 300, 700, 0);
    f.Put(composite, f.top, false, 320, 720, 1, 1);  // master 1: component 0 is NULL
    f.store.AssignKnownMarkMarksCool(mark, composite, f.top, 0);
    // d = (300 - 10, 700 - 500) on master 0; nothing on master 1.
    EXPECT_EQ(f.Anchors(f.store.FindBaseAnchors(composite, f.top, f.Master(0))), "310,1000");
    EXPECT_EQ(f.Anchors(f.store.FindBaseAnchors(composite, f.top, f.Master(1))), "NULL 320,720");
    EXPECT_TRUE(f.store.FindAnchor(composite, f.top, false, 0, f.Master(0))->AutoAttach());
}

TEST(AnchorAttachment, CursiveAnchorsOfTheEnds)
{
    TAttachFont f;
    TGlyphContainer* source = f.Glyph("kashida", 300);
    TGlyphContainer* composite = f.Glyph("composite", 0);
    f.store.ForceExit(source, f.Master(0))->SetXCoord(0);
    TOTGPOSAnchor* entry = f.store.ForceEntry(source, f.Master(0));
    entry->SetXCoord(300);
    entry->SetYCoord(20);
    f.store.AssignKnownCursiveEntry(source, composite, 100, 700 - 710, f.Master(0));
    f.store.AssignKnownCursiveExit(source, composite, -5, 0, f.Master(0));
    EXPECT_TRUE(f.store.FindEntry(composite, f.Master(0))->SameCoord(400, 10));
    EXPECT_TRUE(f.store.FindExit(composite, f.Master(0))->SameCoord(-5, 0));
    EXPECT_TRUE(f.store.FindEntry(composite, f.Master(0))->AutoAttach());
}

TEST(AnchorAttachment, GlyphLayerOverloadsUseTheLayersGlyphAndMaster)
{
    TAttachFont f;
    TGlyphContainer* g = f.Glyph("g", 500);
    TGlyphLayerMaster* layer = g->Layers().FindByMaster(f.Master(1));
    TOTGPOSAnchor* a = f.store.ForceAnchor(*layer, f.bottom, true, 1);
    EXPECT_EQ(f.store.FindAnchor(g, f.bottom, true, 1, f.Master(1)), a);
    EXPECT_EQ(f.store.FindAnchorSet(*layer, 1, true), f.store.FindAnchorSetMark(g, f.bottom));
    EXPECT_EQ(f.store.FindAnchorSet(*layer, 0, true), nullptr);
    TGlyphLayers loose(nullptr);
    TGlyphLayerMaster* outside = loose.AddMaster(f.Master(0));
    EXPECT_EQ(f.store.FindAnchorSet(*outside, 1, true), nullptr);
    EXPECT_THROW(f.store.ForceAnchor(*outside, f.bottom, true, 0), EArgumentException);
}

// --- placing the components ------------------------------------------------------------

TEST(ComponentPositioning, BasesFollowThePenWithTheirKerning)
{
    TAttachFont f;
    TGlyphContainer* a = f.Glyph("A", 600, gotBase, 'A');
    TGlyphContainer* v = f.Glyph("V", 580, gotBase, 'V');
    TGlyphContainer* av = f.Composite("A_V", {a, v});
    // 'kern' gives the pair -70 on master 0 and -90 on master 1.
    const TPairKerning kern = [&](TGlyphContainer& aFirst, TGlyphContainer& aSecond, TFontMaster& aMaster,
                                  int16_t& aAdvance, int16_t& aPlacement) {
        if (&aFirst != a || &aSecond != v)
            return false;
        aAdvance = &aMaster == f.Master(0) ? -70 : -90;
        aPlacement = 0;
        return true;
    };
    a->Layers().FindByMaster(f.Master(1))->Metrics().InitAW(640);
    DoPositionGlyphMembers(av->Layers(), f.store, kern);
    EXPECT_EQ(f.Offset(av, f.Master(0), 0), "0,0");
    EXPECT_EQ(f.Offset(av, f.Master(0), 1), "530,0");
    EXPECT_EQ(f.Advance(av, f.Master(0)), 600 + 580 - 70);
    // Master 1's layer was made with the same components.
    EXPECT_EQ(f.Offset(av, f.Master(1), 1), "550,0");
    EXPECT_EQ(f.Advance(av, f.Master(1)), 640 + 580 - 90);
    // Kerning that raises counts as none.
    const TPairKerning raising = [](TGlyphContainer&, TGlyphContainer&, TFontMaster&, int16_t&, int16_t&) -> bool {
        throw Exception(QStringLiteral("no shaping"));
    };
    av->Layers().FindByMaster(f.Master(0))->Outline()->Elements().OutlineComponents()[1]->offsetX = 1;
    DoPositionGlyphMembers(av->Layers(), f.store, raising);
    EXPECT_EQ(f.Offset(av, f.Master(0), 1), "600,0");
    EXPECT_EQ(f.Advance(av, f.Master(0)), 1180);
}

TEST(ComponentPositioning, ARightToLeftPairEndsAtZero)
{
    TAttachFont f;
    const int w1 = 400, w2 = 300, ka = -30, kp = 12;
    TGlyphContainer* beh = f.Glyph("beh", w1, gotBase, 0x0628);
    TGlyphContainer* alef = f.Glyph("alef", w2, gotBase, 0x0627);
    TGlyphContainer* pair = f.Composite("beh_alef", {beh, alef});
    const TPairKerning kern = [&](TGlyphContainer&, TGlyphContainer&, TFontMaster&, int16_t& aAdvance,
                                  int16_t& aPlacement) {
        aAdvance = ka;
        aPlacement = kp;
        return true;
    };
    DoPositionGlyphMembers(pair->Layers(), f.store, kern);
    EXPECT_EQ(f.Offset(pair, f.Master(0), 1), "0,0");
    EXPECT_EQ(f.Offset(pair, f.Master(0), 0), std::to_string(w2 + kp) + ",0");
    EXPECT_EQ(f.Advance(pair, f.Master(0)), w1 + w2 + ka);
}

TEST(ComponentPositioning, MarksAttachByTheirAnchorsAndCarryTheirOwn)
{
    TAttachFont f;
    TGlyphContainer* e = f.Glyph("e", 560, gotBase, 'e');
    TGlyphContainer* acute = f.Glyph("acutecomb", 0, gotMark, 0x0301);
    TGlyphContainer* grave = f.Glyph("gravecomb", 0, gotMark, 0x0300);
    TGlyphContainer* cedilla = f.Glyph("nomatch", 0, gotMark, 0x0327);
    f.Put(e, f.top, false, 280, 540, 0);
    f.Put(e, f.top, false, 300, 560, 1);
    f.Put(e, f.bottom, false, 280, 0, 0);
    f.Put(acute, f.top, true, -270, 530, 0);
    f.Put(acute, f.top, false, -270, 760, 0);
    f.Put(grave, f.top, true, -250, 530, 0);
    f.store.ForceEntry(e, f.Master(0))->SetXCoord(0);
    f.store.ForceExit(e, f.Master(0))->SetXCoord(560);
    TGlyphContainer* composite = f.Composite("e_acute_grave", {e, acute, grave, cedilla});
    DoPositionGlyphMembers(composite->Layers(), f.store);
    EXPECT_EQ(f.Offset(composite, f.Master(0), 0), "0,0");
    EXPECT_EQ(f.Offset(composite, f.Master(0), 1), "550,10");
    // The acute's own top anchor moved the composite's: the grave stacks on it.
    EXPECT_EQ(f.Anchors(f.store.FindBaseAnchors(composite, f.top, f.Master(0))), "280,770");
    EXPECT_EQ(f.Offset(composite, f.Master(0), 2), "530,240");
    // Master 1: the acute's anchors are the default master's.
    EXPECT_EQ(f.Offset(composite, f.Master(1), 1), "570,30");
    // No common class: identity at (0, 0) on every layer.
    for (int m = 0; m < 2; ++m) {
        const TCompositeMember& member =
            *composite->Layers().FindByMaster(f.Master(m))->Outline()->Elements().OutlineComponents()[3];
        EXPECT_EQ(member.offsetX, 0);
        EXPECT_EQ(member.offsetY, 0);
        EXPECT_TRUE(member.IdentityMatrix());
    }
    EXPECT_EQ(f.Advance(composite, f.Master(0)), 560);
    // The first base's entry and the last base's exit, the base's bottom anchor.
    EXPECT_TRUE(f.store.FindEntry(composite, f.Master(0))->SameCoord(0, 0));
    EXPECT_TRUE(f.store.FindExit(composite, f.Master(0))->SameCoord(560, 0));
    EXPECT_TRUE(f.store.FindAnchor(composite, f.bottom, false, 0, f.Master(0))->SameCoord(280, 0));
}

TEST(ComponentPositioning, MarksWalkThroughTheComponentsOfALigature)
{
    TAttachFont f;
    TGlyphContainer* liga = f.Glyph("lam_lam_heh", 900, gotLigature);
    liga->SetLigaCompCount(3);
    TGlyphContainer* mark = f.Glyph("dot", 0, gotMark);
    for (int c = 0; c < 3; ++c)
        f.Put(liga, f.top, false, 100 + 300 * c, 600 + 10 * c, 0, c);
    f.Put(mark, f.top, true, 0, 0);
    TGlyphContainer* composite = f.Composite("liga_marks", {liga, mark, mark, mark, mark});
    DoPositionGlyphMembers(composite->Layers(), f.store);
    EXPECT_EQ(f.Offset(composite, f.Master(0), 1), "100,600");
    EXPECT_EQ(f.Offset(composite, f.Master(0), 2), "400,610");
    EXPECT_EQ(f.Offset(composite, f.Master(0), 3), "700,620");
    EXPECT_EQ(f.Offset(composite, f.Master(0), 4), "700,620");
}

TEST(ComponentPositioning, AMarkWithoutABaseAnchorBecomesTheBase)
{
    TAttachFont f;
    TGlyphContainer* liga = f.Glyph("liga", 800, gotLigature);
    liga->SetLigaCompCount(2);
    TGlyphContainer* mark = f.Glyph("ring", 0, gotMark);
    TGlyphContainer* acute = f.Glyph("acute", 0, gotMark);
    f.Put(liga, f.top, false, 600, 700, 0, 1);  // component 0 has no top anchor
    f.Put(mark, f.top, true, 5, 500);
    f.Put(mark, f.top, false, 5, 800);
    f.Put(acute, f.top, true, 0, 500);
    TGlyphContainer* composite = f.Composite("c", {liga, mark, acute});
    DoPositionGlyphMembers(composite->Layers(), f.store);
    EXPECT_EQ(f.Offset(composite, f.Master(0), 1), "800,0");  // at the pen
    EXPECT_TRUE(f.store.FindAnchor(composite, f.top, true, 0, f.Master(0))->SameCoord(5, 500));
    // The ring is the base now: its own top anchor became the composite's component 0.
    EXPECT_TRUE(f.store.FindAnchor(composite, f.top, false, 0, f.Master(0))->SameCoord(5, 800));
    // The composite has a component-0 base anchor now: the next mark attaches by the
    // anchor of the component the marks stand on (1), the ligature's second.
    EXPECT_EQ(f.Offset(composite, f.Master(0), 2), "600,200");
}

TEST(ComponentPositioning, CursiveJoinsReplaceSpacing)
{
    TAttachFont f;
    TGlyphContainer* a = f.Glyph("a", 500, gotBase, 'a');
    TGlyphContainer* b = f.Glyph("b", 400, gotBase, 'b');
    f.store.ForceExit(a, f.Master(0))->SetXCoord(480);
    f.store.ForceExit(a, f.Master(0))->SetYCoord(40);
    f.store.ForceEntry(b, f.Master(0))->SetXCoord(20);
    f.store.ForceEntry(b, f.Master(0))->SetYCoord(10);
    TGlyphContainer* ab = f.Composite("a_b", {a, b});
    DoPositionGlyphMembers(ab->Layers(), f.store);
    // d = exit - entry = (460, 30): the second base moves by it from the first one's
    // offset, and the pen stands after it.
    EXPECT_EQ(f.Offset(ab, f.Master(0), 0), "0,0");
    EXPECT_EQ(f.Offset(ab, f.Master(0), 1), "460,30");
    EXPECT_EQ(f.Advance(ab, f.Master(0)), 460 + 400);
}

TEST(ComponentPositioning, RightToLeftCursiveJoinsGrowTheRunLeftwards)
{
    TAttachFont f;
    TGlyphContainer* beh = f.Glyph("beh", 400, gotBase, 0x0628);
    TGlyphContainer* noon = f.Glyph("noon", 300, gotBase, 0x0646);
    f.store.ForceExit(beh, f.Master(0))->SetXCoord(10);  // its left end
    f.store.ForceEntry(noon, f.Master(0))->SetXCoord(290);
    TGlyphContainer* pair = f.Composite("beh_noon", {beh, noon});
    DoPositionGlyphMembers(pair->Layers(), f.store);
    // beh at -400, noon at -400 + (10 - 290) = -680; shifted right by 680.
    EXPECT_EQ(f.Offset(pair, f.Master(0), 0), "280,0");
    EXPECT_EQ(f.Offset(pair, f.Master(0), 1), "0,0");
    EXPECT_EQ(f.Advance(pair, f.Master(0)), 680);
}

TEST(ComponentPositioning, OnlyTheMastersTheComponentsVaryOverStay)
{
    TAttachFont f({0, 1, 0.5});
    TGlyphContainer* a = f.Glyph("a", 500);
    a->Layers().DeleteVarLayers();
    TGlyphContainer* composite = f.Composite("c", {a});
    composite->Layers().ForceMaster(f.Master(1), false);
    composite->Layers().ForceMaster(f.Master(2), false);
    f.Put(composite, f.top, false, 10, 10, 2);
    DoPositionGlyphMembers(composite->Layers(), f.store);
    EXPECT_NE(composite->Layers().FindByMaster(f.Master(0)), nullptr);
    EXPECT_EQ(composite->Layers().FindByMaster(f.Master(1)), nullptr);
    EXPECT_EQ(f.Offset(composite, f.Master(2), 0), "0,0");  // its own anchors vary over master 2
    EXPECT_EQ(f.Advance(composite, f.Master(2)), 500);
}

TEST(ComponentPositioning, HybridAndEmptyGlyphsStayAsTheyAre)
{
    TAttachFont f;
    TGlyphContainer* a = f.Glyph("a", 500);
    TGlyphContainer* hybrid = f.Composite("h", {a});
    TGlyphLayerMaster* layer = hybrid->Layers().FindByMaster(f.Master(0));
    TContour& c = layer->Outline()->Elements().AddPath(bcQuadraticTTF)->Contour();
    c.AddNewPointDouble(0, 0, true);
    c.AddNewPointDouble(10, 0, true);
    c.AddNewPointDouble(10, 10, true);
    layer->Outline()->Elements().OutlineComponents()[0]->offsetX = 7;
    DoPositionGlyphMembers(hybrid->Layers(), f.store);
    EXPECT_EQ(f.Offset(hybrid, f.Master(0), 0), "7,0");
    TGlyphContainer* empty = f.Glyph("empty", 100);
    DoPositionGlyphMembers(empty->Layers(), f.store);
    EXPECT_EQ(f.Advance(empty, f.Master(0)), 100);
}

// --- a real font ---------------------------------------------------------------------

// From Noto Sans' GPOS, per base: the base's advance, its anchor and the combining
// acute's mark anchor of the mark-to-base record that joins them.
const char* const kPythonNotoAnchors = R"(
from fontTools.ttLib import TTFont
f = TTFont('/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf')
gpos = f['GPOS'].table
for base in ('V', 'F', 'B', 'e'):
    for lookup in gpos.LookupList.Lookup:
        for st in lookup.SubTable:
            if lookup.LookupType == 9: st = st.ExtSubTable
            if type(st).__name__ != 'MarkBasePos': continue
            marks, bases = st.MarkCoverage.glyphs, st.BaseCoverage.glyphs
            if 'acutecomb' not in marks or base not in bases: continue
            mr = st.MarkArray.MarkRecord[marks.index('acutecomb')]
            ba = st.BaseArray.BaseRecord[bases.index(base)].BaseAnchor[mr.Class]
            print(base, f['hmtx'][base][0], ba.XCoordinate, ba.YCoordinate,
                  mr.MarkAnchor.XCoordinate, mr.MarkAnchor.YCoordinate)
)";

// HarfBuzz's offset of the mark after the base in "<base> U+0301" (the base has no
// precomposed form with the acute, so the pair stays two glyphs).
bool HarfBuzzMarkPlacement(const QString& aBase, int& aX, int& aY)
{
    QProcess shape;
    shape.start(QStringLiteral("hb-shape"), {QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
                                             aBase + QChar(0x0301)});
    if (!shape.waitForFinished(30000) || shape.exitCode() != 0)
        return false;
    const QString out = QString::fromUtf8(shape.readAllStandardOutput());
    // [V=0+560|acutecomb=0@15,178+0]: the mark's offset from the pen after the base.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(\[(\w+)=0\+(\d+)\|acutecomb=0@(-?\d+),(-?\d+)\+0\])")).match(out);
    if (!m.hasMatch())
        return false;
    aX = m.captured(2).toInt() + m.captured(3).toInt();
    aY = m.captured(4).toInt();
    return true;
}

TEST(ComponentPositioning, NotoSansAcutesSitWhereHarfBuzzPutsThem)
{
    QString output;
    ASSERT_TRUE(RunPython(QString::fromLatin1(kPythonNotoAnchors), output)) << output.toStdString();
    const QStringList lines = output.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << output.toStdString();
    for (const QString& line : lines) {
        const QStringList v = line.split(QLatin1Char(' '));
        TAttachFont f({0});
        TGlyphContainer* base = f.Glyph(v[0].toLatin1().constData(), v[1].toInt(), gotBase, v[0].at(0).unicode());
        TGlyphContainer* acute = f.Glyph("acutecomb", 0, gotMark, 0x0301);
        f.Put(base, f.top, false, v[2].toInt(), v[3].toInt());
        f.Put(acute, f.top, true, v[4].toInt(), v[5].toInt());
        TGlyphContainer* composite = f.Composite("composed", {base, acute});
        DoPositionGlyphMembers(composite->Layers(), f.store);
        const TCompositeMember& m =
            *composite->Layers().FindByMaster(f.Master(0))->Outline()->Elements().OutlineComponents()[1];
        if (v[0] == QLatin1String("e")) {
            // HarfBuzz composes e + U+0301 to the font's own eacute, whose spacing acute
            // sits 7 units left of where the anchors put the combining one (185 + 40 is
            // the acute's ink left edge there, -325 the combining acute's).
            EXPECT_EQ(int(m.offsetX) - 325, 185 + 40 + 7);
            continue;
        }
        int x = 0, y = 0;
        ASSERT_TRUE(HarfBuzzMarkPlacement(v[0], x, y)) << v[0].toStdString();
        EXPECT_NEAR(m.offsetX, x, 1) << v[0].toStdString();
        EXPECT_NEAR(m.offsetY, y, 1) << v[0].toStdString();
        EXPECT_EQ(f.Advance(composite, f.Master(0)), v[1].toInt());
    }
}

} // namespace
} // namespace vellumite
