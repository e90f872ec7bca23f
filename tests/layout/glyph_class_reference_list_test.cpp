// Glyph class reference lists: equal classes stored once, "class0" in sequences,
// deletion flags, orders, descriptions and the records.
#include <gtest/gtest.h>

#include "layout/glyph_class_reference_list.h"
#include "layout_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using vellumite::testing::HexOf;
using vellumite::testing::MessageOf;
using vellumite::testing::TLayoutTestFont;

namespace {

QString ClassNames(const TGlyphClassReferenceList& aList)
{
    QStringList names;
    for (const TGlyphClass* c : aList) names << c->Name();
    return names.join(' ');
}

} // namespace

// Equality here goes by the glyph sequence alone. Neither the class object nor its name takes
// part, so the probes are separately made classes, some with other names.
TEST(GlyphClassReferenceList, AddUniqueStoresEqualGlyphSequencesOnce)
{
    TLayoutTestFont font;
    TGlyphClassReferenceList list(&font.Set());
    list.AddReference(font.AddClass({"a"}, "A"));
    list.AddReference(font.AddClass({"b"}, "B"));
    list.AddReference(font.AddClass({"c", "d"}, "CD"));
    // The sequence c d already stands at index 2, so that index comes back and the count stays at
    // 3.
    EXPECT_EQ(list.AddUnique(font.AddClass({"c", "d"}, "Other")), 2);
    EXPECT_EQ(list.Count(), 3);
    // Order counts in the comparison: d c differs from c d and is appended at index 3.
    EXPECT_EQ(list.AddUnique(font.AddClass({"d", "c"}, "DC")), 3);
    EXPECT_EQ(list.FindEqualClass(*font.NewClass({"b"})), 1);
    EXPECT_EQ(list.FindEqualClass(*font.NewClass({"e"})), -1);
    // Glyph d is now in the classes at 2 and 3, and the search gives the earlier one.
    EXPECT_EQ(list.FindClassByGlyph(font.Glyph("d")), list[2]);
    // Glyphs are counted class by class, so c and d count twice: 1 + 1 + 2 + 2 = 6.
    EXPECT_EQ(list.GetTotalGlyphCount(), 6);
    EXPECT_EQ(list.FirstGlyph(), font.Glyph("a"));
    EXPECT_EQ(list.FirstGlyphIndex(), 1);

    TGlyphClassReferenceList same(&font.Set());
    for (const char* n : {"a", "b", "c d", "d c"}) {
        auto c = QString::fromLatin1(n).split(' ');
        // New class objects with the same glyphs show that Matches compares contents, position by
        // position. An entry such as "c d" is split at the space into two glyphs of one class.
        TGlyphClass* made = font.AddClass({});
        for (const QString& g : c) made->Glyphs().Add(font.Glyph(g.toLatin1().constData()));
        same.AddReference(made);
    }
    EXPECT_TRUE(list.Matches(same));
    same.Delete(3);
    EXPECT_FALSE(list.Matches(same));
}

TEST(GlyphClassReferenceList, Class0StandsForEveryOtherGlyph)
{
    TLayoutTestFont font;
    TGlyphClassReferenceList sequence(&font.Set());
    TGlyphClassReferenceList exclusion(&font.Set());
    sequence.AddReference(font.Classes().Class0());
    sequence.AddReference(font.AddClass({"a", "b"}));
    exclusion.AddReference(font.AddClass({"c"}));
    // A plain membership test does not let class0 stand for e. That needs ClassContainsGlyph,
    // which is told the position and can look at the other classes.
    EXPECT_FALSE(sequence.ContainsGlyph(font.Glyph("e")));
    EXPECT_TRUE(sequence.ClassContainsGlyph(0, &exclusion, font.Glyph("e")));
    // Glyph a is refused because the class at position 1 of the same sequence lists it, and c
    // below because the exclusion list does. With no exclusion list, c is accepted again.
    EXPECT_FALSE(sequence.ClassContainsGlyph(0, &exclusion, font.Glyph("a")));
    EXPECT_FALSE(sequence.ClassContainsGlyph(0, &exclusion, font.Glyph("c")));
    EXPECT_TRUE(sequence.ClassContainsGlyph(0, nullptr, font.Glyph("c")));
    // Position 1 is an ordinary class, so its own glyphs decide: b is in it, e is not.
    EXPECT_TRUE(sequence.ClassContainsGlyph(1, &exclusion, font.Glyph("b")));
    EXPECT_FALSE(sequence.ClassContainsGlyph(1, &exclusion, font.Glyph("e")));
}

