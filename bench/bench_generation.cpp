// The whole generation of a font from a filled "Basic and Extended Characters"
// template (two pages at 300 dpi, written by the generator tests' page generator):
// pages loaded from PNG files, frames located, cells cut and traced, the font finished
// with accents and optical side bearings. Beside it, in the same run, potrace alone on
// the cells the worker cut from the same pages (written as PBM, one potrace process
// for all of them). Reports the CPU time of each, their ratio, the time per page and
// how the generation's wall time divides between the pages and the finishing.
// The argument is the cores the generation may run on: the calling thread's affinity
// is narrowed to that many of the cores it was given (the last ones, so that 1 and 2 are
// the timing cores 7 and 6-7 of an eight-core machine) while the worker starts, and the
// worker and the threads that measure optical pairs keep it (they are as many as the
// cores they may use); threads started before, such as the deferred-freeing and timer
// threads, keep every core. Each round reports its wall time and the ratio of that wall time
// to potrace's CPU time, potrace run on every core given, as for every argument.
// The program's character data is loaded as at start-up (the accented-letter passes of
// the optical side bearings need the scripts), and the timed runs throttle their
// progress reports by the real tick count as the program does; the split of the wall
// time comes from one more run outside the timing in which every report is due.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <sched.h>

#include <chrono>
#include <vector>

#include "fontdata/global_data_module.h"
#include "generator/template_location.h"
#include "handwritten_pages.h"
#include "platform/datetime.h"
#include "potrace_comparison.h"

using namespace vellumite;
using namespace vellumite::testing;
using vellumite::bench::ProcessCpuSeconds;

