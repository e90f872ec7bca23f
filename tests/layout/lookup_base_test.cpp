// The lookup base and its subtables: flags and the mark filtering class, subtable names
// and counts, display names, merging and cloning, the records, and the walk over a
// segment being shaped.
#include <gtest/gtest.h>

#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::HexOf;
using vellumite::testing::MessageOf;
using vellumite::testing::TBareLookup;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TStubSegment;
using vellumite::testing::TTestLookupClasses;
using vellumite::testing::TTestSubTable;

namespace {

// The cast is unchecked: it holds only for lookups whose subtables are TTestSubTable objects, and
// for an index within the list. The reference stays valid only as long as the lookup keeps that
// subtable.
TTestSubTable& Sub(TAbstractFeatureSetLookup* aLookup, int32_t aIndex)
{
    return static_cast<TTestSubTable&>(*aLookup->SubTables().Items(aIndex));
}

} // namespace

// Bit 0x0010 says that the lookup has a mark filtering class. SetFilterClass keeps it in step with
// the class, while SetFlags and loading a record take the flags as they are given.
TEST(LookupBase, FlagsAndTheMarkFilteringClass)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TAbstractFeatureSetLookup* lookup = font.Set().AddLookup(4);
    TGlyphClass* marks = font.AddClass({"acute"}, "Marks");
    lookup->SetFlags(0x0302);
    lookup->SetFilterClass(marks);
    // Only bit 0x0010 is added. The high byte and bit 0x0002 pass through unchanged, both here and
    // when the class is taken away again.
    EXPECT_EQ(lookup->Flags(), 0x0312);
    lookup->SetFilterClass(nullptr);
    EXPECT_EQ(lookup->Flags(), 0x0302);
    // The bit set by hand stays until UpdateFlags.
    lookup->SetFlags(0x0010);
    EXPECT_EQ(lookup->Flags(), 0x0010);
    // The bit is worked out anew from the filter class. There is none, so 0x0010 is cleared.
    lookup->UpdateFlags();
    EXPECT_EQ(lookup->Flags(), 0x0000);
    // A lookup that ignores marks keeps no filter class.
    lookup->SetFlags(0x0008);
    lookup->SetFilterClass(marks);
    lookup->NormalizeMarks();
    EXPECT_EQ(lookup->FilterClass(), nullptr);
    // NormalizeMarks takes away the class only. Bit 0x0010, set by SetFilterClass, is still there
    // next to 0x0008.
    EXPECT_EQ(lookup->Flags(), 0x0018);

    // Records: the second valid class index wins, and IgnoreMarks drops the class.
    font.Set().UpdateIds();
    struct TCase {
        uint16_t Flags;
        int32_t Reserved;
        int32_t Filter;
        bool HasFilter;
    };
    // Marks is the only class and has id 0, so 5, 7 and -1 are not valid. In the third case the
    // first index is used because the second is out of range; in the last neither is valid, and
    // the lookup loads without a class and without an exception.
    const TCase cases[] = {{0x0000, -1, 0, true}, {0x0008, -1, 0, false}, {0x0000, 0, 5, true}, {0x0000, 7, -1, false}};
    for (const TCase& c : cases) {
        TMemoryStream record;
        TStreamHelper h(record);
        // The record by hand: empty name, empty comment, flags, two class indexes and a count of
        // no subtables.
        h.WriteInteger(0);
        h.WriteInteger(0);
        h.WriteWord(c.Flags);
        h.WriteInteger(c.Reserved);
        h.WriteInteger(c.Filter);
        h.WriteInteger(0);
        record.SetPosition(0);
        TAbstractFeatureSetLookup* read = font.Set().AddLookup(4);
        read->LoadFromProjectStreamZX13(record);
        EXPECT_EQ(read->FilterClass() != nullptr, c.HasFilter) << c.Reserved << " " << c.Filter;
        // In the first and third case the class is found, yet the flags stay 0x0000: loading does
        // not set bit 0x0010.
        EXPECT_EQ(read->Flags(), c.Flags);  // read as stored
    }
}

