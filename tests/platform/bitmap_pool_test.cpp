// The pool of canvas bitmaps: exact sizes come back, a full pool resizes its least
// recently used free bitmap, a seventeenth bitmap is made when all sixteen are lent
// and trimmed by a later search, and a bitmap from elsewhere is ignored.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/bitmap_pool.h"

using namespace vellumite;

TEST(BitmapPool, LendsTheExactSizeAndGetsItBack)
{
    TBitmapPool pool;
    EXPECT_EQ(pool.MaxPoolSize(), 16);
    TCanvasBitmap* a = pool.LockBitmapBySize(30, 20);
    TCanvasBitmap* b = pool.LockBitmapBySize(30, 20);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->Width(), 30);
    EXPECT_EQ(a->Height(), 20);
    TCanvasBitmap* other = pool.LockBitmapBySize(20, 30);  // a transposed size is not the same size
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    pool.UnlockBitmap(a);
    EXPECT_FALSE(pool.IsLocked(a));
    EXPECT_EQ(pool.LockBitmapBySize(30, 20), a);
    EXPECT_TRUE(pool.IsLocked(a));
    EXPECT_EQ(pool.Count(), 3);
}

TEST(BitmapPool, AFullPoolResizesItsLeastRecentlyUsedFreeBitmap)
{
    TBitmapPool pool;
    std::vector<TCanvasBitmap*> lent;
    for (int i = 0; i < 16; ++i) lent.push_back(pool.LockBitmapBySize(10 + i, 10));
    // Returned in another order than lent: recency is the order of lending.
    for (int i = 15; i >= 0; --i) pool.UnlockBitmap(lent[size_t(i)]);
    pool.UnlockBitmap(lent[0]);
    // Lending 11 x 10 again makes it the most recent; the oldest free one is now 10 x 10.
    EXPECT_EQ(pool.LockBitmapBySize(11, 10), lent[1]);
    pool.UnlockBitmap(lent[1]);
    TCanvasBitmap* resized = pool.LockBitmapBySize(50, 60);
    EXPECT_EQ(resized, lent[0]);
    EXPECT_EQ(resized->Width(), 50);
    EXPECT_EQ(resized->Height(), 60);
    EXPECT_EQ(pool.Count(), 16);
    // The next oldest is 12 x 10: lent[1] was lent after it.
    EXPECT_EQ(pool.LockBitmapBySize(70, 70), lent[2]);
    EXPECT_EQ(pool.Count(), 16);
}

TEST(BitmapPool, BelowItsSizeThePoolMakesNewBitmapsRatherThanResizing)
{
    TBitmapPool pool;
    TCanvasBitmap* a = pool.LockBitmapBySize(10, 10);
    pool.UnlockBitmap(a);
    TCanvasBitmap* b = pool.LockBitmapBySize(20, 20);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Width(), 10);
    EXPECT_EQ(pool.Count(), 2);
}

TEST(BitmapPool, ASeventeenthWhenAllAreLentTrimmedByTheNextSearch)
{
    TBitmapPool pool;
    std::vector<TCanvasBitmap*> lent;
    for (int i = 0; i < 16; ++i) lent.push_back(pool.LockBitmapBySize(8, 8));
    std::set<TCanvasBitmap*> distinct(lent.begin(), lent.end());
    EXPECT_EQ(distinct.size(), 16u);
    TCanvasBitmap* extra = pool.LockBitmapBySize(8, 8);
    EXPECT_EQ(distinct.count(extra), 0u);
    EXPECT_EQ(pool.Count(), 17);
    // Three come back (the three lent first, now at the back of the list).
    for (int i = 0; i < 3; ++i) pool.UnlockBitmap(lent[size_t(i)]);
    // The search drops free bitmaps from the back until fewer than sixteen are left;
    // none of the right size is free then, so a new one is made.
    TCanvasBitmap* next = pool.LockBitmapBySize(9, 9);
    EXPECT_EQ(pool.Count(), 16);
    EXPECT_TRUE(pool.IsLocked(next));
    EXPECT_EQ(next->Width(), 9);
    for (int i = 3; i < 16; ++i) EXPECT_TRUE(pool.IsLocked(lent[size_t(i)])) << i;
}

TEST(BitmapPool, AnUnknownBitmapIsIgnored)
{
    TBitmapPool pool;
    TCanvasBitmap* a = pool.LockBitmapBySize(5, 5);
    TCanvasBitmap foreign(5, 5);
    pool.UnlockBitmap(&foreign);
    pool.UnlockBitmap(nullptr);
    EXPECT_TRUE(pool.IsLocked(a));
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_NE(pool.LockBitmapBySize(5, 5), a);
}

TEST(BitmapPool, PoolObjectsLockOnlyTheirOwnBitmap)
{
    TBitmapPoolObject object(3, 4);
    EXPECT_TRUE(object.Available());
    EXPECT_TRUE(object.HasSize(3, 4));
    EXPECT_FALSE(object.HasSize(4, 3));
    TCanvasBitmap* bitmap = object.LockBitmap();
    EXPECT_TRUE(object.Locked());
    EXPECT_FALSE(object.Available());
    TCanvasBitmap foreign(3, 4);
    EXPECT_FALSE(object.UnlockBitmap(&foreign));
    EXPECT_TRUE(object.Locked());
    EXPECT_TRUE(object.UnlockBitmap(bitmap));
    EXPECT_TRUE(object.Available());
    object.SetFlush(true);
    EXPECT_FALSE(object.Available());
}

TEST(BitmapPool, GuardReturnsTheBitmap)
{
    TBitmapPool pool;
    TCanvasBitmap* seen = nullptr;
    {
        TPooledBitmap pooled(pool, 7, 7);
        seen = &*pooled;
        EXPECT_TRUE(pool.IsLocked(seen));
    }
    EXPECT_FALSE(pool.IsLocked(seen));
}
