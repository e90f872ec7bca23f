// Anchor points, anchor lists and anchor classes: padding and compacting, matching,
// moves with halves to even, the lock, the flags of automatic attachment, every record
// form byte for byte, and the names of classes.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "fontdata/gpos_anchors.h"
#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {
namespace {

// The NULL mark is set after construction, so a NULL anchor made here still carries the x and y it
// was given. Several tests below rely on such leftover coordinates.
std::unique_ptr<TOTGPOSAnchor> Anchor(int16_t x, int16_t y, bool isNull = false)
{
    auto a = std::make_unique<TOTGPOSAnchor>(x, y);
    a->SetIsNULL(isNull);
    return a;
}

// "A" a valid anchor, "-" a NULL one, in order.
QString Shape(const TOTGPOSAnchorList& aList)
{
    // One character is produced per entry, so comparing shapes checks the entry count as well as
    // which places are NULL.
    QString s;
    for (const auto& a : aList)
        s += a->IsNULL() ? QLatin1Char('-') : QLatin1Char('A');
    return s;
}

// Fills aList (cleared first) after a shape.
void Fill(TOTGPOSAnchorList& aList, const char* aShape)
{
    // Each anchor gets its own index as x and 0 as y: "A-A" yields x values 0, 1 and 2, with the
    // middle entry NULL. Tests that move a filled list work out their expected coordinates from
    // this.
    aList.Clear();
    for (const char* p = aShape; *p; ++p)
        aList.Add(Anchor(int16_t(p - aShape), 0, *p == '-'));
}

TEST(AnchorList, ForceAnchorPadsWithNullEntries)
{
    TOTGPOSAnchorList list;
    // Index 3 in an empty list needs four entries: places 0 to 2 are filled with NULL anchors and
    // only the requested one is valid. The returned pointer is the list's own entry, not a copy.
    TOTGPOSAnchor* a = list.ForceAnchor(3);
    EXPECT_EQ(Shape(list), QStringLiteral("---A"));
    EXPECT_EQ(a, list.Items(3));
    EXPECT_EQ(a->XCoord(), 0);
    EXPECT_EQ(a->YCoord(), 0);
    EXPECT_FALSE(list.ValidAnchor(2));
    EXPECT_TRUE(list.ValidAnchor(3));
    // A negative index cannot be met by padding, so it raises, unlike the lookups and deletions
    // tested further down.
    EXPECT_THROW(list.ForceAnchor(-1), EArgumentOutOfRangeException);
}

TEST(AnchorList, ForceAnchorRevivesANullEntryWhereItWas)
{
    TOTGPOSAnchorList list;
    list.Add(Anchor(1, 1));
    // The coordinates 120, 40 sit behind the NULL mark. ForceAnchor on an existing entry only has
    // to clear the mark, so the anchor comes back at its old place and the list does not grow.
    list.Add(Anchor(120, 40, true));
    TOTGPOSAnchor* a = list.ForceAnchor(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(a->IsNULL());
    EXPECT_TRUE(a->SameCoord(120, 40));
}

TEST(AnchorList, FindingAndDeletingNeverRaise)
{
    TOTGPOSAnchorList list;
    Fill(list, "A-A");
    // The pointer starts at a valid entry so that both later calls must visibly overwrite it.
    TOTGPOSAnchor* found = list.Items(0);
    EXPECT_FALSE(list.ValidAnchor(1, found));
    EXPECT_EQ(found, list.Items(1));  // the NULL entry itself
    // An index past the end sets the out pointer to null, while a NULL entry inside the list is
    // still handed out. A false result alone therefore does not tell the two cases apart.
    EXPECT_FALSE(list.ValidAnchor(7, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(list.FindAnchor(-1), nullptr);
    EXPECT_EQ(list.FindAnchor(1), list.Items(1));
    // Deleting out of range does nothing. Deleting in range only marks the entry NULL, so "A-A"
    // becomes "A--" and the indices of the other anchors stay as they were.
    list.DeleteAnchor(9);
    list.DeleteAnchor(2);
    EXPECT_EQ(Shape(list), QStringLiteral("A--"));
    EXPECT_TRUE(list.ContainsExistingAnchors());
    list.DeleteAnchor(0);
    EXPECT_FALSE(list.ContainsExistingAnchors());
}

TEST(AnchorList, CompactDropsTrailingNullEntries)
{
    // Only the tail may be cut, because an anchor is addressed by its index: dropping the leading
    // NULL entry of "-A" would move the valid anchor from 1 to 0. A list of nothing but NULL
    // entries ends up empty.
    struct TCase {
        const char* before;
        const char* after;
    } cases[] = {{"A-A--", "A-A"}, {"---", ""}, {"", ""}, {"-A", "-A"}, {"AA", "AA"}};
    for (const TCase& c : cases) {
        TOTGPOSAnchorList list;
    Fill(list, c.before);
        list.Compact();
        EXPECT_EQ(Shape(list), QString::fromLatin1(c.after)) << c.before;
    }
}

TEST(Anchor, MatchingComparesNullnessThenCoordinates)
{
    struct TCase {
        int16_t ax, ay;
        bool aNull;
        int16_t bx, by;
        bool bNull;
        bool matches;
    } cases[] = {
        {1, 2, true, 5, 6, true, true},     // two NULL entries, whatever their places
        {1, 2, true, 1, 2, false, false},   // a NULL entry never matches a valid one
        {1, 2, false, 1, 2, true, false},
        {1, 2, false, 1, 2, false, true},
        {1, 2, false, 2, 1, false, false},  // x and y are not interchangeable
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Anchor(c.ax, c.ay, c.aNull)->Matches(*Anchor(c.bx, c.by, c.bNull)), c.matches);
    // Flags and references take no part.
    auto a = Anchor(3, 4);
    a->Lock(true);
    a->Ref();
    EXPECT_TRUE(a->Matches(*Anchor(3, 4)));
    // Lists match entry by entry and in length: "A-" and "A" differ although the extra entry is
    // NULL, so a list can stop matching its former self after Compact.
    TOTGPOSAnchorList l1, l2, l3;
    Fill(l1, "A-");
    Fill(l2, "A-");
    Fill(l3, "A");
    EXPECT_TRUE(l1.Matches(l2));
    EXPECT_FALSE(l1.Matches(l3));
}

TEST(Anchor, MovesRoundHalvesToEven)
{
    // Each row moves a fresh anchor at (0, 0), so the result is the rounded offset itself. Ties go
    // to the even neighbour, 0.5 to 0 but 1.5 to 2, and other fractions go to the nearest integer,
    // -1.6 to -2.
    struct TCase {
        double dx, dy;
        int16_t x, y;
    } cases[] = {{0.5, 2.5, 0, 2}, {1.5, -0.5, 2, 0}, {-2.5, 3.4999, -2, 3}, {0.6, -1.6, 1, -2}};
    for (const TCase& c : cases) {
        TOTGPOSAnchor a;
        a.Move(c.dx, c.dy);
        EXPECT_TRUE(a.SameCoord(c.x, c.y)) << c.dx << " " << c.dy << " -> " << a.XCoord() << "," << a.YCoord();
    }
    TOTGPOSAnchor a(10, 10);
    a.Move(TPoint{-3, 5});
    EXPECT_TRUE(a.SameCoord(7, 15));
    // From (7, 15) the exact sums would be 100007 and -99985. Both are held at the ends of the
    // range instead of wrapping round.
    a.Move(100000.0, -100000.0);  // a move stops at the 16-bit ends
    EXPECT_TRUE(a.SameCoord(32767, -32768));
    // Diff is this anchor minus the argument and must be wider than 16 bits: 5 - (-32768) = 32773
    // and -7 - 32767 = -32774 both lie outside the coordinate range.
    EXPECT_EQ(TOTGPOSAnchor(5, -7).Diff(TOTGPOSAnchor(-32768, 32767)).X, 32773);
    EXPECT_EQ(TOTGPOSAnchor(5, -7).Diff(TOTGPOSAnchor(-32768, 32767)).Y, -32774);
}

TEST(Anchor, TransformationTakesTheFirstTwoRows)
{
    TCM m;
    // The third column is the translation, so x becomes M[0][0]*x + M[0][1]*y + M[0][2]. The third
    // row is filled with 100s so that any use of it would show in the result.
    m.M[0][0] = 2; m.M[0][1] = 3; m.M[0][2] = 4;
    m.M[1][0] = 5; m.M[1][1] = 6; m.M[1][2] = 7;
    m.M[2][0] = 100; m.M[2][1] = 100; m.M[2][2] = 100;
    TOTGPOSAnchor a(1, 2);
    a.TransMatrix(m);
    EXPECT_TRUE(a.SameCoord(12, 24));  // (2+6+4, 5+12+7)

    TCM half = TCM::Identity();
    half.M[0][0] = 0.5;
    half.M[1][1] = 0.5;
    TOTGPOSAnchor b(5, 7);
    b.TransMatrix(half);
    EXPECT_TRUE(b.SameCoord(2, 4));  // 2.5 -> 2, 3.5 -> 4
}

TEST(Anchor, ALockedAnchorStaysPut)
{
    TCM shift = TCM::Identity();
    shift.M[0][2] = 50;
    TOTGPOSAnchor a(10, 20);
    // The lock stops both Move and TransMatrix without an error, so a caller cannot tell from the
    // call that nothing happened.
    a.Lock(true);
    EXPECT_TRUE(a.Locked());
    a.Move(5, 5);
    a.TransMatrix(shift);
    EXPECT_TRUE(a.SameCoord(10, 20));
    a.Lock(false);
    // Only the calls made after unlocking count, nothing is caught up: x is 10 + 5 + 50 = 65 and y
    // is 20 + 5 = 25.
    a.Move(5, 5);
    a.TransMatrix(shift);
    EXPECT_TRUE(a.SameCoord(65, 25));

    TOTGPOSAnchorList list;
    Fill(list, "A-A");
    // The last entry has x = 2 from Fill. It keeps that through the locked transformation and
    // reaches 2 + 50 = 52 only once the list is unlocked.
    list.LockAnchors(true);
    list.TransMatrix(shift);
    EXPECT_EQ(list.Items(2)->XCoord(), 2);
    EXPECT_TRUE(list.Items(1)->Locked());  // NULL entries are locked too
    list.LockAnchors(false);
    list.TransMatrix(shift);
    EXPECT_EQ(list.Items(2)->XCoord(), 52);
}

TEST(Anchor, InternalFlagsKeepOnlyTheLastInheritance)
{
    // Clearing turns afInherited into afWasInherited and drops everything else, the lock included.
    // An afWasInherited left from before survives only if afInherited is set again, so the memory
    // of an inheritance lasts for a single clearing.
    struct TCase {
        TAnchorFlags before;
        TAnchorFlags after;
    } cases[] = {
        {{afLocked, afInherited}, {afWasInherited}},
        {{afLocked, afUsedBy}, {}},
        {{afWasInherited}, {}},
        {{afInherited, afWasInherited, afUsedBy}, {afWasInherited}},
    };
    for (const TCase& c : cases) {
        TOTGPOSAnchor a;
        a.SetFlags(c.before);
        a.ClearInternalFlags();
        EXPECT_EQ(a.Flags(), c.after) << int(c.before.Raw());
    }
    TOTGPOSAnchor a;
    // AutoAttached marks the anchor as inherited by the running pass, and WasInherited stays false
    // until ClearInternalFlags has moved that mark on.
    a.AutoAttached();
    a.UsedByOther();
    EXPECT_TRUE(a.AutoAttach());
    EXPECT_TRUE(a.UsedBy());
    EXPECT_FALSE(a.WasInherited());
    a.ClearInternalFlags();
    EXPECT_TRUE(a.WasInherited());
    EXPECT_FALSE(a.AutoAttach());

    // The anchors the last pass produced become NULL entries.
    TOTGPOSAnchorList list;
    Fill(list, "AAA");
    // The order matters: ClearInternalFlags first turns the fresh mark into afWasInherited, and
    // RemoveInheritedAnchors then makes the entry NULL. The entry keeps its slot, so the indices
    // on either side hold.
    list.Items(1)->AutoAttached();
    list.ClearInternalFlags();
    list.RemoveInheritedAnchors();
    EXPECT_EQ(Shape(list), QStringLiteral("A-A"));
}

TEST(Anchor, ReferencesAndCopies)
{
    TOTGPOSAnchorList list;
    Fill(list, "A-");
    // Every call adds one to the count, and an index outside the list, such as 5 here, is ignored
    // without raising.
    list.ReferenceAnchor(0);
    list.ReferenceAnchor(0);
    list.ReferenceAnchor(1);  // NULL: not counted
    list.ReferenceAnchor(5);
    EXPECT_EQ(list.Items(0)->RefCount(), 2);
    EXPECT_EQ(list.Items(1)->RefCount(), 0);
    list.ClearReferences();
    EXPECT_EQ(list.Items(0)->RefCount(), 0);

    list.Items(0)->Lock(true);
    list.Items(0)->Ref();
    TOTGPOSAnchorList copy;
    // The target begins with more entries than the source, so the match after Assign also proves
    // that the surplus ones are gone.
    Fill(copy, "AAAA");
    copy.Assign(list);
    EXPECT_TRUE(copy.Matches(list));
    EXPECT_FALSE(copy.Items(0)->Locked());  // Assign copies place and NULL mark only
    EXPECT_EQ(copy.Items(0)->RefCount(), 0);
    // This variant carries the flags over as well, which is how the lock arrives in the copy.
    copy.AssignWithFlags(list);
    EXPECT_TRUE(copy.Items(0)->Locked());

    // The lock guards against moves, not against assignment: a locked target still takes the new
    // coordinates and the NULL mark, and its own lock stays on.
    TOTGPOSAnchor target(9, 9);
    target.Lock(true);
    target.Assign(*Anchor(1, 2, true));
    EXPECT_TRUE(target.IsNULL());
    EXPECT_EQ(target.XCoord(), 1);
    EXPECT_TRUE(target.Locked());
    // IsValid takes a pointer so that a missing anchor and a NULL one can be asked about in the
    // same way. Both answer false.
    EXPECT_FALSE(TOTGPOSAnchor::IsValid(nullptr));
    EXPECT_FALSE(TOTGPOSAnchor::IsValid(&target));
}

// --- records -------------------------------------------------------------------------

QByteArray Written(const std::function<void(TStream&)>& aWrite)
{
    // The result is everything the callback wrote, in lower-case hex, so a comparison also catches
    // a surplus or missing byte.
    TMemoryStream s;
    aWrite(s);
    return s.Bytes().toHex();
}

TEST(AnchorRecords, OpenTypeFormIsFormatOneAndBigEndian)
{
    // The bytes are format 0001, x fffe = -2 and y 012c = 300. The NULL mark has no place in this
    // form and is lost on writing.
    EXPECT_EQ(Written([](TStream& s) { Anchor(-2, 300, true)->SaveToStream(s); }), QByteArray("0001fffe012c"));

    // The trailing ffff bytes belong to no record; they let the position check show that reading
    // stops where it should. In format 3 it stops at 6, with the two device offsets still ahead in
    // the stream.
    struct TCase {
        const char* bytes;
        int16_t x, y;
        int64_t position;
    } cases[] = {
        {"0001000afff6" "ffff", 10, -10, 6},
        {"0002000afff6" "0005" "ffff", 10, -10, 8},  // format 2: the contour point is skipped
        {"00030001000200080008", 1, 2, 6},           // format 3: the device offsets are not read
    };
    for (const TCase& c : cases) {
        TMemoryStream s(QByteArray::fromHex(c.bytes));
        TOTGPOSAnchor a;
        a.SetIsNULL(true);
        a.LoadFromStreamInternal(s);
        EXPECT_TRUE(a.IsNULL());  // reading leaves the NULL mark alone
        EXPECT_EQ(a.XCoord(), c.x);
        EXPECT_EQ(a.YCoord(), c.y);
        EXPECT_EQ(s.Position(), c.position);
    }
    // Format 2 promises a two-byte contour point and only one byte is left, so even the value that
    // is merely skipped must be present.
    TMemoryStream cut(QByteArray::fromHex("0002000afff600"));
    TOTGPOSAnchor a;
    EXPECT_THROW(a.LoadFromStreamInternal(cut), EReadError);
}

TEST(AnchorRecords, ProjectFormLeadsWithTheNullByte)
{
    // After the NULL byte comes the same big-endian record as in the OpenType form: format 0001,
    // then x and y.
    EXPECT_EQ(Written([](TStream& s) { Anchor(1, 2, true)->SaveToStreamProject(s); }), QByteArray("01000100010002"));
    EXPECT_EQ(Written([](TStream& s) { Anchor(-1, 0)->SaveToStreamProject(s); }), QByteArray("000001ffff0000"));
    // The record behind the byte 07 is format 2, so its contour point 0009 is passed over too: 1 +
    // 8 = 9 bytes consumed.
    TMemoryStream s(QByteArray::fromHex("07000200030004" "0009"));
    TOTGPOSAnchor a;
    a.LoadFromStreamProject(s);
    EXPECT_TRUE(a.IsNULL());  // any byte but 0
    EXPECT_TRUE(a.XCoord() == 3 && a.YCoord() == 4);
    EXPECT_EQ(s.Position(), 9);
}

TEST(AnchorRecords, CurrentFormHoldsSinglesRoundedHalvesToEven)
{
    // Nine bytes: the NULL byte, then two little-endian singles, 000040c0 for -3.0 and 0000e040
    // for 7.0. There is no format word.
    EXPECT_EQ(Written([](TStream& s) { Anchor(-3, 7, true)->SaveToStreamZX14(s); }), QByteArray("01000040c00000e040"));
    // The NULL byte 02 in the second row counts as set, like any non-zero value. The last row
    // holds the two extreme coordinates, which are still accepted.
    struct TCase {
        const char* bytes;
        bool isNull;
        int16_t x, y;
    } cases[] = {
        {"00" "00004841" "00005841", false, 12, 14},     // 12.5 -> 12, 13.5 -> 14
        {"02" "000048c1" "0000803f", true, -12, 1},      // -12.5 -> -12
        {"00" "00feff46" "000000c7", false, 32767, -32768},  // 32767.0, -32768.0
    };
    for (const TCase& c : cases) {
        TMemoryStream s(QByteArray::fromHex(c.bytes));
        TOTGPOSAnchor a;
        a.LoadFromStreamZX14(s);
        EXPECT_EQ(a.IsNULL(), c.isNull) << c.bytes;
        EXPECT_EQ(a.XCoord(), c.x) << c.bytes;
        EXPECT_EQ(a.YCoord(), c.y) << c.bytes;
    }
}

TEST(AnchorRecords, CurrentFormRefusesCoordinatesBeyondSixteenBits)
{
    for (const char* bytes : {"00" "00000047" "00000000",   // 32768.0
                              "00" "00000000" "000002c7",   // -33280.0
                              "00" "0000c07f" "00000000",   // NaN
                              "00" "0000807f" "00000000",   // infinity
                              "00" "00000000" "0000"}) {    // short
        TMemoryStream s(QByteArray::fromHex(bytes));
        // The anchor starts at (5, 6) to expose partial reads. In the second and the last row x is
        // a good 0.0 and only y fails, so x must not be stored before y has been read and checked.
        TOTGPOSAnchor a(5, 6);
        EXPECT_THROW(a.LoadFromStreamZX14(s), EReadError) << bytes;
        EXPECT_TRUE(a.SameCoord(5, 6)) << bytes;  // nothing half-read
    }
}

TEST(AnchorRecords, ListForms)
{
    TOTGPOSAnchorList list;
    list.Add(Anchor(1, 2));
    list.Add(Anchor(0, 0, true));
    // The count is a little-endian 32-bit number, followed by one nine-byte record per entry. NULL
    // entries are written out as well, which keeps the indices intact.
    EXPECT_EQ(Written([&](TStream& s) { list.SaveToStreamZX14(s); }),
              QByteArray("02000000" "00" "0000803f" "00000040" "01" "00000000" "00000000"));
    // This form mixes byte orders: the count is little-endian while the anchor records behind it
    // are big-endian.
    EXPECT_EQ(Written([&](TStream& s) { list.SaveToStream(s); }),
              QByteArray("02000000" "00" "0001" "0001" "0002" "01" "0001" "0000" "0000"));

    {  // the current form appends
        TMemoryStream s(QByteArray::fromHex("01000000" "00" "00002041" "00000000"));
        TOTGPOSAnchorList read;
    Fill(read, "A");
        read.LoadFromStreamZX14(s);
        EXPECT_EQ(Shape(read), QStringLiteral("AA"));
        EXPECT_TRUE(read.Items(1)->SameCoord(10, 0));
    }
    {  // the project form clears first
        // The second record is of format 2 and ends with a contour point, so records within one
        // list can differ in length.
        TMemoryStream s(QByteArray::fromHex("02000000" "01" "0001" "0005" "0006" "00" "0002" "0007" "0008" "0000"));
        TOTGPOSAnchorList read;
    Fill(read, "AAA");
        read.LoadFromStream(s);
        EXPECT_EQ(Shape(read), QStringLiteral("-A"));
        EXPECT_TRUE(read.Items(0)->XCoord() == 5 && read.Items(0)->YCoord() == 6);
        EXPECT_TRUE(read.Items(1)->SameCoord(7, 8));
    }
    {  // the second legacy form clears first and reads no NULL marks
        // With no NULL byte in front of the records, the anchor read is valid. The word fffd is
        // -3.
        TMemoryStream s(QByteArray::fromHex("01000000" "0001" "0003" "fffd"));
        TOTGPOSAnchorList read;
    Fill(read, "-A");
        read.LoadFromStreamLegacyV2(s);
        EXPECT_EQ(Shape(read), QStringLiteral("A"));
        EXPECT_TRUE(read.Items(0)->SameCoord(3, -3));
    }
    {  // the first legacy form is one anchor, appended
        // There is no count in front; the stream begins directly with the anchor record.
        TMemoryStream s(QByteArray::fromHex("0001" "0004" "0005"));
        TOTGPOSAnchorList read;
    Fill(read, "-");
        read.LoadFromStreamLegacyV1(s);
        EXPECT_EQ(Shape(read), QStringLiteral("-A"));
        EXPECT_TRUE(read.Items(1)->SameCoord(4, 5));
    }
}

TEST(AnchorRecords, CountsAreCheckedAgainstTheBytesFirst)
{
    // 0x7FFFFFFF anchors announced, one present: nothing is made.
    const QByteArray huge = QByteArray::fromHex("ffffff7f" "00" "0000803f" "00000040");
    // The one nine-byte record present is complete, so a loop without a check beforehand would add
    // an anchor before failing. A count of 0 afterwards shows the refusal came first.
    TMemoryStream s1(huge);
    TOTGPOSAnchorList list;
    EXPECT_THROW(list.LoadFromStreamZX14(s1), EReadError);
    EXPECT_EQ(list.Count(), 0);
    // Three anchors are announced and one seven-byte record follows. The two legacy readings below
    // and here must refuse in the same way, the last with two announced and six bytes present.
    TMemoryStream s2(QByteArray::fromHex("03000000" "00000100010002"));
    EXPECT_THROW(list.LoadFromStream(s2), EReadError);
    EXPECT_EQ(list.Count(), 0);
    TMemoryStream s3(QByteArray::fromHex("02000000" "000100010002"));
    EXPECT_THROW(list.LoadFromStreamLegacyV2(s3), EReadError);
    EXPECT_EQ(list.Count(), 0);
}

// --- classes -----------------------------------------------------------------------

TEST(AnchorClass, FreshClassesHaveDistinctGeneratedNames)
{
    // Both classes exist at the same time, so the comparison covers names that could really clash.
    // The form is "Anchor_" and eight upper-case hex digits.
    TAnchorClass a, b;
    const QRegularExpression form(QStringLiteral("^Anchor_[0-9A-F]{8}$"));
    EXPECT_TRUE(form.match(a.Name()).hasMatch()) << a.Name().toStdString();
    EXPECT_TRUE(form.match(b.Name()).hasMatch()) << b.Name().toStdString();
    EXPECT_NE(a.Name(), b.Name());
    EXPECT_FALSE(a.IsCursive());
    EXPECT_EQ(a.TypeName(true), QStringLiteral("Mark"));
    EXPECT_EQ(a.TypeName(false), QStringLiteral("Base"));
    a.Reference();
    a.Reference();
    EXPECT_EQ(a.RefCount(), 2);
    a.ClearReferences();
    EXPECT_EQ(a.RefCount(), 0);
}

TEST(AnchorClass, TheCursiveClass)
{
    // The cursive class has a fixed name and the Id -1 instead of a generated name, and its two
    // sides are called Entry and Exit where other classes have Mark and Base.
    TAnchorClassCursive c;
    EXPECT_TRUE(c.IsCursive());
    EXPECT_EQ(c.Id(), -1);
    EXPECT_EQ(c.Name(), QStringLiteral("Cursive"));
    EXPECT_EQ(c.TypeName(true), QStringLiteral("Entry"));
    EXPECT_EQ(c.TypeName(false), QStringLiteral("Exit"));
}

TEST(AnchorClass, ValidNamesKeepPostScriptCharactersInOrder)
{
    // Spaces, brackets of all four kinds, the slash, the percent sign and non-ASCII letters are
    // dropped, and the rest closes up in order. A name of blanks alone becomes empty; no
    // substitute is generated.
    struct TCase {
        QString name;
        QString valid;
    } cases[] = {
        {QStringLiteral("top mark(1)/\u00e9"), QStringLiteral("topmark1")},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("a%b[c]d{e}f<g>h"), QStringLiteral("abcdefgh")},
        {QStringLiteral("!~_.-"), QStringLiteral("!~_.-")},
    };
    for (const TCase& c : cases) {
        TAnchorClass a;
        a.SetName(c.name);
        a.ForceValidName();
        EXPECT_EQ(a.Name(), c.valid) << c.name.toStdString();
    }
}

} // namespace
} // namespace vellumite
