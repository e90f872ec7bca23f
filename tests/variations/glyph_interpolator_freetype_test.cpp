// Peers judge the glyph interpolators and the phantom points: master layers cut from
// Inter's two-axis font by FreeType at its six masters, interpolated by us at other
// locations, against FreeType's own outlines and advances there; a gvar whose
// origin phantom point moves, without HVAR, read by us (also into master layers) and
// instanced by fontTools; and the vertical phantom points of a gvar we write,
// instanced by fontTools in a font with vmtx.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <random>

#include "glyf_outlines.h"
#include "glyph/layer_stack_test_font.h"
#include "support/python_reference.h"
#include "variations/byte_cursor.h"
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

// fontTools moves the origin phantom point of the glyphs MOVE of the font argv[1]
// by +30 and their advance edge by +50 in the bold region, drops HVAR and saves the
// font as argv[2].
constexpr const char* kMovePhantomPoints = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
f = TTFont(sys.argv[1])
del f['HVAR']
order = f.getGlyphOrder()
for g in MOVE:
    for v in f['gvar'].variations[order[g]]:
        if v.axes['wght'][1] > 0:
            c = v.coordinates
            x, y = c[-4] or (0, 0)
            c[-4] = (x + 30, y)
            x, y = c[-3] or (0, 0)
            c[-3] = (x + 50, y)
f.save(sys.argv[2])
)";

// Makes fontTools' instancer print, for every glyph it places, the name, then every
// point with the four phantom points last as "x,y", before it sets hmtx and vmtx.
constexpr const char* kPrintPlacedPoints = R"(
from fontTools.ttLib.tables import _g_l_y_f
_set = _g_l_y_f.table__g_l_y_f._setCoordinates
def _print(self, name, coord, hMetrics, vMetrics=None):
    print('points', name, ' '.join('%r,%r' % (float(x), float(y)) for x, y in coord))
    return _set(self, name, coord, hMetrics, vMetrics)
_g_l_y_f.table__g_l_y_f._setCoordinates = _print
)";

std::vector<TCoordinatePoint> ParsePoints(const QList<QByteArray>& aFields, qsizetype aFrom)
{
    std::vector<TCoordinatePoint> result;
    for (qsizetype i = aFrom; i < aFields.size(); ++i) {
        const QList<QByteArray> xy = aFields[i].split(',');
        result.push_back({xy.value(0).toDouble(), xy.value(1).toDouble()});
    }
    return result;
}

// Inter roman whose glyphs' phantom points fontTools moves (kMovePhantomPoints).
class PhantomPointsAgainstFontTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(path))
            GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
        ASSERT_TRUE(dir.isValid());
    }
    // Moves the glyphs aMove (a Python tuple) into `moved`, then runs aScript.
    TPythonRun Run(const char* aMove, const QString& aScript) const
    {
        return RunPythonProgram(QStringLiteral("MOVE = ") + QLatin1String(aMove) + QLatin1String(kMovePhantomPoints) +
                                    aScript,
                                {path, moved});
    }

    const QString path = QString::fromLatin1(testfonts::kInterRoman);
    QTemporaryDir dir;
    const QString moved = dir.filePath(QStringLiteral("moved.ttf"));
};

