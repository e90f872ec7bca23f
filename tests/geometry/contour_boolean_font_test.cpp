// Overlap removal of a real font's glyphs (Inter, Debian's fonts-inter-variable, read by
// fontTools), judged by rasterising (JudgeUnion): the united outline has no two contours
// that overlap and covers the area the glyph covered, within 0.1 %.
//
// The test runs a fixed sample of the font's overlapping glyphs (those among every twelfth
// glyph, and the glyphs that went wrong once or were judged wrong once); VELLUMITE_FONT_SWEEP=all runs every one of
// them, as bench_contour_boolean's summary does.

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <set>

#include "font_glyph_outlines.h"
#include "geometry/contour_boolean.h"
#include "platform/datetime.h"

namespace vellumite {
namespace {

using namespace vellumite::testing;

// The budget never decides here: the clock stands still.
struct TFrozenTicks : TScopedTickSource {
    TFrozenTicks() : TScopedTickSource([] { return uint64_t(1000); }) {}
};

class InterGlyphs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QFile::exists(QString::fromUtf8(cInterFont))) return;
        QString error;
        sGlyphs = new std::vector<TFontGlyphOutline>(ReadFontGlyphOutlines(QString::fromUtf8(cInterFont), error));
        sError = error.toStdString();
    }
    static void TearDownTestSuite() {
        delete sGlyphs;
        sGlyphs = nullptr;
    }
    void SetUp() override {
        if (!sGlyphs) GTEST_SKIP() << "Inter is not installed (Debian package fonts-inter-variable)";
        ASSERT_TRUE(sError.empty()) << sError;
        ASSERT_GT(sGlyphs->size(), 2000u);
    }
    static const TFontGlyphOutline* Glyph(int32_t aCode) {
        for (const auto& g : *sGlyphs)
            if (g.Code == aCode) return &g;
        return nullptr;
    }
    static std::vector<TFontGlyphOutline>* sGlyphs;
    static std::string sError;
};
std::vector<TFontGlyphOutline>* InterGlyphs::sGlyphs = nullptr;
std::string InterGlyphs::sError;

// The judge's reference area: two stems that share both long edges cover the area of
// their union, not more (an antialiased fill counts the shared edges' pixels twice).
TEST(RasterJudge, ContoursSharingEdgesCountTheirAreaOnce) {
    TFontGlyphOutline g;
    for (const auto& [bottom, top] : {std::pair{-8.0, 1640.0}, std::pair{-108.0, 1540.0}}) {
        auto c = std::make_unique<TContour>(bcQuadraticTTF);
        for (const TCoordinatePoint& p : {TCoordinatePoint{496, bottom}, TCoordinatePoint{496, top},
                                          TCoordinatePoint{768, top}, TCoordinatePoint{768, bottom}})
            c->AddNewPointDouble(p.X, p.Y, true);
        g.Contours.push_back(std::move(c));
    }
    const QPainterPath input = PathOfContours(View(g.Contours));
    const TRasterFrame frame(input.boundingRect(), 512);
    const double exact = 272.0 * 1748.0;
    EXPECT_NEAR(frame.Area(input, Qt::WindingFill), exact, exact * 1e-3);
    EXPECT_NEAR(std::fabs(ExactArea(*g.Contours[0])), 272.0 * 1648.0, 1e-9);
    const TFrozenTicks frozen;
    EXPECT_EQ(JudgeUnion(g), "");
}

// U+026C LATIN SMALL LETTER L WITH BELT: the belt's inner contour once stayed behind,
// still overlapping the united outline.
TEST_F(InterGlyphs, LWithBeltIsUnitedIntoOneSoundOutline) {
    TFrozenTicks frozen;
    const TFontGlyphOutline* g = Glyph(0x026C);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(GlyphOverlaps(*g));
    EXPECT_EQ(JudgeUnion(*g), "");
}

// ʃ ʄ ʅ ʆ and U+1DEF: two contours whose stems share both edges over a long stretch (the
// hook of each ends in the other's stem). The union covers exactly what the two covered.
TEST_F(InterGlyphs, StemsSharingBothEdgesAreUnitedWithoutLoss) {
    TFrozenTicks frozen;
    for (const int32_t code : {0x0283, 0x0284, 0x0285, 0x0286, 0x1DEF}) {
        const TFontGlyphOutline* g = Glyph(code);
        ASSERT_NE(g, nullptr) << code;
        ASSERT_TRUE(GlyphOverlaps(*g)) << code;
        EXPECT_EQ(JudgeUnion(*g), "") << code;
    }
    // ʃ exactly: its two contours' areas less the shared stem, x 496..768, y -8..1540.
    const TFontGlyphOutline* esh = Glyph(0x0283);
    ASSERT_EQ(esh->Contours.size(), 2u);
    TOutlineContours source;
    for (const auto& c : esh->Contours) source.AddDuplicateFrom(*c);
    TContourMSIManager manager(bcQuadraticTTF, 0);
    ASSERT_TRUE(manager.OverlapAdd(source, opUnion));
    ASSERT_EQ(manager.OutlineContours().Count(), 1);
    const double want = std::fabs(ExactArea(*esh->Contours[0])) + std::fabs(ExactArea(*esh->Contours[1])) - 272.0 * 1548.0;
    EXPECT_NEAR(std::fabs(ExactArea(*manager.OutlineContours()[0])), want, want * 1e-9);
}

// U+E157: two bars crossed at 45 degrees inside a frame. Their slanted edges run exactly
// through rows of pixel centres at some scales, where one sample a pixel miscounts the
// area; the judge samples four points a pixel.
TEST_F(InterGlyphs, CrossedBarsAreJudgedByTheirArea) {
    TFrozenTicks frozen;
    const TFontGlyphOutline* g = Glyph(0xE157);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(GlyphOverlaps(*g));
    EXPECT_EQ(JudgeUnion(*g), "");
}

TEST_F(InterGlyphs, OverlappingGlyphsAreUnitedIntoSoundOutlines) {
    TFrozenTicks frozen;
    const char* sweep = std::getenv("VELLUMITE_FONT_SWEEP");
    const bool all = sweep && std::string(sweep) == "all";
    int judged = 0;
    std::vector<std::string> wrong;
    for (size_t i = 0; i < sGlyphs->size(); ++i) {
        const TFontGlyphOutline& g = (*sGlyphs)[i];
        if ((!all && i % 12 != 0) || !GlyphOverlaps(g)) continue;
        ++judged;
        const std::string verdict = JudgeUnion(g);
        if (!verdict.empty()) wrong.push_back(g.Name.toStdString() + ": " + verdict);
    }
    std::cout << "judged " << judged << " overlapping glyphs\n";
    EXPECT_GE(judged, all ? 900 : 60);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong:\n" << ::testing::PrintToString(wrong);
}

} // namespace
} // namespace vellumite
