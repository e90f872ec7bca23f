// Reverse chaining single substitution: the rule of backtrack, lookahead and records to
// single substitution lookups, applied from the end of the run; the subtable read into
// a temporary single substitution lookup and written back from the gathered pairs.

#include <gtest/gtest.h>

#include "layout/lookup_lists.h"
#include "lookups/explorer_lookup_nodes.h"
#include "lookups/gsub_reference.h"
#include "lookups/gsub_reverse_chaining.h"
#include "lookups/gsub_single.h"
#include "lookups/gsub_test_font.h"
#include "lookups/test_segment.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

class GSUBReverseChaining : public ::testing::Test {
protected:
    TGSUBTestFont font;
    TGSUBRevChainingContextLookup& lookup = static_cast<TGSUBRevChainingContextLookup&>(*font.Set().AddLookup(17));
    TGSUBRevChainingContextLookupSub& sub = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    TGlyphClass* C(std::initializer_list<const char*> aNames) { return font.C(aNames); }
    // A single substitution lookup of the pairs.
    TAbstractFeatureSetLookup* Single(std::initializer_list<std::pair<const char*, const char*>> aPairs) {
        TAbstractGSUBSimpleLookupSub* s = font.NewSub(11);
        for (const auto& [from, to] : aPairs) TGSUBTestFont::Rule(*s, {C({from})}, {C({to})});
        return s->Parent();
    }
    QString Shape(std::initializer_list<const char*> aNames, TTestSegment* aTrace = nullptr) {
        std::vector<TGlyphContainer*> glyphs;
        for (const char* n : aNames) glyphs.push_back(font.Glyph(n));
        TTestSegment segment(glyphs);
        lookup.ApplyToRunFull(segment, 0);
        if (aTrace) aTrace->fTrace = segment.fTrace;
        return segment.Text();
    }
};

} // namespace

TEST_F(GSUBReverseChaining, AppliedFromTheEndOfTheRun) {
    sub.Rule().BackTrack().AddReference(C({"a"}));
    sub.Rule().LookAhead().AddReference(C({"c"}));
    sub.Rule().SubstTables().Add(Single({{"b", "x"}}), -1);
    TTestSegment trace({});
    EXPECT_EQ(Shape({"a", "b", "c", "b", "c"}, &trace), "a x c b c");
    EXPECT_TRUE(trace.TraceText().contains("Match index 1 : BackTrack: a Input: b LookAhead: c")) << trace.TraceText().toStdString();
    // The record's position read from a font is -1; after a match it is 0.
    EXPECT_EQ(sub.Rule().SubstTables()[0]->Sequence(), 0);
    // Backward: a chain of b's each needing an x after it changes from the end.
    auto& chain = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    lookup.SubTables().Delete(0);
    chain.Rule().LookAhead().AddReference(C({"x", "c"}));
    chain.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    EXPECT_EQ(Shape({"b", "b", "b", "c"}), "x x x c");
    // No context glyph before the first position.
    EXPECT_EQ(Shape({"b"}), "b");
}

TEST_F(GSUBReverseChaining, TheFirstRecordThatSubstitutesWins) {
    sub.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    sub.Rule().SubstTables().Add(Single({{"b", "y"}, {"a", "z"}}), 0);
    EXPECT_EQ(Shape({"a", "b"}), "z x");
    // A record to another kind of lookup is passed over with an error in the trace.
    auto& other = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    lookup.SubTables().Delete(0);
    other.Rule().SubstTables().Add(font.NewSub(14)->Parent(), 0);
    TTestSegment trace({});
    EXPECT_EQ(Shape({"a"}, &trace), "a");
    EXPECT_TRUE(trace.TraceText().contains("as only single substitution tables are supported here"));

    // Gathered for writing: the first lookup's b -> x stays.
    lookup.SubTables().Delete(0);
    auto& gathered = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    gathered.Rule().BackTrack().AddReference(C({"e"}));
    gathered.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    gathered.Rule().SubstTables().Add(Single({{"b", "y"}, {"a", "z"}}), 0);
    EXPECT_FALSE(gathered.GetEmpty());
    lookup.SaveToInternalStream();
    EXPECT_TRUE(gathered.Rule().SubstTables().IsEmpty());
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 8, WriteSubTable(gathered)), "bt:[e]\na>z\nb>x");
}

