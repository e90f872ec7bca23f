// The optimizer: placeholder tags, empty and duplicate features, what nothing refers to,
// and the merging and naming of anchor classes.
#include <gtest/gtest.h>

#include "fontdata/anchor_class_list.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/feature_set_optimizer.h"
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

namespace {

// Joins the tags with one space in list order, so a single string comparison checks count, order
// and spelling together. An empty list gives an empty string.
QString TagsOf(const TOpenTypeFeatureReferenceList& aFeatures)
{
    QStringList tags;
    for (const TOpenTypeFeature* f : aFeatures) tags << f->Tag().ToQString();
    return tags.join(' ');
}

// Keeps the order of the class list, which the tests below rely on: "top Anchor2" says that the
// first class was renamed and the second was not.
QString AnchorClassNames(const TAnchorClassList& aClasses)
{
    QStringList names;
    for (const TAnchorClass* c : aClasses) names << c->Name();
    return names.join(' ');
}

// Bases a b c d e and marks acute (U+0301), cedilla (U+0327), dotbelow (U+0323).
std::vector<vellumite::testing::TTestGlyph> GlyphsWithMarks()
{
    // The list also holds hookabove (U+0309), which the naming test needs for its "hook" case.
    // Tests look glyphs up by these names, so a renamed entry must be renamed there too.
    return {{".notdef", -1}, {"a", 'a'},         {"b", 'b'},          {"c", 'c'},
            {"d", 'd'},      {"e", 'e'},         {"acute", 0x301},    {"cedilla", 0x327},
            {"dotbelow", 0x323}, {"hookabove", 0x309}};
}

// Creates or finds the anchor of one glyph in one class and gives it its place. With aMark false
// the glyph is a base of the class, with true a mark. The last argument stays 0 here and must be 0
// again in FindAnchor to get the same anchor back.
void SetAnchor(TOpenTypeFeatureSet& aSet, TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark, int x, int y)
{
    TOTGPOSAnchor* anchor = aSet.Anchors().ForceAnchor(aGlyph, aClass, aMark, 0);
    anchor->SetXCoord(int16_t(x));
    anchor->SetYCoord(int16_t(y));
}

} // namespace

TEST(FeatureSetOptimizer, NumberedZTags)
{
    // The accepted forms are a small 'z' with three digits and "zz" with two. The refused ones
    // each break one part: a letter or a space among the digits, a capital 'Z', a third 'z', or a
    // tag of three characters.
    const struct {
        const char* tag;
        bool numbered;
    } cases[] = {{"z123", true},  {"zz01", true},  {"z000", true},  {"z12a", false}, {"za12", false},
                 {"Z123", false}, {"zz0", false},  {"liga", false}, {"zzz1", false}, {"z9 9", false}};
    for (const auto& c : cases) EXPECT_EQ(IsNumberedZTag(TTag(c.tag)), c.numbered) << c.tag;
}

TEST(FeatureSetOptimizer, AfterLoadDropsPlaceholdersAndEmptyItems)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    // This lookup has a subtable and stays, while the one added next has none and must go although
    // both are of kind 11.
    TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 11, "l", {font.AddClass({"a"})});
    set.AddLookup(11)->SetName(QStringLiteral("empty"));  // no subtable
    TOpenTypeFeatureScript* latn = set.AddScript(TTag("latn"));
    set.AddLanguage(*latn, DEFAULT_LANGUAGE_TAG);
    set.AddLanguage(*latn, TTag("DEU "));
    // A language system with a placeholder tag. It receives the features added below like its
    // neighbours, so it has to go for its tag and not for being empty.
    set.AddLanguage(*latn, TTag("zz01"));
    set.AddLookupToFeature(TTag("latn"), TTag("liga"), lookup);
    // The placeholder feature holds the same live lookup as 'liga', so it too can be dropped for
    // its tag alone.
    set.AddLookupToFeature(TTag("latn"), TTag("z001"), lookup);
    set.AddScript(TTag("cyrl"));  // no language system: goes
    set.AddFeature(TTag("dlig"));  // no lookup: goes

    set.PrepareAfterLoad();
    EXPECT_EQ(NamesOf(set.Lookups()), QStringLiteral("l"));
    ASSERT_EQ(set.Scripts().Count(), 1);
    EXPECT_EQ(set.Scripts()[0]->Tag(), TTag("latn"));
    // The default language system is held apart from this list, so one entry means that "DEU "
    // stayed and "zz01" went.
    ASSERT_EQ(latn->Languages().Count(), 1);
    EXPECT_EQ(latn->Languages()[0]->Tag(), TTag("DEU "));
    ASSERT_EQ(set.Features().Count(), 1);  // one 'liga' for both language systems
    EXPECT_EQ(set.Features()[0]->Tag(), TTag("liga"));
    EXPECT_EQ(TagsOf(latn->DefaultLanguage()->Features()), QStringLiteral("liga"));
    EXPECT_EQ(TagsOf(latn->Languages()[0]->Features()), QStringLiteral("liga"));
    EXPECT_FALSE(set.Features()[0]->Name().isEmpty());  // named
}

