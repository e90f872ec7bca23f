// The owning and the reference lists of the layout model: ownership at the call site,
// ids, reference counting, views made by AssignByRef, and their records.
#include <gtest/gtest.h>

#include "layout/feature_set_lists.h"
#include "layout_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using vellumite::testing::HexOf;
using vellumite::testing::TLayoutTestFont;

namespace {

using TClassObjects = TFeatureSetObjectList<TGlyphClass>;
using TClassReferences = TFeatureSetReferenceList<TGlyphClass>;

// An item that tells when it is freed.
class TWatchedClass : public TGlyphClass {
public:
    // The item keeps a reference to the caller's counter and writes to it in its destructor, so
    // the counter must outlive every list or pointer that can still free the item.
    TWatchedClass(TOpenTypeFeatureSet* aSet, int& aFreed) : TGlyphClass(aSet, gcsFont), fFreed(aFreed) {}
    ~TWatchedClass() override { ++fFreed; }
    int& fFreed;
};

} // namespace

TEST(FeatureSetLists, OwnershipShowsAtTheCallSite)
{
    TLayoutTestFont font;
    int freed = 0;
    {
        TClassObjects owning(&font.Set(), true);
        TClassReferences refs(&font.Set());
        // Add takes the unique_ptr and returns the index, which Items turns back into a plain
        // pointer. That pointer stays valid only while someone still owns the item.
        TGlyphClass* a = owning.Items(owning.Add(std::make_unique<TWatchedClass>(&font.Set(), freed)));
        owning.Add(std::make_unique<TWatchedClass>(&font.Set(), freed));
        // Each kind of list refuses the other's way of adding. An owning list will not take a bare
        // pointer it would later free, and a reference list will not take a unique_ptr it could
        // not keep alive.
        EXPECT_THROW(owning.AddReference(a), EListError);
        EXPECT_THROW(refs.Add(std::make_unique<TGlyphClass>(&font.Set(), gcsFont)), EListError);
        refs.AddReference(a);
        refs.Delete(0);
        EXPECT_EQ(freed, 0);
        // Extract hands the item over, Delete frees it.
        std::unique_ptr<TGlyphClass> taken = owning.Extract(0);
        EXPECT_EQ(taken.get(), a);
        // After Extract the second item has moved to index 0, so this frees that one and the count
        // becomes 1. The extracted item lives on in taken until the reset makes it 2.
        owning.Delete(0);
        EXPECT_EQ(freed, 1);
        taken.reset();
        EXPECT_EQ(freed, 2);
        owning.Add(std::make_unique<TWatchedClass>(&font.Set(), freed));
    }
    // The third item was still in the owning list when the block ended, so the list's destructor
    // freed it.
    EXPECT_EQ(freed, 3);
}

TEST(FeatureSetLists, ValidIndexAddUniqueAndRemoveAll)
{
    TLayoutTestFont font;
    TClassObjects owning(&font.Set(), true);
    EXPECT_FALSE(owning.ValidIndex(0));
    // Both classes have the same glyph and the same name, so only their addresses tell them apart.
    TGlyphClass* a = font.AddClass({"a"}, "same");
    TGlyphClass* b = font.AddClass({"a"}, "same");
    TClassReferences refs(&font.Set());
    EXPECT_FALSE(refs.ValidIndex(-1));
    // Objects, not names, are compared.
    EXPECT_TRUE(refs.AddUnique(a));
    EXPECT_TRUE(refs.AddUnique(b));
    EXPECT_FALSE(refs.AddUnique(a));
    EXPECT_EQ(refs.Count(), 2);
    EXPECT_TRUE(refs.ValidIndex(1));
    EXPECT_FALSE(refs.ValidIndex(2));

    // AddReference accepts duplicates where AddUnique does not. The list is now a, b, a, a, and
    // one RemoveAll must take out all three entries of a, including the two adjacent ones, and
    // leave b.
    refs.AddReference(a);
    refs.AddReference(a);
    EXPECT_TRUE(refs.RemoveAll(a));
    ASSERT_EQ(refs.Count(), 1);
    EXPECT_EQ(refs[0], b);
    // With no entry left to remove, the result is false and the list is unchanged.
    EXPECT_FALSE(refs.RemoveAll(a));
    EXPECT_EQ(refs.Count(), 1);
}

