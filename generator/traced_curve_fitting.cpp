#include "generator/traced_curve_fitting.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <span>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif
#include <utility>
#include <vector>

#include "geometry/curve_intersections.h"
#include "geometry/outline_contours.h"
#include "platform/exception.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// Cyclic index arithmetic over n points.
int32_t Wrap(int64_t aIndex, int32_t n) {
    // Indexes rarely stray more than one round: those need no division.
    if (aIndex >= 0) {
        if (aIndex < n) return static_cast<int32_t>(aIndex);
        if (aIndex < 2 * int64_t(n)) return static_cast<int32_t>(aIndex - n);
    } else if (aIndex >= -int64_t(n)) {
        return static_cast<int32_t>(aIndex + n);
    }
    const int64_t r = aIndex % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

double Coord(const TAdvancedTrueTypePoint& p, bool aAlongX) { return aAlongX ? p.Coordinate.X : p.Coordinate.Y; }

// One marking pass along x or y, over the runs of points with one coordinate (a
// run ends where the next point's coordinate differs).
void MarkAlong(TTracedContour& P, bool aAlongX) {
    const int32_t n = static_cast<int32_t>(P.size());
    if (n < 2) return;
    // Where each run starts, in order round the contour from the first point, found in
    // one pass without a branch per point.
    thread_local std::vector<int32_t> starts;
    starts.resize(size_t(n) + 1);
    int32_t* runStart = starts.data();
    int32_t runs = 0;
    double last = Coord(P[size_t(n) - 1], aAlongX);
    for (int32_t i = 0; i < n; ++i) {
        const double here = Coord(P[size_t(i)], aAlongX);
        runStart[runs] = i;
        runs += here != last ? 1 : 0;
        last = here;
    }
    // A closed pixel outline always changes in both directions; a contour that never
    // changes has no runs to mark (one that changes has at least two).
    if (runs == 0) return;
    // The first run again after the last, a round later, so that every run's length
    // is the distance to the next start.
    runStart[runs] = runStart[0] + n;
    auto length = [&](int32_t k) { return runStart[k + 1] - runStart[k]; };
    for (int32_t k = 0; k < runs; ++k) {
        const int32_t s = runStart[k];
        const int32_t before = k > 0 ? k - 1 : runs - 1, after = k + 1 < runs ? k + 1 : 0;
        const int32_t f = runStart[after];  // where the next run starts
        const int32_t e = Wrap(f - 1, n);
        const int32_t m = Wrap(e - s, n);
        // The run before ends at the same coordinate as the run after begins.
        const bool extreme = Coord(P[size_t(runStart[before])], aAlongX) == Coord(P[size_t(f)], aAlongX);
        if (extreme || m >= 4) {
            const int32_t t = length(before);
            const int32_t v = length(after);
            const int32_t C = (3 * (t - 1)) / 2;
            const int32_t D = (3 * (v - 1)) / 2;
            const bool marks = extreme || (m > 0 && (double(t) / m < 0.2 || double(v) / m < 0.2));
            if (marks) {
                if (C + D > m) {
                    P[Wrap(s + ((3 * int64_t(m) * t) / 2) / (C + D), n)].IsOncurve = true;
                } else {
                    P[Wrap(int64_t(s) + C, n)].IsOncurve = true;
                    P[Wrap(int64_t(e) - D, n)].IsOncurve = true;
                }
            }
        }
    }
}

// The candidate search, once in the baseline code of the processor family, once
// encoded for AVX (three-operand forms) and once for AVX-512 (lanes of eight values),
// chosen at run time. None contracts a multiplication and an addition into a fused
// multiply-add, so every result is the same bits.
namespace baseline {
#include "generator/traced_segment_search.h"
} // namespace baseline

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELLUMITE_WIDE_SEGMENT_SEARCH 1
#pragma GCC push_options
#pragma GCC target("avx")
#if defined(__SSE2__)
#define VELLUMITE_FOUR_LANE_SEARCH 1
#endif
namespace wide {
#include "generator/traced_segment_search.h"
} // namespace wide
#pragma GCC pop_options
#pragma GCC push_options
// AVX-512 has fused multiply-add, which the compiler would otherwise use. Every
// processor with AVX-512 has BMI, whose count of trailing zeros the march takes.
#pragma GCC target("avx512f,bmi")
#pragma GCC optimize("fp-contract=off")
#define VELLUMITE_EIGHT_LANE_SEARCH 1
namespace wider {
#include "generator/traced_segment_search.h"
} // namespace wider
#undef VELLUMITE_EIGHT_LANE_SEARCH
#undef VELLUMITE_FOUR_LANE_SEARCH
#pragma GCC pop_options
#endif

std::atomic<TTracedSearchCode> gSearchCode{TTracedSearchCode::Baseline};
std::atomic<bool> gSearchCodeChosen{false};
std::atomic<bool> gFullSearch{false};

// The widest encoding the processor runs.
TTracedSearchCode WidestCode() {
#if defined(VELLUMITE_WIDE_SEGMENT_SEARCH)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("bmi")) return TTracedSearchCode::Avx512;
    if (__builtin_cpu_supports("avx")) return TTracedSearchCode::Avx;
#endif
    return TTracedSearchCode::Baseline;
}

TTracedSearchCode SearchCode() {
    static const TTracedSearchCode widest = WidestCode();
    return gSearchCodeChosen.load(std::memory_order_relaxed) ? gSearchCode.load(std::memory_order_relaxed) : widest;
}

} // namespace

