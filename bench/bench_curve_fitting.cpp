// Curve fitting on the roads of font conversion and tracing: cubic-to-quadratic
// conversion of a few thousand random cubics beside fontTools' cu2qu on the same curves
// (run from bench/cu2qu_reference.py; the summary prints both CPU times and total points,
// on-curve points included: the rounds alternate, each side timed inside its own process
// without start-up, and it prints the median and spread of each and of their ratio), and
// point reduction of a traced contour of a thousand points.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/cubic_to_quadratic.h"
#include "geometry/outline_contours.h"
#include "potrace_comparison.h"
#include "reference_script.h"

using namespace vellumite;

namespace {

constexpr int kCubics = 3000;
constexpr double kTolerance = 1.0;

// 64-bit linear congruential generator; bench/cu2qu_reference.py repeats it.
struct TLcg {
    uint64_t State = 0x853C49E6748FEA9BULL;
    double Next() {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(State >> 11) * (1.0 / double(uint64_t(1) << 53)) * 1000.0;
    }
};

std::vector<TBezierCubic> RandomCubics() {
    TLcg rng;
    std::vector<TBezierCubic> out;
    for (int i = 0; i < kCubics; ++i) {
        TCoordinatePoint p[4];
        for (auto& q : p) {
            q.X = rng.Next();
            q.Y = rng.Next();
        }
        out.push_back({p[0], p[1], p[2], p[3]});
    }
    return out;
}

// A wobbly blob traced along whole-number pixels: on-curve points only.
std::unique_ptr<TContour> TracedBlob(int n) {
    auto c = std::make_unique<TContour>(bcQuadraticTTF);
    for (int i = 0; i < n; ++i) {
        const double a = -2 * M_PI * i / n;
        const double r = 400 + 40 * std::sin(3 * a);
        c->AddNewPointDouble(std::round(500 + r * std::cos(a)), std::round(500 + r * std::sin(a)), true);
    }
    return c;
}



// Ours: every cubic's start and controls, and the boundaries stored on the curve.
int64_t ConvertAll(const std::vector<TBezierCubic>& aCubics) {
    TContour contour(bcQuadraticTTF);
    for (const TBezierCubic& k : aCubics) AppendCubicAsQuadratics(contour, k, kTolerance);
    return contour.Count();
}

// fontTools' cu2qu on the same cubics, the best CPU time of aRepeats conversions inside
// the interpreter: (seconds, points), or a negative time when it is not available.
std::pair<double, double> Cu2qu(int aRepeats = 3) {
    const QStringList lines = bench::RunReferenceScript(
        "cu2qu_reference.py", {QString::number(kCubics), QString::number(kTolerance), QString::number(aRepeats)},
        300000);
    if (lines.isEmpty()) return {-1, 0};
    return {lines.value(0).toDouble(), lines.value(2).toDouble()};
}

} // namespace

static void BM_CubicToQuadratic(benchmark::State& state) {
    const std::vector<TBezierCubic> cubics = RandomCubics();
    int64_t points = 0;
    for (auto _ : state) points = ConvertAll(cubics);
    state.SetItemsProcessed(state.iterations() * kCubics);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_CubicToQuadratic)->Unit(benchmark::kMillisecond);

// The same cubics through fontTools' cu2qu, timed inside the interpreter.
static void BM_Cu2quFontTools(benchmark::State& state) {
    for (auto _ : state) {
        const auto [seconds, points] = Cu2qu();
        if (seconds < 0) {
            state.SkipWithError("fontTools' cu2qu is not available");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["points"] = points;
    }
    state.SetItemsProcessed(state.iterations() * kCubics);
}
BENCHMARK(BM_Cu2quFontTools)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The two side by side, in alternated rounds: CPU time and total points (on-curve
// included), and their ratios. Each round takes the better of two conversions on each
// side, so that the interpreter's first pass does not count.
static void BM_CubicToQuadraticSummary(benchmark::State& state) {
    const std::vector<TBezierCubic> cubics = RandomCubics();
    constexpr int kRounds = 9;
    std::vector<double> ours, theirs, ratios;
    int64_t points = 0;
    double theirPoints = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            double best = 1e300;
            for (int k = 0; k < 2; ++k) {
                const double t0 = bench::ThreadCpuSeconds();
                points = ConvertAll(cubics);
                best = std::min(best, bench::ThreadCpuSeconds() - t0);
            }
            const auto [seconds, peer] = Cu2qu(2);
            if (seconds <= 0) {
                state.SkipWithError("fontTools' cu2qu is not available");
                return;
            }
            theirPoints = peer;
            ours.push_back(best);
            theirs.push_back(seconds);
            ratios.push_back(best / seconds);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto high = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("\n  %d random cubics at tolerance %g, CPU time in %zu alternated rounds: ours median %.1f ms"
                " (%.1f .. %.1f) and %lld points, cu2qu median %.1f ms (%.1f .. %.1f) and %.0f points;"
                " time ratio median %.2f (%.2f .. %.2f), point ratio %.3f\n\n",
                kCubics, kTolerance, ratios.size(), median(ours) * 1e3, low(ours) * 1e3, high(ours) * 1e3,
                static_cast<long long>(points), median(theirs) * 1e3, low(theirs) * 1e3, high(theirs) * 1e3,
                theirPoints, median(ratios), low(ratios), high(ratios), double(points) / theirPoints);
    state.counters["ms_ours"] = median(ours) * 1e3;
    state.counters["ms_cu2qu"] = median(theirs) * 1e3;
    state.counters["points_ours"] = double(points);
    state.counters["points_cu2qu"] = theirPoints;
    state.counters["time_ratio"] = median(ratios);
    state.counters["point_ratio"] = double(points) / theirPoints;
}
BENCHMARK(BM_CubicToQuadraticSummary)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_CountQuadraticPieces(benchmark::State& state) {
    const std::vector<TBezierCubic> cubics = RandomCubics();
    for (auto _ : state)
        for (const TBezierCubic& k : cubics) benchmark::DoNotOptimize(CountQuadraticPieces(k, kTolerance));
    state.SetItemsProcessed(state.iterations() * kCubics);
}
BENCHMARK(BM_CountQuadraticPieces)->Unit(benchmark::kMillisecond);

static void BM_OptimizeTracedContour(benchmark::State& state) {
    const auto original = TracedBlob(static_cast<int>(state.range(0)));
    int32_t after = 0;
    for (auto _ : state) {
        TContour c(bcQuadraticTTF);
        c.Assign(*original);
        c.OptimizeContour(1, false);
        after = c.Count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["points_after"] = double(after);
}
BENCHMARK(BM_OptimizeTracedContour)->Arg(1000)->Unit(benchmark::kMillisecond);
