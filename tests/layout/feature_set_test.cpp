// The feature set: scripts sorted by tag, features and language systems, lookups by
// kind and LookupType, deleting, removing and replacing with every reference following,
// adding a lookup to a feature, copying and comparing, and the font document's model.
#include <gtest/gtest.h>

#include "fontdata/anchor_class_list.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/scripts.h"
#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::MessageOf;
using vellumite::testing::NamesOf;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;
using vellumite::testing::TTestSubTable;

namespace {

// Joins the tags in list order, so a comparison with one string checks the sorting and the number
// of scripts at once.
QString TagsOf(const TOpenTypeFeatureScriptList& aScripts)
{
    QStringList tags;
    for (const TOpenTypeFeatureScript* s : aScripts) tags << s->Tag().ToString();
    return tags.join(' ');
}

} // namespace

TEST(FeatureSet, EveryFontDocumentOwnsOne)
{
    TFontContainer font;
    // The document hands out its feature set by a base type. Casting a pointer gives null on a
    // wrong type, where casting a reference would throw, so the next line can report the failure
    // and stop the test.
    auto* set = dynamic_cast<TOpenTypeFeatureSet*>(&font.GetFeatureSet());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->FontContainer(), &font);
    EXPECT_TRUE(set->IsEmpty());
    EXPECT_EQ(set->Version(), 11u);
}

TEST(FeatureSet, ScriptsSortedByTagBytes)
{
    TLayoutTestFont font;
    // Added out of order on purpose. Bytes are compared, not letters: capitals come before small
    // letters in ASCII, so "Zzzz" (first byte 0x5A) sorts before "arab" (0x61).
    for (const char* tag : {"latn", "arab", "DFLT", "Zzzz", "cyrl"}) font.Set().AddScript(TTag(tag));
    EXPECT_EQ(TagsOf(font.Set().Scripts()), "DFLT Zzzz arab cyrl latn");
    TOpenTypeFeatureScript* latn = font.Set().Scripts().FindByTag(TTag("latn"));
    EXPECT_EQ(latn->GetDisplayName(), "Latin (latn)");
    // The default language system is held apart; a second call answers it again.
    TOpenTypeFeatureLanguage* dflt = latn->ForceLanguage(DEFAULT_LANGUAGE_TAG);
    EXPECT_EQ(latn->ForceLanguage(DEFAULT_LANGUAGE_TAG), dflt);
    EXPECT_EQ(dflt->GetDisplayName(), "Default");
    // The default language system exists by now, yet the list is empty. Code that visits the
    // language systems of a script has to handle DefaultLanguage() as well as Languages().
    EXPECT_EQ(latn->Languages().Count(), 0);
    TOpenTypeFeatureLanguage* deu = font.Set().AddLanguage(*latn, TTag("DEU "));
    EXPECT_NE(latn->AddLanguage(TTag("DEU ")), deu);  // AddLanguage appends a second one
    // With two "DEU " entries in the script, ForceLanguage answers the first one and adds no
    // third.
    EXPECT_EQ(latn->ForceLanguage(TTag("DEU ")), deu);
    EXPECT_EQ(deu->GetDisplayName(), "German (DEU)");

    // A script whose only language system is an empty default one goes.
    TOpenTypeFeatureScript* arab = font.Set().Scripts().FindByTag(TTag("arab"));
    arab->ForceLanguage(DEFAULT_LANGUAGE_TAG);
    // Language systems go first, then the scripts left without any. 'latn' goes as well: its
    // default and both "DEU " entries never got a feature, so no script remains.
    font.Set().Scripts().DeleteEmptyLanguages();
    EXPECT_TRUE(arab->GetEmpty());
    font.Set().Scripts().DeleteEmptyScripts();
    EXPECT_EQ(TagsOf(font.Set().Scripts()), "");
}

