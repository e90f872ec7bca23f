// The item variation store: evaluation against fontTools' VarStoreInstancer on
// Inter's stores, the packing of collected values, the written form read back by
// fontTools, and damaged stores read without going past their bytes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <iterator>

#include "font_file_tables.h"
#include "designspace/font_masters.h"
#include "support/python_reference.h"
#include "variations/byte_cursor.h"
#include "variations/item_variation_store.h"

namespace vellumite {
namespace {

using testfonts::BE16;
using testfonts::BE32;

// Each list holds one coordinate per axis, on the normalized scale. Region({0}, {1}, {1}) has no
// effect at 0, half at 0.5 and full effect at 1, so a delta of 10 under it adds 5 at 0.5.
TVariationRegion Region(std::initializer_list<double> s, std::initializer_list<double> p,
                        std::initializer_list<double> e)
{
    return TVariationRegion(TVarTuple(s), TVarTuple(p), TVarTuple(e), nullptr);
}

// The two lists pair up by position: the first delta belongs to the first region index, and so on,
// so they must have the same length. The entry is handed over to CollectVariation; tests find its
// result later through ItemVariationOptimizeEntries.
std::unique_ptr<TItemVariationOptimizeEntry> Entry(std::initializer_list<int32_t> aRegions,
                                                    std::initializer_list<int32_t> aDeltas)
{
    auto e = std::make_unique<TItemVariationOptimizeEntry>();
    for (int32_t r : aRegions)
        e->fRegionIndexes.Add(r);
    for (int32_t d : aDeltas)
        e->fDeltaSet.Add(d);
    return e;
}

// The tests read fixed places in these bytes: the format at 0, the region list's offset at 2, the
// subtable count at 6, and from 8 on one 32-bit offset per subtable. These offsets count from the
// start of the store.
QByteArray Save(const TItemVariationStore& aStore)
{
    TMemoryStream out;
    aStore.SaveToStream(out, nullptr);
    return out.Bytes();
}

TEST(ItemVariationStore, GetDeltaOfIndexesThatAddressNothing)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0}, {1}, {1}));
    TItemVariationDataSubtable s;
    s.RegionIndexes.Add(0);
    s.AddDeltaSet()->Add(10);
    TVarValueRecord rec;
    store.MergeVariation(s, rec);
    const TVarTuple at{0.5};
    // The location is halfway up the region, so the delta of 10 is scaled by 0.5 to 5.
    EXPECT_EQ(store.GetDelta(at, rec.deltaSetOuterIndex, rec.deltaSetInnerIndex), 5);
    // 0xFFFF in both indexes is the pair that means no variation. The two lines after it go one
    // past the last subtable and one past the last row; these too must give 0 rather than fail.
    EXPECT_EQ(store.GetDelta(at, 0xFFFF, 0xFFFF), 0);
    EXPECT_EQ(store.GetDelta(at, 1, 0), 0);
    EXPECT_EQ(store.GetDelta(at, 0, 1), 0);
    // Halves round to even.
    EXPECT_EQ(store.GetDelta(TVarTuple{0.25}, 0, 0), 2);
    // 0.35 * 10 is 3.5 and goes up to 4, while the 2.5 above goes down to 2. Both are needed:
    // rounding halves up would give 3 above, and dropping the fraction would give 3 here.
    EXPECT_EQ(store.GetDelta(TVarTuple{0.35}, 0, 0), 4);
}

TEST(ItemVariationStore, MergeVariationSharesRowsAndSkipsZeros)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0}, {1}, {1}));
    store.ForceRegion(Region({-1}, {-1}, {0}));
    // A peak that differs by 0.00004, less than one 2.14 fixed-point step (about 0.00006), counts
    // as the same region. The index of the existing one comes back and the list does not grow.
    EXPECT_EQ(store.ForceRegion(Region({0}, {1.00004}, {1})), 0);
    TItemVariationDataSubtable zeros;
    zeros.RegionIndexes.Add(0);
    zeros.AddDeltaSet()->Add(0);
    TVarValueRecord rec;
    store.MergeVariation(zeros, rec);
    EXPECT_EQ(rec.deltaSetOuterIndex, 0xFFFF);
    EXPECT_EQ(rec.deltaSetInnerIndex, 0xFFFF);
    // The region list already has two entries here, so regions alone do not make a store
    // non-empty. A row of zeros leaves no subtable behind.
    EXPECT_TRUE(store.IsEmpty());

    TItemVariationDataSubtable s;
    s.RegionIndexes.Add(0);
    s.RegionIndexes.Add(1);
    TDeltaSet* row = s.AddDeltaSet();
    row->Add(7);
    row->Add(-3);
    TVarValueRecord a, b, c;
    store.MergeVariation(s, a);
    store.MergeVariation(s, b);
    EXPECT_TRUE(a.EqualIndexes(b));
    // This changes the row in s after it was merged. The store must have its own copy of (7, -3):
    // if it shared this row, (7, 4) would be found at inner index 0 instead of being added at 1.
    row->SetItem(1, 4);
    store.MergeVariation(s, c);
    EXPECT_EQ(c.deltaSetOuterIndex, a.deltaSetOuterIndex);
    EXPECT_EQ(c.deltaSetInnerIndex, 1);
    // A row needing 16-bit columns in another count (halved) goes to another subtable.
    row->SetItem(0, 300);
    row->SetItem(1, 300);
    TVarValueRecord d;
    store.MergeVariation(s, d);
    EXPECT_EQ(d.deltaSetOuterIndex, 1);
    EXPECT_EQ(d.deltaSetInnerIndex, 0);
}