TEST(FeatureSetOptimizer, AnEmptySizeFeatureStaysWhileTheOpticalSizeHasContent)
{
    // Both features are empty in both rounds. With design size 0 neither has a reason to stay and
    // the count is 0; with 120 the 'size' feature stays for the sake of its parameters and the
    // count is 1, while 'kern' goes each time.
    for (const uint16_t designSize : {uint16_t(0), uint16_t(120)}) {
        TTestLookupClasses classes;
        TLayoutTestFont font;
        TOpenTypeFeatureSet& set = font.Set();
        set.FeatureParams().OTLFFeatureParamOpticalSize().SetDesignSize(designSize);
        set.AddFeature(TTag("size"));
        set.AddFeature(TTag("kern"));
        TOpenTypeFeatureSetOptimizer(&set).DeleteEmptyFeatures();
        EXPECT_EQ(set.Features().Count(), designSize ? 1 : 0) << designSize;
    }
}

TEST(FeatureSetOptimizer, DuplicateFeaturesOfOneTagMerge)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* one = AddTestLookup(set, 11, "one", {font.AddClass({"a"})});
    TAbstractFeatureSetLookup* two = AddTestLookup(set, 11, "two", {font.AddClass({"b"})});
    // Four features that differ from "earlier" in one respect each: "dlig" has the same lookups
    // under another tag, "later" the same tag and lookups in another order, "other" the same tag
    // with just one of the lookups. Only "later" counts as a duplicate.
    TOpenTypeFeature* earlier = set.AddFeature(TTag("liga"));
    TOpenTypeFeature* dlig = set.AddFeature(TTag("dlig"));
    TOpenTypeFeature* later = set.AddFeature(TTag("liga"));
    TOpenTypeFeature* other = set.AddFeature(TTag("liga"));  // lookups differ
    for (TOpenTypeFeature* f : {earlier, dlig}) {
        f->Lookups().AddReference(one);
        f->Lookups().AddReference(two);
    }
    later->Lookups().AddReference(two);  // another order
    later->Lookups().AddReference(one);
    other->Lookups().AddReference(one);
    TOpenTypeFeatureScript* latn = set.AddScript(TTag("latn"));
    TOpenTypeFeatureLanguage* dflt = set.AddLanguage(*latn, DEFAULT_LANGUAGE_TAG);
    TOpenTypeFeatureLanguage* deu = set.AddLanguage(*latn, TTag("DEU "));
    // The default language system refers to the duplicate alone, so the merge has to put "earlier"
    // in its place; merely dropping the reference would lose the ligatures there.
    dflt->Features().AddReference(later);
    dflt->Features().AddReference(dlig);
    // German refers to both twins. Replacing "later" by "earlier" would list "earlier" twice, so
    // one of the two references has to disappear.
    deu->Features().AddReference(earlier);
    deu->Features().AddReference(later);
    deu->Features().AddReference(other);

    TOpenTypeFeatureSetOptimizer(&set).OptimizeForSave();
    // The later 'liga' went; 'dlig' with the same lookups and the other 'liga' stay.
    EXPECT_EQ(set.Features().Count(), 3);
    EXPECT_FALSE(set.Features().Contains(later));
    // Still two entries: "earlier" took over from "later", and "dlig" was left alone.
    EXPECT_EQ(dflt->Features().Count(), 2);
    EXPECT_TRUE(dflt->Features().Contains(earlier));
    EXPECT_TRUE(dflt->Features().Contains(dlig));
    EXPECT_EQ(deu->Features().Count(), 2);  // had both: one reference left
    EXPECT_TRUE(deu->Features().Contains(earlier));
    EXPECT_TRUE(deu->Features().Contains(other));
}

