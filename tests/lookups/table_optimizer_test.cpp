// The table optimizer: shared nodes, containment in the table placed last, tail overlap,
// offsets counted from a subtable and checked against their width, measuring.

#include <gtest/gtest.h>

#include <random>

#include "designspace/variation_metrics.h"
#include "layout/class_definitions.h"
#include "lookups/gpos_anchor_tables.h"
#include "lookups/table_optimizer.h"
#include "lookups/coverage_table.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

TOpenTypeCoverageTable Coverage(std::initializer_list<int> ids) {
    TOpenTypeCoverageTable c;
    for (int id : ids) c.Add(static_cast<uint16_t>(id));
    return c;
}

void U16(TStream& s, uint32_t v) {
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    s.WriteBuffer(b, 2);
}

QByteArray Bytes(TMemoryStream& s) { return QByteArray(reinterpret_cast<const char*>(s.Memory()), s.Size()); }

uint16_t At16(const QByteArray& b, int at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }

} // namespace

TEST(TableOptimizer, EqualTablesAreStoredOnce) {
    // Two subtables, each a format word and one Coverage offset, queue equal coverages.
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    const TOpenTypeCoverageTable coverage = Coverage({5, 6, 7, 10});
    for (int subtable = 0; subtable < 2; ++subtable) {
        optimizer.SetSubOffset(dest.Position());
        U16(dest, 1);
        const uint32_t placeholder = optimizer.OptStoreCoverage(dest, dest.Position(), ofuint16, coverage);
        EXPECT_EQ(placeholder, 0x7337u);
        U16(dest, placeholder);
    }
    optimizer.ProcessAll(dest);
    const QByteArray b = Bytes(dest);
    // 8 bytes of subtables, one 12-byte coverage.
    ASSERT_EQ(b.size(), 8 + 12);
    EXPECT_EQ(ToHex(b.mid(8)), "000100040005000600070" "00a");
    EXPECT_EQ(At16(b, 2), 8);      // from the first subtable at 0
    EXPECT_EQ(At16(b, 6), 8 - 4);  // from the second subtable at 4
    EXPECT_EQ(dest.Position(), dest.Size());
}

TEST(TableOptimizer, TablesInsideTheLastOneAndTailOverlaps) {
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    // Three offsets from the table start. The largest goes first; a table equal to a
    // piece of it points into it; a table whose head equals its tail overlaps it.
    const QByteArray big = QByteArray::fromHex("0001 0002 0003 0004 0005");
    const QByteArray inside = QByteArray::fromHex("0003 0004");
    const QByteArray tail = QByteArray::fromHex("0004 0005 0006");
    for (const QByteArray& table : {inside, tail, big}) U16(dest, optimizer.OptStoreTable(dest, dest.Position(), ofuint16, table));
    optimizer.ProcessAll(dest);
    const QByteArray b = Bytes(dest);
    EXPECT_EQ(ToHex(b.mid(6)), "0001000200030004000500" "06");
    EXPECT_EQ(At16(b, 4), 6);   // big
    EXPECT_EQ(At16(b, 0), 10);  // inside big
    EXPECT_EQ(At16(b, 2), 12);  // overlapping big's last four bytes
}

TEST(TableOptimizer, TheLargestOverlapWinsThenTheLargerTable) {
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    const QByteArray first = QByteArray::fromHex("aa bb cc dd ee ff 11 22");
    const QByteArray oneByte = QByteArray::fromHex("22 33");
    const QByteArray twoBytes = QByteArray::fromHex("11 22 44");
    const QByteArray none = QByteArray::fromHex("55 66 77");
    for (const QByteArray& table : {none, oneByte, twoBytes, first})
        U16(dest, optimizer.OptStoreTable(dest, dest.Position(), ofuint16, table));
    optimizer.ProcessAll(dest);
    const QByteArray b = Bytes(dest);
    // first (largest) at 8; twoBytes overlaps 2 and wins over oneByte (1); then none,
    // which beats oneByte (neither overlaps) by size; then oneByte.
    EXPECT_EQ(ToHex(b.mid(8)), "aabbccddeeff1122" "44" "556677" "2233");
    EXPECT_EQ(At16(b, 6), 8);
    EXPECT_EQ(At16(b, 4), 14);
    EXPECT_EQ(At16(b, 0), 17);
    EXPECT_EQ(At16(b, 2), 20);
}