// One entry needs a wide first column and the other a wide second one. Apart, each subtable takes
// 6 + 4 + 3 = 13 bytes. Together they take 6 + 4 + 8 = 18 and need one 4-byte offset less, so
// merging saves 13 + 13 + 4 - 18 = 12 bytes.
TEST(ItemVariationStore, CollectedEntriesWithCrossedWordNeedsEndInOneSubtable)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0}, {1}, {1}));      // r0
    store.ForceRegion(Region({-1}, {-1}, {0}));    // r1
    store.CollectVariation(Entry({0, 1}, {300, 5}));
    store.CollectVariation(Entry({0, 1}, {5, 300}));
    store.ProcessCollectedEntries();
    ASSERT_EQ(store.ItemVariationDataSubtables().Count(), 1);
    const TItemVariationDataSubtable& s = *store.ItemVariationDataSubtables()[0];
    // Packing may reorder the columns, and the rows must follow. With regions (1, 0), the row
    // (300, 5) means r1 = 300 and r0 = 5, which is the second entry; the first entry becomes (5,
    // 300) in row 1. The numbers look unchanged only because the two entries mirror each other.
    EXPECT_EQ(s.RegionIndexes.ToArray(), (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(s.DeltaSets.Count(), 2);
    EXPECT_EQ(s.DeltaSets[0]->ToArray(), (std::vector<int32_t>{300, 5}));
    EXPECT_EQ(s.DeltaSets[1]->ToArray(), (std::vector<int32_t>{5, 300}));
    const auto& entries = store.ItemVariationOptimizeEntries();
    // The entries stay in the order they were collected, and each one's record tells where its row
    // went. A caller must use the record and not assume that entry k is row k.
    EXPECT_EQ(entries[0]->fValueRecord->deltaSetOuterIndex, 0);
    EXPECT_EQ(entries[0]->fValueRecord->deltaSetInnerIndex, 1);
    EXPECT_EQ(entries[1]->fValueRecord->deltaSetOuterIndex, 0);
    EXPECT_EQ(entries[1]->fValueRecord->deltaSetInnerIndex, 0);
    // Written with both columns in 16 bits.
    const QByteArray bytes = Save(store);
    // The first subtable's offset is at 8. In the subtable the item count takes the first two
    // bytes and the word column count the next two, hence the + 2 below.
    const uint32_t dataOffset = BE32(bytes, 8);
    EXPECT_EQ(BE16(bytes, dataOffset + 2), 2);
    // The values evaluate as collected: at +1 only r0 acts.
    EXPECT_EQ(store.GetDelta(TVarTuple{1}, 0, 1), 300);
    EXPECT_EQ(store.GetDelta(TVarTuple{1}, 0, 0), 5);
    // At -1 only r1 acts, and row 1 holds 5 for it. Together with the lines above this shows that
    // values and regions were moved as pairs.
    EXPECT_EQ(store.GetDelta(TVarTuple{-1}, 0, 1), 5);
}

TEST(ItemVariationStore, CollectedEntriesShareRowsAlreadyInTheStore)
{
    // Rows merged before the entries are collected are found like the entries' own: an
    // equal row is shared (the first of equal ones), another is added once.
    TItemVariationStore store;
    store.ForceRegion(Region({0}, {1}, {1}));
    TItemVariationDataSubtable s;
    s.RegionIndexes.Add(0);
    TDeltaSet* row = s.AddDeltaSet();
    row->Add(5);
    TVarValueRecord first;
    store.MergeVariation(s, first);
    row->SetItem(0, 7);
    TVarValueRecord second;
    store.MergeVariation(s, second);
    ASSERT_EQ(second.deltaSetInnerIndex, 1);
    // A second row of 7, put there by hand, is not the one shared.
    store.ItemVariationDataSubtables()[0]->AddDeltaSet()->Add(7);
    // The store starts with the rows 5, 7, 7 at 0, 1 and 2. The first 7 is shared at 1, the first
    // 9 is added at 3 and the second 9 finds it there, 5 is shared at 0, -7 is added at 4, and the
    // last 7 is again at 1.
    const struct {
        int32_t Delta;
        int32_t Inner;
    } cases[] = {{7, 1}, {9, 3}, {9, 3}, {5, 0}, {-7, 4}, {7, 1}};
    for (const auto& c : cases)
        store.CollectVariation(Entry({0}, {c.Delta}));
    store.ProcessCollectedEntries();
    ASSERT_EQ(store.ItemVariationDataSubtables().Count(), 1);
    // Five rows are the three present before and one each for 9 and -7. Row 2, the duplicate put
    // in by hand, stays: packing must not drop it, since that would shift the indexes after it.
    EXPECT_EQ(store.ItemVariationDataSubtables()[0]->DeltaSets.Count(), 5);
    const auto& entries = store.ItemVariationOptimizeEntries();
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const TVarValueRecord& rec = *entries[static_cast<int32_t>(k)]->fValueRecord;
        EXPECT_EQ(rec.deltaSetOuterIndex, 0);
        EXPECT_EQ(rec.deltaSetInnerIndex, cases[k].Inner);
        EXPECT_EQ(store.GetDelta(TVarTuple{1}, rec.deltaSetOuterIndex, rec.deltaSetInnerIndex), cases[k].Delta);
    }
}

