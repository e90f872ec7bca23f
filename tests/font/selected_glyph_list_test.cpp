// The selected glyph set: selecting keeps it sorted and unique, lookups sort what
// arrived otherwise, and its stream form.
#include <gtest/gtest.h>

#include <vector>
#include "font/selected_glyph_list.h"
#include "platform/exception.h"
#include "platform/streams.h"

using namespace vellumite;

namespace {

// Reads through Count and GetItems, which leave the stored order alone, so the result shows
// whether a sort has happened yet. The tests on loading and assigning depend on that.
std::vector<int32_t> Entries(const TSelectedGlyphList& aList)
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < aList.Count(); ++i)
        result.push_back(aList.GetItems(i));
    return result;
}

QByteArray Saved(const TSelectedGlyphList& aList)
{
    TMemoryStream ms;
    aList.SaveToStream(ms);
    return ms.Bytes();
}

// The stream starts at the first byte of aBytes. What LoadFromStream throws passes through to the
// caller, as the test on damaged records needs.
void Load(TSelectedGlyphList& aList, const QByteArray& aBytes)
{
    TMemoryStream ms(aBytes);
    aList.LoadFromStream(ms);
}

} // namespace

TEST(SelectedGlyphList, SelectingKeepsAscendingEntriesWithoutDuplicates)
{
    TSelectedGlyphList list;
    // Six calls leave five entries: 5 comes twice, and the order is mixed so that sorting is
    // tested too.
    for (int32_t index : {5, 2, 9, 5, 0, 7})
        list.SetSelected(index, true);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{0, 2, 5, 7, 9}));

    list.SetSelected(7, false);
    // Deselecting 7 a second time, and 4 which was not selected, must be harmless: of {0, 2, 5, 7,
    // 9} just 7 goes.
    list.SetSelected(7, false);
    list.SetSelected(4, false);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{0, 2, 5, 9}));
    EXPECT_TRUE(list.GetSelected(0));
    EXPECT_TRUE(list.GetSelected(9));
    EXPECT_FALSE(list.GetSelected(7));
    // 10 lies past the largest entry and -1 before the smallest, so the search has to end properly
    // on both sides.
    EXPECT_FALSE(list.GetSelected(10));
    EXPECT_FALSE(list.GetSelected(-1));
}

TEST(SelectedGlyphList, FindGivesTheInsertPosition)
{
    TSelectedGlyphList list;
    for (int32_t index : {10, 20, 30})
        list.SetSelected(index, true);
    // -1 is no insert position, so reading 0 after the first failed search proves that Find sets
    // at even when it returns false.
    int32_t at = -1;
    EXPECT_FALSE(list.Find(5, at));
    EXPECT_EQ(at, 0);
    EXPECT_TRUE(list.Find(20, at));
    EXPECT_EQ(at, 1);
    // 25 belongs between 20 at 1 and 30 at 2, hence 2. For 31 the position is 3, equal to Count,
    // which means appending.
    EXPECT_FALSE(list.Find(25, at));
    EXPECT_EQ(at, 2);
    EXPECT_FALSE(list.Find(31, at));
    EXPECT_EQ(at, 3);
}

TEST(SelectedGlyphList, StreamFormIsCountThenEntriesLittleEndian)
{
    TSelectedGlyphList list;
    // The two low bytes differ, so the byte order shows: 0x0102 is written as 02 01 00 00. It is
    // selected first but written after 3, because the entries are sorted.
    list.SetSelected(0x0102, true);
    list.SetSelected(3, true);
    EXPECT_EQ(Saved(list).toHex(), QByteArray("02000000" "03000000" "02010000"));

    TSelectedGlyphList empty;
    EXPECT_EQ(Saved(empty).toHex(), QByteArray("00000000"));
}

TEST(SelectedGlyphList, LoadedEntriesAreSortedOnTheFirstLookup)
{
    TSelectedGlyphList list;
    list.SetSelected(1, true);
    Load(list, QByteArray::fromHex("03000000" "09000000" "03000000" "05000000"));
    // Loading replaces; the entries stay as written until a lookup.
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9, 3, 5}));
    // This lookup triggers the sort. The order of the checks matters: moved above the first
    // Entries comparison, it would hide the unsorted state.
    EXPECT_TRUE(list.GetSelected(3));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{3, 5, 9}));
    EXPECT_FALSE(list.GetSelected(1));
}

TEST(SelectedGlyphList, SelectingAfterLoadingSortsFirst)
{
    TSelectedGlyphList list;
    Load(list, QByteArray::fromHex("03000000" "09000000" "03000000" "05000000"));
    // A place for 4 between 3 and 5 exists only once {9, 3, 5} has been sorted, so the insert must
    // sort before it searches.
    list.SetSelected(4, true);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{3, 4, 5, 9}));
}

