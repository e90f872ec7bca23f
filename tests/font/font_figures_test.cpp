// Font-wide figures: the maxp, hhea and head figures of documents built from real fonts
// against fontTools' recalculation, and the rules of each figure on small documents.
#include <gtest/gtest.h>

#include <QMap>

#include <cmath>

#include "figures_test_font.h"
#include "font/font_figures.h"
#include "platform/numeric.h"
#include "support/outline_font_document.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// fontTools' figures of a font: boxes of every glyph recalculated from its points
// first, then maxp.recalc (which also sets the head box) and hhea.recalc. Indexes are
// the first glyph in glyph order that reaches each extreme. The document measures side
// bearings against the point boxes, as the font it exports writes them; the few
// glyphs of DejaVu Sans whose hmtx says otherwise get that side bearing here too.
const char* kFontToolsFigures = R"PY(
import sys, math
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
glyf = f['glyf']; hmtx = f['hmtx']; order = f.getGlyphOrder()
for n in order:
    if glyf[n].numberOfContours:
        glyf[n].recalcBounds(glyf)
        hmtx[n] = (hmtx[n][0], glyf[n].xMin)
f['maxp'].recalc(f); f['hhea'].recalc(f)
m = f['maxp']; h = f['hhea']; hd = f['head']
out = {}
def first(values, target):
    return next(i for i, v in enumerate(values) if v is not None and v == target)
simple = []; comp = []
for n in order:
    g = glyf[n]
    if g.numberOfContours > 0:
        simple.append(g.getMaxpValues()); comp.append(None)
    elif g.numberOfContours < 0:
        simple.append(None); comp.append(g.getCompositeMaxpValues(glyf) + (len(g.components),))
    else:
        simple.append(None); comp.append(None)
def col(rows, k):
    return [r[k] if r else None for r in rows]
for name, rows, k in (('MaxPoints', simple, 0), ('MaxContours', simple, 1), ('MaxCompositePoints', comp, 0),
                      ('MaxCompositeContours', comp, 1), ('MaxComponentDepth', comp, 2),
                      ('MaxComponentElements', comp, 3)):
    value = getattr(m, name[0].lower() + name[1:])
    out[name] = value
    out[name + 'Index'] = first(col(rows, k), value)
out['TotalPoints'] = sum(r[0] for r in simple if r)
lsb = []; rsb = []; ext = []
for n in order:
    g = glyf[n]; aw, l = hmtx[n]
    if g.numberOfContours == 0:
        lsb.append(None); rsb.append(None); ext.append(None)
    else:
        lsb.append(l); rsb.append(aw - l - (g.xMax - g.xMin)); ext.append(l + g.xMax - g.xMin)
widths = [hmtx[n][0] for n in order]
out['AdvanceWidthMax'] = h.advanceWidthMax; out['AdvanceWidthMaxIndex'] = first(widths, h.advanceWidthMax)
out['MinLeftSideBearing'] = h.minLeftSideBearing; out['MinLeftSideBearingIndex'] = first(lsb, h.minLeftSideBearing)
out['MinRightSideBearing'] = h.minRightSideBearing
out['MinRightSideBearingIndex'] = first(rsb, h.minRightSideBearing)
out['MaxXExtent'] = h.xMaxExtent; out['MaxXExtentIndex'] = first(ext, h.xMaxExtent)
boxes = [(glyf[n].xMin, glyf[n].yMin, glyf[n].xMax, glyf[n].yMax) if glyf[n].numberOfContours else None for n in order]
for k, name in enumerate(('xMin', 'yMin', 'xMax', 'yMax')):
    out[name] = getattr(hd, name)
    out[name + 'Index'] = first([b[k] if b else None for b in boxes], getattr(hd, name))
sizes = []
for n in order:
    g = glyf[n]
    sizes.append(len(g.program.getBytecode()) if g.numberOfContours and hasattr(g, 'program') else 0)
