// A glyph layer and the glyph around it: hit tests on the glyph's colour layers, the box
// of a drawing mode, the metric checks, and drawing by mode (outline, colour layers in
// a palette, SVG document, mask) onto a canvas and into 32-bit bitmaps.
#include <gtest/gtest.h>

#include "fontdata/unicode_names.h"
#include "glyph/layer_editing_selection.h"
#include "glyph/layer_stack.h"
#include "layer_stack_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000u;
constexpr TAlphaColor kBlue = 0xFF0000FFu;
constexpr TAlphaColor kGreen = 0xFF00FF00u;
constexpr TAlphaColor kWhite = 0xFFFFFFFFu;

// "base" shows two colour layers: "low" (square 0..100, palette entry 1) under "high"
// (square 50..150, entry 2). Every glyph has a Regular layer advancing 600; the font's
// clipping box runs from -200 to 800.
struct TColourFixture {
    // Layers are added bottom first, so the low square has colour layer index 0 and the high one
    // index 1. The selections in the tests hold these indices, not the palette entries 1 and 2.
    TColourFixture() {
        font.Master(0)->Metrics().f_hcla = 800;
        font.Master(0)->Metrics().f_hcld = -200;
        // One palette with three entries: index 0 is the only palette there is, entry 1 is red and
        // entry 2 blue.
        font.fPalettes = {{0xFF000000u, kRed, kBlue}};
        base = Glyph("base");
        low = Glyph("low");
        high = Glyph("high");
        AddRectCW(Layer(low)->Outline()->Elements(), 0, 0, 100, 100);
        AddRectCW(Layer(high)->Outline()->Elements(), 50, 50, 150, 150);
        base->AddColorLayer(low, 1);
        base->AddColorLayer(high, 2);
    }
    TLayerTestGlyph* Glyph(const char* aName) {
        TLayerTestGlyph* g = font.Add(QString::fromLatin1(aName));
        g->Layers().AddMaster(font.Master(0))->Metrics().InitAW(600);
        return g;
    }
    static TGlyphLayerMaster* Layer(TLayerTestGlyph* aGlyph) { return aGlyph->Layers().Items(0); }
    TGlyphLayerMaster* Base() { return Layer(base); }

    TLayerTestFont font;
    TLayerTestGlyph* base;
    TLayerTestGlyph* low;
    TLayerTestGlyph* high;
};

void ExpectRect(const TDoubleRect& aRect, double l, double t, double r, double b) {
    EXPECT_DOUBLE_EQ(aRect.Left, l);
    EXPECT_DOUBLE_EQ(aRect.Top, t);
    EXPECT_DOUBLE_EQ(aRect.Right, r);
    EXPECT_DOUBLE_EQ(aRect.Bottom, b);
}

// The arguments are left, bottom, right, top in font units, where y grows upwards; ExpectRect
// names its edges the other way round, with the smaller y as top.
std::unique_ptr<TContour> Square(double l, double b, double r, double t) {
    auto c = std::make_unique<TContour>(bcQuadraticTTF);
    c->Add(TTrueTypePoint({l, b}, true));
    c->Add(TTrueTypePoint({l, t}, true));
    c->Add(TTrueTypePoint({r, t}, true));
    c->Add(TTrueTypePoint({r, b}, true));
    return c;
}

// The character table in use for a scope: A (a letter) and U+0301 (a nonspacing mark).
class TCharacterScope {
public:
    TCharacterScope() : fSaved(GlobalUnicodeNames) {
        // The lines have the layout of UnicodeData.txt, whose third field is the general category:
        // Lu for the letter, Mn for the mark. Other characters are unknown while this table is in
        // use.
        const QByteArray lines = "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
                                 "0301;COMBINING ACUTE ACCENT;Mn;230;NSM;;;;;N;NON-SPACING ACUTE;;;;\n";
        TMemoryStream stream;
        stream.Write(lines.constData(), lines.size());
        // Writing leaves the position at the end of the stream, so it must go back to the start
        // before the names are loaded.
        stream.SetPosition(0);
        fNames.LoadFromStream(stream);
        GlobalUnicodeNames = &fNames;
    }
    // The global points at a member of this object, so it has to be put back before the member
    // goes. A destructor's body runs before its members are destroyed, which gives that order.
    ~TCharacterScope() { GlobalUnicodeNames = fSaved; }

private:
    TUnicodeNames fNames;
    TUnicodeNames* fSaved;
};

