/*
 * Checks the list templates and the enum set. Subclasses of TList count the notices sent through
 * Notify, so a test can compare both the items and the number of additions and removals reported.
 * The object list is checked for ownership, with items that count themselves, and for order. The
 * list holding its values in place is driven by random steps alongside one over std::vector, which
 * serves as the reference. The set is checked through its raw bits.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/enumset.h"
#include "platform/genericlist.h"
#include "platform/inline_values.h"

using namespace vellumite;

namespace {
class CountingList : public TList<int> {
public:
    int added = 0, removed = 0;

protected:
    void Notify(const int&, TCollectionNotification action) override {
        (action == TCollectionNotification::cnAdded ? added : removed)++;
    }
};

// The same list over values held in place (two of them) and over a std::vector, with
// the notices each sends.
template <typename Storage>
class CountingListOver : public TList<int, Storage> {
public:
    // Raw is made public below, so that the test can replace the storage directly, without
    // notices.
    int added = 0, removed = 0;
    using TList<int, Storage>::Raw;

protected:
    void Notify(const int&, TCollectionNotification action) override {
        (action == TCollectionNotification::cnAdded ? added : removed)++;
    }
};
using VectorList = CountingListOver<std::vector<int>>;
using InlineList = CountingListOver<TInlineValues<int, 2>>;

// ckFar has ordinal 15, the highest bit that a set stored in 16 bits can hold.
enum TColorKind : uint8_t { ckRed, ckGreen, ckBlue, ckFar = 15 };
} // namespace

TEST(GenericList, NotifiesEveryChange) {
    CountingList l;
    l.Add(3);
    l.Insert(0, 1);
    l.SetItem(1, 4);
    l.Delete(0);
    l.Add(5);
    l.Clear();
    // SetItem counts as one removal and one addition. Added are 3, 1, 4 and 5; removed are 3 by
    // SetItem, 1 by Delete, then 4 and 5 by Clear.
    EXPECT_EQ(l.added, 4);
    EXPECT_EQ(l.removed, 4);
    // The list is empty, so 0 is the only index at which Insert would be accepted.
    EXPECT_THROW(l.Insert(1, 0), EArgumentOutOfRangeException);
    EXPECT_THROW(l.Delete(0), EArgumentOutOfRangeException);
    l.Add(2);
    l.Add(1);
    // A positive result puts b first, so this sorts downwards, and the plain Sort below turns the
    // order round again.
    l.Sort([](const int& a, const int& b) { return b - a; });
    EXPECT_EQ(l[0], 2);
    l.Sort();
    EXPECT_EQ(l.First(), 1);
    EXPECT_EQ(l.IndexOf(2), 1);
    EXPECT_EQ(l.Remove(7), -1);
}

TEST(GenericList, ObjectListOwnsItsItems) {
    // The number of living items, raised by each constructor and lowered by each destructor. It is
    // held outside the list so it can be read after the list is gone.
    auto alive = std::make_shared<int>(0);
    struct Item {
        std::shared_ptr<int> counter;
        explicit Item(std::shared_ptr<int> c) : counter(std::move(c)) { ++*counter; }
        ~Item() { --*counter; }
    };
    {
        TObjectList<Item> list;
        list.Add(std::make_unique<Item>(alive));
        list.Add(std::make_unique<Item>(alive));
        Item* second = list[1];
        EXPECT_EQ(list.IndexOf(second), 1);
        EXPECT_EQ(*alive, 2);
        // Extract hands the item over instead of destroying it: the list's count falls to 1 while
        // both items stay alive.
        std::unique_ptr<Item> taken = list.Extract(0);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(*alive, 2);
        list.Delete(0);
        EXPECT_EQ(*alive, 1);
        EXPECT_THROW(list.Items(0), EArgumentOutOfRangeException);
        // Leaves one item in the list and one in taken, so the final 0 shows that both owners free
        // theirs.
        list.Add(std::make_unique<Item>(alive));
    }
    EXPECT_EQ(*alive, 0);
}

TEST(GenericList, ObjectListKeepsOrderAsItGrowsAndShrinks) {
    TObjectList<int> list;
    const auto values = [&list] {
        QString s;
        for (const auto& item : list) s += QString::number(*item);
        return s;
    };
    list.Add(std::make_unique<int>(2));
    list.Insert(0, std::make_unique<int>(0));  // beyond the slot held in place
    list.Insert(1, std::make_unique<int>(1));
    list.Add(std::make_unique<int>(3));
    // An index equal to the count is allowed and appends; the Insert at 4 further down fails
    // because only three items are left.
    list.Insert(4, std::make_unique<int>(4));
    EXPECT_EQ(values(), QStringLiteral("01234"));
    list.Delete(0);
    EXPECT_EQ(*list.Extract(3), 4);
    EXPECT_EQ(values(), QStringLiteral("123"));
    EXPECT_EQ(list.IndexOf(list[2]), 2);
    EXPECT_THROW(list.Insert(4, std::make_unique<int>(9)), EArgumentOutOfRangeException);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    list.Add(std::make_unique<int>(7));
    EXPECT_EQ(values(), QStringLiteral("7"));
}

TEST(GenericList, ValuesHeldInPlaceAnswerAsAVector) {
    // Every change a list offers, chosen at random, made to both lists; the items, the
    // notices and copies taken along the way (in place, on the heap, one into the other)
    // must agree after every step.
    VectorList expected;
    InlineList actual;
    const auto same = [](const VectorList& a, const InlineList& b) {
        return a.ToArray() == b.ToArray() && a.added == b.added && a.removed == b.removed;
    };
    InlineList copy;
    uint32_t seed = 12345;
    // Gives a number from 0 to n - 1. The higher bits are used because the low bits of such a
    // generator repeat after short cycles. The fixed seed makes a failing step repeatable.
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % n);
    };
    for (int step = 0; step < 2000; ++step) {
        const int32_t count = expected.Count();
        const int value = next(100);
        // Deleting, clearing and sorting are drawn only with more than six items, so the lists
        // outgrow the two places held inline, and Delete never calls next with 0.
        switch (next(count > 6 ? 9 : 6)) {
        case 0:
        case 1:
            expected.Add(value);
            actual.Add(value);
            break;
        case 2: {
            const int32_t at = next(count + 1);
            expected.Insert(at, value);
            actual.Insert(at, value);
            break;
        }
        case 3:
            if (count > 0) {  // an item of the list itself, inserted as the list grows
                const int32_t from = next(count);
                expected.Insert(0, expected[from]);
                actual.Insert(0, actual[from]);
                expected.Add(expected[0]);
                actual.Add(actual[0]);
            }
            break;
        case 4:
            if (count > 0) {
                const int32_t at = next(count);
                expected.SetItem(at, value);
                actual.SetItem(at, value);
            }
            break;
        case 5: {
            // A copy made now keeps these items whatever happens to the list later.
            const std::vector<int> before = actual.ToArray();
            InlineList taken(actual);
            copy = taken;
            // Changing taken must not reach copy, which would happen if the two shared a heap
            // block.
            taken.Add(value);
            EXPECT_EQ(copy.ToArray(), before);
            break;
        }
        case 6:
        case 7: {
            const int32_t at = next(count);
            expected.Delete(at);
            actual.Delete(at);
            break;
        }
        case 8:
            if (next(4) == 0) {
                expected.Clear();
                actual.Clear();
            } else {
                expected.Sort();
                actual.Sort();
            }
            break;
        }
        ASSERT_TRUE(same(expected, actual)) << "step " << step;
        if (step % 97 == 0) {  // the copy taken earlier, assigned back over the list
            std::vector<int> held = copy.ToArray();
            // Assigning the storage sends no notices on either side, so the two pairs of counters
            // must still agree.
            actual.Raw() = copy.Raw();
            expected.Raw().assign(held.begin(), held.end());
            ASSERT_TRUE(same(expected, actual)) << "step " << step;
        }
    }
    EXPECT_THROW(actual.Delete(actual.Count()), EArgumentOutOfRangeException);
}

TEST(EnumSet, BitsByOrdinal) {
    using TKinds = TEnumSet<TColorKind, uint16_t>;
    TKinds s{ckRed, ckBlue};
    EXPECT_EQ(s.Raw(), 0b101);
    EXPECT_TRUE(s.Contains(ckBlue));
    EXPECT_FALSE(s.Contains(ckGreen));
    s += ckFar;
    EXPECT_EQ(s.Raw(), 0x8005);
    s -= ckRed;
    // s is 0x8004 here, bits 15 and 2; the product keeps what both sets hold, bit 2.
    EXPECT_EQ((s * TKinds{ckBlue}).Raw(), 0b100);
    EXPECT_EQ((s - TKinds{ckBlue}).Raw(), 0x8000);
    EXPECT_TRUE(TKinds{ckBlue}.SubsetOf(s));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(TKinds::FromRaw(0x8005), (TKinds{ckRed, ckBlue, ckFar}));
    EXPECT_TRUE(TKinds().Empty());
}