TEST_F(GSUBReverseChaining, Emptiness) {
    // Unprepared: a record but no context is not empty.
    sub.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    EXPECT_FALSE(sub.GetEmpty());
    // Prepared: substitutions but no context is empty.
    lookup.SaveToInternalStream();
    EXPECT_EQ(sub.List().Count(), 1);
    EXPECT_TRUE(sub.GetEmpty());
}

TEST_F(GSUBReverseChaining, WritesTheGatheredPairsInGlyphOrder) {
    // 10 -> 20 and 5 -> 7: y -> f_i and e -> i.
    sub.Rule().SubstTables().Add(Single({{"y", "f_i"}, {"e", "i"}}), 0);
    sub.Rule().LookAhead().AddReference(C({"c", "a"}));
    lookup.SaveToInternalStream();
    const QByteArray bytes = WriteSubTable(sub);
    // No backtrack, one lookahead, the substitutes 7 and 20 in the order of their glyphs.
    EXPECT_EQ(QString::fromLatin1(bytes.mid(4, 4).toHex(' ')), "00 00 00 01");
    EXPECT_EQ(QString::fromLatin1(bytes.mid(10, 6).toHex(' ')), "00 02 00 07 00 14");
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 8, bytes), "la:[a c]\ne>i\ny>f_i");
}