TEST(FeatureSetLists, AssignByRefMakesAView)
{
    TLayoutTestFont font;
    int freed = 0;
    TClassObjects source(&font.Set(), true);
    source.Add(std::make_unique<TWatchedClass>(&font.Set(), freed));
    source.Add(std::make_unique<TWatchedClass>(&font.Set(), freed));
    {
        auto view = std::make_unique<TClassObjects>(&font.Set(), true);
        // The view starts as a real owner with an item of its own, so that AssignByRef has
        // something to free before it takes over the pointers of source.
        view->Add(std::make_unique<TWatchedClass>(&font.Set(), freed));
        view->AssignByRef(source);
        EXPECT_EQ(freed, 1);  // what the view owned before
        EXPECT_FALSE(view->OwnsObjects());
        ASSERT_EQ(view->Count(), 2);
        EXPECT_EQ(view->Items(1), source.Items(1));
        // The view no longer owns its items, so Delete drops only the pointer. Neither this nor
        // the end of the view may raise the count above 1 or shorten source.
        view->Delete(0);
    }
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(source.Count(), 2);
}

TEST(FeatureSetLists, IdsCountsAndRecords)
{
    TLayoutTestFont font;
    TClassObjects owning(&font.Set(), true);
    TGlyphClass* a = owning.Items(owning.Add(font.NewClass({"a"}, "x")));
    TGlyphClass* b = owning.Items(owning.Add(font.NewClass({"b"}, "y")));
    // UpdateIds gives each item its index in the owning list: a gets 0 and b gets 1.
    owning.UpdateIds();
    EXPECT_EQ(a->Id234(), 0);
    EXPECT_EQ(b->Id234(), 1);

    TClassReferences refs(&font.Set());
    refs.AddReference(b);
    refs.AddReference(a);
    refs.AddReference(b);
    // By position in refs, b would get 0 or 2. Its id must stay 1, because ids stand for places in
    // the owning list.
    refs.UpdateIds();  // the owning list's ids stay
    EXPECT_EQ(b->Id234(), 1);

    owning.ClearReferences();
    // Reference counts entries, not distinct items: refs holds b, a, b, so a gets 1 and b gets 2.
    // The owning list then adds one more for each of its items, which brings b to 3.
    refs.Reference();
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 2);
    owning.Reference();
    EXPECT_EQ(b->RefCount(), 3);

    // A reference list stores the ids of the last renumbering.
    owning.Exchange(0, 1);
    TMemoryStream before;
    // Exchange put b first but left the ids alone, so b, a, b is still written as 1, 0, 1 after
    // the count of 3, each a little-endian 32-bit integer. Without UpdateIds before saving, such a
    // record points at the wrong places.
    refs.SaveToProjectStream(before);
    EXPECT_EQ(HexOf(before), "03 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00");
    owning.UpdateIds();
    TMemoryStream after;
    // After renumbering b is 0 and a is 1, so the same references are written as 0, 1, 0.
    refs.SaveToProjectStream(after);
    EXPECT_EQ(HexOf(after), "03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");

    // An owning list stores its count and its items' records.
    TMemoryStream items;
    owning.SaveToProjectStream(items);
    TMemoryStream expected;
    TStreamHelper(expected).WriteInteger(2);
    // b comes before a because the records follow the list order, which Exchange has swapped.
    b->SaveToProjectStreamZX14(expected);
    a->SaveToProjectStreamZX14(expected);
    EXPECT_EQ(items.Bytes(), expected.Bytes());
}

TEST(FeatureSetLists, MoveAndSort)
{
    TLayoutTestFont font;
    TClassObjects list(&font.Set(), true);
    for (const char* n : {"c", "a", "b", "a2"}) list.Add(font.NewClass({"a"}, n));
    // The target is the item's final index: c leaves place 0, the others close up, and c lands
    // last at 3.
    list.Move(0, 3);
    QStringList names;
    for (const TGlyphClass* c : list) names << c->Name();
    EXPECT_EQ(names.join(' '), "a b a2 c");
    // Only the first letter is compared, so a and a2 are equal keys. An unstable sort could swap
    // them.
    list.Sort([](const TGlyphClass* x, const TGlyphClass* y) { return x->Name().left(1).compare(y->Name().left(1)); });
    names.clear();
    for (const TGlyphClass* c : list) names << c->Name();
    EXPECT_EQ(names.join(' '), "a a2 b c");  // equal keys keep their order
    // With four items the last valid target is 3; a move to the count itself is an error, not an
    // append.
    EXPECT_THROW(list.Move(0, 4), EArgumentOutOfRangeException);
}