// Filled black on white, with lines off. The line colour is a green no layer uses, so a green
// pixel tells that a mode drew outlines without being asked to.
TOutlineDrawOptions Options(TGlyphDrawMode aMode) {
    TOutlineDrawOptions o;
    o.GlyphDrawMode = aMode;
    o.GlyphOutlineMode = gomFMX_Winding;
    o.FillOutline = true;
    o.DrawLine = false;
    o.FillBackground = true;
    o.BackgroundColor = kWhite;
    o.FillColor = 0xFF000000u;
    o.LineColor = kGreen;
    return o;
}

// 20 x 20 pixels of 0.1 font units each, font (0, 0) at the bottom left corner.
TOutlinePositionScaleTransformData Placement() {
    // Font (x, y) lands at pixel (x / 10, 20 - y / 10), as bitmap rows run downwards. Font (25,
    // 25) falls at 2.5, 17.5, inside pixel (2, 17), which most drawing tests look at.
    TOutlinePositionScaleTransformData p;
    p.Origin = {0, 20};
    p.Scale = 0.1;
    return p;
}

TColor32 Rgb(TColor32 aColor) { return aColor & 0x00FFFFFFu; }

} // namespace

// --- hit tests on the colour layers ----------------------------------------------------

TEST(GlyphLayerColour, AtPosSelectsEveryLayerThereTheTopOneFirst) {
    TColourFixture f;
    TElementSelection hits;
    // A leftover entry that no hit can produce: the first query has to replace the selection, not
    // add to it.
    hits.AddSelection(7);
    // The point lies where the squares overlap, 50..100 on both axes. The upper layer, index 1,
    // comes first, the reverse of the order the rectangle and contour tests give.
    EXPECT_TRUE(f.Base()->ColorGlyphAtPos({75, 75}, &hits));
    EXPECT_EQ(Indexes(hits), (QList<int>{1, 0}));
    EXPECT_TRUE(f.Base()->ColorGlyphAtPos({25, 25}, &hits));
    EXPECT_EQ(Indexes(hits), (QList<int>{0}));
    // The selection is optional; with a null pointer the call only answers whether something was
    // hit.
    EXPECT_TRUE(f.Base()->ColorGlyphAtPos({125, 125}, nullptr));
    // A miss empties the selection as well, so the hit of the call before does not survive.
    EXPECT_FALSE(f.Base()->ColorGlyphAtPos({300, 300}, &hits));
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_FALSE(f.Layer(f.low)->ColorGlyphAtPos({25, 25}, &hits));  // no colour layers of its own
}

TEST(GlyphLayerColour, InRectangleSelectsLayersWithinItEdgesIncluded) {
    TColourFixture f;
    TElementSelection hits;
    // The high square overlaps this rectangle but reaches to 150, so it is not selected: a layer
    // has to lie within the rectangle as a whole. The low square shares all its edges with it and
    // still counts.
    EXPECT_TRUE(f.Base()->ColorGlyphInRectangle({0, 0, 100, 100}, &hits));
    EXPECT_EQ(Indexes(hits), (QList<int>{0}));
    EXPECT_TRUE(f.Base()->ColorGlyphInRectangle({150, 150, -1, -1}, &hits));  // normalised first
    EXPECT_EQ(Indexes(hits), (QList<int>{0, 1}));
    // A hundredth of a unit is enough to lose the layer, so the edges are compared without a
    // tolerance of that size.
    EXPECT_FALSE(f.Base()->ColorGlyphInRectangle({0, 0, 99.99, 100}, &hits));
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_TRUE(f.Base()->ColorGlyphInRectangle({50, 50, 150, 150}, &hits));
    EXPECT_EQ(Indexes(hits), (QList<int>{1}));
}