TEST(FeatureSet, LookupClassesByKindAndType)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    // A lookup kind is a numbering of its own and not the LookupType of the font tables: cursive
    // attachment is kind 7 here but type 3 in the array "gpos" below, and chained positioning is
    // kind 5 but type 8. Kinds from 11 up are substitutions.
    const std::pair<int, const char*> kinds[] = {
        {1, "TGPOSSingleLookup"},       {2, "TGPOSPairLookup"},          {3, "TGPOSMarkToXXXLookup"},
        {4, "TGPOSMarkToMarkLookup"},   {5, "TGPOSChainedContextLookup"}, {6, "TGPOSMarkToLigatureLookup"},
        {7, "TGPOSCursiveLookup"},      {11, "TGSUBSingleLookup"},       {12, "TGSUBMultipleLookup"},
        {13, "TGSUBAlternateLookup"},   {14, "TGSUBLigatureLookup"},     {15, "TGSUBChainedContextLookup"},
        {17, "TGSUBRevChainingContextLookup"}};
    for (const auto& [kind, name] : kinds) {
        EXPECT_EQ(font.Set().GetLookupClass(static_cast<TLookupKind>(kind)).Name, name);
        EXPECT_EQ(font.Set().AddLookup(static_cast<TLookupKind>(kind))->GetLookupKind(), kind);
    }
    // The gaps in the numbering (8 to 10 and 16) and values at both ends of it. AddLookup has to
    // refuse them with the number in its message, and GetLookupClass with the same kind of
    // exception.
    for (int kind : {0, 8, 9, 10, 16, 18, 254, 255}) {
        EXPECT_EQ(MessageOf([&] { font.Set().AddLookup(static_cast<TLookupKind>(kind)); }),
                  QStringLiteral("Unsupported Lookup type \"%1\"").arg(kind));
        // The expected exception leads to the next kind, past the failure below. An exception of
        // another type is not caught here and fails the test.
        try {
            font.Set().GetLookupClass(static_cast<TLookupKind>(kind));
        } catch (const EFeatureSetException&) {
            continue;
        }
        ADD_FAILURE() << "no EFeatureSetException for " << kind;
    }
    // One lookup for each of the 13 entries in "kinds", so the refused calls added nothing before
    // they threw.
    EXPECT_EQ(font.Set().Lookups().Count(), 13);

    // The index is the LookupType. The first and last entries lie outside the defined types, 0 and
    // 9 for GSUB, 0 and 10 for GPOS, and give the unknown class instead of an exception. The loop
    // bounds below must match the lengths of these arrays.
    const char* gsub[] = {"TGSUBUnknownLookup", "TGSUBSingleLookup", "TGSUBMultipleLookup", "TGSUBAlternateLookup",
                          "TGSUBLigatureLookup", "TGSUBContextLookup", "TGSUBChainedContextLookup",
                          "TGSUBExtensionLookup", "TGSUBRevChainingContextLookup", "TGSUBUnknownLookup"};
    const char* gpos[] = {"TGPOSUnknownLookup", "TGPOSSingleLookup", "TGPOSPairLookup", "TGPOSCursiveLookup",
                          "TGPOSMarkToXXXLookup", "TGPOSMarkToLigatureLookup", "TGPOSMarkToMarkLookup",
                          "TGPOSContextLookup", "TGPOSChainedContextLookup", "TGPOSExtensionLookup",
                          "TGPOSUnknownLookup"};
    for (uint16_t t = 0; t < 10; ++t) EXPECT_EQ(TOpenTypeFeatureSet::GetGSUBLookupType(t).Name, gsub[t]) << t;
    for (uint16_t t = 0; t < 11; ++t) EXPECT_EQ(TOpenTypeFeatureSet::GetGPOSLookupType(t).Name, gpos[t]) << t;
    EXPECT_EQ(TOpenTypeFeatureSet::GetGPOSLookupType(0xFFFF).Name, "TGPOSUnknownLookup");
}

