// Selection lists: keys, ordering rules, notifications and the stream records.

#include <gtest/gtest.h>

#include "geometry/selection_lists.h"

using namespace vellumite;

namespace {

template <typename List>
std::vector<typename List::TItem> ItemsOf(const List& l) {
    std::vector<typename List::TItem> out;
    for (int32_t i = 0; i < l.Count(); ++i) out.push_back(l[i]);
    return out;
}

// Flattens the list to (ElementIndex, PointIndex) pairs in list order, so one comparison checks
// both the content and the order.
std::vector<std::pair<int, int>> PointsOf(const TPointSelection& s) {
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < s.Count(); ++i) out.emplace_back(s[i].ElementIndex, s[i].PointIndex);
    return out;
}

using PP = std::vector<std::pair<int, int>>;

} // namespace

TEST(SelectionLists, AddToggleAndNotifications) {
    TElementSelection e;
    int added = 0, removed = 0;
    // Whatever is not snAdded counts as a removal, so the two counters together cover every
    // notification.
    e.OnNotify = [&](const TElementSelectionItem&, TSelectionNotification a) { (a == snAdded ? added : removed)++; };
    e.AddSelection(3);
    e.AddSelection(1);
    e.AddSelection(3);  // present: nothing, no notification
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(added, 2);
    // The list goes from {3, 1} to {1, 3}. Moving an item is reported as one removal and one
    // insertion, which takes added from 2 to 3 and removed from 0 to 1.
    e.AddFirstSelection(1);  // moves to the front: removal and insertion
    EXPECT_EQ(e[0].ElementIndex, 1);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(removed, 1);
    // 7 is absent, so the first toggle appends it and the second takes it out again, leaving {1,
    // 3}.
    e.ToggleSelection(7);
    e.ToggleSelection(7);
    EXPECT_EQ(e.Count(), 2);
    e.ToggleSelection(1);  // present: removed ...
    e.ToggleSelection(1);  // ... and appended at the end
    EXPECT_EQ(e[1].ElementIndex, 1);
    // The toggles above have already raised the counter, so only the difference tells what Clear
    // reports.
    const int before = removed;
    e.Clear();
    EXPECT_EQ(removed - before, 2);  // one notification per item
    TContourSelection c;
    int notes = 0;
    c.OnNotify = [&](const TContourSelectionItem&, TSelectionNotification) { ++notes; };
    c.AddSelection(4);
    c.AddSelection(5);
    c.AddFirstSelection(5);  // present: stays where it is, no notification
    EXPECT_EQ(c[1].ContourIndex, 5);
    EXPECT_EQ(notes, 2);
    // 9 is new, so it really goes to the front and gives {9, 4, 5}. The element list above also
    // moves an item that is already present, while the contour list leaves such an item in place.
    c.AddFirstSelection(9);
    EXPECT_EQ(c[0].ContourIndex, 9);
    EXPECT_TRUE(c.ContourSelectionExists(4));
    c.RemoveSelection(4);
    EXPECT_FALSE(c.ContourSelectionExists(4));
}

TEST(SelectionLists, PointRules) {
    TPointSelection p;
    for (auto [e, i] : PP{{2, 5}, {1, 3}, {2, 1}, {1, 7}}) p.AddSelection(e, i);
    TPointSelection other;
    other.AddSelection(2, 1);
    // The result is a position in p, not in other: (2, 1) was the third pair added, hence 2.
    EXPECT_EQ(p.FindFirst(other), 2);
    // Each element keeps its lowest point index: 3 out of {3, 7} for element 1 and 1 out of {5, 1}
    // for element 2. The result comes out in element order, although element 2 was added first.
    p.RestrictOnePerElement();
    EXPECT_EQ(PointsOf(p), (PP{{1, 3}, {2, 1}}));
    TPointSelection q;
    for (auto [e, i] : PP{{2, 4}, {2, 3}, {1, 9}}) q.AddSelection(e, i);
    // A new point at index 4 of element 2 pushes the selected point 4 up to 5. Point 3 lies before
    // it and stays, and (1, 9) stays because it belongs to another element.
    q.PointInserted(2, 4);
    EXPECT_EQ(PointsOf(q), (PP{{2, 5}, {2, 3}, {1, 9}}));
    // The pair is already present, so it moves to the front instead of being entered twice.
    q.AddFirstSelection(1, 9);
    EXPECT_EQ(PointsOf(q), (PP{{1, 9}, {2, 5}, {2, 3}}));
    q.SortByIndex();
    EXPECT_EQ(PointsOf(q), (PP{{1, 9}, {2, 3}, {2, 5}}));
    EXPECT_TRUE(q.PointSelectionExists(2, 3));
    q.ToggleSelection(2, 3);
    EXPECT_FALSE(q.PointSelectionExists(2, 3));
    TElementSelection e;
    TPointSelection pts;
    for (auto [el, i] : PP{{3, 1}, {1, 0}, {3, 4}}) pts.AddSelection(el, i);
    e.AddSelection(8);
    // The earlier selection of 8 is replaced. Element 3 occurs twice among the points but is taken
    // once, and the elements keep the order of their first appearance.
    e.FromPoints(pts);
    ASSERT_EQ(e.Count(), 2);
    EXPECT_EQ(e[0].ElementIndex, 3);
    EXPECT_EQ(e[1].ElementIndex, 1);
}