std::vector<TTracedSearchCode> TracedSearchCodes() {
    std::vector<TTracedSearchCode> codes{TTracedSearchCode::Baseline};
    const TTracedSearchCode widest = WidestCode();
    if (widest != TTracedSearchCode::Baseline) codes.push_back(TTracedSearchCode::Avx);
    if (widest == TTracedSearchCode::Avx512) codes.push_back(TTracedSearchCode::Avx512);
    return codes;
}

void SetTracedSearchCode(TTracedSearchCode aCode) {
    gSearchCode.store(aCode, std::memory_order_relaxed);
    gSearchCodeChosen.store(true, std::memory_order_relaxed);
}

void SetTracedFittingFullSearch(bool aFull) { gFullSearch.store(aFull, std::memory_order_relaxed); }

void MarkTracedAnchors(TTracedContours& aContours) {
    for (TTracedContour& contour : aContours) {
        MarkAlong(contour, true);
        MarkAlong(contour, false);
    }
}

TTracedSegmentFit FitTracedSegment(const TTracedContour& P, int32_t aStart, int32_t aEnd, int32_t aSmoothFilter,
                                   bool aOnlyIfAcceptable) {
#if defined(VELLUMITE_WIDE_SEGMENT_SEARCH)
    switch (SearchCode()) {
    case TTracedSearchCode::Avx512: return wider::FitSegment(P, aStart, aEnd, aSmoothFilter, aOnlyIfAcceptable);
    case TTracedSearchCode::Avx: return wide::FitSegment(P, aStart, aEnd, aSmoothFilter, aOnlyIfAcceptable);
    case TTracedSearchCode::Baseline: break;
    }
#endif
    return baseline::FitSegment(P, aStart, aEnd, aSmoothFilter, aOnlyIfAcceptable);
}