out['MaxSizeOfInstructions'] = max(sizes)
out['MaxSizeOfInstructionsIndex'] = first(sizes, max(sizes)) if max(sizes) > 0 else -1
positive = [w for w in widths if w > 0]
out['AvgCharWidth'] = sum(positive) // len(positive)
cmap = f.getBestCmap()
used = sorted((c, f.getGlyphID(n)) for c, n in cmap.items() if f.getGlyphID(n) > 0)
out['FirstCharacter'], out['FirstCharacterIndex'] = used[0]
out['LastCharacter'], out['LastCharacterIndex'] = used[-1]
print('\n'.join('%s %d' % kv for kv in out.items()))
)PY";

// The keys must be spelled exactly as the Python program prints them, because the test compares
// both key lists. The order of the entries here doesn't matter, as QMap sorts by key.
QMap<QString, int64_t> Ours(const TCalculatedProperties& p)
{
    // The rectangle keeps font coordinates, with y growing upwards: Top holds the smallest y and
    // Bottom the largest, hence yMin from Top and yMax from Bottom. The edges are floating-point
    // values and are rounded to compare with the integers of the head table.
    const TBoundingBoxInfo& b = p.BoundingBoxInfo;
    return {
        {"MaxPoints", p.MaxPoints},
        {"MaxPointsIndex", p.MaxPointsIndex},
        {"MaxContours", p.MaxContours},
        {"MaxContoursIndex", p.MaxContoursIndex},
        {"MaxCompositePoints", p.MaxCompositePoints},
        {"MaxCompositePointsIndex", p.MaxCompositePointsIndex},
        {"MaxCompositeContours", p.MaxCompositeContours},
        {"MaxCompositeContoursIndex", p.MaxCompositeContoursIndex},
        {"MaxComponentDepth", p.MaxComponentDepth},
        {"MaxComponentDepthIndex", p.MaxComponentDepthIndex},
        {"MaxComponentElements", p.MaxComponentElements},
        {"MaxComponentElementsIndex", p.MaxComponentElementsIndex},
        {"TotalPoints", p.TotalPoints},
        {"AdvanceWidthMax", p.AdvanceWidthMax},
        {"AdvanceWidthMaxIndex", p.AdvanceWidthMaxIndex},
        {"MinLeftSideBearing", p.MinLeftSideBearing},
        {"MinLeftSideBearingIndex", p.MinLeftSideBearingIndex},
        {"MinRightSideBearing", p.MinRightSideBearing},
        {"MinRightSideBearingIndex", p.MinRightSideBearingIndex},
        {"MaxXExtent", p.MaxXExtent},
        {"MaxXExtentIndex", p.MaxXExtentIndex},
        {"xMin", Round(b.BoundingBox.Left)},
        {"xMinIndex", b.xMinIndex},
        {"yMin", Round(b.BoundingBox.Top)},
        {"yMinIndex", b.yMinIndex},
        {"xMax", Round(b.BoundingBox.Right)},
        {"xMaxIndex", b.xMaxIndex},
        {"yMax", Round(b.BoundingBox.Bottom)},
        {"yMaxIndex", b.yMaxIndex},
        {"MaxSizeOfInstructions", p.MaxSizeOfInstructions},
        {"MaxSizeOfInstructionsIndex", p.MaxSizeOfInstructionsIndex},
        {"AvgCharWidth", p.AvgCharWidth},
        {"FirstCharacter", p.FirstCharacter},
        {"FirstCharacterIndex", p.FirstCharacterIndex},
        {"LastCharacter", p.LastCharacter},
        {"LastCharacterIndex", p.LastCharacterIndex},
    };
}

// The parameter is the path of an installed font file.
class FiguresOfRealFonts : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(FiguresOfRealFonts, EqualFontToolsRecalculation)
{
    const QString path = QString::fromLatin1(GetParam());
    // A font that isn't installed fails the test; it is not skipped.
    ASSERT_TRUE(QFile::exists(path)) << GetParam() << " missing (scripts/deps-extra.txt installs it)";
    TFontContainer font;
    QString error;
    ASSERT_TRUE(LoadOutlineFontDocument(path, font, error)) << error.toStdString();
    const TCalculatedProperties p = TFontFigures(font).CalcCalculatedProperties(font.FontMasters()->DefaultMaster());