namespace {

// The placement rules tried the slow way, table by table and length by length: each round
// every waiting table is looked for in the bytes placed last (the first place where it lies
// whole takes it) or else measured by how much of its head meets their end; the longest
// overlap is written next, then the larger table, then the one queued first. Answers each
// table's place and the bytes written from aStart on.
std::pair<std::vector<int64_t>, QByteArray> SlowPlacement(int64_t aStart, const std::vector<QByteArray>& aTables) {
    std::vector<int64_t> places(aTables.size(), -1);
    QByteArray out;
    int64_t window = 0;
    for (;;) {
        int best = -1;
        int64_t bestOverlap = -1;
        for (size_t i = 0; i < aTables.size(); ++i) {
            if (places[i] >= 0) continue;
            const QByteArray& t = aTables[i];
            int64_t overlap = 0;
            for (int64_t k = window; k >= 1; --k) {
                const int64_t n = std::min<int64_t>(k, t.size());
                if (out.mid(out.size() - k, n) != t.left(n)) continue;
                if (k >= t.size()) {
                    places[i] = aStart + out.size() - k;
                    overlap = -1;
                } else {
                    overlap = k;
                }
                break;
            }
            if (overlap < 0) continue;
            if (overlap > bestOverlap || (overlap == bestOverlap && t.size() > aTables[best].size())) {
                best = static_cast<int>(i);
                bestOverlap = overlap;
            }
        }
        if (best < 0) return {places, out};
        places[best] = aStart + out.size() - bestOverlap;
        out = out.left(out.size() - bestOverlap) + aTables[best];
        window = aTables[best].size();
    }
}

} // namespace

// Tables of few distinct bytes, pieces and copies of one another, short and longer than
// the prefixes the optimizer looks them up by: the optimizer places them as the rules say.
TEST(TableOptimizer, PlacesAsTheRulesSayOnRandomTables) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        std::vector<QByteArray> tables;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            QByteArray t;
            const unsigned kind = random() % 8;
            if (kind == 0 && !tables.empty()) {
                t = tables[random() % tables.size()];
            } else if (kind == 1 && !tables.empty()) {
                const QByteArray& from = tables[random() % tables.size()];
                const int at = from.isEmpty() ? 0 : static_cast<int>(random() % from.size());
                t = from.mid(at, 1 + static_cast<int>(random() % 30));
            } else {
                const int length = random() % 50 == 0 ? 0 : 1 + static_cast<int>(random() % (kind == 2 ? 60 : 24));
                for (int k = 0; k < length; ++k) t += char(random() % (round % 3 == 0 ? 2 : 4));
            }
            tables.push_back(t);
        }
        TMemoryStream dest;
        TTableOptimizer optimizer(&dest, 0);
        for (const QByteArray& t : tables) {
            const uint32_t placeholder = optimizer.OptStoreTable(dest, dest.Position(), ofuint32, t);
            const uint8_t b[4] = {uint8_t(placeholder >> 24), uint8_t(placeholder >> 16), uint8_t(placeholder >> 8),
                                  uint8_t(placeholder)};
            dest.WriteBuffer(b, 4);
        }
        optimizer.ProcessAll(dest);
        const QByteArray b = Bytes(dest);
        const int64_t start = 4 * static_cast<int64_t>(tables.size());
        const auto [places, bytes] = SlowPlacement(start, tables);
        ASSERT_EQ(ToHex(b.mid(start)), ToHex(bytes)) << "round " << round;
        for (size_t i = 0; i < tables.size(); ++i) {
            const int64_t place = int64_t(At16(b, 4 * int(i))) << 16 | At16(b, 4 * int(i) + 2);
            ASSERT_EQ(place, places[i]) << "round " << round << ", table " << i;
        }
    }
}

