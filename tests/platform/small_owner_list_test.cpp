// The owning list that holds its first item in place: a run of pushes, insertions and
// erasures, across the move from the item in place to the heap array and back to one
// item, keeps the items in order, frees each once, and clear() frees them first to last.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/small_owner_list.h"

using namespace vellumite;

namespace {

// An item that writes its value into a log when it is freed.
struct TLogged {
    TLogged(int aValue, std::vector<int>& aFreed) : Value(aValue), Freed(aFreed) {}
    ~TLogged() { Freed.push_back(Value); }
    int Value;
    std::vector<int>& Freed;
};

std::vector<int> Values(const TSmallOwnerList<TLogged>& aList)
{
    std::vector<int> result;
    for (const auto& item : aList) result.push_back(item->Value);
    return result;
}

TEST(SmallOwnerList, KeepsOrderAndFreesEachItemOnce)
{
    std::vector<int> freed;
    TSmallOwnerList<TLogged> list;
    const auto make = [&](int aValue) { return std::make_unique<TLogged>(aValue, freed); };
    EXPECT_TRUE(list.empty());

    // Each step, and the values the list holds after it.
    struct TStep {
        const char* What;
        std::function<void()> Do;
        std::vector<int> After;
    };
    const std::vector<TStep> steps = {
        {"first push, in place", [&] { list.push_back(make(1)); }, {1}},
        {"insert in front, to the heap", [&] { list.insert(list.begin(), make(0)); }, {0, 1}},
        {"push past the capacity", [&] { list.push_back(make(3)); }, {0, 1, 3}},
        {"insert in the middle", [&] { list.insert(list.begin() + 2, make(2)); }, {0, 1, 2, 3}},
        {"erase the front", [&] { list.erase(list.begin()); }, {1, 2, 3}},
        {"erase the middle", [&] { list.erase(list.begin() + 1); }, {1, 3}},
        {"pop the back", [&] { list.pop_back(); }, {1}},
        {"reserve keeps the items", [&] { list.reserve(9); }, {1}},
        {"insert at the end", [&] { list.insert(list.end(), make(4)); }, {1, 4}},
    };
    for (const TStep& step : steps) {
        step.Do();
        EXPECT_EQ(Values(list), step.After) << step.What;
        EXPECT_EQ(list.size(), step.After.size()) << step.What;
        EXPECT_EQ(list.back()->Value, step.After.back()) << step.What;
    }
    EXPECT_EQ(freed, (std::vector<int>{0, 2, 3}));

    // An item moved out before its slot is erased is not freed by the list.
    std::unique_ptr<TLogged> taken = std::move(list[0]);
    list.erase(list.begin());
    EXPECT_EQ(Values(list), (std::vector<int>{4}));
    EXPECT_EQ(freed, (std::vector<int>{0, 2, 3}));

    list.push_back(make(5));
    list.push_back(make(6));
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->Value > b->Value; });
    EXPECT_EQ(Values(list), (std::vector<int>{6, 5, 4}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(freed, (std::vector<int>{0, 2, 3, 6, 5, 4}));
    taken.reset();
    EXPECT_EQ(freed.back(), 1);
}

} // namespace