TEST(FeatureSet, AddLookupToFeatureLatinSharesWithDefault)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* kern = AddTestLookup(set, 2, "latn_kern");
    set.AddLookupToFeature(TTag("latn"), TTag("kern"), kern);
    // The same call again must change nothing: the checks below find one feature in the language
    // system and one lookup in the feature.
    set.AddLookupToFeature(TTag("latn"), TTag("kern"), kern);
    ASSERT_EQ(set.Scripts().Count(), 1);  // no 'DFLT' made
    TOpenTypeFeatureScript* latn = set.Scripts()[0];
    ASSERT_NE(latn->DefaultLanguage(), nullptr);
    ASSERT_EQ(latn->DefaultLanguage()->Features().Count(), 1);
    TOpenTypeFeature* feature = latn->DefaultLanguage()->Features()[0];
    EXPECT_EQ(feature->Tag(), TTag("kern"));
    EXPECT_EQ(feature->Name(), "Kerning1");
    EXPECT_EQ(feature->Lookups().Count(), 1);

    // With a 'DFLT' that has no 'kern', Latin's feature itself is shared; every language
    // system of a script without the feature shares the one new feature; one that has
    // the feature keeps its own.
    TLayoutTestFont second;
    TOpenTypeFeatureSet& s2 = second.Set();
    TAbstractFeatureSetLookup* pairs = AddTestLookup(s2, 2, "pairs");
    TOpenTypeFeatureScript* dflt = s2.AddScript(TTag("DFLT"));
    // 'DFLT' has a Turkish language system but no feature, so it shows whether sharing reaches
    // beyond the default language system of that script.
    dflt->ForceLanguage(TTag("TRK "));
    TOpenTypeFeatureScript* latin = s2.AddScript(TTag("latn"));
    latin->ForceLanguage(TTag("DEU "));
    TOpenTypeFeatureLanguage* nld = latin->ForceLanguage(TTag("NLD "));
    // Dutch gets a 'kern' of its own before the call, with a name that tells it apart from the
    // features the call makes.
    TOpenTypeFeature* dutch = s2.AddFeature(TTag("kern"));
    dutch->SetName(QStringLiteral("dutch"));
    nld->Features().AddReference(dutch);
    // Called for 'latn' alone, but it also reaches 'DFLT'. Neither script had a default language
    // system set up here, and the checks below use both, so the call has to leave one in each.
    s2.AddLookupToFeature(TTag("latn"), TTag("kern"), pairs);
    TOpenTypeFeature* shared = latin->DefaultLanguage()->Features()[0];
    EXPECT_EQ(latin->Languages()[0]->Features()[0], shared);
    EXPECT_EQ(latin->Languages()[1]->Features()[0], dutch);
    // Keeping its own feature does not leave Dutch without the lookup: it is added to that feature
    // too.
    EXPECT_TRUE(dutch->Lookups().Contains(pairs));
    EXPECT_EQ(dflt->DefaultLanguage()->Features()[0], shared);
    EXPECT_EQ(dflt->Languages()[0]->Features()[0], shared);
    EXPECT_EQ(s2.Features().Count(), 2);
    // Five places could have added the lookup to the shared feature or its twin, yet it is listed
    // once.
    EXPECT_EQ(shared->Lookups().Count(), 1);

    // When the default language system has the feature, every other language system
    // without one gets a feature of its own.
    TAbstractFeatureSetLookup* more = AddTestLookup(s2, 2, "more");
    // French and Swedish are created after the default language system got its 'kern'. That order
    // selects the other rule, where each gets a separate feature instead of the shared one.
    TOpenTypeFeatureLanguage* fra = latin->ForceLanguage(TTag("FRA "));
    TOpenTypeFeatureLanguage* swe = latin->ForceLanguage(TTag("SVE "));
    s2.AddLookupToFeature(TTag("latn"), TTag("kern"), more);
    EXPECT_NE(fra->Features()[0], shared);
    EXPECT_NE(fra->Features()[0], swe->Features()[0]);
    // The numbers go on from the shared feature, which is the first one. "dutch" has a name of its
    // own and uses up no number.
    EXPECT_EQ(NamesOf(fra->Features()) + " " + NamesOf(swe->Features()), "Kerning2 Kerning3");
    EXPECT_TRUE(shared->Lookups().Contains(more));

    // By writing direction: one shared feature for every language system that lacks one.
    TLayoutTestFont third;
    TOpenTypeFeatureSet& s3 = third.Set();
    s3.AddScript(TTag("arab"))->ForceLanguage(TTag("URD "));
    s3.AddScript(TTag("hebr"));
    s3.AddScript(TTag("latn"));
    TAbstractFeatureSetLookup* rtl = AddTestLookup(s3, 2, "rtl");
    // This overload names no script. Direction 1 selects 'arab' and 'hebr' and passes over 'latn',
    // which does not even get a default language system.
    s3.AddLookupToFeature(TTag("kern"), rtl, 1);
    EXPECT_EQ(s3.Features().Count(), 1);
    EXPECT_EQ(s3.Scripts().FindByTag(TTag("arab"))->Languages()[0]->Features()[0], s3.Features()[0]);
    // 'hebr' had no language system at all, so one was made to carry the feature.
    EXPECT_NE(s3.Scripts().FindByTag(TTag("hebr"))->DefaultLanguage(), nullptr);
    EXPECT_EQ(s3.Scripts().FindByTag(TTag("latn"))->DefaultLanguage(), nullptr);
}