TEST(ItemVariationStore, PackingGroupsMergesAndOrdersColumns)
{
    TItemVariationStore store;
    // Region 0 is (0, 0.5, 0.5), region 1 is (0, 1, 1) and region 2 is (-1, -1, 0). A region
    // starts at 0 on the side of its peak and ends at the peak, so region 0 stops acting beyond
    // 0.5.
    for (double p : {0.5, 1.0, -1.0})
        store.ForceRegion(Region({p < 0 ? p : 0}, {p}, {p < 0 ? 0 : p}));
    store.CollectVariation(Entry({2, 0}, {1, 2}));        // reordered to regions (0, 2)
    store.CollectVariation(Entry({0, 1, 2}, {3, 400, 4}));
    store.CollectVariation(Entry({0, 1, 2}, {3, 400, 4}));  // the same row twice
    // An entry without regions still gets a record, and that record must evaluate to 0.
    store.CollectVariation(Entry({}, {}));
    store.ProcessCollectedEntries();
    const auto& entries = store.ItemVariationOptimizeEntries();
    EXPECT_TRUE(entries[1]->fValueRecord->EqualIndexes(*entries[2]->fValueRecord));
    // Entry 0 holds r0 = 2 and r2 = 1 once its regions are in ascending order.
    const TVarValueRecord& a = *entries[0]->fValueRecord;
    EXPECT_EQ(store.GetDelta(TVarTuple{0.5}, a.deltaSetOuterIndex, a.deltaSetInnerIndex), 2);
    // Region 0 has ended and region 2 lies on the negative side, so neither of the entry's values
    // acts at 1.0.
    EXPECT_EQ(store.GetDelta(TVarTuple{1.0}, a.deltaSetOuterIndex, a.deltaSetInnerIndex), 0);
    EXPECT_EQ(store.GetDelta(TVarTuple{-1.0}, a.deltaSetOuterIndex, a.deltaSetInnerIndex), 1);
    const TVarValueRecord& none = *entries[3]->fValueRecord;
    EXPECT_EQ(store.GetDelta(TVarTuple{0.5}, none.deltaSetOuterIndex, none.deltaSetInnerIndex), 0);
    // Region 0 peaks at 0.5 and region 1 at 1.0: at 1.0 region 0 gives 0, region 1 full.
    const TVarValueRecord& b = *entries[1]->fValueRecord;
    EXPECT_EQ(store.GetDelta(TVarTuple{1.0}, b.deltaSetOuterIndex, b.deltaSetInnerIndex), 400);
    // Region 0 is at its peak and gives 3; region 1 is halfway up and gives 400 * 0.5 = 200.
    EXPECT_EQ(store.GetDelta(TVarTuple{0.5}, b.deltaSetOuterIndex, b.deltaSetInnerIndex), 3 + 200);
    EXPECT_EQ(store.GetDelta(TVarTuple{-1.0}, b.deltaSetOuterIndex, b.deltaSetInnerIndex), 4);
    // In every subtable the 16-bit columns come first.
    for (const auto& s : store.ItemVariationDataSubtables()) {
        // Once a column that fits in a byte has been seen, no wider one may follow. The written
        // form gives just a count of leading wide columns, so a wide column after a narrow one
        // would force the narrow one to be wide too.
        bool seenSmall = false;
        for (int32_t c = 0; c < s->RegionIndexes.Count(); ++c) {
            const bool small = s->DeltaSets.IndexFitsInINT8(c);
            EXPECT_FALSE(seenSmall && !small);
            seenSmall = seenSmall || small;
        }
    }
}

// Merging picks, pass after pass, the pair whose merge saves the most bytes; the
// saving is measured from the columns' widths without building the merge. The
// subtables it leaves are those of measuring every merge on a merged copy.
TEST(ItemVariationStore, MergingSubtablesMeasuresAsAMergedCopyWould)
{
    // The slow reference: merge a copy of each pair, measure it, carry out the best merge, and
    // start again until no merge saves bytes.
    auto merged = [](TItemVariationDataSubtables& aTables) {
        for (;;) {
            int32_t bestGain = 0, bestI = -1, bestJ = -1;
            // Both orders of a pair are tried, as merging i into j leaves other row and column
            // orders than j into i. A tie is kept by the pair met first, because only a strictly
            // greater gain replaces the best; MergeSubtables must settle ties the same way for the
            // texts to match.
            for (int32_t i = 0; i < aTables.Count(); ++i)
                for (int32_t j = 0; j < aTables.Count(); ++j) {
                    TItemVariationDataSubtable copy;
                    copy.Assign(*aTables.Items(i));
                    if (i == j || !copy.Merge(*aTables.Items(j))) continue;
                    // The 4 is the subtable's 32-bit offset in the store, which a merge also
                    // saves. Two tables of 13 bytes that merge into 18 gain 12.
                    const int32_t gain = aTables.Items(i)->OptimizedSubtableSize() +
                                         aTables.Items(j)->OptimizedSubtableSize() + 4 - copy.OptimizedSubtableSize();
                    if (gain > bestGain) std::tie(bestGain, bestI, bestJ) = std::tuple(gain, i, j);
                }
            if (bestI < 0) return;
            TItemVariationDataSubtable into;
            into.Assign(*aTables.Items(bestI));
            into.Merge(*aTables.Items(bestJ));
            // The pass keeps the second subtable's place and its rows first.
            TItemVariationDataSubtable& b = *aTables.Items(bestJ);
            // After the merge the rows of bestI come first in into and those of bestJ after them,
            // starting at fromA. The two loops write them back the other way round, while the
            // column order is the one the merge produced.
            TDeltaSets rows;
            rows.Assign(into.DeltaSets);
            const int32_t fromA = aTables.Items(bestI)->DeltaSets.Count();
            b.RegionIndexes.Assign(into.RegionIndexes);
            b.DeltaSets.Clear();
            for (int32_t r = fromA; r < rows.Count(); ++r) b.AddDeltaSet()->Assign(*rows.Items(r));
            for (int32_t r = 0; r < fromA; ++r) b.AddDeltaSet()->Assign(*rows.Items(r));
            // Deleting comes last. It shifts the places behind bestI, which can include bestJ, and
            // the row count of this table is still needed above.
            aTables.Delete(bestI);
        }
    };
    // One line per subtable, with its regions and then its rows. Comparing these texts makes the
    // order of subtables, columns and rows count, not just the values.
    auto describe = [](const TItemVariationDataSubtables& aTables) {
        QStringList text;
        for (const auto& t : aTables) {
            QStringList rows;
            for (const auto& row : t->DeltaSets) {
                QStringList values;
                for (int32_t v : *row) values << QString::number(v);
                rows << values.join(QLatin1Char(' '));
            }
            QStringList regions;
            for (int32_t r : t->RegionIndexes) regions << QString::number(r);
            text << regions.join(QLatin1Char(',')) + QStringLiteral(": ") + rows.join(QStringLiteral(" / "));
        }
        return text.join(QLatin1Char('\n'));
    };
    // The values lie at the edges of the column widths: 127 and -128 still fit in a byte, 128 and
    // -200 need 16 bits, 32767 is the largest 16-bit value, and the last two need 32 bits.
    const int32_t values[] = {0, 3, -7, 127, -128, 128, -200, 32767, -32769, 40000};
    // A fixed seed gives the same tables on each run, so a failing round can be repeated. The
    // unsigned multiplication wraps by design, and the upper bits are used because the low bits of
    // such a generator repeat after short periods.
    uint32_t seed = 12345;
    auto next = [&](uint32_t aBound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % aBound;
    };
    int32_t roundsThatMerged = 0;
    for (int round = 0; round < 40; ++round) {
        TItemVariationDataSubtables ours, reference;
        // Two to eight tables, each with zero to three rows over a random subset of six regions in
        // ascending order. Tables without rows or without regions can therefore occur too.
        const int32_t tables = 2 + static_cast<int32_t>(next(7));
        for (int32_t t = 0; t < tables; ++t) {
            auto table = std::make_unique<TItemVariationDataSubtable>();
            for (int32_t r = 0; r < 6; ++r)
                if (next(2)) table->RegionIndexes.Add(r);
            const int32_t rows = static_cast<int32_t>(next(4));
            for (int32_t k = 0; k < rows; ++k) {
                TDeltaSet* row = table->AddDeltaSet();
                // Even rounds draw from the first eight values, which fit in 16 bits; odd rounds
                // draw from all ten and so also reach the 32-bit form.
                for (int32_t c = 0; c < table->RegionIndexes.Count(); ++c)
                    row->Add(values[next(round % 2 ? 10 : 8)]);
            }
            // The copy is made before the table is moved away, so both lists start out equal
            // without sharing any rows.
            auto copy = std::make_unique<TItemVariationDataSubtable>();
            copy->Assign(*table);
            ours.Add(std::move(table));
            reference.Add(std::move(copy));
        }
        ours.MergeSubtables();
        merged(reference);
        EXPECT_EQ(describe(ours), describe(reference)) << "round " << round;
        if (ours.Count() < tables) ++roundsThatMerged;
    }
    // Two lists that never merge would be equal as well. Requiring merges in more than 10 of the
    // 40 rounds keeps the comparison from passing without testing anything.
    EXPECT_GT(roundsThatMerged, 10);
}