TEST(TableOptimizer, OffsetBoundsNameTheNodeKind) {
    for (const auto& [gap, ok] : {std::pair{65535 - 2, true}, {65536 - 2, false}}) {
        TMemoryStream dest;
        TTableOptimizer optimizer(&dest, 0);
        U16(dest, optimizer.OptStoreTable(dest, 0, ofuint16, QByteArray::fromHex("0102")));
        const QByteArray filler(gap, '\0');
        dest.WriteBuffer(filler.constData(), filler.size());
        if (ok) {
            optimizer.ProcessAll(dest);
            EXPECT_EQ(At16(Bytes(dest), 0), 65535);
            continue;
        }
        try {
            optimizer.ProcessAll(dest);
            FAIL() << "no exception";
        } catch (const TableOptimizerOffsetException& e) {
            EXPECT_EQ(e.Message(), "TTableOptimizerBase Offset out of ofuint16 bounds (65536)!");
        }
    }
    // A 32-bit field takes it; an offset before its subtable is negative in either width.
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    dest.WriteBuffer(QByteArray(70000, '\0').constData(), 70000);
    dest.SetPosition(0);
    const uint32_t p = optimizer.OptStoreTable(dest, 0, ofuint32, QByteArray::fromHex("0102"));
    EXPECT_EQ(p, 0x19730810u);
    optimizer.ProcessAll(dest);
    EXPECT_EQ(ToHex(Bytes(dest).left(4)), "00011170");
    TMemoryStream back;
    TTableOptimizer negative(&back, 0);
    negative.SetSubOffset(100);
    U16(back, negative.OptStoreTable(back, 0, ofuint16, QByteArray::fromHex("01")));
    EXPECT_THROW(negative.ProcessAll(back), TableOptimizerOffsetException);
}