TEST(SelectedGlyphList, WrittenAndReadAgain)
{
    TSelectedGlyphList list;
    // Covers a negative entry, zero and the largest int32_t, so the full signed 32 bits have to
    // survive the stream.
    for (int32_t index : {-3, 0, 65535, 2147483647, 12})
        list.SetSelected(index, true);
    TSelectedGlyphList copy;
    Load(copy, Saved(list));
    EXPECT_EQ(Entries(copy), Entries(list));
    EXPECT_EQ(Saved(copy), Saved(list));
}

TEST(SelectedGlyphList, DamagedRecordsRaiseAndKeepTheSelection)
{
    const std::vector<QByteArray> damaged = {
        QByteArray(),                                         // no count
        QByteArray::fromHex("0200"),                          // short count
        QByteArray::fromHex("02000000" "01000000"),           // one entry of two
        QByteArray::fromHex("02000000" "01000000" "020000"),  // second entry cut
        QByteArray::fromHex("ffffffff"),                      // negative count
        QByteArray::fromHex("ffffff7f" "01000000"),           // count far beyond the bytes
    };
    for (const QByteArray& bytes : damaged) {
        // A new list for each record keeps one failure from affecting the next. The entries 6 and
        // 8 must survive, so loading may not replace them before the whole record has been read.
        TSelectedGlyphList list;
        list.SetSelected(8, true);
        list.SetSelected(6, true);
        EXPECT_THROW(Load(list, bytes), EReadError) << bytes.toHex().constData();
        EXPECT_EQ(Entries(list), (std::vector<int32_t>{6, 8})) << bytes.toHex().constData();
    }
}

TEST(SelectedGlyphList, LoadingReadsOnlyItsRecord)
{
    TSelectedGlyphList list;
    TMemoryStream ms(QByteArray::fromHex("01000000" "07000000" "aabbccdd"));
    list.LoadFromStream(ms);
    // Four bytes of count and four of one entry make 8; the four bytes behind them stay for the
    // next reader.
    EXPECT_EQ(ms.Position(), 8);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{7}));
}

TEST(SelectedGlyphList, SelectSingleGlyphClearsFirst)
{
    TSelectedGlyphList list;
    list.SetSelected(1, true);
    list.SetSelected(2, true);
    list.SelectSingleGlyph(4);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{4}));
}

TEST(SelectedGlyphList, ExcludeDeselectsTheEntriesOfAnother)
{
    TSelectedGlyphList list;
    for (int32_t index : {1, 2, 3, 4, 5})
        list.SetSelected(index, true);
    TSelectedGlyphList other;
    // The other list is still unsorted (5, 9, 2), and its 9 is not in the first list. 5 and 2 go,
    // 1, 3 and 4 stay.
    Load(other, QByteArray::fromHex("03000000" "05000000" "09000000" "02000000"));
    list.Exclude(other);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{1, 3, 4}));

    // Here the entries walked are the ones being removed. Stepping forward through the shrinking
    // list would leave some behind, so the count must reach 0.
    list.Exclude(list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SelectedGlyphList, DeleteLast)
{
    TSelectedGlyphList list;
    for (int32_t index : {1, 2, 3, 4})
        list.SetSelected(index, true);
    list.DeleteLast(1);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{1, 2, 3}));
    list.DeleteLast(2);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{1}));
    // A count of zero or less removes nothing, and one larger than the list, such as 10 of 3
    // below, empties it.
    list.DeleteLast(0);
    list.DeleteLast(-2);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{1}));

    TSelectedGlyphList three;
    for (int32_t index : {7, 8, 9})
        three.SetSelected(index, true);
    three.DeleteLast(10);
    EXPECT_EQ(three.Count(), 0);
}

TEST(SelectedGlyphList, GetItemsOutsideRaises)
{
    TSelectedGlyphList list;
    // Valid indexes run from 0 to Count() - 1, so an empty list has none, not even 0.
    EXPECT_THROW(list.GetItems(0), EArgumentOutOfRangeException);
    list.SetSelected(3, true);
    EXPECT_EQ(list.GetItems(0), 3);
    EXPECT_THROW(list.GetItems(1), EArgumentOutOfRangeException);
    EXPECT_THROW(list.GetItems(-1), EArgumentOutOfRangeException);
}

TEST(SelectedGlyphList, AssignCopiesInOrderAndSortsOnLookup)
{
    TSelectedGlyphList source;
    Load(source, QByteArray::fromHex("03000000" "09000000" "03000000" "05000000"));
    TSelectedGlyphList list;
    list.SetSelected(1, true);
    list.Assign(source);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9, 3, 5}));
    // Deselecting 5 must sort the copied {9, 3, 5} first: the result is {3, 9} and not {9, 3}.
    // Assign therefore may not leave the copy marked as sorted.
    list.SetSelected(5, false);
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{3, 9}));
    // The source was not touched by the copy's sort.
    EXPECT_EQ(Entries(source), (std::vector<int32_t>{9, 3, 5}));
}