TEST(FeatureSet, DeleteRemoveAndReplaceKeepReferencesSound)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* l1 = AddTestLookup(set, 14, "liga1");
    TAbstractFeatureSetLookup* l2 = AddTestLookup(set, 14, "liga2");
    TOpenTypeFeature* liga = set.AddFeature(TTag("liga"));
    liga->Lookups().AddReference(l1);
    // A substitute feature is kept apart from the list of features: it is missing from the feature
    // counts below, but its references to lookups have to be maintained all the same.
    TOpenTypeFeature* substitute = set.AddVarFeature(TTag("liga"));
    substitute->Lookups().AddReference(l1);
    substitute->Lookups().AddReference(l2);
    TOpenTypeFeatureLanguage* language = set.AddScript(TTag("latn"))->ForceLanguage(DEFAULT_LANGUAGE_TAG);
    language->Features().AddReference(liga);
    // AddReference accepts the same feature twice. The doubled entry is needed for the counters
    // here and for the difference between removing and deleting further down.
    language->Features().AddReference(liga);

    // Counts what the language systems reach. "liga" is listed twice, so it and its lookup l1 get
    // 2. l2 is held by the substitute feature alone, which does not count, hence 0 and the "not
    // used!" in its display name.
    set.UpdateReferenceCounters();
    EXPECT_EQ(liga->RefCount(), 2);
    EXPECT_EQ(l1->RefCount(), 2);
    EXPECT_EQ(l2->RefCount(), 0);
    EXPECT_EQ(l2->GetDisplayNameEx(), "liga2 (0) <- not used!");

    // Replacing keeps the position; where the new one is there already the old just goes.
    set.ReplaceLookup(l1, l2, false, true);
    // l2 now stands in the first place, where l1 was. l1 is still in the set after both
    // replacements, and is deleted by its name further down.
    EXPECT_EQ(set.Lookups()[0], l2);
    EXPECT_EQ(liga->Lookups()[0], l2);
    // The feature now lists l2 and then l1. Turning l1 into l2 would list l2 twice, so the count
    // has to drop to one.
    liga->Lookups().AddReference(l1);
    set.ReplaceLookup(l1, l2, false, false);
    EXPECT_EQ(liga->Lookups().Count(), 1);

    // Deleting a lookup clears it from the substitute features too.
    set.DeleteLookup(QStringLiteral("liga1"));
    EXPECT_EQ(set.Lookups().Count(), 1);
    EXPECT_EQ(substitute->Lookups().Count(), 1);
    EXPECT_EQ(substitute->Lookups()[0], l2);
    // Removing clears the references from both kinds of features but leaves the lookup in the set,
    // whose count stays at 1. Deleting, as above, takes the lookup itself away as well.
    set.RemoveLookup(l2);
    EXPECT_TRUE(substitute->Lookups().IsEmpty());
    EXPECT_TRUE(liga->Lookups().IsEmpty());
    EXPECT_EQ(set.Lookups().Count(), 1);

    // Removing a feature takes its first reference; deleting it every one.
    set.RemoveFeature(liga);
    EXPECT_EQ(language->Features().Count(), 1);
    // The second argument puts the feature at the front of the list instead of the end.
    TOpenTypeFeature* calt = set.AddFeature(TTag("calt"), true);
    EXPECT_EQ(set.Features()[0], calt);
    language->Features().AddReference(calt);
    // The language system refers to both features here, so replacing one by the other leaves a
    // single reference, as with lookups.
    set.ReplaceFeature(liga, calt);
    EXPECT_EQ(language->Features().Count(), 1);
    language->Features().AddReference(liga);
    language->Features().AddReference(liga);
    set.DeleteFeature(liga);
    EXPECT_EQ(NamesOf(language->Features()), calt->Name());
    EXPECT_EQ(set.Features().Count(), 1);
    TOpenTypeFeature* onAll = set.AddFeature(TTag("kern"));
    set.Scripts()[0]->ForceLanguage(TTag("DEU "));
    // Run twice to show that a feature already present is not added again. The default language
    // system ends with 'calt' and 'kern', the German one with 'kern' alone.
    set.AddFeatureToAll(onAll);
    set.AddFeatureToAll(onAll);
    EXPECT_EQ(language->Features().Count(), 2);
    EXPECT_EQ(set.Scripts()[0]->Languages()[0]->Features().Count(), 1);
    // The default language system is not in the list of the script, so deleting it has to reset
    // the pointer. The script itself stays in the set, empty, after its last language system is
    // gone.
    set.DeleteLanguage(language);
    EXPECT_EQ(set.Scripts()[0]->DefaultLanguage(), nullptr);
    set.DeleteLanguage(set.Scripts()[0]->Languages()[0]);
    EXPECT_TRUE(set.Scripts()[0]->GetEmpty());
}