void FitTracedContours(const TTracedContours& aContours, int32_t aSmoothFilter, TOutlineContours& aResult,
                       const std::function<void(int32_t)>& aProgress, const std::function<bool()>& aTerminated) {
    if (aContours.empty()) return;
    int64_t total = 0;
    for (const TTracedContour& contour : aContours) total += int64_t(contour.size());
    int64_t finished = 0;
    for (const TTracedContour& traced : aContours) {
        TContour* out = aResult.Add(std::make_unique<TContour>(bcQuadraticTTF));
        const int32_t n = static_cast<int32_t>(traced.size());
        if (n == 0) continue;
        // A contour with fewer than two anchors would shrink to a single point: two
        // opposite points anchor it instead, so a dot stays a dot-shaped outline.
        int32_t anchors = 0;
        for (const TAdvancedTrueTypePoint& p : traced) anchors += p.IsOncurve ? 1 : 0;
        TTracedContour anchored;
        if (anchors < 2 && n > 2) {
            anchored = traced;
            int32_t a = 0;
            while (a < n && !anchored[a].IsOncurve) ++a;
            if (a == n) a = 0;
            anchored[a].IsOncurve = true;
            anchored[Wrap(int64_t(a) + n / 2, n)].IsOncurve = true;
        }
        const TTracedContour& P = anchored.empty() ? traced : anchored;
        int32_t first = 0;
        for (int32_t i = 0; i < n; ++i)
            if (P[i].IsOncurve) {
                first = i;
                break;
            }
        auto nextMarked = [&](int32_t aFrom) {
            for (int32_t j = 1; j < n; ++j) {
                const int32_t index = Wrap(int64_t(aFrom) + j, n);
                if (index == first) return first;
                if (P[index].IsOncurve) return index;
            }
            return first;
        };
        auto emitOn = [&](int32_t aIndex) {
            out->AddNewPointDouble(P[aIndex].Coordinate.X, P[aIndex].Coordinate.Y, true);
        };

        const bool onlyIfAcceptable = !gFullSearch.load(std::memory_order_relaxed);
        std::vector<std::pair<int32_t, TTracedSegmentFit>> fitted;
        int32_t cur = first;
        do {
            const int32_t start = cur;
            int32_t end = nextMarked(start);
            int32_t len = Wrap(int64_t(end) - start + 1, n);
            if (len <= 1) {
                emitOn(start);
                cur = end;
            } else {
                bool haveBest = false;
                TTracedSegmentFit best;
                int32_t bestEnd = end;
                // The search for the end may come back to an end it has fitted.
                fitted.clear();
                auto fitTo = [&](int32_t aEnd) {
                    for (const auto& [fittedEnd, fittedFit] : fitted)
                        if (fittedEnd == aEnd) return fittedFit;
                    fitted.emplace_back(aEnd, FitTracedSegment(P, start, aEnd, aSmoothFilter, onlyIfAcceptable));
                    return fitted.back().second;
                };
                TTracedSegmentFit fit = fitTo(end);
                if (fit.Acceptable) {
                    best = fit;
                    haveBest = true;
                } else {
                    if (len > 2) {
                        len /= 2;
                        end = Wrap(int64_t(end) - len, n);
                    } else {
                        len = 0;
                    }
                    fit = fitTo(end);
                    bestEnd = end;
                    if (fit.Acceptable) {
                        best = fit;
                        haveBest = true;
                    }
                    while (len >= 1) {
                        const int32_t step = (len + 1) / 2;
                        len -= step;
                        if (fit.Acceptable || end == Wrap(int64_t(start) + 1, n))
                            end = Wrap(int64_t(end) + step, n);
                        else
                            end = Wrap(int64_t(end) - step, n);
                        fit = fitTo(end);
                        if (fit.Acceptable) {
                            best = fit;
                            haveBest = true;
                            bestEnd = end;
                        }
                    }
                }
                cur = bestEnd;
                // Without an acceptable fit the segment, the closing one included, is
                // a straight line to bestEnd.
                emitOn(start);
                if (haveBest && !best.Straight) out->AddNewPointDouble(best.Control.X, best.Control.Y, false);
                if (cur == start) cur = Wrap(int64_t(start) + 1, n);  // a search that found no end moves on
            }
            if (cur != first && aProgress)
                aProgress(static_cast<int32_t>(
                    11 + Round(88.0 * double(finished + Wrap(int64_t(cur) - first, n)) / double(total))));
            if (aTerminated && aTerminated()) return;
        } while (cur != first);
        finished += n;
        if (aTerminated && aTerminated()) return;
    }
}

} // namespace vellumite
