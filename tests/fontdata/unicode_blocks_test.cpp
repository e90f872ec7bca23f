/*
 * Checks how Unicode blocks are read from text, measured against the character names, extended
 * over gaps and grouped into planes. Most tests share one set of tables loaded from the installed
 * Unicode files, while small streams in memory cover odd input. IsUnknownCodepoint reads global
 * pointers instead, so its tests install the tables there and reset them to null afterwards.
 */
#include <gtest/gtest.h>

#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_planes.h"

using namespace vellumite;

namespace {

struct TRealData {
    TUnicodeNames names;
    TUnicodeBlocks blocks;
    TUnicodePlanes planes;
    // The order matters: block sizes are counted from the names, so names and blocks must both be
    // loaded first, and the planes are then built from the finished blocks.
    TRealData() {
        names.LoadFromFile("/usr/share/unicode/UnicodeData.txt");
        blocks.LoadFromFile("/usr/share/unicode/Blocks.txt");
        blocks.CalculateBlockSizes(names);
        planes.FromBlocks(blocks);
    }
};

const TRealData& Real() {
    // Built on the first call and never deleted, so references and block pointers taken from it
    // stay valid until the process ends.
    static TRealData* data = new TRealData;
    return *data;
}

// Exact, case-sensitive match that returns the first hit, or null if there is none; callers assert
// on null before they read the block.
TUnicodeBlock* Named(const TUnicodeBlocks& blocks, const char* name) {
    for (int i = 0; i < blocks.Count(); ++i)
        if (blocks.Items(i)->BlockName == QLatin1String(name)) return blocks.Items(i);
    return nullptr;
}

// Installs the real lists as the globals for one test.
class GlobalData : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals are pointers to non-const, hence the casts. The tables are shared by all
        // tests, so code reached through these pointers must not change them.
        GlobalUnicodeNames = const_cast<TUnicodeNames*>(&Real().names);
        GlobalUnicodeBlocks = const_cast<TUnicodeBlocks*>(&Real().blocks);
    }
    void TearDown() override {
        // Left in place, the pointers would carry over into later tests that expect to set the
        // globals themselves.
        GlobalUnicodeNames = nullptr;
        GlobalUnicodeBlocks = nullptr;
    }
};

} // namespace

TEST(UnicodeBlocks, BasicLatin) {
    const TUnicodeBlock* b = Real().blocks.Items(0);
    EXPECT_EQ(b->StartCode, 0);
    EXPECT_EQ(b->EndCode, 0x7F);
    EXPECT_EQ(b->BlockName, "Basic Latin");
    // The range holds 128 code points, but the 32 controls from U+0000 and DEL at U+007F do not
    // count: 128 - 33 = 95. For the same reason the last character is U+007E and not the end of
    // the block.
    EXPECT_EQ(b->Size, 95);
    EXPECT_EQ(b->CharCount, 95);
    EXPECT_TRUE(b->HasKnownUnicodeNames);
    EXPECT_EQ(b->CharNameFirst, "SPACE");
    EXPECT_EQ(b->CharNameLast, "TILDE");
    EXPECT_EQ(b->LastChar, 0x7E);
}

TEST(UnicodeBlocks, RangeBlocks) {
    const TUnicodeBlock* cjk = Named(Real().blocks, "CJK Unified Ideographs");
    ASSERT_NE(cjk, nullptr);
    // The names file lists only the first and last ideograph, so there are no names to count. The
    // size comes from the range instead: 0x9FFF - 0x4E00 + 1 = 20992.
    EXPECT_FALSE(cjk->HasKnownUnicodeNames);
    EXPECT_EQ(cjk->CharCount, 0x9FFF - 0x4E00 + 1);
    const TUnicodeBlock* pua = Named(Real().blocks, "Private Use Area");
    ASSERT_NE(pua, nullptr);
    EXPECT_EQ(pua->StartCode, 0xE000);
    EXPECT_FALSE(pua->HasKnownUnicodeNames);
    EXPECT_EQ(pua->CharCount, 0xF8FF - 0xE000 + 1);
}