TEST(FeatureSet, CloneAndTemporaryReverseLookups)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* first = AddTestLookup(set, 11, "single");
    AddTestLookup(set, 14, "liga");
    TAbstractFeatureSetLookup* last = set.Lookups().Last();
    // A clone goes right behind its source. For the last lookup that is the end of the list; for
    // the first one below it is position 1, which moves "liga" and "liga_1" back by one.
    TAbstractFeatureSetLookup* copy = set.CloneLookup(last);
    EXPECT_EQ(set.Lookups().Last(), copy);
    EXPECT_EQ(copy->Name(), "liga_1");
    TAbstractFeatureSetLookup* firstCopy = set.CloneLookup(first);
    EXPECT_EQ(set.Lookups()[1], firstCopy);
    EXPECT_EQ(set.Lookups()[1]->Name(), "single_1");

    // The new lookup waits in a list of its own and joins the others at the end when it is moved.
    // The same object moves, so the pointer "rev" stays good.
    TAbstractFeatureSetLookup* rev = set.AddTempRevLookup(set.GetLookupClass(11));
    EXPECT_EQ(set.TempRevLookups().Count(), 1);
    set.MoveRevToActualLookups();
    EXPECT_EQ(set.Lookups().Last(), rev);
    EXPECT_TRUE(set.TempRevLookups().IsEmpty());
}