TEST(SelectionLists, Records) {
    TContourSelection c;
    c.SetContourSelectionMode(csmRotateAndSkew);
    c.AddSelection(3);
    c.AddSelection(1);
    TMemoryStream s;
    c.SaveToStream(s);
    // One mode byte, then the count 2 and the items 3 and 1 as little-endian 32-bit integers, in
    // list order and not sorted.
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("01020000000300000001000000"));
    TContourSelection copy;
    copy.Assign(c);
    EXPECT_EQ(copy.ContourSelectionMode(), csmRotateAndSkew);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[0].ContourIndex, 3);

    TPointSelection p;
    p.SetPointSelectionMode(psmResize);
    p.AddSelection(1, 2);
    TMemoryStream ps;
    p.SaveToStream(ps);
    EXPECT_EQ(ps.Bytes().toHex(), QByteArray("01010000000100000002000000"));

    TAnchorSelection a;
    a.AddSelection(5, true, -1);
    TMemoryStream as;
    a.SaveToStream(as);
    // There is no mode byte here: the count comes first, then per item a 32-bit 5, one byte for
    // the flag and a 32-bit -1.
    EXPECT_EQ(as.Bytes().toHex(), QByteArray("010000000500000001ffffffff"));
    QByteArray raw = as.Bytes();
    // Offset 8 is the flag of the first item, after four bytes of count and four of class index.
    raw[8] = char(9);  // any non-zero byte reads as true
    TMemoryStream in(raw);
    TAnchorSelection back;
    back.LoadFromStream(in);
    EXPECT_TRUE(back[0].Mark);

    TElementSelection e;
    e.AddSelection(4);
    TMemoryStream es;
    e.SaveToStream(es);
    EXPECT_EQ(es.Bytes().toHex(), QByteArray("0100000004000000"));
    // Loading appends in record order without checking duplicates.
    TMemoryStream dup;
    TStreamHelper h(dup);
    h.WriteInteger(2);
    h.WriteInteger(6);
    h.WriteInteger(6);
    // Writing leaves the position at the end, so the stream must be rewound before loading. The
    // list still holds 4 here; a count of 2 and not 3 shows that loading replaces the old content.
    dup.SetPosition(0);
    e.LoadFromStream(dup);
    EXPECT_EQ(e.Count(), 2);
}

TEST(SelectionLists, DamagedRecordsAreRefused) {
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteByte(0);
    h.WriteInteger(1000000000);  // far more items than bytes
    s.SetPosition(0);
    TPointSelection p;
    EXPECT_THROW(p.LoadFromStream(s), EReadError);
    TMemoryStream m;
    TStreamHelper hm(m);
    hm.WriteByte(9);  // no such mode
    hm.WriteInteger(0);
    m.SetPosition(0);
    TContourSelection c;
    EXPECT_THROW(c.LoadFromStream(m), EReadError);
    TMemoryStream n;
    TStreamHelper hn(n);
    // A negative count has to be refused as well, not taken as an empty list.
    hn.WriteInteger(-4);
    n.SetPosition(0);
    TElementSelection e;
    EXPECT_THROW(e.LoadFromStream(n), EReadError);
}

TEST(SelectionLists, EqualAnchorSelections) {
    TAnchorSelection a, b;
    a.AddSelection(2, true, 0);
    a.AddSelection(1, false, 3);
    b.AddSelection(1, false, 3);
    // The lists differ in length at this point. Once b has the second item they are equal,
    // although the items were added in the opposite order.
    EXPECT_FALSE(a.EqualAnchorSelection(b));
    b.AddSelection(2, true, 0);
    EXPECT_TRUE(a.EqualAnchorSelection(b));
    EXPECT_EQ(a[0].AnchorClassIndex, 1);  // both lists are left sorted
    TAnchorSelection c;
    c.AddSelection(1, true, 3);
    c.AddSelection(1, false, 3);
    // The two items differ only in Mark, so it alone decides the order, and false sorts before
    // true.
    c.SortByIndex();
    EXPECT_FALSE(c[0].Mark);
}

TEST(SelectionLists, RandomBytesNeverCrash) {
    uint32_t seed = 11;
    auto next = [&] {
        // The fixed seed and the wrapping unsigned arithmetic give the same bytes on every run.
        // The top eight bits are used because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (int n = 0; n < 300; ++n) {
        QByteArray bytes;
        const int size = int(next() % 40);
        // About a quarter of the bytes are arbitrary and the rest are 0 to 2, so that plausible
        // modes and small counts turn up as well as damaged ones.
        for (int k = 0; k < size; ++k) bytes.append(char(next() % 4 == 0 ? next() : next() % 3));
        // Each list reads the same bytes from a stream of its own. Only EStreamError is an
        // accepted outcome; an exception of another kind fails the test.
        auto attempt = [&](auto& list) {
            TMemoryStream in(bytes);
            try {
                list.LoadFromStream(in);
            } catch (const EStreamError&) {
            }
        };
        TElementSelection e;
        TContourSelection c;
        TPointSelection p;
        TAnchorSelection a;
        attempt(e);
        attempt(c);
        attempt(p);
        attempt(a);
        // A point takes two 32-bit integers, so the list can never hold more than one item per
        // eight bytes supplied, whether the load succeeded or not.
        EXPECT_LE(p.Count() * 8, bytes.size());
    }
}
