// Locating the printed frame on a page: a 300-dpi and a 600-dpi Letter page of the
// first built-in template with ink in every cell, beside decoding the same page from
// PNG (the step that comes before it), and an all-dark 35-megapixel page. And the check
// of the 300-dpi page against its slot by its printed captions (the template's blank
// pages drawn before the timing, as a check kept for the template does once).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <map>
#include <sys/resource.h>

#include "generator/font_template.h"
#include "generator/template_location.h"
#include "generator/template_page_check.h"
#include "generator/template_page_drawing.h"
#include "platform/canvas.h"
#include "platform/images.h"

using namespace vellumite;

namespace {

void EnsureGuiApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "bench_template_location";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

struct TPage {
    TBitmap32 bitmap;
    QByteArray png;
};

const TPage& Page(int32_t dpi)
{
    static std::map<int32_t, TPage> pages;
    auto it = pages.find(dpi);
    if (it != pages.end()) return it->second;
    EnsureGuiApplication();
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TFontTemplate& t = *list.GetItem(0);
    const double s = dpi / 2540.0;
    TPage& page = pages[dpi];
    page.bitmap.SetSize(int32_t(kLetterWidth * s + 0.5), int32_t(kLetterHeight * s + 0.5));
    page.bitmap.Clear(Color32(245, 245, 240));
    {
        TCanvas canvas(page.bitmap);
        canvas.SetScale(s);
        TTemplatePageSettings settings;
        DrawTemplatePage(canvas, t, 1, 2, pkTemplatePage, settings, kLetterWidth, kLetterHeight, dpi);
        // A scribble in every cell, as ink the frame search has to trace and leave.
        const TTemplatePageLayout l = TemplatePageLayout(t, kLetterWidth, kLetterHeight, settings);
        canvas.SetPen(Color32(20, 30, 110), 45);
        for (int32_t r = 0; r < t.TableRows; ++r)
            for (int32_t c = 0; c < t.TableColumns; ++c) {
                const double x = l.Left + (c + 0.3) * l.ColumnWidth, y = l.GridTop + (r + 0.45) * l.RowHeight;
                const double pts[] = {x, y, x + 300, y + 500, x + 600, y, x + 400, y + 400};
                canvas.Polyline(pts, 4);
            }
    }
    page.png = EncodeBitmap(page.bitmap, "png");
    return page;
}

void Locate(benchmark::State& state, int32_t dpi)
{
    const TPage& page = Page(dpi);
    TBitmap32 work = page.bitmap;
    TBlackAndWhiteGrid grid;
    using TClock = std::chrono::steady_clock;
    // The peer on the same page in the same run: decoding its PNG.
    const auto decodeStart = TClock::now();
    constexpr int kDecodes = 3;
    for (int i = 0; i < kDecodes; ++i) {
        TBitmap32 decoded;
        LoadBitmapFromBytes(page.png, decoded);
    }
    const double decodeMs =
        std::chrono::duration<double, std::milli>(TClock::now() - decodeStart).count() / kDecodes;
    double locateMs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        TTemplateLocator l;
        const TInkComponent frame = l.LocateFrame(work, grid);
        const TFrameCorners corners = l.FindFrameCorners(work, grid, 0.0625, l.BlackThresholdCorners());
        locateMs += std::chrono::duration<double, std::milli>(TClock::now() - start).count();
        ++runs;
        if (frame.Count == 0 || !corners.Found) state.SkipWithError("frame not found");
        benchmark::DoNotOptimize(corners);
    }
    state.counters["megapixels"] = double(work.Width()) * work.Height() / 1e6;
    state.counters["png_decode_ms"] = decodeMs;
    state.counters["locate_to_decode"] = runs > 0 ? locateMs / runs / decodeMs : 0;
}

void Decode(benchmark::State& state, int32_t dpi)
{
    const TPage& page = Page(dpi);
    TBitmap32 out;
    for (auto _ : state) {
        LoadBitmapFromBytes(page.png, out);
        benchmark::DoNotOptimize(out.Bits());
    }
}

} // namespace

static void BM_LocateFrameLetter300(benchmark::State& state) { Locate(state, 300); }
BENCHMARK(BM_LocateFrameLetter300)->Unit(benchmark::kMillisecond);
static void BM_DecodePngLetter300(benchmark::State& state) { Decode(state, 300); }
BENCHMARK(BM_DecodePngLetter300)->Unit(benchmark::kMillisecond);
static void BM_LocateFrameLetter600(benchmark::State& state) { Locate(state, 600); }
BENCHMARK(BM_LocateFrameLetter600)->Unit(benchmark::kMillisecond);
static void BM_DecodePngLetter600(benchmark::State& state) { Decode(state, 600); }
BENCHMARK(BM_DecodePngLetter600)->Unit(benchmark::kMillisecond);

static void BM_CheckPageCaptionsLetter300(benchmark::State& state)
{
    const TPage& page = Page(300);
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TTemplatePageCheck check(*list.GetItem(0));
    for (int32_t p = 1; p <= list.GetItem(0)->NumPages(); ++p) benchmark::DoNotOptimize(&check.Expected(p));
    for (auto _ : state) {
        const TPageCheck result = check.Check(&page.bitmap, 1);
        if (result.Kind != TPageCheck::pcRightPage) state.SkipWithError("the page was not told right");
    }
}
BENCHMARK(BM_CheckPageCaptionsLetter300)->Unit(benchmark::kMillisecond);

// One dark set of 35 megapixels: the work stack holds one word per pixel at most.
static void BM_LocateAllDark35Megapixels(benchmark::State& state)
{
    TBitmap32 page(5000, 7000);
    page.Clear(Color32(10, 10, 10));
    TBlackAndWhiteGrid grid;
    for (auto _ : state) {
        TTemplateLocator l;
        const TInkComponent frame = l.LocateFrame(page, grid);
        if (frame.Count != 5000 * 7000) state.SkipWithError("not one set");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LocateAllDark35Megapixels)->Unit(benchmark::kMillisecond)->Iterations(1);
