// The anchor store of a layout model: anchors found and made by glyph, class, side,
// master and component; deleting, compacting and replacing classes; the operations on
// every anchor; masters; copies between fonts by glyph index and masters imported by
// glyph name.
#include <gtest/gtest.h>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "geometry/selection_lists.h"
#include "layout/glyph_anchors.h"
#include "platform/exception.h"
#include "weight_masters_fixture.h"

namespace vellumite {
namespace {

// A font of weight masters with glyphs named g0, g1, ..., its anchor classes "top"
// and "bottom", and its anchor store.
struct TStoreFont {
    // The members are initialised in the order they stand: the store takes the font's feature set
    // and the address of the class list, and the two classes are made in that list, so moving the
    // store or the classes up would use members not yet built.
    TFontContainer font;
    TAnchorClassList classes;
    TGlyphAnchors store{&font.GetFeatureSet(), &classes};
    // The tests address top by class id 0 and bottom by class id 1, so the order in which these
    // two are created matters to them.
    TAnchorClass* top = classes.CreateClass(QStringLiteral("top"));
    TAnchorClass* bottom = classes.CreateClass(QStringLiteral("bottom"));

    // The defaults give masters at weights 0 and 1 and the glyphs g0 to g5. Tests that need
    // interpolation add a third weight that gets no anchors of its own.
    explicit TStoreFont(std::initializer_list<double> aWeights = {0, 1}, int aGlyphs = 6)
    {
        testmasters::AddWeightMasters(font, aWeights);
        for (int i = 0; i < aGlyphs; ++i)
            font.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
    }
    TGlyphContainer* G(int i) const { return font.Items(i); }
    TFontMaster* Master(int i) const { return font.FontMasters()->Items(i); }
    // Calling Put again for the same place moves the anchor that is there. The coordinates are
    // narrowed to 16 bits, so they must lie between -32768 and 32767. The component comes last
    // here, while ForceAnchor takes it before the master.
    TOTGPOSAnchor* Put(int aGlyph, TAnchorClass* aClass, bool aMark, int x, int y, int aMaster = 0, int aComponent = 0)
    {
        TOTGPOSAnchor* a = store.ForceAnchor(G(aGlyph), aClass, aMark, aComponent, Master(aMaster));
        a->SetXCoord(int16_t(x));
        a->SetYCoord(int16_t(y));
        return a;
    }
};

TEST(GlyphAnchors, ForcingMakesEveryLevel)
{
    TStoreFont f;
    // Component 2 is asked for in an empty store, and without a master, so the default one is
    // used.
    TOTGPOSAnchor* a = f.store.ForceAnchor(f.G(2), f.top, true, 2);
    ASSERT_EQ(f.store.Count(), 1);
    TVarAnchorSetList* sets = nullptr;
    ASSERT_TRUE(f.store.FindByGlyph(f.G(2), sets));
    ASSERT_EQ(sets->Count(), 1);
    const TVarAnchorLayers& layers = sets->Items(0)->AnchorsLayers();
    ASSERT_EQ(layers.Count(), 1);
    EXPECT_EQ(layers.Items(0)->Master(), f.font.FontMasters()->DefaultMaster());
    const TOTGPOSAnchorList& list = layers.Items(0)->Anchors();
    // An anchor's position in the list is its component number, so components 0 and 1 are filled
    // with NULL entries to put the new anchor at index 2.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Items(0)->IsNULL());
    EXPECT_TRUE(list.Items(1)->IsNULL());
    EXPECT_EQ(list.Items(2), a);
    // The forced anchor counts as present although no coordinate has been set yet.
    EXPECT_FALSE(a->IsNULL());

    EXPECT_EQ(f.store.FindAnchor(f.G(2), f.top, true, 2), a);
    EXPECT_EQ(f.store.FindAnchor(f.G(2), 0, true, 2), a);  // by class id
    // Another side, another glyph and a component past the end of the list each answer nullptr and
    // do not throw.
    EXPECT_EQ(f.store.FindAnchor(f.G(2), f.top, false, 2), nullptr);
    EXPECT_EQ(f.store.FindAnchor(f.G(3), f.top, true, 2), nullptr);
    EXPECT_EQ(f.store.FindAnchor(f.G(2), f.top, true, 3), nullptr);
    // Only the class ids 0 and 1 exist besides the special -1, so 2 is the first one refused. An
    // unknown class is an error, while a missing anchor is not.
    EXPECT_THROW(f.store.FindAnchor(f.G(2), 2, true, 0), EArgumentOutOfRangeException);
    EXPECT_EQ(f.store.FindAnchorSetMark(f.G(2), f.top)->AnchorClassTypeName(), QStringLiteral("Mark"));
    // The set is stricter than the store: component 3 of a list of three throws here, while the
    // same request to the store above gave nullptr. A master without a layer still answers
    // nullptr.
    EXPECT_THROW(f.store.FindAnchorSetMark(f.G(2), f.top)->FindAnchor(3, f.Master(0)), EArgumentOutOfRangeException);
    EXPECT_EQ(f.store.FindAnchorSetMark(f.G(2), f.top)->FindAnchor(0, f.Master(1)), nullptr);
}

TEST(GlyphAnchors, AMasterWithoutALayerIsInterpolated)
{
    // The third master lies halfway between the other two, so its expected values are plain
    // averages.
    TStoreFont f({0, 1, 0.5});
    f.Put(0, f.top, false, 100, 500, 0);
    f.Put(0, f.top, false, 300, 700, 1);
    // FindAnchor reports stored layers only and never interpolates.
    EXPECT_EQ(f.store.FindAnchor(f.G(0), f.top, false, 0, f.Master(2)), nullptr);
    // The instance builds a layer of its own from the two stored ones: x is (100 + 300) / 2 = 200
    // and y is (500 + 700) / 2 = 600. OwnsLayer tells such a layer from one that belongs to the
    // store.
    const auto instance = f.store.InstanceNeededEx(f.G(0), f.top, false, *f.Master(2));
    EXPECT_TRUE(instance->OwnsLayer());
    EXPECT_TRUE(instance->Layer()->Anchors().Items(0)->SameCoord(200, 600));
    // A glyph without any anchors gives an instance with an empty layer, not a null one, so the
    // caller can read its anchor list without a check.
    const auto none = f.store.InstanceNeededEx(f.G(1), f.top, false, *f.Master(2));
    EXPECT_TRUE(none->OwnsLayer());
    EXPECT_TRUE(none->Layer()->Anchors().IsEmpty());
    EXPECT_EQ(f.store.FindBaseAnchors(f.G(0), f.top, f.Master(1))->Count(), 1);

    // This writes the interpolated layer into the store, so the search that answered nullptr above
    // now finds the anchor at (200, 600).
    f.store.ForceIntersections();
    EXPECT_TRUE(f.store.FindAnchor(f.G(0), f.top, false, 0, f.Master(2))->SameCoord(200, 600));
    TFontMasterReferenceList masters;
    f.store.CollectMasters(f.G(0), masters);
    EXPECT_EQ(masters.Count(), 3);
    f.store.DeleteMaster(f.Master(0));
    f.store.DeleteMaster(f.Master(1));
    f.store.DeleteMaster(f.Master(2));
    EXPECT_TRUE(f.store.IsEmpty());  // no layer left: the container goes
}

TEST(GlyphAnchors, DeletingTheOnlyAnchorRemovesTheContainer)
{
    TStoreFont f;
    f.Put(1, f.top, true, 10, 20);
    f.Put(1, f.top, true, 30, 40, 0, 1);
    f.store.DeleteAnchor(f.G(1), f.top, true, 0, nullptr);  // no layer given: nothing
    f.store.DeleteAnchor(f.G(1), f.top, true, 1, f.Master(1));  // no such layer: nothing
    // Both anchors were put on the mark side, so the glyph has no base anchors to find.
    EXPECT_EQ(f.store.FindBaseAnchors(f.G(1), f.top), nullptr);
    ASSERT_EQ(f.store.FindAnchorSetMark(f.G(1), f.top)->AnchorsLayers().Items(0)->Anchors().Count(), 2);
    // Deleting the last component shortens the list from two entries to one instead of leaving a
    // NULL entry at its end.
    f.store.DeleteAnchor(f.G(1), f.top, true, 1, f.Master(0));
    EXPECT_EQ(f.store.FindAnchorSetMark(f.G(1), f.top)->AnchorsLayers().Items(0)->Anchors().Count(), 1);
    EXPECT_TRUE(f.G(1)->States().Contains(gsAnchorChanged));
    // Removing component 0 empties the list, and with it go the layer, the set and at last the
    // glyph's container.
    f.store.DeleteAnchor(f.G(1), f.top, true, 0, f.Master(0));
    EXPECT_EQ(f.store.ByGlyph(f.G(1)), nullptr);
    EXPECT_TRUE(f.store.IsEmpty());
}

TEST(GlyphAnchors, ReplacingAClassKeepsOneSetPerSide)
{
    TStoreFont f;
    TAnchorClass* a = f.classes.CreateClass(QStringLiteral("A"));
    TAnchorClass* b = f.classes.CreateClass(QStringLiteral("B"));
    // This set of b is on the same glyph and side as the mark set of a made next, so the
    // replacement has to settle a clash there. The base side has no such rival.
    f.Put(0, b, true, 1, 1);
    TOTGPOSAnchor* aMark = f.Put(0, a, true, 2, 2);
    TOTGPOSAnchor* aBase = f.Put(0, a, false, 3, 3);
    // On the mark side the anchors of the replaced class win and b's old one at (1, 1) is gone.
    // The pointer comparisons below show that the surviving anchors are the same objects, not
    // copies.
    f.store.ReplaceAnchorClass(a, b);
    const TVarAnchorSetList& sets = f.store.ByGlyph(f.G(0))->VarAnchorSetList();
    ASSERT_EQ(sets.Count(), 2);
    EXPECT_EQ(sets.Items(0)->AnchorClass(), b);
    EXPECT_EQ(sets.Items(0)->AnchorsLayers().Items(0)->Anchors().Items(0), aMark);
    EXPECT_EQ(sets.Items(1)->AnchorClass(), b);
    EXPECT_EQ(sets.Items(1)->AnchorsLayers().Items(0)->Anchors().Items(0), aBase);

    // Deleting a class's references leaves no set of it, nor glyphs with only such sets.
    f.Put(1, b, false, 5, 5);
    // Glyph 2 has a set of each class, so it loses one and keeps its container, while glyphs 0 and
    // 1 hold nothing but sets of b and lose theirs.
    f.Put(2, f.top, false, 6, 6);
    f.Put(2, b, false, 7, 7);
    f.store.DeleteClassReferences(b);
    EXPECT_EQ(f.store.ByGlyph(f.G(0)), nullptr);
    EXPECT_EQ(f.store.ByGlyph(f.G(1)), nullptr);
    ASSERT_NE(f.store.ByGlyph(f.G(2)), nullptr);
    EXPECT_EQ(f.store.ByGlyph(f.G(2))->VarAnchorSetList().Count(), 1);
}

TEST(GlyphAnchors, CursiveAnchorsAreNoMarkAnchors)
{
    TStoreFont f;
    f.store.ForceEntry(f.G(0))->SetXCoord(5);
    f.store.ForceExit(f.G(0))->SetXCoord(9);
    // The entry is stored on the mark side of class id -1, as the search by id below shows, so the
    // side flag alone does not make a glyph one with mark anchors.
    EXPECT_FALSE(f.store.GlyphHasMarkAnchors(f.G(0)));
    EXPECT_EQ(f.store.FindEntry(f.G(0))->XCoord(), 5);
    EXPECT_EQ(f.store.FindExit(f.G(0))->XCoord(), 9);
    EXPECT_EQ(f.store.FindAnchor(f.G(0), -1, true, 0), f.store.FindEntry(f.G(0)));
    EXPECT_EQ(f.store.FindAnchorSetEntry(f.G(0))->AnchorType(), atEntry);
    EXPECT_EQ(f.store.FindAnchorSetExit(f.G(0))->AnchorClassTypeName(), QStringLiteral("Exit"));
    EXPECT_EQ(f.store.InstanceNeededEntry(f.G(0), *f.Master(0))->Layer()->Anchors().Items(0)->XCoord(), 5);
    // An anchor of an ordinary class on the mark side does change the answer, and it makes no base
    // set for that class.
    f.Put(0, f.top, true, 1, 1);
    EXPECT_TRUE(f.store.GlyphHasMarkAnchors(f.G(0)));
    EXPECT_EQ(f.store.FindAnchorSetBase(f.G(0), f.top), nullptr);
}

TEST(GlyphAnchors, OperationsOnEveryAnchor)
{
    TStoreFont f;
    TOTGPOSAnchor* a = f.Put(0, f.top, false, 10, 0);
    // This twin on another glyph shows that the lock holds for one glyph only.
    TOTGPOSAnchor* other = f.Put(1, f.top, false, 10, 0);
    f.store.LockAnchors(f.G(0), true);
    // The matrix is the identity with 5 in row 0, column 2, which is the x translation, so an
    // unlocked anchor goes from 10 to 15.
    TCM shift;
    shift(0, 0) = shift(1, 1) = shift(2, 2) = 1;
    shift(0, 2) = 5;
    f.store.TransMatrix(f.G(0), f.Master(0), shift);
    f.store.TransMatrix(f.G(1), f.Master(0), shift);
    EXPECT_EQ(a->XCoord(), 10);  // locked
    EXPECT_EQ(other->XCoord(), 15);
    // With the lock off, the unchanged x below can only come from the missing layer of master 1.
    f.store.LockAnchors(f.G(0), false);
    f.store.TransMatrix(f.G(0), f.Master(1), shift);  // no layer for that master
    EXPECT_EQ(a->XCoord(), 10);

    f.store.ReferenceAnchor(f.G(0), f.top, false, 0);
    EXPECT_EQ(a->RefCount(), 1);
    f.store.ClearReferences();
    EXPECT_EQ(a->RefCount(), 0);

    // The mark for an inherited anchor has to outlive ClearInternalFlags, since
    // RemoveInheritedAnchors still finds the anchor by it. The pointer must not be used after that
    // removal.
    a->AutoAttached();
    f.store.ClearInternalFlags();
    f.store.RemoveInheritedAnchors(f.G(0));
    EXPECT_EQ(f.store.ByGlyph(f.G(0)), nullptr);  // the inherited anchor was its only one

    f.Put(3, f.top, false, 1, 1);
    f.Put(3, f.bottom, false, 1, 1);
    f.store.DeleteByGlyph(f.G(1));
    EXPECT_EQ(f.store.ByGlyph(f.G(1)), nullptr);
    // Both sets of glyph 3 have to go with it, and they are the last ones in the store.
    f.G(3)->MarkForDeletion();
    f.store.DeleteMarkedGlyphs();
    EXPECT_TRUE(f.store.IsEmpty());
}

TEST(GlyphAnchors, SortingByGlyphThenClass)
{
    TStoreFont f;
    // The anchors are put in out of order at both levels: glyph 4 before glyph 1, and bottom
    // before top with the exit last.
    f.Put(4, f.bottom, false, 1, 1);
    f.Put(4, f.top, true, 1, 1);
    f.Put(1, f.top, false, 1, 1);
    f.store.ForceExit(f.G(4));
    // One call sorts the containers by glyph and the sets inside each by class id, which gives -1,
    // 0, 1 for glyph 4.
    f.store.SortEx();
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.store.Items(0)->Glyph(), f.G(1));
    const TVarAnchorSetList& sets = f.store.Items(1)->VarAnchorSetList();
    ASSERT_EQ(sets.Count(), 3);
    EXPECT_EQ(sets.Items(0)->AnchorClass(), f.classes.EntryExitClass());  // id -1
    EXPECT_EQ(sets.Items(1)->AnchorClass(), f.top);
    EXPECT_EQ(sets.Items(2)->AnchorClass(), f.bottom);
}

TEST(GlyphAnchors, CopiesPairGlyphsByIndexImportsByName)
{
    TStoreFont source;
    source.G(5)->SetName(QStringLiteral("acute"));
    // The target has no class of this name, so copying must create it there.
    TAnchorClass* sourceOnly = source.classes.CreateClass(QStringLiteral("ogonek"));
    source.Put(5, source.top, true, 50, 700, 0);
    source.Put(5, source.top, true, 70, 900, 1);
    source.Put(5, sourceOnly, true, 1, 2, 0);
    source.store.ForceExit(source.G(5))->SetXCoord(33);

    TStoreFont target;
    // Glyphs are paired by index, so the anchors of "acute" land on the target's g5. The sets end
    // up with the target's own classes and masters, as the searches below use those.
    target.store.Assign(source.store);
    ASSERT_EQ(target.store.Count(), 1);
    EXPECT_EQ(target.store.Items(0)->Glyph(), target.G(5));  // whatever its name
    EXPECT_TRUE(target.store.FindAnchor(target.G(5), target.top, true, 0, target.Master(1))->SameCoord(70, 900));
    ASSERT_NE(target.classes.FindClass(QStringLiteral("ogonek")), nullptr);  // added
    EXPECT_EQ(target.store.FindExit(target.G(5))->XCoord(), 33);
    EXPECT_EQ(target.store.FindAnchorSetExit(target.G(5))->AnchorClass(), target.classes.EntryExitClass());

    // Merge replaces the layers of a set that exists and keeps the others.
    target.Put(5, target.bottom, false, 8, 8);
    // The source anchor moves from (50, 700) to (51, 701), so the merge has a difference to carry
    // over.
    source.Put(5, source.top, true, 51, 701, 0);
    target.store.Merge(source.store);
    EXPECT_TRUE(target.store.FindAnchor(target.G(5), target.top, true, 0)->SameCoord(51, 701));
    EXPECT_NE(target.store.FindAnchorSetBase(target.G(5), target.bottom), nullptr);

    // With three glyphs, index 5 has no partner, and Assign throws instead of leaving the anchors
    // out.
    TStoreFont small({0, 1}, 3);
    EXPECT_THROW(small.store.Assign(source.store), EArgumentOutOfRangeException);

    // ImportMaster pairs glyphs by name: the target's "acute" is glyph 1.
    TStoreFont named({0, 1, -1});
    // The same name sits at index 1 here and at index 5 in the source, so pairing by index would
    // put the anchors on the wrong glyph. The last check of the test looks for that.
    named.G(1)->SetName(QStringLiteral("acute"));
    named.Put(2, named.bottom, false, 4, 4, 0);
    // The coordinates come from the source's master at weight 1 and go to the target's master at
    // weight -1 unchanged, as (70, 900).
    named.store.ImportMaster(named.Master(2), source.store, *source.Master(1));
    const TVarAnchorLayers& existing = named.store.FindAnchorSetBase(named.G(2), named.bottom)->AnchorsLayers();
    // A set the source knows nothing about still gets a layer for the imported master, though an
    // empty one.
    ASSERT_NE(existing.FindByLayer(named.Master(2)), nullptr);
    EXPECT_TRUE(existing.FindByLayer(named.Master(2))->Anchors().IsEmpty());
    const TVarAnchorLayers& imported = named.store.FindAnchorSetMark(named.G(1), named.top)->AnchorsLayers();
    EXPECT_EQ(imported.Count(), 3);  // an empty layer per master, then the imported one filled
    EXPECT_TRUE(imported.FindByLayer(named.Master(2))->Anchors().Items(0)->SameCoord(70, 900));
    EXPECT_TRUE(imported.FindByLayer(named.Master(0))->Anchors().IsEmpty());
    EXPECT_EQ(named.store.ByGlyph(named.G(5)), nullptr);
}

TEST(GlyphAnchors, SelectingAnchorsInARectangle)
{
    TStoreFont f({0, 1, 0.5});
    f.Put(0, f.top, false, 100, 500, 0);
    f.Put(0, f.top, false, 300, 700, 1);
    // Forcing component 1 also makes a NULL component 0, which the selection check at the end of
    // this test relies on.
    f.Put(0, f.bottom, true, 10, 900, 0, 1);  // above the rectangle
    // The entry has a layer for one master only, yet at the middle master it is still found, at
    // the same place.
    f.store.ForceEntry(f.G(0), f.Master(0))->SetXCoord(150);  // at (150, 0)
    TDoubleRect around{};
    // The edges are put in order before the test, so the rectangle covers x from 0 to 250 and y
    // from 0 to 700.
    around.Left = 250;  // given with Left > Right and Top > Bottom
    around.Right = 0;
    around.Top = 700;
    around.Bottom = 0;
    TAnchorSelection selection;
    selection.AddSelection(7, true, 7);  // cleared first
    // At the middle master top sits at (200, 600): inside.
    EXPECT_TRUE(f.store.AnchorsInRectangle(f.G(0), *f.Master(2), around, &selection));
    ASSERT_EQ(selection.Count(), 2);
    EXPECT_EQ(selection.Items(0), (TAnchorSelectionItem{0, false, 0}));
    EXPECT_EQ(selection.Items(1), (TAnchorSelectionItem{-1, true, 0}));  // the entry at (150, 0), on the edge
    // The selection list may be left out when only the answer matters. At this master top sits at
    // (100, 500), again inside.
    EXPECT_TRUE(f.store.AnchorsInRectangle(f.G(0), *f.Master(0), around));
    // The rectangle now has no width and lies right of every anchor, so the two items found before
    // must be cleared as well.
    around.Left = around.Right = 1000;
    EXPECT_FALSE(f.store.AnchorsInRectangle(f.G(0), *f.Master(0), around, &selection));
    EXPECT_EQ(selection.Count(), 0);

    TAnchorSelection& own = f.G(0)->ForceAnchorSelection();
    own.AddSelection(0, false, 0);  // there
    own.AddSelection(1, true, 0);   // a NULL entry
    own.AddSelection(1, true, 1);   // there
    own.AddSelection(5, true, 0);   // no such class
    // Items without a present anchor at this master are dropped and the rest keep their order. A
    // class id that does not exist is dropped too, where FindAnchor would throw.
    f.store.ValidateSelection(f.G(0), f.Master(0));
    ASSERT_EQ(own.Count(), 2);
    EXPECT_EQ(own.Items(0), (TAnchorSelectionItem{0, false, 0}));
    EXPECT_EQ(own.Items(1), (TAnchorSelectionItem{1, true, 1}));
}

TEST(GlyphAnchors, SetReferenceListsCompareLayers)
{
    TStoreFont f;
    // Glyphs 0 and 1 get equal anchors in separate sets, and glyph 2 gets different ones.
    f.Put(0, f.top, false, 1, 1);
    f.Put(1, f.top, false, 1, 1);
    f.Put(2, f.top, false, 2, 2);
    TVarAnchorSetRefList a, b;
    a.Add(f.store.FindAnchorSetBase(f.G(0), f.top));
    a.Add(nullptr);
    b.Add(f.store.FindAnchorSetBase(f.G(1), f.top));
    b.Add(nullptr);
    // The lists hold different set objects, so equality comes from the contents of their layers,
    // and two null entries count as equal.
    EXPECT_TRUE(a.SameEx(b));
    b.SetItem(0, f.store.FindAnchorSetBase(f.G(2), f.top));
    EXPECT_FALSE(a.SameEx(b));
    // A null entry against a set is a difference, not a match or a failure.
    b.SetItem(0, nullptr);
    EXPECT_FALSE(a.SameEx(b));
}

} // namespace
} // namespace vellumite
