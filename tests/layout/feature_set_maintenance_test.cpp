// Keeping the layout model in step with the font: glyph-name suffixes, usage flags to
// their fixpoint, glyph deletion with its undo record, glyph and anchor classes, names
// and the fixed moments before writing.
#include <gtest/gtest.h>

#include "fontdata/anchor_class_list.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/scripts.h"
#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::NamesOf;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;
using vellumite::testing::TTestSubTable;

namespace {

// The cast is unchecked and the first subtable is taken without looking at the count. Use this
// only for lookups whose first subtable is a TTestSubTable.
TTestSubTable& SubOf(TAbstractFeatureSetLookup* aLookup)
{
    return *static_cast<TTestSubTable*>(aLookup->SubTables()[0]);
}

// A font whose last glyphs are unmapped, for substitution outputs.
std::vector<vellumite::testing::TTestGlyph> GlyphsWithOutputs()
{
    auto glyphs = TLayoutTestFont::DefaultGlyphs();
    for (const char* name : {"a.alt", "a.alt2", "b.sc", "fi"}) glyphs.push_back({name, -1});
    return glyphs;
}

} // namespace

TEST(FeatureSetMaintenance, PreferredFeatureSuffix)
{
    // Some rows put the winner second, so the choice depends on the tags and not just on their
    // order: liga beats dlig from either side. Between two numbered tags of one kind the lower
    // number wins, as with ss01 over ss03 and cv98 over cv99. Where neither tag outranks the
    // other, the first is kept: cv00 and zzzz each win when they come first.
    const struct {
        const char* first;
        const char* second;
        const char* preferred;
    } cases[] = {
        {"dlig", "liga", "liga"}, {"liga", "dlig", "liga"}, {"salt", "ss03", "salt"}, {"ss03", "ss01", "ss01"},
        {"aalt", "ornm", "aalt"}, {"ornm", "cv02", "cv02"},  {"cv02", "ss99", "ss99"}, {"ss00", "ss01", "ss00"},
        {"cv00", "zzzz", "cv00"}, {"zzzz", "cv00", "zzzz"},  {"locl", "isol", "isol"}, {"cv99", "cv98", "cv98"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TOpenTypeFeatureSet::PreferredFeatureSuffix(QString::fromLatin1(c.first),
                                                              QString::fromLatin1(c.second)),
                  QString::fromLatin1(c.preferred))
            << c.first << " " << c.second;
}

TEST(FeatureSetMaintenance, SuggestedGlyphNameTakesTheSuffixOfTheUsingFeatures)
{
    TTestLookupClasses classes;
    const struct {
        std::vector<const char*> features;
        const char* suffix;
    } cases[] = {
        {{"dlig", "liga"}, "liga"}, {{"salt", "ss03"}, "salt"}, {{"ss03", "ss01"}, "ss01"},
        {{"aalt", "ornm"}, "aalt"}, {{"ornm", "aalt"}, "ornm"}, {{"smcp"}, "smcp"},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh font, since features left from an earlier row would also take
        // part in the choice.
        TLayoutTestFont font(GlyphsWithOutputs());
        TOpenTypeFeatureSet& set = font.Set();
        TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 11, "subst");
        SubOf(lookup).fProduces = font.Glyph("a.alt");
        AddTestLookup(set, 11, "other");  // produces nothing
        // The features are added in row order, and that order matters when neither tag outranks
        // the other: aalt, ornm suggests aalt, while ornm, aalt suggests ornm.
        for (const char* tag : c.features) set.AddFeature(TTag(tag))->Lookups().AddReference(lookup);
        set.AddFeature(TTag("zzzz"));  // a feature without the lookup suggests nothing

        TGlyphNameData data(nullptr);
        data.Glyph = font.Glyph("a.alt");
        EXPECT_TRUE(set.GetSuggestedGlyphNameInfo(data));
        // Two features share the lookup in most rows, yet a single entry is expected: the suffixes
        // are reduced to one preferred suffix, not listed once per feature.
        ASSERT_EQ(data.Count(), 1);
        EXPECT_EQ(data.Items(0)->Suffix, QString::fromLatin1(c.suffix));
    }

    // No lookup produces the glyph: false, the data untouched.
    TLayoutTestFont font(GlyphsWithOutputs());
    // This lookup has no fProduces set, so nothing leads to the glyph fi.
    AddTestLookup(font.Set(), 11, "subst");
    TGlyphNameData data(nullptr);
    data.Glyph = font.Glyph("fi");
    EXPECT_FALSE(font.Set().GetSuggestedGlyphNameInfo(data));
    EXPECT_EQ(data.Count(), 0);
}

