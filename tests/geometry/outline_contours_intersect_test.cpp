// Crossings of contours, self-crossings, the inside test (judged by fontTools'
// PointInsidePen on random contours), distances and equality.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include <QStringList>

#include <random>

#include "contour_builders.h"
#include "geometry/outline_contours.h"
#include "support/python_reference.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::P;

std::unique_ptr<TContour> Square(double x0, double y0, double x1, double y1) {
    return MakeContour(bcQuadraticTTF, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

TEST(ContourCrossing, OverlappingSquaresCrossTwice) {
    auto a = Square(0, 0, 100, 100);
    auto b = Square(50, 50, 150, 150);
    TCoordinateList crossings;
    EXPECT_TRUE(a->OverlapsWithContourInternaly(*b, true, &crossings, nullptr));
    ASSERT_EQ(crossings.Count(), 2);
    EXPECT_TRUE(crossings.HasEqual({100, 50}));
    EXPECT_TRUE(crossings.HasEqual({50, 100}));
    // Without all crossings the walk stops at the first one.
    TCoordinateList first;
    EXPECT_TRUE(a->OverlapsWithContourInternaly(*b, false, &first, nullptr));
    EXPECT_EQ(first.Count(), 1);
    auto far = Square(500, 500, 600, 600);
    EXPECT_FALSE(a->OverlapsWithContourInternaly(*far, true, nullptr, nullptr));
}

TEST(ContourCrossing, ContoursTouchingAtACornerDoNotCross) {
    // The second square's corner (100, 100) lies on the first one's corner: they touch.
    auto a = Square(0, 0, 100, 100);
    auto b = Square(100, 100, 200, 200);
    TCoordinateList crossings, touching;
    EXPECT_FALSE(a->OverlapsWithContourInternaly(*b, true, &crossings, &touching));
    EXPECT_EQ(crossings.Count(), 0);
    EXPECT_TRUE(touching.HasEqual({100, 100}));
    // A triangle whose apex touches the square's edge from outside.
    auto apex = MakeContour(bcQuadraticTTF, {{50, 100}, {0, 150}, {100, 150}});
    TCoordinateList touch2;
    EXPECT_FALSE(a->OverlapsWithContourInternaly(*apex, true, nullptr, &touch2));
    EXPECT_TRUE(touch2.HasEqual({50, 100}));
}

TEST(ContourCrossing, CurvedContoursMeetingAtACornerTouch) {
    // Two curved leaves whose tips meet at (100, 100), each on its own side.
    auto lower = MakeContour(bcQuadraticTTF, {{0, 0}, {80, 20, false}, {100, 100}, {20, 80, false}});
    auto upper = MakeContour(bcQuadraticTTF, {{100, 100}, {180, 120, false}, {200, 200}, {120, 180, false}});
    TCoordinateList crossings, touching;
    EXPECT_FALSE(lower->OverlapsWithContourInternaly(*upper, true, &crossings, &touching));
    EXPECT_EQ(crossings.Count(), 0);
    ASSERT_EQ(touching.Count(), 1);
    EXPECT_TRUE(touching.HasEqual({100, 100}));
    // A triangle whose corner edge runs into the leaf crosses it.
    auto through = MakeContour(bcQuadraticTTF, {{100, 100}, {30, 60}, {150, 200}});
    EXPECT_TRUE(lower->OverlapsWithContourInternaly(*through, true, nullptr, nullptr));
}

TEST(ContourCrossing, CurvedContoursCross) {
    auto circle = std::make_unique<TContour>(bcQuadraticTTF);
    circle->AsEllipse(0, 0, 50, 50);
    auto other = std::make_unique<TContour>(bcCubicCFF);
    other->AsEllipse(60, 0, 50, 50);
    TCoordinateList crossings;
    EXPECT_TRUE(circle->OverlapsWithContourInternaly(*other, true, &crossings, nullptr));
    ASSERT_EQ(crossings.Count(), 2);
    for (const auto& p : crossings) EXPECT_NEAR(p.X, 30, 0.5);
    auto inner = std::make_unique<TContour>(bcCubicCFF);
    inner->AsEllipse(0, 0, 20, 20);
    EXPECT_FALSE(circle->OverlapsWithContourInternaly(*inner, true, nullptr, nullptr));
}

TEST(ContourCrossing, BowTieCrossesItself) {
    auto bowTie = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    TCoordinateList crossings;
    EXPECT_TRUE(bowTie->SelfIntersecting(&crossings));
    ASSERT_EQ(crossings.Count(), 1);
    EXPECT_TRUE(crossings.HasEqual({50, 50}));
    EXPECT_FALSE(Square(0, 0, 100, 100)->SelfIntersecting(nullptr));
    auto circle = std::make_unique<TContour>(bcCubicCFF);
    circle->AsEllipse(0, 0, 50, 30);
    EXPECT_FALSE(circle->SelfIntersecting(nullptr));
}

TEST(PointInContour, EvenOddWithEdgeAndVertexRules) {
    auto square = Square(0, 0, 100, 100);
    EXPECT_TRUE(square->PointInContourInternally({50, 50}, 0));
    EXPECT_FALSE(square->PointInContourInternally({150, 50}, 0));
    // On the horizontal top edge: not inside by the ray, inside with a margin.
    EXPECT_FALSE(square->PointInContourInternally({50, 100}, 0));
    EXPECT_TRUE(square->PointInContour({50, 100}, 1));
    EXPECT_FALSE(square->PointInContour({50, 102}, 1));
    // A diamond: level with its left and right vertices the outline passes through
    // them (counted once); level with the top vertex it turns (not counted).
    auto diamond = MakeContour(bcQuadraticTTF, {{50, 0}, {0, 50}, {50, 100}, {100, 50}});
    EXPECT_TRUE(diamond->PointInContourInternally({50, 50}, 0));
    EXPECT_TRUE(diamond->PointInContourInternally({10, 50}, 0));
    EXPECT_FALSE(diamond->PointInContourInternally({-5, 50}, 0));
    EXPECT_FALSE(diamond->PointInContourInternally({40, 100}, 0));
    // A contour with a notch: the point level with the notch's bottom vertex.
    auto notch = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {50, 50}, {100, 100}, {100, 0}});
    EXPECT_TRUE(notch->PointInContourInternally({20, 50}, 0));
    EXPECT_TRUE(notch->PointInContourInternally({80, 50}, 0));
    EXPECT_FALSE(notch->PointInContourInternally({50, 70}, 0));
    EXPECT_FALSE(MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}})->PointInContourInternally({50, 0}, 0));
}

