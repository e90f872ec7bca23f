// The upkeep of context rules: reference counting of nested lookups and classes, the
// deletion flags and the lookup's undo record, removal of classes and lookups, the
// lookups used to a depth, comparison, rule names, and the project records of every
// layout-model version.

#include <gtest/gtest.h>

#include "fontdata/stream_helper.h"
#include "lookups/context_fixture.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Joining the names with single spaces lets one string comparison check count and order together;
// an empty list gives an empty string.
QString RuleNames(const TContextRuleList& aRules)
{
    QStringList names;
    for (const TContextRule* r : aRules) names << r->Name();
    return names.join(QLatin1Char(' '));
}

QString LookupNames(const TLookupList& aList)
{
    QStringList names;
    for (const TAbstractFeatureSetLookup* l : aList) names << l->Name();
    return names.join(QLatin1Char(' '));
}

// The expected strings follow from one rule: a lookup that is reached moves to the front, even
// when it is listed already. At depth 2 the records of Outer are Inner, S, Inner, so the list goes
// "Inner X", "S Inner X", "Inner S X". At depth 3 the last visit to Inner also reaches S again,
// which gives "S Inner X".
TEST(ContextMaintenance, UsedLookupsGoToTheFrontToTheGivenDepth)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractContextBaseLookup* inner = f.ContextLookup("Inner");
    f.Rule(inner, "", "a", "", {{s, 0}});
    TAbstractContextBaseLookup* outer = f.ContextLookup("Outer");
    f.Rule(outer, "", "a", "", {{inner, 0}, {s, 0}});
    f.Rule(outer, "", "b", "", {{inner, 0}});
    const struct {
        int Depth;
        const char* Used;
    } cases[] = {{1, "X"}, {2, "Inner S X"}, {3, "S Inner X"}};
    for (const auto& c : cases) {
        TLookupList used;
        TAbstractContextBaseLookup* x = f.ContextLookup("X");
        // X is in the list before the call, so the cases also show that earlier entries are pushed
        // back and kept. At depth 1 nothing is added, and X stays alone.
        used.Add(x);
        outer->GetUsedLookups(used, c.Depth);
        EXPECT_EQ(LookupNames(used), c.Used) << c.Depth;
    }
    // Depth 3 also reaches S through Inner, after Inner: S ends up at the front.
    TLookupList deep;
    // The lookup that is asked does not list itself: Inner at depth 2 yields only S.
    inner->GetUsedLookups(deep, 2);
    EXPECT_EQ(LookupNames(deep), "S");
}

// A nested lookup is counted at each record that names it, but its own records are followed only
// while its count is below 100. M therefore reaches 150, while S is counted on the descents made
// at counts 1 to 99, which makes 99.
TEST(ContextMaintenance, NestedLookupsAreCountedAndDescendedIntoBelowAHundredReferences)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractContextBaseLookup* middle = f.ContextLookup("M");
    f.Rule(middle, "", "a", "", {{s, 0}});
    TAbstractContextBaseLookup* top = f.ContextLookup("T");
    TContextRule* rule = f.Rule(top, "", "a", "", {});
    for (int i = 0; i < 150; ++i) rule->SubstTables().Add(middle, 0);
    f.Set().ClearReferences();
    top->ReferenceLookups(false);
    EXPECT_EQ(middle->RefCount(), 150);
    EXPECT_EQ(s->RefCount(), 99);
    // A lookup that calls itself ends the count too.
    TAbstractContextBaseLookup* self = f.ContextLookup("Self");
    f.Rule(self, "", "a", "", {{self, 0}});
    f.Set().ClearReferences();
    self->ReferenceLookups(false);
    // The starting call does not count itself. References 1 to 99 each descend again, the 100th is
    // counted and goes no further, and so the recursion ends at exactly 100.
    EXPECT_EQ(self->RefCount(), 100);
}

