// Splitting the combined layout model into its GSUB and GPOS halves.
#include <gtest/gtest.h>

#include "fontdata/opentype_language_tags.h"
#include "layout/features.h"
#include "layout/layout_test_font.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/layout_splitter.h"
#include "layoutio/layout_test_subtables.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The lookups of each feature of a half, as indices into the combined set's lookups.
std::vector<std::vector<int32_t>> FeatureLookups(const TOpenTypeFeatureSet& aHalf, const TOpenTypeFeatureSet& aAll) {
    std::vector<std::vector<int32_t>> out;
    for (const TOpenTypeFeature* feature : aHalf.Features()) {
        out.emplace_back();
        for (const TAbstractFeatureSetLookup* lookup : feature->Lookups()) out.back().push_back(aAll.Lookups().IndexOf(lookup));
    }
    return out;
}

} // namespace

// A feature may list one lookup several times (Noto Sans' 'ccmp' does): each half keeps every
// listing of its own lookups, in order, even when several languages lead to the feature.
TEST(LayoutSplitter, RepeatedLookupsInAFeatureStay) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* a = AddBytesLookup(set, 11, {1});
    TAbstractFeatureSetLookup* b = AddBytesLookup(set, 11, {2});
    TAbstractFeatureSetLookup* p = AddBytesLookup(set, 1, {3});
    TOpenTypeFeature* ccmp = set.AddFeature(TTag("ccmp"));
    for (TAbstractFeatureSetLookup* lookup : {a, b, p, b, a, b, p}) ccmp->Lookups().AddReference(lookup);
    TOpenTypeFeatureScript* latn = set.AddScript(TTag("latn"));
    latn->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(ccmp);
    latn->ForceLanguage(TTag("TRK "))->Features().AddReference(ccmp);

    TOpenTypeFeatureSplitter splitter(&set);
    splitter.Split();
    EXPECT_EQ(FeatureLookups(splitter.GSUBSet(), set), (std::vector<std::vector<int32_t>>{{0, 1, 1, 0, 1}}));
    EXPECT_EQ(FeatureLookups(splitter.GPOSSet(), set), (std::vector<std::vector<int32_t>>{{2, 2}}));
    EXPECT_EQ(splitter.GSUBSet().Lookups().Count(), 2);
    EXPECT_EQ(splitter.GPOSSet().Lookups().Count(), 1);
}
