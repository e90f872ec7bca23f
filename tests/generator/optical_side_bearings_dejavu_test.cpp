// Optical spacing of a real, well-spaced font: DejaVu Sans read by the importer. The
// lowercase passes of the side-bearing programme, at the spacing factor the generator
// uses, should give the lowercase letters bearings of the sign and about the size the
// font's designer gave them.

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <cstdlib>

#include "font/font_container.h"
#include "font/font_figures.h"
#include "font/optical_side_bearings.h"
#include "io/opentype_importer.h"

namespace vellumite {
namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans has 2048 units per em. Each optical bearing may lie within 1/32 em (64
// units) of the designer's; together they lie within 1/64 em (32 units) root mean
// square; a bearing the designer made clearly negative or clearly positive (more than
// 1/64 em) keeps that sign. Today's largest difference is 58 units (the right side of
// x), the root mean square 27.7 units. A swapped side, a wrong scale or a lost
// placement offset moves the bearings by far more.
constexpr int32_t kBearingTolerance = 64;
constexpr double kRmsTolerance = 32;
constexpr int32_t kClearSign = 32;

TEST(OpticalSideBearingsOfDejaVuSans, LowercaseBearingsHaveTheSignAndSizeOfTheFontsOwn)
{
    ASSERT_TRUE(QFile::exists(kDejaVuSans)) << kDejaVuSans << " is missing (package fonts-dejavu-core)";
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(kDejaVuSans);
    ASSERT_EQ(font.UnitsPerEm(), 2048);
    TFontMaster* master = font.FontMasters()->DefaultMaster();
    ASSERT_NE(master, nullptr);

    // The lowercase passes of the programme with the generator's settings.
    TOpticalMetrics metrics(&font, master);
    metrics.SetUpemPerc(0.25);
    metrics.SetFaultFactor1(25);
    TCharMetricsObjectList list;
    TCharList lower;
    lower.NewRange('a', 'z');
    const int32_t d1 = metrics.CalcAvgRSBByKernMetrics(list, lower, lower, 0, 15);
    metrics.CalcFreqLSB(list, lower, lower, d1, 15, 20);
    const int32_t a = metrics.CalcAvgLSB(list, lower);
    metrics.CalcFreqRSB(list, lower, lower, a, 20, 30);
    metrics.CorrectSideBearings(list);

    double sumSquares = 0;
    int32_t count = 0;
    for (int32_t c = 'a'; c <= 'z'; ++c) {
        const TCharMetrics* m = list.CharMetricsByCodePoint(c);
        ASSERT_NE(m, nullptr) << char(c);
        TGlyphContainer* glyph = nullptr;
        ASSERT_TRUE(font.GlyphByCodepoint(c, glyph));
        TGlyphLayerAt at(*glyph, master);
        struct TSide {
            const char* Name;
            int32_t Ours, Theirs;
        };
        const TSide sides[] = {{"left", m->lsb, at.Layer()->Metrics().IntValueLSB()},
                               {"right", m->rsb, at.Layer()->Metrics().IntValueRSB()}};
        for (const auto& [side, ours, theirs] : sides) {
            EXPECT_LE(std::abs(ours - theirs), kBearingTolerance) << char(c) << " " << side << ": " << ours
                                                                  << " against the font's " << theirs;
            if (std::abs(theirs) > kClearSign) {
                EXPECT_EQ(ours > 0, theirs > 0) << char(c) << " " << side << ": " << ours << " against " << theirs;
            }
            sumSquares += double(ours - theirs) * double(ours - theirs);
            ++count;
        }
    }
    EXPECT_LT(std::sqrt(sumSquares / count), kRmsTolerance);
}

} // namespace
} // namespace vellumite