TEST(PointInContour, CurvedOutlines) {
    auto circle = std::make_unique<TContour>(bcQuadraticTTF);
    circle->AsEllipse(0, 0, 50, 50);
    EXPECT_TRUE(circle->PointInContourInternally({0, 0}, 0));
    EXPECT_TRUE(circle->PointInContourInternally({45, 10}, 0));
    EXPECT_FALSE(circle->PointInContourInternally({45, 45}, 0));
    // Level with the circle's extremes the test stays consistent.
    EXPECT_TRUE(circle->PointInContourInternally({-20, 0}, 0));
    auto cubic = std::make_unique<TContour>(bcCubicCFF);
    cubic->AsEllipse(0, 0, 50, 50);
    EXPECT_TRUE(cubic->PointInContourInternally({0, -49}, 0));
    EXPECT_FALSE(cubic->PointInContourInternally({48, -48}, 0));
    // The contour is left as it was.
    EXPECT_EQ(cubic->Count(), 12);
    // A curve rising to its end at the contour's top point (400, 330), where the outline
    // turns back down: level with it the ray only touches the outline.
    auto peak = MakeContour(bcQuadraticTTF, {{100, 290}, {80, 260, false}, {400, 330}, {200, 310, false}, {40, 90},
                                             {200, 270, false}, {260, 150}});
    EXPECT_FALSE(peak->PointInContourInternally({85, 330}, 0));
    EXPECT_FALSE(peak->PointInContourInternally({345, 330}, 0));
    EXPECT_TRUE(peak->PointInContourInternally({270, 300}, 0));
}