// Marking b touches one of two rules in the first subtable, so that subtable is changed and not
// deleted. Its exclusion class {d e} does not hold b, so no exclusion flag appears. The second
// subtable has no rules and is flagged for deletion without any glyph of its own being marked.
TEST(ContextMaintenance, DeletionFlagsOfRulesAndSubtables)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "", "a, b", "", {{s, 0}});
    f.Rule(lookup, "", "c", "", {{s, 0}});
    f.Fill(f.Sub(lookup).InputExcl(), "{d e}");
    lookup->AddSubTable();  // no rules
    f.Set().UpdateIds();
    f.fFont.Font().BeginUpdate();
    f.Glyph("b")->MarkForDeletion();
    // The classes get their flags first, because rules and exclusions refer to classes, not to
    // glyphs, and the lookup's own calculation comes after.
    f.Set().GlyphClasses().CalculateClassDeletionFlags();
    lookup->CalculateDeletionFlags();
    EXPECT_EQ(f.Sub(lookup, 0).Flags(), TContextFlags({ccfChanged}));
    EXPECT_EQ(f.Sub(lookup, 1).Flags(), TContextFlags({ccfDelete}));

    // The undo record names both subtables; reading it into the lookup after the deletion
    // re-creates the one that went and gives the other its rule back.
    TMemoryStream undo;
    // The record has to be taken between flagging and deleting: it needs the flags to know which
    // subtables are affected, and the rules while they still exist.
    lookup->SaveToUndoStream(undo);
    lookup->DeleteMarkedGlyphs();
    ASSERT_EQ(lookup->SubTables().Count(), 1);
    EXPECT_EQ(f.Sub(lookup).Rules().Count(), 1);
    undo.SetPosition(0);
    lookup->LoadFromUndoStream(undo);
    // Ending exactly at the size shows that the reader consumes the same fields the writer put
    // down; a field missing on either side would shift whatever follows in an undo stream.
    EXPECT_EQ(undo.Position(), undo.Size());
    ASSERT_EQ(lookup->SubTables().Count(), 2);
    EXPECT_EQ(f.Sub(lookup, 0).Rules().Count(), 2);
    // The restored rule is bound to the same lookup object as before, without a separate call to
    // resolve references.
    EXPECT_EQ(f.Sub(lookup, 0).Rules()[1]->SubstTables()[0]->Table(), s);
    // The glyph was only marked, so its pending states are taken off again before the update
    // closes. The part below does the same for d and e.
    f.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    f.fFont.Font().EndUpdate(false);

    // Marked exclusion classes.
    TAbstractContextBaseLookup* other = f.ContextLookup("O");
    f.Rule(other, "", "a", "", {{s, 0}});
    f.Fill(f.Sub(other).InputExcl(), "{d e}");
    f.fFont.Font().BeginUpdate();
    // Both members of {d e} are marked, which leaves nothing of the class. No rule uses d or e, so
    // the exclusion flag stands alone, and the deletion empties the exclusion list while the rule
    // stays.
    f.Glyph("d")->MarkForDeletion();
    f.Glyph("e")->MarkForDeletion();
    f.Set().GlyphClasses().CalculateClassDeletionFlags();
    other->CalculateDeletionFlags();
    EXPECT_EQ(f.Sub(other).Flags(), TContextFlags({ccfExclusionChanged}));
    other->DeleteMarkedGlyphs();
    EXPECT_TRUE(f.Sub(other).InputExcl().IsEmpty());
    f.Glyph("d")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    f.Glyph("e")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    f.fFont.Font().EndUpdate(false);
}

TEST(ContextMaintenance, UndoEntriesMayRecreateASubtableAtTheEndButNotBeyond)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractContextBaseLookup* source = f.ContextLookup("Source");
    f.Rule(source, "", "a", "", {{s, 0}});
    f.Set().UpdateIds();
    // Builds an undo record by hand so that the subtable index can be chosen freely. The body
    // comes from a real subtable's own writer, and the stream is rewound because loading starts at
    // the current position.
    auto entry = [&](int32_t aIndex) {
        auto stream = std::make_unique<TMemoryStream>();
        TStreamHelper h(*stream);
        h.WriteInteger(-1);
        h.WriteInteger(-1);
        h.WriteInteger(1);
        h.WriteInteger(aIndex);
        h.WriteByte(1);
        f.Sub(source).SaveToUndoStream(*stream);
        stream->SetPosition(0);
        return stream;
    };
    TAbstractContextBaseLookup* target = f.ContextLookup("Target");
    // The temporary stream lives until the end of the full expression, hence through the load.
    // Index 1 equals the count of a lookup with one subtable, so a new one is appended.
    target->LoadFromUndoStream(*entry(1));
    ASSERT_EQ(target->SubTables().Count(), 2);
    EXPECT_EQ(f.Sub(target, 1).Rules()[0]->SubstTables()[0]->Table(), s);
    // The target now has two subtables, so index 2 would still be the next free place, while 3
    // would leave a gap and raises the error.
    EXPECT_EQ(MessageOf([&] { target->LoadFromUndoStream(*entry(3)); }),
              "Undo/Redo stream error: Chain index out of bounds (3)");
}

