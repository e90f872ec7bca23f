// WOFF 1.0 writing: DejaVu Sans and Liberation Sans written as WOFF from their raw
// tables (zlib at the strongest level), beside fontTools' WOFF writer on the same file
// (bench/woff_reference.py, timed inside the interpreter, at its own default level).
// The summary prints both times, the sizes and the ratios; the load (import into a
// document and raw tables) is timed on its own.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "io/woff_exporter.h"
#include "reference_script.h"

using namespace vellumite;

namespace {

const char* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"};

int64_t SaveWoff(TWOFFExporter& aExporter) {
    TMemoryStream out;
    aExporter.SaveWOFFToStreamWoff(out);
    return out.Size();
}

template <typename F> double BestOf(int aRuns, F aWork) {
    double best = 1e300;
    for (int r = 0; r < aRuns; ++r) {
        const auto start = std::chrono::steady_clock::now();
        aWork();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

static void BM_WoffSave(benchmark::State& state) {
    const QString path = QString::fromLatin1(kFonts[state.range(0)]);
    if (!QFile::exists(path)) {
        state.SkipWithError("font not installed");
        return;
    }
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(path);
    int64_t size = 0;
    for (auto _ : state) size = SaveWoff(exporter);
    state.counters["woff_bytes"] = double(size);
    state.SetLabel(QFileInfo(path).fileName().toStdString());
}
BENCHMARK(BM_WoffSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_WoffLoad(benchmark::State& state) {
    const QString path = QString::fromLatin1(kFonts[state.range(0)]);
    if (!QFile::exists(path)) {
        state.SkipWithError("font not installed");
        return;
    }
    for (auto _ : state) {
        TWOFFExporter exporter;
        exporter.LoadTTFFromFile(path);
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
}
BENCHMARK(BM_WoffLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ours and fontTools on the same file, and the ratios.
static void BM_WoffSummary(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* font : kFonts) {
            const QString path = QString::fromLatin1(font);
            if (!QFile::exists(path)) continue;
            TWOFFExporter exporter;
            const double load = BestOf(1, [&] { exporter.LoadTTFFromFile(path); });
            int64_t size = 0;
            const double save = BestOf(3, [&] { size = SaveWoff(exporter); });
            const QStringList lines = bench::RunReferenceScript("woff_reference.py", {path, QStringLiteral("3")});
            if (lines.size() < 3) {
                state.SkipWithError("fontTools is not available");
                return;
            }
            const double ftSave = lines[0].toDouble(), ftBoth = lines[1].toDouble();
            const double ftSize = lines[2].toDouble();
            std::printf("\n  %s: WOFF save ours %.1f ms, fontTools %.1f ms (fontTools / ours = %.2f);"
                        " load + save ours %.1f ms, fontTools open + save %.1f ms (%.2f);"
                        " size ours %lld, fontTools %.0f (ours / fontTools = %.4f)\n",
                        qPrintable(QFileInfo(path).fileName()), save * 1e3, ftSave * 1e3, ftSave / save,
                        (load + save) * 1e3, ftBoth * 1e3, ftBoth / (load + save), static_cast<long long>(size),
                        ftSize, double(size) / ftSize);
            state.counters[QFileInfo(path).baseName().toStdString() + "_speedup"] = ftSave / save;
        }
        std::printf("\n");
    }
}
BENCHMARK(BM_WoffSummary)->Iterations(1)->Unit(benchmark::kMillisecond);
