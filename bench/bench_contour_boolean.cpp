// The boolean operations beside Clipper (polygon clipping, on the contours flattened to
// 16 chords a curve) and Qt's QPainterPath::simplified, on the same contours in the same
// run: the union of n overlapping contours on a ring (how the cost grows with n), and
// overlap removal over the overlapping glyphs of Inter (Debian's fonts-inter-variable,
// read by fontTools) and over a few hundred glyph-like shapes. The summary cases print
// the times side by side, the ratios and the growth exponents (the slope of log time
// over log n from n = 8 to 128), and count the Inter glyphs whose union the raster judge
// rejects. The clock the time budget reads stands still here, so the budget never ends
// a case; a case that fails reports an error instead of a time.
#include <benchmark/benchmark.h>

#include <QPainterPath>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#ifdef VELLUMITE_HAVE_CLIPPER
#include <clipper.hpp>
#endif

#include "geometry/contour_boolean.h"
#include "platform/datetime.h"
#include "tests/geometry/font_glyph_outlines.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Each reading gives the same tick, so no time seems to pass for code that reads this source. It
// has to be alive while the unions run. The measurements are not affected, as ThreadMilliseconds
// asks the system clock directly.
struct TFrozenClock : TScopedTickSource {
    TFrozenClock() : TScopedTickSource([] { return uint64_t(1000); }) {}
};

// Gives overlapping contours the same winding. Under the non-zero rule their overlap then counts 1
// + 1 = 2 and stays filled, while opposite directions would give 1 - 1 = 0, a hole.
void Clockwise(TContour& c) {
    if (c.ContourDirection() == cdCounterClockwise) c.ChangeDirection();
}

// n ellipses on a ring, each overlapping its two neighbours.
void Ring(TOutlineContours& out, int n) {
    // The ring grows with n, so the spacing of neighbours, 2R sin(pi / n), stays near 250 units
    // for larger n, and r is 0.8 of that spacing plus 20. For n = 8, R is 320, the spacing about
    // 245 and r about 216. Each contour thus keeps about the same size and number of crossings,
    // and the work grows through n alone.
    const double R = 40.0 * n, r = R * std::sin(M_PI / n) * 1.6 + 20;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        const double a = 2 * M_PI * i / n;
        c->AsEllipse(1000 + R * std::cos(a), 1000 + R * std::sin(a), r, r * 0.8);
        Clockwise(*c);
        out.Add(std::move(c));
    }
}

// --- the three engines on one outline ---

// Ours: true when the union succeeded.
bool UniteOurs(const TOutlineContours& aSource, int* aPoints = nullptr) {
    // The union works on a copy, so the same outline can be used for run after run. The copy is
    // made within the timed call, and its cost counts in our times.
    TOutlineContours source;
    source.Assign(aSource);
    TContourMSIManager manager(bcQuadraticTTF, 0);
    try {
        // A false result and an exception both count as failure, and aPoints is then left as it
        // was.
        if (!manager.OverlapAdd(source, opUnion)) return false;
    } catch (const Exception&) {
        return false;
    }
    if (aPoints) {
        *aPoints = 0;
        for (int32_t i = 0; i < manager.OutlineContours().Count(); ++i) *aPoints += manager.OutlineContours()[i]->Count();
    }
    return true;
}

QPainterPath PathOf(const TOutlineContours& aSource) {
    QPainterPath path;
    for (int32_t i = 0; i < aSource.Count(); ++i) AddContourToPath(path, *aSource[i]);
    // Qt's default is the odd-even rule, under which doubly covered areas would be holes; with the
    // winding rule simplified() computes the same union as the other engines.
    path.setFillRule(Qt::WindingFill);
    return path;
}

bool UniteQt(const QPainterPath& aPath) {
    // simplified() reports no failure, so the function has only one answer. Handing the element
    // count to the benchmark library keeps the compiler from dropping the work.
    const QPainterPath united = aPath.simplified();
    benchmark::DoNotOptimize(united.elementCount());
    return true;
}

