// The glyph class list: finding and forcing classes, generated names, the fast glyph-id
// bracket, copying and the project and undo records.
#include <gtest/gtest.h>

#include "layout/glyph_class_reference_list.h"
#include "layout_test_font.h"
#include "platform/exception.h"

using namespace vellumite;
using vellumite::testing::GlyphNames;
using vellumite::testing::MessageOf;
using vellumite::testing::TLayoutTestFont;

namespace {

// The names come in list order, so a joined string also checks positions. Class 0 is not among
// them.
QStringList ClassNamesOf(const TGlyphClassList& aList)
{
    QStringList names;
    for (const TGlyphClass* c : aList) names << c->Name();
    return names;
}

} // namespace

TEST(GlyphClassList, Class0AndTheNameSearches)
{
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    TGlyphClass* class0 = list.Class0();
    EXPECT_EQ(class0->Name(), "class0");
    EXPECT_EQ(class0->Source(), gcsSystem);
    EXPECT_EQ(class0->Id234(), -1);
    // Class 0 stands outside the list, at the index that equals its id, so neither the count nor a
    // loop over the list includes it.
    EXPECT_EQ(list.GetItem(-1), class0);

    // Listed classes may carry the name of class 0, exactly or in another case, which is what sets
    // the two name searches apart.
    TGlyphClass* item0 = font.AddClass({"a"}, "class0");
    TGlyphClass* upper = font.AddClass({"b"}, "CLASS0");
    font.AddClass({"c"}, "Round", gcsSingle);
    TGlyphClass* round = font.AddClass({"d"}, "Round");
    // The exact search answers class 0 before a listed class of the same name. The search without
    // case looks at the list only and takes the first match, even where a later class matches
    // exactly, as "CLASS0" does.
    EXPECT_EQ(list.GetClassByName("class0"), class0);
    EXPECT_EQ(list.GetClassByNameCI("Class0"), item0);
    EXPECT_EQ(list.GetClassByNameCI("CLASS0"), item0);
    EXPECT_EQ(list.GetClassByName("CLASS0"), upper);
    EXPECT_EQ(list.GetClassByName("Round"), round);  // single classes are skipped
    EXPECT_EQ(list.GetClassByName("round"), nullptr);
    // A full name is the class name after an @; without that sign nothing is found.
    EXPECT_EQ(list.GetClassByFullName("@class0"), class0);
    EXPECT_EQ(list.GetClassByFullName("@Round"), round);
    EXPECT_EQ(list.GetClassByFullName("Round"), nullptr);
    // Four classes were added and the single one does not count here.
    EXPECT_EQ(list.NonAutoCount(), 3);
    EXPECT_EQ(list.GetCount(), 4);
    TGlyphClass* found = nullptr;
    // The glyph name search looks for single classes only: c has one, while d is alone in its
    // class but that class is not single.
    EXPECT_TRUE(list.FindByGlyphName("c", found));
    EXPECT_EQ(found->Glyphs().Items(0), font.Glyph("c"));
    EXPECT_FALSE(list.FindByGlyphName("d", found));
    // The search by glyph does find the ordinary class that holds d.
    EXPECT_EQ(list.FindClassByGlyph(font.Glyph("d")), round);
    EXPECT_EQ(list.FindClassByGlyph(font.Glyph("e")), nullptr);
}

TEST(GlyphClassList, ForcingFindsOrMakesOneSharedClass)
{
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    TGlyphClass* a = list.ForceByGlyph(font.Glyph("a"));
    EXPECT_EQ(a->Name(), "_a");
    EXPECT_TRUE(a->IsSingleClass());
    // Glyph id 1 is "a", so forcing by glyph and forcing by id share one class.
    EXPECT_EQ(list.ForceByGlyphId(1), a);
    // An id beyond the font's glyphs means glyph 0.
    TGlyphClass* notdef = list.ForceByGlyphId(font.Font().Count());
    EXPECT_EQ(notdef->PrimaryGlyphIndex(), 0);
    EXPECT_EQ(notdef->Name(), "_.notdef");

    TGlyphClass* byName = nullptr;
    // This way of forcing names the class after the glyph, without the underscore that
    // ForceByGlyph puts in front. A name the font lacks gives false and makes nothing of it.
    ASSERT_TRUE(list.ForceByGlyphName("b", byName));
    EXPECT_EQ(byName->Name(), "b");
    EXPECT_FALSE(list.ForceByGlyphName("nosuchglyph", byName));
    TGlyphClass* full = nullptr;
    // A plain name is taken as a glyph name, and a name with @ as that of a class.
    ASSERT_TRUE(list.ForceFullByName("c", full));
    EXPECT_EQ(full->Name(), "c");
    EXPECT_TRUE(list.ForceFullByName("@class0", full));
    EXPECT_EQ(full, list.Class0());

    // A name that is not there yet makes an empty class, and asking again answers the same one.
    TGlyphClass* named = list.ForceByName("Tops");
    EXPECT_EQ(named->Source(), gcsFont);
    EXPECT_TRUE(named->GetEmpty());
    EXPECT_EQ(list.ForceByName("Tops"), named);

    // A class equal to an existing one is freed and the existing one answered.
    TGlyphIdList ids;
    ids.Add(4);
    ids.Add(5);
    TGlyphClass* de = nullptr;
    // The result is true when a class was made and false when an existing one is answered through
    // the second argument.
    EXPECT_TRUE(list.ForceByGlyphIds(ids, de));
    const int32_t count = list.Count();
    TGlyphClass* again = nullptr;
    EXPECT_FALSE(list.ForceByGlyphIds(ids, again));
    EXPECT_EQ(again, de);
    // The class passed in must not be used after this call; the answered one takes its place.
    EXPECT_FALSE(list.ForceByClass(font.NewClass({"d", "e"}), again));
    EXPECT_EQ(again, de);
    EXPECT_EQ(list.Count(), count);
}