TEST(DistanceBetweenContours, SquaresAndEmptyContours) {
    EXPECT_DOUBLE_EQ(Square(0, 0, 100, 100)->DistanceBetweenContours(*Square(110, 0, 210, 100)), 10);
    TContour empty;
    EXPECT_DOUBLE_EQ(Square(0, 0, 100, 100)->DistanceBetweenContours(empty), -1);
    TOutlineContours list;
    list.Add(Square(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(list.CalculateMinDistanceBetweenContours(0), -1);
    list.Add(Square(110, 0, 210, 100));
    list.Add(Square(0, 103, 100, 200));
    EXPECT_DOUBLE_EQ(list.CalculateMinDistanceBetweenContours(0), 3);
}

// Curved contours: the distance of their flattened outlines against the exact distance
// of the circles, for pairs facing each other at odd angles (so that the nearest points
// fall between the points of a coarse flattening).
TEST(DistanceBetweenContours, CirclesAgainstTheirExactDistance) {
    double worst = 0;
    for (int k = 0; k < 12; ++k) {
        const double angle = 0.37 + k * 0.53, r1 = 300, r2 = 170 + 9 * k, gap = 40 + 7 * k;
        const double d = r1 + r2 + gap;
        TContour a, b;
        a.AsEllipse(1000, 1000, r1, r1);
        b.AsEllipse(1000 + d * std::cos(angle), 1000 + d * std::sin(angle), r2, r2);
        // The quadratic arcs of an ellipse stray from the circle by a few thousandths of
        // its radius; the flattened points are whole units.
        const double found = a.DistanceBetweenContours(b);
        worst = std::max(worst, std::fabs(found - gap));
        EXPECT_NEAR(found, gap, 3) << "pair " << k;
    }
    std::cout << "largest difference from the exact distance: " << worst << "\n";
}

TEST(ContourEquals, StartPointDirectionAndRounding) {
    auto square = Square(0, 0, 100, 100);
    auto rotated = MakeContour(bcQuadraticTTF, {{100, 100}, {100, 0}, {0, 0}, {0, 100}});
    auto reversed = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    auto moved6 = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100.6, 100}, {100, 0}});
    auto moved4 = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100.4, 100}, {100, 0}});
    EXPECT_TRUE(square->Equals(*rotated));
    EXPECT_TRUE(square->Equals(*reversed));
    EXPECT_FALSE(square->Equals(*moved6));
    EXPECT_TRUE(square->Equals(*moved4));
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    EXPECT_FALSE(square->Equals(*cubic));
    auto roles = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100, false}, {100, 100}, {100, 0}});
    EXPECT_FALSE(square->Equals(*roles));
    TContour empty;
    EXPECT_FALSE(empty.Equals(empty));
}


// The contour as pen commands for fontTools: "M x y", "L x y", "Q x y x y", "C x y x y x y".
QString PenCommands(const TContour& c) {
    QStringList out;
    auto xy = [](const TCoordinatePoint& p) { return QString::number(p.X, 'g', 17) + " " + QString::number(p.Y, 'g', 17); };
    c.IterateSegments([&](const TContourSegment& s, bool&) {
        if (s.fIsFirst) out << "M " + xy(s.fPoint1);
        switch (s.SegmentType) {
        case stLine: out << "L " + xy(s.fPoint2); break;
        case stQuadratic: out << "Q " + xy(s.fPoint2) + " " + xy(s.fPoint3); break;
        case stCubic: out << "C " + xy(s.fPoint2) + " " + xy(s.fPoint3) + " " + xy(s.fPoint4); break;
        default: break;
        }
    });
    return out.join(QLatin1Char(','));
}

const char* const kInsideScript = R"PY(
import sys
from fontTools.pens.pointInsidePen import PointInsidePen
for line in sys.stdin:
    commands, point = line.strip().split('|')
    x, y = (float(v) for v in point.split())
    pen = PointInsidePen(None, (x, y), evenOdd=True)
    for command in commands.split(','):
        parts = command.split()
        v = [float(t) for t in parts[1:]]
        pts = [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
        {'M': pen.moveTo, 'L': pen.lineTo, 'Q': pen.qCurveTo, 'C': pen.curveTo}[parts[0]](*pts)
    pen.closePath()
    print(1 if pen.getResult() else 0)
)PY";

// Asks fontTools about every probe and compares with our inside test.
void ExpectInsideAgreement(const std::vector<std::unique_ptr<TContour>>& contours,
                           const std::vector<std::pair<size_t, TCoordinatePoint>>& probes, int aMinEach) {
    QString input;
    for (const auto& [k, p] : probes)
        input += PenCommands(*contours[k]) + "|" + QString::number(p.X, 'g', 17) + " " + QString::number(p.Y, 'g', 17) +
                 "\n";
    const QStringList lines = PythonOutput(kInsideScript, input).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(probes.size()));
    int inside = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
        const bool peer = lines[int(i)] == "1";
        inside += peer ? 1 : 0;
        EXPECT_EQ(contours[probes[i].first]->PointInContourInternally(probes[i].second, 0), peer)
            << "contour " << probes[i].first << " point " << probes[i].second.X << "," << probes[i].second.Y;
    }
    EXPECT_GE(inside, aMinEach);
    EXPECT_GE(int(probes.size()) - inside, aMinEach);
}