TEST_F(GSUBReverseChaining, ReadsFeaLibsRsubAndWritesItBack) {
    const QStringList glyphs = font.GlyphNames();
    const std::vector<TFeaSubTable> subtables =
        FeaSubTables(glyphs, "feature calt { rsub a [b c]' [d e] by [b.sc c.sc]; } calt;");
    ASSERT_EQ(subtables.size(), 1u);
    ASSERT_EQ(subtables[0].Type, 8);
    ReadSubTable(sub, subtables[0].Bytes);
    EXPECT_EQ(DescribeClasses(sub.Rule().BackTrack()), "a");
    EXPECT_EQ(DescribeClasses(sub.Rule().LookAhead()), "[d e]");
    EXPECT_TRUE(sub.Rule().LookAhead()[0]->Name().startsWith("CG_")) << sub.Rule().LookAhead()[0]->Name().toStdString();
    // The substitutions went into a temporary single substitution lookup.
    ASSERT_EQ(font.Set().TempRevLookups().Count(), 1);
    ASSERT_EQ(sub.Rule().SubstTables().Count(), 1);
    EXPECT_EQ(sub.Rule().SubstTables()[0]->Sequence(), -1);
    TAbstractFeatureSetLookup* single = font.Set().TempRevLookups()[0];
    EXPECT_EQ(single->GetLookupKind(), 11);
    EXPECT_EQ(DescribeRules(static_cast<TGSUBSingleLookupSub*>(single->SubTables()[0])->Items()), "b>b.sc, c>c.sc");
    font.Set().MoveRevToActualLookups();
    EXPECT_EQ(Shape({"a", "c", "e", "b", "d"}), "a c.sc e b d");
    lookup.SaveToInternalStream();
    EXPECT_EQ(FontToolsDump(glyphs, 8, WriteSubTable(sub)), FontToolsDump(glyphs, 8, subtables[0].Bytes));

    // A substitute array shorter than the coverage: shapers leave the covered glyphs without
    // a substitute as they are, and so does the model (glyphs 1 and 2 become 2 and 1).
    auto& shorter = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    ReadSubTable(shorter, QByteArray::fromHex("0001 000e 0000 0000 0002 0002 0001 0001 0003 0001 0002 0003"));
    const TFeatureSetLookupList& temp = font.Set().TempRevLookups();
    ASSERT_GE(temp.Count(), 1);
    EXPECT_EQ(DescribeRules(static_cast<TGSUBSingleLookupSub*>(temp[temp.Count() - 1]->SubTables()[0])->Items()),
              glyphs[1] + ">" + glyphs[2] + ", " + glyphs[2] + ">" + glyphs[1]);
    auto& bad = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    try {
        ReadSubTable(bad, QByteArray::fromHex("0002 0000"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unsupported ReverseChainSingleSubstFormat");
    }
}

TEST_F(GSUBReverseChaining, RecordsAndGlyphDeletion) {
    sub.Rule().BackTrack().AddReference(C({"a"}));
    sub.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    font.Set().UpdateIds();
    font.Classes().UpdateIds();
    TMemoryStream stream;
    sub.SaveToProjectStreamZX14(stream);
    auto& copy = static_cast<TGSUBRevChainingContextLookupSub&>(*lookup.AddSubTable());
    stream.SetPosition(0);
    copy.LoadFromProjectStreamZX13(stream);
    copy.ResolveReferences(nullptr);
    EXPECT_TRUE(copy.Rule().Matches(sub.Rule()));
    EXPECT_EQ(stream.Position(), stream.Size());

    // Deleting the backtrack glyph deletes the subtable; undo brings it back.
    font.Font().BeginUpdate();
    font.Glyph("a")->MarkForDeletion();
    font.Classes().CalculateClassDeletionFlags();
    lookup.CalculateDeletionFlags();
    TMemoryStream undo;
    lookup.SaveToUndoStream(undo);
    lookup.DeleteMarkedGlyphs();
    EXPECT_EQ(lookup.SubTables().Count(), 0);
    undo.SetPosition(0);
    lookup.LoadFromUndoStream(undo);
    ASSERT_EQ(lookup.SubTables().Count(), 2);
    TMemoryStream again;
    lookup.SubTables()[0]->SaveToProjectStreamZX14(again);
    EXPECT_EQ(again.Bytes(), stream.Bytes());
    font.Glyph("a")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    font.Font().EndUpdate(false);
}

TEST_F(GSUBReverseChaining, TheBeforeSplitPassGathersThePairs) {
    sub.Rule().BackTrack().AddReference(C({"e"}));
    sub.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    font.Set().AddLookupToFeature(TTag("latn"), TTag("rclt"), &lookup);
    font.Set().PrepareBeforeSplit();
    EXPECT_TRUE(sub.PreparedForExport());
    EXPECT_EQ(sub.List().Count(), 1);
    // The single substitution it gathered from is reached by nothing now, and goes.
    EXPECT_EQ(font.Set().Lookups().Count(), 1);
    EXPECT_EQ(FontToolsDump(font.GlyphNames(), 8, WriteSubTable(sub)), "bt:[e]\nb>x");
}

TEST_F(GSUBReverseChaining, TheLayoutExplorerFindsTheRuleByContextOrSubstitution) {
    TGlyphClass* context = font.AddClass({"a", "e"}, "context");
    sub.Rule().BackTrack().AddReference(context);
    sub.Rule().LookAhead().AddReference(C({"c"}));
    sub.Rule().SubstTables().Add(Single({{"b", "x"}}), 0);
    const struct {
        TGlyphContainer* glyph;
        TGlyphClass* glyphClass;
        int nodes;
    } cases[] = {
        {font.Glyph("e"), nullptr, 1},   // in the backtrack's class
        {font.Glyph("b"), nullptr, 1},   // substituted by the single substitution
        {font.Glyph("x"), nullptr, 0},   // only its output
        {nullptr, context, 1},
        {font.Glyph("b"), C({"d"}), 0},  // a class given decides alone
    };
    for (const auto& c : cases) {
        TOTLFExplorerGroup group(nullptr, QString());
        sub.BuildExplorer(group, c.glyph, c.glyphClass);
        ASSERT_EQ(group.Count(), c.nodes);
        if (c.nodes) {
            EXPECT_EQ(static_cast<TOTLFExplorerContextRule*>(group.Items(0))->fContextRule, &sub.Rule());
        }
    }
}
