// SVG path data of contours and contour lists, judged by fontTools' SVG path parser.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

// Pins the exact path text of small contours, then has an outside parser draw the text and
// compares the result. The text starts with an absolute M and goes on in relative steps; a
// repeated command letter is left out, and a minus sign also serves as the separator. For the
// drawing test the contours go to a Python script, one path per line. Expected builds the same
// kind of record from the contour's own segments, so its operation names, spacing and separators
// must match what the script prints.
TEST(PathText, TriangleAndQuadraticExactly) {
    auto triangle = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {0, 100}});
    EXPECT_EQ(triangle->ToPath(false), "M0 0l100 0-100 100 0-100 z");
    EXPECT_EQ(triangle->ToPath(true), "M0 0l100 0-100 100 0-100 z");  // the single-line switch changes nothing
    triangle->SetClosed(false);
    EXPECT_EQ(triangle->ToPath(false), "M0 0l100 0-100 100");
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    // Both pairs after q count from the start of the curve: control point (50, 100) and end (100,
    // 0). The closing line is written out before the z.
    EXPECT_EQ(arch->ToPath(false), "M0 0q50 100 100 0l-100 0 z");
}

TEST(PathText, RoundsEachCoordinateBeforeTheDifference) {
    auto c = MakeContour(bcQuadraticTTF, {{10.5, 11.5}, {0.4, 0}, {1.6, 0}}, false);
    // 10.5 -> 10, 11.5 -> 12 (halves to even); 0.4 -> 0 and 1.6 -> 2 give the delta 2.
    EXPECT_EQ(c->ToPath(false), "M10 12l-10-12 2 0");
}

TEST(PathText, CubicAndRepeatedCommands) {
    auto c = MakeContour(bcCubicCFF,
                         {{0, 0}, {0, 55, false}, {45, 100, false}, {100, 100}, {100, 155, false}, {145, 200, false},
                          {200, 200}, {200, 0}});
    // The three pairs of a cubic all count from its start. From (100, 100) the second cubic gives
    // 0 55, 45 100 and 100 100, the same numbers as the first, and its c is left out.
    EXPECT_EQ(c->ToPath(false), "M0 0c0 55 45 100 100 100 0 55 45 100 100 100l0-200-200 0 z");
}

TEST(PathText, ListElement) {
    TOutlineContours list;
    // An empty list still gives a whole element, with empty path data.
    EXPECT_EQ(list.ToPath(false, ""), "<path d=\"\" />");
    list.Add(MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {0, 100}}));
    list.Add(std::make_unique<TContour>());  // empty: skipped
    list.Add(MakeContour(bcQuadraticTTF, {{5, 5}, {6, 6}}));
    EXPECT_EQ(list.ToPath(false, "fill=\"red\""),
              "<path d=\"M0 0l100 0-100 100 0-100 z M5 5l1 1-1-1 z\" fill=\"red\"/>");
    // The space before the slash is the one that precedes the attribute text, and it stays when
    // that text is empty.
    EXPECT_EQ(list.ToPath(false, ""), "<path d=\"M0 0l100 0-100 100 0-100 z M5 5l1 1-1-1 z\" />");
}

namespace {

// Our path text parsed by fontTools' SVG path parser must draw the outline we hold: the
// script prints the drawn on-curve and control points, one "x y" per line, per command.
const char* kDrawScript = R"(
import sys
from fontTools.svgLib.path import parse_path
from fontTools.pens.recordingPen import RecordingPen
for line in sys.stdin.read().splitlines():
    pen = RecordingPen()
    parse_path(line, pen)
    out = []
    for op, args in pen.value:
        out.append(op + ''.join(' %g %g' % p for p in args))
    print('|'.join(out))
)";

QString Expected(const TContour& c) {
    QStringList ops;
    // For doubles, arg uses the general format, as %g does in the script, so whole numbers appear
    // without a decimal point on both sides.
    auto pt = [](const TCoordinatePoint& p) { return QStringLiteral(" %1 %2").arg(p.X).arg(p.Y); };
    c.IterateSegments([&](const TContourSegment& s, bool&) {
        // The start point is written once, from the first segment. Later segments name only the
        // points that follow their start.
        if (s.fIsFirst) ops << "moveTo" + pt(s.fPoint1);
        switch (s.SegmentType) {
        case stLine: ops << "lineTo" + pt(s.fPoint2); break;
        case stQuadratic: ops << "qCurveTo" + pt(s.fPoint2) + pt(s.fPoint3); break;
        case stCubic: ops << "curveTo" + pt(s.fPoint2) + pt(s.fPoint3) + pt(s.fPoint4); break;
        default: break;
        }
        if (s.fIsLast) ops << "closePath";
    });
    if (!c.Closed()) ops << "endPath";
    return ops.join('|');
}

} // namespace

TEST(PathText, FontToolsDrawsTheSameOutline) {
    std::vector<std::unique_ptr<TContour>> contours;
    contours.push_back(MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {0, 100}}));
    contours.push_back(MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}}));
    // The two off-curve neighbours imply an on-curve point at (90, -20). It is a whole number, so
    // rounding in the path text does not shift it.
    contours.push_back(MakeContour(bcQuadraticTTF, {{10, 10}, {60, -40, false}, {120, 0, false}, {200, 30}, {180, 200}}));
    contours.push_back(
        MakeContour(bcCubicCFF, {{0, 0}, {0, 55, false}, {45, 100, false}, {100, 100}, {100, -20}, {-30, -40}}));
    contours.push_back(MakeContour(bcQuadraticTTF, {{0, 0}, {-100, 50}, {-40, -300}}, false));
    auto ellipse = std::make_unique<TContour>(bcQuadraticTTF);
    ellipse->AsEllipse(300, 200, 100, 50);
    // The path text holds rounded coordinates, so the ellipse is rounded first. Otherwise Expected
    // would print fractions that the parser never sees.
    for (int32_t i = 0; i < ellipse->Count(); ++i)
        ellipse->Items(i).Coordinate = TIntersecting::RoundPoint(ellipse->Items(i).Coordinate);
    contours.push_back(std::move(ellipse));
    QString input;
    for (const auto& c : contours) input += c->ToPath(false) + "\n";
    const QStringList drawn = PythonOutput(kDrawScript, input).split('\n', Qt::SkipEmptyParts);
    // One line must come back for each contour, or the loop below would pair drawings with the
    // wrong outlines.
    ASSERT_EQ(drawn.size(), int(contours.size()));
    for (size_t i = 0; i < contours.size(); ++i) EXPECT_EQ(drawn[i], Expected(*contours[i])) << i;
}
