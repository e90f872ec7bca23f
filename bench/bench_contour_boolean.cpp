// The boolean operations: the union of n overlapping contours (how the cost grows with
// n), and overlap removal over a few hundred glyph-like shapes. The clock the time
// budget reads stands still here, so the budget never ends a case; a case that fails
// reports an error instead of a time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "geometry/contour_boolean.h"
#include "platform/datetime.h"

using namespace vellumite;

namespace {

struct TFrozenClock {
    TFrozenClock() { SetTickSource([] { return uint64_t(1000); }); }
    ~TFrozenClock() { SetTickSource({}); }
};

void Clockwise(TContour& c) {
    if (c.ContourDirection() == cdCounterClockwise) c.ChangeDirection();
}

// n circles on a ring, each overlapping its two neighbours.
void Ring(TOutlineContours& out, int n) {
    const double R = 40.0 * n, r = R * std::sin(M_PI / n) * 1.6 + 20;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        const double a = 2 * M_PI * i / n;
        c->AsEllipse(1000 + R * std::cos(a), 1000 + R * std::sin(a), r, r * 0.8);
        Clockwise(*c);
        out.Add(std::move(c));
    }
}

void BM_UnionOfOverlappingContours(benchmark::State& state) {
    TFrozenClock frozen;
    const int n = static_cast<int>(state.range(0));
    int64_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TOutlineContours source;
        Ring(source, n);
        state.ResumeTiming();
        TContourMSIManager manager(bcQuadraticTTF, 0);
        try {
            if (!manager.OverlapAdd(source, opUnion)) state.SkipWithError("union refused");
        } catch (const Exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        points = 0;
        for (int32_t i = 0; i < manager.OutlineContours().Count(); ++i) points += manager.OutlineContours()[i]->Count();
    }
    state.counters["result_points"] = static_cast<double>(points);
    state.SetComplexityN(n);
}
BENCHMARK(BM_UnionOfOverlappingContours)->Arg(2)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();

// A glyph-like shape: two to four overlapping strokes (rectangles turned at random) and
// bowls (ellipses), as a handwritten letter traced stroke by stroke gives them.
void Glyph(TOutlineContours& out, std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(200, 600), len(150, 500), width(40, 90), angle(0, M_PI);
    const int parts = std::uniform_int_distribution<int>(2, 4)(rng);
    for (int k = 0; k < parts; ++k) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        const double cx = pos(rng), cy = pos(rng);
        if (std::bernoulli_distribution(0.5)(rng)) {
            c->AsEllipse(cx, cy, len(rng) / 2, len(rng) / 2);
        } else {
            const double l = len(rng) / 2, w = width(rng) / 2, a = angle(rng);
            const double ca = std::cos(a), sa = std::sin(a);
            for (const auto& p : {TCoordinatePoint{-l, -w}, TCoordinatePoint{-l, w}, TCoordinatePoint{l, w},
                                  TCoordinatePoint{l, -w}})
                c->AddNewPointDouble(cx + p.X * ca - p.Y * sa, cy + p.X * sa + p.Y * ca, true);
        }
        Clockwise(*c);
        out.Add(std::move(c));
    }
}

void BM_OverlapRemovalOfGlyphs(benchmark::State& state) {
    TFrozenClock frozen;
    const int glyphs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::mt19937 rng(7);
        std::vector<std::unique_ptr<TOutlineContours>> sources;
        for (int g = 0; g < glyphs; ++g) {
            sources.push_back(std::make_unique<TOutlineContours>());
            Glyph(*sources.back(), rng);
        }
        state.ResumeTiming();
        for (auto& source : sources) {
            TContourMSIManager manager(bcQuadraticTTF, 0);
            try {
                manager.OverlapAdd(*source, opUnion);
            } catch (const Exception& e) {
                state.SkipWithError(e.what());
                return;
            }
            benchmark::DoNotOptimize(manager.OutlineContours().Count());
        }
    }
    state.SetItemsProcessed(state.iterations() * glyphs);
}
BENCHMARK(BM_OverlapRemovalOfGlyphs)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
