#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "fontdata/opentype_feature_tags.h"
#include "fontdata/opentype_script_tags.h"
#include "fontdata/opentype_tag.h"

using namespace vellumite;

TEST(OpenTypeTag, TextBytesAndValue) {
    // Text keeps the characters given; the file bytes and the value are padded.
    const TTag cvt("cvt");
    EXPECT_EQ(cvt.Length, 3);
    EXPECT_EQ(cvt.ToQString(), "cvt");
    EXPECT_EQ(cvt.ToBytes(), QByteArray("cvt "));
    EXPECT_EQ(cvt.Value(), 0x63767420u);
    EXPECT_EQ(TTag("OS/2").Value(), 0x4F532F32u);
    EXPECT_EQ(TTag(QStringLiteral("wght")), TTag("wght"));
    EXPECT_EQ(TTag(QByteArray("TSI\xA9")).Value(), 0x545349A9u);  // bytes are unsigned

    // The value and the file bytes convert back to the four-character tag.
    EXPECT_EQ(TTag::FromValue(0x636D6170u), TTag("cmap"));
    const uint8_t bytes[4] = {'G', 'S', 'U', 'B'};
    EXPECT_EQ(TTag::FromBytes(bytes), TTag("GSUB"));
    uint8_t out[4] = {0, 0, 0, 0};
    TTag("yi").WriteBytes(out);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 4), QByteArray("yi  "));
    EXPECT_EQ(TTag::FromValue(TTag("hani").Value()), TTag("hani"));

    // Readable text trims blanks; an empty tag is four blanks in a file.
    EXPECT_EQ(TTag("cvt ").ToString(), "cvt");
    EXPECT_EQ(TTag().ToString(), "");
    EXPECT_EQ(TTag().ToBytes(), QByteArray("    "));
    EXPECT_EQ(TTag::Padded("yi"), TTag("yi  "));
}

TEST(OpenTypeTag, EqualityIsExactSameTagIsPadded) {
    EXPECT_NE(TTag("cvt"), TTag("cvt "));
    EXPECT_TRUE(SameTag("cvt", "cvt "));
    EXPECT_NE(TTag("wght"), TTag("WGHT"));
    EXPECT_FALSE(SameTag("wght", "WGHT"));
}

TEST(OpenTypeTag, OrderedByBigEndianValue) {
    // OpenType sorts tags as unsigned big-endian numbers: capitals before small letters,
    // the first character most significant, a high byte last.
    std::vector<TTag> tags = {"name", "GSUB", "cmap", "OS/2", "head", "TSI\xA9", "GPOS", "cvt ", "TSI0"};
    std::sort(tags.begin(), tags.end());
    const std::vector<TTag> expected = {"GPOS", "GSUB", "OS/2", "TSI0", "TSI\xA9", "cmap", "cvt ", "head", "name"};
    EXPECT_EQ(tags, expected);
    // The last character decides only when the first three agree (a little-endian order
    // would put 'aaab' after 'baaa').
    EXPECT_LT(TTag("aaab"), TTag("baaa"));
    // A shorter tag sorts just before its padded form and after every smaller value.
    EXPECT_LT(TTag("cvt"), TTag("cvt "));
    EXPECT_LT(TTag("cvs~"), TTag("cvt"));
    EXPECT_LT(TTag("cvt "), TTag("cvta"));
}

TEST(OpenTypeTag, HashesAndLists) {
    std::unordered_set<TTag> set = {"liga", "kern", "liga"};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.count("kern"));

    TOpenTypeFeatureTagRecList features;
    EXPECT_TRUE(features.AddFeature("kern"));
    EXPECT_TRUE(features.AddFeature("liga"));
    EXPECT_FALSE(features.AddFeature("kern"));
    EXPECT_EQ(features.Count(), 2);
}

TEST(OpenTypeTag, ScriptValuesAreNoTextTag) {
    // The placeholders for scripts without their own tag never equal a real tag.
    for (const TTag& t : {SCRIPT_NONE, SCRIPT_COMMON, SCRIPT_INHERITED, SCRIPT_UNTAGGED}) {
        EXPECT_FALSE(IsKnownScriptTag(t));
        EXPECT_NE(t, TTag("DFLT"));
    }
    EXPECT_NE(SCRIPT_COMMON, SCRIPT_INHERITED);
    EXPECT_NE(SCRIPT_NONE, SCRIPT_UNTAGGED);
    EXPECT_EQ(IndicScriptTagToV2("deva"), TTag("dev2"));
    EXPECT_EQ(IndicScriptTagToV2("latn"), TTag("latn"));
}