TEST(GlyphLayerColour, InContourSelectsLayersInsideTheContourBottomFirst) {
    TColourFixture f;
    TElementSelection hits;
    EXPECT_TRUE(f.Base()->ColorGlyphInContour(*Square(-10, -10, 160, 160), &hits));
    EXPECT_EQ(Indexes(hits), (QList<int>{0, 1}));
    // The contour starts at 40 and holds the whole high square. The low square begins at 0 and is
    // only partly inside, so it is left out.
    EXPECT_TRUE(f.Base()->ColorGlyphInContour(*Square(40, 40, 160, 160), &hits));
    EXPECT_EQ(Indexes(hits), (QList<int>{1}));
    EXPECT_FALSE(f.Base()->ColorGlyphInContour(*Square(300, 300, 400, 400), &hits));
}

TEST(GlyphLayerColour, SelectionBoxesUniteTheSelectedColourLayers) {
    TColourFixture f;
    f.base->fColorSelection.AddSelection(1);
    f.base->fColorSelection.AddSelection(5);  // not a colour layer: skipped
    // The selection is changed directly in the glyph's field, so the held boxes are dropped by
    // hand before they are asked for again.
    f.Base()->SelectionBoundingBoxes()->Invalidate();
    ExpectRect(f.Base()->SelectionBoundingBoxes()->ColorGlyph(), 50, 50, 150, 150);
    f.base->fColorSelection.AddSelection(0);
    f.Base()->SelectionBoundingBoxes()->Invalidate();
    ExpectRect(f.Base()->SelectionBoundingBoxes()->ColorGlyph(), 0, 0, 150, 150);
}

// --- the box of a drawing mode ---------------------------------------------------------

TEST(GlyphLayerColour, BoundingBoxByMode) {
    TColourFixture f;
    TGlyphLayerMaster* plain = f.Layer(f.low);
    // An advance other than the base glyph's 600 shows below whose advance the fallback box uses.
    plain->Metrics().InitAW(130);
    ExpectRect(f.Base()->BoundingBoxByMode(gdmColorIfAvailable), 0, 0, 150, 150);
    ExpectRect(f.Base()->BoundingBoxByMode(gdmColorCOLR), 0, 0, 150, 150);
    ExpectRect(f.Base()->BoundingBoxByMode(gdmColorDev), 0, 0, 150, 150);
    // The base glyph's own outline is empty: the advance between the clipping lines.
    ExpectRect(f.Base()->BoundingBoxByMode(gdmMonochrome), 0, -200, 600, 800);
    // The glyph has no SVG document or bitmap, and its colour layers do not stand in for them.
    // These modes give the advance box instead.
    ExpectRect(f.Base()->BoundingBoxByMode(gdmColorSVG), 0, -200, 600, 800);
    ExpectRect(f.Base()->BoundingBoxByMode(gdmColorSBIX), 0, -200, 600, 800);

    // Only this mode falls back from missing colour layers to the outline. Asking for COLR by name
    // gives the advance box, even though the glyph has an outline of 100 by 100.
    ExpectRect(plain->BoundingBoxByMode(gdmColorIfAvailable), 0, 0, 100, 100);
    ExpectRect(plain->BoundingBoxByMode(gdmMonochrome), 0, 0, 100, 100);
    ExpectRect(plain->BoundingBoxByMode(gdmColorCOLR), 0, -200, 130, 800);  // no colour layers
    ExpectRect(plain->BoundingBoxByMode(gdmColorSVG), 0, -200, 130, 800);
}

// --- metric checks ---------------------------------------------------------------------

