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
//
// Beside the generation, what the handling of pages as people bring them adds to it: the
// road's check of each page against its slot by its printed captions, read when the
// page came in (rounds of the generation alone and of the checks followed by the
// generation, alternated), and the
// placement of every cell through the frame's projective map beside the plain
// interpolation between the frame's corners that placed them before.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "fontdata/global_data_module.h"
#include "generator/cell_cutting.h"
#include "generator/template_location.h"
#include "generator/template_page_check.h"
#include "handwritten_pages.h"
#include "platform/datetime.h"
#include "platform/images.h"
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

// The request that generates from the pages, with the character data ready; false
// (the bench skipped) without pages.
bool ReadyToGenerate(benchmark::State& state, const bench::THandwrittenPages& aPages, TGenerationRequest& aRequest) {
    if (!aPages.Valid) {
        state.SkipWithError("no handwriting font installed");
        return false;
    }
    bench::EnsureCharacterData();
    aRequest = bench::HandwrittenRequest(aPages, QStringLiteral("Bench Hand"));
    return true;
}

void BM_GenerationBesidePotrace(benchmark::State& state) {
    bench::THandwrittenPages& pages = bench::HandwrittenPages();
    TGenerationRequest request;
    if (!ReadyToGenerate(state, pages, request)) return;
    const TDateTime date = EncodeDateTime(2026, 3, 7, 12, 0, 0, 0);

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

double Median(std::vector<double> aValues) {
    if (aValues.empty()) return 0;
    std::sort(aValues.begin(), aValues.end());
    const size_t n = aValues.size();
    return n % 2 ? aValues[n / 2] : (aValues[n / 2 - 1] + aValues[n / 2]) / 2;
}

// The argument is the cores the generation runs on. Each iteration is one round of
// each, their order alternated from round to round.
void BM_GenerationBesidePageChecks(benchmark::State& state) {
    bench::THandwrittenPages& pages = bench::HandwrittenPages();
    TGenerationRequest request;
    if (!ReadyToGenerate(state, pages, request)) return;
    const TDateTime date = EncodeDateTime(2026, 3, 7, 12, 0, 0, 0);
    // The checks as the road keeps them: the template's blank pages and those of the
    // built-in templates drawn once, before the timing.
    const TTemplatePageCheck check(*pages.Template);
    TFontTemplates builtIn;
    builtIn.AddBuiltInTemplates();
    std::vector<std::unique_ptr<TTemplatePageCheck>> otherChecks;
    std::vector<const TTemplatePageCheck*> others;
    for (int32_t i = 0; i < builtIn.Count(); ++i) {
        if (builtIn.GetItem(i)->Name() == pages.Template->Name()) continue;
        otherChecks.push_back(std::make_unique<TTemplatePageCheck>(*builtIn.GetItem(i)));
        others.push_back(otherChecks.back().get());
    }
    const double d0 = WallSeconds();
    for (const TTemplatePageCheck* c : others)
        for (int32_t p = 1; p <= std::max(1, c->Template().NumPages()); ++p) benchmark::DoNotOptimize(&c->Expected(p));
    for (int32_t p = 1; p <= pages.Template->NumPages(); ++p) benchmark::DoNotOptimize(&check.Expected(p));
    const double drawing = WallSeconds() - d0;

    const int32_t asked = static_cast<int32_t>(state.range(0));
    // The pictures as they came in.
    std::vector<TBitmap32> images(size_t(pages.Files.size()));
    for (size_t i = 0; i < images.size(); ++i) LoadBitmapFromFile(pages.Files[qsizetype(i)], images[i]);
    std::vector<double> alone, checked, checks;
    int64_t round = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < 2; ++k) {
            const bool withChecks = (k == 0) == (round % 2 == 0);
            const TScopedCores narrowed(asked);
            const double w0 = WallSeconds();
            if (withChecks) {
                // As the road does: each page's captions read when it came in (its picture
                // at hand then), and checked against its slot before generating.
                for (size_t i = 0; i < images.size(); ++i) {
                    const TPageCaptions captions = ReadPageCaptions(images[i], *pages.Template);
                    if (check.Check(&captions, int32_t(i) + 1, others).Kind != TPageCheck::pcRightPage) {
                        state.SkipWithError("a page was not told right");
                        return;
                    }
                }
            }
            const double w1 = WallSeconds();
            TFontGenerationRun run;
            run.EveryReportDue = false;
            if (!run.Generate(request, date) || !run.Errors.empty()) {
                state.SkipWithError("the generation failed");
                return;
            }
            const double w2 = WallSeconds();
            if (withChecks) {
                checked.push_back(w2 - w0);
                checks.push_back(w1 - w0);
            } else {
                alone.push_back(w2 - w1);
            }
        }
        ++round;
    }
    const double pageCount = double(pages.Files.size());
    state.counters["pages"] = pageCount;
    state.counters["generation_ms"] = Median(alone) * 1e3;
    state.counters["checks_and_generation_ms"] = Median(checked) * 1e3;
    state.counters["checks_ms_per_page"] = Median(checks) / pageCount * 1e3;
    // The median of the rounds' own ratios: each round's two runs lie close together in
    // time, so the machine's load moves them alike.
    std::vector<double> added;
    for (size_t i = 0; i < std::min(alone.size(), checked.size()); ++i)
        if (alone[i] > 0) added.push_back((checked[i] / alone[i] - 1) * 100);
    state.counters["checks_added_percent"] = Median(added);
    state.counters["checks_per_generation_percent"] = Median(alone) > 0 ? Median(checks) / Median(alone) * 100 : 0;
    state.counters["blank_pages_drawn_once_ms"] = drawing * 1e3;
}
BENCHMARK(BM_GenerationBesidePageChecks)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