TEST(PointInContourPeer, LevelWithVerticesAgreesWithFontTools) {
    // Whole-number polygons probed exactly level with their vertices, where the vertex and
    // turning-point rules decide. (fontTools' pen counts a quadratic curve that only
    // touches the ray at its end as a crossing, so curved outlines are left to the rule
    // tests above.)
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> coord(0, 40);
    std::vector<std::unique_ptr<TContour>> contours;
    std::vector<std::pair<size_t, TCoordinatePoint>> probes;
    for (int k = 0; k < 20; ++k) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        const int n = 4 + k % 6;
        for (int i = 0; i < n; ++i) c->AddNewPoint(coord(rng) * 10, coord(rng) * 10, true);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < 6; ++j) {
                const TCoordinatePoint p{coord(rng) * 10 + 5.0, c->Items(i).Coordinate.Y};
                if (c->PointOnOutline(p, 0.5)) continue;
                probes.push_back({contours.size(), p});
            }
        }
        contours.push_back(std::move(c));
    }
    ExpectInsideAgreement(contours, probes, 30);
}

TEST(PointInContourPeer, AgreesWithFontToolsPointInsidePen) {
    std::mt19937 rng(424242);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::vector<std::unique_ptr<TContour>> contours;
    for (int k = 0; k < 12; ++k) {
        const TBezierCurve kind = k % 3 == 2 ? bcCubicCFF : bcQuadraticTTF;
        auto c = std::make_unique<TContour>(kind);
        const int n = kind == bcCubicCFF ? 3 * (2 + k % 3) : 5 + k;
        for (int i = 0; i < n; ++i) {
            // Cubic contours: on, off, off; quadratic ones mix roles at random.
            const bool on = kind == bcCubicCFF ? i % 3 == 0 : (k % 3 == 0 ? true : rng() % 2 == 0);
            c->AddNewPointDouble(coord(rng), coord(rng), on);
        }
        if (kind == bcQuadraticTTF) c->Items(0).OnCurve = true;
        contours.push_back(std::move(c));
    }
    auto circle = std::make_unique<TContour>(bcQuadraticTTF);
    circle->AsEllipse(500, 500, 400, 300);
    contours.push_back(std::move(circle));
    std::vector<std::pair<size_t, TCoordinatePoint>> probes;
    for (size_t k = 0; k < contours.size(); ++k) {
        for (int i = 0; i < 40; ++i) {
            const TCoordinatePoint p{coord(rng), coord(rng)};
            // Points right on the outline are judged by the edge tests above.
            if (contours[k]->PointOnOutline(p, 1)) continue;
            probes.push_back({k, p});
        }
    }
    ExpectInsideAgreement(contours, probes, 50);
}


TEST(SelfIntersectingPeer, CrossingsOfRandomPolygonsAgreeWithFontTools) {
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::vector<std::unique_ptr<TContour>> polygons;
    QString input;
    for (int k = 0; k < 40; ++k) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        const int n = 4 + k % 6;
        QStringList v;
        for (int i = 0; i < n; ++i) {
            c->AddNewPointDouble(coord(rng), coord(rng), true);
            v << QString::number(c->Items(i).Coordinate.X, 'g', 17) << QString::number(c->Items(i).Coordinate.Y, 'g', 17);
        }
        input += v.join(QLatin1Char(' ')) + "\n";
        polygons.push_back(std::move(c));
    }
    // Every two edges that are not neighbours, crossing strictly inside both.
    const QString script = QStringLiteral(R"PY(
import sys
from fontTools.misc.bezierTools import lineLineIntersections
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    p = [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
    n = len(p)
    edges = [(p[i], p[(i + 1) % n]) for i in range(n)]
    out = []
    for i in range(n):
        for j in range(i + 2, n):
            if i == 0 and j == n - 1:
                continue
            for x in lineLineIntersections(*edges[i], *edges[j]):
                if 1e-9 < x.t1 < 1 - 1e-9 and 1e-9 < x.t2 < 1 - 1e-9:
                    out.append('%r %r' % x.pt)
    print(';'.join(out))
)PY");
    const QStringList lines = PythonOutput(script, input).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), int(polygons.size()));
    int crossings = 0;
    for (size_t k = 0; k < polygons.size(); ++k) {
        std::vector<TCoordinatePoint> peer;
        for (const QString& item : lines[int(k)].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList xy = item.split(QLatin1Char(' '));
            peer.push_back({xy[0].toDouble(), xy[1].toDouble()});
        }
        TCoordinateList ours;
        EXPECT_EQ(polygons[k]->SelfIntersecting(&ours), !peer.empty()) << "polygon " << k;
        ASSERT_EQ(ours.Count(), int(peer.size())) << "polygon " << k;
        for (const auto& p : peer) {
            bool found = false;
            for (const auto& q : ours) found = found || TIntersecting::DistanceBetweenPoints(p, q) < 1e-6;
            EXPECT_TRUE(found) << "polygon " << k << " crossing " << p.X << "," << p.Y;
        }
        crossings += int(peer.size());
    }
    EXPECT_GT(crossings, 40);
}