#ifdef VELLUMITE_HAVE_CLIPPER
constexpr double cClipperScale = 1000;  // Clipper works on integers: thousandths of a unit

ClipperLib::Paths PolygonsOf(const TOutlineContours& aSource) {
    ClipperLib::Paths paths;
    auto add = [](ClipperLib::Path& path, const TCoordinatePoint& p) {
        // Rounded to the nearest thousandth: 12.3456 becomes 12346.
        path.push_back({ClipperLib::cInt(std::llround(p.X * cClipperScale)), ClipperLib::cInt(std::llround(p.Y * cClipperScale))});
    };
    for (int32_t i = 0; i < aSource.Count(); ++i) {
        ClipperLib::Path path;
        aSource[i]->IterateSegments([&](const TContourSegment& s, bool&) {
            // Each segment adds its start but not its end, which is the start of the next one;
            // adding both would double the points. A curve adds 15 more points at k / 16, which
            // makes 16 chords, and a line adds nothing further.
            add(path, s.fPoint1);
            if (s.SegmentType == stQuadratic)
                for (int k = 1; k < 16; ++k) add(path, QuadraticPointAt(s.fPoint1, s.fPoint2, s.fPoint3, k / 16.0));
            else if (s.SegmentType == stCubic)
                for (int k = 1; k < 16; ++k) add(path, CubicPointAt(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, k / 16.0));
        });
        paths.push_back(std::move(path));
    }
    return paths;
}

