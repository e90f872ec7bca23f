/*
 * Checks a component of a composite glyph, which refers to another glyph and carries a 2x2 scale,
 * an offset and option flags, and the list that groups such components. The first tests cover the
 * predicates with their tolerances, the matrix view and copying between members. Then come three
 * binary layouts, checked against records built by hand: a fixed one with a glyph index, one that
 * names the glyph, and an old one that mixes byte orders. The last tests compare component lists
 * with each other and check a drawing transform. The lists are filled with pointers to local
 * members, so a change made through a list shows in the member itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fontdata/stream_helper.h"
#include "glyph/composite_member.h"
#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::Bytes;
using testing::TTestFont;

// Copies the value as it lies in memory, so the bytes are little-endian only where the host is.
// The expected records below are built on this.
void AppendLE(QByteArray& b, const void* p, int n) { b.append(static_cast<const char*>(p), n); }
void AppendInt32(QByteArray& b, int32_t v) { AppendLE(b, &v, 4); }
void AppendDouble(QByteArray& b, double v) { AppendLE(b, &v, 8); }

TEST(CompositeMemberTest, NewMemberDefaults) {
    TCompositeMember m;
    EXPECT_EQ(m.xScale, 1);
    EXPECT_EQ(m.yScale, 1);
    EXPECT_TRUE(m.AreXYValues);
    EXPECT_EQ(m.fGlyph, nullptr);
    EXPECT_FALSE(m.IsScaled());
    EXPECT_FALSE(m.Is2By2());
    EXPECT_TRUE(m.IdentityMatrix());
    EXPECT_FALSE(m.OutOfBounds());
}

// One row of the table: the six numbers put into a fresh member, then the answers expected from
// Is2By2, IsScaled, IdentityMatrix, ScaleOutOfBounds and OutOfBounds. The shear columns are
// ordered scale01, scale10.
struct PredicateCase {
    const char* name;
    double xScale, yScale, scale01, scale10, offsetX, offsetY;
    bool is2By2, isScaled, identity, scaleOut, outOfBounds;
};

TEST(CompositeMemberTest, PredicateTable) {
    // Offsets are rounded half to even before they are judged: 0.5 gives 0 and still counts as
    // identity, 32767.5 gives 32768 and is out, -32768.5 gives -32768 and is in. Scales must fit a
    // signed 2.14 number, from -2 to 32767/16384. IsScaled allows a deviation of 1e-5 on the
    // diagonal but none for shear, and IdentityMatrix allows none at all, so 1.000009 is neither
    // scaled nor identity.
    const PredicateCase cases[] = {
        {"identity", 1, 1, 0, 0, 0, 0, false, false, true, false, false},
        {"half offsets round to zero", 1, 1, 0, 0, 0.5, -0.5, false, false, true, false, false},
        {"1.5 rounds to 2", 1, 1, 0, 0, 1.5, 0, false, false, false, false, false},
        {"xScale within 1e-5", 1.000009, 1, 0, 0, 0, 0, false, false, false, false, false},
        {"xScale beyond 1e-5", 1.00002, 1, 0, 0, 0, 0, false, true, false, false, false},
        {"yScale beyond 1e-5", 1, 0.99998, 0, 0, 0, 0, false, true, false, false, false},
        {"tiny shear", 1, 1, 1e-12, 0, 0, 0, true, true, false, false, false},
        {"tiny shear 10", 1, 1, 0, 1e-12, 0, 0, true, true, false, false, false},
        {"scale 2.0 out", 2.0, 1, 0, 0, 0, 0, false, true, false, true, true},
        {"scale -2.0 in", -2.0, 1, 0, 0, 0, 0, false, true, false, false, false},
        {"scale 32767/16384 in", 32767.0 / 16384, 1, 0, 0, 0, 0, false, true, false, false, false},
        {"shear 2.0 out", 1, 1, 2.0, 0, 0, 0, true, true, false, true, true},
        {"yScale 2.0 out", 1, 2.0, 0, 0, 0, 0, false, true, false, true, true},
        {"offset 32767.4 in", 1, 1, 0, 0, 32767.4, 0, false, false, false, false, false},
        {"offset 32767.5 out", 1, 1, 0, 0, 32767.5, 0, false, false, false, false, true},
        {"offset -32768.5 in (even)", 1, 1, 0, 0, 0, -32768.5, false, false, false, false, false},
        {"offset -32769 out", 1, 1, 0, 0, 0, -32769, false, false, false, false, true},
    };
    for (const PredicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCompositeMember m;
        m.xScale = c.xScale;
        m.yScale = c.yScale;
        m.scale01 = c.scale01;
        m.scale10 = c.scale10;
        m.offsetX = c.offsetX;
        m.offsetY = c.offsetY;
        EXPECT_EQ(m.Is2By2(), c.is2By2);
        EXPECT_EQ(m.IsScaled(), c.isScaled);
        EXPECT_EQ(m.IdentityMatrix(), c.identity);
        EXPECT_EQ(m.ScaleOutOfBounds(), c.scaleOut);
        EXPECT_EQ(m.OutOfBounds(), c.outOfBounds);
    }
}

TEST(CompositeMemberTest, NonFiniteOffsetIsOutOfBounds) {
    TCompositeMember m;
    // NaN compares false with everything, so a check that only asks whether a value is too small
    // or too large would let it pass.
    m.offsetX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(m.OutOfBounds());
    // The offset is put back in range so that the infinite scale alone decides the next answer.
    m.offsetX = 0;
    m.xScale = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(m.ScaleOutOfBounds());
}

TEST(CompositeMemberTest, EqualsAndSameScale) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TCompositeMember m1, m2;
    m1.SetGlyph(a);
    m2.SetGlyph(a);
    // An offset difference of 1e-6 already makes members unequal, while 5e-8 below does not.
    // SameScale does not look at offsets.
    m2.offsetX = 1e-6;
    EXPECT_FALSE(m1.Equals(m2));
    EXPECT_TRUE(m1.SameScale(m2));
    m2.offsetX = 5e-8;
    EXPECT_TRUE(m1.Equals(m2));
    m2.SetGlyph(b);
    EXPECT_FALSE(m1.Equals(m2));
    // Scales within 1e-4 are the same, beyond are not; offsets play no part.
    m2.xScale = 1.0001;
    m2.offsetX = 300;
    EXPECT_TRUE(m1.SameScale(m2));
    m2.xScale = 1.00011;
    EXPECT_FALSE(m1.SameScale(m2));
    m2.xScale = 1;
    // The shear terms count too: 0.0002 is beyond the tolerance of 1e-4 although both diagonal
    // scales are 1 again.
    m2.scale10 = 0.0002;
    EXPECT_FALSE(m1.SameScale(m2));
}

TEST(CompositeMemberTest, MatrixViewAndPlacement) {
    TCompositeMember m;
    // Six different primes, so that two swapped matrix entries cannot go unnoticed.
    m.xScale = 2;
    m.scale10 = 3;
    m.offsetX = 5;
    m.scale01 = 7;
    m.yScale = 11;
    m.offsetY = 13;
    const TCM M = m.GetMatrix();
    EXPECT_EQ(M.M[0][0], 2);
    EXPECT_EQ(M.M[0][1], 3);
    EXPECT_EQ(M.M[0][2], 5);
    EXPECT_EQ(M.M[1][0], 7);
    EXPECT_EQ(M.M[1][1], 11);
    EXPECT_EQ(M.M[1][2], 13);
    EXPECT_EQ(M.M[2][2], 1);
    // (x, y) -> (xScale x + scale10 y + offsetX, scale01 x + yScale y + offsetY)
    const TCoordinatePoint p = TransformPoint(M, {1, 10});
    EXPECT_EQ(p.X, 2 + 30 + 5);
    EXPECT_EQ(p.Y, 7 + 110 + 13);
    // SetMatrix ignores the third row.
    TCM odd = M;
    odd.M[2][0] = 99;
    odd.M[2][2] = -4;
    TCompositeMember n;
    n.SetMatrix(odd);
    EXPECT_TRUE(MatrixEquals(n.GetMatrix(), M));
}

TEST(CompositeMemberTest, TransMatrixAppliesOwnTransformationFirst) {
    TCompositeMember m;
    m.xScale = 2;
    m.yScale = 2;
    TCM t;
    SetTranslationMatrix(t, 10, 0);
    // The member scales by 2 first and is then moved by 10, so the offset stays 10. In the
    // opposite order the move would be scaled as well and give 20.
    m.TransMatrix(t);
    EXPECT_EQ(m.offsetX, 10);
    EXPECT_EQ(m.xScale, 2);
    TCompositeMember n;
    n.offsetX = 10;
    TCM s;
    SetIdentityMatrix(s);
    MatrixScale(s, 2, 2);
    // Here the member's own offset of 10 comes first and the scaling by 2 acts on it, which gives
    // 20.
    n.TransMatrix(s);
    EXPECT_EQ(n.offsetX, 20);
    EXPECT_EQ(n.offsetY, 0);
    EXPECT_EQ(n.xScale, 2);
}

TEST(CompositeMemberTest, ResetAssignAssignEx) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TCompositeMember src;
    src.SetGlyph(b);
    src.xScale = 0.5;
    src.offsetX = 40;
    src.OppositeDirection = true;
    src.UseMetrics = true;
    src.Match1 = 3;

    TCompositeMember dst;
    dst.SetGlyph(a);
    dst.UseMetrics = true;
    dst.UseRound = true;
    dst.Match2 = 9;
    dst.AreXYValues = false;
    // Takes over the transformation, the direction and the recorded glyph index, which becomes 1,
    // the index of B. The glyph pointer stays at A, and Match1, Match2, UseRound and AreXYValues
    // keep the values of dst.
    dst.Assign(src);
    EXPECT_EQ(dst.fGlyph, a);
    EXPECT_EQ(dst.GlyphIndexOrg, 1);
    EXPECT_EQ(dst.xScale, 0.5);
    EXPECT_EQ(dst.offsetX, 40);
    EXPECT_TRUE(dst.OppositeDirection);
    EXPECT_TRUE(dst.UseMetrics);
    EXPECT_TRUE(dst.UseRound);
    EXPECT_EQ(dst.Match1, 0);
    EXPECT_EQ(dst.Match2, 9);
    EXPECT_FALSE(dst.AreXYValues);
    // Unlike Assign, this also takes over the glyph itself.
    dst.AssignEx(src);
    EXPECT_EQ(dst.fGlyph, b);

    // Clears the transformation and UseMetrics only; the glyph, the direction and UseRound
    // survive.
    dst.Reset();
    EXPECT_FALSE(dst.UseMetrics);
    EXPECT_TRUE(dst.IdentityMatrix());
    EXPECT_TRUE(dst.OppositeDirection);
    EXPECT_EQ(dst.fGlyph, b);
    EXPECT_TRUE(dst.UseRound);
}

TEST(CompositeMemberTest, MoveAndRoundOffset) {
    TCompositeMember m;
    m.Move(2.5, -3.5);
    // Both values are ties and go to the even neighbour: 2.5 to 2 and -3.5 to -4.
    m.RoundOffset();
    EXPECT_EQ(m.offsetX, 2);
    EXPECT_EQ(m.offsetY, -4);
}

TEST(CompositeMemberTest, ProjectRecordByteForByte) {
    TTestFont font;
    font.Add("A");
    font.Add("B");
    auto* c = font.Add("C");
    TCompositeMember m;
    m.SetGlyph(c);
    m.xScale = 0.75;
    m.scale10 = -0.25;
    m.offsetX = 120.5;
    m.scale01 = 0.125;
    m.yScale = 1.5;
    m.offsetY = -30;
    m.OppositeDirection = true;
    TMemoryStream s;
    m.SaveToStreamEx(s);
    QByteArray expected;
    // The record is a 32-bit glyph index, the nine matrix entries row by row as doubles, and one
    // direction byte: 4 + 72 + 1 = 77 bytes.
    AppendInt32(expected, 2);
    for (double v : {0.75, -0.25, 120.5, 0.125, 1.5, -30.0, 0.0, 0.0, 1.0}) AppendDouble(expected, v);
    expected.append('\x01');
    ASSERT_EQ(expected.size(), 77);
    EXPECT_EQ(Bytes(s), expected);

    // The glyph's index now, not the one recorded when it was set.
    c->fIndex = 7;
    TMemoryStream s2;
    m.SaveToStreamEx(s2);
    EXPECT_EQ(static_cast<uint8_t>(Bytes(s2)[0]), 7);

    // Read back: index, six numbers, direction; any third row; any non-zero byte.
    QByteArray record = expected;
    const double junk = 42;
    // Skips the index and the first two rows, so the junk lands on the first entry of the third
    // row, at offset 52.
    std::memcpy(record.data() + 4 + 6 * 8, &junk, 8);
    record[76] = '\x05';
    TMemoryStream in;
    in.WriteBuffer(record);
    in.SetPosition(0);
    TCompositeMember r;
    r.AreXYValues = false;
    r.Match1 = 4;
    // Returns the index it has read and records it in GlyphIndexOrg, but leaves fGlyph null: the
    // load does not look up the glyph.
    EXPECT_EQ(r.LoadFromStreamEx(in), 2);
    EXPECT_EQ(in.Position(), 77);
    EXPECT_EQ(r.GlyphIndexOrg, 2);
    EXPECT_EQ(r.fGlyph, nullptr);
    EXPECT_EQ(r.xScale, 0.75);
    EXPECT_EQ(r.scale10, -0.25);
    EXPECT_EQ(r.offsetX, 120.5);
    EXPECT_EQ(r.scale01, 0.125);
    EXPECT_EQ(r.yScale, 1.5);
    EXPECT_EQ(r.offsetY, -30);
    EXPECT_TRUE(r.OppositeDirection);
    EXPECT_FALSE(r.AreXYValues);  // options are not part of the record
    EXPECT_EQ(r.Match1, 4);
}

TEST(CompositeMemberTest, UnresolvedMemberWritesItsRecordedIndex) {
    TCompositeMember m;
    // No glyph is set, so the recorded index is what gets written. 513 needs two bytes, which
    // would expose an index cut down to one.
    m.GlyphIndexOrg = 513;
    TMemoryStream s;
    m.SaveToStreamEx(s);
    const QByteArray b = Bytes(s);
    int32_t index = 0;
    std::memcpy(&index, b.constData(), 4);
    EXPECT_EQ(index, 513);
}

TEST(CompositeMemberTest, ProjectRecordShortStreamRaises) {
    // One byte short of the full 77, so only the direction byte is lacking.
    QByteArray record(76, '\0');
    TMemoryStream in;
    in.WriteBuffer(record);
    in.SetPosition(0);
    TCompositeMember m;
    EXPECT_THROW(m.LoadFromStreamEx(in), EReadError);
}

TEST(CompositeMemberTest, ExchangeRecordNamesTheGlyph) {
    TTestFont font;
    auto* g = font.Add(QStringLiteral("a&b"));
    TCompositeMember m;
    m.SetGlyph(g);
    m.offsetY = 12;
    TMemoryStream s;
    m.SaveToStreamUniversal(s);
    QByteArray expected;
    // The glyph index is replaced by the name: its length in UTF-16 units, then the units without
    // a terminator and with the ampersand unescaped. The matrix and the direction byte follow as
    // in the project record.
    AppendInt32(expected, 3);
    for (char16_t ch : {u'a', u'&', u'b'}) AppendLE(expected, &ch, 2);
    for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 12.0, 0.0, 0.0, 1.0}) AppendDouble(expected, v);
    expected.append('\0');
    EXPECT_EQ(Bytes(s), expected);
}

TEST(CompositeMemberTest, OldestRecordByteForByte) {
    QByteArray r;
    r.append('\x01').append('\x2C');  // 300, big-endian
    r.append('\x00');                 // AreXYValues
    r.append('\x7F').append('\x7F');  // ignored
    r.append('\x02');                 // UseRound (any non-zero)
    r.append('\x01');                 // UseMetrics
    // The order differs from the project record: xScale, yScale, scale01, scale10, then the
    // offsets. These doubles are little-endian, while the 16-bit numbers around them are
    // big-endian.
    for (double v : {0.5, 0.25, 0.125, -0.5, 100.0, -20.0}) AppendDouble(r, v);
    r.append('\x01').append('\x2C');  // Match1 300: more than a signed byte holds
    r.append('\x00').append('\x05');  // Match2 5
    // OverlapCompound, ScaledComponentOffset and UnscaledComponentOffset, where 3 reads as true
    // like any non-zero byte. The sum is 7 + 48 + 4 + 3 = 62 bytes.
    r.append('\x01').append('\x00').append('\x03');
    ASSERT_EQ(r.size(), 62);
    TMemoryStream in;
    in.WriteBuffer(r);
    in.SetPosition(0);
    TCompositeMember m;
    // The record has no field for the direction, so a value set beforehand must survive the load.
    m.OppositeDirection = true;
    m.LoadFromStream(in);
    EXPECT_EQ(in.Position(), 62);
    EXPECT_EQ(m.GlyphIndexOrg, 300);
    EXPECT_FALSE(m.AreXYValues);
    EXPECT_TRUE(m.UseRound);
    EXPECT_TRUE(m.UseMetrics);
    EXPECT_EQ(m.xScale, 0.5);
    EXPECT_EQ(m.yScale, 0.25);
    EXPECT_EQ(m.scale01, 0.125);
    EXPECT_EQ(m.scale10, -0.5);
    EXPECT_EQ(m.offsetX, 100);
    EXPECT_EQ(m.offsetY, -20);
    EXPECT_EQ(m.Match1, 300);
    EXPECT_EQ(m.Match2, 5);
    EXPECT_TRUE(m.OverlapCompound);
    EXPECT_FALSE(m.ScaledComponentOffset);
    EXPECT_TRUE(m.UnscaledComponentOffset);
    EXPECT_TRUE(m.OppositeDirection);  // left as it was
}

TEST(CompositeMemberTest, OldestRecordCutShortRaises) {
    // Seven bytes of header and 33 of numbers: the data ends one byte into the fifth double.
    QByteArray r(40, '\x01');
    TMemoryStream in;
    in.WriteBuffer(r);
    in.SetPosition(0);
    TCompositeMember m;
    EXPECT_THROW(m.LoadFromStream(in), EReadError);
}

TEST(OutlineComponentsTest, Compatible) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TCompositeMember m[4];
    m[0].SetGlyph(a);
    m[1].SetGlyph(b);
    m[2].SetGlyph(a);
    m[3].SetGlyph(a);
    m[2].xScale = 1.5;  // scale differs at index 0, glyph differs at index 1
    TOutlineComponents one, two;
    one.Add(&m[0]);
    one.Add(&m[1]);
    two.Add(&m[2]);
    two.Add(&m[3]);
    // The glyph mismatch at index 1 is reported and the scale difference at index 0 is not, so a
    // differing glyph outranks a differing matrix.
    EXPECT_EQ(one.Compatible(two), (TInterpolationIssues{lciOutlines, lciOutlineGlyphMismatch}));
    two.Clear();
    two.Add(&m[2]);
    // With two components against one, only the general issue is reported; the scale difference in
    // the first pair is not mentioned.
    EXPECT_EQ(one.Compatible(two), TInterpolationIssues{lciOutlines});
    TOutlineComponents three;
    three.Add(&m[2]);
    three.Add(&m[1]);
    EXPECT_EQ(one.Compatible(three), TInterpolationIssues{lciOutlineGlyphMatrix});
    three.Clear();
    three.Add(&m[3]);
    three.Add(&m[1]);
    EXPECT_TRUE(one.Compatible(three).Empty());
}

TEST(OutlineComponentsTest, CompatibleExtendedFindsSwappedComponents) {
    TTestFont font;
    auto* a = font.Add("A");
    TCompositeMember m[4];
    for (auto& x : m) x.SetGlyph(a);
    m[1].offsetX = 500;
    m[2].offsetX = 500;
    TOutlineComponents one, two;
    one.Add(&m[0]);
    one.Add(&m[1]);
    two.Add(&m[2]);
    two.Add(&m[3]);
    // Both lists use the same glyph, at 0 and 500 in one and at 500 and 0 in the other. Paired by
    // position the components lie 500 apart, paired crosswise 0, which marks them as swapped.
    EXPECT_EQ(one.CompatibleExtended(two), TInterpolationIssuesExtended{lciOutlineGlyphSwapped});
    TOutlineComponents same;
    same.Add(&m[0]);
    same.Add(&m[1]);
    EXPECT_TRUE(one.CompatibleExtended(same).Empty());
    // a = 2b exactly is not enough: the comparison is strict.
    TCompositeMember n[2];
    for (auto& x : n) x.SetGlyph(a);
    n[0].offsetX = 100;  // a = 100 from m[0]
    n[1].offsetX = 50;   // b = 50
    TOutlineComponents near;
    near.Add(&n[0]);
    near.Add(&n[1]);
    TOutlineComponents base;
    TCompositeMember p[2];
    for (auto& x : p) x.SetGlyph(a);
    p[1].offsetX = 50;  // c = distance(p1, n0) = 50
    base.Add(&p[0]);
    base.Add(&p[1]);
    // By position the first pair lies 100 apart and crosswise 50. 100 is not greater than 2 * 50,
    // so no swap is reported.
    EXPECT_TRUE(base.CompatibleExtended(near).Empty());
}

TEST(OutlineComponentsTest, ResetUseMyMetrics) {
    TCompositeMember m[2];
    m[0].UseMetrics = true;
    m[1].UseMetrics = true;
    TOutlineComponents list;
    list.Add(&m[0]);
    list.Add(&m[1]);
    list.ResetUseMyMetrics();
    EXPECT_FALSE(m[0].UseMetrics);
    EXPECT_FALSE(m[1].UseMetrics);
    // Index 2 is the first one past the end of a list of two, and it raises instead of returning
    // null.
    EXPECT_THROW(list.Items(2), EArgumentOutOfRangeException);
}

TEST(DrawingHelpersTest, PositionScaleMatrixFlipsY) {
    TOutlinePositionScaleTransformData d;
    d.Origin = {100, 200};
    d.Scale = 0.5;
    const TCM m = d.Matrix();
    const TPointF p = TransformToPointF({40, 60}, m);
    // x = 100 + 0.5 * 40 = 120 and y = 200 - 0.5 * 60 = 170: y grows upwards in the glyph and
    // downwards on the drawing surface.
    EXPECT_FLOAT_EQ(p.X, 120);
    EXPECT_FLOAT_EQ(p.Y, 170);
}

} // namespace
} // namespace vellumite
