#include "generator/traced_curve_fitting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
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
    const int64_t r = aIndex % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

double Coord(const TAdvancedTrueTypePoint& p, bool aAlongX) { return aAlongX ? p.Coordinate.X : p.Coordinate.Y; }

// One marking pass along x or y.
void MarkAlong(TTracedContour& P, bool aAlongX) {
    const int32_t n = static_cast<int32_t>(P.size());
    if (n < 2) return;
    auto c = [&](int64_t i) { return Coord(P[Wrap(i, n)], aAlongX); };
    // A closed pixel outline always changes in both directions; a contour that never
    // changes has no runs to mark.
    bool changes = false;
    for (int32_t i = 1; i < n && !changes; ++i) changes = c(i) != c(0);
    if (!changes) return;

    int32_t i = 0;
    int32_t stop = 0;
    bool stopSet = false;
    // Each round either steps once or passes a whole run, so 2n rounds cover the ring.
    for (int64_t round = 0; round <= 2 * int64_t(n) + 2; ++round) {
        if (c(i - 1) == c(i)) {
            i = Wrap(i + 1, n);
        } else {
            const int32_t s = i;
            int32_t steps = 0;
            do {
                i = Wrap(i + 1, n);
                ++steps;
            } while (c(i) == c(s) && steps < n);
            const int32_t f = i;
            const int32_t e = Wrap(f - 1, n);
            const int32_t m = Wrap(e - s, n);
            if (!stopSet) {
                stop = s;
                stopSet = true;
            }
            const bool extreme = c(s - 1) == c(f);
            if (extreme || m >= 4) {
                int32_t t = 0;
                for (int64_t j = s - 1; t < n && c(j) == c(s - 1); --j) ++t;
                int32_t v = 0;
                for (int64_t j = f; v < n && c(j) == c(f); ++j) ++v;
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
        if (stopSet && i == stop) break;
    }
}

double Dist2(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// The quadratic's weights (1-t)², 2t(1-t) and t² at t = i / N for i = 0..N, computed
// exactly as a curve point is: a point built from the table is the point the formula
// gives. Each weight has its own array (consecutive samples side by side), padded with
// kMarchBlock further samples so that a block of samples may start at N. Tables are
// kept per N (at most 1000 samples) for the thread's lifetime.
constexpr int64_t kMarchBlock = 6;

struct TQuadraticWeights {
    const double* W0;
    const double* W1;
    const double* W2;
};

TQuadraticWeights QuadraticWeights(int64_t N) {
    thread_local std::vector<std::vector<double>> tables;
    if (tables.size() <= size_t(N)) tables.resize(size_t(N) + 1);
    std::vector<double>& table = tables[size_t(N)];
    const size_t M = size_t(N + 1 + kMarchBlock);
    if (table.empty()) {
        table.resize(3 * M);
        for (size_t i = 0; i < M; ++i) {
            const double t = double(i) / N;
            const double u = 1 - t;
            table[i] = u * u;
            table[M + i] = 2 * t * u;
            table[2 * M + i] = t * t;
        }
    }
    return {table.data(), table.data() + M, table.data() + 2 * M};
}

// A curve from S through C to E, sampled at t = i / N from a weight table.
struct TSampledQuadratic {
    TQuadraticWeights Weights;
    int64_t N;
    double Sx, Sy, Cx, Cy, Ex, Ey;

    double Distance(int64_t i, double qx, double qy) const {
        const double x = Weights.W0[i] * Sx + Weights.W1[i] * Cx + Weights.W2[i] * Ex;
        const double y = Weights.W0[i] * Sy + Weights.W1[i] * Cy + Weights.W2[i] * Ey;
        const double dx = qx - x, dy = qy - y;
        return dx * dx + dy * dy;
    }

    // The nearest point search for (qx, qy): marches forward from aStep while the next
    // sample is closer, stopping at the first one that is not or at the last sample.
    // Returns the step reached; aDistance receives its squared distance.
    int64_t March(int64_t aStep, double qx, double qy, double& aDistance) const {
#if defined(__SSE2__)
        // Blocks of samples are measured two at a time, without a branch per sample;
        // the arithmetic of each sample is that of Distance.
        const __m128d sx = _mm_set1_pd(Sx), sy = _mm_set1_pd(Sy), cx = _mm_set1_pd(Cx), cy = _mm_set1_pd(Cy),
                      ex = _mm_set1_pd(Ex), ey = _mm_set1_pd(Ey), px = _mm_set1_pd(qx), py = _mm_set1_pd(qy);
        const __m128d beyond = _mm_set1_pd(std::numeric_limits<double>::infinity());
        for (;;) {
            __m128d d[kMarchBlock / 2];
            for (int64_t p = 0; p < kMarchBlock / 2; ++p) {
                const int64_t i = aStep + 2 * p;
                const __m128d w0 = _mm_loadu_pd(Weights.W0 + i), w1 = _mm_loadu_pd(Weights.W1 + i),
                              w2 = _mm_loadu_pd(Weights.W2 + i);
                const __m128d x = _mm_add_pd(_mm_add_pd(_mm_mul_pd(w0, sx), _mm_mul_pd(w1, cx)), _mm_mul_pd(w2, ex));
                const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(w0, sy), _mm_mul_pd(w1, cy)), _mm_mul_pd(w2, ey));
                const __m128d dx = _mm_sub_pd(px, x), dy = _mm_sub_pd(py, y);
                d[p] = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            }
            // Bit b: sample b + 1 is closer than sample b (the block's last bit is never set).
            int closer = 0;
            for (int64_t p = 0; p < kMarchBlock / 2; ++p) {
                const __m128d next = _mm_shuffle_pd(d[p], p + 1 < kMarchBlock / 2 ? d[p + 1] : beyond, 1);
                closer |= _mm_movemask_pd(_mm_cmplt_pd(next, d[p])) << (2 * p);
            }
            const int64_t stop = __builtin_ctz(~closer);
            if (stop < kMarchBlock - 1 || aStep + stop >= N) {
                const int64_t reached = std::min(aStep + stop, N);
                alignas(16) double values[kMarchBlock];
                for (int64_t p = 0; p < kMarchBlock / 2; ++p) _mm_store_pd(values + 2 * p, d[p]);
                aDistance = values[reached - aStep];
                return reached;
            }
            aStep += kMarchBlock - 1;
        }
#else
        double d = Distance(aStep, qx, qy);
        while (aStep < N) {
            const double next = Distance(aStep + 1, qx, qy);
            if (!(next < d)) break;
            d = next;
            ++aStep;
        }
        aDistance = d;
        return aStep;
#endif
    }
};

// Evaluates candidate control points of one segment (start, end): the curve from S
// through the control to E against the interior points between them.
class TSegmentEvaluator {
public:
    TSegmentEvaluator(const TTracedContour& P, int32_t aStart, int32_t aEnd, int32_t aSmoothFilter)
        : fSmoothFilter(aSmoothFilter) {
        const int32_t n = static_cast<int32_t>(P.size());
        fS = P[aStart].Coordinate;
        fE = P[aEnd].Coordinate;
        fLeft = double(Round(std::min(fS.X, fE.X)));
        fRight = double(Round(std::max(fS.X, fE.X)));
        fLow = double(Round(std::min(fS.Y, fE.Y)));
        fHigh = double(Round(std::max(fS.Y, fE.Y)));
        const int32_t k = Wrap(int64_t(aEnd) - aStart, n) - 1;
        fInterior.reserve(size_t(std::max(k, 0)));
        for (int32_t j = 1; j <= k; ++j) fInterior.push_back(P[Wrap(int64_t(aStart) + j, n)].Coordinate);
    }

    // The candidate clamped into the box spanned by S and E, its bounds rounded.
    TCoordinatePoint Clamp(const TCoordinatePoint& aCandidate) const {
        return {std::clamp(aCandidate.X, fLeft, fRight), std::clamp(aCandidate.Y, fLow, fHigh)};
    }

    // True when the candidate's clamped control was measured before: its error then
    // equals an earlier one, which the best so far already matches or beats.
    bool Repeats(const TCoordinatePoint& aCandidate) {
        const TCoordinatePoint C = Clamp(aCandidate);
        for (const TCoordinatePoint& seen : fSeen)
            if (seen.X == C.X && seen.Y == C.Y) return true;
        fSeen.push_back(C);
        return false;
    }

    // Measures how well the quadratic with control aCandidate follows the interior
    // points. The weighted sum only grows, so once it reaches aGiveUpAt (a mean error
    // the caller already has) the candidate cannot win: the result is then marked with
    // an infinite MeanError and nothing else is meaningful.
    TTracedSegmentFit Evaluate(const TCoordinatePoint& aCandidate,
                               double aGiveUpAt = std::numeric_limits<double>::infinity()) const {
        TTracedSegmentFit fit;
        const TCoordinatePoint C = Clamp(aCandidate);
        fit.Control = C;

        const double length = std::sqrt(Dist2(fS, C)) + std::sqrt(Dist2(C, fE));
        const int64_t samples = std::min<int64_t>(5 * (Round(length) + 20) + 1, 1000);
        const TSampledQuadratic curve{QuadraticWeights(samples), samples, fS.X, fS.Y, C.X, C.Y, fE.X, fE.Y};
        const int32_t k = static_cast<int32_t>(fInterior.size());
        int64_t step = 0;  // the curve is sampled at t = step / samples
        double weighted = 0, run = 0;
        const double divisor = double(k + 1) * double(k + 1);
        const double giveUp = aGiveUpAt * divisor;
        for (int32_t j = 1; j <= k; ++j) {
            const double qx = fInterior[size_t(j - 1)].X, qy = fInterior[size_t(j - 1)].Y;
            if (step > samples) throw EArgumentException(QStringLiteral("No curve parameter left to sample"));
            double d = 0;
            step = curve.March(step, qx, qy, d);
            fit.MaxDeviation = std::max(fit.MaxDeviation, d);
            run = d < 0.1 ? 0 : run + d;
            fit.MaxRunDeviation = std::max(fit.MaxRunDeviation, run);
            double w = d;
            if (j == 1 || j == k) w *= 3;
            if (j == 2 || j == k - 1) w *= 2;
            weighted += w;
            // The final mean can only be larger: checked with the same division, so a
            // candidate is never given up that would have won by rounding.
            if (weighted >= giveUp && weighted / divisor >= aGiveUpAt) {
                fit.MeanError = std::numeric_limits<double>::infinity();
                return fit;
            }
        }
        fit.MeanError = weighted / divisor;
        fit.Straight = (fS.X == C.X && C.X == fE.X) || (fS.Y == C.Y && C.Y == fE.Y);
        fit.Acceptable = fit.MeanError <= 0.45 && fit.MaxDeviation <= fSmoothFilter / 4.0 + 1.45 &&
                         fit.MaxRunDeviation <= 500;
        return fit;
    }

private:
    int32_t fSmoothFilter;
    TCoordinatePoint fS, fE;
    double fLeft = 0, fRight = 0, fLow = 0, fHigh = 0;
    std::vector<TCoordinatePoint> fInterior;
    std::vector<TCoordinatePoint> fSeen;
};

} // namespace