TEST(GlyphLayerColour, OutlineMetricsIssues) {
    struct TCase {
        const char* what;
        double l, b, r, t;
        double aw;
        bool issue;
    };
    // Units per em 1000, clipping ascent 800 and descent -200.
    const TCase cases[] = {
        {"top at 1700", 0, 0, 500, 1700, 600, false},
        {"top at 1701", 0, 0, 500, 1701, 600, true},
        {"bottom at -1100", 0, -1100, 500, 0, 600, false},
        {"bottom at -1101", 0, -1101, 500, 0, 600, true},
        {"beyond 16 bits", 0, 0, 16384, 500, 16500, true},
        {"left side bearing -899", -899, 0, 500, 500, 600, false},
        {"left side bearing -901", -901, 0, 500, 500, 600, true},
        {"left side bearing -901, narrow advance", -901, 0, 500, 500, 100, false},
        {"right side bearing -900", 0, 0, 1500, 500, 600, false},
        {"right side bearing -901", 0, 0, 1501, 500, 600, true},
        {"advance 1000 beyond the outline", 0, 0, 100, 100, 1100, false},
        {"advance 1001 beyond the outline", 0, 0, 100, 100, 1101, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TColourFixture f;
        TGlyphLayerMaster* layer = f.Layer(f.low);
        // The fixture has already given this glyph a square, which would otherwise be measured
        // together with the case's rectangle.
        layer->Outline()->Clear();
        AddRectCW(layer->Outline()->Elements(), c.l, c.b, c.r, c.t);
        layer->Metrics().InitAW(c.aw);
        EXPECT_EQ(layer->HasOutlineMetricsIssues(), c.issue);
    }
}

TEST(GlyphLayerColour, AdvanceWidthsTheCharactersAsk) {
    // Declared outside the loop, so the small character table is in use for every case and the
    // previous one returns at the end of the test.
    TCharacterScope characters;
    struct TCase {
        int32_t codePoint;
        TGlyphOpenTypeType type;
        double aw;
        bool issue;
    };
    // Both the character and the glyph's type count. A letter without advance is an issue as a
    // base glyph but not as a mark; a nonspacing mark with an advance is one when its type is
    // mark. The square itself stays within the bearing limits at each of these advances, so it
    // cannot cause the result.
    const TCase cases[] = {
        {0x41, gotBase, 600, false},   {0x41, gotBase, 0, true},        {0x41, gotMark, 0, false},
        {0x301, gotMark, 0, false},    {0x301, gotBase, 0, false},      {0x301, gotMark, 200, true},
        {0x42, gotBase, 0, false},  // no character data: skipped
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.codePoint << " " << int(c.type) << " " << c.aw);
        TColourFixture f;
        f.low->fCodePoints = {c.codePoint};
        f.low->fOTType = c.type;
        f.Layer(f.low)->Metrics().InitAW(c.aw);
        EXPECT_EQ(f.Layer(f.low)->HasOutlineMetricsIssues(), c.issue);
    }
}

TEST(GlyphLayerColour, ColourMetricsIssues) {
    TColourFixture f;
    EXPECT_FALSE(f.Layer(f.low)->HasColorMetricsIssues());  // no colour layers
    EXPECT_FALSE(f.Base()->HasColorMetricsIssues());
    // One unit more than the 600 of the other two glyphs is enough. Rounding comes first, as the
    // 600.4 below shows, so fractions that vanish in whole units do not count.
    f.Layer(f.high)->Metrics().InitAW(601);
    EXPECT_TRUE(f.Base()->HasColorMetricsIssues());
    f.Layer(f.high)->Metrics().InitAW(600.4);  // the same rounded advance
    EXPECT_FALSE(f.Base()->HasColorMetricsIssues());
    // The high layer is back at a rounded 600 here, so the issue can only come from the low layer.
    f.Layer(f.low)->Metrics().InitAW(599);  // the first layer differs too
    EXPECT_TRUE(f.Base()->HasColorMetricsIssues());
}

