/*
 * Exercises the list types that font data is kept in: integer lists, code point lists, glyph
 * offsets, variation tuples and coordinates, and single-precision lists. The tests change a list,
 * read back its contents and, where it has one, its change flag, then save it and compare the
 * bytes in hex. A memory stream keeps one position for reading and writing, so a stream just
 * written is rewound before it is loaded. Streams holding less than their count or the caller asks
 * for must raise EReadError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"

using namespace vellumite;

TEST(IntegerList, ChangeFlagAndOperations) {
    TIntegerList l;
    EXPECT_FALSE(l.Changed());
    l.Add(1);
    l.Add(2);
    EXPECT_TRUE(l.Changed());
    EXPECT_EQ(l.ToLogString(), "1 | 2 | ");
    // Adding has already raised the flag; clearing it here means the next check sees the effect of
    // Swap alone.
    l.ResetChanges();
    l.Swap(0, 1);
    EXPECT_TRUE(l.Changed());
    EXPECT_EQ(l[0], 2);
    EXPECT_THROW(l.Swap(0, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(l.Items(-1), EArgumentOutOfRangeException);
    // The list now holds 2, 1, so adding 2 changes nothing and only 3 is appended, which gives
    // three items.
    l.AddUnique(2);
    l.AddUnique(3);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_FALSE(l.AllZero());
    EXPECT_TRUE(TIntegerList().AllZero());
    EXPECT_EQ(TIntegerList().ToLogString(), "");

    TIntegerList m;
    m.Assign(l);
    EXPECT_TRUE(m.Matches(l));
    m.SetItem(2, 4);
    EXPECT_FALSE(m.Matches(l));
}

TEST(IntegerList, ProjectStreamForms) {
    TIntegerList l{5, -1, 7};
    TMemoryStream s;
    l.SaveToStream(s);
    // The count comes first, then the items, each as four little-endian bytes; -1 is ffffffff.
    EXPECT_EQ(s.Bytes().toHex(), "03000000" "05000000" "ffffffff" "07000000");
    TIntegerList r{5, -1, 7};
    r.ResetChanges();
    s.SetPosition(0);
    r.LoadFromStream(s);
    EXPECT_TRUE(r.Matches(l));
    EXPECT_TRUE(r.Changed());  // even though the items are the same

    // This form is big-endian: a count of 2, then 9, then fffffffe, which is -2.
    TMemoryStream be(QByteArray::fromHex("00000002" "00000009" "fffffffe"));
    r.LoadFromStreamZX13(be);
    EXPECT_EQ(r.ToLogString(), "9 | -2 | ");

    // Counts beyond the stream raise instead of reading (or allocating) on.
    TMemoryStream bad(QByteArray::fromHex("ffffff7f" "01000000"));
    EXPECT_THROW(r.LoadFromStream(bad), EReadError);
    TMemoryStream badBE(QByteArray::fromHex("ffffffff"));
    EXPECT_THROW(r.LoadFromStreamZX13(badBE), EReadError);
    // Little-endian -2: a negative count is refused as well.
    TMemoryStream negative(QByteArray::fromHex("feffffff"));
    EXPECT_THROW(r.LoadFromStream(negative), EReadError);
}

// A glyph's code point list holds two values in place and the rest on the heap: every
// sequence of changes leaves it with the items, order, change flag and removals that
// the same changes give the list held in a std::vector, across the step from two
// values to three and back.
TEST(CodePointList, ActsAsTheVectorHeldList) {
    struct TCase {
        const char* name;
        std::vector<int32_t> added;
        std::vector<int32_t> removed;  // through RemoveEach
    };
    const std::vector<TCase> cases = {
        {"empty", {}, {}},
        {"one, removed", {0x41}, {0x41}},
        {"one, another removed", {0x41}, {0x42}},
        {"two in place", {0x42, 0x41}, {}},
        {"three, past the room", {0x43, 0x41, 0x42}, {0x41}},
        {"five, two removed", {5, 4, 3, 2, 1}, {4, 2}},
        {"repeats: first ones go", {7, 8, 7, 9, 7}, {7, 7, 6}},
        {"all removed", {1, 2, 3}, {3, 2, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIntegerList reference;
        TCodePointList list;
        for (const int32_t v : c.added) {
            reference.Add(v);
            list.Add(v);
        }
        // Clearing both flags after the additions leaves RemoveEach as the only cause of what
        // Changed() reports.
        reference.ResetChanges();
        list.ResetChanges();
        reference.RemoveEach(c.removed);
        list.RemoveEach(c.removed);
        EXPECT_EQ(list.Changed(), reference.Changed());
        EXPECT_EQ(list.ToLogString(), reference.ToLogString());
        TMemoryStream a, b;
        reference.SaveToStream(a);
        list.SaveToStream(b);
        EXPECT_EQ(b.Bytes(), a.Bytes());
        list.SortByValue();
        // A copy is sorted, not the reference itself, because the last check still needs the
        // reference's flag as RemoveEach left it.
        std::vector<int32_t> sorted = reference.ToArray();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(list.ToArray(), sorted);
        list.Clear();
        EXPECT_TRUE(list.IsEmpty());
        // Sorting and clearing a list that is already empty must not raise the flag; clearing one
        // with items must.
        EXPECT_EQ(list.Changed(), reference.Changed() || !reference.IsEmpty());
    }
}

TEST(Offsets, ShortAndLongForms) {
    TOffsets o;
    // Finalize rounds each length up to even: 13, 7 and 10 become 14, 8 and 10, so the offsets run
    // 0, 14, 22, 32.
    for (int v : {0, 13, 20, 30}) o.Add(v);
    o.Finalize();
    EXPECT_EQ(o.Format(), ofuint16);
    EXPECT_EQ(o.Offsets16().ToLogString(), "0 | 14 | 22 | 32 | ");
    EXPECT_EQ(o.Size(), 8);
    TMemoryStream s;
    o.SaveToFontStream(s);
    // The short form stores half of each offset in two bytes: 14 is written as 7, 22 as 0x0b and
    // 32 as 0x10.
    EXPECT_EQ(s.Bytes().toHex(), "0000" "0007" "000b" "0010");

    TOffsets back;
    s.SetPosition(0);
    // Three glyphs take four entries, the last one marking the end of the data; loading doubles
    // the stored values again.
    back.LoadFromFontStream(s, 3, ofuint16);
    EXPECT_EQ(back.ToLogString(), "0 | 14 | 22 | 32 | ");

    TOffsets padded;
    padded.Add(0);
    padded.Add(0x1FFFF);  // padded to 0x20000: too large for the short form
    padded.Finalize();
    EXPECT_EQ(padded.Format(), ofuint32);
    EXPECT_EQ(padded.Offsets16().Count(), 0);
    EXPECT_EQ(padded.Size(), 8);
    TMemoryStream l;
    padded.SaveToFontStream(l);
    // The long form writes the offsets as they were added, without the padding that ruled out the
    // short form.
    EXPECT_EQ(l.Bytes().toHex(), "00000000" "0001ffff");

    TOffsets big;
    big.Add(0);
    big.Add(0x20000);
    big.Finalize();
    EXPECT_EQ(big.Format(), ofuint32);

    TOffsets limit;
    limit.Add(0);
    // The largest end the short form can hold: half of 0x1FFFE is 0xFFFF, while half of 0x20000 no
    // longer fits two bytes.
    limit.Add(0x1FFFE);
    limit.Finalize();
    EXPECT_EQ(limit.Format(), ofuint16);

    TOffsets empty;
    empty.Finalize();
    EXPECT_EQ(empty.Format(), ofuint16);
    EXPECT_EQ(empty.Size(), 0);

    // A glyph count beyond the table raises.
    TMemoryStream shortLoca(QByteArray::fromHex("00000001"));
    TOffsets t;
    // Five glyphs need six two-byte entries, 12 bytes, and the stream has four.
    EXPECT_THROW(t.LoadFromFontStream(shortLoca, 5, ofuint16), EReadError);
    shortLoca.SetPosition(0);
    // Even with no glyphs one entry is read; in the long form it is taken as it stands, not
    // doubled.
    t.LoadFromFontStream(shortLoca, 0, ofuint32);
    EXPECT_EQ(t.ToLogString(), "1 | ");
}

TEST(VarTuple, LocationsAndOrdering) {
    EXPECT_TRUE(TVarTuple({0, 0.5, 0}).OnAxis());
    EXPECT_FALSE(TVarTuple({0.5, 0.5}).OnAxis());
    // A coordinate as small as 0.00005 counts as zero, which leaves one axis in use.
    EXPECT_TRUE(TVarTuple({0.00005, 0.5}).OnAxis());
    EXPECT_TRUE(TVarTuple().IsDefault());
    EXPECT_TRUE(TVarTuple({0.00005, -0.0001}).IsDefault());
    // Ordering is stricter than Equals: a difference of 0.000004 is a tie and 0.00001 is not,
    // while Equals below still accepts 0.00009.
    EXPECT_EQ(CompareVarTuples(TVarTuple{0.5}, TVarTuple{0.499996}), 0);
    EXPECT_EQ(CompareVarTuples(TVarTuple{0.5}, TVarTuple{0.49999}), 1);
    EXPECT_EQ(CompareVarTuples(TVarTuple{0.5, 1}, TVarTuple{0.5}), 1);
    EXPECT_TRUE(TVarTuple({0.5, 1}).Equals(TVarTuple{0.50009, 1}));
    EXPECT_FALSE(TVarTuple({0.5, 1}).Equals(TVarTuple{0.5}));
    EXPECT_DOUBLE_EQ(TVarTuple({3, 4}).DistanceToDefault(), 5);
    // Only the axes of the tuple itself are measured, so the extra 9 is ignored; an argument with
    // fewer axes raises.
    EXPECT_DOUBLE_EQ(TVarTuple({1, 1}).Distance(TVarTuple{1, 0, 9}), 1);
    EXPECT_THROW(TVarTuple({1, 1}).Distance(TVarTuple{1}), EArgumentOutOfRangeException);
    EXPECT_EQ(TVarTuple({0.5, -1}).ToLogString(), "0.5 | -1 | ");

    TVarTuple t{0.5, -1, 0.25};
    TMemoryStream s;
    t.SaveToStream(s);
    // Coordinates are big-endian 2.14 fixed-point numbers: 0.5 * 16384 = 0x2000, and -1 is 0xc000.
    // No count is written, so the loader below is told to read 3.
    EXPECT_EQ(s.Bytes().toHex(), "2000" "c000" "1000");
    s.SetPosition(0);
    TVarTuple r;
    r.LoadFromStream(s, 3);
    EXPECT_TRUE(r.Equals(t));
    TMemoryStream e;
    t.SaveToStreamEx2(e);
    e.SetPosition(0);
    r.LoadFromStreamEx2(e);
    EXPECT_TRUE(r.Equals(t));
    // The older form has a little-endian four-byte count, here 2, before big-endian 2.14 values.
    TMemoryStream old(QByteArray::fromHex("02000000" "4000" "e000"));
    r.LoadFromStreamExOld(old);
    EXPECT_EQ(r.ToLogString(), "1 | -0.5 | ");
    TMemoryStream bad(QByteArray::fromHex("00000010"));
    EXPECT_THROW(r.LoadFromStreamEx2(bad), EReadError);
}

TEST(VarCoordinates, LessMoreAndStreams) {
    TVarCoordinates a{100, 900}, b{200, 800};
    // Less and More are not opposites: 100 < 200 on the first axis makes one true and 900 > 800 on
    // the second the other. CompareVarCoordinates gives the single order, here decided by the
    // first axis.
    EXPECT_TRUE(a.Less(b));
    EXPECT_TRUE(a.More(b));
    EXPECT_FALSE(a.Less(a));
    EXPECT_TRUE(a.Less(TVarCoordinates{100}));
    EXPECT_TRUE(a.Equals(TVarCoordinates{100.00005f, 900}));
    EXPECT_LT(CompareVarCoordinates(a, b), 0);

    TMemoryStream s;
    a.SaveToStreamZX14(s);
    s.SetPosition(0);
    TVarCoordinates r;
    r.LoadFromStreamZX14(s);
    EXPECT_TRUE(r.Equals(a));
    TMemoryStream f;
    TVarCoordinates({400, -1.5f}).SaveToFontStream(f);
    // Values are big-endian 16.16 fixed-point: 400 is 0x0190 with no fraction, and -1.5 * 65536 =
    // -98304 is 0xfffe8000.
    EXPECT_EQ(f.Bytes().toHex(), "01900000" "fffe8000");

    TSingleList sl;
    // 0.1 and 0.1f differ as doubles; the list must treat them as one value.
    sl.AddUnique(0.1);
    sl.AddUnique(0.1f);
    EXPECT_EQ(sl.Count(), 1);
    EXPECT_TRUE(sl.ValidIndex(0));
    EXPECT_FALSE(sl.ValidIndex(1));
}
