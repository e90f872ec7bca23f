// Operations that change the geometry of a whole contour while keeping it a valid
// outline: the editor's move of selected points with tangent and symmetry repair,
// compatible cubic-to-quadratic conversion across masters, and emboldening.

#include <cmath>

#include "fontdata/integer_list.h"
#include "geometry/cubic_to_quadratic.h"
#include "geometry/outline_contours.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

bool Selected(const TTrueTypePoint& p) { return p.Flags.Contains(ttpfSelected); }
bool Has(const TTrueTypePoint& p, TTrueTypePointFlag f) { return p.Flags.Contains(f); }

// X moves to the closest point of the infinite line through P and Q.
void ProjectOntoLine(const TCoordinatePoint& P, const TCoordinatePoint& Q, TTrueTypePoint& X) {
    X.Coordinate = TIntersecting::ClosestPointOnLine(TLineDouble{P, Q}, X.Coordinate);
}

// All three take one rounded coordinate (Y when A and C lie side by side, else X).
void AlignToRoundedAverage(TTrueTypePoint& A, TTrueTypePoint& B, TTrueTypePoint& C) {
    // A wide A to C span means a nearly horizontal run, so Y is levelled. With A (0,10), B (50,12)
    // and C (100,11) the average Y is 11 and all three points get Y 11, while X stays as it is.
    const bool alongY = std::fabs(A.Coordinate.X - C.Coordinate.X) > std::fabs(A.Coordinate.Y - C.Coordinate.Y);
    auto coord = [&](TTrueTypePoint& p) -> double& { return alongY ? p.Coordinate.Y : p.Coordinate.X; };
    const double v = static_cast<double>(Round((coord(A) + coord(B) + coord(C)) / 3));
    // Points that already round to the shared value are left alone, so small fractions survive.
    // Values 10.8, 11 and 11.2 average 11, each rounds to 11, and nothing is written.
    if (Round(coord(A)) == v && Round(coord(B)) == v && Round(coord(C)) == v) return;
    coord(A) = coord(B) = coord(C) = v;
}

// A handle H of on-curve B goes onto the vertical or horizontal through B, keeping its
// distance and its side.
void PlaceHandleOnAxis(const TTrueTypePoint& B, TTrueTypePoint& H, bool vertical) {
    // The full distance is used instead of the projected one, so the handle turns about B without
    // getting shorter. With B (0,0), H (3,4) and a vertical axis, d is 5 and H becomes (0,5). A
    // handle level with B on the chosen axis goes to the positive side.
    const double d = TIntersecting::DistanceBetweenPoints(B.Coordinate, H.Coordinate);
    if (vertical) {
        const double y = B.Coordinate.Y > H.Coordinate.Y ? B.Coordinate.Y - d : B.Coordinate.Y + d;
        H.Coordinate = {B.Coordinate.X, y};
    } else {
        const double x = B.Coordinate.X > H.Coordinate.X ? B.Coordinate.X - d : B.Coordinate.X + d;
        H.Coordinate = {x, B.Coordinate.Y};
    }
}

void AlignHandlesToAxis(TTrueTypePoint& A, TTrueTypePoint& B, TTrueTypePoint& C) {
    const TCoordinatePoint a = A.Coordinate, b = B.Coordinate, c = C.Coordinate;
    const bool aHandle = !A.OnCurve, cHandle = !C.OnCurve;
    if (aHandle && cHandle) {
        // One axis is chosen for both handles from the overall A to C direction, so they cannot
        // end up at right angles to each other. B itself stays in place.
        const bool vertical = std::fabs(c.Y - a.Y) > std::fabs(c.X - a.X);
        PlaceHandleOnAxis(B, A, vertical);
        PlaceHandleOnAxis(B, C, vertical);
    } else if (aHandle) {
        // With a single handle, the straight edge on the other side of B decides the axis, so the
        // handle continues the edge's main direction.
        PlaceHandleOnAxis(B, A, std::fabs(c.Y - b.Y) > std::fabs(c.X - b.X));
    } else if (cHandle) {
        PlaceHandleOnAxis(B, C, std::fabs(b.Y - a.Y) > std::fabs(b.X - a.X));
    }
}