TEST(TableOptimizer, MeasuringAndStreams) {
    TTableOptimizer empty;
    EXPECT_EQ(empty.StreamSize(), 0);

    TMemoryStream any;
    TTableOptimizer measuring;
    U16(any, measuring.OptStoreTable(any, 0, ofuint16, QByteArray::fromHex("00010002")));
    U16(any, measuring.OptStoreTable(any, 2, ofuint16, QByteArray::fromHex("00010002")));
    U16(any, measuring.OptStoreTable(any, 4, ofuint16, QByteArray::fromHex("0002000300")));
    // The largest first; the first table overlaps its last byte, the second lies inside it.
    EXPECT_EQ(measuring.StreamSize(), 5 + 3);
    // The placeholders stay where they were written.
    EXPECT_EQ(ToHex(Bytes(any)), "733773377337");

    TMemoryStream dest, other;
    TTableOptimizer optimizer(&dest, 0);
    try {
        optimizer.OptStoreTable(other, 0, ofuint16, QByteArray("x"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TTableOptimizer.CheckStream Mismatch!");
    }
    // The instant forms write a 16-bit placeholder at the position.
    TOTClassDef classes;
    classes.AddSingle(1, 7);
    optimizer.OptStoreInstantClassDefinition(dest, classes);
    optimizer.OptStoreInstantCoverage(dest, Coverage({7}));
    EXPECT_EQ(ToHex(Bytes(dest)), "73377337");
    optimizer.ProcessAll(dest);
    const QByteArray b = Bytes(dest);
    // The coverage's head overlaps the class definition's last four bytes.
    EXPECT_EQ(ToHex(b.mid(4)), "0001000700010001" "0007");
    EXPECT_EQ(At16(b, 0), 4);
    EXPECT_EQ(At16(b, 2), 8);
    optimizer.ClearFull();
    EXPECT_EQ(optimizer.PendingCount(), 0);
}

namespace {

// A node of two offsets, as a rule set that points at two tables.
class TPairNode : public TTableOptimizerRefs {
public:
    const char* ClassName() const override { return "TPairNode"; }
};

} // namespace

TEST(TableOptimizer, EqualRecursiveNodesShareAndGiveUpTheirChildren) {
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    std::vector<TTableOptimizerRefs*> nodes;
    for (int i = 0; i < 3; ++i) {
        auto node = std::make_unique<TPairNode>();
        // The third node's second child differs.
        node->fBaseRefs.push_back(optimizer.QueueChild(std::make_unique<TTableOptimizerBase>(), ofuint16));
        node->fBaseRefs.back()->fStream = QByteArray::fromHex("0001 00aa");
        node->fBaseRefs.push_back(optimizer.QueueChild(std::make_unique<TTableOptimizerBase>(), ofuint16));
        node->fBaseRefs.back()->fStream = QByteArray::fromHex(i < 2 ? "0002 00bb" : "0002 00cc");
        TTableOptimizerRefs* same = optimizer.FindSame(*node) ? static_cast<TTableOptimizerRefs*>(optimizer.FindSame(*node)) : nullptr;
        auto* queued = static_cast<TTableOptimizerRefs*>(optimizer.Queue(dest, dest.Position(), ofuint16, std::move(node)));
        if (same) {
            for (TTableOptimizerBase* child : queued->fBaseRefs) optimizer.Remove(child);
            queued->fBaseRefs.clear();
            queued->SetUse(same);
        }
        nodes.push_back(queued);
        U16(dest, TTableOptimizer::Placeholder(ofuint16));
    }
    EXPECT_EQ(nodes[1]->fUse, nodes[0]);
    EXPECT_EQ(nodes[2]->fUse, nullptr);
    optimizer.ProcessAll(dest);
    const QByteArray b = Bytes(dest);
    // Two pair nodes (6 bytes each) from 6 on; the children after them, the equal first
    // children stored once.
    EXPECT_EQ(At16(b, 0), 6);
    EXPECT_EQ(At16(b, 2), 6);
    EXPECT_EQ(At16(b, 4), 12);
    EXPECT_EQ(At16(b, 6), 2);
    const int first = 6 + At16(b, 8), second = 6 + At16(b, 10);
    const int third = 12 + At16(b, 14), fourth = 12 + At16(b, 16);
    EXPECT_EQ(ToHex(b.mid(first, 4)), "000100aa");
    EXPECT_EQ(ToHex(b.mid(second, 4)), "000200bb");
    EXPECT_EQ(third, first);
    EXPECT_EQ(ToHex(b.mid(fourth, 4)), "000200cc");
    EXPECT_EQ(b.size(), 18 + 12);
}

TEST(TableOptimizer, VariationIndexTables) {
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    TVarValueRecord a, b, c;
    a.deltaSetOuterIndex = b.deltaSetOuterIndex = 1;
    a.deltaSetInnerIndex = b.deltaSetInnerIndex = 7;
    c.deltaSetInnerIndex = 2;
    for (const TVarValueRecord* r : {&a, &b, &c})
        U16(dest, optimizer.OptStoreVariationIndex(dest, dest.Position(), ofuint16, *r));
    optimizer.ProcessAll(dest);
    const QByteArray bytes = Bytes(dest);
    // The second table shares the first; the third overlaps the first one's last zero byte.
    EXPECT_EQ(bytes.size(), 6 + 6 + 5);
    EXPECT_EQ(At16(bytes, 0), At16(bytes, 2));
    EXPECT_EQ(ToHex(bytes.mid(At16(bytes, 0), 6)), "000100078000");
    EXPECT_EQ(ToHex(bytes.mid(At16(bytes, 4), 6)), "000000028000");
}

// An optimizer's plain work, placed once and handed over, is placed again by another one
// at a shifted place exactly as if it had been queued there; a queue with a table of
// offsets is not handed over.
TEST(TableOptimizer, PlainQueueHandedOverPlacesAsQueuedThere) {
    const auto write = [](TStream& aStream, TTableOptimizer& aOptimizer, int64_t aStart) {
        aStream.SetPosition(aStart);
        aOptimizer.SetSubOffset(aStart);
        U16(aStream, 1);
        U16(aStream, aOptimizer.OptStoreTable(aStream, aStart + 2, ofuint16, QByteArray::fromHex("00010002")));
        U16(aStream, aOptimizer.OptStoreTable(aStream, aStart + 4, ofuint16, QByteArray::fromHex("0002000300")));
    };
    TMemoryStream direct;
    U16(direct, 0xFFFF);
    TTableOptimizer there(&direct, 0);
    write(direct, there, 2);
    there.ProcessAll(direct);

    TMemoryStream first;
    TTableOptimizer here(&first, 0);
    write(first, here, 0);
    here.ProcessAll(first);
    std::vector<std::unique_ptr<TTableOptimizerBase>> nodes;
    ASSERT_TRUE(here.TakePlainQueue(nodes));
    ASSERT_EQ(nodes.size(), 2u);
    TMemoryStream moved;
    U16(moved, 0xFFFF);
    TTableOptimizer other(&moved, 0);
    moved.WriteBuffer(first.Memory(), 6);
    for (auto& node : nodes) other.Adopt(std::move(node), 2);
    other.ProcessAll(moved);
    EXPECT_EQ(ToHex(Bytes(moved)), ToHex(Bytes(direct)));

    TMemoryStream withRefs;
    TTableOptimizer refs(&withRefs, 0);
    auto node = std::make_unique<TTableOptimizerRefs>();
    node->fBaseRefs.push_back(refs.QueueChild(std::make_unique<TTableOptimizerBase>(), ofuint16));
    refs.Queue(withRefs, 0, ofuint16, std::move(node));
    EXPECT_FALSE(refs.TakePlainQueue(nodes));
    EXPECT_EQ(refs.QueueSize(), 2);
}

TEST(TableOptimizer, SearchByKeyFindsWhatTheSearchInCreationOrderFinds) {
    // Pair nodes (with a missing child now and then) and format-3 anchors, from a few
    // values each so that most are equal to some earlier node. A quarter is never asked
    // about; one in eight is asked about before it is queued.
    std::mt19937 random(7);
    TMemoryStream dest;
    TTableOptimizer optimizer(&dest, 0);
    std::vector<TTableOptimizerRecursive*> queued;
    const char* children[] = {"0001 00aa", "0002 00bb", "0003"};
    const char* variations[] = {"", "0000 0001 8000", "0000 0002 8000"};
    auto placed = [](const TTableOptimizerBase* aNode) {
        while (aNode && aNode->fUse) aNode = aNode->fUse;
        return aNode;
    };
    int shared = 0;
    for (int i = 0; i < 600; ++i) {
        std::unique_ptr<TTableOptimizerRecursive> node;
        if (random() % 2) {
            auto pair = std::make_unique<TPairNode>();
            for (int k = 0; k < 2; ++k) {
                const unsigned pick = random() % 4;
                pair->fBaseRefs.push_back(pick == 3 ? nullptr
                                                    : optimizer.QueueChild(std::make_unique<TTableOptimizerBase>(), ofuint16));
                if (pick < 3) pair->fBaseRefs.back()->fStream = QByteArray::fromHex(children[pick]);
            }
            node = std::move(pair);
        } else {
            auto anchor = std::make_unique<TTableOptimizerAnchorFmt3>();
            anchor->fXCoord = static_cast<int16_t>(random() % 3 - 1);
            anchor->fYCoord = static_cast<int16_t>(random() % 2 * 300);
            anchor->fBytesX = QByteArray::fromHex(variations[random() % 3]);
            anchor->fBytesY = QByteArray::fromHex(variations[random() % 3]);
            node = std::move(anchor);
        }
        const unsigned ask = random() % 8;
        TTableOptimizerRecursive* before = ask == 0 ? optimizer.FindSame(*node) : nullptr;
        auto* entry = static_cast<TTableOptimizerRecursive*>(optimizer.Queue(dest, dest.Position(), ofuint16, std::move(node)));
        U16(dest, TTableOptimizer::Placeholder(ofuint16));
        const TTableOptimizerRecursive* expected = nullptr;
        for (const TTableOptimizerRecursive* earlier : queued)
            if (entry->SameEx(*earlier)) {
                expected = earlier;
                break;
            }
        queued.push_back(entry);
        if (ask == 0) {
            EXPECT_EQ(placed(before), placed(expected)) << i;
        }
        if (ask < 2) continue;
        TTableOptimizerRecursive* same = optimizer.FindSame(*entry);
        EXPECT_EQ(placed(same), placed(expected)) << i;
        // Asked again, it answers alike.
        if (ask == 7) {
            EXPECT_EQ(placed(optimizer.FindSame(*entry)), placed(expected)) << i;
        }
        if (same) {
            entry->SetUse(same);
            ++shared;
        }
    }
    EXPECT_GT(shared, 300);
    optimizer.ProcessAll(dest);
}
