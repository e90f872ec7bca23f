// Lists of glyph references: adding, copying, comparing, reference counting and sorting.
#include <gtest/gtest.h>

#include <vector>
#include "font/glyph_lists.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph_document_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using vellumite::testing::TGlyphTestDocument;

namespace {

// Builds the list with plain Add, so the order given and any repeats are kept: ListOf({b, a, b})
// has three entries. The tests below depend on that when they compare whole lists.
TGlyphContainerList ListOf(std::initializer_list<TGlyphContainer*> aGlyphs)
{
    TGlyphContainerList list;
    for (TGlyphContainer* g : aGlyphs)
        list.Add(g);
    return list;
}

// Copies the pointers out in list order, so a comparison with an expected vector checks identity
// and position together. Two different glyphs with equal contents still count as different.
std::vector<TGlyphContainer*> GlyphsOf(const TGlyphContainerList& aList)
{
    return std::vector<TGlyphContainer*>(aList.begin(), aList.end());
}

// A glyph whose default master holds a box from x0 to x1 and is aAW wide.
TGlyphContainer* AddBox(TGlyphTestDocument& aFont, const QString& aName, double x0, double x1, double aAW)
{
    // The four corners and the width fix the side bearings the sort tests rely on: x0 = 50, x1 =
    // 450 and aAW = 500 leave 50 on the left and 500 - 450 = 50 on the right.
    TGlyphContainer* g = aFont.Add(aName);
    TContour& c = g->MainOutline()->Elements().AddPath(bcQuadraticTTF)->Contour();
    c.AddNewPointDouble(x0, 0, true);
    c.AddNewPointDouble(x0, 500, true);
    c.AddNewPointDouble(x1, 500, true);
    c.AddNewPointDouble(x1, 0, true);
    g->DefaultMetrics()->InitAW(aAW);
    return g;
}

} // namespace

TEST(GlyphContainerList, AddUniqueAndAssign)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add("a");
    TGlyphContainer* b = font.Add("b");
    TGlyphContainer* c = font.Add("c");

    TGlyphContainerList list;
    list.AddUnique(a);
    list.AddUnique(b);
    list.AddUnique(a);
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{a, b}));
    // Repeats are dropped both against the list and within the argument: of c, b, c, a only the
    // first c is new, and it goes to the end.
    list.AddUniqueRange(ListOf({c, b, c, a}));
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{a, b, c}));

    TGlyphContainerList copy;
    copy.Add(c);
    // Assign replaces the contents, so the c added before is gone, and unlike AddUnique it keeps
    // the second b.
    copy.Assign(ListOf({b, a, b}));
    EXPECT_EQ(GlyphsOf(copy), (std::vector<TGlyphContainer*>{b, a, b}));
    // Assigning a list to itself must keep its entries. An Assign that emptied the target before
    // reading the source would leave 0 here instead of 3.
    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 3);
}

TEST(GlyphContainerList, MatchesNeedsTheSameGlyphAtEveryPosition)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add("a");
    TGlyphContainer* b = font.Add("b");
    EXPECT_TRUE(ListOf({a, b}).Matches(ListOf({a, b})));
    EXPECT_FALSE(ListOf({a, b}).Matches(ListOf({b, a})));
    // The shorter list is a full prefix of the longer one, so comparing just the shared positions
    // would wrongly report a match. The lengths have to agree too.
    EXPECT_FALSE(ListOf({a, b}).Matches(ListOf({a, b, b})));
    EXPECT_FALSE(ListOf({a}).Matches(ListOf({})));
    EXPECT_TRUE(ListOf({}).Matches(ListOf({})));
}

