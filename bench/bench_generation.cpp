// The whole generation of a font from a filled "Basic and Extended Characters"
// template (two pages at 300 dpi, written by the generator tests' page generator):
// pages loaded from PNG files, frames located, cells cut and traced, the font finished
// with accents and optical side bearings. Beside it, in the same run, potrace alone on
// the cells the worker cut from the same pages (written as PBM, one potrace process
// for all of them). Reports the CPU time of each, their ratio, the time per page and
// how the generation's wall time divides between the pages and the finishing.
// The program's character data is loaded as at start-up (the accented-letter passes of
// the optical side bearings need the scripts), and the timed runs throttle their
// progress reports by the real tick count as the program does; the split of the wall
// time comes from one more run outside the timing in which every report is due.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <time.h>

#include <vector>

#include "fontdata/global_data_module.h"
#include "generator/font_template.h"
#include "../tests/generator/font_generation_run.h"
#include "../tests/generator/page_generator.h"
#include "generator/template_location.h"
#include "platform/bitmap32.h"
#include "platform/datetime.h"
#include "potrace_comparison.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct TBenchPages {
    TFontTemplates Templates;
    const TFontTemplate* Template = nullptr;
    QTemporaryDir Folder;
    QStringList Files;
    bool Valid = false;
};

TBenchPages& Pages() {
    static TBenchPages* pages = [] {
        auto* p = new TBenchPages;
        if (HandwritingFontPath().isEmpty()) return p;
        p->Templates.AddBuiltInTemplates();
        for (int32_t i = 0; i < p->Templates.Count(); ++i)
            if (p->Templates.GetItem(i)->Name() == QLatin1String("Basic and Extended Characters"))
                p->Template = p->Templates.GetItem(i);
        if (!p->Template) return p;
        for (int32_t page = 1; page <= p->Template->NumPages(); ++page) {
            TPageSetup setup;
            setup.Dpi = 300;
            setup.Page = page;
            setup.WriteAll = true;
            setup.FitToCells = true;
            const TGeneratedPage generated = GeneratePage(*p->Template, setup);
            p->Files << p->Folder.filePath(QStringLiteral("page%1.png").arg(page));
            WritePng(generated.Image, p->Files.last());
        }
        p->Valid = true;
        return p;
    }();
    return *pages;
}

TGenerationRequest Request(const TBenchPages& aPages) {
    TGenerationRequest request;
    request.Template = aPages.Template;
    request.Names = aPages.Files;
    request.FontName = QStringLiteral("Bench Hand");
    request.Style = fsfsRegular;
    return request;
}

// A cut cell as potrace's input: black where the tracer sees ink.
QImage CellImage(const TBitmap32& aCell) {
    QImage image(aCell.Width(), aCell.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < aCell.Height(); ++y)
        for (int32_t x = 0; x < aCell.Width(); ++x)
            image.setPixel(x, y, PixelLuminance(aCell.Pixel(x, y)) < 159 ? 0xFF000000u : 0xFFFFFFFFu);
    return image;
}

void BM_GenerationBesidePotrace(benchmark::State& state) {
    TBenchPages& pages = Pages();
    if (!pages.Valid) {
        state.SkipWithError("no handwriting font installed");
        return;
    }
    static TdmGlobalNon* characterData = [] {
        auto* data = new TdmGlobalNon;
        data->InitFontData();
        return data;
    }();
    (void)characterData;
    const TDateTime date = EncodeDateTime(2026, 3, 7, 12, 0, 0, 0);

    // The cells the worker cuts, from one run outside the timing.
    std::vector<QImage> cells;
    {
        TFontGenerationRun run;
        run.OnCellContent = [&](const TBitmap32& aCell) { cells.push_back(CellImage(aCell)); };
        if (!run.Generate(Request(pages), date) || !run.Errors.empty()) {
            state.SkipWithError("the generation failed");
            return;
        }
    }
    const QString potrace = bench::PotraceProgram();
    QTemporaryDir cellFolder;
    const QStringList pbm = bench::WritePbm(cells, cellFolder);

    double ours = 0, theirs = 0, pageWall = 0, locateWall = 0, finishingWall = 0, opticalWall = 0;
    int32_t glyphs = 0;
    for (auto _ : state) {
        TFontGenerationRun run;
        run.EveryReportDue = false;
        const double c0 = ProcessCpuSeconds();
        const bool ended = run.Generate(Request(pages), date);
        ours += ProcessCpuSeconds() - c0;
        if (!ended || !run.Errors.empty()) {
            state.SkipWithError("the generation failed");
            return;
        }
        glyphs = run.GlyphCount();
        if (!potrace.isEmpty()) theirs += bench::RunPotrace(potrace, pbm, cellFolder.path());
    }
    {
        TFontGenerationRun run;
        if (!run.Generate(Request(pages), date) || !run.Errors.empty() || run.ProgressTimes.empty()) {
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
    state.counters["pages"] = pageCount;
    state.counters["cells"] = double(cells.size());
    state.counters["glyphs"] = glyphs;
    state.counters["ours_cpu_ms"] = ours / n * 1e3;
    state.counters["ours_cpu_ms_per_page"] = ours / n / pageCount * 1e3;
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
    } else {
        state.SetLabel("potrace not installed: no comparison");
    }
}
BENCHMARK(BM_GenerationBesidePotrace)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