    // The path reaches the program as sys.argv[1], so both sides measure the same file.
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kFontToolsFigures), {path});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    QMap<QString, int64_t> theirs;
    // Each line is a name, a space and an integer. Without trimming, the newline that ends the
    // output would give an empty last line and fail the size check below.
    for (const QByteArray& line : run.Output.trimmed().split('\n')) {
        const QList<QByteArray> kv = line.split(' ');
        ASSERT_EQ(kv.size(), 2) << line.toStdString();
        theirs.insert(QString::fromLatin1(kv[0]), kv[1].toLongLong());
    }
    const QMap<QString, int64_t> ours = Ours(p);
    // The names are compared before the values, because value() gives 0 for a missing key, and an
    // absent figure could then pass as a figure of 0.
    ASSERT_EQ(ours.keys(), theirs.keys());
    for (auto it = theirs.begin(); it != theirs.end(); ++it)
        EXPECT_EQ(ours.value(it.key()), it.value()) << it.key().toStdString();
    // Real fonts have composites nested at least once, and glyphs of equal extremes.
    EXPECT_GE(p.MaxComponentDepth, 1);
    EXPECT_EQ(p.BreakChar, 0x20);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FiguresOfRealFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

TEST(FontFigures, AFontWithoutGlyphsHasNoFigures)
{
    TFiguresFont f;
    const TCalculatedProperties p = TFontFigures(f.Font).CalcCalculatedProperties(f.Default());
    const QMap<QString, int64_t> ours = Ours(p);
    // Keys ending in "Index" must be -1, meaning no glyph, since 0 would name the first glyph. The
    // other figures must be 0.
    for (auto it = ours.begin(); it != ours.end(); ++it)
        EXPECT_EQ(it.value(), it.key().endsWith(QLatin1String("Index")) ? -1 : 0) << it.key().toStdString();
    EXPECT_EQ(p.AvgCharWidth, 0);
    // The break character and the vertical figures are not in the map of Ours, so they are checked
    // one by one.
    EXPECT_EQ(p.BreakChar, 0);
    EXPECT_EQ(p.MaxYExtentIndex, -1);
    EXPECT_EQ(p.AdvanceHeightMaxIndex, -1);
}

TEST(FontFigures, TheFirstGlyphOfEqualExtremesKeepsIt)
{
    TFiguresFont f;
    // After the name, AddBox takes the advance, then left, bottom, right and top. Glyph indexes
    // follow the order of adding, so a to d are 0 to 3.
    f.AddBox("a", 500, 10, 0, 110, 100);
    f.AddBox("b", 600, 10, 0, 210, 100);   // same points and left side, wider
    f.AddBox("c", 600, -5, -20, 195, 80);  // same advance as b, lower and further left
    f.AddBox("d", 0, -5, -20, 195, 80);
    const TCalculatedProperties p = TFontFigures(f.Font).CalcCalculatedProperties(f.Default());
    EXPECT_EQ(p.MaxPoints, 4);
    EXPECT_EQ(p.MaxPointsIndex, 0);
    EXPECT_EQ(p.MaxContoursIndex, 0);
    // Four boxes of four points each.
    EXPECT_EQ(p.TotalPoints, 16);
    EXPECT_EQ(p.AdvanceWidthMax, 600);
    EXPECT_EQ(p.AdvanceWidthMaxIndex, 1);
    EXPECT_EQ(p.MinLeftSideBearing, -5);
    // Both c and d start at -5, and c comes first.
    EXPECT_EQ(p.MinLeftSideBearingIndex, 2);
    EXPECT_EQ(p.MinRightSideBearing, -195);  // d: advance 0, right side at 195
    // The right side bearing is the advance less the right edge: 390 for a and b, 405 for c and
    // -195 for d.
    EXPECT_EQ(p.MinRightSideBearingIndex, 3);
    EXPECT_EQ(p.MaxXExtent, 210);
    EXPECT_EQ(p.MaxXExtentIndex, 1);
    const TBoundingBoxInfo& b = p.BoundingBoxInfo;
    EXPECT_EQ(b.BoundingBox.Left, -5);
    EXPECT_EQ(b.xMinIndex, 2);
    EXPECT_EQ(b.BoundingBox.Right, 210);
    EXPECT_EQ(b.xMaxIndex, 1);
    EXPECT_EQ(b.BoundingBox.Top, -20);
    EXPECT_EQ(b.yMinIndex, 2);
    EXPECT_EQ(b.BoundingBox.Bottom, 100);
    // Boxes a and b both reach 100, so the index stays with a.
    EXPECT_EQ(b.yMaxIndex, 0);
    // Maxima that stay 0 keep no glyph.
    EXPECT_EQ(p.MaxCompositePointsIndex, -1);
    EXPECT_EQ(p.MaxSizeOfInstructionsIndex, -1);
}