TEST(GlyphContainerList, ReferenceCountersTellSharedGlyphs)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add("a");
    TGlyphContainer* b = font.Add("b");
    TGlyphContainer* c = font.Add("c");
    TGlyphContainer* d = font.Add("d");

    struct Case {
        TGlyphContainerList first;
        TGlyphContainerList second;
        bool shared;
    };
    const Case cases[] = {
        {ListOf({a, b}), ListOf({c, d}), false},
        {ListOf({a, b}), ListOf({d, b}), true},
        {ListOf({a}), ListOf({a}), true},
        {ListOf({}), ListOf({a, b, c, d}), false},
        {ListOf({a, b, c, d}), ListOf({}), false},
    };
    // The counters live in the glyphs and not in the lists, so what one case counted is still
    // there when the next begins. Each round therefore starts by putting them back to 0.
    for (const Case& k : cases) {
        // Counters left over from before are cleared through both lists.
        for (TGlyphContainer* g : {a, b, c, d})
            g->Reference();
        k.first.ClearReferences();
        k.second.ClearReferences();
        // Clearing through the lists reaches just the glyphs they hold. In the third case both
        // lists hold a alone, so b, c and d keep their count until this loop.
        for (TGlyphContainer* g : {a, b, c, d})
            g->ClearReferences();
        // Now the glyphs of the first list stand at 1 and the others at 0, so the second list is
        // referenced exactly when it shares a glyph. With {a, b} and {d, b} that glyph is b; an
        // empty list on either side finds none.
        k.first.ReferenceGlyphs();
        EXPECT_EQ(k.second.IsReferenced(), k.shared);
    }

    // Counting goes by entry and not by distinct glyph: a stands in the list twice and reaches 2,
    // b reaches 1. Undoing it takes two calls of Dereference for a and one for b.
    TGlyphContainerList twice = ListOf({a, a, b});
    twice.ClearReferences();
    twice.ReferenceGlyphs();
    EXPECT_EQ(a->ReferenceCount(), 2);
    EXPECT_EQ(b->ReferenceCount(), 1);
    a->Dereference();
    a->Dereference();
    b->Dereference();
    EXPECT_FALSE(twice.IsReferenced());
    // Takes the counter of a from 0 to -1, since Dereference does not stop at zero.
    // ClearReferences then sets it to 0 outright.
    a->Dereference();
    EXPECT_FALSE(twice.IsReferenced());  // below 0 is not referenced
    twice.ClearReferences();
    EXPECT_EQ(a->ReferenceCount(), 0);
}

TEST(GlyphContainerList, ValidIndexAndItems)
{
    TGlyphTestDocument font;
    // Braced initialisers are evaluated from left to right, so "a" is added first and gets index
    // 0. That makes font.Glyph(1) the second item of the list.
    TGlyphContainerList list = ListOf({font.Add("a"), font.Add("b")});
    EXPECT_FALSE(list.ValidIndex(-1));
    EXPECT_TRUE(list.ValidIndex(0));
    EXPECT_TRUE(list.ValidIndex(1));
    EXPECT_FALSE(list.ValidIndex(2));
    EXPECT_EQ(list.Items(1), font.Glyph(1));
    // Items refuses the same indexes that ValidIndex rejects, the first one past the end included,
    // by throwing and not by returning null.
    EXPECT_THROW(list.Items(2), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
    EXPECT_EQ(list.IndexOf(font.Glyph(1)), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
}

TEST(GlyphContainerList, InsertAndDeleteAtBothEnds)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add("a");
    TGlyphContainer* b = font.Add("b");
    TGlyphContainer* c = font.Add("c");
    TGlyphContainerList list = ListOf({b});
    list.Insert(0, a);
    // The list holds two glyphs by now, so index 2 equals its count and the insertion appends.
    // Once there are three, 3 would still be accepted but 4 is out of range.
    list.Insert(2, c);
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{a, b, c}));
    EXPECT_THROW(list.Insert(4, a), EListError);
    EXPECT_THROW(list.Insert(-1, a), EListError);
    // Deleting from the back first leaves index 0 unaffected. Afterwards b is alone, and index 1,
    // which Insert would take as an append, is an error for Delete.
    list.Delete(2);
    list.Delete(0);
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{b}));
    EXPECT_THROW(list.Delete(1), EListError);
}

