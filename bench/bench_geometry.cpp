// Baselines of the contour model on the tracer's road: building contours point by point
// from an integer grid the size of a 300-dpi template cell, and the box, path-text and
// segment walks over a few thousand contours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "geometry/integer_grid.h"
#include "geometry/outline_contours.h"

using namespace vellumite;

namespace {

// A 1-inch cell at 300 dpi with a ring of ink, as the tracer sees one.
TDynamicIntegerArray MakeCell(int size) {
    TDynamicIntegerArray grid(size, size, 0);
    const double c = size / 2.0;
    for (int r = 0; r < size; ++r)
        for (int col = 0; col < size; ++col) {
            const double d = std::hypot(r - c, col - c);
            if (d > size * 0.25 && d < size * 0.4) grid.SetValue(r, col, 255);
        }
    grid.SetAllowOneBorderAroundActualArray(true);
    return grid;
}

// Follows the cell's ink edges row by row: every ink pixel with a blank neighbour above
// or to the left becomes an on-curve point of the contour of its row.
void TraceEdges(const TDynamicIntegerArray& grid, TOutlineContours& out) {
    for (int r = 0; r < grid.Rows(); ++r) {
        auto contour = std::make_unique<TContour>(bcQuadraticTTF);
        for (int c = 0; c < grid.Columns(); ++c) {
            if (grid.GetValue(r, c) == 0) continue;
            if (grid.GetValue(r - 1, c) == 0 || grid.GetValue(r, c - 1) == 0 || grid.GetValue(r + 1, c) == 0 ||
                grid.GetValue(r, c + 1) == 0)
                contour->AddNewPoint(c, -r, (c & 1) == 0);
        }
        if (contour->Count() > 0) out.Add(std::move(contour));
    }
}

TOutlineContours& ManyContours() {
    static TOutlineContours list;
    if (list.Count() == 0) {
        for (int k = 0; k < 3000; ++k) {
            auto c = std::make_unique<TContour>(k % 3 == 0 ? bcCubicCFF : bcQuadraticTTF);
            c->AsEllipse(k % 100 * 30.0, k / 100 * 30.0, 10 + k % 7, 12 + k % 5);
            list.Add(std::move(c));
        }
    }
    return list;
}

} // namespace

static void BM_BuildContoursFromCellGrid(benchmark::State& state) {
    const TDynamicIntegerArray grid = MakeCell(static_cast<int>(state.range(0)));
    int64_t points = 0;
    for (auto _ : state) {
        TOutlineContours out;
        TraceEdges(grid, out);
        for (int32_t i = 0; i < out.Count(); ++i) points += out[i]->Count();
        benchmark::DoNotOptimize(out.Count());
    }
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildContoursFromCellGrid)->Arg(300);

static void BM_GridReadWithBorder(benchmark::State& state) {
    const TDynamicIntegerArray grid = MakeCell(300);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int r = -1; r <= 300; ++r)
            for (int c = -1; c <= 300; ++c) sum += grid.GetValue(r, c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 302 * 302);
}
BENCHMARK(BM_GridReadWithBorder);

static void BM_InkBoxesOfManyContours(benchmark::State& state) {
    TOutlineContours& list = ManyContours();
    for (auto _ : state) benchmark::DoNotOptimize(list.CalculateContourVisualBoundings());
    state.SetItemsProcessed(state.iterations() * list.Count());
}
BENCHMARK(BM_InkBoxesOfManyContours);

static void BM_PointBoxesOfManyContours(benchmark::State& state) {
    TOutlineContours& list = ManyContours();
    for (auto _ : state) benchmark::DoNotOptimize(list.CalcBoundings(12));
    state.SetItemsProcessed(state.iterations() * list.Count());
}
BENCHMARK(BM_PointBoxesOfManyContours);

static void BM_SegmentWalkOfManyContours(benchmark::State& state) {
    TOutlineContours& list = ManyContours();
    for (auto _ : state) {
        int64_t segments = 0;
        for (int32_t i = 0; i < list.Count(); ++i)
            list[i]->IterateSegments([&](const TContourSegment& s, bool&) { segments += int(s.SegmentType); });
        benchmark::DoNotOptimize(segments);
    }
    state.SetItemsProcessed(state.iterations() * list.Count());
}
BENCHMARK(BM_SegmentWalkOfManyContours);

static void BM_PathTextOfManyContours(benchmark::State& state) {
    TOutlineContours& list = ManyContours();
    for (auto _ : state) benchmark::DoNotOptimize(list.ToPath(false, QString()));
    state.SetItemsProcessed(state.iterations() * list.Count());
}
BENCHMARK(BM_PathTextOfManyContours);