TEST(FontFigures, TheAverageWidthCountsOnlyPositiveAdvances)
{
    TFiguresFont f;
    f.Add("zero", 0);
    f.Add("negative", -300);
    f.Add("a", 501);
    f.Add("b", 600);
    // (501 + 600) / 2 = 550.5, truncated; with the zero and the negative one it would be 275 or 200.
    EXPECT_EQ(TFontFigures(f.Font).CalculateAvgCharWidth(), 550);

    // With no positive advance there is nothing to divide by, and the average is 0.
    TFiguresFont none;
    none.Add("zero", 0);
    EXPECT_EQ(TFontFigures(none.Font).CalculateAvgCharWidth(), 0);
}

TEST(FontFigures, WidthsAreSummedIn64Bits)
{
    TFiguresFont f;
    // Each advance fits in 32 bits by itself, where the limit is 2147483647; only their sum of
    // 6500000000 doesn't.
    for (const char* name : {"a", "b", "c"}) f.Add(name, 2000000000);
    f.Add("d", 500000000);
    // 6.5e9 / 4: a 32-bit sum would have wrapped.
    EXPECT_EQ(TFontFigures(f.Font).CalculateAvgCharWidth(), 1625000000);
}

TEST(FontFigures, AMonospacedFontTakesTheWidthOfItsA)
{
    struct TCase {
        int Proportion;
        double WidthOfA;
        int32_t Expected;
    };
    // Average (100 + 1000) / 2 = 550; 550 x 0.7 = 385.
    for (const TCase& c : {TCase{9, 384, 384}, TCase{9, 385, 550}, TCase{3, 100, 550}}) {
        TFiguresFont f;
        TPanose panose;
        panose.Proportion = static_cast<uint8_t>(c.Proportion);
        // The proportion is read from the default instance's PANOSE, so it has to be set there
        // before the average is taken.
        f.Font.GetDefaultVarInstance()->SetPanose(panose);
        f.Add("a", c.WidthOfA, {0x61});
        // The second glyph takes the rest of 1100, which keeps the average at 550 whatever the
        // width of the a.
        f.Add("wide", 1100 - c.WidthOfA);
        EXPECT_EQ(TFontFigures(f.Font).CalculateAvgCharWidth(), c.Expected) << c.Proportion << " " << c.WidthOfA;
    }
}