TEST(ItemVariationStore, WordDeltaCountOfWrittenSubtables)
{
    TItemVariationDataSubtable s;
    for (int r = 0; r < 3; ++r)
        s.RegionIndexes.Add(r);
    TDeltaSet* row = s.AddDeltaSet();
    for (int32_t v : {1, -128, 127})
        row->Add(v);
    std::vector<uint8_t> bytes;
    s.Encode(bytes);
    // Bytes 2 and 3 are the big-endian word column count. The values fit in bytes, so it is 0 and
    // the size is a 6-byte header, three 2-byte region indexes and three 1-byte values.
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 0);
    EXPECT_EQ(bytes.size(), 6u + 6 + 3);
    row->SetItem(1, 200);
    bytes.clear();
    s.Encode(bytes);
    // Only the middle column needs 16 bits, but the count is 2. Encode keeps the columns in their
    // given order and can mark only leading ones as wide, so the 1 before the 200 takes two bytes
    // as well.
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 2);
    EXPECT_EQ(bytes.size(), 6u + 6 + 2 + 2 + 1);
    // A value beyond 16 bits: the 32-bit form, 32-bit columns first.
    row->SetItem(0, 70000);
    bytes.clear();
    s.Encode(bytes);
    // The high bit marks the 32-bit form and the low bits count its 4-byte columns, here one. The
    // remaining columns take two bytes in this form, so even 127 grows from one byte to two.
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 0x8001);
    EXPECT_EQ(bytes.size(), 6u + 6 + 4 + 2 + 2);
    TByteCursor c(bytes.data(), bytes.data() + bytes.size());
    TItemVariationDataSubtable back;
    back.Load(c);
    EXPECT_EQ(back.DeltaSets[0]->ToArray(), (std::vector<int32_t>{70000, 200, 127}));
}

TEST(ItemVariationStore, ByteColumnsHoldMinus128To127Only)
{
    // 127 and -128 are the ends of a byte column; 128 and -129 need a word column.
    const struct {
        int32_t Value;
        int32_t WordColumns;
    } cases[] = {{127, 0}, {-128, 0}, {128, 1}, {-129, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TItemVariationDataSubtable s;
        s.RegionIndexes.Add(0);
        s.RegionIndexes.Add(1);
        TDeltaSet* row = s.AddDeltaSet();
        row->Add(c.Value);
        row->Add(1);
        std::vector<uint8_t> bytes;
        s.Encode(bytes);
        EXPECT_EQ((bytes[2] << 8) | bytes[3], c.WordColumns);
        // The second column holds 1 and stays a byte, so the row takes 2 bytes for 127 and -128
        // and 3 bytes for 128 and -129.
        EXPECT_EQ(bytes.size(), 6u + 4 + (c.WordColumns ? 2 : 1) + 1);
        TByteCursor cursor(bytes.data(), bytes.data() + bytes.size());
        TItemVariationDataSubtable back;
        back.Load(cursor);
        EXPECT_EQ(back.DeltaSets[0]->ToArray(), (std::vector<int32_t>{c.Value, 1}));
    }
}

TEST(ItemVariationStore, IdenticalSubtablesAreWrittenOnce)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0}, {1}, {1}));
    // The rows are 4, 9 and 4. The subtables are added directly because MergeVariation would share
    // equal rows, and there would be no identical subtables to write.
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<TItemVariationDataSubtable>();
        s->RegionIndexes.Add(0);
        s->AddDeltaSet()->Add(i == 1 ? 9 : 4);
        store.ItemVariationDataSubtables().Add(std::move(s));
    }
    const QByteArray bytes = Save(store);
    // The offsets of subtables 0, 1 and 2 are at 8, 12 and 16. The outer indexes stay distinct;
    // the equal subtables 0 and 2 merely point to the same bytes.
    EXPECT_EQ(BE32(bytes, 8), BE32(bytes, 16));
    EXPECT_NE(BE32(bytes, 8), BE32(bytes, 12));
    // Header 8 + 12, regions 4 + 6, two subtables of 6 + 2 + 1.
    EXPECT_EQ(bytes.size(), 20 + 10 + 2 * 9);
}

