// Tracing a page's worth of cells (290 glyph bitmaps of DejaVu Sans at the sizes a
// 300-dpi template cell holds) beside potrace on the same bitmaps written as PBM, in
// the same run. Reports the CPU time of each and their ratio; potrace runs once over
// all files, so its start-up is spread over the page.
//
// Beside it, on equal terms: libpotrace called in this process on the same cells
// (packed into its bitmaps beforehand, as our tracer gets its images), no start-up and
// no files; the rounds alternate and the summary prints the median and spread of each
// and the median ratio. The potrace program's figure above includes its start-up and
// its file reading and writing (tracing is under half of its CPU time).
//
// A second benchmark sets the outlines side by side: our points and their overlap
// (IoU) with the ink, beside potrace's cubic outlines turned quadratic by fontTools'
// cu2qu (bench/potrace_cu2qu_reference.py) at a few tolerances.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "foundation/colors.h"
#include "generator/bitmap_tracer.h"
#include "geometry/outline_contours.h"
#include "potrace_comparison.h"
#ifdef VELLUMITE_HAVE_LIBPOTRACE
#include <potracelib.h>
#endif
#include "reference_script.h"

using namespace vellumite;
using vellumite::bench::ThreadCpuSeconds;
using vellumite::bench::WritePbm;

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

// Cells are black and white: ink where the drawn glyph's lightness is at most the
// tracer's threshold, so potrace and we trace the very same pixels.
constexpr uint8_t kThreshold = 127;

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
                for (int y = 0; y < image.height(); ++y) {
                    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        row[x] = AlphaColorLightness(row[x]) <= kThreshold ? 0xFF000000u : 0xFFFFFFFFu;
                }
                result.push_back(image);
            }
        }
        return result;
    }();
    return cells;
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
        tracer.SetThreshold(kThreshold);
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
    const QString potrace = bench::PotraceProgram();
    QTemporaryDir dir;
    const QStringList files = WritePbm(cells, dir);
    // On a shared machine other work slows some rounds: besides the means, the
    // fastest and the median round of each (pages alternate, so both see the same
    // conditions).
    double ours = 0, theirs = 0;
    std::vector<double> ourRounds, theirRounds;
    TPageResult traced;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        traced = TracePage(cells);
        const double ourRound = ThreadCpuSeconds() - t0;
        ours += ourRound;
        ourRounds.push_back(ourRound);
        if (!potrace.isEmpty()) {
            const double theirRound = bench::RunPotrace(potrace, files, dir.path());
            theirs += theirRound;
            theirRounds.push_back(theirRound);
        }
    }
    auto fastest = [](const std::vector<double>& aRounds) {
        return aRounds.empty() ? 0.0 : *std::min_element(aRounds.begin(), aRounds.end());
    };
    auto median = [](std::vector<double> aRounds) {
        if (aRounds.empty()) return 0.0;
        std::sort(aRounds.begin(), aRounds.end());
        const size_t m = aRounds.size() / 2;
        return aRounds.size() % 2 ? aRounds[m] : (aRounds[m - 1] + aRounds[m]) / 2;
    };
    const double oursFastest = fastest(ourRounds), theirsFastest = fastest(theirRounds);
    const double oursMedian = median(ourRounds), theirsMedian = median(theirRounds);
    const double n = double(state.iterations());
    state.counters["glyphs"] = double(cells.size());
    state.counters["points"] = double(traced.Points);
    state.counters["ours_cpu_ms"] = ours / n * 1e3;
    state.counters["ours_fastest_ms"] = oursFastest * 1e3;
    state.counters["ours_median_ms"] = oursMedian * 1e3;
    QString label = QStringLiteral("outlines %1").arg(traced.Hash, 16, 16, QLatin1Char('0'));
    if (!potrace.isEmpty()) {
        state.counters["potrace_cpu_ms"] = theirs / n * 1e3;
        state.counters["potrace_fastest_ms"] = theirsFastest * 1e3;
        state.counters["ours_per_potrace"] = theirs > 0 ? ours / theirs : 0;
        state.counters["fastest_ours_per_potrace"] = theirsFastest > 0 ? oursFastest / theirsFastest : 0;
        state.counters["potrace_median_ms"] = theirsMedian * 1e3;
        state.counters["median_ours_per_potrace"] = theirsMedian > 0 ? oursMedian / theirsMedian : 0;
    } else {
        label += QStringLiteral("; potrace not installed: no comparison");
    }
    state.SetLabel(label.toStdString());
}
BENCHMARK(BM_TracePageBesidePotrace)->Unit(benchmark::kMillisecond)->Iterations(12);

