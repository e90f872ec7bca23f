// The union of overlapping glyph-like shapes, judged by rasterising: the union filled
// with the even-odd rule covers the same pixels as the input filled with the non-zero
// rule, away from the outlines.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <random>

#include "geometry/contour_boolean.h"
#include "platform/datetime.h"

namespace vellumite {
namespace {

// Outlines are united, intersected or excluded by TContourMSIManager, and the outcome is compared
// with pixel images that Qt fills from the same shapes, so the check rests on a second,
// independent way of working out coverage. PathOf turns contours into a Qt path, Fill and Edges
// draw that path, and the comparison skips pixels an outline touches. RandomShape supplies the
// shapes from a seeded generator, which makes a failing round repeatable by its number. SignedArea
// covers what pixels cannot show, the direction in which the result runs. The tests freeze the
// tick source before they call OverlapAdd, so its time budget cannot change the outcome.
constexpr int cSize = 200;
// A 1000-unit square fills the 200-pixel image exactly. Parts of a shape outside 0..1000 units
// fall off the image and are not compared.
constexpr double cScale = 0.2;  // font units to pixels

QPainterPath PathOf(const TOutlineContours& aContours) {
    QPainterPath path;
    // Font units have Y up and the image has Y down, so Y is mirrored: the point (500, 250) lands
    // on pixel position (100, 150). The mirroring also reverses the apparent direction of a
    // contour, which SignedArea has to undo.
    auto pt = [](const TCoordinatePoint& p) { return QPointF(p.X * cScale, cSize - p.Y * cScale); };
    for (int32_t c = 0; c < aContours.Count(); ++c) {
        bool first = true;
        aContours[c]->IterateSegments([&](const TContourSegment& s, bool&) {
            // Only the first segment's start is used. Each later segment continues from the path's
            // current position, so the segments must arrive in order, end to start.
            if (first) path.moveTo(pt(s.fPoint1));
            first = false;
            switch (s.SegmentType) {
            case stLine: path.lineTo(pt(s.fPoint2)); break;
            // fPoint2 is the control point here and fPoint3 the end, whereas a line ends at
            // fPoint2 and a cubic at fPoint4.
            case stQuadratic: path.quadTo(pt(s.fPoint2), pt(s.fPoint3)); break;
            case stCubic: path.cubicTo(pt(s.fPoint2), pt(s.fPoint3), pt(s.fPoint4)); break;
            default: break;
            }
        });
        path.closeSubpath();
    }
    return path;
}

// Antialiasing is left off, so a pixel is either 0 or 255 and the tests' threshold of 127
// separates the two cleanly. The rule is set on a copy because it is a property of the path, and
// the caller's path stays usable with another rule.
QImage Fill(const QPainterPath& aPath, Qt::FillRule aRule) {
    QImage image(cSize, cSize, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    QPainterPath path = aPath;
    path.setFillRule(aRule);
    painter.fillPath(path, Qt::white);
    return image;
}

// Marks the pixels too close to an outline to be judged. The pen is 4 pixels wide, so it reaches
// about 2 pixels, or 10 font units, to either side, which absorbs rounding at the boundary. No
// brush is set, so the inside of the shape stays 0.
QImage Edges(const QPainterPath& aPath) {
    QImage image(cSize, cSize, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawPath(aPath);
    return image;
}

// A clockwise (Y up) shape: ellipse or rectangle, turned about its centre.
std::unique_ptr<TContour> RandomShape(std::mt19937& rng, TBezierCurve aKind) {
    // The order and number of draws from rng decide every later shape, so adding, removing or
    // reordering one changes the rounds that the tests' notes name by number. The standard fixes
    // the output of mt19937 but not how distributions use it, so another standard library may give
    // other shapes for the same seed.
    std::uniform_real_distribution<double> centre(250, 750), size(80, 300), angle(0, 180);
    auto c = std::make_unique<TContour>(aKind);
    const double cx = centre(rng), cy = centre(rng), rx = size(rng), ry = size(rng);
    if (std::bernoulli_distribution(0.5)(rng)) {
        c->AsEllipse(cx, cy, rx, ry);
    } else {
        // Size is measured from the centre, so a rectangle is 160 to 600 units wide. The corners
        // go bottom left, top left, top right, bottom right, which is clockwise with Y up.
        for (const auto& p : {TCoordinatePoint{cx - rx, cy - ry}, TCoordinatePoint{cx - rx, cy + ry},
                              TCoordinatePoint{cx + rx, cy + ry}, TCoordinatePoint{cx + rx, cy - ry}})
            c->AddNewCoordinatePoint(p, true);
    }
    if (std::bernoulli_distribution(0.6)(rng)) {
        const double a = angle(rng) * M_PI / 180;
        // Off-curve points are turned along with the on-curve ones. A Bézier curve turns exactly
        // with its control points, so the shape is not distorted.
        for (int32_t i = 0; i < c->Count(); ++i) {
            TCoordinatePoint& p = (*c)[i].Coordinate;
            // Both offsets are taken before p is overwritten, since p refers to the contour's own
            // point and each new coordinate needs both old ones.
            const double x = p.X - cx, y = p.Y - cy;
            p = {cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a)};
        }
    }
    // Shapes must run the same way for the non-zero rule to give their union. Two overlapping
    // shapes of opposite direction would have windings +1 and -1, which add up to 0 and leave a
    // hole where they overlap.
    if (c->ContourDirection() == cdCounterClockwise) c->ChangeDirection();
    return c;
}

// The two fill rules differ on purpose. Where two clockwise input shapes overlap the winding is
// -2, which the non-zero rule fills. Were both outlines still present in the result, the even-odd
// rule would count two crossings there and leave the overlap empty, so leftover overlaps show up
// as wrong pixels.
int WrongPixels(const TOutlineContours& aSource, const TOutlineContours& aResult) {
    const QPainterPath input = PathOf(aSource);
    const QPainterPath result = PathOf(aResult);
    const QImage want = Fill(input, Qt::WindingFill);
    const QImage got = Fill(result, Qt::OddEvenFill);
    const QImage inputEdges = Edges(input);
    const QImage resultEdges = Edges(result);
    int wrong = 0;
    for (int y = 0; y < cSize; ++y) {
        const uchar* w = want.constScanLine(y);
        const uchar* g = got.constScanLine(y);
        const uchar* e1 = inputEdges.constScanLine(y);
        const uchar* e2 = resultEdges.constScanLine(y);
        for (int x = 0; x < cSize; ++x) {
            // A pixel near either outline is skipped, so a difference counts only more than about
            // 10 units away from both.
            if (e1[x] || e2[x]) continue;
            if ((w[x] > 127) != (g[x] > 127)) ++wrong;
        }
    }
    return wrong;
}

// Rounds of the union whose raster differs from the input's; every round must run.
std::vector<int> FailedRounds(TBezierCurve aKind, int aRounds, uint32_t aSeed) {
    std::mt19937 rng(aSeed);
    std::uniform_int_distribution<int> shapes(2, 4);
    // The budget never decides here: the clock stands still.
    const TScopedTickSource frozen([] { return uint64_t(1000); });
    // A round that throws is in neither this count nor the failed list, so the check after the
    // loop shows that rounds dropped out.
    int compared = 0;
    std::vector<int> failed;
    for (int round = 0; round < aRounds; ++round) {
        TOutlineContours source;
        // Two to four shapes are drawn, and each may bring a turned copy, so a round has between 2
        // and 8 contours.
        const int n = shapes(rng);
        for (int i = 0; i < n; ++i) {
            auto shape = RandomShape(rng, aKind);
            source.Add(std::move(shape));
            // Now and then a turned copy of the same shape.
            if (std::bernoulli_distribution(0.2)(rng)) {
                auto copy = std::make_unique<TContour>(aKind);
                // The copy is taken from source because shape was moved into it and is null by
                // now.
                copy->Assign(*source[source.Count() - 1]);
                const TCoordinatePoint centre = copy->CalcCenter();
                // In radians, about 23 degrees. Turning keeps the direction, so the copy is
                // clockwise like its model, and its outline crosses the model's at shallow angles
                // when the shape is nearly round.
                const double a = 0.4;
                for (int32_t k = 0; k < copy->Count(); ++k) {
                    TCoordinatePoint& p = (*copy)[k].Coordinate;
                    const double x = p.X - centre.X, y = p.Y - centre.Y;
                    p = {centre.X + x * std::cos(a) - y * std::sin(a), centre.Y + x * std::sin(a) + y * std::cos(a)};
                }
                source.Add(std::move(copy));
            }
        }
        // The input as it stood before OverlapAdd, for WrongPixels to compare with.
        TOutlineContours original;
        original.Assign(source);
        TContourMSIManager manager(aKind, 0);
        bool ok = false;
        try {
            ok = manager.OverlapAdd(source, opUnion);
        } catch (const Exception& e) {
            ADD_FAILURE() << "round " << round << ": " << e.Message().toStdString();
            // ADD_FAILURE marks the test as failed but does not leave the function, so the
            // remaining rounds still run and one report covers them all.
            continue;
        }
        EXPECT_TRUE(ok) << round;
        if (WrongPixels(original, manager.OutlineContours()) != 0) failed.push_back(round);
        ++compared;
    }
    EXPECT_EQ(compared, aRounds);
    return failed;
}

TEST(ContoursMSIRaster, UnionOfOverlappingShapesCoversTheirNonZeroArea) {
    // Rounds 161 and 218 of this seed have an ellipse meeting a straight edge almost
    // tangentially, just after one of its on-curve points.
    const std::vector<int> failed = FailedRounds(bcQuadraticTTF, 300, 20261214);
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
}

// Two overlapping shapes intersected and excluded: the result covers the pixels inside
// both, respectively inside exactly one.
TEST(ContoursMSIRaster, IntersectionAndExclusionOfTwoShapes) {
    const TScopedTickSource frozen([] { return uint64_t(1000); });
    std::mt19937 rng(99);
    std::vector<int> failed;
    for (int round = 0; round < 150; ++round) {
        // Even rounds intersect and odd rounds exclude, 75 of each; round 30, named below, is
        // therefore an intersection.
        const TMSIOperation op = round % 2 ? opExclusion : opIntersection;
        TOutlineContours a, b, source;
        a.Add(RandomShape(rng, bcQuadraticTTF));
        b.Add(RandomShape(rng, bcQuadraticTTF));
        // The manager gets both shapes in one set, while a and b keep them apart so that each can
        // be filled on its own. Exclusion needs to know how many shapes cover a pixel, which one
        // non-zero fill of both would not tell.
        source.AddDuplicateFrom(*a[0]);
        source.AddDuplicateFrom(*b[0]);
        TContourMSIManager manager(bcQuadraticTTF, 0);
        try {
            EXPECT_TRUE(manager.OverlapAdd(source, op));
        } catch (const Exception& e) {
            ADD_FAILURE() << "round " << round << ": " << e.Message().toStdString();
            continue;
        }
        const QPainterPath pa = PathOf(a), pb = PathOf(b), result = PathOf(manager.OutlineContours());
        const QImage ia = Fill(pa, Qt::WindingFill), ib = Fill(pb, Qt::WindingFill);
        const QImage got = Fill(result, Qt::OddEvenFill);
        const QImage ea = Edges(pa), eb = Edges(pb), er = Edges(result);
        int wrong = 0;
        for (int y = 0; y < cSize; ++y)
            for (int x = 0; x < cSize; ++x) {
                if (ea.constScanLine(y)[x] || eb.constScanLine(y)[x] || er.constScanLine(y)[x]) continue;
                const bool inA = ia.constScanLine(y)[x] > 127, inB = ib.constScanLine(y)[x] > 127;
                // A pixel inside both shapes is wanted for intersection and unwanted for
                // exclusion; a pixel inside just one is the reverse, and a pixel in neither is
                // never wanted.
                const bool want = op == opIntersection ? (inA && inB) : (inA != inB);
                if (want != (got.constScanLine(y)[x] > 127)) ++wrong;
            }
        if (wrong) failed.push_back(round);
    }
    // Round 30 of this seed: one outline passes within a unit of the other's on-curve point.
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
}

// Two ellipses (one a turned copy of the other) and a rectangle whose edge passes where
// the ellipses cross, so three outlines cross within a thousandth of a unit.
TEST(ContoursMSIRaster, ThreeOutlinesCrossingAtAlmostOnePoint) {
    // Points alternate between on-curve and off-curve, starting on-curve. The list needs an even
    // length, as the last off-curve point is the control point of the segment that closes back to
    // the first. The 16 points of each ellipse make 8 curves.
    auto quadratic = [](std::initializer_list<std::pair<double, double>> aPoints) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        bool on = true;
        for (const auto& [x, y] : aPoints) {
            c->AddNewCoordinatePoint({x, y}, on);
            on = !on;
        }
        return c;
    };
    TOutlineContours source;
    source.Add(quadratic({{558.639065, 170.942513}, {457.644754, 149.335266}, {370.505591, 207.558639},
                          {283.366428, 265.782012}, {261.127353, 369.729544}, {238.888278, 473.677076},
                          {294.576640, 562.457712}, {350.265002, 651.238347}, {451.259313, 672.845595},
                          {552.253625, 694.452842}, {639.392787, 636.229469}, {726.531950, 578.006095},
                          {748.771025, 474.058564}, {771.010100, 370.111032}, {715.321738, 281.330396},
                          {659.633376, 192.549761}}));
    // The coordinates of the three outlines belong together. Rounding them, even to two decimals,
    // can move the crossings apart by more than the thousandth of a unit this test is about.
    source.Add(quadratic({{652.125972, 211.660201}, {567.518310, 152.429571}, {464.584577, 172.123260},
                          {361.650843, 191.816950}, {300.688223, 278.898663}, {239.725603, 365.980377},
                          {256.445173, 469.438827}, {273.164743, 572.897277}, {357.772406, 632.127907},
                          {442.380068, 691.358537}, {545.313801, 671.664847}, {648.247535, 651.971158},
                          {709.210155, 564.889444}, {770.172775, 477.807731}, {753.453205, 374.349281},
                          {736.733635, 270.890831}}));
    auto box = std::make_unique<TContour>(bcQuadraticTTF);
    for (const auto& p : {TCoordinatePoint{114.122058, 441.183653}, TCoordinatePoint{114.122058, 657.605267},
                          TCoordinatePoint{658.278797, 657.605267}, TCoordinatePoint{658.278797, 441.183653}})
        box->AddNewCoordinatePoint(p, true);
    source.Add(std::move(box));
    TOutlineContours original;
    original.Assign(source);
    TContourMSIManager manager(bcQuadraticTTF, 0);
    const TScopedTickSource frozen([] { return uint64_t(1000); });
    // Stays false if OverlapAdd throws, so the check below fails as well.
    bool ok = false;
    try {
        ok = manager.OverlapAdd(source, opUnion);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(WrongPixels(original, manager.OutlineContours()), 0);
}

// The signed area of an outline (Y up: counter-clockwise contours count positive),
// from its flattened subpaths.
double SignedArea(const TOutlineContours& aContours) {
    double area = 0;
    for (const QPolygonF& polygon : PathOf(aContours).toSubpathPolygons()) {
        for (int i = 0; i < polygon.size(); ++i) {
            // The modulo joins the last point to the first. If the polygon already repeats its
            // first point at the end, that extra step has no length and adds 0.
            const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
    }
    // Dividing by the squared scale brings pixels back to font units. A counter-clockwise square
    // of 100 units is 20 by 20 pixels; its sum is -800 with Y down, so the result is 800 / 2 /
    // 0.04 = 10000.
    return -area / 2 / (cScale * cScale);  // PathOf turns Y down
}

// Three shapes at a time, all clockwise or all counter-clockwise, most rounds with
// pixels covered by all three: union keeps the pixels any covers, intersection those
// covered at least twice, exclusion those covered an odd number of times. The result
// runs the way its input did: its signed area has the input's sign.
TEST(ContoursMSIRaster, ThreeDeepInputsOfEitherDirection) {
    const TScopedTickSource frozen([] { return uint64_t(1000); });
    std::mt19937 rng(1213);
    std::vector<std::string> failed;
    int threeDeep = 0;
    const TMSIOperation ops[3] = {opUnion, opIntersection, opExclusion};
    for (int round = 0; round < 90; ++round) {
        const TMSIOperation op = ops[round % 3];
        // The operation changes every round and the direction every three, so six rounds go
        // through all combinations and 90 rounds give each one 15 times. Round 4, for example, is
        // a counter-clockwise intersection.
        const bool counterClockwise = (round / 3) % 2 == 1;
        TOutlineContours shapes[3], source;
        for (auto& shape : shapes) {
            shape.Add(RandomShape(rng, bcQuadraticTTF));
            // RandomShape returns clockwise contours, so one reversal makes them
            // counter-clockwise.
            if (counterClockwise) shape[0]->ChangeDirection();
            source.AddDuplicateFrom(*shape[0]);
        }
        TContourMSIManager manager(bcQuadraticTTF, 0);
        try {
            EXPECT_TRUE(manager.OverlapAdd(source, op)) << round;
        } catch (const Exception& e) {
            ADD_FAILURE() << "round " << round << ": " << e.Message().toStdString();
            continue;
        }
        QImage fills[3], edges[3];
        for (int k = 0; k < 3; ++k) {
            fills[k] = Fill(PathOf(shapes[k]), Qt::WindingFill);
            edges[k] = Edges(PathOf(shapes[k]));
        }
        const QPainterPath result = PathOf(manager.OutlineContours());
        const QImage got = Fill(result, Qt::OddEvenFill), resultEdges = Edges(result);
        int wrong = 0, covered = 0;
        bool deep = false;
        for (int y = 0; y < cSize; ++y)
            for (int x = 0; x < cSize; ++x) {
                if (edges[0].constScanLine(y)[x] || edges[1].constScanLine(y)[x] || edges[2].constScanLine(y)[x] ||
                    resultEdges.constScanLine(y)[x])
                    continue;
                int count = 0;
                for (const QImage& f : fills) count += f.constScanLine(y)[x] > 127;
                deep = deep || count == 3;
                // With three shapes, intersection means at least two of them, not all three. A
                // pixel covered twice belongs to the union and the intersection but not the
                // exclusion; one covered three times belongs to all of them.
                const bool want = op == opUnion ? count > 0 : (op == opIntersection ? count >= 2 : count % 2 == 1);
                const bool have = got.constScanLine(y)[x] > 127;
                covered += have;
                if (want != have) ++wrong;
            }
        threeDeep += deep;
        const double area = SignedArea(manager.OutlineContours());
        // Shapes that do not meet can have an empty intersection, whose area of 0 has no sign, so
        // the sign is checked only if the result covers some judged pixel.
        const bool signOk = covered == 0 || (counterClockwise ? area > 0 : area < 0);
        if (wrong || !signOk)
            failed.push_back("round " + std::to_string(round) + ": " + std::to_string(wrong) + " wrong pixels, signed area " +
                             std::to_string(area));
    }
    // Guards the input rather than the result: if a changed seed or RandomShape rarely produced
    // triple overlaps, the counts of 3 would go nearly untested while the pixel checks still
    // passed.
    EXPECT_GE(threeDeep, 20);
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
}

// Excluding counter-clockwise (cubic) outlines gives counter-clockwise outlines, as
// their union does: odd windings keep their sign.
TEST(ContoursMSIRaster, ExclusionKeepsTheDirectionOfCounterClockwiseOutlines) {
    const TScopedTickSource frozen([] { return uint64_t(1000); });
    for (const TMSIOperation op : {opUnion, opExclusion}) {
        TOutlineContours source;
        for (const double x : {0.0, 300.0}) {
            auto c = std::make_unique<TContour>(bcCubicCFF);
            c->AsEllipse(350 + x, 500, 250, 200);
            if (c->ContourDirection() == cdClockwise) c->ChangeDirection();
            source.Add(std::move(c));
        }
        TContourMSIManager manager(bcCubicCFF, 0);
        ASSERT_TRUE(manager.OverlapAdd(source, op));
        // Without this, the loop over the contours would have nothing to check on an empty result.
        ASSERT_GE(manager.OutlineContours().Count(), 1);
        EXPECT_GT(SignedArea(manager.OutlineContours()), 0) << int(op);
        // Stricter than the total area, which stays positive even if a small contour runs the
        // other way.
        for (int32_t i = 0; i < manager.OutlineContours().Count(); ++i)
            EXPECT_EQ(manager.OutlineContours()[i]->ContourDirection(), cdCounterClockwise) << int(op) << " contour " << i;
    }
}

TEST(ContoursMSIRaster, UnionOfOverlappingCubicShapes) {
    // The same rounds with cubic curves. About half the shapes are rectangles, so straight edges
    // meet curves here too.
    const std::vector<int> failed = FailedRounds(bcCubicCFF, 100, 4711);
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
}

} // namespace
} // namespace vellumite