TEST(FeatureSetMaintenance, MarkGlyphFlagsReachesOutputsOfOutputs)
{
    TTestLookupClasses classes;
    TLayoutTestFont font(GlyphsWithOutputs());
    TOpenTypeFeatureSet& set = font.Set();
    // The second step comes first in the list: one pass cannot reach a.alt2.
    TAbstractFeatureSetLookup* second = AddTestLookup(set, 11, "second");
    // The chain is a to a.alt to a.alt2. When this lookup is visited first, a.alt is not yet
    // marked, so a.alt2 can be reached only on a later pass, after the lookup named first has
    // marked a.alt.
    SubOf(second).fSubst = {{font.Glyph("a.alt"), font.Glyph("a.alt2")}};
    TAbstractFeatureSetLookup* first = AddTestLookup(set, 11, "first");
    SubOf(first).fSubst = {{font.Glyph("a"), font.Glyph("a.alt")}};
    // This lookup is left out of every feature. Its input b is an ordinary glyph of the font, so
    // b.sc stays unmarked only because lookups that no feature uses are skipped.
    TAbstractFeatureSetLookup* unused = AddTestLookup(set, 11, "unused");
    SubOf(unused).fSubst = {{font.Glyph("b"), font.Glyph("b.sc")}};
    set.AddLookupToFeature(TTag("latn"), TTag("salt"), first);
    set.AddLookupToFeature(TTag("latn"), TTag("salt"), second);
    font.Glyph("fi")->DoFlagChange({gfOTLFGSUB}, {});  // stale: cleared first

    set.MarkGlyphFlags(false);
    EXPECT_TRUE(font.Glyph("a.alt")->Flags().Contains(gfOTLFGSUB));
    EXPECT_TRUE(font.Glyph("a.alt2")->Flags().Contains(gfOTLFGSUB));
    EXPECT_FALSE(font.Glyph("b.sc")->Flags().Contains(gfOTLFGSUB));
    EXPECT_FALSE(font.Glyph("fi")->Flags().Contains(gfOTLFGSUB));
    // A glyph without a code point counts as used here once a substitution reaches it.
    EXPECT_TRUE(font.Glyph("a.alt2")->IsUsed());
}