TEST(FontFigures, AGlyphWithoutOutlinesCountsOnlyVertically)
{
    TFiguresFont f;
    TGlyphContainer* box = f.AddBox("box", 300, 20, 0, 280, 500);
    box->DefaultMetrics()->SetVerticalOffset(800);
    box->DefaultMetrics()->InitAH(1000);
    TGlyphContainer* blank = f.Add("blank", 250);
    blank->DefaultMetrics()->SetVerticalOffset(880);
    blank->DefaultMetrics()->InitAH(1200);
    const TCalculatedProperties p = TFontFigures(f.Font).CalcCalculatedProperties(f.Default());
    // Had the blank glyph counted with a side bearing of 0, this minimum would be 0 instead of 20.
    EXPECT_EQ(p.MinLeftSideBearing, 20);
    EXPECT_EQ(p.MinLeftSideBearingIndex, 0);
    EXPECT_EQ(p.MinRightSideBearing, 20);
    EXPECT_EQ(p.MaxXExtent, 280);
    EXPECT_EQ(p.MaxXExtentIndex, 0);
    EXPECT_EQ(p.BoundingBoxInfo.xMaxIndex, 0);
    EXPECT_EQ(p.BoundingBoxInfo.BoundingBox.Left, 20);
    // Vertically the blank glyph takes part: top side 880, bottom side 1200 - 880.
    EXPECT_EQ(p.AdvanceHeightMax, 1200);
    EXPECT_EQ(p.AdvanceHeightMaxIndex, 1);
    EXPECT_EQ(p.MinTopSideBearing, 300);  // 800 - 500
    EXPECT_EQ(p.MinTopSideBearingIndex, 0);
    EXPECT_EQ(p.MinBottomSideBearing, 200);  // 1000 - 800 + 0
    EXPECT_EQ(p.MinBottomSideBearingIndex, 0);
    // The extent runs from the vertical offset down to the lowest point: 800 - 0 for the box. The
    // blank glyph has no height and gives its whole offset, 880, so it wins.
    EXPECT_EQ(p.MaxYExtent, 880);
    EXPECT_EQ(p.MaxYExtentIndex, 1);
}

TEST(FontFigures, FirstAndLastCharacterSkipGlyphZero)
{
    TFiguresFont f;
    // This glyph has index 0, so its mapping of 0x41 must not become the first character.
    f.Add(".notdef", 500, {0x41});
    f.Add("b", 500, {0x62, 0x20AC});
    f.Add("c", 500, {0x10FFFF - 1});
    f.Add("dummy", 500);
    f.Font.BeginUpdate();
    // The highest code point there is goes to glyph 0, and so must not become the last character.
    f.Font.AddCharacter(0x10FFFF, 0);
    f.Font.EndUpdate(false);
    // The 9s are neither valid results here nor the empty values 0 and -1, so an output left
    // unwritten would show.
    int32_t first = 9, last = 9, firstIndex = 9, lastIndex = 9;
    TFontFigures(f.Font).GetMinMaxIndexValues(first, last, firstIndex, lastIndex);
    EXPECT_EQ(first, 0x62);
    EXPECT_EQ(firstIndex, 1);
    EXPECT_EQ(last, 0x10FFFE);
    EXPECT_EQ(lastIndex, 2);

    TFiguresFont empty;
    // The variables still hold the results of the call before, so this also checks that a font
    // without characters overwrites all four.
    TFontFigures(empty.Font).GetMinMaxIndexValues(first, last, firstIndex, lastIndex);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(firstIndex, -1);
    EXPECT_EQ(lastIndex, -1);
}

TEST(FontFigures, TheBreakCharacterIsTheMappedSpace)
{
    TFiguresFont plain;
    plain.Add("space", 250, {0x20});
    EXPECT_EQ(TFontFigures(plain.Font).CalcCalculatedProperties(plain.Default()).BreakChar, 0x20);
    // The second argument makes this a symbol font. There a space at 0x20 is not taken as the
    // break character, which stays 0 until a glyph is mapped to 0xF020.
    TFiguresFont symbol(1000, true);
    symbol.Add("space", 250, {0x20});
    EXPECT_EQ(TFontFigures(symbol.Font).CalcCalculatedProperties(symbol.Default()).BreakChar, 0);
    symbol.Add("space.alt", 250, {0xF020});
    EXPECT_EQ(TFontFigures(symbol.Font).CalcCalculatedProperties(symbol.Default()).BreakChar, 0xF020);
}

TEST(FontFigures, TheMetricsBoxTakesOnlyTheMetricsCharacters)
{
    struct TCase {
        int32_t Codepoint;
        bool Counts;
    };
    // The code points sit at the edges of two ranges that count, 0x14 to 0x7F and 0xA0 to 0xFF.
    // The gap from 0x80 to 0x9F is tried at both ends and once inside.
    for (const TCase& c : {TCase{0x10, false}, TCase{0x13, false}, TCase{0x14, true}, TCase{0x7F, true},
                           TCase{0x80, false}, TCase{0x85, false}, TCase{0x9F, false}, TCase{0xA0, true},
                           TCase{0xFF, true}, TCase{0x100, false}}) {
        TFiguresFont f;
        // The A counts in every case and gives a box from 0 to 700. The second glyph reaches
        // further both ways, so either edge tells whether it was measured.
        f.AddBox("A", 600, 0, 0, 500, 700, {0x41});
        f.AddBox("tall", 600, 0, -300, 500, 1200, {c.Codepoint});
        const TDoubleRect box = TFontFigures(f.Font).CalculateMetricsBoundingBox(f.Default());
        EXPECT_EQ(box.Bottom, c.Counts ? 1200 : 700) << std::hex << c.Codepoint;
        EXPECT_EQ(box.Top, c.Counts ? -300 : 0) << std::hex << c.Codepoint;
    }
}

