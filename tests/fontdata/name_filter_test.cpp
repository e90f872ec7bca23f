// A filter of names holds every name it was made of and refuses nearly every other.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/name_filter.h"

using namespace vellumite;

TEST(NameFilter, HoldsItsNamesAndRefusesNearlyEveryOther)
{
    for (const int count : {1, 64, 1000, 35000}) {
        SCOPED_TRACE(count);
        std::vector<uint32_t> hashes;
        for (int i = 0; i < count; ++i) hashes.push_back(TGlyphNames::NameHash(QStringLiteral("name%1").arg(i)));
        const std::vector<uint64_t> words = TNameFilter::Of(hashes);
        ASSERT_EQ(words.size() & (words.size() - 1), 0u);  // a power of two
        EXPECT_GE(words.size() * 64, static_cast<size_t>(count) * 15);
        const TNameFilter filter(reinterpret_cast<const char*>(words.data()), words.size());
        for (const uint32_t hash : hashes) ASSERT_TRUE(filter.MayHold(hash));
        // Names near them, none among them: about one in 200 passes.
        int passed = 0;
        constexpr int kOthers = 20000;
        for (int i = 0; i < kOthers; ++i)
            passed += filter.MayHold(TGlyphNames::NameHash(QStringLiteral("name%1.alt").arg(i)));
        EXPECT_LT(passed, kOthers / 100);
    }
    // Without words every name may be held.
    EXPECT_TRUE(TNameFilter().MayHold(TGlyphNames::NameHash(QStringLiteral("zzz"))));
}