TEST(FeatureSetMaintenance, GlyphDeletionAndItsUndoRecord)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    // Goes holds nothing but b and must vanish with it, while Shrinks keeps a. Goes is also first
    // in the list, so the undo has to put it back at index 0 and not at the end.
    TGlyphClass* goes = font.AddClass({"b"}, "Goes");
    TGlyphClass* shrinks = font.AddClass({"a", "b"}, "Shrinks");
    TAbstractFeatureSetLookup* kern = AddTestLookup(set, 2, "kern", {shrinks});
    // A lookup's filter class is a plain reference to a class. It must become null when the class
    // is deleted and be bound again by the undo.
    kern->SetFilterClass(goes);
    TAnchorClass* top = set.AnchorClasses().CreateClass(QStringLiteral("top"));
    set.Anchors().ForceAnchor(font.Glyph("a"), top, false, 0)->SetYCoord(600);
    set.Anchors().ForceAnchor(font.Glyph("b"), top, false, 0)->SetYCoord(700);
    TMemoryStream before;
    set.SaveToProjectStreamEx(before);

    // The font document's order: mark, snapshot, delete.
    font.Font().BeginUpdate();
    font.Glyph("b")->MarkForDeletion();
    TMemoryStream undo;
    // The record has to be written after the mark and before the deletion: the mark tells which
    // glyph is going, and after DeleteMarkedGlyphs the class, the filter link and the anchor would
    // no longer be there to store.
    set.SaveToUndoStream(undo);
    set.DeleteMarkedGlyphs();
    EXPECT_EQ(NamesOf(set.GlyphClasses()), "Shrinks");
    EXPECT_EQ(set.GlyphClasses()[0]->Count(), 1);
    EXPECT_EQ(kern->FilterClass(), nullptr);
    EXPECT_EQ(set.Anchors().ByGlyph(font.Glyph("b")), nullptr);
    EXPECT_NE(set.Anchors().ByGlyph(font.Glyph("a")), nullptr);

    // Undo puts back what went, in the same places.
    undo.Seek(0, soBeginning);
    set.LoadFromUndoStream(undo);
    // Reading must end exactly at the end of the record. A rest would mean that the writer and the
    // reader disagree about its layout.
    EXPECT_EQ(undo.Position(), undo.Size());
    // The first argument holds the states to add, here none, and the second those to drop. The
    // glyph is thus no longer pending deletion when the update ends.
    font.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    font.Font().EndUpdate(false);
    EXPECT_EQ(NamesOf(set.GlyphClasses()), "Goes Shrinks");
    // The comparison goes through the list and not through the pointer goes, because the deletion
    // removed the class it pointed to.
    EXPECT_EQ(kern->FilterClass(), set.GlyphClasses()[0]);
    EXPECT_TRUE(set.Anchors().FindAnchor(font.Glyph("b"), top, false, 0)->SameCoord(0, 700));
    TMemoryStream after;
    set.SaveToProjectStreamEx(after);
    // Comparing the whole saved form also catches changes in order, ids and coordinates that the
    // checks above do not name. Hex text keeps a failure readable.
    EXPECT_EQ(after.Bytes().toHex().toStdString(), before.Bytes().toHex().toStdString());
}

TEST(FeatureSetMaintenance, GlyphClassesBreakRemoveAndDeleteEmpty)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TGlyphClass* ab = font.AddClass({"a", "b"}, "AB");
    TGlyphClass* single = set.GlyphClasses().ForceByGlyph(font.Glyph("c"));
    TGlyphClass* empty = font.AddClass({}, "Empty");
    TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 11, "l", {ab, single, empty});
    set.AttachClasses().AddReference(empty);
    set.FilterClasses().AddReference(ab);

    // RemoveClass leaves a class made for one glyph by ForceByGlyph where it is, so the call has
    // no effect here.
    set.RemoveClass(single);  // a single class stays
    EXPECT_TRUE(set.GlyphClasses().Contains(single));
    set.BreakClass(ab);
    // The items were ab, single and empty. Breaking ab puts one single class for each of its two
    // glyphs in its place, which gives 2 + 1 + 1 = 4.
    ASSERT_EQ(SubOf(lookup).fItems.size(), 4u);
    EXPECT_TRUE(SubOf(lookup).fItems[0]->IsSingleClass());
    set.RemoveClass(ab);
    // After RemoveClass the pointer ab may only be compared, as here, and not followed.
    EXPECT_FALSE(set.GlyphClasses().Contains(ab));
    EXPECT_EQ(set.FilterClasses().Count(), 0);  // the GDEF lists keep no freed class

    set.DeleteEmptyGlyphClasses();
    // Of the four items only the empty class goes, from the lookup as well as from the attachment
    // list, so three single classes remain.
    EXPECT_EQ(SubOf(lookup).fItems.size(), 3u);
    EXPECT_EQ(set.AttachClasses().Count(), 0);
    for (TGlyphClass* c : set.GlyphClasses()) EXPECT_FALSE(c->GetEmpty()) << c->Name().toStdString();
}