TEST(ItemVariationStore, RegionsForAnotherAxisCountReadAsNone)
{
    TItemVariationStore store;
    // The second axis has its peak at 0 and so does not restrict the region, which rises with the
    // first axis alone.
    store.ForceRegion(Region({0, 0}, {1, 0}, {1, 0}));
    TItemVariationDataSubtable s;
    s.RegionIndexes.Add(0);
    s.AddDeltaSet()->Add(10);
    TVarValueRecord rec;
    store.MergeVariation(s, rec);
    const QByteArray bytes = Save(store);
    TPointerStream in(bytes.constData(), bytes.size());
    TItemVariationStore back;
    // The second argument is the axis count that the caller's font has. The store was written for
    // two axes, so its regions cannot be matched to one. The subtable is kept, but its region
    // index 0 now finds no region and the delta evaluates to 0.
    back.LoadFromStream(in, 1);
    EXPECT_EQ(back.ItemVariationDataSubtables().Count(), 1);
    EXPECT_EQ(back.VariationRegionList().Count(), 0);
    EXPECT_EQ(back.GetDelta(TVarTuple{1}, 0, 0), 0);
    EXPECT_EQ(back.Warnings().size(), 1);
    TPointerStream again(bytes.constData(), bytes.size());
    TItemVariationStore good;
    // The same bytes read with the right axis count give the full delta of 10, so the loss above
    // comes from the axis count alone.
    good.LoadFromStream(again, 2);
    EXPECT_EQ(good.GetDelta(TVarTuple({1, 0}), 0, 0), 10);
    EXPECT_TRUE(good.Warnings().isEmpty());
}

TEST(ItemVariationStore, DamagedStoresAreReadWithoutGoingPastTheirBytes)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0}, {1}, {1}));
    // The rows differ, 10 and 11, because equal subtables would be written once and both offsets
    // would name the same bytes.
    for (int i = 0; i < 2; ++i) {
        auto s = std::make_unique<TItemVariationDataSubtable>();
        s->RegionIndexes.Add(0);
        s->AddDeltaSet()->Add(10 + i);
        store.ItemVariationDataSubtables().Add(std::move(s));
    }
    const QByteArray good = Save(store);
    // The second subtable's offset beyond the end: it alone is dropped.
    QByteArray farOffset = good;
    // Byte 12 is the high byte of the second subtable's offset, which now points about 2 GB ahead.
    farOffset[12] = char(0x7f);
    TPointerStream in(farOffset.constData(), farOffset.size());
    TItemVariationStore back;
    back.LoadFromStream(in, 1);
    // The dropped subtable keeps its place as an empty one. If it were removed, the outer indexes
    // of the subtables behind it would shift and address the wrong rows.
    ASSERT_EQ(back.ItemVariationDataSubtables().Count(), 2);
    EXPECT_EQ(back.GetDelta(TVarTuple{1}, 0, 0), 10);
    EXPECT_EQ(back.ItemVariationDataSubtables()[1]->DeltaSets.Count(), 0);
    EXPECT_EQ(back.Warnings().size(), 1);
    // Every cut of the store reads without error beyond EReadError and never crashes.
    for (int len = 0; len < good.size(); ++len) {
        TPointerStream cut(good.constData(), len);
        TItemVariationStore s;
        try {
            s.LoadFromStream(cut, 1);
        } catch (const EReadError&) {
        }
    }
    // An item count that the bytes cannot hold, and more word columns than regions.
    QByteArray rows = good;
    const uint32_t first = BE32(good, 8);
    // This is the high byte of the item count, so 1 row becomes 0x4001 = 16,385 rows. Such a
    // subtable reads as having no rows at all, not as many as happen to fit.
    rows[first] = char(0x40);
    TPointerStream r(rows.constData(), rows.size());
    TItemVariationStore s1;
    s1.LoadFromStream(r, 1);
    EXPECT_EQ(s1.ItemVariationDataSubtables()[0]->DeltaSets.Count(), 0);
    QByteArray words = good;
    // This is the low byte of the word column count: 5 wide columns where the subtable has one
    // region.
    words[first + 3] = char(5);
    TPointerStream w(words.constData(), words.size());
    TItemVariationStore s2;
    s2.LoadFromStream(w, 1);
    EXPECT_EQ(s2.ItemVariationDataSubtables()[0]->DeltaSets.Count(), 0);
    // A store format we do not know reads as empty.
    QByteArray format2 = good;
    format2[1] = 2;
    TPointerStream f(format2.constData(), format2.size());
    TItemVariationStore s3;
    s3.LoadFromStream(f, 1);
    EXPECT_TRUE(s3.IsEmpty());
}

TEST(ItemVariationStore, SharedSubtablesCannotMultiplyRowsWithoutBound)
{
    // 4,000 subtable offsets naming one subtable of 65,535 rows over no regions (6 bytes):
    // 262 million rows from 16 KB. Rows stop at the budget; the subtables beyond read empty.
    QByteArray bytes;
    auto u16 = [&](int v) { bytes.append(char(v >> 8)).append(char(v & 0xFF)); };
    auto u32 = [&](uint32_t v) { u16(int(v >> 16)); u16(int(v & 0xFFFF)); };
    const int count = 4000;
    // The header takes 8 bytes and the offsets 16,000, so the region list starts at 16,008 and the
    // shared subtable 4 bytes later, at 16,012. These sums must match the order in which the parts
    // are appended below.
    const uint32_t regions = 8 + 4 * count, data = regions + 4;
    u16(1);
    u32(regions);
    u16(count);
    for (int i = 0; i < count; ++i) u32(data);
    u16(1); u16(0);            // region list: one axis, no regions
    u16(65535); u16(0); u16(0); // 65,535 rows, no word columns, no regions
    TPointerStream in(bytes.constData(), bytes.size());
    TItemVariationStore store;
    store.LoadFromStream(in, 1);
    // All 4,000 places are kept, so outer indexes stay valid even where the rows were left out.
    ASSERT_EQ(store.ItemVariationDataSubtables().Count(), count);
    int64_t rows = 0;
    for (const auto& s : store.ItemVariationDataSubtables()) rows += s->DeltaSets.Count();
    // Two full subtables hold 131,070 rows. The upper limit is 131,072 + 2 * 16,018 = 163,108,
    // which a third full one, at 196,605, would exceed.
    EXPECT_GE(rows, 65535 * 2);
    EXPECT_LE(rows, 131072 + 2 * int64_t(bytes.size()));
    EXPECT_FALSE(store.Warnings().empty());
}