// B moves onto the line through A and C (its perpendicular foot) when it is farther
// than 0.5 from it.
void MoveOntoHandleLine(const TTrueTypePoint& A, TTrueTypePoint& B, const TTrueTypePoint& C) {
    const TLineDouble line{A.Coordinate, C.Coordinate};
    const double dx = C.Coordinate.X - A.Coordinate.X, dy = C.Coordinate.Y - A.Coordinate.Y;
    // The second point is B plus the line's direction turned by 90 degrees. For A (0,0), C (10,0)
    // and B (5,3) it is (5,13), the crossing is (5,0), and B moves there because 3 is more than
    // 0.5.
    const TLineDouble perpendicular{B.Coordinate, {B.Coordinate.X - dy, B.Coordinate.Y + dx}};
    TCoordinatePoint cross;
    // When no crossing is reported, for which coinciding A and C are a likely cause, B keeps its
    // position.
    if (!TIntersecting::IntersectingFullLines(line, perpendicular, cross)) return;
    if (!TIntersecting::SamePoint(cross, B.Coordinate, 0.5)) B.Coordinate = cross;
}

} // namespace

// Moves no coordinates. It walks each point B with its neighbours A and C and leaves flags that
// TransformSelectedPointsPerform turns into position repairs, so it has to run first, while the
// contour still has its old shape.
void TContour::TransformSelectedPointsPrepare(TPointActions aActions) {
    const int32_t n = Count();
    // A, B and C must be three different points for the angle and smoothness tests to mean
    // anything.
    if (n < 3) return;
    const bool cubic = fBezierCurve == bcCubicCFF;
    for (int32_t i = 0; i < n; ++i) {
        TTrueTypePoint& A = PointNear(i, 0);
        TTrueTypePoint& B = PointNear(i, 1);
        TTrueTypePoint& C = PointNear(i, 2);
        const int32_t bIndex = RealIndex(i + 1);
        if (B.OnCurve && (Selected(A) || Selected(B) || Selected(C))) {
            // Smoothness is recorded now because the move itself can bend the corner. The
            // paKeepOnInLine step of the Perform method reads this flag afterwards to choose its
            // guide line.
            if (PointSmoothness(A.Coordinate, B.Coordinate, C.Coordinate) != 0) B.Flags.Include(ttpIsSmooth);
            // Only joints between 150 and 210 degrees are straightened. One at 160 degrees is 20
            // off and qualifies, while a corner of 140 degrees is 40 off and stays as drawn.
            if (std::fabs(AngleAtIndex(bIndex) - 180) < 30) {
                if (aActions.Contains(paForceAlign) && AlmostHorizontalOrVerticalAtIndex(bIndex)) {
                    // All three points are marked together because Perform aligns a joint only
                    // when A, B and C each carry the flag. Running this twice for the same joint
                    // does no harm.
                    auto align = [&] {
                        A.Flags.Include(ttpfAlign);
                        B.Flags.Include(ttpfAlign);
                        C.Flags.Include(ttpfAlign);
                    };
                    if (!A.OnCurve && (Selected(A) || Selected(B))) align();
                    if (!C.OnCurve && (Selected(C) || Selected(B))) align();
                } else if (aActions.Contains(paForceAlign) || aActions.Contains(paSetForceG1)) {
                    // The flag goes on the point that will be moved. In a quadratic contour that
                    // is the on-curve point, which slides onto the line between its neighbours; in
                    // a cubic one it is a handle.
                    if (!cubic) {
                        B.Flags.Include(ttpfG1);
                    } else if (!A.OnCurve && !C.OnCurve) {
                        // If the knot or both handles are selected, neither handle serves as the
                        // fixed reference, so both are marked and meet halfway. With one handle
                        // selected, that handle is the one brought into line.
                        if ((Selected(A) && Selected(C)) || Selected(B)) {
                            A.Flags.Include(ttpfG1BS);
                            C.Flags.Include(ttpfG1BS);
                        } else if (Selected(A)) {
                            A.Flags.Include(ttpfG1);
                        } else if (Selected(C)) {
                            C.Flags.Include(ttpfG1);
                        }
                    } else {
                        if (!A.OnCurve && (Selected(A) || Selected(B))) A.Flags.Include(ttpfG1);
                        if (!C.OnCurve && (Selected(C) || Selected(B))) C.Flags.Include(ttpfG1);
                    }
                }
            }
        }
        // What follows concerns cubic knots that have a handle on both sides, since one handle is
        // adjusted against the other.
        if (!cubic || A.OnCurve || !B.OnCurve || C.OnCurve) continue;
        if (!Selected(B) && Selected(A) != Selected(C)) {
            // H is the unselected handle. The user drags one handle and H follows on the other
            // side of the knot.
            TTrueTypePoint& H = Selected(A) ? C : A;
            if (aActions.Contains(paMoveForceC1)) {
                H.Flags.Include(ttpfC1);
            } else {
                const bool moveG1 = aActions.Contains(paMoveForceG1);
                // The smoothness found before the move decides what there is to keep: result 1 is
                // matched with paKeepG1 and result 2 with paKeepC1. For other results H is flagged
                // only when paMoveForceG1 asks for it.
                switch (PointSmoothness(A.Coordinate, B.Coordinate, C.Coordinate)) {
                case 1:
                    if (moveG1 || aActions.Contains(paKeepG1)) H.Flags.Include(ttpfG1);
                    break;
                case 2:
                    if (aActions.Contains(paKeepC1)) H.Flags.Include(ttpfC1);
                    else if (moveG1) H.Flags.Include(ttpfG1);
                    break;
                default:
                    if (moveG1) H.Flags.Include(ttpfG1);
                    break;
                }
            }
        } else if (Selected(B) && !aActions.Contains(paSet)) {
            // The knot itself is moving, so both handles are flagged as a pair. Perform adds the
            // offset to each before it averages them, which carries them along with the knot.
            if (aActions.Contains(paMoveForceC1)) {
                A.Flags.Include(ttpfC1BS);
                C.Flags.Include(ttpfC1BS);
            } else if (aActions.Contains(paMoveForceG1)) {
                A.Flags.Include(ttpfG1BS);
                C.Flags.Include(ttpfG1BS);
            } else if (!Selected(A) && !Selected(C) && !aActions.Contains(paForceAlign) &&
                       !aActions.Contains(paKeepOnInLine) &&
                       (aActions.Contains(paKeepG1) || aActions.Contains(paKeepC1))) {
                // Selecting both handles makes Perform shift them by the same offset as the knot.
                // Their lengths and directions relative to it then stay the same, apart from
                // rounding, and no repair is needed. This changes the contour's selection itself.
                A.Flags.Include(ttpfSelected);
                C.Flags.Include(ttpfSelected);
            }
        }
    }
}

