// Placing every glyph of Inter at a weight from its gvar data, beside FreeType's
// variation loader on the same glyphs (unscaled, unhinted), in the same run. The
// summary prints both times and their ratio (ours / FreeType). The interpolator
// benchmark starts from master layers instead (Inter's three masters as glyph layers):
// deriving every simple glyph's headers and generating its layer at the weight.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <chrono>

#include "tests/glyph/layer_stack_test_font.h"
#include "tests/variations/glyf_outlines.h"
#include "variations/glyph_interpolators.h"
#include "variations/glyph_variation_data.h"

namespace vellumite {
namespace {

// Holds one font file in two forms: parsed outlines and raw gvar bytes for our loader, and an open
// FreeType face for the comparison. The face carries state, because the design coordinates set on
// it stay in force until they are set again.
struct TInter {
    TInter()
    {
        outlines = testfonts::ReadOutlines(QString::fromLatin1(testfonts::kInterRoman));
        gvar = testfonts::FontTable(QString::fromLatin1(testfonts::kInterRoman), "gvar");
        FT_Init_FreeType(&library);
        // FreeType returns nonzero on failure. A null face makes Ok() false, and the benchmarks
        // then skip instead of running.
        if (FT_New_Face(library, testfonts::kInterRoman, 0, &face) != 0)
            face = nullptr;
    }
    ~TInter()
    {
        // The face belongs to the library, so it is released first.
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool Ok() const { return face && !outlines.Glyphs.empty() && !gvar.isEmpty(); }
    testfonts::TFontOutlines outlines;
    QByteArray gvar;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Built on the first call and shared by every benchmark here, so the font is read once and stays
// outside the timed loops.
TInter& Inter()
{
    static TInter inter;
    return inter;
}

constexpr double kWeight = 700;

// Reads the gvar data and places every glyph at the weight.
double OursOnce(TInter& f, const TVarTuple& aLocation)
{
    // A fresh object on each call, so reading the gvar table is part of the measured time.
    TGlyphVariations variations;
    variations.LoadFromTable(reinterpret_cast<const uint8_t*>(f.gvar.constData()), f.gvar.size(), f.outlines.Pointers(), 1);
    TVarGlyphInstance at;
    // The sum has no meaning as a number. It makes the result depend on each placed glyph, so the
    // compiler can't drop the work.
    double sum = 0;
    for (const auto& headers : variations) {
        headers->InterpolateFromDeltas(at, aLocation, true);
        // Glyphs without an outline, such as a space, have no first point to read.
        if (!at.Points.empty())
            sum += at.Points[0].X;
    }
    return sum;
}

// Loads at whatever location the face currently holds, so Location() must have run before.
double FreeTypeOnce(TInter& f)
{
    double sum = 0;
    for (FT_Long g = 0; g < f.face->num_glyphs; ++g) {
        // NO_SCALE gives font units and needs no size set on the face. NO_RECURSE returns a
        // composite as a list of components instead of an assembled outline, so composites add
        // nothing to the sum.
        FT_Load_Glyph(f.face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE);
        if (f.face->glyph->outline.n_points > 0)
            sum += f.face->glyph->outline.points[0].x;
    }
    return sum;
}

// Sets the face to kWeight and returns the same place in normalized coordinates for our code, so
// both sides work at one location. With a default of 400 and a maximum of 900, weight 700 is (700
// - 400) / (900 - 400) = 0.6 before any avar mapping, which FreeType applies itself.
TVarTuple Location(TInter& f)
{
    // FreeType takes 16.16 fixed point: 700 becomes 700 * 65536 = 45875200.
    FT_Fixed design = static_cast<FT_Fixed>(kWeight * 65536);
    FT_Set_Var_Design_Coordinates(f.face, 1, &design);
    FT_Fixed normalized = 0;
    FT_Get_Var_Blend_Coordinates(f.face, 1, &normalized);
    return TVarTuple{normalized / 65536.0};
}

void BM_OursReadAndPlaceAllGlyphs(benchmark::State& state)
{
    TInter& f = Inter();
    if (!f.Ok()) {
        state.SkipWithError("Inter is not installed (fonts-inter-variable)");
        return;
    }
    const TVarTuple at = Location(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(OursOnce(f, at));
    state.SetItemsProcessed(state.iterations() * int64_t(f.outlines.Glyphs.size()));
}
BENCHMARK(BM_OursReadAndPlaceAllGlyphs)->Unit(benchmark::kMillisecond);

void BM_OursPlaceAllGlyphs(benchmark::State& state)
{
    TInter& f = Inter();
    if (!f.Ok()) {
        state.SkipWithError("Inter is not installed (fonts-inter-variable)");
        return;
    }
    const TVarTuple at = Location(f);
    TGlyphVariations variations;
    // Loaded before the loop, so only placing is timed. The gap to BM_OursReadAndPlaceAllGlyphs is
    // the cost of reading the table.
    variations.LoadFromTable(reinterpret_cast<const uint8_t*>(f.gvar.constData()), f.gvar.size(), f.outlines.Pointers(), 1);
    TVarGlyphInstance instance;
    for (auto _ : state)
        for (const auto& headers : variations) {
            headers->InterpolateFromDeltas(instance, at, true);
            benchmark::DoNotOptimize(instance.Points.data());
        }
    state.SetItemsProcessed(state.iterations() * int64_t(f.outlines.Glyphs.size()));
}
BENCHMARK(BM_OursPlaceAllGlyphs)->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoadAllGlyphs(benchmark::State& state)
{
    TInter& f = Inter();
    if (!f.Ok()) {
        state.SkipWithError("Inter is not installed (fonts-inter-variable)");
        return;
    }
    // Called for its effect on the shared face; the returned tuple isn't needed.
    Location(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(FreeTypeOnce(f));
    state.SetItemsProcessed(state.iterations() * int64_t(f.face->num_glyphs));
}
BENCHMARK(BM_FreeTypeLoadAllGlyphs)->Unit(benchmark::kMillisecond);

// Inter-roman's simple glyphs as layer stacks with its three masters (100, 400, 900).
struct TInterLayers {
    TInterLayers()
    {
        TInter& f = Inter();
        if (!f.Ok())
            return;
        font.fAxes[0]->minValue = 100;
        // Normalized -1 is the low end of the axis, where the 100 master sits.
        font.fMasters.AddMaster(TVarTuple{-1});
        variations.LoadFromTable(reinterpret_cast<const uint8_t*>(f.gvar.constData()), f.gvar.size(),
                                 f.outlines.Pointers(), 1);
        for (int32_t g = 0; g < variations.Count(); ++g) {
            // The index g addresses the outlines and the variations alike. It also becomes the
            // glyph's name and its entry in glyphs.
            if (f.outlines.Glyphs[static_cast<size_t>(g)].GlyphType != gtSimple)
                continue;
            testing::TLayerTestGlyph* glyph = font.Add(QString::number(g));
            for (int32_t m = 0; m < font.fMasters.Count(); ++m) {
                TVarGlyphInstance at;
                variations[g]->InterpolateFromDeltas(at, font.fMasters[m]->Tuple(), false);
                TGlyphLayerMaster* layer = glyph->Layers().AddMaster(font.fMasters[m]);
                for (int32_t c = 0; c < at.ContourCount(); ++c) {
                    TOutlinePath* path = layer->Outline()->Elements().AddPath(bcQuadraticTTF);
                    // ContourEnds holds the index of a contour's last point, hence <=. A contour
                    // from 4 to 7 has four points.
                    for (int32_t i = at.ContourStart(c); i <= at.ContourEnds[static_cast<size_t>(c)]; ++i)
                        path->Contour().Add(TTrueTypePoint(at.Points[static_cast<size_t>(i)], true));
                }
                layer->Metrics().InitAW(at.AdvanceWidth);
            }
            glyphs.push_back(g);
        }
    }
    testing::TLayerTestFont font;
    TGlyphVariations variations;
    // Glyph indices of the simple glyphs, so FreeType can load the same set.
    std::vector<int32_t> glyphs;
};

// The constructor calls Inter(), so that object is finished first and destroyed after this one.
TInterLayers& InterLayers()
{
    static TInterLayers layers;
    return layers;
}

// Derives every glyph's headers from its layers and generates its layer at aLocation.
double InterpolatorsOnce(TInterLayers& l, const TVarTuple& aLocation)
{
    double sum = 0;
    for (const auto& glyph : l.font.fGlyphs) {
        TGlyphLayerInterpolator interpolator(&l.font.fAxes, glyph->Layers());
        // Must come before Generate(). It sits inside the timed pass, so deriving the headers
        // counts.
        interpolator.Prepare();
        TGlyphLayerInterpolated layer(&glyph->Layers(), aLocation);
        interpolator.Generate(layer);
        sum += layer.Metrics().ValueAW();
    }
    return sum;
}

// FreeType loading the same glyphs at the location.
double FreeTypeSimpleOnce(TInter& f, const std::vector<int32_t>& aGlyphs)
{
    double sum = 0;
    for (int32_t g : aGlyphs) {
        // NO_RECURSE isn't needed, as the list holds simple glyphs only.
        FT_Load_Glyph(f.face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        sum += f.face->glyph->metrics.horiAdvance;
    }
    return sum;
}

void BM_OursInterpolatorsFromLayers(benchmark::State& state)
{
    TInter& f = Inter();
    if (!f.Ok()) {
        state.SkipWithError("Inter is not installed (fonts-inter-variable)");
        return;
    }
    const TVarTuple at = Location(f);
    // Builds the layers before timing starts.
    TInterLayers& l = InterLayers();
    for (auto _ : state)
        benchmark::DoNotOptimize(InterpolatorsOnce(l, at));
    state.SetItemsProcessed(state.iterations() * int64_t(l.glyphs.size()));
}
BENCHMARK(BM_OursInterpolatorsFromLayers)->Unit(benchmark::kMillisecond);

// Both on the same glyphs, best of several runs each, and the ratio.
void BM_Summary(benchmark::State& state)
{
    TInter& f = Inter();
    if (!f.Ok()) {
        state.SkipWithError("Inter is not installed (fonts-inter-variable)");
        return;
    }
    const TVarTuple at = Location(f);
    // Keeps the smallest of five times, the one least disturbed by other load. The start value of
    // 1e300 is above any real time, so the first run replaces it.
    auto best = [](auto&& run) {
        double b = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(run());
            b = std::min(b, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return b;
    };
    TInterLayers& l = InterLayers();
    for (auto _ : state) {
        const double ours = best([&] { return OursOnce(f, at); });
        const double freetype = best([&] { return FreeTypeOnce(f); });
        state.counters["ours_ms"] = ours;
        state.counters["freetype_ms"] = freetype;
        // Below 1 means ours is faster: 6 ms against 8 ms gives 0.75.
        state.counters["ratio_ours_to_freetype"] = ours / freetype;
        const double interpolators = best([&] { return InterpolatorsOnce(l, at); });
        const double freetypeSimple = best([&] { return FreeTypeSimpleOnce(f, l.glyphs); });
        state.counters["interpolators_ms"] = interpolators;
        state.counters["freetype_simple_ms"] = freetypeSimple;
        state.counters["ratio_interpolators_to_freetype"] = interpolators / freetypeSimple;
    }
}
// One iteration is enough, since the body already makes 4 * 5 = 20 timed passes.
BENCHMARK(BM_Summary)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vellumite