TEST(FeatureSetOptimizer, GeneralCleanUpDeletesWhatNothingReaches)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TGlyphClass* used = font.AddClass({"a", "b"}, "used");
    TGlyphClass* unusedClass = font.AddClass({"c", "d"}, "unused");
    // No lookup uses this class. It is reached through the list of attachment classes alone, which
    // must be enough to keep it.
    TGlyphClass* attach = font.AddClass({"acute"}, "attach");
    set.AttachClasses().AddReference(attach);
    TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 11, "used", {used});
    // No feature refers to this lookup, so it goes, and the class "unused", which nothing else
    // names, has to follow it.
    AddTestLookup(set, 11, "unreached", {unusedClass});
    set.AddLookupToFeature(TTag("latn"), TTag("liga"), lookup);
    // The reverse case: the feature has a live lookup, but no language system refers to it.
    // Holding something that is in use does not keep a feature.
    TOpenTypeFeature* orphan = set.AddFeature(TTag("smcp"));
    orphan->Lookups().AddReference(lookup);

    set.CleanUp();
    EXPECT_EQ(NamesOf(set.Lookups()), QStringLiteral("used"));
    ASSERT_EQ(set.Features().Count(), 1);
    EXPECT_EQ(set.Features()[0]->Tag(), TTag("liga"));
    // The GDEF attachment class stays: its position is its number in the lookup flags.
    EXPECT_TRUE(set.GlyphClasses().Contains(used));
    EXPECT_TRUE(set.GlyphClasses().Contains(attach));
    EXPECT_EQ(set.GlyphClasses().Count(), 2);
}

TEST(FeatureSetOptimizer, AnchorClassesWhoseAnchorsAgreeMerge)
{
    // Class "b" shares 'a' with "k" (the later class); the anchors agree.
    const struct {
        int bOnA;  // x of "b"'s base anchor on 'a'
        bool merged;
    } cases[] = {{100, true}, {101, false}};
    for (const auto& c : cases) {
        // A new font for each case, since merging and naming change the classes and anchors in
        // place.
        TLayoutTestFont font(GlyphsWithMarks());
        TOpenTypeFeatureSet& set = font.Set();
        // "b" is created first and "k" second. The merged case below finds the anchors under "k",
        // so it is the later class that survives and its pointer that stays usable; "b" must not
        // be touched after the merge.
        TAnchorClass* b = set.AnchorClasses().CreateClass(QStringLiteral("Anchor1"));
        TAnchorClass* k = set.AnchorClasses().CreateClass(QStringLiteral("Anchor2"));
        // Both classes have an anchor on 'a', at (100, 500) for "k" and (bOnA, 500) for "b". At
        // 100 they agree; at 101 a single unit of difference keeps the classes apart.
        SetAnchor(set, font.Glyph("a"), k, false, 100, 500);
        SetAnchor(set, font.Glyph("a"), b, false, c.bOnA, 500);
        SetAnchor(set, font.Glyph("b"), b, false, 200, 500);
        SetAnchor(set, font.Glyph("acute"), b, true, 0, 450);
        SetAnchor(set, font.Glyph("c"), k, false, 300, 500);

        set.PrepareAfterLoad();
        if (c.merged) {
            // One class, named after the acute that uses it.
            EXPECT_EQ(AnchorClassNames(set.AnchorClasses()), QStringLiteral("top"));
            // The base 'b' and the mark acute had anchors in "b" alone. Finding them under "k"
            // shows that they moved over and were not deleted with their class.
            EXPECT_NE(set.Anchors().FindAnchor(font.Glyph("b"), k, false, 0), nullptr);
            EXPECT_NE(set.Anchors().FindAnchor(font.Glyph("acute"), k, true, 0), nullptr);
        } else {
            // The acute belongs to "b", so the first class becomes "top". "k" has bases but no
            // mark to be named after and keeps its name.
            EXPECT_EQ(AnchorClassNames(set.AnchorClasses()), QStringLiteral("top Anchor2"));
        }
    }
}

TEST(FeatureSetOptimizer, AnchorClassesSharingTooFewGlyphsStayApart)
{
    TLayoutTestFont font(GlyphsWithMarks());
    TOpenTypeFeatureSet& set = font.Set();
    TAnchorClass* b = set.AnchorClasses().CreateClass(QStringLiteral("one"));
    TAnchorClass* k = set.AnchorClasses().CreateClass(QStringLiteral("two"));
    SetAnchor(set, font.Glyph("a"), b, false, 100, 500);
    SetAnchor(set, font.Glyph("a"), k, false, 100, 500);
    // Ten more bases with "two" alone: one shared glyph of eleven is less than a tenth.
    for (int i = 0; i < 10; ++i) {
        // After the loop "two" has eleven glyphs, 'a' and base0 to base9, of which 'a' is shared:
        // 1 of 11 is about 9 percent.
        TGlyphContainer* g = font.Font().AddGlyph();
        g->SetName(QStringLiteral("base%1").arg(i));
        SetAnchor(set, g, k, false, i, 0);
    }
    // One optimizer answers both questions. The second answer differs after an anchor is deleted,
    // so the counts must be taken from the anchors at each call and not kept from the constructor.
    TOpenTypeFeatureSetOptimizer optimizer(&set);
    EXPECT_FALSE(optimizer.CanMergeAnchorClasses(k, b));
    // With ten bases the one shared glyph is exactly a tenth.
    set.Anchors().DeleteByGlyph(font.Font().Items(font.Font().Count() - 1));
    EXPECT_TRUE(optimizer.CanMergeAnchorClasses(k, b));
}