namespace {

// Narrows the calling thread's affinity to aCores of the cores it may run on (the last
// ones) while it lives; threads started meanwhile keep the narrowed set.
class TScopedCores {
public:
    explicit TScopedCores(int32_t aCores) {
        CPU_ZERO(&fGiven);
        if (sched_getaffinity(0, sizeof(fGiven), &fGiven) != 0) return;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        int32_t taken = 0;
        for (int32_t cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < aCores; --cpu)
            if (CPU_ISSET(cpu, &fGiven)) {
                CPU_SET(cpu, &narrowed);
                ++taken;
            }
        fCores = taken;
        fNarrowed = sched_setaffinity(0, sizeof(narrowed), &narrowed) == 0;
    }
    ~TScopedCores() {
        if (fNarrowed) sched_setaffinity(0, sizeof(fGiven), &fGiven);
    }
    TScopedCores(const TScopedCores&) = delete;
    TScopedCores& operator=(const TScopedCores&) = delete;
    // The cores the generation runs on: fewer than asked when fewer were given.
    int32_t Cores() const { return fNarrowed ? fCores : 0; }

private:
    cpu_set_t fGiven;
    int32_t fCores = 0;
    bool fNarrowed = false;
};

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_GenerationBesidePotrace(benchmark::State& state) {
    bench::THandwrittenPages& pages = bench::HandwrittenPages();
    if (!pages.Valid) {
        state.SkipWithError("no handwriting font installed");
        return;
    }
    bench::EnsureCharacterData();
    const TDateTime date = EncodeDateTime(2026, 3, 7, 12, 0, 0, 0);
    const TGenerationRequest request = bench::HandwrittenRequest(pages, QStringLiteral("Bench Hand"));

    // The cells the worker cuts, from one run outside the timing.
    std::vector<QImage> cells;
    if (!bench::CutCells(request, date, cells)) {
        state.SkipWithError("the generation failed");
        return;
    }
    const QString potrace = bench::PotraceProgram();
    QTemporaryDir cellFolder;
    const QStringList pbm = bench::WritePbm(cells, cellFolder);

    const int32_t asked = static_cast<int32_t>(state.range(0));
    int32_t cores = 0;
    double ours = 0, oursWall = 0, theirs = 0, pageWall = 0, locateWall = 0, finishingWall = 0, opticalWall = 0;
    int32_t glyphs = 0;
    for (auto _ : state) {
        TFontGenerationRun run;
        run.EveryReportDue = false;
        bool ended = false;
        {
            const TScopedCores narrowed(asked);
            cores = narrowed.Cores();
            const double c0 = ProcessCpuSeconds(), w0 = WallSeconds();
            ended = run.Generate(request, date);
            oursWall += WallSeconds() - w0;
            ours += ProcessCpuSeconds() - c0;
        }
        if (!ended || !run.Errors.empty()) {
            state.SkipWithError("the generation failed");
            return;
        }
        glyphs = run.GlyphCount();
        if (!potrace.isEmpty()) theirs += bench::RunPotrace(potrace, pbm, cellFolder.path());
    }
    {
        const TScopedCores narrowed(asked);
        TFontGenerationRun run;
        if (!run.Generate(request, date) || !run.Errors.empty() || run.ProgressTimes.empty()) {
            state.SkipWithError("the generation failed");
            return;
        }
        // The wall clock at the first finishing report and at the first optical one;
        // from each page's first report to its first cell.
        int64_t finishing = 0, optical = 0, pageStart = -1;
        for (qsizetype i = 0; i < run.ProgressMessages.size(); ++i) {
            if (run.ProgressMessages[i].startsWith(QLatin1String("Analyzing template")))
                pageStart = run.ProgressTimes[size_t(i)];
            if (pageStart >= 0 && run.ProgressMessages[i] == QLatin1String("Processing individual characters")) {
                locateWall += double(run.ProgressTimes[size_t(i)] - pageStart) / 1e3;
                pageStart = -1;
            }
            if (!finishing && run.ProgressMessages[i] == QLatin1String("Removing unwanted spots"))
                finishing = run.ProgressTimes[size_t(i)];
            if (!optical && run.ProgressMessages[i] == QLatin1String("Calculating metrics"))
                optical = run.ProgressTimes[size_t(i)];
        }
        pageWall += double(finishing) / 1e3;
        finishingWall += double(optical - finishing) / 1e3;
        opticalWall += double(run.ProgressTimes.back() - optical) / 1e3;
    }
    const double n = double(state.iterations());
    const double pageCount = double(pages.Files.size());
    state.counters["cores"] = cores;
    state.counters["pages"] = pageCount;
    state.counters["cells"] = double(cells.size());
    state.counters["glyphs"] = glyphs;
    state.counters["ours_cpu_ms"] = ours / n * 1e3;
    state.counters["ours_cpu_ms_per_page"] = ours / n / pageCount * 1e3;
    state.counters["ours_wall_ms"] = oursWall / n * 1e3;
    // Wall time of the run with every report due (its synchronised reports included):
    // loading, locating, cutting and tracing the pages; finishing up to the optical
    // side bearings; the optical side bearings to the end.
    state.counters["pages_wall_ms"] = pageWall * 1e3;
    // Of that, from each page's first report (the page loaded) to its first cell:
    // finding the frame and its corners.
    state.counters["locate_wall_ms"] = locateWall * 1e3;
    state.counters["finishing_wall_ms"] = finishingWall * 1e3;
    state.counters["optical_wall_ms"] = opticalWall * 1e3;
    if (!potrace.isEmpty()) {
        state.counters["potrace_cpu_ms"] = theirs / n * 1e3;
        state.counters["ours_per_potrace"] = theirs > 0 ? ours / theirs : 0;
        // The goal's measure: our wall time against potrace's CPU time.
        state.counters["wall_per_potrace_cpu"] = theirs > 0 ? oursWall / theirs : 0;
    } else {
        state.SetLabel("potrace not installed: no comparison");
    }
}
// The argument is the cores the generation runs on.
BENCHMARK(BM_GenerationBesidePotrace)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseRealTime();

} // namespace