TEST(UnicodeBlocks, CommentsAndGapsInTheFile) {
    const TUnicodeBlocks& blocks = Real().blocks;
    ASSERT_GT(blocks.Count(), 300);
    int gaps = 0;
    for (int i = 1; i < blocks.Count(); ++i) {
        // Blocks must ascend without overlap. The gaps counted next are legal, and a lookup inside
        // one returns null.
        ASSERT_GT(blocks.Items(i)->StartCode, blocks.Items(i - 1)->EndCode);
        if (blocks.Items(i)->StartCode > blocks.Items(i - 1)->EndCode + 1) ++gaps;
    }
    EXPECT_GT(gaps, 10);
    // U+086F is the last code point of its block, which shows that the end of a range is
    // inclusive.
    EXPECT_EQ(blocks.GetUnicodeBlock(0x0870 - 1)->BlockName, "Syriac Supplement");
    EXPECT_EQ(blocks.GetUnicodeBlock(0x2FE0), nullptr);  // between two blocks
    EXPECT_EQ(blocks.GetUnicodeBlock(0x110000), nullptr);
}

TEST(UnicodeBlocks, ExtendFillsGaps) {
    TUnicodeBlocks source;
    TMemoryStream stream{QByteArray("0000..007F; Basic Latin\n0100..017F; Latin Extended-A\n")};
    source.LoadFromStream(stream);
    TUnicodeBlocks extended;
    extended.Extend(source);
    ASSERT_EQ(extended.Count(), 3);
    // The hole from 0x80 to 0xFF becomes a block of its own with 0x100 - 0x80 = 128 code points.
    EXPECT_EQ(extended.Items(1)->BlockName, "Reserved");
    EXPECT_EQ(extended.Items(1)->StartCode, 0x80);
    EXPECT_EQ(extended.Items(1)->EndCode, 0xFF);
    EXPECT_EQ(extended.Items(1)->Size, 128);
    EXPECT_EQ(extended.Items(2)->BlockName, "Latin Extended-A");

    // After Extend each block starts right behind the one before it, so no gap is left between the
    // first and last block.
    TUnicodeBlocks all;
    all.Extend(Real().blocks);
    for (int i = 1; i < all.Count(); ++i)
        ASSERT_EQ(all.Items(i)->StartCode, all.Items(i - 1)->EndCode + 1);
}

TEST(UnicodeBlocks, MalformedLines) {
    TUnicodeBlocks blocks;
    TMemoryStream stream{QByteArray("# header\n\nXYZ..0010; Odd\n0020..; No end\n0030\n")};
    blocks.LoadFromStream(stream);
    // The header and the empty line vanish, but the three odd lines stay as blocks. An unreadable
    // start or a missing end reads as 0, and a line without a name still gives a block at 0x30.
    ASSERT_EQ(blocks.Count(), 3);
    EXPECT_EQ(blocks.Items(0)->StartCode, 0);
    EXPECT_EQ(blocks.Items(0)->EndCode, 0x10);
    EXPECT_EQ(blocks.Items(1)->EndCode, 0);
    EXPECT_EQ(blocks.Items(2)->StartCode, 0x30);
    TUnicodeBlocks missing;
    // A missing file leaves the list empty and raises nothing, unlike TUnicodeNames, which throws
    // EFOpenError.
    missing.LoadFromFile("/nonexistent/Blocks.txt");
    EXPECT_EQ(missing.Count(), 0);
}

// A range outside the code space is no block: the sizes of the others stay exact.
TEST(UnicodeBlocks, RangesOutsideTheCodeSpaceAreSkipped) {
    TUnicodeBlocks blocks;
    TMemoryStream stream{QByteArray("0000..7FFFFFFF; Everything\n"
                                    "80000000..FFFFFFFF; Negative\n"
                                    "0000..007F; Basic Latin\n"
                                    "110000..1FFFFF; Beyond\n"
                                    "100000..10FFFF; Supplementary Private Use Area-B\n")};
    blocks.LoadFromStream(stream);
    ASSERT_EQ(blocks.Count(), 2);
    EXPECT_EQ(blocks.Items(0)->BlockName, "Basic Latin");
    EXPECT_EQ(blocks.Items(1)->EndCode, 0x10FFFF);
    blocks.CalculateBlockSizes(Real().names);
    EXPECT_EQ(blocks.Items(0)->CharCount, 95);  // U+0020..U+007E; the controls are not counted
    EXPECT_EQ(blocks.Items(1)->CharCount, 0xFFFE);  // U+100000..U+10FFFD
    TUnicodeBlocks extended;
    extended.Extend(blocks);
    ASSERT_EQ(extended.Count(), 3);
    // The filler runs from 0x80 up to 0xFFFFF, the code point before the second block.
    EXPECT_EQ(extended.Items(1)->Size, 0x100000 - 0x80);
}