TEST(LookupBase, SubtablesNamesCountsAndDisplayNames)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TAbstractFeatureSetLookup* lookup = font.Set().AddLookup(2);
    lookup->SetName(QStringLiteral("kern"));
    EXPECT_TRUE(lookup->GetEmpty());
    EXPECT_EQ(lookup->ContextInputCount(), 1);
    // -1 means that there is no expanded count, which is also the answer for a lookup without
    // subtables.
    EXPECT_EQ(lookup->FullItemCount(), -1);
    EXPECT_EQ(lookup->GetDisplayNameEx(), "kern (0) <- not used!");
    // One reference is enough to drop the "not used" mark from the display name.
    lookup->Reference();
    EXPECT_EQ(lookup->GetDisplayNameEx(), "kern (0)");

    lookup->AddSubTable();
    lookup->AddSubTable(QStringLiteral("named"));
    // The number is the place in the list, so the third subtable is "Subtable 3" although the
    // second has a name of its own.
    EXPECT_EQ(lookup->AddSubTable()->Name(), "Subtable 3");
    EXPECT_EQ(Sub(lookup, 0).Name(), "Subtable 1");
    Sub(lookup, 0).fItems = {font.AddClass({"a"}), font.AddClass({"b"})};
    Sub(lookup, 1).fItems = {font.AddClass({"c"})};
    EXPECT_EQ(Sub(lookup, 0).GetDisplayName(), "Subtable 1 (2)");
    Sub(lookup, 0).fFullCount = 4;
    // Items and expanded count are shown as a pair once the subtable has an expanded count.
    EXPECT_EQ(Sub(lookup, 0).GetDisplayName(), "Subtable 1 (2/4)");
    // The expanded count sums up to the first subtable that has none.
    Sub(lookup, 1).fFullCount = 1;
    // 4 + 1 = 5; the third subtable has no expanded count and ends the sum. The 3 in the display
    // name below is the items of all subtables, 2 + 1 + 0.
    EXPECT_EQ(lookup->FullItemCount(), 5);
    EXPECT_EQ(lookup->GetDisplayNameEx(), "kern (3/5)");
    Sub(lookup, 0).fFullCount = -1;
    // Now the very first subtable has none, so nothing is summed and the whole lookup has no
    // expanded count.
    EXPECT_EQ(lookup->FullItemCount(), -1);

    // The third subtable never got any items, so it is the one to go.
    lookup->RemoveEmptySubTables();
    EXPECT_EQ(lookup->SubTables().Count(), 2);
    Sub(lookup, 1).SetName(QStringLiteral("  "));
    // With false only the blank name is replaced, again by the place in the list.
    lookup->CreatePrettySubTableNames(false);
    EXPECT_EQ(Sub(lookup, 0).Name(), "Subtable 1");
    EXPECT_EQ(Sub(lookup, 1).Name(), "Subtable 2");
    EXPECT_EQ(lookup->LookupTypeDescription(), "PairAdjustment");

    // TBareLookup supplies no subtable of its own, so the call ends in the base class, which
    // raises an exception with the name of the class in it.
    TBareLookup bare(&font.Set());
    EXPECT_EQ(MessageOf([&] { bare.AddSubTable(); }),
              "Implement me in ancestor, and DO NOT call inherited!! \"TBareLookup\"");
}

TEST(LookupBase, MergeWithMovesAndNamesSubtables)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TAbstractFeatureSetLookup* target = AddTestLookup(font.Set(), 2, "target", {font.AddClass({"a"})});
    TAbstractFeatureSetLookup* kern = font.Set().AddLookup(2);
    kern->SetName(QStringLiteral("kern"));
    for (int i = 0; i < 3; ++i) kern->AddSubTable();
    // The subtables themselves move: the source is left empty and each one gets the target as its
    // parent. They are named after the source lookup and numbered from 1, behind those the target
    // already has.
    target->MergeWith(*kern);
    ASSERT_EQ(target->SubTables().Count(), 4);
    EXPECT_EQ(kern->SubTables().Count(), 0);
    EXPECT_EQ(target->SubTables()[1]->Name(), "kern_1");
    EXPECT_EQ(target->SubTables()[3]->Name(), "kern_3");
    EXPECT_EQ(target->SubTables()[3]->Parent(), target);
    TAbstractFeatureSetLookup* single = AddTestLookup(font.Set(), 2, "one");
    // Merging a lookup with itself must not lose its subtables. A lone subtable gets the lookup's
    // name without a number.
    single->MergeWith(*single);
    EXPECT_EQ(single->SubTables()[0]->Name(), "one");
}

