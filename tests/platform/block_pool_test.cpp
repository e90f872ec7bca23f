// The pool of fixed-size slots: slots of several blocks stay apart and keep what is
// written into them while others are freed and made again in any order, a block whose
// slots are all freed serves again, and threads may share the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/block_pool.h"

using namespace vellumite;

namespace {

// Small blocks, so that a few objects span several.
using TSmallPool = TBlockPool<20, 4, 3>;

void Fill(void* aSlot, int aValue) { std::memset(aSlot, aValue & 0xFF, 20); }

bool Holds(const void* aSlot, int aValue)
{
    const auto* p = static_cast<const unsigned char*>(aSlot);
    for (int i = 0; i < 20; ++i)
        if (p[i] != (aValue & 0xFF)) return false;
    return true;
}

} // namespace

TEST(BlockPool, SlotsStayApartWhateverTheOrderOfFreeing)
{
    // Which of ten slots (four blocks) are freed before as many are made again.
    const std::vector<std::vector<int>> freeings = {
        {0, 1, 2},                       // the first block whole
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},  // all of them, last first
        {1, 4, 7},                       // one of every block but the last
        {9},                             // the last block's only slot
    };
    for (const std::vector<int>& freed : freeings) {
        TSmallPool pool;
        std::vector<void*> slots(10);
        for (int i = 0; i < 10; ++i) Fill(slots[size_t(i)] = pool.Allocate(), i);
        for (int i : freed) {
            pool.Free(slots[size_t(i)]);
            slots[size_t(i)] = nullptr;
        }
        for (size_t i = 0; i < freed.size(); ++i) {
            void* slot = pool.Allocate();
            Fill(slot, 100 + int(i));
            slots.push_back(slot);
        }
        std::set<void*> distinct;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i]) continue;
            EXPECT_TRUE(distinct.insert(slots[i]).second);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(slots[i]) % 4, 0u);
            EXPECT_TRUE(Holds(slots[i], i < 10 ? int(i) : 100 + int(i) - 10)) << i;
        }
        for (void* slot : slots)
            if (slot) pool.Free(slot);
    }
}

TEST(BlockPool, ThreadsShareOnePool)
{
    TSmallPool pool;
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, &wrong, t] {
            std::vector<void*> mine;
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 7; ++i) Fill(mine.emplace_back(pool.Allocate()), t);
                for (void* slot : mine) wrong[size_t(t)] += !Holds(slot, t);
                for (void* slot : mine) pool.Free(slot);
                mine.clear();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
