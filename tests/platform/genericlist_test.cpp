#include <gtest/gtest.h>

#include <memory>

#include "platform/enumset.h"
#include "platform/genericlist.h"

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
    EXPECT_EQ(l.added, 4);
    EXPECT_EQ(l.removed, 4);
    EXPECT_THROW(l.Insert(1, 0), EArgumentOutOfRangeException);
    EXPECT_THROW(l.Delete(0), EArgumentOutOfRangeException);
    l.Add(2);
    l.Add(1);
    l.Sort([](const int& a, const int& b) { return b - a; });
    EXPECT_EQ(l[0], 2);
    l.Sort();
    EXPECT_EQ(l.First(), 1);
    EXPECT_EQ(l.IndexOf(2), 1);
    EXPECT_EQ(l.Remove(7), -1);
}

TEST(GenericList, ObjectListOwnsItsItems) {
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
        std::unique_ptr<Item> taken = list.Extract(0);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(*alive, 2);
        list.Delete(0);
        EXPECT_EQ(*alive, 1);
        EXPECT_THROW(list.Items(0), EArgumentOutOfRangeException);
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

TEST(EnumSet, BitsByOrdinal) {
    using TKinds = TEnumSet<TColorKind, uint16_t>;
    TKinds s{ckRed, ckBlue};
    EXPECT_EQ(s.Raw(), 0b101);
    EXPECT_TRUE(s.Contains(ckBlue));
    EXPECT_FALSE(s.Contains(ckGreen));
    s += ckFar;
    EXPECT_EQ(s.Raw(), 0x8005);
    s -= ckRed;
    EXPECT_EQ((s * TKinds{ckBlue}).Raw(), 0b100);
    EXPECT_EQ((s - TKinds{ckBlue}).Raw(), 0x8000);
    EXPECT_TRUE(TKinds{ckBlue}.SubsetOf(s));
    EXPECT_EQ(TKinds::FromRaw(0x8005), (TKinds{ckRed, ckBlue, ckFar}));
    EXPECT_TRUE(TKinds().Empty());
}