TEST(GlyphClassList, GeneratedNames)
{
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    // Each call adds a class that stays in the list, so the expected numbers depend on all the
    // calls before.
    auto name = [&](std::initializer_list<const char*> aGlyphs, const QString& aPrefix) {
        TGlyphClass* c = font.AddClass(aGlyphs);
        list.CreateUniqueAutoClassName(*c, aPrefix);
        return c->Name();
    };
    // An underscore and the first glyph's name follow the prefix, even where the prefix ends in an
    // underscore itself. When that name is taken, a number is put right behind it, starting at 1.
    EXPECT_EQ(name({"a"}, "CG_"), "CG__a");
    EXPECT_EQ(name({"a"}, "CG_"), "CG__a1");
    EXPECT_EQ(name({"a", "b"}, "Kern_First"), "Kern_First_a");
    EXPECT_EQ(name({"A", "b"}, "Kern_First"), "Kern_First_A");
    // A first glyph named "acute" does not go into the name, so the class gets the prefix and a
    // number, as an empty class does.
    EXPECT_EQ(name({"acute", "a"}, "Kern_First"), "Kern_First1");
    EXPECT_EQ(name({}, "Empty"), "Empty1");
    const auto figures = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    // The ten figures in order from zero to nine get a fixed name in place of the prefix. With
    // zero and one swapped, the same glyphs are named like any other class.
    EXPECT_EQ(name(figures, "Kern"), "FIGS1");
    EXPECT_EQ(name(figures, "Kern"), "FIGS2");
    EXPECT_EQ(name({"one", "zero", "two", "three", "four", "five", "six", "seven", "eight", "nine"}, "Kern"), "Kern1");

    TGlyphClass* context = font.AddClass({"b"});
    list.CreateUniqueContextClassName(*context);
    EXPECT_EQ(context->Name(), "CG__b");

    // The running numbers of mark classes go on from the last number used.
    for (const char* expected : {"M2B_B_1", "M2B_B_2"}) {
        TGlyphClass* c = font.AddClass({"acute", "acute"});
        list.CreateUniqueM2XClassName(*c, true, true);
        EXPECT_EQ(c->Name(), expected);
    }
    // The two flags choose the prefix, and each prefix has its own running number, so this one
    // starts at 1 although the other has reached 2.
    TGlyphClass* m2mMark = font.AddClass({"acute", "a"});
    list.CreateUniqueM2XClassName(*m2mMark, false, false);
    EXPECT_EQ(m2mMark->Name(), "M2M_M_1");

    // In a read-only set, every name generated here is the same fixed text, without any attempt to
    // keep it unique, and this holds for forced classes too.
    font.Set().SetIsReadOnly(true);
    EXPECT_TRUE(list.IsReadOnly());
    for (int i = 0; i < 2; ++i) {
        TGlyphClass* c = font.AddClass({"acute", "acute"});
        list.CreateUniqueM2XClassName(*c, true, true);
        EXPECT_EQ(c->Name(), "RO");
    }
    EXPECT_EQ(list.ForceByGlyph(font.Glyph("e"))->Name(), "RO");
}

