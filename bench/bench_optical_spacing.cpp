// Optical spacing, the last step of every generated font and the Adjust Metrics
// command: the rasters of DejaVu Sans' lowercase letters, one pair distance (twelve gap
// measurements), the three lowercase passes of the side-bearing programme (676
// pairs), and the whole programme as the generation runs it, its progress reports
// and cancellation checks going to hooks that do nothing (4 624 pairs when the
// Unicode script data is not loaded: the accented-letter passes find no letters). No other program computes these distances, so there is no peer to run
// beside it; the summary prints the time per pair, from which the time of the whole
// programme over a font follows (pairs: 26 x 26 lowercase, 26 x 52 capitals, 100
// figures, 2 x 52 x 24 symbols, 78 x each accented Latin letter).
#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <memory>

#include "font/font_container.h"
#include "font/optical_side_bearings.h"
#include "io/opentype_importer.h"

using namespace vellumite;

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TFontContainer& DejaVuSans()
{
    static TFontContainer* font = [] {
        auto* f = new TFontContainer;
        TOpenTypeImporter(f).ImportFromFile(QString::fromLatin1(kDejaVuSans));
        return f;
    }();
    return *font;
}

std::unique_ptr<TOpticalMetrics> NewMetrics()
{
    TFontContainer& font = DejaVuSans();
    auto metrics = std::make_unique<TOpticalMetrics>(&font, font.FontMasters()->DefaultMaster());
    metrics->SetUpemPerc(0.25);
    metrics->SetFaultFactor1(25);
    return metrics;
}

void BM_LowercaseRasters(benchmark::State& state)
{
    if (!QFile::exists(QString::fromLatin1(kDejaVuSans))) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    TFontContainer& font = DejaVuSans();
    for (auto _ : state) {
        const auto metrics = NewMetrics();
        for (int32_t c = 'a'; c <= 'z'; ++c) metrics->BuildChar(font.GlyphIndexByCodepoint(c));
        benchmark::DoNotOptimize(metrics->RasterCount());
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_LowercaseRasters)->Unit(benchmark::kMillisecond);

void BM_PairDistance(benchmark::State& state)
{
    if (!QFile::exists(QString::fromLatin1(kDejaVuSans))) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    TFontContainer& font = DejaVuSans();
    const auto metrics = NewMetrics();
    metrics->BuildChar(font.GlyphIndexByCodepoint('n'));
    metrics->BuildChar(font.GlyphIndexByCodepoint('o'));
    TCharacterRaster& n = *metrics->RasterOfGlyph(font.GlyphIndexByCodepoint('n'));
    TCharacterRaster& o = *metrics->RasterOfGlyph(font.GlyphIndexByCodepoint('o'));
    for (auto _ : state)
        benchmark::DoNotOptimize(n.CalculateOpticalDistance(o, metrics->ScaleFactor(), 0, 0, 25, 0).KernValue);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PairDistance)->Unit(benchmark::kMicrosecond);

void BM_LowercasePasses(benchmark::State& state)
{
    if (!QFile::exists(QString::fromLatin1(kDejaVuSans))) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    TCharList lower;
    lower.NewRange('a', 'z');
    for (auto _ : state) {
        const auto metrics = NewMetrics();
        TCharMetricsObjectList list;
        const int32_t d1 = metrics->CalcAvgRSBByKernMetrics(list, lower, lower, 0, 15);
        metrics->CalcFreqLSB(list, lower, lower, d1, 15, 20);
        metrics->CalcFreqRSB(list, lower, lower, metrics->CalcAvgLSB(list, lower), 20, 30);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * 26 * 26);
    state.SetLabel("items are pairs");
}
BENCHMARK(BM_LowercasePasses)->Unit(benchmark::kMillisecond);

void BM_WholeProgramme(benchmark::State& state)
{
    if (!QFile::exists(QString::fromLatin1(kDejaVuSans))) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    int64_t pairs = 0, reports = 0;
    for (auto _ : state) {
        const auto metrics = NewMetrics();
        metrics->SetThreads(static_cast<int32_t>(state.range(0)));
        metrics->SetProgressEvent([&](TObjectEx*, const QString&, double) { ++reports; });
        metrics->SetCheckTerminatedEvent([](TObjectEx*, bool& aDoTerminate) { aDoTerminate = false; });
        TCharMetricsObjectList list;
        RunOpticalSideBearingPasses(*metrics, list);
        pairs = metrics->KerningPairs().Count();
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["reports"] = static_cast<double>(reports) / static_cast<double>(state.iterations());
}
// The argument is the threads that measure pairs; wall time.
BENCHMARK(BM_WholeProgramme)->Arg(1)->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