TEST(FeatureSet, AssignMergeAndEqualContent)
{
    TTestLookupClasses classes;
    TLayoutTestFont source;
    TOpenTypeFeatureSet& set = source.Set();
    // Used by the subtable and as the filter class, so a copy has to redirect both references to
    // its own class.
    TGlyphClass* ab = source.AddClass({"a", "b"}, "AB");
    TAbstractFeatureSetLookup* kern = AddTestLookup(set, 2, "kern", {ab});
    kern->SetFilterClass(ab);
    set.AddLookupToFeature(TTag("latn"), TTag("kern"), kern);
    // A second language system shares the feature, which makes the expected counter 2 and shows
    // whether the copy keeps the sharing.
    set.Scripts()[0]->ForceLanguage(TTag("DEU "))->Features().AddReference(set.Features()[0]);
    set.FeatureParams().OTLFFeatureParamOpticalSize().SetDesignSize(120);

    TLayoutTestFont target;
    TOpenTypeFeatureSet& copy = target.Set();
    // Old content with a class of its own. After the copy it must be gone, or the count of lookups
    // and the first glyph class would be wrong.
    AddTestLookup(copy, 14, "old", {target.AddClass({"e"})});
    copy.AssignZX14(set);
    EXPECT_TRUE(copy.EqualContent(set));
    ASSERT_EQ(copy.Lookups().Count(), 1);
    // These pointers must lead to items of the copy. A reference into the source would look equal
    // in content, but would dangle once the source is destroyed.
    EXPECT_EQ(copy.Lookups()[0]->FilterClass(), copy.GlyphClasses()[0]);
    EXPECT_EQ(copy.Features()[0]->Lookups()[0], copy.Lookups()[0]);
    EXPECT_EQ(copy.Scripts()[0]->Languages()[0]->Features()[0], copy.Features()[0]);
    EXPECT_EQ(copy.FeatureParams().OTLFFeatureParamOpticalSize().DesignSize(), 120);
    EXPECT_EQ(copy.Lookups()[0]->RefCount(), 2);  // the bracket closed: counts rebuilt (two language systems)

    // One difference in any part is seen.
    copy.Features()[0]->SetName(QStringLiteral("other"));
    EXPECT_FALSE(copy.EqualContent(set));
    // Merging brings the renamed feature back in line with the source. It must not leave a second
    // one beside it, or the two sets would still differ.
    copy.Merge(set);
    EXPECT_TRUE(copy.EqualContent(set));
    // The cast relies on AddTestLookup, which fills its lookups with TTestSubTable. Emptying one
    // subtable checks that the comparison goes down to the glyph data.
    static_cast<TTestSubTable*>(copy.Lookups()[0]->SubTables()[0])->fItems.clear();
    EXPECT_FALSE(copy.EqualContent(set));

    // A virtual set refuses copies and frees none of the lookups it lists.
    {
        // The inner block matters: the virtual set is destroyed at its end, and the checks after
        // it read the lookup and class it listed, which still belong to "set".
        TVirtualOpenTypeFeatureSet half(&source.Font());
        half.Lookups().AssignByRef(set.Lookups());
        half.GlyphClasses().AssignByRef(set.GlyphClasses());
        EXPECT_EQ(MessageOf([&] { half.AssignZX14(set); }), "Assign not supported for virtualsets!");
    }
    EXPECT_EQ(set.Lookups()[0]->Name(), "kern");
    EXPECT_EQ(set.GlyphClasses()[0]->Name(), "AB");

    set.Clear(true);
    EXPECT_TRUE(set.IsEmpty());
}

