// Outline points, the cyclic point list and the point stream records.

#include <gtest/gtest.h>

#include "geometry/outline_contours.h"

using namespace vellumite;

namespace {

std::unique_ptr<TContour> Ring(int n) {
    auto c = std::make_unique<TContour>(bcQuadraticTTF);
    for (int i = 0; i < n; ++i) c->AddNewPoint(i * 10, 0, true);
    return c;
}

QByteArray Bytes(TMemoryStream& s) { return s.Bytes(); }

} // namespace

TEST(PointRing, RealIndexWrapsBothWays) {
    auto c = Ring(5);
    const std::pair<int, int> cases[] = {{-1, 4}, {12, 2}, {-7, 3}, {7, 2}, {-6, 4}, {5, 0}, {0, 0}, {-5, 0}};
    for (auto [in, out] : cases) EXPECT_EQ(c->RealIndex(in), out) << in;
    EXPECT_EQ(c->PreviousIndex(0), 4);
    EXPECT_EQ(c->NextIndex(4), 0);
    EXPECT_TRUE(c->ValidIndex(4));
    EXPECT_FALSE(c->ValidIndex(5));
    EXPECT_FALSE(c->ValidIndex(-1));
    EXPECT_EQ(&c->RealPoint(-1), &c->Items(4));
}

TEST(PointRing, EmptyRingIsNoCrash) {
    TContour c;
    EXPECT_EQ(c.RealIndex(3), -1);
    EXPECT_THROW(c.RealPoint(0), EArgumentOutOfRangeException);
    EXPECT_THROW(c.Items(0), EArgumentOutOfRangeException);
}

TEST(PointRing, SetFirstPointRotatesKeepingOrder) {
    auto c = Ring(5);
    std::vector<TCoordinatePoint> before;
    for (int i = 0; i < 5; ++i) before.push_back(c->Items(i).Coordinate);
    c->SetFirstPoint(7);  // seven single moves: the former point 2 leads
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->Items(i).Coordinate, before[(i + 2) % 5]);
    auto d = Ring(5);
    std::vector<TCoordinatePoint> same;
    for (int i = 0; i < 5; ++i) same.push_back(d->Items(i).Coordinate);
    d->SetFirstPoint(0);
    d->SetFirstPoint(-3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->Items(i).Coordinate, same[i]);
    // A vast count is a rotation too, not a hang.
    d->SetFirstPoint(1000000003);
    EXPECT_EQ(d->Items(0).Coordinate, same[3]);
}

TEST(OutlinePoint, NewPointAndFlags) {
    TTrueTypePoint p;
    EXPECT_EQ(p.Coordinate.X, 0);
    EXPECT_FALSE(p.OnCurve);
    EXPECT_TRUE(p.Flags.Empty());
    p.Flags.Include(ttpfSelected);
    p.MarkReal();  // without ttpfVirtual: the other flags stay
    EXPECT_TRUE(p.Flags.Contains(ttpfSelected));
    p.MarkVirtual();
    EXPECT_TRUE(p.IsVirtual());
    p.MarkReal();
    EXPECT_FALSE(p.IsVirtual());
    p.MarkForDeletion();
    p.MarkProcessed();
    EXPECT_EQ(p.Flags.Raw(), (1u << 8) | (1u << 3) | (1u << 4));
    EXPECT_EQ(TTrueTypePointFlags{ttpfCustom}.Raw(), 1u << 14);
}

TEST(OutlinePoint, IsEqualComparesRoleAndCoordinates) {
    TTrueTypePoint a, b;
    a.OnCurve = b.OnCurve = true;
    a.Coordinate = {10, 20};
    b.Coordinate = {10 + 5e-8, 20};
    b.Flags.Include(ttpfSelected);
    EXPECT_TRUE(a.IsEqual(b));
    b.OnCurve = false;
    EXPECT_FALSE(a.IsEqual(b));
    b.OnCurve = true;
    b.Coordinate.X = 10 + 2e-7;
    EXPECT_FALSE(a.IsEqual(b));
    TTrueTypePoint c;
    c.Assign(a);
    EXPECT_TRUE(c.IsEqual(a));
}

TEST(OutlinePoint, TransformAndMatrix) {
    TTrueTypePoint p;
    p.Coordinate = {3, 4};
    p.Transform(10, 20, 1, 1, 0, 0, true);
    EXPECT_EQ(p.Coordinate.X, 13);
    EXPECT_EQ(p.Coordinate.Y, 24);
    // x' = xscale x + scale10 y + dx, y' = yscale y + scale01 x + dy, from the old x and y.
    p.Coordinate = {3, 4};
    p.Transform(0, 0, 2, 3, 5, 7, false);
    EXPECT_EQ(p.Coordinate.X, 2 * 3 + 7 * 4);
    EXPECT_EQ(p.Coordinate.Y, 3 * 4 + 5 * 3);
    // A matrix by rows m0..m8: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5; the bottom
    // row takes no part (no projective divide).
    TCM m;
    const double values[9] = {2, 3, 5, 7, 11, 13, 17, 19, 23};
    for (int i = 0; i < 9; ++i) m.M[i / 3][i % 3] = values[i];
    p.Coordinate = {1, 10};
    p.TransMatrix(m);
    EXPECT_EQ(p.Coordinate.X, 2 * 1 + 3 * 10 + 5);
    EXPECT_EQ(p.Coordinate.Y, 7 * 1 + 11 * 10 + 13);
}

TEST(OutlinePoint, CompactRecordIs17Bytes) {
    TTrueTypePoint p;
    p.Coordinate = {1.5, -2};
    p.OnCurve = true;
    TMemoryStream s;
    p.SaveToStream(s);
    EXPECT_EQ(Bytes(s).toHex(), QByteArray("000000000000f83f00000000000000c001"));
    // Any non-zero byte reads as on-curve.
    QByteArray raw = Bytes(s);
    raw[16] = char(7);
    TMemoryStream in(raw);
    TTrueTypePoint q;
    q.Flags.Include(ttpfSelected);
    q.LoadFromStream(in);
    EXPECT_TRUE(q.OnCurve);
    EXPECT_EQ(q.Coordinate.X, 1.5);
    EXPECT_EQ(q.Coordinate.Y, -2);
    EXPECT_TRUE(q.Flags.Contains(ttpfSelected));  // flags are never stored
}

TEST(OutlinePoint, ProjectRecordIs18Bytes) {
    TTrueTypePoint p;
    p.Coordinate = {0.1, 1e300};
    p.OnCurve = true;
    TMemoryStream s;
    p.SaveToProjectStream(s);
    EXPECT_EQ(Bytes(s).toHex(), QByteArray("00019a9999999999b93f9c7500883ce4377e"));
    s.SetPosition(0);
    TTrueTypePoint q;
    q.LoadFromProjectStream(s);
    EXPECT_TRUE(q.OnCurve);
    EXPECT_EQ(std::memcmp(&q.Coordinate.X, &p.Coordinate.X, 8), 0);
    EXPECT_EQ(std::memcmp(&q.Coordinate.Y, &p.Coordinate.Y, 8), 0);
    // Only the value 1 means on-curve.
    QByteArray raw = Bytes(s);
    raw[1] = char(2);
    TMemoryStream in(raw);
    q.LoadFromProjectStream(in);
    EXPECT_FALSE(q.OnCurve);
}