TEST(FontFigures, TheMetricsBoxesMeasureInkNotControlPoints)
{
    TFiguresFont f;
    TGlyphContainer* arch = f.Add("n", 600, {0x6E});
    // The curve rises towards a control point at 800 but its ink peaks at half of that, 400: at
    // the middle of a quadratic curve with both ends at 0, y is 0.5 x 800.
    TFiguresFont::AddArch(*arch, 0, 400, 800);
    f.AddBox(".notdef", 600, 0, -500, 500, 1500);
    TGlyphContainer* high = f.Add("unmapped", 600);
    TFiguresFont::AddArch(*high, 0, 400, 1000);
    const TFontFigures figures(f.Font);
    // Only n is mapped to one of the metrics characters, so neither the unmapped arch, with ink up
    // to 500, nor .notdef raises this box.
    EXPECT_DOUBLE_EQ(figures.CalculateMetricsBoundingBox(f.Default()).Bottom, 400);
    const TDoubleRect all = figures.CalculateMetricsBoundingBoxAll(f.Default());
    EXPECT_DOUBLE_EQ(all.Bottom, 500);  // .notdef's 1500 is left out
    EXPECT_DOUBLE_EQ(all.Top, 0);
    // The font box holds the control points.
    EXPECT_DOUBLE_EQ(figures.CalculateFontBoundingBox(f.Default()).BoundingBox.Bottom, 1500);

    // A symbol font measures every glyph.
    TFiguresFont s(1000, true);
    TGlyphContainer* g = s.Add("n", 600, {0xF06E});
    TFiguresFont::AddArch(*g, 0, 400, 800);
    TGlyphContainer* u = s.Add("unmapped", 600);
    TFiguresFont::AddArch(*u, 0, 400, 1000);
    // The 500 comes from the unmapped arch, half of its control height of 1000; n alone would give
    // 400.
    EXPECT_DOUBLE_EQ(TFontFigures(s.Font).CalculateMetricsBoundingBox(s.Default()).Bottom, 500);
}

// The clipping height is f_hcla less f_hcld, the latter being negative below the baseline. The em
// replaces it only when it is under a tenth of the em; from there up it is returned as it is, even
// when smaller than the em.
TEST(FontFigures, ASafeLineHeightIsAtLeastTheEm)
{
    TFiguresFont f(2048);
    TVariationMetrics& m = f.Default()->Metrics();
    m.f_hcla = 100;
    m.f_hcld = -50;
    // 100 + 50 = 150 is under 204.8, so the em is returned.
    EXPECT_EQ(TFontFigures(f.Font).GetSafeLineHeight(m), 2048);
    m.f_hcla = 1800;
    m.f_hcld = -500;
    EXPECT_EQ(TFontFigures(f.Font).GetSafeLineHeight(m), 2300);
    // Just under a tenth of an em (204.8) the em stands, just over it the clipping height.
    m.f_hcla = 200;
    m.f_hcld = 0;
    EXPECT_EQ(TFontFigures(f.Font).GetSafeLineHeight(m), 2048);
    m.f_hcla = 205;
    EXPECT_EQ(TFontFigures(f.Font).GetSafeLineHeight(m), 205);
    // At exactly a tenth of an em the clipping height stands.
    TFiguresFont g(1000);
    m.f_hcla = 100;
    // The em of 1000 comes from g, while m still refers to the metrics of f's master, with f_hcld
    // left at 0.
    EXPECT_EQ(TFontFigures(g.Font).GetSafeLineHeight(m), 100);
}