TEST(ContextMaintenance, RemovingClassesAndLookups)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractFeatureSetLookup* t = f.Subst("T", "a>b");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "a", "b, a, a", "a", {{s, 0}});
    f.Rule(lookup, "", "c", "", {{t, 0}});
    f.Fill(f.Sub(lookup).InputExcl(), "a");
    // The class goes from the backtrack, the lookahead and the exclusions as well as from the
    // input. The input "b, a, a" names it twice, and the expected description "b a" still has one
    // of the two.
    lookup->RemoveClass(f.Class("a"));
    const TContextRule* rule = f.Sub(lookup).Rules()[0];
    EXPECT_EQ(rule->BackTrack().Count(), 0);
    EXPECT_EQ(rule->Input().Description(), "b a");
    EXPECT_EQ(rule->LookAhead().Count(), 0);
    EXPECT_TRUE(f.Sub(lookup).InputExcl().IsEmpty());

    TAbstractFeatureSetLookupSub* second = lookup->AddSubTable();
    f.Rule(lookup, "", "d", "", {{t, 0}});  // goes to the first subtable
    static_cast<TAbstractContextBaseLookupSub*>(second)->Rules().AddRule()->SubstTables().Add(t, 0);
    // Before this call the first subtable has three rules, calling S, T and T, and the second has
    // one calling T. Rules left without a record go, and the second subtable, left without rules,
    // goes with them.
    lookup->RemoveLookup(t);
    ASSERT_EQ(lookup->SubTables().Count(), 1);
    EXPECT_EQ(f.Sub(lookup).Rules().Count(), 1);

    // A rule whose only record calls an empty lookup loses it.
    s->SubTables().Clear();
    // Unlike the removal above, this drops only the record: the rule is still there to be read in
    // the next line, now with an empty list.
    lookup->Optimize();
    EXPECT_TRUE(f.Sub(lookup).Rules()[0]->SubstTables().IsEmpty());
}

TEST(ContextMaintenance, SubtablesMatchByContentNeverThemselves)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractContextBaseLookup* one = f.ContextLookup("One");
    TAbstractContextBaseLookup* two = f.ContextLookup("Two");
    for (TAbstractContextBaseLookup* l : {one, two}) f.Rule(l, "c", "{a b}", "", {{s, 0}});
    // A subtable compared with itself answers false although its content is equal, so a true
    // result means that there is a second, separate subtable.
    EXPECT_FALSE(f.Sub(one).Matches(f.Sub(one)));
    EXPECT_TRUE(f.Sub(one).Matches(f.Sub(two)));
    f.Sub(two).Rules()[0]->SubstTables()[0]->SetSequence(1);
    EXPECT_FALSE(f.Sub(one).Matches(f.Sub(two)));
    // Items of the model answer the counts of the lookups they call.
    EXPECT_EQ(f.Sub(one).GetItemCount(), 1);
    EXPECT_EQ(one->GetItemCount(), -1);
    // The input has one position, however many glyphs its class holds. The backtrack c is not
    // counted; with it the result would be 2.
    EXPECT_EQ(f.Sub(one).GetMaxContext(), 1);
}

TEST(ContextMaintenance, RulesGetGeneratedNames)
{
    TContextFixture f;
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "", "a", "", {})->SetName(QStringLiteral("Kept"));
    f.Rule(lookup, "", "b", "", {});
    // With false only missing names are filled in, and the number is the rule's place in the
    // subtable, not a count of generated names: the second rule becomes "Rule 2" though no "Rule
    // 1" exists. With true the given name "Kept" is replaced too.
    lookup->CreatePrettySubTableNames(false);
    EXPECT_EQ(RuleNames(f.Sub(lookup).Rules()), "Kept Rule 2");
    lookup->CreatePrettySubTableNames(true);
    EXPECT_EQ(RuleNames(f.Sub(lookup).Rules()), "Rule 1 Rule 2");
}

