/*
 * Checks a copy-on-write array: copies read one buffer until one of them is written, edits give
 * what a std::vector gives, and copies of one buffer can be changed on two threads. Sharing is
 * tested directly through SharesWith and IsShared, and indirectly by changing one array and
 * reading the other. Non-const access counts as a write, so values are read through const
 * references where the sharing has to survive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/shared_array.h"

using namespace vellumite;

namespace {

struct TPoint {
    double X = 0, Y = 0;
    uint8_t Flag = 0;
};

// The const parameter selects the const iterators, so looking at the values does not detach the
// array.
std::vector<int> Values(const TSharedArray<int>& a) { return {a.begin(), a.end()}; }

} // namespace

// Copies read one buffer; the first write through either side gives that side its own,
// and the other keeps the values it had.
TEST(SharedArray, CopiesShareUntilOneSideWrites) {
    TSharedArray<int> a;
    for (int i = 0; i < 5; ++i) a.push_back(i);
    TSharedArray<int> b = a;
    EXPECT_TRUE(b.SharesWith(a));
    const TSharedArray<int>& constB = b;
    EXPECT_EQ(constB[2], 2);
    EXPECT_TRUE(b.SharesWith(a)) << "reading through const access copies nothing";

    b[2] = 20;
    EXPECT_FALSE(b.SharesWith(a));
    // When b took a buffer of its own it also gave up its hold on the old one, so a is now the
    // sole owner.
    EXPECT_FALSE(a.IsShared());
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(b), (std::vector<int>{0, 1, 20, 3, 4}));

    // Every kind of change detaches, from either side.
    const std::vector<int> before = Values(a);
    const auto changes = std::vector<std::function<void(TSharedArray<int>&)>>{
        [](TSharedArray<int>& x) { x.push_back(9); },
        [](TSharedArray<int>& x) { x.insert(x.begin() + 1, 7); },
        [](TSharedArray<int>& x) { x.erase(x.begin() + 1, x.begin() + 3); },
        [](TSharedArray<int>& x) { x.erase(x.begin()); },
        [](TSharedArray<int>& x) { x.clear(); },
        [](TSharedArray<int>& x) { x.resize(2); },
        [](TSharedArray<int>& x) { x.reserve(100); },
        [](TSharedArray<int>& x) { std::reverse(x.begin(), x.end()); },
        [](TSharedArray<int>& x) { x.back() = -1; },
    };
    // Each change runs twice, once on the copy and once on the original, because either side may
    // be the one that has to detach.
    for (size_t i = 0; i < changes.size(); ++i) {
        TSharedArray<int> copy = a;
        changes[i](copy);
        EXPECT_EQ(Values(a), before) << "change " << i << " reached the original";
        TSharedArray<int> other = a;
        changes[i](a);
        EXPECT_EQ(Values(other), before) << "change " << i << " of the original reached the copy";
        // Undoes the change to a, so the next round starts from the same values.
        a = other;
    }
}

// The edits give what std::vector gives.
TEST(SharedArray, EditsMatchAVector) {
    TSharedArray<TPoint> a;
    std::vector<TPoint> v;
    auto same = [&] {
        ASSERT_EQ(a.size(), v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(a[i].X, v[i].X);
            EXPECT_EQ(a[i].Flag, v[i].Flag);
        }
    };
    for (int i = 0; i < 40; ++i) {
        a.emplace_back(TPoint{double(i), 0, uint8_t(i)});
        v.push_back(TPoint{double(i), 0, uint8_t(i)});
    }
    same();
    // The argument refers into the buffer that the insertion shifts or replaces, so the value must
    // be secured before anything moves.
    a.insert(a.begin() + 3, a[10]);  // a value of the array itself
    v.insert(v.begin() + 3, TPoint(v[10]));
    same();
    const std::vector<TPoint> more{{100, 1, 1}, {101, 1, 2}};
    a.insert(a.end(), more.begin(), more.end());
    v.insert(v.end(), more.begin(), more.end());
    // An empty range must change nothing, which is why the vector has no matching line.
    a.insert(a.begin(), more.begin(), more.begin());
    same();
    a.erase(a.begin() + 5, a.begin() + 12);
    v.erase(v.begin() + 5, v.begin() + 12);
    a.erase(a.begin() + 2, a.begin() + 2);
    same();
    // The array holds 43 - 7 = 36 items here, so this adds 14, which must start from the default
    // values.
    a.resize(50);
    v.resize(50);
    same();
    EXPECT_EQ(a.back().X, 0);
    EXPECT_THROW(a.at(50), std::out_of_range);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
    TSharedArray<TPoint> none;
    EXPECT_EQ(none.begin(), none.end());
    none.erase(none.begin(), none.end());
    none.insert(none.end(), more.begin(), more.begin());
    EXPECT_TRUE(none.empty());
}

// Two threads, each changing its own copy of one shared buffer, each see only their own
// changes, and the buffer is freed once (the sanitizer build checks the rest).
TEST(SharedArray, CopiesChangeOnTwoThreads) {
    TSharedArray<int> source;
    for (int i = 0; i < 1000; ++i) source.push_back(i);
    std::vector<TSharedArray<int>> left(200, source), right(200, source);
    // Drops the original handle, so the 400 copies alone keep the buffer alive and a worker thread
    // releases it.
    source = TSharedArray<int>();
    auto work = [](std::vector<TSharedArray<int>>& copies, int add) {
        for (TSharedArray<int>& c : copies)
            for (int& x : c) x += add;
    };
    // std::thread copies its arguments; without std::ref the workers would change copies of the
    // vectors.
    std::thread t1(work, std::ref(left), 1), t2(work, std::ref(right), 2);
    t1.join();
    t2.join();
    // The numbers 0 to 999 add up to 499500, and adding 1 to each of the 1000 items gives 1000
    // more. A change leaking over from the other thread would alter the sum.
    for (const auto& c : left) EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), 499500 + 1000);
    for (const auto& c : right) EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), 499500 + 2000);
}