#ifdef VELLUMITE_HAVE_LIBPOTRACE
// A cell as libpotrace's bitmap: rows of machine words, a set bit for ink.
struct TPotraceBitmap {
    std::vector<potrace_word> Words;
    potrace_bitmap_t Bitmap{};
    explicit TPotraceBitmap(const QImage& aCell) {
        constexpr int kBits = 8 * sizeof(potrace_word);
        const int w = aCell.width(), h = aCell.height();
        const int dy = (w + kBits - 1) / kBits;
        Words.assign(size_t(dy) * size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(aCell.constScanLine(y));
            // potrace's rows go up from the bottom.
            potrace_word* out = Words.data() + size_t(h - 1 - y) * size_t(dy);
            for (int x = 0; x < w; ++x)
                if (row[x] == 0xFF000000u) out[x / kBits] |= potrace_word(1) << (kBits - 1 - x % kBits);
        }
        Bitmap.w = w;
        Bitmap.h = h;
        Bitmap.dy = dy;
        Bitmap.map = Words.data();
    }
};

// Traces every cell with libpotrace's default settings; answers the curves' segments.
int64_t TracePageWithLibpotrace(const std::vector<TPotraceBitmap>& aBitmaps, const potrace_param_t* aParam) {
    int64_t segments = 0;
    for (const TPotraceBitmap& b : aBitmaps) {
        potrace_state_t* state = potrace_trace(aParam, &b.Bitmap);
        if (state && state->status == POTRACE_STATUS_OK)
            for (const potrace_path_t* p = state->plist; p; p = p->next) segments += p->curve.n;
        potrace_state_free(state);
    }
    return segments;
}

void BM_TracePageBesideLibpotrace(benchmark::State& state) {
    const std::vector<QImage>& cells = PageOfCells();
    if (cells.empty()) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::vector<TPotraceBitmap> bitmaps;
    for (const QImage& cell : cells) bitmaps.emplace_back(cell);
    potrace_param_t* param = potrace_param_default();
    std::vector<double> ours, theirs, ratios;
    int64_t segments = 0;
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            const double t0 = ThreadCpuSeconds();
            benchmark::DoNotOptimize(TracePage(cells).Points);
            const double t1 = ThreadCpuSeconds();
            segments = TracePageWithLibpotrace(bitmaps, param);
            const double t2 = ThreadCpuSeconds();
            ours.push_back(t1 - t0);
            theirs.push_back(t2 - t1);
            ratios.push_back((t1 - t0) / (t2 - t1));
        }
    }
    potrace_param_free(param);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto high = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("\n  Tracing %zu cells in this process, CPU time: ours median %.1f ms (%.1f .. %.1f), libpotrace"
                " median %.1f ms (%.1f .. %.1f); ours / libpotrace median %.2f (%.2f .. %.2f), %zu alternated"
                " rounds\n\n",
                cells.size(), median(ours) * 1e3, low(ours) * 1e3, high(ours) * 1e3, median(theirs) * 1e3,
                low(theirs) * 1e3, high(theirs) * 1e3, median(ratios), low(ratios), high(ratios), ratios.size());
    state.counters["ours_median_ms"] = median(ours) * 1e3;
    state.counters["libpotrace_median_ms"] = median(theirs) * 1e3;
    state.counters["median_ours_per_libpotrace"] = median(ratios);
    state.counters["libpotrace_segments"] = double(segments);
}
BENCHMARK(BM_TracePageBesideLibpotrace)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// A point of a quadratic outline in image pixels, y down.
struct TOutlinePoint {
    double X, Y;
    bool OnCurve;
};
using TOutline = std::vector<std::vector<TOutlinePoint>>;

// Fills the outline (non-zero winding, aliased: a pixel is ink when its centre is
// inside) and measures its overlap with the cell's ink: adds to aBoth and aEither.
void Overlap(const TOutline& aOutline, const QImage& aCell, int64_t& aBoth, int64_t& aEither) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const auto& contour : aOutline) {
        const size_t n = contour.size();
        size_t first = 0;
        while (first < n && !contour[first].OnCurve) ++first;
        if (first == n) continue;
        path.moveTo(contour[first].X, contour[first].Y);
        const TOutlinePoint* control = nullptr;
        for (size_t k = 1; k <= n; ++k) {
            const TOutlinePoint& p = contour[(first + k) % n];
            if (!p.OnCurve && control) {
                // Two control points in a row imply the on-curve point between them.
                path.quadTo(control->X, control->Y, (control->X + p.X) / 2, (control->Y + p.Y) / 2);
            } else if (p.OnCurve && control) {
                path.quadTo(control->X, control->Y, p.X, p.Y);
            } else if (p.OnCurve) {
                path.lineTo(p.X, p.Y);
            }
            control = p.OnCurve ? nullptr : &p;
        }
        path.closeSubpath();
    }
    QImage filled(aCell.size(), QImage::Format_ARGB32);
    filled.fill(0xFFFFFFFFu);
    QPainter painter(&filled);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::black);
    painter.end();
    for (int y = 0; y < aCell.height(); ++y)
        for (int x = 0; x < aCell.width(); ++x) {
            const bool ink = aCell.pixel(x, y) == 0xFF000000u, inside = filled.pixel(x, y) == 0xFF000000u;
            aBoth += ink && inside;
            aEither += ink || inside;
        }
}

