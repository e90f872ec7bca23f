// A ClassDef table of 10,000 glyphs in 300 classes (glyph g in class (g * 7919) % 300 + 1):
// built glyph by glyph, written and read again, beside fontTools' otTables.ClassDef
// building, compiling and decompiling the same mapping. The summary alternates the two
// and prints the median time ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "layout/class_definitions.h"
#include "reference_script.h"

using namespace vellumite;

namespace {

constexpr int kGlyphs = 10000;
constexpr int kClasses = 300;

// Builds, writes and reads back; answers the table's size.
qsizetype RoundTrip()
{
    TOTClassDef def;
    for (int g = 0; g < kGlyphs; ++g) def.AddSingle((g * 7919) % kClasses + 1, static_cast<uint16_t>(g));
    const QByteArray bytes = def.SaveToBytes();
    TOTClassDef back;
    TWorkBudget budget;
    TByteCursor cursor(bytes);
    back.LoadFromCursor(cursor, budget);
    benchmark::DoNotOptimize(back.ClassCount());
    return bytes.size();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

static void BM_ClassDefRoundTrip(benchmark::State& state)
{
    qsizetype size = 0;
    for (auto _ : state) size = RoundTrip();
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_ClassDefRoundTrip)->Unit(benchmark::kMicrosecond);

// Ours and fontTools alternated, five rounds each, with the median time ratio.
static void BM_ClassDefRoundTripSummary(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> ours, theirs, ratios;
        qsizetype size = 0;
        for (int round = 0; round < 5; ++round) {
            // The median of three runs on each side.
            std::vector<double> runs;
            for (int r = 0; r < 3; ++r) {
                const auto start = std::chrono::steady_clock::now();
                size = RoundTrip();
                runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            const double best = Median(runs);
            const QStringList lines = bench::RunReferenceScript("class_definitions_reference.py", {"3"});
            if (lines.size() < 2) {
                state.SkipWithError("fontTools is not available");
                return;
            }
            ours.push_back(best);
            theirs.push_back(lines.value(0).toDouble());
            ratios.push_back(lines.value(0).toDouble() / best);
            if (lines.value(1).toLongLong() != size)
                std::printf("  (table sizes differ: ours %lld, fontTools %s bytes)\n", static_cast<long long>(size),
                            qPrintable(lines.value(1)));
        }
        std::printf("\n  ClassDef of %d glyphs in %d classes, built, written and read: ours %.3f ms (%lld bytes),"
                    " fontTools %.3f ms; fontTools takes %.1f times as long (median of 5 alternated rounds)\n\n",
                    kGlyphs, kClasses, Median(ours) * 1000, static_cast<long long>(size), Median(theirs) * 1000,
                    Median(ratios));
        state.counters["ms_ours"] = Median(ours) * 1000;
        state.counters["ms_fonttools"] = Median(theirs) * 1000;
        state.counters["speedup"] = Median(ratios);
    }
}
BENCHMARK(BM_ClassDefRoundTripSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