void MarkTracedAnchors(TTracedContours& aContours) {
    for (TTracedContour& contour : aContours) {
        MarkAlong(contour, true);
        MarkAlong(contour, false);
    }
}

TTracedSegmentFit FitTracedSegment(const TTracedContour& P, int32_t aStart, int32_t aEnd, int32_t aSmoothFilter) {
    const int32_t n = static_cast<int32_t>(P.size());
    const TCoordinatePoint S = P[aStart].Coordinate;
    const TCoordinatePoint E = P[aEnd].Coordinate;
    const int32_t span = Wrap(int64_t(aEnd) - aStart, n);
    const bool adjacent = span == 1;

    // The interior point farthest from the line through S and E.
    double farthest = 0;
    int32_t farthestIndex = -1;
    for (int32_t j = 1; j < span; ++j) {
        const int32_t index = Wrap(int64_t(aStart) + j, n);
        const double d = (S.X == E.X && S.Y == E.Y) ? std::sqrt(Dist2(P[index].Coordinate, S))
                                                    : TIntersecting::DistancePointToLine(P[index].Coordinate, S, E);
        if (d > farthest) {
            farthest = d;
            farthestIndex = index;
        }
    }
    if (farthestIndex < 0) {
        TTracedSegmentFit fit;
        fit.Straight = true;
        fit.Control = {double(Round(S.X)), double(Round(S.Y))};
        fit.Acceptable = !adjacent;
        return fit;
    }

    TCoordinatePoint best{double(Round(P[farthestIndex].Coordinate.X)), double(Round(P[farthestIndex].Coordinate.Y))};
    TSegmentEvaluator evaluator(P, aStart, aEnd, aSmoothFilter);
    evaluator.Repeats(best);
    TTracedSegmentFit bestFit = evaluator.Evaluate(best);
    static const int kDirections[8][2] = {{1, 1}, {0, 1}, {1, 0}, {-1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}};
    for (double h = (span + 1) / 2.0; h >= 0.2; h /= 2) {
        const TCoordinatePoint centre = best;
        for (const auto& dir : kDirections) {
            const TCoordinatePoint probe{centre.X + h * dir[0], centre.Y + h * dir[1]};
            if (evaluator.Repeats(probe)) continue;
            try {
                const TTracedSegmentFit probeFit = evaluator.Evaluate(probe, bestFit.MeanError);
                if (probeFit.MeanError < bestFit.MeanError) {
                    bestFit = probeFit;
                    best = probe;
                }
            } catch (const Exception&) {
                // a probe that cannot be evaluated is dropped
            }
        }
    }
    if (adjacent) bestFit.Acceptable = false;
    return bestFit;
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
                    fitted.emplace_back(aEnd, FitTracedSegment(P, start, aEnd, aSmoothFilter));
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