TEST(LookupBase, SubtableRecordsCarryExtraData)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TAbstractFeatureSetLookup* lookup = AddTestLookup(font.Set(), 2, "x");
    TTestSubTable& sub = Sub(lookup, 0);
    // The generated name is removed so that the record starts with a plain length of 0.
    sub.SetName(QString());
    TMemoryStream plain;
    sub.SaveToProjectStreamZX14(plain);
    // Name length (4 bytes), comment length (4), flags (2) and item count (4) make 14 zero bytes.
    // Without extra data no size is written.
    EXPECT_EQ(HexOf(plain), "00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    sub.fExtra = QByteArray("\x07\x08\x09", 3);
    TMemoryStream extra;
    sub.SaveToProjectStreamZX14(extra);
    // Flag 1 is set, and the size 3 and its three bytes stand between the flags and the item
    // count: 14 + 4 + 3 = 21 bytes.
    EXPECT_EQ(HexOf(extra), "00 00 00 00 00 00 00 00 01 00 03 00 00 00 07 08 09 00 00 00 00");
    EXPECT_EQ(sub.InternalFlags(), kSubFlagExtraData);

    // A reader skips exactly the extra bytes; before version 10 there are no flags.
    extra.SetPosition(0);
    TTestSubTable read(&font.Set(), lookup);
    read.LoadFromProjectStreamZX13(extra);
    EXPECT_EQ(extra.Position(), extra.Size());
    EXPECT_EQ(read.InternalFlags(), kSubFlagExtraData);
    font.Set().SetVersion(9);
    TMemoryStream old;
    TStreamHelper h(old);
    // The old layout is name, comment and item count, with no flags word between them.
    h.WriteInteger(0);
    h.WriteInteger(0);
    h.WriteInteger(0);
    old.SetPosition(0);
    read.SetInternalFlags(kSubFlagPairFormat1);
    read.LoadFromProjectStreamZX13(old);
    EXPECT_EQ(old.Position(), old.Size());
    // A record without flags leaves the value set beforehand untouched; it is not reset to 0.
    EXPECT_EQ(read.InternalFlags(), kSubFlagPairFormat1);
    // The cut record below has a flags word, so the current version must be back before it is
    // read. Under version 9 those bytes would be taken for the item count.
    font.Set().SetVersion(TOpenTypeFeatureSet::kCurrentVersion);

    TMemoryStream cut;
    TStreamHelper c(cut);
    c.WriteInteger(0);
    c.WriteInteger(0);
    c.WriteWord(1);
    // Ten extra bytes are announced and none follow, so the read must fail and not go on with a
    // shorter block.
    c.WriteInteger(10);
    cut.SetPosition(0);
    EXPECT_THROW(read.LoadFromProjectStreamZX13(cut), EReadError);
}

TEST(LookupBase, AssignCloneAndTheProjectRecord)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TGlyphClass* marks = font.AddClass({"acute"}, "Marks");
    TGlyphClass* a = font.AddClass({"a"}, "A");
    TAbstractFeatureSetLookup* source = AddTestLookup(font.Set(), 2, "kern", {a, marks});
    source->SetComment(QStringLiteral("note"));
    source->SetFlags(0x0100);
    source->SetFilterClass(marks);
    source->AddSubTable(QStringLiteral("second"));
    // Marks gets id 0 and A id 1. The copy into the other font and the records below rely on these
    // ids.
    font.Set().UpdateIds();

    TAbstractFeatureSetLookup* clone = font.Set().AddLookup(2);
    // Clone takes over name, flags, filter class and subtables but not the comment, which Assign
    // further down does copy. Within one font the copy shares the class objects, so the pointers
    // are equal.
    clone->Clone(*source);
    EXPECT_EQ(clone->Name(), "kern");
    EXPECT_EQ(clone->Comment(), "");
    EXPECT_EQ(clone->Flags(), 0x0110);
    EXPECT_EQ(clone->FilterClass(), marks);
    ASSERT_EQ(clone->SubTables().Count(), 2);
    EXPECT_EQ(Sub(clone, 0).fItems, (std::vector<TGlyphClass*>{a, marks}));
    EXPECT_TRUE(clone->Matches(*source));
    TAbstractFeatureSetLookup* other = font.Set().AddLookup(14);
    EXPECT_EQ(MessageOf([&] { other->Clone(*source); }), "Lookup type mismatch");

    // Into another font: classes by id.
    TLayoutTestFont second;
    second.Classes().Assign(font.Classes());
    TAbstractFeatureSetLookup* copy = second.Set().AddLookup(2);
    copy->Assign(source);
    EXPECT_EQ(copy->Comment(), "note");
    EXPECT_EQ(copy->FilterClass(), second.Classes()[0]);
    // The result holds the second font's own classes. The source lists A (id 1) before Marks (id
    // 0), hence index 1 before index 0.
    EXPECT_EQ(Sub(copy, 0).fItems, (std::vector<TGlyphClass*>{second.Classes()[1], second.Classes()[0]}));

    // The record: name, comment, flags, -1, filter id, subtables.
    TMemoryStream record;
    source->SaveToProjectStreamZX14(record);
    TMemoryStream head;
    TStreamHelper h(head);
    h.WriteString("kern");
    h.WriteString("note");
    h.WriteWord(0x0110);
    h.WriteInteger(-1);
    h.WriteInteger(0);
    h.WriteInteger(2);
    // Only the start is compared byte by byte. The two subtable records behind it are checked by
    // reading the lookup back.
    EXPECT_EQ(record.Bytes().left(head.Size()), head.Bytes());
    TAbstractFeatureSetLookup* read = font.Set().AddLookup(2);
    record.SetPosition(0);
    read->LoadFromProjectStreamZX13(record);
    EXPECT_TRUE(read->Matches(*source));
    EXPECT_EQ(read->SubTables()[1]->Name(), "second");

    // Undo: filter class and subtables, never more subtables than the lookup has.
    TMemoryStream undo;
    source->SaveToUndoStream(undo);
    undo.SetPosition(0);
    // The class is removed first so that its return shows that the undo record brought it back.
    read->SetFilterClass(nullptr);
    read->LoadFromUndoStream(undo);
    EXPECT_EQ(read->FilterClass(), marks);
    TMemoryStream tooMany;
    TStreamHelper t(tooMany);
    t.WriteInteger(-1);
    t.WriteInteger(-1);
    // The stream announces three subtables, while the lookup read above has two.
    t.WriteInteger(3);
    tooMany.SetPosition(0);
    EXPECT_THROW(read->LoadFromUndoStream(tooMany), EReadError);

    source->Clear();
    EXPECT_EQ(source->Flags(), 0);
    EXPECT_EQ(source->FilterClass(), nullptr);
    EXPECT_TRUE(source->GetEmpty());
}