// A generated name avoids the names of the classes that are not single ones at the time
// it is made: a class that turns single, stops being single or leaves the list counts
// from then on.
TEST(GlyphClassList, GeneratedNamesFollowSourcesAndRemovals)
{
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    TGlyphClass* made = nullptr;
    // The class is kept in a variable outside the lambda so that the test can remove the one made
    // last.
    auto name = [&](std::initializer_list<const char*> aGlyphs) {
        made = font.AddClass(aGlyphs);
        list.CreateUniqueAutoClassName(*made, "K");
        return made->Name();
    };
    TGlyphClass* held = font.AddClass({"a", "b"}, "K_a");
    TGlyphClass* k1 = font.AddClass({"c", "d"}, "K1");
    // K1 is taken by an ordinary class, so the first free number is 2.
    EXPECT_EQ(name({"acute", "c"}), "K2");
    // As a single class it no longer blocks its name, so the next class may be called K_a as well.
    held->SetSource(gcsSingle);
    EXPECT_EQ(name({"a", "d"}), "K_a");
    list.Remove(made);
    // The other holder of K_a has just been removed, so it is this change of source alone that
    // blocks the name again.
    held->SetSource(gcsFont);
    EXPECT_EQ(name({"a", "e"}), "K_a1");
    TGlyphClass* other = font.AddClass({"e"}, "", gcsSingle);
    // Assign also takes over the source of k1, so the class is no longer single and its new name
    // K3 counts. With K1, K2 and K3 taken, the next is K4.
    other->Assign(k1);
    other->SetName("K3");
    EXPECT_EQ(name({"acute", "d"}), "K4");
    // The lowest free number is used, so K1 comes back after its class is removed and the
    // numbering does not go on to K5.
    list.Remove(k1);
    EXPECT_EQ(name({"acute", "e"}), "K1");
}

TEST(GlyphClassList, ForceUniqueCIAndValidNames)
{
    TLayoutTestFont font;
    font.AddClass({"a", "b"}, "Top");
    font.AddClass({"c", "d"}, "TOP");
    font.AddClass({"c", "d"}, "top_1");
    font.AddClass({"e"}, "top", gcsSingle);
    font.AddClass({"c", "e"}, "tOp");
    font.AddClass({"b"}, "x", gcsSingle);
    font.AddClass({"b", "c"}, "X");
    // Names are tried with _1, _2 and so on until no class matches in any case. TOP cannot become
    // TOP_1 because of the later top_1 and gets _2; tOp then finds _1 and _2 taken and gets _3.
    font.Classes().ForceUniqueCI();
    // Single classes keep their names but make later classes move away from them.
    EXPECT_EQ(ClassNamesOf(font.Classes()).join(' '), "Top TOP_2 top_1 top tOp_3 x X_1");

    // The space and the brackets are not allowed in a name and are dropped, not replaced.
    font.AddClass({"a"}, "a b[c]");
    font.Classes().ForceValidNames();
    EXPECT_EQ(font.Classes().Last()->Name(), "abc");
}