namespace {

// An upright default master and an italic primary master leaning 12 degrees right, with
// a stem glyph 50 .. 150 wide and 700 tall in both, mapped to aCodepoint.
struct TItalicFont : TFiguresFont {
    TFontMaster* Italic;
    TGlyphContainer* Stem;

    // The second master of the base font is turned into the italic one. It gets its own rectangle
    // and advance, because outlines and widths are kept per master.
    explicit TItalicFont(int32_t aCodepoint)
    {
        Italic = AddBoldMaster();
        // A negative angle leans to the right, as in the post table.
        Italic->MetricsEx().fItalicAngle = -12;
        Stem = AddBox("stem", 300, 50, 0, 150, 700, {aCodepoint});
        AddRect(*Stem, 50, 0, 150, 700, Italic);
        Layer(*Stem, Italic)->Metrics().InitAW(300);
    }
};

} // namespace

TEST(FontFigures, CaretOffsetsOnlyForItalicPrimaryMasters)
{
    TItalicFont f(0x49);
    // The offset is half the difference of the two side bearings, (-98.8 - 150) / 2 = -124.4,
    // which centres the caret on the slanted stem.
    TFontFigures(f.Font).CalcCaretOffsets();
    EXPECT_EQ(f.Default()->Metrics().f_hcof, 0);  // upright
    // Slanted back by 12 degrees the stem spans 50 - 700 tan 12 = -98.8 .. 150: the left
    // side bearing is -98.8 and the right one 150, so the offset is Round(-124.4).
    const TOutlineMetrics& metrics = f.Layer(*f.Stem, f.Italic)->Metrics();
    EXPECT_NEAR(metrics.ValueLSBSlanted(), 50 - 700 * std::tan(12 * M_PI / 180), 1e-6);
    EXPECT_EQ(f.Italic->Metrics().f_hcof, -124);

    // An intermediate italic master is left alone, as is every master once the default
    // master has an offset.
    f.Italic->Metrics().f_hcof = 7;
    f.Italic->SetLayerType(ltIntermediateMaster);
    TFontFigures(f.Font).CalcCaretOffset(*f.Italic, *f.Stem);
    EXPECT_EQ(f.Italic->Metrics().f_hcof, 7);
    // The master is primary again, so only the default master's offset of 3 can be what holds the
    // calculation back.
    f.Italic->SetLayerType(ltPrimaryMaster);
    f.Default()->Metrics().f_hcof = 3;
    TFontFigures(f.Font).CalcCaretOffsets();
    EXPECT_EQ(f.Italic->Metrics().f_hcof, 7);
}

TEST(FontFigures, AnAngleWithinATenThousandthOfADegreeIsUpright)
{
    TFiguresFont f(1000);
    // This is half the limit of 0.0001 degrees. Were the angle taken as italic, the offset would
    // come out as -50.
    f.Default()->MetricsEx().fItalicAngle = 5e-5;
    f.AddBox("I", 300, 50, 0, 150, 700, {0x49});
    TFontFigures(f.Font).CalcCaretOffsets();
    EXPECT_EQ(f.Default()->Metrics().f_hcof, 0);  // not (50 - 150) / 2
}

TEST(FontFigures, NoCaretOffsetWithoutTheCapitalI)
{
    TItalicFont f(0x6C);
    TFontFigures(f.Font).CalcCaretOffsets();
    EXPECT_EQ(f.Italic->Metrics().f_hcof, 0);
}