TEST(LookupBase, ReferencesAndClassesThroughSubtables)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TGlyphClass* named = font.AddClass({"a", "b"}, "AB");
    // This is the list's class for a single glyph, unlike the named classes around it.
    TGlyphClass* single = font.Classes().ForceByGlyph(font.Glyph("c"));
    TGlyphClass* marks = font.AddClass({"acute"}, "Marks");
    TAbstractFeatureSetLookup* lookup = AddTestLookup(font.Set(), 1, "adjust", {named, single});
    lookup->SetFilterClass(marks);
    // Counts start from 0, so the numbers below come from this lookup alone.
    font.Classes().ClearReferences();
    // With false the single-glyph class from ForceByGlyph is not counted. Marks also has just one
    // glyph but is counted, as the filter class.
    lookup->ReferenceClasses(false);
    EXPECT_EQ(named->RefCount(), 1);
    EXPECT_EQ(single->RefCount(), 0);
    EXPECT_EQ(marks->RefCount(), 1);
    // Removing a class reaches the filter class as well as the subtables, and the flag bit goes
    // with it.
    lookup->RemoveClass(marks);
    EXPECT_EQ(lookup->FilterClass(), nullptr);
    EXPECT_EQ(lookup->Flags() & kLookupFlagUseMarkFilteringSet, 0);

    // Breaking the multi-glyph classes a subtable uses leaves single classes.
    Sub(lookup, 0).BreakReferencedClasses();
    ASSERT_EQ(Sub(lookup, 0).fItems.size(), 3u);
    for (TGlyphClass* c : Sub(lookup, 0).fItems) EXPECT_TRUE(c->IsSingleClass());
    // AB is split in place into a and b, and c follows, so index 1 holds b.
    EXPECT_EQ(Sub(lookup, 0).fItems[1]->PrimaryGlyph(), font.Glyph("b"));
}