TEST(FeatureSet, AnchorsClassesAndVariationsAreParts)
{
    TLayoutTestFont source;
    TOpenTypeFeatureSet& set = source.Set();
    // The store refers to this set and its own class list.
    EXPECT_EQ(set.Anchors().FeatureSet(), &set);
    EXPECT_EQ(&set.Anchors().AnchorClasses(), &set.AnchorClasses());

    // Anchors alone (of the cursive class, which is no item of the list) leave it empty.
    set.Anchors().ForceEntry(source.Glyph("a"))->SetXCoord(10);
    EXPECT_TRUE(set.IsEmpty());
    TAnchorClass* top = set.AnchorClasses().CreateClass(QStringLiteral("top"));
    EXPECT_FALSE(set.IsEmpty());
    set.Anchors().ForceAnchor(source.Glyph("acute"), top, true, 0)->SetYCoord(500);
    set.Variations().AddVariation();
    // A number that does not fit the position. UpdateIds numbers the items anew from 0, which the
    // references in a stream depend on.
    top->SetId(7);
    set.UpdateIds();
    EXPECT_EQ(top->Id(), 0);

    // A copy holds its own classes, anchors on its own glyphs (masters paired by
    // position), and the variations.
    TLayoutTestFont target;
    target.Font().FontMasters()->AddDefault();
    TOpenTypeFeatureSet& copy = target.Set();
    // A class the source does not have. Copying replaces the list, so just "top" may remain;
    // merging, tested below, keeps such a class.
    copy.AnchorClasses().CreateClass(QStringLiteral("bottom"));
    copy.AssignZX14(set);
    EXPECT_TRUE(copy.EqualContent(set));
    ASSERT_EQ(copy.AnchorClasses().Count(), 1);
    TAnchorClass* copiedTop = copy.AnchorClasses()[0];
    EXPECT_NE(copiedTop, top);
    EXPECT_EQ(copiedTop->Name(), "top");
    // Searches with the glyph of the target and the class of the copy. Finding the anchor shows
    // that both of its references were carried over to the new font.
    TOTGPOSAnchor* copied = copy.Anchors().FindAnchor(target.Glyph("acute"), copiedTop, true, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->SameCoord(0, 500));
    EXPECT_EQ(copy.Variations().Count(), 1);

    // Anchors and variations are compared too.
    copied->SetYCoord(501);
    EXPECT_FALSE(copy.EqualContent(set));
    // Put back before the next change, so that the second comparison fails because of the extra
    // variation and nothing else.
    copied->SetYCoord(500);
    copy.Variations().AddVariation();
    EXPECT_FALSE(copy.EqualContent(set));
    copy.DeleteVariation(copy.Variations()[1]);
    EXPECT_TRUE(copy.EqualContent(set));

    // Merging keeps the classes this set has and adds the source's.
    TLayoutTestFont merged;
    merged.Font().FontMasters()->AddDefault();
    merged.Set().AnchorClasses().CreateClass(QStringLiteral("bottom"));
    merged.Set().Merge(set);
    // The class that was there keeps its place at the front, and the one from the source comes
    // after it.
    ASSERT_EQ(merged.Set().AnchorClasses().Count(), 2);
    EXPECT_EQ(merged.Set().AnchorClasses()[0]->Name(), "bottom");
    EXPECT_NE(merged.Set().AnchorClasses().FindClass(QStringLiteral("top")), nullptr);

    // A partial clear keeps anchors and their classes; a full one empties them too.
    copy.Clear(false);
    EXPECT_EQ(copy.Variations().Count(), 0);
    EXPECT_EQ(copy.AnchorClasses().Count(), 1);
    // The entry anchor on 'a' and the mark anchor on the acute. The full clear below has to remove
    // the first one too, although its class is not in the class list.
    EXPECT_EQ(copy.Anchors().Count(), 2);
    copy.Clear(true);
    EXPECT_EQ(copy.AnchorClasses().Count(), 0);
    EXPECT_EQ(copy.Anchors().Count(), 0);
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(FeatureSet, FontTableHooks)
{
    TLayoutTestFont font;
    TOpenTypeFeatureFontStream stream;
    EXPECT_EQ(MessageOf([&] { font.Set().LoadFromFontStream(stream); }),
              "DoLoadFromFontStream not implemented in \"TOpenTypeFeatureSet\"");
    // The writers belong to the class and not to one set, so they apply to each feature set in the
    // process. The first serves SaveToFontStream, the second the GDEF table; the letters "L" and
    // "G" show which was called and in what order.
    TOpenTypeFeatureSet::SetTableWriters(
        [](TOpenTypeFeatureSet&, TStream& aStream) { aStream.Write("L", 1); },
        [](TOpenTypeFeatureSet&, TStream& aStream) { aStream.Write("G", 1); });
    font.Set().SaveToFontStream(stream);
    font.Set().SaveToFontGDEFStream(stream);
    EXPECT_EQ(stream.Bytes(), "LG");
    // Takes the test writers out again, or they would stay in force for the tests that run after
    // this one. Without a writer, saving has to throw instead of calling through null.
    TOpenTypeFeatureSet::SetTableWriters(nullptr, nullptr);
    EXPECT_THROW(font.Set().SaveToFontStream(stream), EFeatureSetException);
}