TEST(FontFigures, DrawOptionsStrokeOpenContours)
{
    TFiguresFont f(2048);
    TOutlineDrawOptions o;
    const TFontFigures figures(f.Font);
    figures.InitOutlineDrawOptions(o, 144, gdmMonochrome, gomFMX_OpenContours, false, true);
    EXPECT_EQ(o.GlyphOutlineMode, gomFMX_OpenContours);
    // Open contours enclose no area, so they are stroked and not filled.
    EXPECT_FALSE(o.FillOutline);
    EXPECT_FLOAT_EQ(o.StrokeWidth, 24);  // 2048 / 128 = 16, x 144 / 96
    // Only with the last two arguments true and false is the base width em / 256, here 8. The
    // other combinations tried here start from em / 128, here 16. The base is then scaled by the
    // resolution over 96.
    figures.InitOutlineDrawOptions(o, 144, gdmMonochrome, gomFMX_OpenContours, true, false);
    EXPECT_FLOAT_EQ(o.StrokeWidth, 12);  // 8 x 1.5
    figures.InitOutlineDrawOptions(o, 100, gdmMonochrome, gomFMX_OpenContours, true, false);
    EXPECT_FLOAT_EQ(o.StrokeWidth, 8);  // 8.33 rounded
    figures.InitOutlineDrawOptions(o, 15, gdmMonochrome, gomFMX_OpenContours, true, true);
    EXPECT_FLOAT_EQ(o.StrokeWidth, 3);  // 16 x 15 / 96 = 2.5, away from zero
    // The division is a whole-number one, so a small em gives 0 and the lower limit of 1 applies.
    TFiguresFont small(200);
    TFontFigures(small.Font).InitOutlineDrawOptions(o, 96, gdmMonochrome, gomFMX_OpenContours, true, false);
    EXPECT_FLOAT_EQ(o.StrokeWidth, 1);  // 200 div 256 = 0, at least 1
    // In this mode the width isn't derived from the em; it must equal that of newly built options,
    // although o was used by the calls before.
    figures.InitOutlineDrawOptions(o, 96, gdmMonochrome, gomFMX_Winding, true, false);
    EXPECT_FLOAT_EQ(o.StrokeWidth, TOutlineDrawOptions().StrokeWidth);
}

TEST(FontFigures, RoundedFiguresSaturate)
{
    struct TCase {
        double Value;
        int32_t Expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and -3.5 gives -4. 2147483647.4 still rounds to
    // the largest value, while 1e19, beyond even 64 bits, and infinity are clamped to it. NaN
    // gives 0.
    for (const TCase& c : {TCase{2.5, 2}, TCase{-3.5, -4}, TCase{2147483647.4, 2147483647}, TCase{1e19, 2147483647},
                           TCase{-1e300, -2147483647 - 1}, TCase{HUGE_VAL, 2147483647}, TCase{std::nan(""), 0}})
        EXPECT_EQ(RoundedFigure(c.Value), c.Expected) << c.Value;
}

TEST(FontFigures, FiguresAreTakenAtTheAskedMaster)
{
    TFiguresFont f;
    TFontMaster* bold = f.AddBoldMaster();
    TGlyphContainer* a = f.AddBox("a", 500, 10, 0, 110, 100, {0x61});
    // The bold layer gets two rectangles, one from -10 to 120 and one from 200 to 220, so its
    // contour count, lowest and highest points all differ from the regular box.
    TFiguresFont::AddRect(*a, 5, -10, 305, 120, bold);
    TFiguresFont::AddRect(*a, 5, 200, 305, 220, bold);
    f.Layer(*a, bold)->Metrics().InitAW(700);
    const TFontFigures figures(f.Font);
    const TCalculatedProperties regular = figures.CalcCalculatedProperties(f.Default());
    // The same object serves both masters, so the second result must not carry over anything from
    // the first.
    const TCalculatedProperties heavy = figures.CalcCalculatedProperties(bold);
    EXPECT_EQ(regular.MaxContours, 1);
    EXPECT_EQ(heavy.MaxContours, 2);
    EXPECT_EQ(regular.AdvanceWidthMax, 500);
    EXPECT_EQ(heavy.AdvanceWidthMax, 700);
    EXPECT_EQ(heavy.MinLeftSideBearing, 5);
    EXPECT_EQ(heavy.MaxXExtent, 305);
    EXPECT_EQ(heavy.BoundingBoxInfo.BoundingBox.Bottom, 220);
    EXPECT_EQ(figures.CalculateMetricsBoundingBox(bold).Top, -10);
    // The average width is the default master's.
    EXPECT_EQ(figures.CalculateAvgCharWidth(), 500);
}