// The stub segment and the test subtables write to one log, so the order of direction changes,
// attempts and applications can be compared as a whole.
TEST(LookupBase, WalkOverASegment)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TAbstractFeatureSetLookup* lookup = AddTestLookup(font.Set(), 11, "subst", {font.AddClass({"a"})});
    lookup->AddSubTable(QStringLiteral("second"));
    TStubSegment segment(4);
    Sub(lookup, 0).fLog = &segment.fLog;
    Sub(lookup, 1).fLog = &segment.fLog;
    Sub(lookup, 0).fAppliesAt = {1};
    Sub(lookup, 1).fAppliesAt = {1, 2};
    // Glyph 3 is skipped by the segment, so the log must have no attempt at that position.
    segment.fSkipped = {3};
    segment.fFeature = TTag("liga");
    // The 5 is handed on to the subtables and shows up after the slash in each entry.
    lookup->ApplyToRunFull(segment, 5);
    const std::vector<QString> expected = {"forward",
                                           "try Subtable 1", "Subtable 1@0/5", "try second", "second@0/5",
                                           "try Subtable 1", "Subtable 1@1/5",  // the first that applies ends it
                                           "try Subtable 1", "Subtable 1@2/5", "try second", "second@2/5",
                                           "forward"};
    EXPECT_EQ(segment.fLog, expected);

    // 'rand' asks for a random alternate; a reverse lookup walks backward.
    TAbstractFeatureSetLookup* reverse = AddTestLookup(font.Set(), 17, "rev", {font.AddClass({"b"})});
    TStubSegment back(3);
    Sub(reverse, 0).fLog = &back.fLog;
    back.fFeature = TTag("rand");
    // The 2 given here does not arrive: for 'rand' the subtables get -1 in its place. The walk
    // goes from glyph 2 down to 0.
    reverse->ApplyToRunFull(back, 2);
    EXPECT_EQ(back.fLog, (std::vector<QString>{"backward", "try Subtable 1", "Subtable 1@2/-1", "try Subtable 1",
                                               "Subtable 1@1/-1", "try Subtable 1", "Subtable 1@0/-1", "forward"}));
    // The direction must be forward again after a reverse lookup, because the segment goes on to
    // the next lookup in that state.
    EXPECT_FALSE(back.fBackward);

    // Cursive chains are aligned after a right-to-left cursive lookup only.
    TAbstractFeatureSetLookup* cursive = AddTestLookup(font.Set(), 7, "curs");
    TStubSegment ltr(1);
    cursive->ApplyToRunFull(ltr, 0);
    EXPECT_EQ(std::count(ltr.fLog.begin(), ltr.fLog.end(), QStringLiteral("align")), 0);
    cursive->SetFlags(kLookupFlagRightToLeft);
    TStubSegment rtl(1);
    cursive->ApplyToRunFull(rtl, 0);
    // The alignment comes last, after the walk has seen every glyph.
    EXPECT_EQ(rtl.fLog.back(), "align");

    // A spent work budget stops before the lookup touches the segment; the trace says
    // where, once.
    TStubSegment late(2);
    late.Budget().Start(2);
    // For two glyphs the budget is the minimum of 16384 operations, so asking for one more than
    // that spends it.
    EXPECT_FALSE(late.Budget().Spend(TShapingBudget::kMinOperations + 1));
    EXPECT_EQ(MessageOf([&] { lookup->ApplyToRunFull(late, 0); }), "(no exception)");
    EXPECT_EQ(late.fLog, (std::vector<QString>{"Shaping stopped at glyph 0: the work budget of the text is spent "
                                               "(16384 operations, 16384 glyphs)"}));
    lookup->ApplyToRunFull(late, 0);
    // The second call adds neither a message nor a direction change, so a long list of lookups
    // does not flood the trace.
    EXPECT_EQ(late.fLog.size(), 1u);
    // A budget that lasts for one position: the walk stops at the next.
    TStubSegment brief(3);
    Sub(lookup, 0).fLog = &brief.fLog;
    // The second subtable still points to the log of the first segment; it is silenced so that it
    // no longer writes there.
    Sub(lookup, 1).fLog = nullptr;
    brief.Budget().Start(3);
    // One operation is left. Glyph 0 uses it up, and the check at glyph 1 ends the walk.
    EXPECT_TRUE(brief.Budget().Spend(TShapingBudget::kMinOperations - 1));
    lookup->ApplyToRunFull(brief, 0);
    ASSERT_GE(brief.fLog.size(), 2u);
    EXPECT_EQ(brief.fLog[brief.fLog.size() - 2], "Shaping stopped at glyph 1: the work budget of the text is spent "
                                                 "(16384 operations, 16384 glyphs)");
    // A walk that is cut short still sets the segment back to forward, after the message.
    EXPECT_EQ(brief.fLog.back(), "forward");
    EXPECT_EQ(std::count(brief.fLog.begin(), brief.fLog.end(), QStringLiteral("try Subtable 1")), 1);
    // At one position.
    TStubSegment one(3);
    Sub(lookup, 0).fLog = &one.fLog;
    Sub(lookup, 1).fLog = &one.fLog;
    // The second subtable applies at glyph 2, and neither of them at glyph 0. The result says
    // whether one of them applied.
    EXPECT_TRUE(lookup->ApplyToRun1255(one, 2, 0));
    EXPECT_FALSE(lookup->ApplyToRun1255(one, 0, 0));
}
