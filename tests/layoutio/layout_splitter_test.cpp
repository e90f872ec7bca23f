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

namespace {

// Each script of a half with its language systems, their features' tags and each
// feature's lookups as indices into the combined set's lookups.
std::string Outline(const TOpenTypeFeatureSet& aHalf, const TOpenTypeFeatureSet& aAll) {
    QStringList scripts;
    for (const TOpenTypeFeatureScript* script : aHalf.Scripts()) {
        QStringList languages;
        auto add = [&](const TOpenTypeFeatureLanguage* aLanguage) {
            QStringList features;
            for (const TOpenTypeFeature* feature : aLanguage->Features()) {
                QStringList lookups;
                for (const TAbstractFeatureSetLookup* lookup : feature->Lookups())
                    lookups << QString::number(aAll.Lookups().IndexOf(lookup));
                features << feature->Tag().ToQString() + '(' + lookups.join(',') + ')';
            }
            languages << (aLanguage->IsDefault() ? QStringLiteral("dflt") : aLanguage->Tag().ToQString().trimmed()) + ": " +
                             features.join(' ');
        };
        if (script->DefaultLanguage()) add(script->DefaultLanguage());
        for (const TOpenTypeFeatureLanguage* language : script->Languages()) add(language);
        scripts << script->Tag().ToQString() + " { " + languages.join("; ") + " }";
    }
    return scripts.join(' ').toStdString();
}

} // namespace

// Both halves keep the scripts, language systems and feature tags of the combined set, as
// far as they have lookups of their own there, each feature with only its own table's
// lookups; a 'size' feature with parameters and no lookups goes to GPOS, and a feature
// without lookups or parameters goes nowhere, nor does a script that has nothing for a table.
TEST(LayoutSplitter, EachHalfKeepsTheTagsWithItsOwnLookups) {
    TBytesLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* s = AddBytesLookup(set, 11, {1});
    TAbstractFeatureSetLookup* p = AddBytesLookup(set, 2, {2});
    TAbstractFeatureSetLookup* q = AddBytesLookup(set, 1, {3});
    TOpenTypeFeature* ccmp = set.AddFeature(TTag("ccmp"));
    ccmp->Lookups().AddReference(q);
    ccmp->Lookups().AddReference(s);
    TOpenTypeFeature* liga = set.AddFeature(TTag("liga"));
    liga->Lookups().AddReference(s);
    TOpenTypeFeature* kern = set.AddFeature(TTag("kern"));
    kern->Lookups().AddReference(p);
    TOpenTypeFeature* size = set.AddFeature(TTag("size"));
    const QByteArray params = QByteArray::fromHex("0064 0000 0000 0000 0000");
    size->FeatureParams().WriteBuffer(params.constData(), params.size());
    TOpenTypeFeature* aalt = set.AddFeature(TTag("aalt"));
    TOpenTypeFeatureScript* latn = set.AddScript(TTag("latn"));
    for (TOpenTypeFeature* feature : {ccmp, liga, kern, size, aalt})
        latn->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(feature);
    for (TOpenTypeFeature* feature : {kern, ccmp}) latn->ForceLanguage(TTag("TRK "))->Features().AddReference(feature);
    set.AddScript(TTag("grek"))->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(liga);
    set.AddScript(TTag("cyrl"))->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(aalt);

    TOpenTypeFeatureSplitter splitter(&set);
    splitter.Split();
    EXPECT_EQ(Outline(splitter.GSUBSet(), set), "grek { dflt: liga(0) } latn { dflt: ccmp(0) liga(0); TRK: ccmp(0) }");
    EXPECT_EQ(Outline(splitter.GPOSSet(), set),
              "latn { dflt: ccmp(2) kern(1) size(); TRK: kern(1) ccmp(2) }");
    EXPECT_EQ(splitter.GPOSSet().Features().Count(), 3);
    const TOpenTypeFeature* sizeCopy = splitter.GPOSSet().Features()[2];
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sizeCopy->FeatureParams().Memory()), sizeCopy->FeatureParams().Size()),
              params);
}
