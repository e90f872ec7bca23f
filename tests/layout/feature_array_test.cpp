// The feature array: one entry per script, language system, feature and lookup path, in
// the model's order with the default language system first, and the filters that keep
// the order of what stays.
#include <gtest/gtest.h>

#include <QStringList>

#include "fontdata/opentype_language_tags.h"
#include "layout/feature_array.h"
#include "layout/features.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_base.h"
#include "layout/scripts.h"
#include "layout/test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;

namespace {

// "lookup@language" per entry ("dflt" for the default language system).
QString Paths(const TOpenTypeFeatureArray& aArray) {
    QStringList paths;
    // Comparing with the script's own default language picks out the default system. Other tags
    // are trimmed, so 'TRK ' prints as TRK and the spaces in the joined text stand only between
    // entries.
    for (const TOpenTypeFeatureArrayEntry& e : aArray.Entries())
        paths << e.Lookup()->Name() + QLatin1Char('@') +
                     (e.Language() == e.Script()->DefaultLanguage() ? QStringLiteral("dflt") : e.Language()->Tag().ToString().trimmed());
    return paths.join(QLatin1Char(' '));
}

// 'latn' with its default language system (kern: pair, single; liga: liga) and 'TRK '
// (kern); a pair lookup no feature uses.
struct TModel {
    // Declared ahead of font, so it is constructed before it and destroyed after it.
    TTestLookupClasses classes;
    TLayoutTestFont font;
    // The pointers AddTestLookup returned; the model does not delete them, and tests pass them to
    // LookupExists.
    TAbstractFeatureSetLookup* pair;
    TAbstractFeatureSetLookup* single;
    TAbstractFeatureSetLookup* liga;
    TAbstractFeatureSetLookup* unused;
    TModel() {
        TOpenTypeFeatureSet& set = font.Set();
        // The second argument is the lookup type the filters match on: 1 and 2 count as GPOS here,
        // 14 as GSUB.
        pair = AddTestLookup(set, 2, "pair");
        single = AddTestLookup(set, 1, "single");
        liga = AddTestLookup(set, 14, "liga");
        unused = AddTestLookup(set, 2, "unused");
        TOpenTypeFeature* kern = set.AddFeature(TTag("kern"));
        // The order of these two references fixes the order of the entries: pair comes before
        // single in each language system.
        kern->Lookups().AddReference(pair);
        kern->Lookups().AddReference(single);
        TOpenTypeFeature* ligaFeature = set.AddFeature(TTag("liga"));
        ligaFeature->Lookups().AddReference(liga);
        TOpenTypeFeatureScript* latn = set.AddScript(TTag("latn"));
        TOpenTypeFeatureLanguage* turkish = latn->ForceLanguage(TTag("TRK "));  // made first, listed second
        // Both language systems refer to the same kern object, so its two lookups are listed once
        // for each of them.
        turkish->Features().AddReference(kern);
        TOpenTypeFeatureLanguage* byDefault = latn->ForceLanguage(DEFAULT_LANGUAGE_TAG);
        byDefault->Features().AddReference(kern);
        byDefault->Features().AddReference(ligaFeature);
    }
};

} // namespace

TEST(FeatureArray, OneEntryPerPathDefaultLanguageFirst) {
    TModel m;
    TOpenTypeFeatureArray array(&m.font.Set());
    // Five entries: two kern lookups and one liga lookup for the default system, then the two kern
    // lookups again for Turkish.
    EXPECT_EQ(Paths(array), "pair@dflt single@dflt liga@dflt pair@TRK single@TRK");
    EXPECT_EQ(array.Entries()[0].Script()->Tag(), TTag("latn"));
    EXPECT_EQ(array.Entries()[2].Feature()->Tag(), TTag("liga"));
    EXPECT_TRUE(array.LookupExists(m.pair));
    // The lookup is in the set, but with no feature leading to it there is no path and so no
    // entry.
    EXPECT_FALSE(array.LookupExists(m.unused));

    // The first entry of a lookup stays. Both Turkish entries repeat lookups already listed for
    // the default system, so they go.
    array.RemoveDuplicateLookups();
    EXPECT_EQ(Paths(array), "pair@dflt single@dflt liga@dflt");
    // Update builds the array from the set again, which brings back the two entries removed above.
    array.Update();
    EXPECT_EQ(array.Entries().size(), 5u);
}

TEST(FeatureArray, Filters) {
    // One model serves all cases because a filter changes the array and leaves the feature set as
    // it was.
    TModel m;
    struct TCase {
        std::function<void(TOpenTypeFeatureArray&)> Filter;
        const char* Lookups;
    };
    for (const TCase& c : std::initializer_list<TCase>{
             {[](auto& a) { a.RemoveGSUB(); }, "pair single pair single"},
             {[](auto& a) { a.RemoveGPOS(); }, "liga"},
             {[](auto& a) { a.RemoveGSUBLookupType(14); }, "pair single pair single"},
             {[](auto& a) { a.RemoveGSUBLookupType(2); }, "pair single liga pair single"},  // a GPOS kind
             {[](auto& a) { a.RemoveGPOSLookupType(1); }, "pair liga pair"},
             {[](auto& a) { a.RemoveAllGPOSLookupsExcept(2); }, "pair liga pair"},  // GSUB stays
             {[](auto& a) { a.RemoveAllGSUBLookupsExcept(11); }, "pair single pair single"},
             {[](auto& a) { a.RemoveAllFeaturesExcept(TTag("liga")); }, "liga"},
         }) {
        // A fresh array per case, so each filter starts from pair, single, liga, pair, single.
        TOpenTypeFeatureArray array(&m.font.Set());
        c.Filter(array);
        QStringList names;
        for (const TOpenTypeFeatureArrayEntry& e : array.Entries()) names << e.Lookup()->Name();
        EXPECT_EQ(names.join(QLatin1Char(' ')), QLatin1String(c.Lookups));
    }
}

// A font whose only 'kern' holds a single adjustment does not kern with pairs.
TEST(FeatureArray, NoPairKerningLeftWhenKernHoldsASingleAdjustment) {
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TOpenTypeFeature* kern = set.AddFeature(TTag("kern"));
    kern->Lookups().AddReference(AddTestLookup(set, 1, "single"));
    TOpenTypeFeature* liga = set.AddFeature(TTag("liga"));
    liga->Lookups().AddReference(AddTestLookup(set, 14, "liga"));
    TOpenTypeFeatureLanguage* language = set.AddScript(TTag("latn"))->ForceLanguage(DEFAULT_LANGUAGE_TAG);
    language->Features().AddReference(kern);
    language->Features().AddReference(liga);
    TOpenTypeFeatureArray array(&set);
    // Takes out liga. This matters for the last step, since RemoveAllGPOSLookupsExcept leaves GSUB
    // entries in place.
    array.RemoveGSUB();
    array.RemoveAllFeaturesExcept(TTag("kern"));
    // The one entry left is the single adjustment under kern. Checking it here proves that the
    // empty result below comes from the type filter and not from an earlier step.
    EXPECT_EQ(array.Entries().size(), 1u);
    array.RemoveAllGPOSLookupsExcept(2);
    EXPECT_TRUE(array.Entries().empty());
}