TEST(FeatureSetMaintenance, AnchorClassesAndNames)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAnchorClass* top = set.AnchorClasses().CreateClass(QStringLiteral("top mark"));
    TAnchorClass* bottom = set.AnchorClasses().CreateClass(QStringLiteral("bottom"));
    set.Anchors().ForceAnchor(font.Glyph("a"), top, false, 0);
    set.Anchors().ForceAnchor(font.Glyph("a"), bottom, false, 0);
    // Deleting the class must also remove the anchors that use it. Glyph a had one set for each
    // class and keeps only the one for top.
    set.DeleteAnchorClass(bottom);
    EXPECT_EQ(set.AnchorClasses().Count(), 1);
    EXPECT_EQ(set.Anchors().FindAnchorSetBase(font.Glyph("a"), top) != nullptr, true);
    EXPECT_EQ(set.Anchors().ByGlyph(font.Glyph("a"))->VarAnchorSetList().Count(), 1);

    TOpenTypeFeature* feature = set.AddFeature(TTag("liga"));
    // The names hold spaces, an exclamation mark and brackets, but also enough letters that
    // something is left once the invalid characters are gone.
    feature->SetName(QStringLiteral("my liga!"));
    TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 14, "lig (1)");
    TGlyphClass* c = font.AddClass({"a"}, "a class");
    set.ForceValidNames();
    for (const QString& name : {feature->Name(), lookup->Name(), top->Name(), c->Name()}) {
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(' ')) << name.toStdString();
    }

    // Pretty names: blank ones only, or every one with force; sorting first when asked.
    set.AddScript(TTag("latn"));
    set.AddScript(TTag("arab"));
    set.AddFeature(TTag("kern"));
    set.CreatePrettyNamesEx(true, true);
    // liga was added before kern and latn before arab, so kern and arab at index 0 show that both
    // lists were sorted.
    EXPECT_EQ(set.Features()[0]->Tag(), TTag("kern"));
    EXPECT_FALSE(set.Features()[0]->Name().isEmpty());
    EXPECT_EQ(set.Scripts()[0]->Tag(), TTag("arab"));
}

TEST(FeatureSetMaintenance, FixedMomentsBeforeWriting)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 11, "l", {font.AddClass({"a"})});
    // Features and scripts are added out of order on purpose, smcp before c2sc and latn before
    // DFLT, so that the checks after PrepareForSave can see the sorting.
    set.AddLookupToFeature(TTag("latn"), TTag("smcp"), lookup);
    set.AddLookupToFeature(TTag("latn"), TTag("c2sc"), lookup);
    set.AddScript(TTag("DFLT"));
    set.Variations().AddVariation();
    // A wrong id is planted so that the check below fails unless PrepareForSave renumbers the
    // lookups by their index.
    set.Lookups()[0]->SetId234(9);

    set.PrepareForSave();
    EXPECT_EQ(set.Features()[0]->Tag(), TTag("c2sc"));
    EXPECT_EQ(set.Scripts()[0]->Tag(), TTag("DFLT"));
    for (int32_t i = 0; i < set.Lookups().Count(); ++i) EXPECT_EQ(set.Lookups()[i]->Id234(), i);
    for (int32_t i = 0; i < set.Features().Count(); ++i) EXPECT_EQ(set.Features()[i]->Id234(), i);
    // One count comes from each feature that uses the lookup, smcp and c2sc. Counts that were
    // added to without being cleared first could come out higher.
    EXPECT_EQ(lookup->RefCount(), 2);  // the bracket closed: counts rebuilt

    // Without the master data there is nothing to vary: the variations go.
    set.DeleteVarLayers();
    EXPECT_EQ(set.Variations().Count(), 0);
    // These calls run on a set that is already prepared and has lost its variations. They must get
    // through without error and must not drop the lookup that is in use.
    set.PrepareAfterLoad();
    set.PrepareBeforeSplit();
    set.PrepareAfterCompile();
    set.CleanUp();
    EXPECT_EQ(set.Lookups().Count(), 1);
}