// --- drawing -------------------------------------------------------------------------

TEST(GlyphLayerColour, ColourLayersAreDrawnInTheirPaletteColoursBottomFirst) {
    TColourFixture f;
    TCanvasBitmap bitmap(20, 20);
    // A placement without a location draws the layers at the drawn layer's location.
    TOutlinePositionScaleTransformData placements[2] = {Placement(), Placement()};
    // The second placement names its location, while the first leaves it open. Both have to give
    // the same pixels.
    placements[1].Layer = f.font.Master(0);
    for (const TOutlinePositionScaleTransformData& placement : placements) {
        // Clearing between the rounds keeps the second from passing on pixels the first one left.
        bitmap.Canvas().BeginScene();
        bitmap.Canvas().Clear(0);
        bitmap.Canvas().EndScene();
        f.Base()->DrawOnBitmap(bitmap.Canvas(), Options(gdmColorIfAvailable), placement);
        EXPECT_EQ(bitmap.Pixel(2, 17), kRed);     // font (25, 25): the low layer only
        EXPECT_EQ(bitmap.Pixel(7, 12), kBlue);    // font (75, 75): the high layer over the low one
        EXPECT_EQ(bitmap.Pixel(12, 7), kBlue);
        EXPECT_EQ(bitmap.Pixel(17, 2), kWhite);  // the background, once
    }

    // In monochrome the base glyph's own, empty outline.
    f.Base()->DrawOnBitmap(bitmap.Canvas(), Options(gdmMonochrome), Placement());
    // This pixel was red before. White shows that the background was painted again and that the
    // colour layers were left out.
    EXPECT_EQ(bitmap.Pixel(2, 17), kWhite);
}

TEST(GlyphLayerColour, TheDevelopmentModeDrawsTheOutlinesToo) {
    TColourFixture f;
    TOutlineDrawOptions options = Options(gdmColorDev);
    // The line runs along the square's edge, 2.5 pixels from the middle of the tested pixel, so it
    // needs this width to cover it.
    options.PenWidth = 30;  // 12 pixels at this scale
    TCanvasBitmap bitmap(20, 20);
    f.Base()->DrawOnBitmap(bitmap.Canvas(), options, Placement());
    // Green appears although DrawLine is off in these options, so the mode itself brings the
    // outlines. The COLR mode below, with the same options, leaves the fill red.
    EXPECT_EQ(bitmap.Pixel(2, 17), kGreen);
    options.GlyphDrawMode = gdmColorCOLR;
    f.Base()->DrawOnBitmap(bitmap.Canvas(), options, Placement());
    EXPECT_EQ(bitmap.Pixel(2, 17), kRed);
}

TEST(GlyphLayerColour, APaletteTheFontLacksDrawsNothing) {
    TColourFixture f;
    TCanvasBitmap bitmap(20, 20);
    // Puts a known white into the bitmap first, so that pixels left alone can be told from pixels
    // drawn.
    f.Base()->DrawOnBitmap(bitmap.Canvas(), Options(gdmMonochrome), Placement());
    ASSERT_EQ(bitmap.Pixel(2, 17), kWhite);
    TOutlineDrawOptions options = Options(gdmColorIfAvailable);
    // The font has only palette 0. The green background set next must not appear either: the whole
    // drawing is skipped, not just the layers.
    options.PaletteIndex = 1;
    options.BackgroundColor = kGreen;
    f.Base()->DrawOnBitmap(bitmap.Canvas(), options, Placement());
    EXPECT_EQ(bitmap.Pixel(2, 17), kWhite);
    EXPECT_EQ(bitmap.Pixel(17, 2), kWhite);
}

