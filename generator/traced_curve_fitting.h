#pragma once
// The second half of tracing: a traced pixel outline (a closed polygon of pixel
// corners, one point per unit step) becomes a smooth quadratic outline. The ends of
// long straight runs and the horizontal and vertical extremes are marked as anchors;
// the staircase between two anchors is then replaced by as few quadratic curves as
// an error budget allows. Index arithmetic is cyclic over the contour's points.

#include <cstdint>
#include <functional>
#include <vector>

#include "generator/bitmap_tracer.h"

namespace vellumite {

class TOutlineContours;

// The result of fitting one quadratic curve from a start to an end point; errors are
// in squared pixel units.
struct TTracedSegmentFit {
    bool Straight = false;  // no control point is emitted
    TCoordinatePoint Control;
    double MeanError = 0;
    double MaxDeviation = 0;
    double MaxRunDeviation = 0;
    bool Acceptable = false;
};

// Marks the anchors of every contour (IsOncurve), first along x, then along y.
void MarkTracedAnchors(TTracedContours& aContours);

// Fits a curve from aStart to aEnd (point indexes of aContour). aSmoothFilter
// loosens the deviation limit (1.45 + aSmoothFilter / 4 squared pixels).
// Raises when the curve cannot be evaluated for the first candidate.
// With aOnlyIfAcceptable, the caller uses the fit only when it is Acceptable: the
// search then stops as soon as no control point it can still reach could give an
// acceptable fit, and answers Acceptable = false with the other fields unspecified.
TTracedSegmentFit FitTracedSegment(const TTracedContour& aContour, int32_t aStart, int32_t aEnd,
                                   int32_t aSmoothFilter, bool aOnlyIfAcceptable = false);

// The encodings of the candidate search of FitTracedSegment: the baseline code every
// x86-64 processor runs, code encoded for AVX, and code encoded for AVX-512 that
// measures eight values at once. All give the same results bit for bit.
enum class TTracedSearchCode { Baseline, Avx, Avx512 };

// The encodings this processor runs, the baseline first; the search runs in the last
// (the widest) unless SetTracedSearchCode chose another. The choice is process-wide,
// so tests can run each.
std::vector<TTracedSearchCode> TracedSearchCodes();
void SetTracedSearchCode(TTracedSearchCode aCode);

// FitTracedContours asks for fits only if acceptable, so a fit that cannot be stops
// early; once SetTracedFittingFullSearch(true) was called, it asks every fit for the
// whole search instead. The outlines are the same bit for bit; the switch is
// process-wide, so tests can compare the two.
void SetTracedFittingFullSearch(bool aFull);

// Replaces the staircase between anchors by quadratic curves: one quadratic contour
// per traced contour is added to aResult. A contour with fewer than two anchors is
// anchored at its first point and the point half way round. aProgress receives values 11..99;
// aTerminated is polled after every emitted segment and every contour.
void FitTracedContours(const TTracedContours& aContours, int32_t aSmoothFilter, TOutlineContours& aResult,
                       const std::function<void(int32_t)>& aProgress, const std::function<bool()>& aTerminated);

} // namespace vellumite