int64_t CountPoints(const TOutline& aOutline) {
    int64_t points = 0;
    for (const auto& contour : aOutline) points += int64_t(contour.size());
    return points;
}

// Our outline of a cell in image pixels.
TOutline TraceCell(const QImage& aCell, bool aPixelTrace) {
    TOutline outline;
    TBitmapToContours tracer;
    tracer.SetMultiplier(1);
    tracer.SetBitmapPositionOrigin(bpoLeftBottom);  // (x, H - y)
    tracer.SetThreshold(kThreshold);
    tracer.SetPixelTrace(aPixelTrace);
    tracer.SetFinishedGeneratingContours([&](void*, TOutlineContours& list) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TContour& contour = *list.Items(i);
            std::vector<TOutlinePoint> points;
            for (int32_t j = 0; j < contour.Count(); ++j) {
                const TTrueTypePoint& p = contour.Items(j);
                points.push_back({p.Coordinate.X, aCell.height() - p.Coordinate.Y, p.OnCurve});
            }
            outline.push_back(std::move(points));
        }
    });
    tracer.ExecuteWithoutMultiThreadingEx(aCell);
    return outline;
}

// The outlines printed by the reference script, one per cell; empty when it failed.
std::vector<TOutline> ReadOutlines(const QStringList& aLines, size_t aCount) {
    std::vector<TOutline> outlines;
    for (const QString& line : aLines) {
        if (line.startsWith(QStringLiteral("outline "))) {
            outlines.emplace_back();
        } else if (!line.trimmed().isEmpty() && !outlines.empty()) {
            const QStringList numbers = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            std::vector<TOutlinePoint> contour;
            for (qsizetype i = 0; i + 2 < numbers.size(); i += 3)
                contour.push_back({numbers[i].toDouble(), numbers[i + 1].toDouble(), numbers[i + 2] == QLatin1String("1")});
            outlines.back().push_back(std::move(contour));
        }
    }
    if (outlines.size() != aCount) outlines.clear();
    return outlines;
}

// Points and IoU of our outlines beside potrace + cu2qu with the tolerance
// state.range(0) / 100 pixels, over the same cells. Nothing here is timed.
void BM_PointsBesidePotraceCu2qu(benchmark::State& state) {
    const std::vector<QImage>& cells = PageOfCells();
    const QString potrace = bench::PotraceProgram();
    if (cells.empty() || potrace.isEmpty()) {
        state.SkipWithError("needs DejaVu Sans and potrace");
        return;
    }
    const double tolerance = double(state.range(0)) / 100;
    QTemporaryDir dir;
    QStringList files = WritePbm(cells, dir);
    int64_t oursPoints = 0, staircasePoints = 0, theirPoints = 0;
    int64_t oursBoth = 0, oursEither = 0, theirBoth = 0, theirEither = 0, stairBoth = 0, stairEither = 0;
    for (auto _ : state) {
        bench::RunPotrace(potrace, files, dir.path());
        QStringList outputs;
        for (QString file : files) outputs << file.replace(QStringLiteral(".pbm"), QStringLiteral(".svg"));
        const std::vector<TOutline> theirs = ReadOutlines(
            bench::RunReferenceScript("potrace_cu2qu_reference.py", QStringList{QString::number(tolerance)} + outputs),
            cells.size());
        if (theirs.empty()) {
            state.SkipWithError("potrace_cu2qu_reference.py failed (fontTools missing?)");
            return;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            const TOutline ours = TraceCell(cells[i], false);
            oursPoints += CountPoints(ours);
            const TOutline staircase = TraceCell(cells[i], true);
            staircasePoints += CountPoints(staircase);
            Overlap(staircase, cells[i], stairBoth, stairEither);
            Overlap(ours, cells[i], oursBoth, oursEither);
            theirPoints += CountPoints(theirs[i]);
            Overlap(theirs[i], cells[i], theirBoth, theirEither);
        }
    }
    const double n = double(state.iterations());
    state.counters["glyphs"] = double(cells.size());
    state.counters["staircase_points"] = double(staircasePoints) / n;
    // 1 when the overlap is measured on the pixel grid the tracers share.
    state.counters["staircase_iou"] = double(stairBoth) / double(stairEither);
    state.counters["ours_points"] = double(oursPoints) / n;
    state.counters["ours_iou"] = double(oursBoth) / double(oursEither);
    state.counters["potrace_cu2qu_points"] = double(theirPoints) / n;
    state.counters["potrace_cu2qu_iou"] = double(theirBoth) / double(theirEither);
    state.counters["ours_per_potrace_cu2qu_points"] = double(oursPoints) / double(theirPoints);
}
// cu2qu tolerances of 0.1, 0.25, 0.5 and 1 pixel.
BENCHMARK(BM_PointsBesidePotraceCu2qu)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