TEST(UnicodeBlocks, SymbolAndFixedBlocks) {
    const TUnicodeBlocks& b = Real().blocks;
    // With true as the last argument the file's blocks give way to a symbol layout: 0x41 is
    // Reserved there instead of Basic Latin, and 0 and 0x10000 have no block.
    EXPECT_EQ(b.GetUnicodeBlockByValue(0, nullptr, true), nullptr);
    EXPECT_EQ(b.GetUnicodeBlockByValue(0x10000, nullptr, true), nullptr);
    EXPECT_EQ(b.GetUnicodeBlockByValue(0xF041, nullptr, true)->BlockName, "Symbol");
    EXPECT_EQ(b.GetUnicodeBlockByValue(0xF041, nullptr, true)->Size, 224);
    EXPECT_EQ(b.GetUnicodeBlockByValue(0x41, nullptr, true)->BlockName, "Reserved");
    EXPECT_EQ(b.GetUnicodeBlockByValue(0xF100, nullptr, true)->StartCode, 0xF100);
    // The block passed in does not contain 0x41, and the right one is still found.
    EXPECT_EQ(b.GetUnicodeBlockByValue(0x41, b.Items(1), false), b.Items(0));
    EXPECT_EQ(b.PRCBlock()->Size, 24068);
    EXPECT_EQ(b.Big5Block()->BlockName, "Traditional Chinese");
    EXPECT_EQ(b.WansungBlock()->Size, 17364);
    EXPECT_EQ(b.AdobeWestern2UnicodeBlock()->EndCode, 244);
}

TEST_F(GlobalData, UnknownCodepoints) {
    EXPECT_FALSE(IsUnknownCodepoint(0x41));
    EXPECT_TRUE(IsUnknownCodepoint(0x01));     // a control character
    EXPECT_TRUE(IsUnknownCodepoint(0x0378));   // unassigned inside Greek and Coptic
    EXPECT_TRUE(IsUnknownCodepoint(0x2FE0));   // outside every block
    // U+4E01 has no name entry of its own, so the answer has to come from its block, whose
    // HasKnownUnicodeNames is false.
    EXPECT_FALSE(IsUnknownCodepoint(0x4E01));  // inside the ideograph range
    EXPECT_FALSE(IsUnknownCodepoint(0xE123));  // private use
}

TEST(UnicodeBlocks, NoBlocksMeansUnknown) {
    TUnicodeBlocks empty;
    // An empty list makes every code point tested here unknown, while a null pointer means there
    // is no data to judge by and gives false. The pointer refers to a local, so it must be cleared
    // before the test returns.
    GlobalUnicodeBlocks = &empty;
    EXPECT_TRUE(IsUnknownCodepoint(0x41));
    GlobalUnicodeBlocks = nullptr;
    EXPECT_FALSE(IsUnknownCodepoint(0x41));
}

TEST(UnicodePlanes, Names) {
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x41), "Basic Multilingual Plane");
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x1F600), "Supplementary Multilingual Plane");
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x20000), "Supplementary Ideographic Plane");
    // The plane number is the code point divided by 0x10000, here 3. A plane without a name of its
    // own is called by its number.
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x30000), "Plane 3");
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0xE0001), "Supplementary Special-purpose Plane");
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0xF0000), "Supplementary Private Use Area-A Plane");
    EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x10FFFF), "Supplementary Private Use Area-B Plane");
}

TEST(UnicodePlanes, FromRealBlocks) {
    const TUnicodePlanes& p = Real().planes;
    EXPECT_EQ(p.MinPlane(), 0);
    EXPECT_EQ(p.MaxPlane(), 16);
    EXPECT_EQ(p.Count(), 7);  // planes 0, 1, 2, 3, 14, 15, 16
    EXPECT_TRUE(p.PlaneExists(3));
    EXPECT_FALSE(p.PlaneExists(4));
    // Absent planes take no slot, so a position in the list is not a plane number; GetPlaneIndex
    // translates. Plane 14, for instance, sits at position 4.
    const TUnicodePlane* smp = p.Items(p.GetPlaneIndex(1));
    EXPECT_EQ(smp->PlaneName, "Supplementary Multilingual Plane");
    EXPECT_EQ(smp->StartCode, 0x10000);
    // A plane ends with its last block, not at 0x1FFFF.
    EXPECT_EQ(smp->EndCode, 0x1FBFF);
    EXPECT_EQ(p.Items(0)->StartCode, 0);
    EXPECT_EQ(p.Items(0)->EndCode, 0xFFFF);
}
