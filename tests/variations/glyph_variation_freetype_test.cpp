// Inter's outlines placed from its gvar data at several weights, against FreeType's
// variation loader on the same glyphs (unscaled).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <cmath>

#include "glyf_outlines.h"
#include "variations/glyph_variation_data.h"

namespace vellumite {
namespace {

// Compares two readings of the same variable font, glyph by glyph at five weights. The glyph
// variations are loaded once from the gvar table and the default outlines, while FreeType opens
// the font file itself. At each weight FreeType is set first and its normalized coordinate is then
// handed to the interpolation, so both sides stand at the same location. Largest differences are
// gathered over the whole run and judged after FreeType is released.
TEST(InterAgainstFreeType, OutlinesAndAdvancesAtSeveralWeights)
{
    const QString path = QString::fromLatin1(testfonts::kInterRoman);
    const testfonts::TFontOutlines outlines = testfonts::ReadOutlines(path);
    const QByteArray gvar = testfonts::FontTable(path, "gvar");
    if (outlines.Glyphs.empty() || gvar.isEmpty())
        GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
    TGlyphVariations variations;
    variations.LoadFromTable(reinterpret_cast<const uint8_t*>(gvar.constData()), gvar.size(), outlines.Pointers(), 1);

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, testfonts::kInterRoman, 0, &face), 0);
    int compared = 0, composites = 0;
    double worst = 0, worstAdvance = 0;
    for (double weight : {100.0, 250.0, 555.0, 700.0, 900.0}) {
        // FreeType takes design coordinates as 16.16 fixed point, so 250 becomes 16384000.
        FT_Fixed design = static_cast<FT_Fixed>(weight * 65536);
        ASSERT_EQ(FT_Set_Var_Design_Coordinates(face, 1, &design), 0);
        FT_Fixed normalized = 0;
        // Reading the normalized value back, instead of computing it from the axis limits, keeps
        // any axis mapping in the font out of the comparison.
        ASSERT_EQ(FT_Get_Var_Blend_Coordinates(face, 1, &normalized), 0);
        const TVarTuple location{normalized / 65536.0};
        for (int32_t g = 0; g < variations.Count(); ++g) {
            const TVarGlyphOutline& o = outlines.Glyphs[static_cast<size_t>(g)];
            TVarGlyphInstance at;
            ASSERT_TRUE(variations[g]->InterpolateFromDeltas(at, location, true));
            if (o.GlyphType == gtComposite) {
                // Without recursion the slot keeps the component records, whose offsets can be
                // compared; a normal load would merge the components into one outline.
                ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE), 0);
                ASSERT_EQ(face->glyph->num_subglyphs, static_cast<FT_UInt>(o.ComponentOffsets.size()));
                for (FT_UInt k = 0; k < face->glyph->num_subglyphs; ++k) {
                    FT_Int index = 0, arg1 = 0, arg2 = 0;
                    FT_UInt flags = 0;
                    FT_Matrix m;
                    FT_Get_SubGlyph_Info(face->glyph, k, &index, &flags, &arg1, &arg2, &m);
                    // Without this flag the two arguments are point numbers to be matched, not
                    // distances, so they have no offset to compare.
                    if (flags & FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES) {
                        worst = std::max({worst, std::fabs(arg1 - at.ComponentOffsets[k].X),
                                          std::fabs(arg2 - at.ComponentOffsets[k].Y)});
                    }
                }
                ++composites;
            } else {
                ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
                const FT_Outline& ft = face->glyph->outline;
                ASSERT_EQ(static_cast<size_t>(ft.n_points), at.Points.size()) << "glyph " << g;
                for (int i = 0; i < ft.n_points; ++i) {
                    const double dx = std::fabs(ft.points[i].x - at.Points[static_cast<size_t>(i)].X);
                    const double dy = std::fabs(ft.points[i].y - at.Points[static_cast<size_t>(i)].Y);
                    EXPECT_LE(std::max(dx, dy), 1.0) << "glyph " << g << " point " << i << " at " << weight;
                    worst = std::max({worst, dx, dy});
                }
            }
            // Both branches have just loaded glyph g, so the slot holds its advance at the current
            // weight.
            worstAdvance = std::max(worstAdvance, std::fabs(face->glyph->metrics.horiAdvance - at.AdvanceWidth));
            ++compared;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_LE(worst, 1.0);
    EXPECT_LE(worstAdvance, 1.0);
    // The count runs over five weights, so passing takes more than 2000 glyphs in the font; this
    // stops a nearly empty run from succeeding.
    EXPECT_GT(compared, 10000);
    EXPECT_GT(composites, 100);
}

} // namespace
} // namespace vellumite