TEST(GlyphContainerList, SortByCodePointPutsUnmappedGlyphsFirstByIndex)
{
    TGlyphTestDocument font;
    TGlyphContainer* g0 = font.Add("B", {0x42});
    TGlyphContainer* g1 = font.Add("x");
    TGlyphContainer* g2 = font.Add("A", {0x41, 0x391});
    TGlyphContainer* g3 = font.Add("y");
    TGlyphContainer* g4 = font.Add("Alpha", {0x391, 0x40});
    TGlyphContainer* g5 = font.Add("Acopy");
    // Maps U+0041 to g5 as well, while g2 keeps it, so the two tie on their smallest code point.
    font.AddCharacter(0x41, 5);

    // The unmapped g1 and g3 lead by index. Then come g4 by 0x40, its smaller code point, g2 and
    // g5 by 0x41, and g0 by 0x42. The list has g5 before g2, so it is the index that settles their
    // tie and not the order of input.
    TGlyphContainerList list = ListOf({g4, g0, g3, g5, g2, g1});
    list.SortByCodePoint();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{g1, g3, g4, g2, g5, g0}));
}

TEST(GlyphContainerList, SortByGlyphId)
{
    TGlyphTestDocument font;
    for (const char* n : {"a", "b", "c", "d"})
        font.Add(n);
    TGlyphContainerList list = ListOf({font.Glyph(2), font.Glyph(0), font.Glyph(3), font.Glyph(1)});
    list.SortByGlyphId();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{font.Glyph(0), font.Glyph(1), font.Glyph(2), font.Glyph(3)}));
}

TEST(GlyphContainerList, SortByMetricsAsIntegersThenByIndex)
{
    TGlyphTestDocument font;
    //                               x0     x1     AW      LSB  RSB  AW
    TGlyphContainer* g0 = AddBox(font, "g0", 50, 450, 500);    // 50   50   500
    TGlyphContainer* g1 = AddBox(font, "g1", 10, 600, 620.4);  // 10   20   620
    TGlyphContainer* g2 = AddBox(font, "g2", 49.6, 400, 499.6);  // 50 100  500
    TGlyphContainer* g3 = AddBox(font, "g3", -20, 300, 280);   // -20 -20  280
    TGlyphContainer* g4 = AddBox(font, "g4", 10.4, 200, 220);  // 10   20   220
    // Runs against the index order, so glyphs with equal metrics come out right only if the sort
    // itself falls back to the index.
    const TGlyphContainerList unsorted = ListOf({g4, g3, g2, g1, g0});

    TGlyphContainerList list;
    list.Assign(unsorted);
    // The width 499.6 of g2 rounds to 500 and ties with g0, which then leads by index. Compared as
    // fractions, g2 would come first.
    list.SortByAdvanceWidth();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{g4, g3, g0, g2, g1}));
    list.Assign(unsorted);
    list.SortByLSB();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{g3, g1, g4, g0, g2}));
    list.Assign(unsorted);
    // As integers g1 has 620 - 600 = 20, the same as g4 with 220 - 200, and leads by index.
    // Unrounded it would have 20.4 and follow g4.
    list.SortByRSB();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{g3, g1, g4, g0, g2}));
}

TEST(GlyphContainerList, SortingAGlyphWithoutLayersTakesZero)
{
    TGlyphTestDocument font;
    TGlyphContainer* wide = AddBox(font, "wide", 0, 100, 300);
    TGlyphContainer bare(&font, false);
    // The glyph is a local variable that was not added through the font, so its index is set by
    // hand. The tie in the second sort needs it.
    bare.SetGlyphIndex(7);
    TGlyphContainer* negative = AddBox(font, "negative", -50, 100, 40);
    TGlyphContainerList list = ListOf({wide, &bare, negative});
    list.SortByAdvanceWidth();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{&bare, negative, wide}));
    // The bare glyph counts as 0, which ties with the left bearing of wide. Index 0 goes before
    // index 7, so bare comes last here although it led by width.
    list.SortByLSB();
    EXPECT_EQ(GlyphsOf(list), (std::vector<TGlyphContainer*>{negative, wide, &bare}));
}

namespace {

} // namespace