// Inter's stores, evaluated by us and by fontTools at the same locations.
struct TInterStore {
    const char* font;
    const char* table;
    int storeOffsetAt;  // where the table holds the store's Offset32
    int axes;
};

// The fixture has no state; it gives the two tests below their common parameter, one font and
// table at a time.
class InterStores : public ::testing::TestWithParam<TInterStore> {};

TEST_P(InterStores, EvaluateAsVarStoreInstancer)
{
    const TInterStore p = GetParam();
    const QByteArray table = testfonts::FontTable(QString::fromLatin1(p.font), p.table);
    if (table.isEmpty())
        GTEST_SKIP() << p.font << " is not installed (Debian fonts-inter-variable)";
    const uint32_t offset = BE32(table, p.storeOffsetAt);
    ASSERT_GT(offset, 0u);
    // The stream begins at the store itself, not at the table, because the offsets inside a store
    // count from the store's own first byte.
    TPointerStream in(table.constData() + offset, table.size() - offset);
    TItemVariationStore store;
    store.LoadFromStream(in, p.axes);
    EXPECT_TRUE(store.Warnings().isEmpty());
    ASSERT_GT(store.VariationRegionList().Count(), 0);

    // The ends of the axes and points between them, on both sides of the default, so that full,
    // partial and absent region effects occur. One value is needed per axis of the font.
    const std::vector<std::vector<double>> locations = p.axes == 1
        ? std::vector<std::vector<double>>{{-1}, {-0.4}, {0.3}, {0.61}, {1}}
        : std::vector<std::vector<double>>{{-1, 0}, {0.5, -0.5}, {0.25, -1}, {1, -0.3}, {-0.7, -0.7}};
    QString ours;
    int rows = 0;
    for (const auto& loc : locations) {
        TVarTuple t;
        for (double v : loc)
            t.Add(v);
        for (int32_t o = 0; o < store.ItemVariationDataSubtables().Count(); ++o)
            for (int32_t i = 0; i < store.ItemVariationDataSubtables()[o]->DeltaSets.Count(); ++i) {
                // The text must match the Python output character for character: one line per
                // location, and a space after each value, including the last. The script adds that
                // last space itself.
                ours += QString::number(store.GetDelta(t, o, i)) + ' ';
                ++rows;
            }
        ours += '\n';
    }
    // The instancer is indexed with the outer index in the upper 16 bits and the inner one in the
    // lower. Python's round takes halves to the even neighbour, as GetDelta does, so the results
    // can be compared exactly.
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.varLib.varStore import VarStoreInstancer\n"
        "font = TTFont(sys.argv[1])\n"
        "t = font[sys.argv[2]].table\n"
        "vs = t.VarStore\n"
        "axes = font['fvar'].axes\n"
        "locs = %1\n"
        "for loc in locs:\n"
        "    inst = VarStoreInstancer(vs, axes, {a.axisTag: v for a, v in zip(axes, loc)})\n"
        "    out = []\n"
        "    for o, data in enumerate(vs.VarData):\n"
        "        for i in range(len(data.Item)):\n"
        "            out.append(str(round(inst[(o << 16) + i])))\n"
        "    print(' '.join(out) + ' ')\n");
    // Builds a Python list such as [[-1,0,],[0.5,-0.5,],], whose trailing commas Python accepts.
    // The number format keeps six significant digits, enough for these locations; longer fractions
    // would make the two sides evaluate at different places.
    QString locs = QStringLiteral("[");
    for (const auto& loc : locations) {
        locs += '[';
        for (double v : loc)
            locs += QString::number(v) + ',';
        locs += "],";
    }
    locs += ']';
    const TPythonRun run = RunPythonProgram(script.arg(locs), {QString::fromLatin1(p.font), QString::fromLatin1(p.table)});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    EXPECT_EQ(ours, QString::fromUtf8(run.Output));
    // Without rows both outputs could agree and prove nothing.
    EXPECT_GT(rows, 10);
}

TEST_P(InterStores, WrittenAgainFontToolsReadsTheSameDeltas)
{
    const TInterStore p = GetParam();
    const QByteArray table = testfonts::FontTable(QString::fromLatin1(p.font), p.table);
    if (table.isEmpty())
        GTEST_SKIP() << p.font << " is not installed (Debian fonts-inter-variable)";
    const uint32_t offset = BE32(table, p.storeOffsetAt);
    TPointerStream in(table.constData() + offset, table.size() - offset);
    TItemVariationStore store;
    store.LoadFromStream(in, p.axes);
    const QByteArray ours = Save(store);
    // The directory is deleted when this object goes out of scope, so it has to live until the
    // Python program has finished.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ours);
    // Closing writes out what is still buffered, so that Python finds the whole file.
    f.close();
    // fontTools decompiles the original and ours and compares regions and rows.
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.ttLib.tables import otTables as ot\n"
        "from fontTools.ttLib.tables.otBase import OTTableReader\n"
        "font = TTFont(sys.argv[1])\n"
        "orig = font[sys.argv[2]].table.VarStore\n"
        "vs = ot.VarStore()\n"
        "vs.decompile(OTTableReader(open(sys.argv[3], 'rb').read()), font)\n"
        "def regions(s):\n"
        "    return [[(a.StartCoord, a.PeakCoord, a.EndCoord) for a in r.VarRegionAxis] for r in s.VarRegionList.Region]\n"
        "def rows(s):\n"
        "    return [[(d.VarRegionIndex, d.Item) for d in s.VarData]]\n"
        "assert regions(vs) == regions(orig), 'regions differ'\n"
        "assert rows(vs) == rows(orig), 'rows differ'\n"
        "print(sum(len(d.Item) for d in vs.VarData))\n");
    const TPythonRun run =
        RunPythonProgram(script, {QString::fromLatin1(p.font), QString::fromLatin1(p.table), path});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    EXPECT_GT(QString::fromUtf8(run.Output).trimmed().toInt(), 10);
}

