// The 32-bit bitmap's storage: resizing keeps the leading pixels and zeroes new ones,
// sizing for overwrite reuses storage, copies are deep, moves leave an empty bitmap.
#include <gtest/gtest.h>

#include "platform/bitmap32.h"

#include <cstring>
#include <vector>

using namespace vellumite;

namespace {

// Numbers the pixels from 1 in storage order, so that each is distinct and none equals the 0 of a
// new pixel. Even 1500 x 1501 pixels stay below 0x01000000, so the count never runs into the top
// byte.
void Number(TBitmap32& b)
{
    for (int32_t i = 0; i < b.Width() * b.Height(); ++i) b.Bits()[i] = 0xFF000000u + TColor32(i + 1);
}

} // namespace

// Pixels are kept by their place in storage, not by row and column: going from 3 x 2 to 2 x 3
// keeps all six in the same order.
TEST(Bitmap32, ResizingKeepsTheLeadingPixelsAndZeroesNewOnes)
{
    TBitmap32 b(3, 2);
    Number(b);
    // The steps work on one bitmap, each starting from the result before it. The last one shows
    // that pixels dropped at 1 x 1 come back as 0, not with their old values.
    const struct {
        int32_t W, H;
        std::vector<TColor32> Pixels;
    } steps[] = {
        {2, 3, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u}},
        {4, 2, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u, 0, 0}},
        {1, 1, {0xFF000001u}},
        {3, 1, {0xFF000001u, 0, 0}},
    };
    for (const auto& s : steps) {
        b.SetSize(s.W, s.H);
        // The sizes are asserted because the comparison below reads W * H pixels straight from the
        // storage.
        ASSERT_EQ(b.Width(), s.W);
        ASSERT_EQ(b.Height(), s.H);
        EXPECT_EQ(std::vector<TColor32>(b.Bits(), b.Bits() + s.W * s.H), s.Pixels) << s.W << "x" << s.H;
    }
    // Either side 0 gives an empty bitmap.
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    // Growing from empty finds no leading pixels to keep, so both are 0.
    b.SetSize(2, 1);
    EXPECT_EQ(b.Pixel(0, 0), 0u);
    EXPECT_EQ(b.Pixel(1, 0), 0u);
}

TEST(Bitmap32, SizingForOverwriteReusesStorageThatIsLargeEnough)
{
    TBitmap32 b;
    b.SetSizeForOverwrite(100, 80);
    const TColor32* storage = b.Bits();
    // Both sizes need 8000 pixels, so the storage fits although the shape differs.
    b.SetSizeForOverwrite(80, 100);
    EXPECT_EQ(b.Bits(), storage);
    b.SetSizeForOverwrite(60, 70);  // more than half: kept
    EXPECT_EQ(b.Bits(), storage);
    EXPECT_EQ(b.Width(), 60);
    EXPECT_EQ(b.Height(), 70);
    // The reused storage holds stale pixels, so it is filled before any are read.
    b.Clear(clWhite32);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(b.Pixel(x, y), clWhite32);
    b.SetSizeForOverwrite(0, 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Bits(), nullptr);
    // Too large: refused, the bitmap as it was.
    b.SetSizeForOverwrite(10, 10);
    EXPECT_THROW(b.SetSizeForOverwrite(TBitmap32::MaxSide + 1, 1), EInvalidGraphic);
    EXPECT_THROW(b.SetSize(20000, 20000), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 10);
}

TEST(Bitmap32, CopiesAreDeepAndMovesLeaveAnEmptyBitmap)
{
    // Page-sized storage, the way scanned pages are held, and a small one.
    for (const int32_t side : {7, 1500}) {
        // The sides differ, so a mix-up of width and height would show.
        TBitmap32 a(side, side + 1);
        Number(a);
        a.SetOuterColor(0x12345678u);
        TBitmap32 copy = a;
        EXPECT_NE(copy.Bits(), a.Bits());
        EXPECT_EQ(copy.OuterColor(), 0x12345678u);
        EXPECT_EQ(copy.Pixel(side - 1, side), a.Pixel(side - 1, side));
        copy.SetPixel(0, 0, 0);
        EXPECT_EQ(a.Pixel(0, 0), 0xFF000001u);

        TBitmap32 assigned(3, 3);
        assigned = a;
        EXPECT_EQ(assigned.Width(), side);
        EXPECT_EQ(0, std::memcmp(assigned.Bits(), a.Bits(), size_t(side) * size_t(side + 1) * 4));
        const TBitmap32& same = assigned;
        // Self-assignment, through a reference, must not lose the pixels: for side 7 the last one
        // is still number 56, 0xFF000038.
        assigned = same;
        EXPECT_EQ(assigned.Pixel(side - 1, side), TColor32(0xFF000000u + TColor32(side * (side + 1))));

        // The address is noted before the move, to show that the storage itself changes hands and
        // no pixels are copied.
        const TColor32* storage = a.Bits();
        TBitmap32 moved = std::move(a);
        EXPECT_EQ(moved.Bits(), storage);
        EXPECT_TRUE(a.Empty());  // NOLINT: a moved-from bitmap is empty
        EXPECT_EQ(a.Bits(), nullptr);
        // A moved-from bitmap can be assigned to again and takes the same storage back.
        a = std::move(moved);
        EXPECT_EQ(a.Bits(), storage);
        EXPECT_EQ(a.Width(), side);
        EXPECT_TRUE(moved.Empty());
    }
}
