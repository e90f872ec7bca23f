// Overlap removal of a real font's glyphs (Inter, Debian's fonts-inter-variable, read by
// fontTools), judged by rasterising (JudgeUnion): the united outline has no two contours
// that overlap and covers the area the glyph covered, within 0.1 %.
//
// The test runs a fixed sample of the font's overlapping glyphs (those among every twelfth
// glyph, and the glyph that went wrong once); VELLUMITE_FONT_SWEEP=all runs every one of
// them, as bench_contour_boolean's summary does.

#include <gtest/gtest.h>

#include <QFile>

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

// U+026C LATIN SMALL LETTER L WITH BELT: the belt's inner contour once stayed behind,
// still overlapping the united outline.
TEST_F(InterGlyphs, LWithBeltIsUnitedIntoOneSoundOutline) {
    TFrozenTicks frozen;
    const TFontGlyphOutline* g = Glyph(0x026C);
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