// The steps build on each other: selected points move first, then on-curve state changes, axis
// alignment, tangent repair and last the projection onto guide lines. Each later step reads the
// coordinates left by the earlier ones, so reordering them changes the result.
void TContour::TransformSelectedPointsPerform(double aOffsetX, double aOffsetY, TPointActions aActions) {
    const int32_t n = Count();
    if (n == 0) return;
    const bool cubic = fBezierCurve == bcCubicCFF;
    // The copy keeps the positions from before the move. The last step needs them to find the
    // direction a dragged handle had.
    TContour before(fBezierCurve);
    before.Assign(*this);
    for (TTrueTypePoint& p : fItems) {
        if (!Selected(p)) continue;
        // With a set action the offsets are absolute coordinates. Given (100, 7) and paSetPosX
        // alone, a selected point gets X 100 and keeps its Y; without either set action both
        // values are added.
        if (aActions.Contains(paSetPosX)) {
            p.Coordinate.X = aOffsetX;
            if (aActions.Contains(paSetPosY)) p.Coordinate.Y = aOffsetY;
        } else if (aActions.Contains(paSetPosY)) {
            p.Coordinate.Y = aOffsetY;
        } else {
            p.Coordinate.X += aOffsetX;
            p.Coordinate.Y += aOffsetY;
        }
        // Rounding covers the selected points at this stage. The averaging and projection below
        // can produce fractions again.
        if (aActions.Contains(paSetForceRound)) p.Coordinate = p.Coordinate.Round();
    }
    for (int32_t i = 0; i < n; ++i) {
        TTrueTypePoint& A = PointNear(i, 0);
        TTrueTypePoint& B = PointNear(i, 1);
        TTrueTypePoint& C = PointNear(i, 2);
        if (!Selected(B)) continue;
        if (aActions.Contains(paSetOnCurve) && !B.OnCurve) {
            if (!cubic) {
                B.OnCurve = true;
            } else {
                // A cubic handle keeps its off-curve state and collapses onto the neighbouring
                // on-curve point, so the pattern of two controls per curve is preserved. If both
                // neighbours are on-curve, C wins because it is assigned last.
                if (A.OnCurve) B.Coordinate = A.Coordinate;
                if (C.OnCurve) B.Coordinate = C.Coordinate;
            }
        } else if (aActions.Contains(paSetOffCurve) && B.OnCurve && !cubic) {
            B.OnCurve = false;
        }
    }
    if (aActions.Contains(paForceAlign)) {
        for (int32_t i = 0; i < n; ++i) {
            TTrueTypePoint& P = PointNear(i, 0);
            TTrueTypePoint& Q = PointNear(i, 1);
            // The first pass straightens edges whose two ends are both flagged. Comparing
            // addresses rules out a contour of one point, where wrapping makes P and Q the same
            // object.
            if (!P.OnCurve || !Q.OnCurve || !Has(P, ttpfAlign) || !Has(Q, ttpfAlign) || &P == &Q) continue;
            const TCoordinatePoint m = TIntersecting::PointBetween(P.Coordinate, Q.Coordinate);
            const double d = TIntersecting::DistanceBetweenPoints(P.Coordinate, Q.Coordinate);
            // The edge turns about its middle and keeps its length. P (0,0) and Q (6,8) have
            // middle (3,4) and length 10; the edge is steeper than wide, so the ends become (3,-1)
            // and (3,9). Sorting the ends first keeps the edge from flipping over.
            if (std::fabs(Q.Coordinate.Y - P.Coordinate.Y) > std::fabs(Q.Coordinate.X - P.Coordinate.X)) {
                TTrueTypePoint& lower = P.Coordinate.Y < Q.Coordinate.Y ? P : Q;
                TTrueTypePoint& upper = &lower == &P ? Q : P;
                lower.Coordinate = {m.X, m.Y - d / 2};
                upper.Coordinate = {m.X, m.Y + d / 2};
            } else {
                TTrueTypePoint& left = P.Coordinate.X < Q.Coordinate.X ? P : Q;
                TTrueTypePoint& right = &left == &P ? Q : P;
                left.Coordinate = {m.X - d / 2, m.Y};
                right.Coordinate = {m.X + d / 2, m.Y};
            }
        }
        // Handles come after the edges because they are placed relative to B, which the pass above
        // may have moved.
        for (int32_t i = 0; i < n; ++i) {
            TTrueTypePoint& A = PointNear(i, 0);
            TTrueTypePoint& B = PointNear(i, 1);
            TTrueTypePoint& C = PointNear(i, 2);
            // Joints between two straight edges have no handle to align.
            if (!B.OnCurve || (A.OnCurve && C.OnCurve)) continue;
            if (!Has(A, ttpfAlign) || !Has(B, ttpfAlign) || !Has(C, ttpfAlign)) continue;
            if (cubic) AlignHandlesToAxis(A, B, C);
            else AlignToRoundedAverage(A, B, C);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        TTrueTypePoint& A = PointNear(i, 0);
        TTrueTypePoint& B = PointNear(i, 1);
        TTrueTypePoint& C = PointNear(i, 2);
        // Flags set on both handles are dealt with as a pair. The single-handle flags apply only
        // when neither pair matches.
        if (cubic && !A.OnCurve && B.OnCurve && !C.OnCurve) {
            if (Has(A, ttpfC1BS) && Has(C, ttpfC1BS)) {
                A.Coordinate = A.Coordinate.Add({aOffsetX, aOffsetY});
                C.Coordinate = C.Coordinate.Add({aOffsetX, aOffsetY});
                // Both reflections are taken before either handle is overwritten, otherwise C
                // would be averaged against an already changed A. With B (0,0), A (-10,0) and C
                // (20,0) the reflections are (-20,0) and (10,0), so the handles end at (-15,0) and
                // (15,0).
                const TCoordinatePoint r1 = ReflectPoint(C.Coordinate, B.Coordinate);
                const TCoordinatePoint r2 = ReflectPoint(A.Coordinate, B.Coordinate);
                A.Coordinate = TIntersecting::PointBetween(A.Coordinate, r1);
                C.Coordinate = TIntersecting::PointBetween(C.Coordinate, r2);
            } else if (Has(A, ttpfG1BS) && Has(C, ttpfG1BS)) {
                A.Coordinate = A.Coordinate.Add({aOffsetX, aOffsetY});
                C.Coordinate = C.Coordinate.Add({aOffsetX, aOffsetY});
                // The same halfway scheme with collinear counterparts in place of reflections.
                // Both counterparts must again be computed from the unaveraged handles.
                const TCoordinatePoint g1 = CollinearCounterpart(A.Coordinate, B.Coordinate, C.Coordinate);
                const TCoordinatePoint g2 = CollinearCounterpart(C.Coordinate, B.Coordinate, A.Coordinate);
                A.Coordinate = TIntersecting::PointBetween(A.Coordinate, g1);
                C.Coordinate = TIntersecting::PointBetween(C.Coordinate, g2);
            } else {
                // The flagged handle takes its position from the opposite one. If both were
                // flagged, C would be derived from the A just written.
                if (Has(A, ttpfC1)) A.Coordinate = ReflectPoint(C.Coordinate, B.Coordinate);
                if (Has(C, ttpfC1)) C.Coordinate = ReflectPoint(A.Coordinate, B.Coordinate);
            }
        }
        if (cubic && B.OnCurve) {
            // The neighbour on the far side may be a handle or an on-curve point, so this also
            // lines a handle up with a straight edge.
            if (Has(A, ttpfG1)) A.Coordinate = CollinearCounterpart(A.Coordinate, B.Coordinate, C.Coordinate);
            if (Has(C, ttpfG1)) C.Coordinate = CollinearCounterpart(C.Coordinate, B.Coordinate, A.Coordinate);
        }
        if (!cubic && Has(B, ttpfG1)) MoveOntoHandleLine(A, B, C);
    }
    if (aActions.Contains(paKeepOnInLine) && cubic) {
        for (int32_t i = 0; i < n; ++i) {
            TTrueTypePoint& A = PointNear(i, 0);
            TTrueTypePoint& B = PointNear(i, 1);
            TTrueTypePoint& C = PointNear(i, 2);
            if (A.OnCurve || !B.OnCurve || C.OnCurve) continue;
            // At a smooth knot the dragged handle slides along the line through the knot and the
            // opposite handle. At a corner it slides along its own old direction: old A (0,10), B
            // (0,0) and a drag to (4,20) give (0,20).
            if (Selected(A) && !Selected(B) && !Selected(C)) {
                if (Has(B, ttpIsSmooth)) ProjectOntoLine(B.Coordinate, C.Coordinate, A);
                else ProjectOntoLine(before.RealPoint(i).Coordinate, B.Coordinate, A);
            } else if (Selected(B) && !Selected(C)) {
                // The dragged knot slides along the line through its two handles, so the joint
                // stays straight.
                ProjectOntoLine(A.Coordinate, C.Coordinate, B);
            } else if (Selected(C) && !Selected(A) && !Selected(B)) {
                if (Has(B, ttpIsSmooth)) ProjectOntoLine(A.Coordinate, B.Coordinate, C);
                else ProjectOntoLine(before.RealPoint(i + 2).Coordinate, B.Coordinate, C);
            }
        }
    }
}

// --- compatible conversion ---

void TContour::CompatConvertToQuadraticInit(TIntegerList& aMaxSegments, double aTolerance) {
    // Successive calls with one list raise each entry to the largest piece count seen. If one
    // contour needs 2 pieces at a position and another needs 3, the entry becomes 3. Entries match
    // by segment order, so the contours must have corresponding segments.
    TContourIterationCompatConvertInit state;
    state.Tolerance = aTolerance;
    state.MaxSegments = &aMaxSegments;
    IterateSegments([&](const TContourSegment& s, bool&) {
        const int32_t needed =
            s.SegmentType == stCubic ? CountQuadraticPieces(s.ToBezierRecCubic(), state.Tolerance) : 1;
        if (state.Index < state.MaxSegments->Count()) {
            if (needed > state.MaxSegments->Items(state.Index)) state.MaxSegments->SetItem(state.Index, needed);
        } else {
            state.MaxSegments->Add(needed);
        }
        // Lines and quadratics take up an entry too. The Apply method counts in the same way,
        // which keeps both indexes in step.
        ++state.Index;
    });
}

void TContour::CompatConvertToQuadraticApply(TIntegerList& aMaxSegments, double aTolerance) {
    // The result is built in a separate contour because the iteration is still reading this one.
    TContourIterationCompatConvertApply state(bcQuadraticTTF);
    state.Contour->SetClosed(fClosed);
    state.Tolerance = aTolerance;
    state.MaxSegments = &aMaxSegments;
    TContour& target = *state.Contour;
    IterateSegments([&](const TContourSegment& s, bool&) {
        switch (s.SegmentType) {
        case stPoint:
        // Each segment writes its start and controls but not its end, which the next segment
        // writes as its start.
        case stLine: target.AddNewCoordinatePoint(s.fPoint1, true); break;
        case stQuadratic:
            // An implied on-curve point between two controls is not stored, as TrueType derives it
            // from those controls.
            if (!s.FirstPointVirtual()) target.AddNewCoordinatePoint(s.fPoint1, true);
            target.AddNewCoordinatePoint(s.fPoint2, false);
            break;
        case stCubic: {
            // The shared count is used even where this contour could do with fewer pieces, so
            // corresponding contours get the same number of points. Past the end of the list the
            // segment's own count is used.
            const int32_t pieces = state.Index < state.MaxSegments->Count()
                                       ? state.MaxSegments->Items(state.Index)
                                       : CountQuadraticPieces(s.ToBezierRecCubic(), state.Tolerance);
            AppendQuadraticPieces(target, s.ToBezierRecCubic(), state.Tolerance, pieces);
            break;
        }
        default: break;
        }
        ++state.Index;
    });
    // An open contour has no following segment to write its final point, so it is added here,
    // without its old flags.
    if (!fClosed && Count() > 0) target.AddCopy(Last()).Flags.Clear();
    Assign(target);
    // TrueType and PostScript outlines conventionally run in opposite directions. Reversing comes
    // last so that the list positions above still refer to the original segment order.
    Reverse();
}

// --- thickness change ---

namespace {

// X and Y are scaled separately, so stems and bars can grow by different amounts. With sx and sy
// both 10, an angle of 0 gives (-10,0) and 90 gives (0,10). Negative sizes move to the other side.
TCoordinatePoint Offset(double sx, double sy, double angleDegrees) {
    const double a = angleDegrees * M_PI / 180;
    return {-sx * std::cos(a), sy * std::sin(a)};
}

TCoordinatePoint Foot(const TLineDouble& aLine, const TCoordinatePoint& aPoint) {
    return TIntersecting::ClosestPointOnLine(aLine, aPoint);
}

} // namespace

void TContour::ChangeThickness(int32_t SizeX, int32_t SizeY) {
    if (Count() == 0) return;
    const double d = std::sqrt(double(SizeX) * SizeX + double(SizeY) * SizeY);
    InitFlags();
    const bool cubic = fBezierCurve == bcCubicCFF;
    // The sign is swapped for cubic contours, whose usual direction is opposite to that of
    // quadratic ones. Without it the same size would thicken one kind and thin the other.
    const double sx = cubic ? -SizeX : SizeX;
    const double sy = cubic ? -SizeY : SizeY;
    if (!cubic) InsertVirtuals();
    TContour temp(fBezierCurve);
    temp.SetClosed(fClosed);
    // The count is taken after InsertVirtuals, which may have added points.
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const TTrueTypePoint& Pp = RealPoint(i - 1);
        const TTrueTypePoint& Bp = RealPoint(i);
        const TTrueTypePoint& Np = RealPoint(i + 1);
        const TCoordinatePoint P = Pp.Coordinate, B = Bp.Coordinate, N = Np.Coordinate;
        const double t1 = PointAngleDegrees(P, B);
        const TCoordinatePoint o1 = Offset(sx, sy, t1);
        const TLineDouble L1{P.Add(o1), B.Add(o1)};
        const double t2 = PointAngleDegrees(B, N);
        // This fallback lies no farther than d from B, so the bevel test below cannot fire for it.
        // It is used for nearly straight joints, where the crossing of two almost identical lines
        // would be unstable.
        TCoordinatePoint X = B.Add(o1);
        TLineDouble L2 = L1;
        const bool turns = std::fabs(t1 - t2) > 0.01;
        if (turns) {
            const TCoordinatePoint o2 = Offset(sx, sy, t2);
            L2 = {B.Add(o2), N.Add(o2)};
            TCoordinatePoint cross;
            // Parallel offset lines of a reversing spike: keep B offset along the first edge.
            if (TIntersecting::IntersectingFullLines(L1, L2, cross)) X = cross;
        }
        bool bevel = false;
        TCoordinatePoint F1, F2;
        const double m = TIntersecting::DistanceBetweenPoints(B, X);
        // Limits how far a sharp corner may shoot out. With both sizes 10, d is 14.14: a right
        // angle puts X at 14.14, within 28.28, and keeps it. A 10 degree spike puts X at about 115
        // and the three distances add up to about 343, above 84.85, so it is bevelled.
        if (m > 2 * d + 1e-7) {
            F1 = Foot(L1, B);
            F2 = Foot(L2, B);
            const double r = TIntersecting::DistanceBetweenPoints(F1, X);
            const double t = TIntersecting::DistanceBetweenPoints(F2, X);
            bevel = m + r + t > 6 * d + 1e-7;
        }
        if (!bevel) {
            temp.AddNewCoordinatePoint(X, Bp.OnCurve, Bp.Flags);
        } else if (Bp.OnCurve) {
            // The two feet replace the far tip with a short edge. Their ttpfCustom mark lets the
            // rebuild below find the corner again.
            temp.AddNewCoordinatePoint(F1, true, TTrueTypePointFlags{ttpfCustom});
            temp.AddNewCoordinatePoint(F2, true, TTrueTypePointFlags{ttpfCustom});
        } else {
            // A control point has to stay a single point, or the curve would change its type. It
            // is moved by the offset of the incoming edge, on the opposite side when the two
            // angles differ by 90 degrees or more.
            const TCoordinatePoint p = std::fabs(t1 - t2) < 90 ? B.Add(o1) : B.Subtract(o1);
            temp.AddNewCoordinatePoint(p, Bp.OnCurve, Bp.Flags);
        }
    }
    // Rebuild: a sharp corner whose offset edges cross is cut at the crossing.
    Clear();
    // The contour is empty from here on and is refilled from temp. SkipCount carries over between
    // segments and tells the callback how many were already dealt with.
    TContourFixCorners state;
    state.Contour = this;
    auto appendOwn = [&](const TContourSegment& S) {
        switch (S.SegmentType) {
        case stPoint:
        case stLine: AddNewCoordinatePoint(S.fPoint1, true); break;
        case stQuadratic:
            if (!S.FirstPointVirtual()) AddNewCoordinatePoint(S.fPoint1, true);
            AddNewCoordinatePoint(S.fPoint2, false);
            break;
        case stCubic:
            AddNewCoordinatePoint(S.fPoint1, true);
            AddNewCoordinatePoint(S.fPoint2, false);
            AddNewCoordinatePoint(S.fPoint3, false);
            break;
        default: break;
        }
    };
    auto addControl = [&](const TCoordinatePoint& c, const TCoordinatePoint& a, const TCoordinatePoint& b) {
        // A split at the very end of a curve yields a control on top of an end point, which is
        // left out.
        if (!c.IsEqual(a) && !c.IsEqual(b)) AddNewCoordinatePoint(c, false);
    };
    temp.IterateSegments([&](const TContourSegment& S, bool&) {
        if (state.SkipCount > 0) {
            --state.SkipCount;
            return;
        }
        if (S.FlagsLast.Contains(ttpfCustom)) {
            // For an edge S that reaches the first bevel point, the next segment is the bevel and
            // T is the edge leaving the corner.
            const TContourSegment T = S.GetNextSegment().GetNextSegment();
            bool found = false;
            TCoordinatePoint X;
            // The values 1 and 0 keep the whole of S and T. Lines stay at them because replacing
            // an end point is enough to cut a line.
            double tS = 1, tT = 0;
            const std::vector<TIntersectingMatchBeziers> hits = TIntersecting::IntersectingSegments(S, T, nullptr);
            if (!hits.empty()) {
                found = true;
                X = hits.front().CrossPoint;
                if (S.SegmentType != stLine) tS = hits.front().CrossT1;
                if (T.SegmentType != stLine) tT = hits.front().CrossT2;
            }
            if (found) {
                // The bevel and T are consumed along with S, so the next two callbacks must do
                // nothing or their points would appear twice.
                state.SkipCount = 2;
                AddNewCoordinatePoint(S.fPoint1, true);
                if (S.SegmentType == stQuadratic) {
                    const auto parts = SplitQuadratic(S.fPoint1, S.fPoint2, S.fPoint3, tS);
                    // The split holds both halves in a row, sharing the middle point: entries 0 to
                    // 2 lie before the crossing and 2 to 4 after it. S keeps the first half; T
                    // below keeps the second and so takes entry 3.
                    addControl(parts[1], parts[0], parts[2]);
                } else if (S.SegmentType == stCubic) {
                    const auto parts = SplitCubic(S.fPoint1, S.fPoint2, S.fPoint3, S.fPoint4, tS);
                    addControl(parts[1], parts[0], parts[3]);
                    addControl(parts[2], parts[0], parts[3]);
                }
                AddNewCoordinatePoint(X, true);
                if (T.SegmentType == stQuadratic) {
                    const auto parts = SplitQuadratic(T.fPoint1, T.fPoint2, T.fPoint3, tT);
                    addControl(parts[3], parts[2], parts[4]);
                } else if (T.SegmentType == stCubic) {
                    const auto parts = SplitCubic(T.fPoint1, T.fPoint2, T.fPoint3, T.fPoint4, tT);
                    addControl(parts[4], parts[3], parts[6]);
                    addControl(parts[5], parts[3], parts[6]);
                }
                return;
            }
        }
        appendOwn(S);
    });
    if (!fClosed && temp.Count() > 0) AddNewCoordinatePoint(temp.Last().Coordinate, temp.Last().OnCurve);
}

} // namespace vellumite
