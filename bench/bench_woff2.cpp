// WOFF2 export, the web font the exporter writes: DejaVu Sans and Noto Sans turned
// into WOFF2 by our exporter (loading the TrueType file, then writing the WOFF2 file)
// beside Google's woff2_compress on the same file, on equal terms: both as whole
// processes reading and writing files (our child program, bench_woff2_child, and
// woff2_compress; skipped when the Debian package woff2 is not installed), the runs
// alternated. The summary prints the median and spread of both sides' processor time
// (user and system, from the process's own accounting) and wall time, the sizes, and the
// median per-round ratios ours / woff2_compress: the goal is a time ratio of at most 1
// and a size ratio of at most 1.01.
//
// The child, bench/bench_woff2_child.cpp, takes the road of the program's web-font step:
// the font file's bytes go to the web-font writer as they are, with no import into a
// font document. It is a program of its own, so that it loads only what that road needs.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "process_times.h"

using namespace vellumite;
using bench::RunProcess;
using bench::TProcessTimes;

namespace {

QString DejaVuSans() { return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
QString NotoSans() { return QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Summary(benchmark::State& aState, const QString& aFont)
{
    if (!QFile::exists(aFont)) {
        aState.SkipWithError("font not found");
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("woff2_compress"));
    if (program.isEmpty()) {
        aState.SkipWithError("woff2_compress not installed (Debian package woff2)");
        return;
    }
    constexpr int kRounds = 15;
    QTemporaryDir dir;
    // woff2_compress writes beside its input: it works on a copy.
    const QString copy = dir.filePath(QStringLiteral("theirs.ttf"));
    if (!QFile::copy(aFont, copy)) {
        aState.SkipWithError("cannot copy the font");
        return;
    }
    const QString child = QStringLiteral(VELLUMITE_BENCH_CHILD);
    const QString target = dir.filePath(QStringLiteral("ours.woff2"));
    auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto high = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // "median (lowest .. highest)" in milliseconds or as a ratio.
    auto spread = [&](const std::vector<double>& v, double aScale) {
        char text[96];
        std::snprintf(text, sizeof text, aScale == 1 ? "%.3f (%.3f .. %.3f)" : "%.0f ms (%.0f .. %.0f)",
                      Median(v) * aScale, low(v) * aScale, high(v) * aScale);
        return std::string(text);
    };
    for (auto _ : aState) {
        bench::TAlternatedTimes t;
        for (int r = 0; r < kRounds; ++r) {
            const TProcessTimes a = RunProcess(child, {aFont, target});
            const TProcessTimes b = RunProcess(program, {copy});
            if (a.Wall < 0 || b.Wall < 0) {
                aState.SkipWithError("a run failed");
                return;
            }
            t.Add(a, b);
        }
        const int64_t oursSize = QFileInfo(target).size();
        const int64_t theirSize = QFileInfo(dir.filePath(QStringLiteral("theirs.woff2"))).size();
        std::printf("\n  %s as whole processes, %d alternated rounds, medians (lowest .. highest):\n"
                    "    processor time: ours %s, woff2_compress %s; ours / woff2_compress %s\n"
                    "    wall time:      ours %s, woff2_compress %s; ours / woff2_compress %s\n"
                    "    size: ours %lld bytes, woff2_compress %lld bytes; ours / woff2_compress %.4f\n\n",
                    qPrintable(QFileInfo(aFont).fileName()), kRounds, spread(t.OursCpu, 1e3).c_str(),
                    spread(t.TheirCpu, 1e3).c_str(), spread(t.CpuRatios, 1).c_str(), spread(t.OursWall, 1e3).c_str(),
                    spread(t.TheirWall, 1e3).c_str(), spread(t.WallRatios, 1).c_str(), static_cast<long long>(oursSize),
                    static_cast<long long>(theirSize), double(oursSize) / double(theirSize));
        aState.counters["cpu_ms_ours"] = Median(t.OursCpu) * 1e3;
        aState.counters["cpu_ms_woff2_compress"] = Median(t.TheirCpu) * 1e3;
        aState.counters["cpu_ratio"] = Median(t.CpuRatios);
        aState.counters["wall_ratio"] = Median(t.WallRatios);
        aState.counters["size_ratio"] = double(oursSize) / double(theirSize);
    }
}

} // namespace

static void BM_Woff2SummaryDejaVuSans(benchmark::State& state) { Summary(state, DejaVuSans()); }
BENCHMARK(BM_Woff2SummaryDejaVuSans)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_Woff2SummaryNotoSans(benchmark::State& state) { Summary(state, NotoSans()); }
BENCHMARK(BM_Woff2SummaryNotoSans)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