// The third value is where the table keeps the store's offset: in HVAR after the 4-byte version,
// in GDEF after the version and five 16-bit offsets, 4 + 10 = 14.
INSTANTIATE_TEST_SUITE_P(Inter, InterStores,
                         ::testing::Values(TInterStore{testfonts::kInterRoman, "HVAR", 4, 1},
                                           TInterStore{testfonts::kInterRoman, "GDEF", 14, 1},
                                           TInterStore{testfonts::kInterTwoAxes, "HVAR", 4, 2},
                                           TInterStore{testfonts::kInterTwoAxes, "GDEF", 14, 2}),
                         [](const auto& info) {
                             // Gives names such as HVARRoman and GDEFTwoAxes. They must be unique
                             // within the suite and made of letters, digits or underscores.
                             return QString::fromLatin1(info.param.table).toStdString() +
                                    (info.param.axes == 1 ? "Roman" : "TwoAxes");
                         });

TEST(ItemVariationStore, FontToolsReadsOurPackedStoreIncludingThe32BitForm)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0, 0}, {1, 0}, {1, 0}));
    store.ForceRegion(Region({0, 0}, {0, 1}, {0, 1}));
    // This region needs both axes: at (1, 0) and (0, 1) one factor is 0, and at (1, 1) it acts
    // fully.
    store.ForceRegion(Region({0, 0}, {1, 1}, {1, 1}));
    store.CollectVariation(Entry({0, 1}, {300, 5}));
    store.CollectVariation(Entry({0, 1}, {5, 300}));
    store.CollectVariation(Entry({2}, {-7}));
    store.CollectVariation(Entry({0, 2}, {100000, -2}));
    store.ProcessCollectedEntries();
    const QByteArray bytes = Save(store);
    QString expected;
    for (const auto& e : store.ItemVariationOptimizeEntries()) {
        const TVarValueRecord& r = *e->fValueRecord;
        expected += QStringLiteral("%1 %2 %3\n")
                        .arg(store.GetDelta(TVarTuple({1, 0}), r.deltaSetOuterIndex, r.deltaSetInnerIndex))
                        .arg(store.GetDelta(TVarTuple({0, 1}), r.deltaSetOuterIndex, r.deltaSetInnerIndex))
                        .arg(store.GetDelta(TVarTuple({1, 1}), r.deltaSetOuterIndex, r.deltaSetInnerIndex));
    }
    // Our own evaluation is first checked against fixed values, and fontTools against the same
    // text afterwards. The last entry gives 100000 where only region 0 acts and 100000 - 2 = 99998
    // where region 2 joins it.
    EXPECT_EQ(expected, QStringLiteral("300 5 305\n5 300 305\n0 0 -7\n100000 0 99998\n"));
    // The program's input has the store in hexadecimal on its first line and then one outer and
    // inner index pair per entry, in collected order, so its output lines follow the order of the
    // expected text.
    QString input = ToHex(bytes) + '\n';
    for (const auto& e : store.ItemVariationOptimizeEntries())
        input += QStringLiteral("%1 %2\n").arg(e->fValueRecord->deltaSetOuterIndex).arg(e->fValueRecord->deltaSetInnerIndex);
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.ttLib.tables import otTables as ot\n"
        "from fontTools.ttLib.tables.otBase import OTTableReader\n"
        "from fontTools.varLib.varStore import VarStoreInstancer\n"
        "from fontTools.ttLib.tables._f_v_a_r import Axis\n"
        "lines = sys.stdin.read().split('\\n')\n"
        "vs = ot.VarStore()\n"
        "vs.decompile(OTTableReader(bytes.fromhex(lines[0])), TTFont())\n"
        "axes = []\n"
        "for tag in ('wght', 'wdth'):\n"
        "    a = Axis(); a.axisTag = tag; axes.append(a)\n"
        "for line in lines[1:]:\n"
        "    if not line: continue\n"
        "    o, i = map(int, line.split())\n"
        "    vals = []\n"
        "    for loc in ({'wght': 1, 'wdth': 0}, {'wght': 0, 'wdth': 1}, {'wght': 1, 'wdth': 1}):\n"
        "        vals.append(str(round(VarStoreInstancer(vs, axes, loc)[(o << 16) + i])))\n"
        "    print(' '.join(vals))\n");
    EXPECT_EQ(PythonOutput(script, input), expected);
}

// A store with one region (0, 1, 1) and one row per delta, over a font's masters.
struct TMetricStore {
    explicit TMetricStore(std::initializer_list<int32_t> aDeltas)
    {
        TVariationAxis* a = axes.AddVariationAxis(-1);
        a->InitByTag(QStringLiteral("wght"));
        // The default is also the minimum, so normalized locations run from 0 at 400 to 1 at 900.
        // The masters at 1 and 0.5 below then get the whole and half of a delta.
        a->minValue = 400;
        a->defaultValue = 400;
        a->maxValue = 900;
        masters.AddDefault();
        bold = masters.AddMaster(TVarTuple{1});
        half = masters.AddMaster(TVarTuple{0.5});
        store.ForceRegion(Region({0}, {1}, {1}));
        auto s = std::make_unique<TItemVariationDataSubtable>();
        s->RegionIndexes.Add(0);
        for (int32_t d : aDeltas)
            s->AddDeltaSet()->Add(d);
        store.ItemVariationDataSubtables().Add(std::move(s));
    }
    // The outer index is 0 because the store has a single subtable; aInner picks the row, in the
    // order of the deltas given to the constructor.
    TMVValueRecord Record(const char* aTag, int32_t aInner)
    {
        TMVValueRecord r;
        r.valueTag = TTag(aTag);
        r.deltaSetOuterIndex = 0;
        r.deltaSetInnerIndex = static_cast<uint16_t>(aInner);
        return r;
    }
    // axes is declared before masters, which is given its address, so it is built first and
    // destroyed last.
    TVariationAxes axes;
    TFontMasters masters{&axes};
    TFontMaster* bold = nullptr;
    TFontMaster* half = nullptr;
    TItemVariationStore store;
};

