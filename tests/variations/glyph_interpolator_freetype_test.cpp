// Peers judge the glyph interpolators and the phantom points: master layers cut from
// Inter's two-axis font by FreeType at its six masters, interpolated by us at other
// locations, against FreeType's own outlines and advances there; and a gvar whose
// origin phantom point moves, without HVAR, read by us and instanced by fontTools.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <random>

#include "glyf_outlines.h"
#include "glyph/layer_stack_test_font.h"
#include "support/python_reference.h"
#include "variations/glyph_interpolators.h"

namespace vellumite {
namespace {

using testing::TLayerTestFont;
using testing::TLayerTestGlyph;

class TFreeTypeFace {
public:
    explicit TFreeTypeFace(const char* aPath)
    {
        if (FT_Init_FreeType(&fLibrary) == 0 && FT_New_Face(fLibrary, aPath, 0, &fFace) != 0)
            fFace = nullptr;
    }
    ~TFreeTypeFace()
    {
        if (fFace)
            FT_Done_Face(fFace);
        if (fLibrary)
            FT_Done_FreeType(fLibrary);
    }
    FT_Face Face() const { return fFace; }
    // Normalized coordinates, one per axis.
    void SetLocation(const TVarTuple& aTuple)
    {
        std::vector<FT_Fixed> coords;
        for (double v : aTuple)
            coords.push_back(static_cast<FT_Fixed>(std::lround(v * 65536)));
        ASSERT_EQ(FT_Set_Var_Blend_Coordinates(fFace, static_cast<FT_UInt>(coords.size()), coords.data()), 0);
    }
    // The glyph's unscaled outline, or false for a glyph FreeType does not give as one.
    bool Load(FT_UInt aGlyph)
    {
        return FT_Load_Glyph(fFace, aGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
               fFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    }

private:
    FT_Library fLibrary = nullptr;
    FT_Face fFace = nullptr;
};

// Fills a layer with the glyph FreeType loaded last: one path per contour, and its advance.
void FillLayer(TBaseGlyphLayer& aLayer, const FT_GlyphSlot aSlot)
{
    const FT_Outline& o = aSlot->outline;
    int32_t first = 0;
    for (int32_t c = 0; c < o.n_contours; ++c) {
        TOutlinePath* path = aLayer.Outline()->Elements().AddPath(bcQuadraticTTF);
        for (int32_t i = first; i <= o.contours[c]; ++i)
            path->Contour().Add(TTrueTypePoint({double(o.points[i].x), double(o.points[i].y)}, (o.tags[i] & 1) != 0));
        first = o.contours[c] + 1;
    }
    aLayer.Outline()->Changed();
    aLayer.Metrics().InitAW(double(aSlot->metrics.horiAdvance));
}

TEST(InterpolatorAgainstFreeType, InterMastersInterpolateToFreeTypesOutlines)
{
    TFreeTypeFace ft(testfonts::kInterTwoAxes);
    if (!ft.Face())
        GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
    // Inter's axes (wght 100..400..900, slnt -10..0) and its six masters.
    TLayerTestFont font;
    font.fAxes[0]->minValue = 100;
    font.fMasters.Clear();
    TVariationAxis* slnt = font.fAxes.AddVariationAxis(-1);
    slnt->InitByTag(QStringLiteral("slnt"));
    slnt->minValue = -10;
    slnt->defaultValue = 0;
    slnt->maxValue = 0;
    font.fMasters.AddDefault();
    const std::vector<TVarTuple> masters = {TVarTuple({-1, 0}), TVarTuple({1, 0}), TVarTuple({0, -1}),
                                            TVarTuple({-1, -1}), TVarTuple({1, -1})};
    for (const TVarTuple& m : masters)
        font.fMasters.AddMaster(m);
    ASSERT_EQ(font.fMasters.Count(), 6);

    std::mt19937 random(1214);
    std::uniform_real_distribution<double> weight(-1.0, 1.0), slant(-1.0, 0.0);
    std::vector<TVarTuple> locations = {TVarTuple({0.5, 0}), TVarTuple({-0.3, -0.6})};
    for (int i = 0; i < 4; ++i)
        locations.push_back(TVarTuple({weight(random), slant(random)}));

    int32_t glyphs = 0, points = 0;
    double worst = 0, worstAdvance = 0, worstAdvanceOnly = 0, sum = 0;
    const FT_Long count = ft.Face()->num_glyphs;
    for (FT_Long g = 1; g < count; g += 9) {
        TLayerTestGlyph* glyph = font.Add(QString::number(g));
        bool simple = true;
        for (int32_t m = 0; m < font.fMasters.Count() && simple; ++m) {
            ft.SetLocation(font.fMasters[m]->Tuple());
            simple = ft.Load(static_cast<FT_UInt>(g)) && ft.Face()->glyph->outline.n_points > 0;
            if (simple)
                FillLayer(*glyph->Layers().AddMaster(font.fMasters[m]), ft.Face()->glyph);
        }
        if (!simple)
            continue;
        TGlyphLayerInterpolator outlines(&font.fAxes, glyph->Layers());
        outlines.Prepare();
        TGlyphLayerInterpolatorAdvanceWidth advances(&font.fAxes, glyph->Layers());
        advances.Prepare();
        ASSERT_TRUE(outlines.TupleVariationHeaders().FullyCompatible()) << g;
        EXPECT_LE(outlines.TupleVariationHeaders().Count(), 5);
        for (const TVarTuple& at : locations) {
            TGlyphLayerInterpolated layer(&glyph->Layers(), at);
            outlines.Generate(layer);
            ft.SetLocation(at);
            ASSERT_TRUE(ft.Load(static_cast<FT_UInt>(g)));
            const FT_Outline& o = ft.Face()->glyph->outline;
            const TVarGlyphOutline ours = VarGlyphOutlineOf(layer);
            ASSERT_EQ(ours.Points.size(), static_cast<size_t>(o.n_points)) << g;
            for (int32_t i = 0; i < o.n_points; ++i) {
                const double d = std::max(std::fabs(ours.Points[static_cast<size_t>(i)].X - o.points[i].x),
                                          std::fabs(ours.Points[static_cast<size_t>(i)].Y - o.points[i].y));
                EXPECT_LE(d, 1.5) << "glyph " << g << " point " << i;
                worst = std::max(worst, d);
                sum += d;
                ++points;
            }
            const double advance = double(ft.Face()->glyph->metrics.horiAdvance);
            worstAdvance = std::max(worstAdvance, std::fabs(layer.Metrics().ValueAW() - advance));
            worstAdvanceOnly =
                std::max(worstAdvanceOnly, std::fabs(advances.TupleVariationHeaders().AdvanceWidthAt(at, true) - advance));
        }
        ++glyphs;
    }
    EXPECT_GT(glyphs, 150);
    EXPECT_GT(points, 20000);
    // The masters FreeType gives are rounded to whole units and FreeType rounds what it
    // places, from deltas its own inference does not round: single points may differ
    // by a little more than a unit, the mean stays far below.
    EXPECT_LE(worst, 1.5);
    EXPECT_LT(sum / points, 0.4);
    EXPECT_LE(worstAdvance, 1.0);
    EXPECT_LE(worstAdvanceOnly, 1.0);
    RecordProperty("WorstPoint", QString::number(worst).toStdString());
    RecordProperty("MeanPoint", QString::number(sum / points).toStdString());
}

TEST(PhantomPointsAgainstFontTools, TheAdvanceIsTheDistanceOfItsTwoPhantomPoints)
{
    // fontTools moves the origin phantom point of three glyphs in the bold region by
    // +30 and the advance edge by +50, drops HVAR so that the advance comes from the
    // phantom points, and instances those glyphs and an untouched one: the bold
    // advance grows by 20, the origin by 30. (FreeType 2.12's unscaled loader keeps
    // the advance it had before, so it cannot judge this.)
    const QString path = QString::fromLatin1(testfonts::kInterRoman);
    if (!QFile::exists(path))
        GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString moved = dir.filePath(QStringLiteral("moved.ttf"));
    const QString script = QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
f = TTFont(sys.argv[1])
del f['HVAR']
order = f.getGlyphOrder()
for g in (36, 68, 100):
    for v in f['gvar'].variations[order[g]]:
        if v.axes['wght'][1] > 0:
            c = v.coordinates
            x, y = c[-4] or (0, 0)
            c[-4] = (x + 30, y)
            x, y = c[-3] or (0, 0)
            c[-3] = (x + 50, y)
f.save(sys.argv[2])
for w in (-0.5, 0.4, 1.0):
    i = TTFont(sys.argv[2])
    for g in (36, 68, 100, 37):
        instancer.instantiateGvarGlyph(i, order[g], {'wght': instancer.NormalizedAxisTriple(w, w, w)})
        print(w, g, i['hmtx'][order[g]][0])
)");
    const TPythonRun run = RunPythonProgram(script, {path, moved});
    ASSERT_TRUE(run.Ok) << run.Errors.constData();