TEST(GlyphLayerColour, SvgDocumentsAreDrawnInFontUnits) {
    TColourFixture f;
    TLayerTestGlyph* svg = f.Glyph("svg");
    // SVG's y axis points down, so the rectangle from y = -100 to 0 stands on the baseline and
    // covers font 0..50 by 0..100. On the bitmap that is five pixels across: column 2 is green,
    // column 7 beyond it.
    svg->fSVG = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -100 100 100">
        <rect x="0" y="-100" width="50" height="100" fill="#00ff00"/></svg>)";
    TCanvasBitmap bitmap(20, 20);
    f.Layer(svg)->DrawOnBitmap(bitmap.Canvas(), Options(gdmColorIfAvailable), Placement());
    EXPECT_EQ(bitmap.Pixel(2, 17), kGreen);
    EXPECT_EQ(bitmap.Pixel(7, 17), kWhite);
}

TEST(GlyphLayerColour, TheMaskIsDrawnOnlyInMonochrome) {
    TColourFixture f;
    AddRectCW(f.Base()->MaskOutline().Elements(), 0, 0, 100, 100);
    TCanvasBitmap bitmap(20, 20);
    // The base glyph's own outline is empty, so this leaves plain white, and black can later come
    // only from the mask.
    f.Base()->DrawOnBitmap(bitmap.Canvas(), Options(gdmMonochrome), Placement());
    f.Base()->DrawMaskOnBitmap(bitmap.Canvas(), Options(gdmColorIfAvailable), Placement());
    EXPECT_EQ(bitmap.Pixel(2, 17), kWhite);
    f.Base()->DrawMaskOnBitmap(bitmap.Canvas(), Options(gdmMonochrome), Placement());
    EXPECT_EQ(bitmap.Pixel(2, 17), 0xFF000000u);
}

TEST(GlyphLayerColour, DrawAlphaAndDrawCanvasDrawIntoBitmaps) {
    TColourFixture f;
    TGlyphLayerMaster* low = f.Layer(f.low);
    TBitmap32 bitmap(20, 20);
    // Blue occurs in neither the glyph nor the background, so a blue pixel is one that was not
    // painted.
    bitmap.Clear(kBlue);
    TOutlineDrawOptions options = Options(gdmMonochrome);
    low->DrawAlpha(bitmap, options, Placement());
    // Colours are compared without their alpha byte, since drawing into a 32-bit bitmap need not
    // leave FF there; the canvas check further down finds 0.
    EXPECT_EQ(Rgb(bitmap.Pixel(2, 17)), 0u);
    EXPECT_EQ(Rgb(bitmap.Pixel(17, 2)), Rgb(kWhite));

    // A 20 x 20 rectangle at (10, 10) of a larger canvas, drawn over what is there.
    TBitmap32 canvas(40, 40);
    canvas.Clear(kBlue);
    options.FillBackground = false;
    TOutlinePositionScaleTransformData placement = Placement();
    // The origin is given in the larger canvas, not relative to the rectangle: (10, 30) is the
    // rectangle's bottom left corner. Font (25, 25) then falls into pixel (12, 27).
    placement.Origin = {10, 30};
    low->DrawCanvas(canvas, 10, 10, 30, 30, options, placement);
    EXPECT_EQ(Rgb(canvas.Pixel(12, 27)), 0u);            // the glyph
    EXPECT_EQ(Rgb(canvas.Pixel(27, 12)), Rgb(kBlue));    // inside the rectangle, beside the glyph
    EXPECT_EQ(canvas.Pixel(35, 35), kBlue);              // outside the rectangle: untouched
    EXPECT_EQ(canvas.Pixel(12, 27) >> 24, 0u);           // the alpha byte of a drawn pixel
    options.FillBackground = true;
    low->DrawCanvas(canvas, 10, 10, 30, 30, options, placement);
    // The same pixel stayed blue without a background. Now it turns white, while (5, 5) outside
    // the rectangle stays blue, so the fill ends at the rectangle's edges.
    EXPECT_EQ(Rgb(canvas.Pixel(27, 12)), Rgb(kWhite));
    EXPECT_EQ(canvas.Pixel(5, 5), kBlue);
}