TEST(GlyphClassList, FastBracketIsACacheOfTheList)
{
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    // Two single classes exist for the same glyph, so the table has to choose between them.
    TGlyphClass* first = font.AddClass({"a"}, "_a", gcsSingle);
    font.AddClass({"a"}, "_a1", gcsSingle);
    {
        // The bracket closes when this object goes out of scope, which the check after the block
        // confirms.
        TFastGlyphIdScope fast(list);
        EXPECT_TRUE(list.IsInFastGlyphId());
        // The table answers the first single class, as the search outside does.
        EXPECT_EQ(list.ForceByGlyphId(1), first);
        TGlyphClass* b = list.ForceByGlyphId(2);
        EXPECT_EQ(list.ForceByGlyphId(2), b);
        // Classes made inside the bracket in other ways are found again.
        TGlyphClass* c = list.ForceByGlyph(font.Glyph("c"));
        EXPECT_EQ(list.ForceByGlyphId(3), c);
        TGlyphClass* d = nullptr;
        ASSERT_TRUE(list.ForceByGlyphName("d", d));
        EXPECT_EQ(list.ForceByGlyphId(4), d);
        const int32_t count = list.Count();
        // A class deleted inside the bracket is never answered again.
        list.Remove(c);
        // The removal must also clear the table's entry for glyph 3, or the pointer to the deleted
        // class would be answered. A new class is made at the end, and the count returns to what
        // it was.
        TGlyphClass* c2 = list.ForceByGlyphId(3);
        EXPECT_EQ(list.Count(), count);
        EXPECT_EQ(list.IndexOf(c2), count - 1);
        EXPECT_EQ(c2->PrimaryGlyph(), font.Glyph("c"));
        {
            TFastGlyphIdScope nested(list);
            EXPECT_EQ(list.ForceByGlyphId(3), c2);
        }
        // Closing the inner bracket must leave the outer one open, so the brackets are counted or
        // otherwise kept apart.
        EXPECT_TRUE(list.IsInFastGlyphId());
        // Clearing the list must empty the table too, so the next request makes a fresh class, the
        // only one in the list.
        list.Clear();
        EXPECT_EQ(list.ForceByGlyphId(1)->PrimaryGlyph(), font.Glyph("a"));
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_FALSE(list.IsInFastGlyphId());
}

TEST(GlyphClassList, RemovingUnreferencedAndDeletionFlags)
{
    TLayoutTestFont font;
    TGlyphClass* used = font.AddClass({"a"});
    TGlyphClass* unused = font.AddClass({"b"});
    // The counts start from zero here, so only the explicit reference below protects a class.
    font.Classes().ClearReferences();
    used->Reference();
    // The call removes the class it is given only when its count is zero, so the referenced one
    // survives.
    font.Classes().RemoveUnreferenced(used);
    font.Classes().RemoveUnreferenced(unused);
    ASSERT_EQ(font.Classes().Count(), 1);
    EXPECT_EQ(font.Classes()[0], used);
    // This adds to the count already there and does not start again: 1 becomes 2.
    font.Classes().ReferenceClasses();
    EXPECT_EQ(used->RefCount(), 2);
}

TEST(GlyphClassList, AssignAndMergeMapGlyphsByIndex)
{
    TLayoutTestFont source;
    TLayoutTestFont target;
    source.AddClass({"a", "b"}, "Pair", gcsUser);
    source.AddClass({"c"}, "Kept", gcsAuto);
    // Both fonts have a "Kept" with other glyphs and another source, so the merge has to choose
    // one.
    target.AddClass({"e"}, "Kept", gcsFont);
    target.AddClass({"d"}, "Other");

    TLayoutTestFont copy;
    // The copied classes keep their source but point at glyphs of the receiving font, and their
    // ids follow their positions.
    copy.Classes().Assign(source.Classes());
    ASSERT_EQ(copy.Classes().Count(), 2);
    EXPECT_EQ(copy.Classes()[0]->Source(), gcsUser);
    EXPECT_EQ(copy.Classes()[0]->Glyphs().Items(0), copy.Glyph("a"));
    EXPECT_EQ(copy.Classes()[1]->Id234(), 1);

    // Classes are matched by name: "Kept" takes over glyph c and its source without leaving its
    // place, "Other" is untouched, and "Pair" is appended.
    target.Classes().Merge(source.Classes());
    EXPECT_EQ(ClassNamesOf(target.Classes()).join(' '), "Kept Other Pair");
    EXPECT_EQ(target.Classes()[0]->Source(), gcsAuto);
    EXPECT_EQ(GlyphNames(*target.Classes()[0]), "c");
    EXPECT_EQ(GlyphNames(*target.Classes()[2]), "a b");
    EXPECT_EQ(target.Classes()[2]->Glyphs().Items(0), target.Glyph("a"));

    // The view ends up with the target's own class object, not a copy. Being declared after the
    // target, it is also destroyed before it.
    TGlyphClassList view(&target.Set(), false);
    target.Classes().ClearReferences();
    target.Classes()[1]->Reference();
    view.AssignReferenced(target.Classes());
    ASSERT_EQ(view.Count(), 1);
    EXPECT_EQ(view[0], target.Classes()[1]);
}

TEST(GlyphClassList, ProjectSectionWithForwardSubClasses)
{
    TLayoutTestFont font;
    TGlyphClass* outer = font.AddClass({"a", "b"}, "Outer", gcsUser);
    TGlyphClass* inner = font.AddClass({"c"}, "Inner");
    // Outer points forward to a class that comes later in the section, and Inner points back to
    // Outer, so the sub-classes can only be resolved once all classes have been read.
    outer->SubClasses().AddReference(inner);
    outer->SubClasses().AddReference(font.Classes().Class0());
    inner->SubClasses().AddReference(outer);
    // Sub-classes are written as ids, so the ids must be up to date before saving.
    font.Set().UpdateIds();
    TMemoryStream section;
    font.Classes().SaveToProjectStream(section);

    TLayoutTestFont read;
    section.SetPosition(0);
    read.Classes().LoadFromProjectStream(section);
    // Reading must end exactly at the end of the section, or whatever followed it would be read
    // from the wrong place.
    EXPECT_EQ(section.Position(), section.Size());
    ASSERT_EQ(read.Classes().Count(), 2);
    TGlyphClass* readOuter = read.Classes()[0];
    EXPECT_EQ(readOuter->Source(), gcsUser);
    EXPECT_EQ(GlyphNames(*readOuter), "a b");
    ASSERT_EQ(readOuter->SubClasses().Count(), 2);
    EXPECT_EQ(readOuter->SubClasses()[0], read.Classes()[1]);
    EXPECT_EQ(readOuter->SubClasses()[1], read.Classes().Class0());
    EXPECT_EQ(read.Classes()[1]->SubClasses()[0], readOuter);

    // Older sections: one-glyph classes neither from the font nor the user become single.
    TLayoutTestFont legacy;
    legacy.AddClass({"a"}, "auto", gcsAuto);
    legacy.AddClass({"b"}, "font", gcsFont);
    legacy.AddClass({"c"}, "user", gcsUser);
    legacy.AddClass({"d", "e"}, "two", gcsAuto);
    TMemoryStream old;
    legacy.Classes().SaveToProjectStream(old);
    TLayoutTestFont readOld;
    // The section itself is written as usual; only the version set on the reading side makes it
    // count as an older one.
    readOld.Set().SetVersion(4);
    old.SetPosition(0);
    readOld.Classes().LoadFromProjectStream(old);
    QList<int> sources;
    for (const TGlyphClass* c : readOld.Classes()) sources << c->Source();
    // Only the first class changes its source: the next two come from the font and the user, and
    // the last one has two glyphs.
    EXPECT_EQ(sources, (QList<int>{gcsSingle, gcsFont, gcsUser, gcsAuto}));

    // A sub-class id the list does not hold is an index error.
    TMemoryStream bad;
    TStreamHelper h(bad);
    // The section is built by hand: one class, its record, then one sub-class with id 1. The only
    // class listed has id 0, so 1 cannot be resolved.
    h.WriteInteger(1);
    TLayoutTestFont other;
    other.NewClass({"a"})->SaveToProjectStreamZX14(bad);
    h.WriteInteger(1);
    h.WriteInteger(1);
    bad.SetPosition(0);
    EXPECT_THROW(other.Classes().LoadFromProjectStream(bad), EArgumentOutOfRangeException);
}

TEST(GlyphClassList, UndoSectionRestoresClassesAndGlyphs)
{
    TLayoutTestFont font;
    font.AddClass({"a", "b"}, "Keep");
    font.AddClass({"c"}, "Goes");
    font.AddClass({"a", "c", "d"}, "Shrinks");
    font.Set().UpdateIds();
    TMemoryStream undo;
    font.Font().BeginUpdate();
    font.Glyph("c")->MarkForDeletion();
    font.Classes().CalculateClassDeletionFlags();
    // The classes must be saved while they still hold c, after the flags are worked out and before
    // anything is deleted.
    font.Classes().SaveToUndoStream(undo);
    // What deleting the glyph does to the classes.
    font.Classes().Delete(1);
    // With "Goes" deleted, "Shrinks" has moved from index 2 to index 1.
    font.Classes()[1]->DeleteMarkedGlyphs();
    font.Glyph("c")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    font.Font().EndUpdate(false);
    EXPECT_EQ(ClassNamesOf(font.Classes()).join(' '), "Keep Shrinks");

    undo.SetPosition(0);
    // The deleted class returns to its old index, which pushes "Shrinks" back to 2, and the
    // shortened class gets c back between a and d.
    font.Classes().LoadFromUndoStream(undo);
    EXPECT_EQ(ClassNamesOf(font.Classes()).join(' '), "Keep Goes Shrinks");
    EXPECT_EQ(GlyphNames(*font.Classes()[1]), "c");
    EXPECT_EQ(GlyphNames(*font.Classes()[2]), "a c d");

    // An entry at the class count appends; beyond it the index is refused.
    TMemoryStream append;
    TStreamHelper h(append);
    h.WriteInteger(1);
    h.WriteByte(1);
    // Three classes are in the list, at indexes 0 to 2, so 3 is the one index that appends.
    h.WriteInteger(3);
    font.NewClass({"e"}, "Last")->SaveToProjectStreamZX14(append);
    append.SetPosition(0);
    font.Classes().LoadFromUndoStream(append);
    EXPECT_EQ(font.Classes().Last()->Name(), "Last");

    TMemoryStream beyond;
    TStreamHelper b(beyond);
    b.WriteInteger(1);
    b.WriteByte(1);
    // The list has four classes after the append above, so 4 would still append and 5 is the first
    // index refused. The message names that index.
    b.WriteInteger(5);
    font.NewClass({"e"})->SaveToProjectStreamZX14(beyond);
    beyond.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { font.Classes().LoadFromUndoStream(beyond); }),
              "Undo/Redo data corrupted: Invalid class index 5");
}
