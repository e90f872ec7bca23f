// Redrawing the empty-template preview: the first page of the first built-in template
// in a 900 x 700 preview at 100 and at 400 percent, beside painting a bare main window
// of the same size (an empty QMainWindow made here), alternated round by round in one
// run; prints the median of each and the ratios to the bare window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/template_preview.h"
#include "generator/font_template.h"

using namespace vellumite;

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_template_preview";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Paints the widget once into the image; returns the milliseconds it took.
double PaintOnce(QWidget& widget, QImage& image) {
    const auto start = std::chrono::steady_clock::now();
    widget.render(&image);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RedrawAlternated(benchmark::State& state) {
    Application();
    TFontTemplates list;
    list.AddBuiltInTemplates();
    TTemplatePageSource source;
    source.Template = list.GetItem(0);
    source.Logo = BuiltInLogo().Picture();
    const QSize size(900, 700);
    TTemplatePreview at100, at400;
    for (TTemplatePreview* preview : {&at100, &at400}) {
        preview->resize(size);
        preview->SetPage(source, 1, source.Template->NumPages());
    }
    at100.SetZoom(100);
    at400.SetZoom(400);
    QMainWindow bare;
    bare.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> bareTimes, times100, times400;
    for (auto _ : state) {
        bareTimes.push_back(PaintOnce(bare, image));
        times100.push_back(PaintOnce(*at100.viewport(), image));
        times400.push_back(PaintOnce(*at400.viewport(), image));
    }
    const double b = Median(bareTimes), m100 = Median(times100), m400 = Median(times400);
    state.counters["bare_ms"] = b;
    state.counters["page100_ms"] = m100;
    state.counters["page400_ms"] = m400;
    std::printf("median redraw: bare main window %.3f ms, page at 100%% %.3f ms (%.1fx), at 400%% %.3f ms (%.1fx)\n",
                b, m100, b > 0 ? m100 / b : 0.0, m400, b > 0 ? m400 / b : 0.0);
}

} // namespace

BENCHMARK(RedrawAlternated)->Iterations(60)->Unit(benchmark::kMillisecond);