    const testfonts::TFontOutlines outlines = testfonts::ReadOutlines(moved);
    const QByteArray gvar = testfonts::FontTable(moved, "gvar");
    TGlyphVariations variations;
    variations.LoadFromTable(reinterpret_cast<const uint8_t*>(gvar.constData()), gvar.size(), outlines.Pointers(), 1);
    const QByteArray original = testfonts::FontTable(path, "gvar");
    const testfonts::TFontOutlines originalOutlines = testfonts::ReadOutlines(path);
    TGlyphVariations before;
    before.LoadFromTable(reinterpret_cast<const uint8_t*>(original.constData()), original.size(),
                         originalOutlines.Pointers(), 1);

    int32_t compared = 0;
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        ASSERT_EQ(f.size(), 3) << line.constData();
        const double w = f[0].toDouble();
        const int32_t g = f[1].toInt();
        TVarGlyphInstance ours, old;
        ASSERT_TRUE(variations[g]->InterpolateFromDeltas(ours, TVarTuple{w}, false));
        ASSERT_TRUE(before[g]->InterpolateFromDeltas(old, TVarTuple{w}, false));
        EXPECT_NEAR(ours.AdvanceWidth, f[2].toDouble(), 0.5) << g << " at " << w;
        const bool changed = g != 37 && w > 0;
        EXPECT_NEAR(ours.AdvanceWidth - old.AdvanceWidth, changed ? 20 * w : 0, 1e-9) << g << " at " << w;
        EXPECT_NEAR(ours.HorizontalOffset - old.HorizontalOffset, changed ? 30 * w : 0, 1e-9) << g << " at " << w;
        ++compared;
    }
    EXPECT_EQ(compared, 12);
}

} // namespace
} // namespace vellumite