// The page point of template fractions (X, Y) as cells were placed before the
// projective map: where the line between the points at Y down the left and right
// sides crosses the line between the points at X along the top and bottom.
bool LinearPoint(const TFrameCorners& c, double X, double Y, TCoordinatePoint& aPoint) {
    auto lerp = [](const TCornerPoint& a, const TCornerPoint& b, double t) {
        return CoordinatePoint(a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t);
    };
    const TCoordinatePoint a1 = lerp(c.TopLeft, c.BottomLeft, Y), a2 = lerp(c.TopRight, c.BottomRight, Y);
    const TCoordinatePoint d1 = lerp(c.TopLeft, c.TopRight, X), d2 = lerp(c.BottomLeft, c.BottomRight, X);
    const double ax = a2.X - a1.X, ay = a2.Y - a1.Y, dx = d2.X - d1.X, dy = d2.Y - d1.Y;
    const double det = ax * dy - ay * dx;
    if (det == 0) return false;
    const double t = ((d1.X - a1.X) * dy - (d1.Y - a1.Y) * dx) / det;
    aPoint = CoordinatePoint(a1.X + ax * t, a1.Y + ay * t);
    return true;
}

// Every cell of the first page placed: its nine points mapped through the projective
// map with the derivative that turns its cut upright (as the worker does), beside the
// same points placed by the plain interpolation; rounds alternated, times per page.
void BM_CellPlacementProjectiveBesideLinear(benchmark::State& state) {
    bench::THandwrittenPages& pages = bench::HandwrittenPages();
    if (!pages.Valid) {
        state.SkipWithError("no handwriting font installed");
        return;
    }
    TBitmap32 image;
    LoadBitmapFromFile(pages.Files.first(), image);
    const TFontTemplate& t = *pages.Template;
    TTemplateLocator locator;
    TBlackAndWhiteGrid grid;
    if (locator.LocateFrame(image, grid).Count <= 0) {
        state.SkipWithError("no frame");
        return;
    }
    const TFrameCorners corners = locator.FindFrameCorners(image, grid, t.PageHeader(), locator.BlackThresholdCorners());
    const TPageCellGeometry geometry = PageCellGeometry(t, corners, 100);
    std::vector<TCellPoints> fractions;
    for (int32_t r = 0; r < t.TableRows; ++r)
        for (int32_t c = 0; c < t.TableColumns; ++c) fractions.push_back(CellFractions(geometry, t, c, r, false));
    constexpr int kRepeats = 200;
    std::vector<double> projective, linear;
    int64_t round = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < 2; ++k) {
            const bool map = (k == 0) == (round % 2 == 0);
            const double w0 = WallSeconds();
            for (int i = 0; i < kRepeats; ++i)
                for (const TCellPoints& f : fractions) {
                    TCellPoints out;
                    if (map) {
                        if (!MapCellPoints(locator, corners, f, out)) state.SkipWithError("a cell was not placed");
                    } else {
                        for (TCoordinatePoint TCellPoints::*m : {&TCellPoints::A, &TCellPoints::B, &TCellPoints::C,
                                                                &TCellPoints::D, &TCellPoints::E, &TCellPoints::F,
                                                                &TCellPoints::G, &TCellPoints::H, &TCellPoints::Base})
                            if (!LinearPoint(corners, (f.*m).X, (f.*m).Y, out.*m)) state.SkipWithError("no crossing");
                    }
                    benchmark::DoNotOptimize(out);
                }
            (map ? projective : linear).push_back((WallSeconds() - w0) / kRepeats);
        }
        ++round;
    }
    state.counters["cells"] = double(fractions.size());
    state.counters["projective_us_per_page"] = Median(projective) * 1e6;
    state.counters["linear_us_per_page"] = Median(linear) * 1e6;
}
BENCHMARK(BM_CellPlacementProjectiveBesideLinear)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