TEST(GlyphClassReferenceList, DeletionFlags)
{
    TLayoutTestFont font;
    TGlyphClassReferenceList list(&font.Set());
    // An empty list already reports the full flag, since it has no class that would remain.
    EXPECT_EQ(list.Flags(), TGlyphClassFlags({kgfMarkedForDeletionFull}));
    TGlyphClass* kept = font.AddClass({"a", "b"});
    TGlyphClass* gone = font.AddClass({"b"});
    list.AddReference(kept);
    list.AddReference(gone);
    // The same class is referenced twice on purpose: the undo record and the removal below have to
    // treat each reference separately.
    list.AddReference(gone);
    font.Font().BeginUpdate();
    font.Glyph("b")->MarkForDeletion();
    // Deleting is already true from the glyph's mark, before the class flags have been calculated.
    EXPECT_TRUE(list.Deleting());
    font.Classes().CalculateClassDeletionFlags();
    // The class {b} is marked as a whole, {a, b} only has a glyph going. The list joins both flags
    // but lacks the full one, because one class stays.
    EXPECT_EQ(list.Flags(), TGlyphClassFlags({kgfHasGlyphsDeleting, kgfMarkedForDeletion}));

    // The undo record names classes by id, so the ids must be up to date before it is written.
    font.Set().UpdateIds();
    TMemoryStream undo;
    list.SaveToUndoStream(undo);
    // The count 2 is followed by pairs of list index and class id: (1, 1) and (2, 1). The kept
    // class at index 0 is not written.
    EXPECT_EQ(HexOf(undo), "02 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00");
    list.DeleteMarkedGlyphs();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], kept);
    // Taking the mark back before the bracket closes keeps glyph b in the font.
    font.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    font.Font().EndUpdate(false);

    undo.SetPosition(0);
    // The pairs go back in rising index order, so each index fits the list as it has grown: index
    // 1 first, then 2.
    list.LoadFromUndoStream(undo);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2], gone);

    // Every class marked: the full flag too.
    TGlyphClassReferenceList onlyGone(&font.Set());
    // The class still carries its deletion flag, although the mark on b has been withdrawn.
    onlyGone.AddReference(gone);
    EXPECT_TRUE(onlyGone.Flags().Contains(kgfMarkedForDeletionFull));
}

TEST(GlyphClassReferenceList, DamagedUndoRecords)
{
    TLayoutTestFont font;
    font.AddClass({"a"});
    font.AddClass({"b"});
    font.Set().UpdateIds();
    struct TCase {
        std::vector<int32_t> Values;
        const char* Message;
        int CountAfter;
    };
    // Each list starts with one class and the set has ids 0 and 1. Index 2 is past the append
    // position 1, and -2 lies below the -1 of class0. In the last case the pair (1, -1) is applied
    // before index 3 fails, so two entries remain: a failure does not roll back earlier pairs.
    const TCase cases[] = {
        {{1, 2, 0}, "Undo/Redo stream error: Group index out of bounds (2)", 1},
        {{1, 0, 2}, "Undo/Redo stream error: GroupId out of bounds (2)", 1},
        {{1, 0, -2}, "Undo/Redo stream error: GroupId out of bounds (-2)", 1},
        {{2, 1, -1, 3, 0}, "Undo/Redo stream error: Group index out of bounds (3)", 2},
    };
    for (const TCase& tc : cases) {
        TGlyphClassReferenceList list(&font.Set());
        list.AddReference(font.Classes()[1]);
        TMemoryStream record;
        for (int32_t v : tc.Values) TStreamHelper(record).WriteInteger(v);
        record.SetPosition(0);
        EXPECT_EQ(MessageOf([&] { list.LoadFromUndoStream(record); }), tc.Message);
        EXPECT_EQ(list.Count(), tc.CountAfter);
    }
    // A pair at the count appends; id -1 is "class0".
    TGlyphClassReferenceList list(&font.Set());
    TMemoryStream record;
    for (int32_t v : {1, 0, -1}) TStreamHelper(record).WriteInteger(v);
    record.SetPosition(0);
    list.LoadFromUndoStream(record);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], font.Classes().Class0());
}

