#pragma once
// Cubic-to-quadratic approximation and the Bezier helpers under it: the quadratic
// solver, inflections, arc lengths, the exact cubic of a quadratic, and the fitting of
// a cubic by quadratic pieces within a tolerance, which converting a cubic outline to
// TrueType curves rests on.

#include <vector>

#include "geometry/bezier_curves.h"

namespace vellumite {

class TContour;

// The result of one fit: the quadratic's control and whether it is close enough.
struct TQuadraticFit {
    bool Accepted = false;
    TCoordinatePoint Control;
    // The error measured, 0 when not measured: 9999 when rejected by a sample beyond the
    // tolerance; when accepted, below the tolerance and at least the largest sampled
    // distance (the searches for the nearest points stop once surely within it).
    double Error = 0;
};

// Appends the real roots of a t^2 + b t + c = 0 (a double root twice); true when any.
bool SolveQuadraticEquation(double a, double b, double c, TSolutions& Solutions);
// The cubic moved so that P0 lies at the origin and turned so that P3 lies on the x axis.
TBezierCubic AlignCubic(const TBezierCubic& aCubic);
// Appends the inflection parameters in [0.01, 0.99]; true when any was appended.
bool CalcInflectionsCubic(const TBezierCubic& aCubic, TExtremes& Extremes);
// Length of the polynomial curve for t in [0, 1], as chords at steps of 0.001.
double PolynomialArcLength(double ax, double bx, double cx, double dx, double ay, double by, double cy, double dy);
double QuadraticArcLength(const TBezierQuadratic& aQuadratic);
double CubicArcLength(const TBezierCubic& aCubic);
// The same curve as a cubic: (P0, (P0 + 2 P1) / 3, (P2 + 2 P1) / 3, P2).
TBezierCubic QuadraticToCubic(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2);
TCoordinatePoint QuadraticControlFromStart(const TBezierCubic& aCubic);
TCoordinatePoint QuadraticControlFromEnd(const TBezierCubic& aCubic);
// The crossing of the end tangents; false when a tangent is degenerate or they are parallel.
bool TangentIntersection(const TBezierCubic& aCubic, TCoordinatePoint& aPoint);
// The largest sampled distance from the cubic to the quadratic, or the first that
// reached the tolerance, or 9999.
double ApproximationError(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance);
// The same measure taken with distances throughout, slower: ApproximationError compares
// squared distances where they tell for certain, and so accepts and rejects exactly as
// this does. It serves the tolerances squares cannot (at least the error of a rejected
// fit, or so small their squares underflow).
double ApproximationErrorByDistances(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic,
                                     double aTolerance);
// The measure fits are judged by: below the tolerance exactly when ApproximationError
// is, and then at least the largest sampled distance; 9999 otherwise. It decides the
// cubic's samples by bounds that need no equation solved, leaving to the exact nearest
// point only a sample whose distance lies too near the tolerance for bounds to tell.
double ApproximationErrorBound(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance);
// Whether a point lies within aTolerance of a quadratic, decided by bounds that need no
// equation solved (the search for a near point starts at parameter aT): -1 when it
// surely does, 1 when it surely does not, 0 when its distance lies too near the
// tolerance to tell (a few parts in a thousand million of it, more where the
// coordinates are large beside the tolerance: a margin for their rounding).
int QuadraticReach(const TBezierQuadratic& aQuadratic, const TCoordinatePoint& aPoint, double aTolerance,
                   double aT = 0.5);
// The cubic parameters ApproximationError samples, window by window in its order: from
// each window's lower end in steps of 0.02 accumulated in double precision, while the
// parameter does not exceed the upper end (5, 6, 6, 11, 8, 8 and 10 samples).
const std::vector<std::vector<double>>& ApproximationSampleWindows();
TQuadraticFit FitQuadraticToCubic(const TBezierCubic& aCubic, double aTolerance);
// Append the start and the controls of the quadratic pieces (never the cubic's end).
void AppendCubicAsQuadratics(TContour& aContour, const TBezierCubic& aCubic, double aTolerance);
void AppendCubicAsQuadraticsRange(TContour& aContour, const TBezierCubic& aCubic, double tStart, double tEnd,
                                  int32_t depth, double aTolerance);
// The smallest number of equal-parameter pieces (1..20) that can each be fitted; 21 when
// even 20 do not all fit.
uint8_t CountQuadraticPieces(const TBezierCubic& aCubic, double aTolerance);
void AppendQuadraticPieces(TContour& aContour, const TBezierCubic& aCubic, double aTolerance, int32_t n);

} // namespace vellumite
