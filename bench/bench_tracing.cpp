// Tracing a page's worth of cells (290 glyph bitmaps of DejaVu Sans at the sizes a
// 300-dpi template cell holds) beside potrace on the same bitmaps written as PBM, in
// the same run. Reports the CPU time of each and their ratio; potrace runs once over
// all files, so its start-up is spread over the page.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "generator/bitmap_tracer.h"
#include "geometry/outline_contours.h"

using namespace vellumite;

namespace {

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "bench_tracing";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a GUI application torn down by the exit handlers crashes Qt.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

const std::vector<QImage>& PageOfCells() {
    static const std::vector<QImage> cells = [] {
        EnsureGuiApplication();
        std::vector<QImage> result;
        const QString text = QStringLiteral(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789&?!@#%()[]{}<>+-=*/\\$");
        const int sizes[] = {140, 170, 200};
        for (int size : sizes) {
            QRawFont font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), size);
            if (!font.isValid()) return result;
            for (const QChar ch : text) {
                if (result.size() >= 290) break;
                const QPainterPath outline = font.pathForGlyph(font.glyphIndexesForString(QString(ch)).value(0));
                const QRectF box = outline.boundingRect();
                QImage image(int(box.width()) + 24, int(box.height()) + 24, QImage::Format_ARGB32);
                image.fill(0xFFFFFFFFu);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.translate(12 - box.left(), 12 - box.top());
                painter.fillPath(outline, Qt::black);
                painter.end();
                result.push_back(image);
            }
        }
        return result;
    }();
    return cells;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

// Total points, and a hash of every point's exact coordinates and role: a faster
// tracer must leave it unchanged.
struct TPageResult {
    int64_t Points = 0;
    uint64_t Hash = 1469598103934665603ULL;
    void Add(uint64_t aValue) {
        for (int i = 0; i < 8; ++i) Hash = (Hash ^ ((aValue >> (8 * i)) & 0xFF)) * 1099511628211ULL;
    }
};

TPageResult TracePage(const std::vector<QImage>& cells) {
    TPageResult result;
    for (const QImage& cell : cells) {
        TBitmapToContours tracer;
        tracer.SetMultiplier(1);
        tracer.SetBitmapPositionOrigin(bpoLeftBottom);
        tracer.SetThreshold(127);
        tracer.SetFinishedGeneratingContours([&](void*, TOutlineContours& list) {
            for (int32_t i = 0; i < list.Count(); ++i) {
                const TContour& contour = *list.Items(i);
                result.Points += contour.Count();
                for (int32_t j = 0; j < contour.Count(); ++j) {
                    const TTrueTypePoint& p = contour.Items(j);
                    result.Add(std::bit_cast<uint64_t>(p.Coordinate.X));
                    result.Add(std::bit_cast<uint64_t>(p.Coordinate.Y));
                    result.Add(p.OnCurve ? 1 : 0);
                }
                result.Add(0xFFFFFFFFFFFFFFFFULL);
            }
        });
        tracer.ExecuteWithoutMultiThreadingEx(cell);
    }
    return result;
}

void BM_TracePageBesidePotrace(benchmark::State& state) {
    const std::vector<QImage>& cells = PageOfCells();
    if (cells.empty()) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const QString potrace = QStandardPaths::findExecutable(QStringLiteral("potrace"));
    QTemporaryDir dir;
    QStringList files;
    for (size_t i = 0; i < cells.size(); ++i) {
        const QString file = dir.filePath(QStringLiteral("cell%1.pbm").arg(i));
        cells[i].convertToFormat(QImage::Format_Mono).save(file, "PBM");
        files << file;
    }
    double ours = 0, theirs = 0;
    TPageResult traced;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        traced = TracePage(cells);
        ours += ThreadCpuSeconds() - t0;
        if (!potrace.isEmpty()) {
            const double c0 = ChildrenCpuSeconds();
            // Given several files, potrace writes one output beside each input.
            QProcess page;
            page.setWorkingDirectory(dir.path());
            page.start(potrace, QStringList{QStringLiteral("-b"), QStringLiteral("svg")} << files);
            page.waitForFinished(-1);
            theirs += ChildrenCpuSeconds() - c0;
        }
    }
    const double n = double(state.iterations());
    state.counters["glyphs"] = double(cells.size());
    state.counters["points"] = double(traced.Points);
    state.counters["ours_cpu_ms"] = ours / n * 1e3;
    QString label = QStringLiteral("outlines %1").arg(traced.Hash, 16, 16, QLatin1Char('0'));
    if (!potrace.isEmpty()) {
        state.counters["potrace_cpu_ms"] = theirs / n * 1e3;
        state.counters["ours_per_potrace"] = theirs > 0 ? ours / theirs : 0;
    } else {
        label += QStringLiteral("; potrace not installed: no comparison");
    }
    state.SetLabel(label.toStdString());
}
BENCHMARK(BM_TracePageBesidePotrace)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