TEST(FeatureSetOptimizer, TheCursiveClassIsNeverMerged)
{
    TLayoutTestFont font(GlyphsWithMarks());
    TOpenTypeFeatureSet& set = font.Set();
    // Both classes get the same anchor on their one shared glyph, so nothing but the special role
    // of the cursive class can explain the refusal. It is refused in either position, and a class
    // is refused with itself as well.
    TAnchorClass* cursive = set.AnchorClasses().EntryExitClass();
    TAnchorClass* named = set.AnchorClasses().CreateClass(QStringLiteral("named"));
    SetAnchor(set, font.Glyph("a"), cursive, false, 100, 500);
    SetAnchor(set, font.Glyph("a"), named, false, 100, 500);
    TOpenTypeFeatureSetOptimizer optimizer(&set);
    EXPECT_FALSE(optimizer.CanMergeAnchorClasses(named, cursive));
    EXPECT_FALSE(optimizer.CanMergeAnchorClasses(cursive, named));
    EXPECT_FALSE(optimizer.CanMergeAnchorClasses(named, named));
}

TEST(FeatureSetOptimizer, AnchorClassesAreNamedAfterTheirMarks)
{
    TLayoutTestFont font(GlyphsWithMarks());
    TOpenTypeFeatureSet& set = font.Set();
    // The acute gives "top" and the dotbelow "bottom", while the cedilla and the hook above get
    // names of their own. The last case has no mark, so its class keeps the name it was created
    // with.
    const struct {
        const char* name;
        const char* mark;
        const char* after;
    } cases[] = {
        {"Anchor1", "acute", "top"},      {"Anchor2", "dotbelow", "bottom"}, {"Anchor3", "cedilla", "cedilla"},
        {"Anchor4", "hookabove", "hook"}, {"Anchor5", nullptr, "Anchor5"},
    };
    // Raised by ten for each class, so the five anchors on 'a' stand at 10, 20, 30, 40 and 50. All
    // five classes share 'a' and disagree on it.
    int x = 0;
    for (const auto& c : cases) {
        TAnchorClass* anchorClass = set.AnchorClasses().CreateClass(QString::fromLatin1(c.name));
        // Anchors that differ everywhere, so that no two classes merge.
        SetAnchor(set, font.Glyph("a"), anchorClass, false, x += 10, 0);
        if (c.mark) SetAnchor(set, font.Glyph(c.mark), anchorClass, true, x, 0);
    }
    // Calls the one step directly, which shows that naming is part of MergeAnchorClasses even when
    // nothing merges.
    TOpenTypeFeatureSetOptimizer(&set).MergeAnchorClasses();
    EXPECT_EQ(AnchorClassNames(set.AnchorClasses()), QStringLiteral("top bottom cedilla hook Anchor5"));
}

// Two classes of the acute whose anchors disagree stay apart, and only the first is
// named after it: copies of the model find classes by name, and two of one name would
// become one.
TEST(FeatureSetOptimizer, ClassesThatStayApartKeepDistinctNames)
{
    TLayoutTestFont font(GlyphsWithMarks());
    TOpenTypeFeatureSet& set = font.Set();
    TAnchorClass* first = set.AnchorClasses().CreateClass(QStringLiteral("Anchor1"));
    TAnchorClass* second = set.AnchorClasses().CreateClass(QStringLiteral("Anchor2"));
    // The mark anchors on the acute are equal, (0, 450) in both classes, but the base anchors on
    // 'a' are not. One disagreement is enough to prevent the merge.
    SetAnchor(set, font.Glyph("a"), first, false, 100, 500);
    SetAnchor(set, font.Glyph("a"), second, false, 300, 700);
    SetAnchor(set, font.Glyph("acute"), first, true, 0, 450);
    SetAnchor(set, font.Glyph("acute"), second, true, 0, 450);
    TOpenTypeFeatureSetOptimizer(&set).MergeAnchorClasses();
    EXPECT_EQ(AnchorClassNames(set.AnchorClasses()), QStringLiteral("top Anchor2"));
}