TEST(SelfIntersectingPeer, CurvedContoursAgreeWithFontTools) {
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::vector<std::unique_ptr<TContour>> contours;
    QString input;
    for (int k = 0; k < 40; ++k) {
        const TBezierCurve kind = k % 2 ? bcCubicCFF : bcQuadraticTTF;
        auto c = std::make_unique<TContour>(kind);
        const int n = kind == bcCubicCFF ? 3 * (2 + k % 3) : 2 * (2 + k % 4);
        for (int i = 0; i < n; ++i)
            c->AddNewPointDouble(coord(rng), coord(rng), kind == bcCubicCFF ? i % 3 == 0 : i % 2 == 0);
        input += PenCommands(*c) + "\n";
        contours.push_back(std::move(c));
    }
    // Every two segments: their crossings away from the segments' ends ("near" marks a
    // contour whose crossings come too close to an end or to each other to judge).
    const QString script = QStringLiteral(R"PY(
import sys, math
from fontTools.misc.bezierTools import segmentSegmentIntersections
for line in sys.stdin:
    segs, cur = [], None
    for command in line.strip().split(','):
        parts = command.split()
        v = [float(t) for t in parts[1:]]
        pts = [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
        if parts[0] == 'M':
            cur = pts[0]
            start = cur
            continue
        segs.append([cur] + pts)
        cur = pts[-1]
    if cur != start:
        segs.append([cur, start])
    found, near = [], False
    for i in range(len(segs)):
        for j in range(i + 1, len(segs)):
            for x in segmentSegmentIntersections(segs[i], segs[j]):
                if not (0 <= x.t1 <= 1 and 0 <= x.t2 <= 1):
                    continue
                if min(x.t1, 1 - x.t1, x.t2, 1 - x.t2) < 0.01:
                    # a shared end; a crossing grazing an end elsewhere is not judged
                    if all(math.dist(x.pt, s[0]) > 0.5 for s in segs):
                        near = True
                    continue
                if any(math.dist(x.pt, f) < 0.5 for f in found):
                    continue
                found.append(x.pt)
    for x in found:
        for s in segs:
            if math.dist(x, s[0]) < 2:
                near = True
    for a in range(len(found)):
        for b in range(a + 1, len(found)):
            if math.dist(found[a], found[b]) < 2:
                near = True
    print(('near ' if near else 'ok ') + ';'.join('%r %r' % p for p in found))
)PY");
    const QStringList lines = PythonOutput(script, input).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), int(contours.size()));
    int judged = 0, crossings = 0;
    for (size_t k = 0; k < contours.size(); ++k) {
        const QString& line = lines[int(k)];
        if (line.startsWith(QLatin1String("near"))) continue;
        std::vector<TCoordinatePoint> peer;
        for (const QString& item : line.mid(3).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList xy = item.split(QLatin1Char(' '));
            peer.push_back({xy[0].toDouble(), xy[1].toDouble()});
        }
        TCoordinateList ours;
        contours[k]->SelfIntersecting(&ours);
        ++judged;
        crossings += int(peer.size());
        for (const auto& p : peer) {
            bool found = false;
            for (const auto& q : ours) found = found || TIntersecting::DistanceBetweenPoints(p, q) <= 0.5;
            EXPECT_TRUE(found) << "contour " << k << ": fontTools' crossing " << p.X << "," << p.Y << " not found";
        }
        for (const auto& q : ours) {
            bool found = false;
            for (const auto& p : peer) found = found || TIntersecting::DistanceBetweenPoints(p, q) <= 0.5;
            EXPECT_TRUE(found) << "contour " << k << ": our crossing " << q.X << "," << q.Y << " not in fontTools' set";
        }
    }
    EXPECT_GE(judged, 25);
    EXPECT_GT(crossings, 30);
    RecordProperty("judged", judged);
    RecordProperty("crossings", crossings);
}

} // namespace
} // namespace vellumite
