// Outline drawing: our rasters of DejaVu Sans glyphs beside FreeType's at the same
// scale, the metric shading, tags, bars, nodes and pen widths, the mode check, and
// glyph runs that give up after a second on a frozen tick source.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QFile>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "glyph/layer_stack.h"
#include "glyph/outline_drawing.h"
#include "layer_stack_test_font.h"
#include "platform/datetime.h"

using namespace vellumite;

namespace {

const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every call a drawing makes on the canvas, as text, for the tests that judge what
// was asked rather than pixels.
class TRecordingCanvas final : public TDrawingCanvas {
public:
    // Width and height are fixed at construction and are the only size a drawing can ask for, so
    // expected log entries that span the canvas, such as "FillRect 0,0,40,30", follow from these
    // two numbers.
    TRecordingCanvas(int32_t w, int32_t h) : fW(w), fH(h) {}
    int32_t Width() const override { return fW; }
    int32_t Height() const override { return fH; }
    // Scenes are accepted but leave no trace in the log, so expected logs list drawing calls
    // alone.
    bool BeginScene() override { return true; }
    void EndScene() override {}
    void Clear(TColor32 c) override { Log("Clear", c); }
    // The setters log nothing and just keep the value; the next draw call writes it out. A log
    // entry therefore shows the state in force at the moment of drawing, and setter calls may come
    // in another order, or twice, without breaking a test.
    void SetFillColor(TColor32 c) override { fFill = c; }
    void SetStrokeColor(TColor32 c) override { fStroke = c; }
    void SetStrokeThickness(double t) override { fThickness = t; }
    // Cap and join are dropped here, so a change in either cannot be noticed through the log.
    void SetStrokeCap(TStrokeCap) override {}
    void SetStrokeJoin(TStrokeJoin) override {}
    void FillRect(const TCanvasRectF& r, double o) override
    {
        Log(QStringLiteral("FillRect %1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom), fFill, o);
    }
    // The log holds the fill rule, colour and opacity of a path but not its points. Tests that
    // care where a path lies have to look at pixels instead.
    void FillPath(const TCanvasPath& p, double o) override
    {
        Log(p.FillRule() == TFillRule::frEvenOdd ? "FillPath evenodd" : "FillPath nonzero", fFill, o);
    }
    void DrawPath(const TCanvasPath&, double o) override
    {
        Log(QStringLiteral("DrawPath %1").arg(fThickness), fStroke, o);
    }
    // End points come first and the pen thickness last, so a baseline reads "DrawLine 0,20,40,20
    // 0.1" before its colour and opacity are appended.
    void DrawLine(const TCanvasPoint& a, const TCanvasPoint& b, double o) override
    {
        Log(QStringLiteral("DrawLine %1,%2,%3,%4 %5").arg(a.X).arg(a.Y).arg(b.X).arg(b.Y).arg(fThickness), fStroke, o);
    }
    void FillEllipse(const TCanvasRectF& r, double o) override
    {
        Log(QStringLiteral("FillEllipse %1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom), fFill, o);
    }
    bool DrawSvgDocument(const QByteArray&, double, const TCanvasPoint&) override { return false; }

    QStringList fLog;

private:
    // Appends the colour as eight hex digits, padded with zeros, and then the opacity. Opaque
    // black at 4 % ends in "#ff000000 0.04"; Clear passes no opacity and so ends in 1.
    void Log(const QString& what, TColor32 c, double o = 1)
    {
        fLog << QStringLiteral("%1 #%2 %3").arg(what).arg(c, 8, 16, QLatin1Char('0')).arg(o);
    }
    int32_t fW, fH;
    TColor32 fFill = 0, fStroke = 0;
    double fThickness = 0;
};

// Starting point that the tests alter: an opaque black fill on opaque white with no outline line.
// On such a raster 255 minus the red component is the coverage of a pixel, which the FreeType
// comparison depends on.
TOutlineDrawOptions PlainOptions()
{
    TOutlineDrawOptions o;
    o.GlyphOutlineMode = gomFMX_Winding;
    o.FillOutline = true;
    o.DrawLine = false;
    o.FillBackground = true;
    o.BackgroundColor = 0xFFFFFFFFu;
    o.FillColor = 0xFF000000u;
    o.LineColor = 0xFF000000u;
    return o;
}

// Places font point (x, y) at canvas (X + s x, Y - s y), because font y goes up and canvas y goes
// down. With origin (10, 60) and scale 0.5, point (50, 100) lands on (35, 10).
TOutlinePositionScaleTransformData Placement(float x, float y, double scale)
{
    TOutlinePositionScaleTransformData p;
    p.Origin = {x, y};
    p.Scale = scale;
    return p;
}

// One quadratic arc closed by its base. The middle point is off-curve, so the outline does not
// reach it: the arc peaks halfway, at (50, 50). Tests that pick a pixel inside the shape must stay
// below that height.
void AddTriangle(TOutlineElements& aElements)
{
    TContour& c = aElements.AddPath(bcQuadraticTTF)->Contour();
    c.Add(TTrueTypePoint({0, 0}, true));
    c.Add(TTrueTypePoint({50, 100}, false));
    c.Add(TTrueTypePoint({100, 0}, true));
}

// ---------------------------------------------------------------------------
// FreeType beside us.

struct TFreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    TFreeType()
    {
        // The face stays null when either call fails, whether the library does not start or the
        // font cannot be opened, so a test has to check just that one pointer.
        if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, kDejaVuSans, 0, &face);
    }
    ~TFreeType()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces still belonging to the
        // library, and releasing one afterwards would touch freed memory.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// The glyph's unscaled, unhinted outline as our element list.
void LoadElements(FT_Face aFace, FT_UInt aGlyph, TOutlineElements& aElements)
{
    // Without scaling the points arrive in font units, which is what the element list holds; the
    // placement does the scaling later. ASSERT_EQ returns from the function on failure, so the
    // function has to be void and hands its result back through the list.
    ASSERT_EQ(FT_Load_Glyph(aFace, aGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    const FT_Outline& o = aFace->glyph->outline;
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        TContour& contour = aElements.AddPath(bcQuadraticTTF)->Contour();
        // FreeType stores for each contour the index of its last point, inclusive. With ends 12
        // and 20, the second contour runs from 13 to 20, hence the "<=" here and the "+ 1" below.
        for (int i = first; i <= o.contours[c]; ++i)
            contour.Add(TTrueTypePoint({double(o.points[i].x), double(o.points[i].y)},
                                       FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON));
        first = o.contours[c] + 1;
    }
}

// FreeType's coverage (0 … 255) of the same outline placed like ours: font point
// (x, y) at canvas (ox + s x, oy - s y), the bitmap's top row at canvas y 0.
std::vector<uint8_t> FreeTypeCoverage(FT_Library aLibrary, FT_Face aFace, FT_UInt aGlyph, int w, int h, double ox,
                                      double oy, double s)
{
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // form.
    EXPECT_EQ(FT_Load_Glyph(aFace, aGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    FT_Outline outline;
    // The transformation goes into a copy. The loop below reads the untouched font units from the
    // glyph slot while it writes the placed points, so no rounded value is ever fed back in.
    FT_Outline_New(aLibrary, aFace->glyph->outline.n_points, aFace->glyph->outline.n_contours, &outline);
    FT_Outline_Copy(&aFace->glyph->outline, &outline);
    for (int i = 0; i < outline.n_points; ++i) {
        const double x = ox + s * double(aFace->glyph->outline.points[i].x);
        // FreeType's y axis goes up from the bottom of the bitmap, so the canvas position is
        // subtracted from the height. With h 75 and oy 56.5 the baseline lies 18.5 pixels above
        // the bottom edge.
        const double y = double(h) - (oy - s * double(aFace->glyph->outline.points[i].y));
        // Outline coordinates are 26.6 fixed point, 64 units to the pixel: x 3.25 becomes 208.
        // Rounding moves a point by at most 1/128 of a pixel.
        outline.points[i].x = FT_Pos(std::lround(x * 64));
        outline.points[i].y = FT_Pos(std::lround(y * 64));
    }
    // The buffer must start at zero, since FreeType renders into the bitmap it is given without
    // clearing it first.
    std::vector<uint8_t> gray(size_t(w) * size_t(h), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = unsigned(h);
    bitmap.width = unsigned(w);
    // A positive pitch puts the top row first, and a pitch equal to the width leaves no padding,
    // so the pixel at (x, y) is gray[y * w + x], as the caller reads it.
    bitmap.pitch = w;
    bitmap.buffer = gray.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &bitmap;
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA;
    EXPECT_EQ(FT_Outline_Render(aLibrary, &outline, &params), 0);
    FT_Outline_Done(aLibrary, &outline);
    return gray;
}

} // namespace

// Antialiasing tolerance: both rasterisers compute area coverage, but Qt flattens
// curves into lines of its own choosing and works in its own fixed point, so single
// edge pixels at tight curves and corners differ by up to 40 of 255 levels. Over the
// whole raster the mean difference must stay below half a level and the ink (sum of
// coverage) within 2 %. A raster shifted by a quarter pixel, filled even-odd where
// contours overlap, or at another scale fails these. The same holds for the outline
// drawn as a glyph layer into a 32-bit bitmap and into a rectangle of a larger one.
TEST(OutlineDrawing, DejaVuGlyphsMatchFreeTypePixelByPixel)
{
    // A machine without the font skips the comparison instead of failing; the other tests build
    // their outlines themselves and still run.
    if (!QFile::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TFreeType ft;
    ASSERT_NE(ft.face, nullptr);
    // The sizes run from 17 to 100 pixels per em and include the fractional 23.5, so a scale
    // rounded to whole pixels would show up.
    const struct {
        char32_t ch;
        double pixelsPerEm;
    } cases[] = {{U'a', 48}, {U'g', 31}, {U'@', 64}, {U'&', 40}, {U'O', 23.5}, {U'R', 100}, {U'%', 17}};
    for (const auto& c : cases) {
        const FT_UInt glyph = FT_Get_Char_Index(ft.face, FT_ULong(c.ch));
        // Index 0 stands for a character the font does not have. Comparing that glyph would still
        // work but would no longer test the character named in the table.
        ASSERT_NE(glyph, 0u);
        // Pixels per font unit. In a font with 2048 units to the em, 48 pixels per em give about
        // 0.0234.
        const double s = c.pixelsPerEm / ft.face->units_per_EM;
        // Leaves room around the glyph in proportion to its size: 48 pixels per em give a raster
        // of 65 by 75. Both rasterisers use the same size, so the pixels correspond one to one.
        const int w = int(c.pixelsPerEm * 1.2) + 8, h = int(c.pixelsPerEm * 1.4) + 8;
        // The fractions put the origin inside a pixel, so the antialiasing of edges is tested too.
        // Quarters and halves are exact in float, so the casts passed to Placement lose nothing.
        const double ox = 3.25, oy = std::floor(h * 0.75) + 0.5;

        const std::vector<uint8_t> gray = FreeTypeCoverage(ft.library, ft.face, glyph, w, h, ox, oy, s);
        SCOPED_TRACE(QString(QChar(char16_t(c.ch))).toStdString());
        // Coverage of a pixel: 255 - red on white; the raster must stay grey.
        const auto judge = [&](const char* aHow, auto aPixel) {
            SCOPED_TRACE(aHow);
            int worst = 0;
            double sumDiff = 0, oursInk = 0, theirInk = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const TColor32 p = aPixel(x, y);
                    // Equal red and blue rule out subpixel smoothing, which would tint the left
                    // and right edges. The assertion returns from the lambda, not from the test,
                    // so the later ways of drawing are still judged.
                    ASSERT_EQ(RedComponent(p), BlueComponent(p));
                    const int ours = 255 - RedComponent(p);
                    const int theirs = gray[size_t(y) * size_t(w) + size_t(x)];
                    worst = std::max(worst, std::abs(ours - theirs));
                    sumDiff += std::abs(ours - theirs);
                    oursInk += ours;
                    theirInk += theirs;
                }
            // Asks for the ink of more than 20 full pixels. An empty reference would otherwise
            // agree with an empty raster and make the ratio below a division by zero.
            ASSERT_GT(theirInk, 255.0 * 20);
            EXPECT_LE(worst, 40);
            // The mean runs over the whole raster, background included. For the 65 by 75 raster
            // the differences may add up to just under 2437.5 levels.
            EXPECT_LT(sumDiff / (w * h), 0.5);
            EXPECT_NEAR(oursInk / theirInk, 1.0, 0.02);
        };

        TOutlineElements elements(nullptr);
        LoadElements(ft.face, glyph, elements);
        TCanvasBitmap bitmap(w, h);
        DrawOutlineElements(bitmap.Canvas(), elements, PlainOptions(), Placement(float(ox), float(oy), s));
        judge("the element list on a canvas", [&](int x, int y) { return bitmap.Pixel(x, y); });

        // The same outline as a glyph layer, drawn into a 32-bit bitmap and into a
        // rectangle of a larger one.
        vellumite::testing::TLayerTestFont font;
        TGlyphLayerMaster* layer =
            font.Add(QStringLiteral("g"))->Layers().AddMaster(font.Master(0));
        // Loaded a second time, since the layer has its own element list, separate from the one
        // drawn above.
        LoadElements(ft.face, glyph, layer->Outline()->Elements());
        TBitmap32 alpha(w, h);
        layer->DrawAlpha(alpha, PlainOptions(), Placement(float(ox), float(oy), s));
        judge("the layer into a bitmap", [&](int x, int y) { return alpha.Pixel(x, y); });
        TBitmap32 canvas(w + 10, h + 20);
        // Blue makes a missing background visible: an untouched pixel inside the rectangle has red
        // 0 and blue 255 and fails the grey check in judge.
        canvas.Clear(0xFF0000FFu);
        // The placement counts from the corner of the whole bitmap, not of the rectangle, so the
        // origin moves by the same (7, 13) as the rectangle. The pixel lookup below adds the same
        // offset.
        layer->DrawCanvas(canvas, 7, 13, 7 + w, 13 + h, PlainOptions(), Placement(float(ox + 7), float(oy + 13), s));
        judge("the layer into a rectangle", [&](int x, int y) { return canvas.Pixel(x + 7, y + 13); });
    }
}

TEST(OutlineDrawing, AnInvalidModeIsRefusedEvenOnAnEmptyCanvas)
{
    TOutlineElements elements(nullptr);
    AddTriangle(elements);
    TOutlineDrawOptions options = PlainOptions();
    options.GlyphOutlineMode = gomNotInitialized;
    // A canvas without pixels gives a drawing nothing to do. The exception is still expected, so
    // the mode has to be checked before the size.
    TCanvasBitmap empty(0, 0);
    try {
        DrawOutlineElements(empty.Canvas(), elements, options, Placement(0, 0, 1));
        FAIL() << "no exception";
    } catch (const EOutlineDrawing& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid GlyphOutlineMode"));
    }
    options.GlyphOutlineMode = TGlyphOutlineMode(4);
    TRecordingCanvas canvas(10, 10);
    EXPECT_THROW(DrawOutlineElements(canvas, elements, options, Placement(0, 0, 1)), EOutlineDrawing);
    // Nothing was logged although the options ask for a filled background, so the mode is checked
    // before the canvas is cleared.
    EXPECT_TRUE(canvas.fLog.isEmpty());
    // A valid mode on an empty canvas draws nothing and raises nothing.
    options.GlyphOutlineMode = gomFMX_Alternate;
    EXPECT_NO_THROW(DrawOutlineElements(empty.Canvas(), elements, options, Placement(0, 0, 1)));
}

TEST(OutlineDrawing, MetricsShadeTheWholeCanvasWithoutAnAdvanceWidth)
{
    TOutlineElements elements(nullptr);
    TOutlineDrawOptions options = PlainOptions();
    options.ShowMetrics = true;
    options.AdvanceWidth = 0;
    TRecordingCanvas canvas(40, 30);
    DrawOutlineElements(canvas, elements, options, Placement(10, 20, 0.5));
    // Stops the test here if the log is too short, because the next lines index its first four
    // entries.
    ASSERT_GE(canvas.fLog.size(), 4);
    // The order matters: the background first, the shade over it, then the two lines. Clearing
    // later would wipe out the shade.
    EXPECT_EQ(canvas.fLog[0], "Clear #ffffffff 1");
    EXPECT_EQ(canvas.fLog[1], "FillRect 0,0,40,30 #ff000000 0.04");
    EXPECT_EQ(canvas.fLog[2], "DrawPath 0.1 #ff000000 1");
    // The baseline runs across the full canvas at the origin's y. The line before it in the log is
    // the one through the origin, drawn as a path because it can be slanted.
    EXPECT_EQ(canvas.fLog[3], "DrawLine 0,20,40,20 0.1 #ff000000 1");

    // In pixels: 4 % black over white everywhere but on the two lines.
    TCanvasBitmap bitmap(40, 30);
    DrawOutlineElements(bitmap.Canvas(), elements, options, Placement(10, 20, 0.5));
    // Black at 4 % leaves 255 * 0.96 = 244.8. The two pixels lie on either side of the origin at x
    // 10 and must match, since without an advance width the shade does not depend on the side.
    EXPECT_NEAR(RedComponent(bitmap.Pixel(30, 5)), 245, 1);
    EXPECT_NEAR(RedComponent(bitmap.Pixel(3, 5)), 245, 1);
}

TEST(OutlineDrawing, MetricsTintOutsideTheAdvanceWidth)
{
    TOutlineElements elements(nullptr);
    TOutlineDrawOptions options = PlainOptions();
    options.ShowMetrics = true;
    options.AdvanceWidth = 40;  // 20 pixels at scale 0.5: x 10 … 30
    TCanvasBitmap bitmap(40, 30);
    DrawOutlineElements(bitmap.Canvas(), elements, options, Placement(10, 20, 0.5));
    // Black at 5 % leaves 255 * 0.95 = 242.25, so the tint here differs from the 245 of the case
    // without an advance width.
    EXPECT_NEAR(RedComponent(bitmap.Pixel(4, 5)), 242, 1);   // left of the origin: 5 %
    EXPECT_NEAR(RedComponent(bitmap.Pixel(35, 5)), 242, 1);  // right of the advance
    EXPECT_EQ(RedComponent(bitmap.Pixel(20, 5)), 255);       // between them: untouched
    EXPECT_LT(RedComponent(bitmap.Pixel(20, 20)), 255);      // the baseline row

    TRecordingCanvas canvas(40, 30);
    DrawOutlineElements(canvas, elements, options, Placement(10, 20, 0.5));
    // The tint is a filled path at 0.05, where the case without an advance width uses a rectangle
    // at 0.04. Only its presence is tested, not its place in the order.
    EXPECT_TRUE(canvas.fLog.contains("FillPath nonzero #ff000000 0.05"));
}

TEST(OutlineDrawing, SlantedMetricsLeanRightGoingUpForANegativeAngle)
{
    TOutlineElements elements(nullptr);
    TOutlineDrawOptions options = PlainOptions();
    options.ShowMetrics = true;
    options.AdvanceWidth = 40;
    // At 45 degrees a line moves one pixel sideways for each pixel of height, which keeps the
    // expected positions easy to work out.
    options.SlantAngle = -45;
    TCanvasBitmap bitmap(60, 30);
    DrawOutlineElements(bitmap.Canvas(), elements, options, Placement(10, 25, 0.5));
    // 20 pixels above the baseline the origin line stands at x 30.
    EXPECT_NEAR(RedComponent(bitmap.Pixel(27, 5)), 242, 1);
    // At this height the untinted strip runs from x 30 to 50. With upright lines it would run from
    // 10 to 30, so x 27 would be white and x 33 tinted, and both checks would fail.
    EXPECT_EQ(RedComponent(bitmap.Pixel(33, 5)), 255);
}

TEST(OutlineDrawing, TagsFillTheirHalfOfTheCanvas)
{
    TOutlineElements elements(nullptr);
    TOutlineDrawOptions options = PlainOptions();
    options.BackgroundColor = 0xFF00FF00u;
    options.IncludeLayerTag = true;
    options.LayerTagColor = 0xFFFF0000u;
    TCanvasBitmap bitmap(20, 10);
    DrawOutlineElements(bitmap.Canvas(), elements, options, Placement(0, 0, 1));
    EXPECT_EQ(bitmap.Pixel(2, 5), 0xFF00FF00u);
    // Columns 9 and 10 are the two sides of the split: the canvas is 20 wide, so the layer tag
    // starts exactly at 10. Without a glyph tag the left half keeps the background colour.
    EXPECT_EQ(bitmap.Pixel(9, 5), 0xFF00FF00u);
    EXPECT_EQ(bitmap.Pixel(10, 5), 0xFFFF0000u);
    EXPECT_EQ(bitmap.Pixel(19, 5), 0xFFFF0000u);

    // Setting a colour is enough to switch the glyph tag on, while the layer tag also needs its
    // Include flag. The layer tag keeps the right half.
    options.GlyphTagColor = 0xFF0000FFu;
    DrawOutlineElements(bitmap.Canvas(), elements, options, Placement(0, 0, 1));
    EXPECT_EQ(bitmap.Pixel(2, 5), 0xFF0000FFu);
    EXPECT_EQ(bitmap.Pixel(12, 5), 0xFFFF0000u);

    options.IncludeLayerTag = false;  // the glyph tag then covers everything
    DrawOutlineElements(bitmap.Canvas(), elements, options, Placement(0, 0, 1));
    EXPECT_EQ(bitmap.Pixel(12, 5), 0xFF0000FFu);
}

TEST(OutlineDrawing, ScaledPenWidthExamples)
{
    // The examples fit width * 4 * scale below a scale of 0.25, and never less than 1. Here 2 *
    // 0.4 = 0.8 is raised to 1; at scale 0.2 it is 2 * 0.8 = 1.6.
    EXPECT_FLOAT_EQ(ScaledPenWidth(2, Placement(0, 0, 0.1)), 1.0f);
    EXPECT_FLOAT_EQ(ScaledPenWidth(2, Placement(0, 0, 0.2)), 1.6f);
    // The lower limit of 1 applies to an unscaled pen as well.
    EXPECT_FLOAT_EQ(ScaledPenWidth(0.5f, Placement(0, 0, 1)), 1.0f);
    EXPECT_FLOAT_EQ(ScaledPenWidth(3, Placement(0, 0, 0.25)), 3.0f);  // from 0.25 on, unscaled
    EXPECT_FLOAT_EQ(ScaledPenWidth(3, Placement(0, 0, 0.24)), 2.88f);
}

TEST(OutlineDrawing, OpenContoursAreStrokedInTheFillColourNeverFilled)
{
    TOutlineElements elements(nullptr);
    AddTriangle(elements);
    TOutlineDrawOptions options = PlainOptions();
    // Without a background there is no Clear in the log, so the whole log can be compared at once.
    options.FillBackground = false;
    options.GlyphOutlineMode = gomFMX_OpenContours;
    options.FillColor = 0xFF123456u;
    options.StrokeWidth = 10;
    options.DrawLine = true;
    options.PenWidth = 2;
    options.LineColor = 0xFF654321u;
    TRecordingCanvas canvas(100, 100);
    DrawOutlineElements(canvas, elements, options, Placement(0, 100, 0.2));
    // Both widths go through the same scaling: at 0.2 the factor is 0.8, so the stroke of 10
    // becomes 8 and the pen of 2 becomes 1.6. The stroke in the fill colour takes the place of the
    // fill and comes before the outline line.
    EXPECT_EQ(canvas.fLog, QStringList({"DrawPath 8 #ff123456 1", "DrawPath 1.6 #ff654321 1"}));

    canvas.fLog.clear();
    options.GlyphOutlineMode = gomFMX_Alternate;
    DrawOutlineElements(canvas, elements, options, Placement(0, 100, 0.2));
    // In a filling mode StrokeWidth has no effect, and the mode decides the fill rule.
    EXPECT_EQ(canvas.fLog, QStringList({"FillPath evenodd #ff123456 1", "DrawPath 1.6 #ff654321 1"}));
}

TEST(OutlineDrawing, BarsSpanTheAdvanceWidth)
{
    TOutlineElements elements(nullptr);
    TOutlineDrawOptions options = PlainOptions();
    options.FillBackground = false;
    options.AdvanceWidth = 100;
    options.ShowUnderline = true;
    options.UnderlinePosition = -10;
    options.UnderlineThickness = 20;
    options.ShowStrikethrough = true;
    options.StrikethroughPosition = 60;
    options.StrikethroughSize = 10;
    options.LineColor = 0xFF0000FFu;
    options.FillOutline = false;
    TRecordingCanvas canvas(100, 100);
    DrawOutlineElements(canvas, elements, options, Placement(5, 50, 0.5));
    // A position marks the top edge of a bar and the thickness extends downwards. The underline
    // starts at 50 + 10 * 0.5 = 55 and is 10 high; the strikethrough starts at 50 - 60 * 0.5 = 20
    // and is 5 high. Both run from x 5 to 5 + 100 * 0.5 = 55, in the line colour.
    EXPECT_EQ(canvas.fLog, QStringList({"FillRect 5,55,55,65 #ff0000ff 1", "FillRect 5,20,55,25 #ff0000ff 1"}));
}

TEST(OutlineDrawing, NodesAreCirclesOfTheirKindsRadius)
{
    TOutlineElements elements(nullptr);
    AddTriangle(elements);
    elements.AddComponent();  // a component's points are not drawn
    TOutlineDrawOptions options = PlainOptions();
    options.ShowNodes = true;
    options.NodeColor = 0xFF00FF00u;
    options.NodeRadiusOn = 2;
    options.NodeRadiusOff = 1;
    const TCM matrix = Placement(10, 60, 0.5).Matrix();
    TRecordingCanvas canvas(100, 100);
    DrawOutlineNodes(canvas, elements, options, matrix);
    // Radii are in canvas pixels and do not follow the scale. The on-curve point at (10, 60) gets
    // 2 pixels on each side, and the off-curve point at (35, 10) gets 1.
    EXPECT_EQ(canvas.fLog, QStringList({"FillEllipse 8,58,12,62 #ff00ff00 1", "FillEllipse 34,9,36,11 #ff00ff00 1",
                                        "FillEllipse 58,58,62,62 #ff00ff00 1"}));
}

// ---------------------------------------------------------------------------
// Glyph runs.

namespace {

// Each draw moves the fake tick source on by a fixed step and records the fill colour.
struct TRunClock {
    // Starts above zero, so a run that measured from zero instead of from its own start would see
    // five seconds gone at once.
    uint64_t now = 5000;
    uint64_t step = 0;
    // Counted only while jumpAt is set; with a plain step it stays 0.
    int draws = 0;
    int jumpAt = 0;  // with a jump: exactly 1000 ms after the first glyph, 1001 from this draw on
};

class TFakeLayer final : public TDrawableLayer {
public:
    // The clock is held by reference, so it must outlive the layer, and the test can change the
    // step between runs.
    explicit TFakeLayer(TRunClock& aClock) : fClock(aClock) {}
    void DrawOnBitmap(TDrawingCanvas&, const TOutlineDrawOptions& aOptions,
                      const TOutlinePositionScaleTransformData& aPlacement) override
    {
        fColors.push_back(aOptions.FillColor);
        fAdvances.push_back(aOptions.AdvanceWidth);
        fOrigins.push_back(aPlacement.Origin);
        fBackgrounds.push_back(aOptions.FillBackground);
        fClock.now += fClock.step;
        // Overrides the step. With jumpAt 230, draws 1 to 229 leave the clock at 6000 and draw 230
        // sets it to 6001.
        if (fClock.jumpAt > 0) fClock.now = 5000 + (++fClock.draws < fClock.jumpAt ? 1000 : 1001);
    }
    TRunClock& fClock;
    std::vector<TColor32> fColors;
    std::vector<int32_t> fAdvances;
    std::vector<TPointF> fOrigins;
    std::vector<bool> fBackgrounds;
};

class TFakeGlyph final : public TDrawableGlyph {
public:
    TFakeGlyph(TDrawableLayer* aLayer, float aX, bool aMark = false, bool aNewLine = false)
        : fLayer(aLayer), fX(aX), fMark(aMark), fNewLine(aNewLine) {}
    bool IsNewLine() const override { return fNewLine; }
    // Together with the XAdvance of 7 below it gives the 507 that the placement test expects each
    // layer to receive.
    int32_t GetAdvanceWidth() const override { return 500; }
    int32_t XAdvance() const override { return 7; }
    bool ActsAsMark() const override { return fMark; }
    TPointF GetGlyphDrawPos() const override { return {fX, 40}; }
    TDrawableLayer* GetLayer() const override { return fLayer; }
    TDrawableLayer* fLayer;
    float fX;
    bool fMark, fNewLine;
};

class TFakeSegment final : public TDrawableSegment {
public:
    TBaseLayer* Layer() const override { return nullptr; }
    int32_t UnderlineThickness() const override { return 50; }
    int32_t UnderlinePosition() const override { return -100; }
    int32_t StrikethroughSize() const override { return 40; }
    int32_t StrikethroughPosition() const override { return 300; }
    int32_t GlyphCount() const override { return int32_t(fGlyphs.size()); }
    const TDrawableGlyph& Glyph(int32_t i) const override { return *fGlyphs[size_t(i)]; }
    // Held through pointers so that a glyph keeps its address when the vector grows or the segment
    // moves into a run; a selection names glyphs by address.
    std::vector<std::unique_ptr<TFakeGlyph>> fGlyphs;
};

class TFakeRun final : public TDrawableGlyphRun {
public:
    bool Underline() const override { return false; }
    bool Strikethrough() const override { return false; }
    int32_t SegmentCount() const override { return int32_t(fSegments.size()); }
    const TDrawableSegment& Segment(int32_t i) const override { return *fSegments[size_t(i)]; }
    std::vector<std::unique_ptr<TFakeSegment>> fSegments;
};

// All glyphs share the one layer, which therefore sees every draw of the run in order. The run
// does not own it, so the layer must outlive the run.
TFakeRun LongRun(TDrawableLayer& aLayer, int aSegments, int aGlyphsEach)
{
    TFakeRun run;
    for (int s = 0; s < aSegments; ++s) {
        auto segment = std::make_unique<TFakeSegment>();
        for (int g = 0; g < aGlyphsEach; ++g) segment->fGlyphs.push_back(std::make_unique<TFakeGlyph>(&aLayer, float(g)));
        run.fSegments.push_back(std::move(segment));
    }
    return run;
}

} // namespace

TEST(GlyphRun, StopsAfterTwoHundredGlyphsOnceASecondHasPassed)
{
    TRunClock clock;
    // The lambda reads the clock afresh at each call, so the time a draw adds is what the run sees
    // next. Declared after the clock, it is also destroyed before it.
    TScopedTickSource ticks([&] { return clock.now; });
    TFakeLayer layer(clock);
    TFakeRun run = LongRun(layer, 3, 150);
    TCanvasBitmap bitmap(20, 20);
    TDrawColors colors;
    InitDrawColors(colors);

    clock.step = 100;  // a second passes after ten glyphs; still two hundred and one are drawn
    // Two conditions have to meet: more than 200 glyphs drawn and more than 1000 ms gone. The time
    // is up after 11 draws, so the count decides, and the run ends 51 glyphs into the second
    // segment.
    EXPECT_EQ(DrawGlyphRun(bitmap, run, nullptr, 1, PlainOptions(), colors), 201);
    EXPECT_EQ(layer.fColors.size(), 201u);

    layer.fColors.clear();
    clock.step = 0;  // time stands still: the whole run is drawn
    // The clock still stands where the first run left it, 20100 ms on. Drawing all 450 glyphs
    // shows that each run takes its own start time.
    EXPECT_EQ(DrawGlyphRun(bitmap, run, nullptr, 1, PlainOptions(), colors), 450);

    // Back to 5000, because the jump sets absolute times of 6000 and 6001, which must lie 1000 and
    // 1001 ms after the start.
    clock.now = 5000;
    clock.jumpAt = 230;  // exactly a second is not more than a second
    // Draws 201 to 229 see exactly 1000 ms and go on. Draw 230 brings 1001, and the glyph that
    // crossed the limit is still counted.
    EXPECT_EQ(DrawGlyphRun(bitmap, run, nullptr, 1, PlainOptions(), colors), 230);
}

TEST(GlyphRun, ColoursSelectionMarksAndPlacement)
{
    TRunClock clock;
    TScopedTickSource ticks([&] { return clock.now; });
    TFakeLayer layer(clock);
    TFakeRun run;
    auto segment = std::make_unique<TFakeSegment>();
    segment->fGlyphs.push_back(std::make_unique<TFakeGlyph>(&layer, 1));
    segment->fGlyphs.push_back(std::make_unique<TFakeGlyph>(&layer, 2, true));
    segment->fGlyphs.push_back(std::make_unique<TFakeGlyph>(&layer, 3, false, true));  // line break: not drawn
    segment->fGlyphs.push_back(std::make_unique<TFakeGlyph>(&layer, 4));
    // Taken before the segment moves into the run. The move hands over the vector and leaves the
    // glyphs where they are, so the pointer stays good.
    const std::vector<const TDrawableGlyph*> selected{segment->fGlyphs[3].get()};
    run.fSegments.push_back(std::move(segment));

    TDrawColors colors;
    InitDrawColors(colors);
    colors.KeepFillColor = false;
    colors.TextColor = 0xFF000001u;
    colors.HighlightColor = 0xFF000002u;
    colors.BaseColor = 0xFF000003u;
    colors.MarkColor = 0xFF000004u;
    TCanvasBitmap bitmap(20, 20);
    EXPECT_EQ(DrawGlyphRun(bitmap, run, &selected, 0.5, PlainOptions(), colors), 4);  // line breaks count
    // The mark gets the plain text colour, as marks are not highlighted yet; the selected glyph
    // gets the highlight colour. Three entries against a count of 4 show that the line break was
    // counted but not drawn.
    EXPECT_EQ(layer.fColors, (std::vector<TColor32>{0xFF000001u, 0xFF000001u, 0xFF000002u}));
    EXPECT_EQ(layer.fAdvances, (std::vector<int32_t>{507, 507, 507}));
    // The position a glyph reports is used as it stands; the scale of 0.5 does not apply to it.
    EXPECT_EQ(layer.fOrigins[2], (TPointF{4, 40}));
    // PlainOptions asks for a background, yet each layer is told not to fill one. Otherwise every
    // glyph would wipe out those drawn before it.
    EXPECT_EQ(layer.fBackgrounds, (std::vector<bool>{false, false, false}));  // the run clears once

    layer.fColors.clear();
    colors.HighlightMarks = true;
    DrawGlyphRun(bitmap, run, nullptr, 0.5, PlainOptions(), colors);
    // With marks highlighted, ordinary glyphs change from the text colour to the base colour, and
    // the mark gets its own.
    EXPECT_EQ(layer.fColors, (std::vector<TColor32>{0xFF000003u, 0xFF000004u, 0xFF000003u}));

    layer.fColors.clear();
    colors.KeepFillColor = true;
    TOutlineDrawOptions options = PlainOptions();
    options.FillColor = 0xFF0000AAu;
    DrawGlyphRun(bitmap, run, &selected, 0.5, options, colors);
    // KeepFillColor wins over everything else: the mark highlighting is still on and a glyph is
    // selected, yet all three get the fill colour of the options.
    EXPECT_EQ(layer.fColors, (std::vector<TColor32>{0xFF0000AAu, 0xFF0000AAu, 0xFF0000AAu}));

    TCanvasBitmap empty(0, 5);
    // One side of zero is enough to make the canvas empty; the height of 5 does not matter, and
    // nothing is counted.
    EXPECT_EQ(DrawGlyphRun(empty, run, nullptr, 0.5, options, colors), 0);
}

namespace {

// Draws a triangle through the outline drawing, as a glyph layer does.
class TTriangleLayer final : public TDrawableLayer {
public:
    TTriangleLayer() : fElements(nullptr) { AddTriangle(fElements); }
    void DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                      const TOutlinePositionScaleTransformData& aPlacement) override
    {
        DrawOutlineElements(aCanvas, fElements, aOptions, aPlacement);
    }
    TOutlineElements fElements;
};

} // namespace

TEST(DrawLayerOnBitmap, DrawsOverTheBitmapUnlessTheBackgroundIsFilled)
{
    TTriangleLayer layer;
    TBitmap32 bitmap(20, 20);
    bitmap.Clear(0xFF0000FFu);
    TOutlineDrawOptions options = PlainOptions();
    options.FillBackground = false;
    DrawLayerOnBitmap(bitmap, layer, options, Placement(0, 20, 0.2));
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF0000FFu);     // the old pixels stay
    // At scale 0.2 the base lies on y 20 and the arc peaks at y 10 in the middle, so (10, 18) is
    // well inside the shape and the corner (0, 0) is outside.
    EXPECT_EQ(bitmap.Pixel(10, 18), 0xFF000000u);   // inside the triangle
    options.FillBackground = true;
    DrawLayerOnBitmap(bitmap, layer, options, Placement(0, 20, 0.2));
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(10, 18), 0xFF000000u);
    EXPECT_FALSE(GlobalBitmapPool().IsLocked(nullptr));
}