TEST(GlyphClassReferenceList, OrdersAndDescriptions)
{
    TLayoutTestFont font;
    TGlyphClassReferenceList list(&font.Set());
    // Primary glyph indexes 10, 13 and 12 (three, six, five) with 1, 5 and 3 glyphs.
    list.AddReference(font.AddClass({"three"}, "One"));
    list.AddReference(font.AddClass({"six", "a", "b", "c", "d"}, "Five"));
    list.AddReference(font.AddClass({"five", "a", "b"}, "Three"));
    // The order is neither by count nor by glyph index alone: the class with 5 glyphs leads, and
    // the others follow by primary glyph index, 10 before 12.
    list.Sort4PairAdjustmentFormat2();
    EXPECT_EQ(ClassNames(list), "Five One Three");

    TGlyphClassReferenceList sequence(&font.Set());
    sequence.AddReference(font.AddClass({"a"}, "_a", gcsSingle));
    sequence.AddReference(font.AddClass({"b", "c"}, "BC"));
    sequence.AddReference(font.Classes().Class0());
    EXPECT_EQ(sequence.Description(), "a @BC @class0");
    EXPECT_EQ(sequence.DescriptionRev(), "@class0 @BC a");

    TGlyphClassReferenceList byName(&font.Set());
    byName.AddReference(font.AddClass({"b"}, "x"));
    byName.AddReference(font.AddClass({"A"}, "y"));
    byName.AddReference(font.AddClass({"a"}, "z"));
    // The class names x, y, z are already in order, so the change shows that the glyph names A, a,
    // b decide.
    byName.SortByGlyphName();
    EXPECT_EQ(ClassNames(byName), "y z x");

    TGlyphClass flat(&font.Set(), gcsAuto);
    flat.Glyphs().Add(font.Glyph("c"));
    // The target is not cleared first. With true, c is skipped because it is already there; with
    // false, a, b and c are appended again. class0 adds nothing in either case.
    sequence.GetFlatClass(flat, true);
    EXPECT_EQ(vellumite::testing::GlyphNames(flat), "c a b");
    sequence.GetFlatClass(flat, false);
    EXPECT_EQ(vellumite::testing::GlyphNames(flat), "c a b a b c");
}

TEST(GlyphClassReferenceList, RecordsAndCopiesById)
{
    TLayoutTestFont font;
    TGlyphClass* a = font.AddClass({"a"}, "A");
    TGlyphClass* b = font.AddClass({"b"}, "B");
    font.Set().UpdateIds();
    TGlyphClassReferenceList list(&font.Set());
    list.AddReference(b);
    list.AddReference(font.Classes().Class0());
    list.AddReference(a);
    TMemoryStream record;
    list.SaveToProjectStream(record);
    // The count 3 is followed by the ids in list order: 1 for B, -1 for class0, 0 for A.
    EXPECT_EQ(HexOf(record), "03 00 00 00 01 00 00 00 ff ff ff ff 00 00 00 00");

    TGlyphClassReferenceList read(&font.Set());
    // This entry must be gone after loading: unlike the undo record, the project record replaces
    // the list.
    read.AddReference(a);
    record.SetPosition(0);
    read.LoadFromProjectStream(record);
    EXPECT_EQ(ClassNames(read), "B class0 A");

    // Into another feature set by id.
    TLayoutTestFont other;
    other.Classes().Assign(font.Classes());
    TGlyphClassReferenceList mapped(&other.Set());
    // The ids are looked up in the target's own set, so the references point to its classes and
    // not to those of the source font.
    mapped.AssignZX14(list);
    ASSERT_EQ(mapped.Count(), 3);
    EXPECT_EQ(mapped[0], other.Classes()[1]);
    EXPECT_EQ(mapped[1], other.Classes().Class0());

    // Id 2 is one past the two classes. The second record promises three ids and holds one, which
    // is a read error instead.
    TMemoryStream bad;
    for (int32_t v : {1, 2}) TStreamHelper(bad).WriteInteger(v);
    bad.SetPosition(0);
    EXPECT_THROW(read.LoadFromProjectStream(bad), EArgumentOutOfRangeException);
    TMemoryStream cut;
    for (int32_t v : {3, 0}) TStreamHelper(cut).WriteInteger(v);
    cut.SetPosition(0);
    EXPECT_THROW(read.LoadFromProjectStream(cut), EReadError);
}