bool UniteClipper(const ClipperLib::Paths& aPaths) {
    ClipperLib::Clipper clipper;
    // The last argument marks the paths as closed, so the first point need not be repeated at the
    // end.
    clipper.AddPaths(aPaths, ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    // The two fill rules are for the subject and the clip paths. There are no clip paths here, so
    // the first one decides.
    const bool ok = clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    benchmark::DoNotOptimize(solution.size());
    return ok;
}
#endif

// The processor time this thread has used, in milliseconds: on a shared machine the wall
// clock also counts the time other programs hold the processor.
double ThreadMilliseconds() {
    // Counts the calling thread only; work that an engine handed to other threads would not show.
    // 2 s and 500,000,000 ns give 2500 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The best of aRepeats runs, in milliseconds of processor time.
double BestMilliseconds(const std::function<void()>& aRun, int aRepeats) {
    // Larger than a real time, so the first run replaces it. The minimum is taken because
    // disturbances such as cold caches only add time.
    double best = 1e300;
    for (int r = 0; r < aRepeats; ++r) {
        const double start = ThreadMilliseconds();
        aRun();
        best = std::min(best, ThreadMilliseconds() - start);
    }
    return best;
}

// The least-squares slope of log t over log n.
double GrowthExponent(const std::vector<double>& n, const std::vector<double>& t) {
    // If t grows as n to the power p, the points (log n, log t) lie on a line of slope p. Times of
    // 1, 4 and 16 for n = 8, 32 and 128 give 1; times of 1, 16 and 256 give 2.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double k = double(n.size());
    for (size_t i = 0; i < n.size(); ++i) {
        // The floor keeps the logarithm finite when a time is zero. A NaN passes through std::max
        // in this argument order, so the exponent of an engine that was not built in comes out as
        // NaN too.
        const double x = std::log(n[i]), y = std::log(std::max(t[i], 1e-9));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // The divisor is zero unless the list holds at least two different values of n.
    return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

// --- the ring ---

void BM_UnionOfOverlappingContours(benchmark::State& state) {
    TFrozenClock frozen;
    const int n = static_cast<int>(state.range(0));
    TOutlineContours ring;
    // Built before the loop, so making the ring is not timed.
    Ring(ring, n);
    int points = 0;
    for (auto _ : state)
        if (!UniteOurs(ring, &points)) {
            // The benchmark library requires the loop to be left after an error is reported.
            state.SkipWithError("union failed");
            break;
        }
    state.counters["result_points"] = points;
    // Hands n to the Complexity() fit of the registration below, which estimates the growth over
    // the four sizes.
    state.SetComplexityN(n);
}
BENCHMARK(BM_UnionOfOverlappingContours)->Arg(2)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();

void BM_QtSimplifiedOfOverlappingContours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TOutlineContours ring;
    Ring(ring, n);
    // Converted before the loop: Qt's time covers simplified() alone, not the building of the
    // path.
    const QPainterPath path = PathOf(ring);
    for (auto _ : state) UniteQt(path);
    state.SetComplexityN(n);
}
BENCHMARK(BM_QtSimplifiedOfOverlappingContours)->Arg(2)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();

#ifdef VELLUMITE_HAVE_CLIPPER
void BM_ClipperUnionOfOverlappingContours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TOutlineContours ring;
    Ring(ring, n);
    // Flattening the curves stays outside the timed loop, so Clipper's figure is for clipping
    // ready-made polygons.
    const ClipperLib::Paths paths = PolygonsOf(ring);
    for (auto _ : state) UniteClipper(paths);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ClipperUnionOfOverlappingContours)->Arg(2)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();
#endif

// The three side by side: times, ratios and growth exponents.
void BM_RingSummary(benchmark::State& state) {
    TFrozenClock frozen;
    for (auto _ : state) {
        std::vector<double> ns, ours, qt, clipper;
        std::printf("\n  ring of n contours: union, best of 3 (ms of processor time)\n  %5s %10s %10s %10s %9s %9s\n", "n", "ours", "Clipper",
                    "Qt", "/Clipper", "/Qt");
        for (const int n : {2, 8, 32, 128}) {
            TOutlineContours ring;
            Ring(ring, n);
            const QPainterPath path = PathOf(ring);
            ns.push_back(n);
            ours.push_back(BestMilliseconds([&] { UniteOurs(ring); }, 3));
            qt.push_back(BestMilliseconds([&] { UniteQt(path); }, 3));
#ifdef VELLUMITE_HAVE_CLIPPER
            const ClipperLib::Paths paths = PolygonsOf(ring);
            clipper.push_back(BestMilliseconds([&] { UniteClipper(paths); }, 3));
#else
            // Keeps the list as long as the others, so back() and the fit still work; the ratios
            // and the exponent print as NaN.
            clipper.push_back(std::nan(""));
#endif
            std::printf("  %5d %10.3f %10.3f %10.3f %9.2f %9.2f\n", n, ours.back(), clipper.back(), qt.back(),
                        ours.back() / clipper.back(), ours.back() / qt.back());
        }
        // The first entry, n = 2, is left out, and the fit runs over 8, 32 and 128. The helper
        // below cuts the same entry from each list of times, so that sizes and times stay paired.
        const std::vector<double> n8(ns.begin() + 1, ns.end());
        auto tail = [](const std::vector<double>& v) { return std::vector<double>(v.begin() + 1, v.end()); };
        const double eo = GrowthExponent(n8, tail(ours)), ec = GrowthExponent(n8, tail(clipper)),
                     eq = GrowthExponent(n8, tail(qt));
        std::printf("  growth exponent (n = 8..128): ours %.2f, Clipper %.2f, Qt %.2f\n\n", eo, ec, eq);
        state.counters["exponent_ours"] = eo;
        state.counters["exponent_clipper"] = ec;
        state.counters["exponent_qt"] = eq;
        // The last entries belong to n = 128, so the order of the sizes in the loop above matters
        // to these two counters.
        state.counters["ratio_clipper_128"] = ours.back() / clipper.back();
        state.counters["ratio_qt_128"] = ours.back() / qt.back();
    }
}
// One iteration is enough, as the body repeats its own measurements; more would print the table
// again.
BENCHMARK(BM_RingSummary)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Inter's overlapping glyphs ---

struct TInterGlyph {
    QString Name;
    std::unique_ptr<TOutlineContours> Source;
    // The inputs of Qt and Clipper are prepared once with the glyph, so the timed loops hold no
    // conversion.
    QPainterPath Path;
#ifdef VELLUMITE_HAVE_CLIPPER
    ClipperLib::Paths Polygons;
#endif
};

// Read once; empty (with a message) when Inter or fontTools is missing.
const std::vector<TInterGlyph>& InterOverlappingGlyphs() {
    // Filled at the first call and shared by the Inter cases after it. The cases take it as const,
    // which gives them all the same input.
    static const std::vector<TInterGlyph> glyphs = [] {
        std::vector<TInterGlyph> out;
        QString error;
        const auto all = ReadFontGlyphOutlines(QString::fromUtf8(cInterFont), error);
        // An error is printed, but the glyphs that were read are still used; callers test for an
        // empty list.
        if (!error.isEmpty()) std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        for (const auto& g : all) {
            if (!GlyphOverlaps(g)) continue;
            TInterGlyph glyph;
            glyph.Name = g.Name;
            glyph.Source = std::make_unique<TOutlineContours>();
            // Copied because the outlines read from the font are freed when this lambda ends.
            for (const auto& c : g.Contours) glyph.Source->AddDuplicateFrom(*c);
            glyph.Path = PathOf(*glyph.Source);
#ifdef VELLUMITE_HAVE_CLIPPER
            glyph.Polygons = PolygonsOf(*glyph.Source);
#endif
            out.push_back(std::move(glyph));
        }
        return out;
    }();
    return glyphs;
}

void BM_InterOverlapRemoval(benchmark::State& state) {
    TFrozenClock frozen;
    const auto& glyphs = InterOverlappingGlyphs();
    if (glyphs.empty()) {
        state.SkipWithError("Inter is not available");
        return;
    }
    int failed = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter tells the failures of one pass over the glyphs and
        // does not grow with the number of iterations.
        failed = 0;
        for (const TInterGlyph& g : glyphs) failed += UniteOurs(*g.Source) ? 0 : 1;
    }
    state.counters["glyphs"] = double(glyphs.size());
    state.counters["failed"] = failed;
    // Lets the library report glyphs per second, whatever number of iterations it chose.
    state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(BM_InterOverlapRemoval)->Unit(benchmark::kMillisecond);

void BM_InterQtSimplified(benchmark::State& state) {
    const auto& glyphs = InterOverlappingGlyphs();
    if (glyphs.empty()) {
        state.SkipWithError("Inter is not available");
        return;
    }
    for (auto _ : state)
        for (const TInterGlyph& g : glyphs) UniteQt(g.Path);
    state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(BM_InterQtSimplified)->Unit(benchmark::kMillisecond);

#ifdef VELLUMITE_HAVE_CLIPPER
void BM_InterClipperUnion(benchmark::State& state) {
    const auto& glyphs = InterOverlappingGlyphs();
    if (glyphs.empty()) {
        state.SkipWithError("Inter is not available");
        return;
    }
    for (auto _ : state)
        for (const TInterGlyph& g : glyphs) UniteClipper(g.Polygons);
    state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(BM_InterClipperUnion)->Unit(benchmark::kMillisecond);
#endif

// Per glyph, the three side by side, and the raster judge over every overlapping glyph.
void BM_InterSummary(benchmark::State& state) {
    TFrozenClock frozen;
    const auto& glyphs = InterOverlappingGlyphs();
    if (glyphs.empty()) {
        state.SkipWithError("Inter is not available");
        return;
    }
    for (auto _ : state) {
        // One run is a pass over all the glyphs, so this is the best total of three passes; it is
        // divided by the glyph count further down.
        const double ours = BestMilliseconds([&] { for (const TInterGlyph& g : glyphs) UniteOurs(*g.Source); }, 3);
        const double qt = BestMilliseconds([&] { for (const TInterGlyph& g : glyphs) UniteQt(g.Path); }, 3);
#ifdef VELLUMITE_HAVE_CLIPPER
        const double clipper = BestMilliseconds([&] { for (const TInterGlyph& g : glyphs) UniteClipper(g.Polygons); }, 3);
#else
        const double clipper = std::nan("");
#endif
        const double n = double(glyphs.size());
        int wrong = 0;
        std::string first;
        QString error;
        // Read again because the judge takes the outline as the font reader gives it, which
        // TInterGlyph does not keep. This happens after the measurements, so it affects the
        // benchmark's own time for the case but not the printed milliseconds.
        const auto all = ReadFontGlyphOutlines(QString::fromUtf8(cInterFont), error);
        for (const auto& g : all) {
            if (!GlyphOverlaps(g)) continue;
            const std::string verdict = JudgeUnion(g);
            // An empty verdict means that the judge accepts the union.
            if (verdict.empty()) continue;
            // All rejected glyphs are counted, but only the first ten are printed.
            if (wrong++ < 10) std::printf("  wrong: %s: %s\n", g.Name.toUtf8().constData(), verdict.c_str());
        }
        std::printf("\n  Inter, %d overlapping glyphs, overlap removal per glyph (ms of processor time): ours %.4f, Clipper %.4f, Qt %.4f;"
                    " ours/Clipper %.2f, ours/Qt %.2f; %d glyphs judged wrong\n\n",
                    int(n), ours / n, clipper / n, qt / n, ours / clipper, ours / qt, wrong);
        state.counters["glyphs"] = n;
        state.counters["ms_per_glyph_ours"] = ours / n;
        state.counters["ms_per_glyph_clipper"] = clipper / n;
        state.counters["ms_per_glyph_qt"] = qt / n;
        state.counters["ratio_clipper"] = ours / clipper;
        state.counters["ratio_qt"] = ours / qt;
        state.counters["judged_wrong"] = wrong;
    }
}
BENCHMARK(BM_InterSummary)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- glyph-like shapes ---

// A glyph-like shape: two to four overlapping strokes (rectangles turned at random) and
// bowls (ellipses), as a handwritten letter traced stroke by stroke gives them.
void Glyph(TOutlineContours& out, std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(200, 600), len(150, 500), width(40, 90), angle(0, M_PI);
    // Both bounds are included.
    const int parts = std::uniform_int_distribution<int>(2, 4)(rng);
    for (int k = 0; k < parts; ++k) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        const double cx = pos(rng), cy = pos(rng);
        // Even odds between a bowl and a stroke. A bowl draws its two half-axes separately, each
        // from 75 to 250.
        if (std::bernoulli_distribution(0.5)(rng)) {
            c->AsEllipse(cx, cy, len(rng) / 2, len(rng) / 2);
        } else {
            // Half the length and half the width, since the corners are measured from the centre.
            const double l = len(rng) / 2, w = width(rng) / 2, a = angle(rng);
            const double ca = std::cos(a), sa = std::sin(a);
            // Each corner is turned by the angle and then moved to the centre. With l = 100, w =
            // 20 and a quarter turn, the corner (-100, -20) lands at (cx + 20, cy - 100).
            for (const auto& p : {TCoordinatePoint{-l, -w}, TCoordinatePoint{-l, w}, TCoordinatePoint{l, w},
                                  TCoordinatePoint{l, -w}})
                c->AddNewPointDouble(cx + p.X * ca - p.Y * sa, cy + p.X * sa + p.Y * ca, true);
        }
        // The same winding for all parts makes their overlaps add up instead of cancelling.
        Clockwise(*c);
        out.Add(std::move(c));
    }
}

void BM_OverlapRemovalOfGlyphs(benchmark::State& state) {
    TFrozenClock frozen;
    const int glyphs = static_cast<int>(state.range(0));
    // The fixed seed gives the same shapes in each run of a build, so times can be compared
    // between runs. Changing the order of the draws in Glyph changes all the shapes after it.
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<TOutlineContours>> sources;
    for (int g = 0; g < glyphs; ++g) {
        sources.push_back(std::make_unique<TOutlineContours>());
        Glyph(*sources.back(), rng);
    }
    for (auto _ : state)
        for (auto& source : sources) benchmark::DoNotOptimize(UniteOurs(*source));
    state.SetItemsProcessed(state.iterations() * glyphs);
}
// The argument is the number of shapes, all made before the timing starts.
BENCHMARK(BM_OverlapRemovalOfGlyphs)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