TEST(ItemVariationStore, ApplyAddsTheDeltaAtTheMastersLocation)
{
    TMetricStore f({40, -30});
    // Read before Apply changes it, since the expected value is this one less 15: the delta of -30
    // scaled by 0.5.
    const int32_t xHeight = f.half->Metrics().Value(TTag("xhgt"));
    f.store.Apply(*f.bold, f.Record("hasc", 0));
    f.store.Apply(*f.half, f.Record("xhgt", 1));
    f.store.Apply(*f.half, f.Record("undo", 0xFFFF));  // addresses nothing
    EXPECT_EQ(f.bold->Metrics().Value(TTag("hasc")), f.masters.DefaultMaster()->Metrics().Value(TTag("hasc")) + 40);
    EXPECT_EQ(f.half->Metrics().Value(TTag("xhgt")), xHeight - 15);
    EXPECT_EQ(f.half->Metrics().Value(TTag("undo")), f.masters.DefaultMaster()->Metrics().Value(TTag("undo")));
}

TEST(ItemVariationStore, ApplyStopsAtTheEndsOfTheRangeInsteadOfWrapping)
{
    TMetricStore f({INT32_MAX, INT32_MIN});
    const TTag tag("hasc");
    // ProcessDelta adds to the current value, so the difference to the wanted value is passed. The
    // metric then stands 100 below the largest 32-bit value, and the full delta of INT32_MAX would
    // carry it far past the end.
    f.bold->Metrics().ProcessDelta(tag, INT32_MAX - 100 - f.bold->Metrics().Value(tag));
    ASSERT_EQ(f.bold->Metrics().Value(tag), INT32_MAX - 100);
    f.store.Apply(*f.bold, f.Record("hasc", 0));
    EXPECT_EQ(f.bold->Metrics().Value(tag), INT32_MAX);
    const TTag descender("hdsc");
    f.bold->Metrics().ProcessDelta(descender, -100 - f.bold->Metrics().Value(descender));
    f.store.Apply(*f.bold, f.Record("hdsc", 1));
    EXPECT_EQ(f.bold->Metrics().Value(descender), INT32_MIN);
    // The value already stands at the lower end. Applying the delta again must leave it there and
    // not wrap round to a positive number.
    f.store.Apply(*f.bold, f.Record("hdsc", 1));
    EXPECT_EQ(f.bold->Metrics().Value(descender), INT32_MIN);
}

TEST(ItemVariationStore, ApplicableTuplesListEveryCornerOnce)
{
    TItemVariationStore store;
    store.ForceRegion(Region({0, 0}, {1, 0}, {1, 0}));
    store.ForceRegion(Region({0, 0}, {0.5, 1}, {1, 1}));
    // The subtable below does not name this region, so its corner (-1, 0) must not show up in the
    // result.
    store.ForceRegion(Region({-1, 0}, {-1, 0}, {0, 0}));
    auto s = std::make_unique<TItemVariationDataSubtable>();
    s->RegionIndexes.Add(0);
    s->RegionIndexes.Add(1);
    s->RegionIndexes.Add(7);  // no such region
    store.ItemVariationDataSubtables().Add(std::move(s));
    TVarTupleRefs tuples;
    store.ApplicableTuples(0, tuples);
    // (0,0) (1,0) (1,0) | (0,0) (0.5,1) (1,1): four distinct corners, first seen first.
    const std::vector<TVarTuple> expected = {TVarTuple({0, 0}), TVarTuple({1, 0}), TVarTuple({0.5, 1}),
                                             TVarTuple({1, 1})};
    ASSERT_EQ(tuples.Count(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < tuples.Count(); ++i)
        EXPECT_TRUE(tuples[i]->Equals(expected[static_cast<size_t>(i)])) << i;
    // An outer index beyond the subtables adds nothing.
    store.ApplicableTuples(1, tuples);
    store.ApplicableTuples(-1, tuples);
    EXPECT_EQ(tuples.Count(), 4);
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

TEST(ItemVariationStore, SumsBeyondThirtyTwoBitsAreClamped)
{
    TItemVariationStore store;
    // Two equal regions are put into the list directly, because ForceRegion would return the first
    // one's index instead of adding a second. At 1 both act fully, so the two deltas of a row add
    // up.
    for (int i = 0; i < 2; ++i)
        store.VariationRegionList().Add(std::make_unique<TVariationRegion>(Region({0}, {1}, {1})));
    auto s = std::make_unique<TItemVariationDataSubtable>();
    s->RegionIndexes.Add(0);
    s->RegionIndexes.Add(1);
    TDeltaSet* row = s->AddDeltaSet();
    row->Add(INT32_MAX);
    row->Add(INT32_MAX);
    TDeltaSet* low = s->AddDeltaSet();
    low->Add(INT32_MIN);
    low->Add(-5);
    store.ItemVariationDataSubtables().Add(std::move(s));
    EXPECT_EQ(store.GetDelta(TVarTuple{1}, 0, 0), INT32_MAX);
    EXPECT_EQ(store.GetDelta(TVarTuple{1}, 0, 1), INT32_MIN);
    // Each region gives half of INT32_MAX, and the halves add up to exactly INT32_MAX, the last
    // value that still fits.
    EXPECT_EQ(store.GetDelta(TVarTuple{0.5}, 0, 0), INT32_MAX);
}

} // namespace
} // namespace vellumite