TEST_F(PhantomPointsAgainstFontTools, TheAdvanceIsTheDistanceOfItsTwoPhantomPoints)
{
    // fontTools moves the origin phantom point of three glyphs in the bold region by
    // +30 and the advance edge by +50, drops HVAR so that the advance comes from the
    // phantom points, and instances those glyphs and an untouched one: the bold
    // advance grows by 20, the origin by 30. (FreeType 2.12's unscaled loader keeps
    // the advance it had before, so it cannot judge this.)
    const TPythonRun run = Run("(36, 68, 100)", QStringLiteral(R"(
for w in (-0.5, 0.4, 1.0):
    i = TTFont(sys.argv[2])
    for g in (36, 68, 100, 37):
        instancer.instantiateGvarGlyph(i, order[g], {'wght': instancer.NormalizedAxisTriple(w, w, w)})
        print(w, g, i['hmtx'][order[g]][0])
)"));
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

TEST_F(PhantomPointsAgainstFontTools, ImportedMasterLayersMoveTheOutlineAgainstTheOrigin)
{
    // Inter with the origins of H, Q and o moved as above, read with its glyphs bound
    // to layer stacks, whose Bold (1) and Black (0.5) master layers are then generated
    // from the deltas. The layers keep their origin at 0: fontTools' points less its
    // origin phantom point, its advance and its left side bearing are what they hold.
    const TPythonRun run = Run("(161, 381, 775)", QLatin1String(kPrintPlacedPoints) + QStringLiteral(R"(
for w in (0.5, 1.0):
    i = TTFont(sys.argv[2])
    for g in (161, 381, 775, 759):
        print('at', w, g)
        instancer.instantiateGvarGlyph(i, order[g], {'wght': instancer.NormalizedAxisTriple(w, w, w)})
        print('hmtx', *i['hmtx'][order[g]])
)"));
    ASSERT_TRUE(run.Ok) << run.Errors.constData();

    const testfonts::TFontOutlines outlines = testfonts::ReadOutlines(moved);
    const QByteArray gvar = testfonts::FontTable(moved, "gvar");
    TFreeTypeFace ft(moved.toLocal8Bit().constData());
    ASSERT_NE(ft.Face(), nullptr);
    TLayerTestFont font(true);
    std::vector<TGlyphLayers*> stacks(outlines.Glyphs.size(), nullptr);
    std::map<int32_t, TLayerTestGlyph*> glyphs;
    // H, Q and o move their origin; n does not.
    for (const int32_t g : {161, 381, 759, 775}) {
        TLayerTestGlyph* glyph = font.Add(QString::number(g));
        ASSERT_TRUE(ft.Load(static_cast<FT_UInt>(g)));
        FillLayer(*glyph->Layers().AddMaster(font.Master(0)), ft.Face()->glyph);
        stacks[static_cast<size_t>(g)] = &glyph->Layers();
        glyphs[g] = glyph;
    }
    TGlyphVariations variations;
    variations.LoadFromTable(reinterpret_cast<const uint8_t*>(gvar.constData()), gvar.size(), outlines.Pointers(), 1,
                             stacks);
    ASSERT_TRUE(variations.Warnings().isEmpty());
    for (const auto& [g, glyph] : glyphs) {
        variations[g]->GenerateLayer(font.Master(1));
        variations[g]->GenerateLayer(font.Master(2));
    }

    int32_t compared = 0;
    double w = 0;
    int32_t g = 0;
    std::vector<TCoordinatePoint> theirs;
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f[0] == "at") {
            ASSERT_EQ(f.size(), 3);
            w = f[1].toDouble();
            g = f[2].toInt();
        } else if (f[0] == "points") {
            theirs = ParsePoints(f, 2);
        } else if (f[0] == "hmtx") {
            ASSERT_EQ(f.size(), 3);
            TGlyphLayerMaster* layer = glyphs.at(g)->Layers().FindByMaster(font.Master(w == 1.0 ? 1 : 2));
            ASSERT_NE(layer, nullptr);
            const TVarGlyphOutline ours = VarGlyphOutlineOf(*layer);
            ASSERT_EQ(ours.Points.size() + 4, theirs.size()) << g;
            const TCoordinatePoint origin = theirs[theirs.size() - 4];
            double left = ours.Points.front().X;
            for (size_t k = 0; k < ours.Points.size(); ++k) {
                EXPECT_NEAR(ours.Points[k].X, theirs[k].X - origin.X, 1e-3) << g << " at " << w << " point " << k;
                EXPECT_NEAR(ours.Points[k].Y, theirs[k].Y, 1e-3) << g << " at " << w << " point " << k;
                left = std::min(left, ours.Points[k].X);
            }
            EXPECT_DOUBLE_EQ(layer->Metrics().HorizontalOffset(), 0);
            EXPECT_NEAR(layer->Metrics().ValueAW(), theirs[theirs.size() - 3].X - origin.X, 1e-3) << g << " at " << w;
            EXPECT_NEAR(layer->Metrics().ValueAW(), f[1].toDouble(), 0.5) << g << " at " << w;
            EXPECT_NEAR(left, f[2].toDouble(), 1.0) << g << " at " << w;
            // The moved glyphs' origin went 30 w right in fontTools' coordinates.
            EXPECT_NEAR(origin.X, g != 759 ? 30 * w : 0, 1e-3) << g << " at " << w;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 8);
}

TEST(VerticalPhantomPointsAgainstFontTools, TheTopOriginAndAdvanceHeightAsFontToolsReadThem)
{
    // A square glyph with vertical metrics (top origin 880, advance height 1000; at
    // Bold 900 and 1100), its gvar written by us into a font fontTools builds with
    // vmtx. fontTools' instancer places the glyph from our bytes; its top and bottom
    // phantom points and vmtx advance are what our interpolator and our reader give.
    TLayerTestFont font;
    TLayerTestGlyph* glyph = font.Add(QStringLiteral("a"));
    TGlyphLayerMaster* regular = glyph->Layers().AddMaster(font.Master(0));
    TGlyphLayerMaster* bold = glyph->Layers().AddMaster(font.Master(1));
    testing::AddRectCW(regular->Outline()->Elements(), 0, 0, 100, 100);
    testing::AddRectCW(bold->Outline()->Elements(), 0, 0, 120, 120);
    regular->Metrics().InitAW(500);
    bold->Metrics().InitAW(600);
    regular->Metrics().InitVerticalMetricsOffset(880, 1000);
    bold->Metrics().InitVerticalMetricsOffset(900, 1100);
    TGlyphLayerInterpolator interpolator(&font.fAxes, glyph->Layers());
    interpolator.Prepare();
    ASSERT_EQ(interpolator.TupleVariationHeaders().Count(), 1);

    const TVarGlyphOutline& outline = interpolator.DefaultOutline();
    TVarGlyphOutline notdef;
    std::vector<uint8_t> data;
    TVarTuples shared;
    interpolator.TupleVariationHeaders().Save(data, shared);
    auto headers = std::make_unique<TTupleVariationHeaders>(&outline);
    TByteCursor cursor(data.data(), data.data() + data.size());
    headers->LoadFromStream(cursor, 1, shared);
    TGlyphVariations written;
    written.Add(std::make_unique<TTupleVariationHeaders>(&notdef));
    written.Add(std::move(headers));
    const QByteArray table = written.SaveToTable(1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("gvar.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    QStringList points;
    for (const TCoordinatePoint& p : outline.Points)
        points << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
    const QString script = QLatin1String(kPrintPlacedPoints) + QStringLiteral(R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.varLib import instancer
pts = [tuple(float(v) for v in p.split(',')) for p in sys.argv[2].split()]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(['.notdef', 'a'])
fb.setupCharacterMap({0x61: 'a'})
pen = TTGlyphPen(None)
pen.moveTo(pts[0])
for p in pts[1:]:
    pen.lineTo(p)
pen.closePath()
fb.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'a': pen.glyph()})
fb.setupHorizontalMetrics({'.notdef': (500, 0), 'a': (500, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupVerticalMetrics({'.notdef': (1000, 0), 'a': (1000, 780)})
fb.setupVerticalHeader(ascent=500, descent=-500)
fb.setupNameTable({'familyName': 'Square', 'styleName': 'Regular'})
fb.setupFvar(axes=[('wght', 400, 400, 900, 'Weight')], instances=[])
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[3])
f = TTFont(sys.argv[3])
gvar = newTable('gvar')
gvar.decompile(open(sys.argv[1], 'rb').read(), f)
f['gvar'] = gvar
f.save(sys.argv[3])
for w in (0.25, 0.5, 1.0):
    i = TTFont(sys.argv[3])
    print('at', w)
    instancer.instantiateGvarGlyph(i, 'a', {'wght': instancer.NormalizedAxisTriple(w, w, w)})
    print('vmtx', *i['vmtx']['a'])
)");
    const TPythonRun run =
        RunPythonProgram(script, {file.fileName(), points.join(QLatin1Char(' ')), dir.filePath(QStringLiteral("v.ttf"))});
    ASSERT_TRUE(run.Ok) << run.Errors.constData();

    TGlyphVariations read;
    read.LoadFromTable(reinterpret_cast<const uint8_t*>(table.constData()), table.size(), {&notdef, &outline}, 1);
    int32_t compared = 0;
    double w = 0;
    std::vector<TCoordinatePoint> theirs;
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f[0] == "at") {
            w = f[1].toDouble();
        } else if (f[0] == "points") {
            theirs = ParsePoints(f, 2);
        } else if (f[0] == "vmtx") {
            ASSERT_EQ(f.size(), 3);
            ASSERT_EQ(theirs.size(), 8u);
            const double top = theirs[6].Y, bottom = theirs[7].Y;
            TGlyphLayerInterpolated layer(&glyph->Layers(), TVarTuple{w});
            interpolator.Generate(layer);
            EXPECT_NEAR(layer.Metrics().VerticalOffset(), top, 1e-9) << w;
            EXPECT_NEAR(layer.Metrics().ValueAH(), top - bottom, 1e-9) << w;
            EXPECT_NEAR(layer.Metrics().ValueAH(), f[1].toDouble(), 0.5) << w;
            TVarGlyphInstance back;
            ASSERT_TRUE(read[1]->InterpolateFromDeltas(back, TVarTuple{w}, false));
            EXPECT_NEAR(back.VerticalOffset, top, 1e-9) << w;
            EXPECT_NEAR(back.AdvanceHeight, top - bottom, 1e-9) << w;
            double highest = back.Points.front().Y;
            for (const TCoordinatePoint& p : back.Points)
                highest = std::max(highest, p.Y);
            EXPECT_NEAR(back.VerticalOffset - highest, f[2].toDouble(), 0.5) << w;
            // The top origin moves 20 w up, the advance height grows 100 w.
            EXPECT_NEAR(top, 880 + 20 * w, 1e-9) << w;
            EXPECT_NEAR(top - bottom, 1000 + 100 * w, 1e-9) << w;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 3);
}

} // namespace
} // namespace vellumite