TEST(ContextMaintenance, ProjectRecordsKeepRulesExclusionsAndResolvedRecords)
{
    TContextFixture f;
    TAbstractContextBaseLookup* nested = f.ContextLookup("Nested");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    f.Rule(lookup, "c", "*, {a b}", "d", {{nested, 1}, {lookup, 0}})->SetComment(QStringLiteral("why"));
    f.Fill(f.Sub(lookup).InputExcl(), "{d e}");
    f.Fill(f.Sub(lookup).LookAheadExcl(), "e");
    f.Set().UpdateIds();
    TMemoryStream record;
    f.Sub(lookup).SaveToProjectStreamZX14(record);
    record.SetPosition(0);
    TAbstractContextBaseLookup* copy = f.ContextLookup("Copy");
    f.Sub(copy).LoadFromProjectStreamZX13(record);
    EXPECT_EQ(record.Position(), record.Size());
    // The records of the copy have to be bound to lookup objects before the comparison, which
    // covers the nested lookups as well. The null argument means the set's own lookup list.
    copy->ResolveReferences(nullptr);
    EXPECT_TRUE(f.Sub(copy).Matches(f.Sub(lookup)));
    EXPECT_EQ(f.Sub(copy).Rules()[0]->Comment(), "why");

    // A copy into another feature set refers to that set's lookups and classes.
    TContextFixture g;
    // The classes are copied before the lookups, so that the copied rules can refer to classes of
    // the new set.
    g.Set().GlyphClasses().Assign(f.Set().GlyphClasses());
    g.Set().Lookups().Assign(f.Set().Lookups());
    auto* copied = static_cast<TAbstractContextBaseLookup*>(g.Set().Lookups()[1]);
    const TContextRule* rule = g.Sub(copied).Rules()[0];
    EXPECT_EQ(rule->SubstTables()[0]->Table(), g.Set().Lookups()[0]);
    // The second record of L calls L itself. In the copy it must point to the copied lookup; a
    // pointer left on the first set would carry the same name but fail this comparison.
    EXPECT_EQ(rule->SubstTables()[1]->Table(), copied);
    EXPECT_EQ(rule->Input()[0], g.Set().GlyphClasses().Class0());
    EXPECT_EQ(g.Sub(copied).InputExcl().Count(), 1);
}

TEST(ContextMaintenance, Version7RecordsHoldOneRuleAndNoExclusions)
{
    TContextFixture f;
    TAbstractFeatureSetLookup* s = f.Subst("S", "a>b");
    TAbstractContextBaseLookup* lookup = f.ContextLookup("L");
    TContextRule model(&f.Set());
    f.Fill(model.Input(), "a, b");
    f.Fill(model.LookAhead(), "c");
    model.SubstTables().Add(s, 1);
    f.Set().UpdateIds();
    TMemoryStream record;
    // The qualified call bypasses the override and writes only the base part. The four lists that
    // follow complete the record, with no rule count, rule name or exclusion lists among them.
    f.Sub(lookup).TAbstractFeatureSetObject::SaveToProjectStreamZX14(record);  // name and comment
    model.BackTrack().SaveToProjectStream(record);
    model.Input().SaveToProjectStream(record);
    model.LookAhead().SaveToProjectStream(record);
    model.SubstTables().SaveToProjectStream(record);
    record.SetPosition(0);
    // The reader picks the layout by the set's version, so the version is lowered just for this
    // load and put back before anything else uses the set.
    f.Set().SetVersion(7);
    f.Sub(lookup).LoadFromProjectStreamZX13(record);
    f.Set().SetVersion(TOpenTypeFeatureSet::kCurrentVersion);
    EXPECT_EQ(record.Position(), record.Size());
    lookup->ResolveReferences(nullptr);
    ASSERT_EQ(f.Sub(lookup).Rules().Count(), 1);
    const TContextRule* rule = f.Sub(lookup).Rules()[0];
    // The record has no rule name, so a generated one appears. The match with the model, which
    // this test never named, shows that the comparison goes by content.
    EXPECT_EQ(rule->Name(), "Rule 1");
    EXPECT_TRUE(rule->Matches(model));
    EXPECT_TRUE(f.Sub(lookup).InputExcl().IsEmpty());
}

} // namespace
