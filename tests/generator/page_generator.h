#pragma once
// Test pages: a template page printed at a chosen resolution on Letter or A4, with
// "handwriting" (glyphs of handwriting fonts rendered by FreeType) written into chosen
// cells on the template's guide lines, then degraded like a real scan (rotation, blur,
// shear, noise, grey paper, JPEG). The ground truth (frame and grid corners, cell boxes,
// baselines, code points, source glyph bitmaps) comes with every page. A page can also
// be photographed: seen through a camera tilted against it (perspective), under light
// that falls off across it.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <utility>
#include <vector>

#include "fontdata/font_data_types.h"
#include "generator/font_template.h"
#include "generator/template_location.h"
#include "generator/template_page_drawing.h"
#include "platform/bitmap32.h"

namespace vellumite::testing {

// A GUI application object for text drawing, made once.
void EnsureGuiApplication();

// The first handwriting font installed, or empty.
QString HandwritingFontPath();

// A stroke written from a cell's glyph over the cell's line into the writing area of
// the neighbour at (Column + Dx, Row + Dy), Reach of that cell's height (or width) deep.
struct TCrossingStroke {
    int32_t Column = 0, Row = 0;
    int32_t Dx = 0, Dy = 0;
    double Reach = 0.15;
};

struct TPageSetup {
    int32_t Dpi = 300;
    bool A4 = false;
    int32_t Page = 1;
    bool GuideLines = false;
    // Cells (column, row) to write into; WriteAll writes every cell with a character.
    std::vector<std::pair<int32_t, int32_t>> Cells;
    bool WriteAll = false;
    // Writes a glyph that would come near its cell's lines (or into the caption band)
    // smaller, as someone writing into the cell would: its ink keeps FitMargin of the
    // row height away from them. Off: every glyph at the size of the guide lines.
    bool FitToCells = false;
    double FitMargin = 0.08;
    // Strokes over the line, from written cells.
    std::vector<TCrossingStroke> Crossings;
    QString FontPath;  // empty: HandwritingFontPath()
    TColor32 Ink = Color32(25, 30, 110);
    // Degradation.
    double RotationDegrees = 0;
    // A horizontal shear about the page's centre: vertical lines lean by this angle,
    // horizontal lines stay level.
    double ShearDegrees = 0;
    // A photograph: the camera's axis tilted so that the page's top edge comes out this
    // many percent narrower than its bottom edge (negative: wider), and its right edge
    // this many percent shorter than its left edge. The camera looks at the page's
    // centre from 1.2 page diagonals away and is turned by RotationDegrees about its
    // axis; the page's centre stays at the picture's centre.
    double KeystonePercent = 0;
    double SideKeystonePercent = 0;
    // Light falling off from the top-left corner to the bottom-right one: there the
    // page is this fraction darker (0 .. 1).
    double LightFalloff = 0;
    int32_t BlurPasses = 0;       // 3 x 3 box blurs
    int32_t NoiseAmplitude = 0;   // uniform noise +- this many levels
    uint8_t Paper = 255;          // grey level of the paper
    int32_t JpegQuality = -1;     // -1: no JPEG round trip
    uint32_t Seed = 1;
};

struct TCellTruth {
    int32_t Column = 0, Row = 0;
    int32_t CodePoint = -1;
    // Corners of the cell in page pixels: top-left, top-right, bottom-right, bottom-left.
    TCoordinatePoint Box[4];
    // The baseline's ends (left, right) in page pixels.
    TCoordinatePoint Baseline[2];
    bool Written = false;
    int32_t GlyphWidth = 0, GlyphHeight = 0;
    QByteArray GlyphBitmap;  // 8-bit coverage, rows top to bottom
    // The glyph's origin in the bitmap: the baseline lies GlyphTop rows below its top
    // edge (FreeType's bitmap_top), the pen GlyphLeft columns left of its left edge.
    int32_t GlyphLeft = 0, GlyphTop = 0;
    // The pixel size the glyph was rendered at.
    int32_t GlyphPixelSize = 0;
};

struct TGeneratedPage {
    TBitmap32 Image;
    // Outer corners of the printed frame's stroke, in pixel coordinates (a pixel's
    // centre at +0.5): top-left, bottom-left, top-right, bottom-right.
    TCoordinatePoint FrameCorners[4];
    // Corners of the grid's line centres: top-left, bottom-left, top-right, bottom-right.
    TCoordinatePoint GridCorners[4];
    std::vector<TCellTruth> Cells;
    TTemplatePageLayout Layout;
    double PixelsPerUnit = 0;
    QJsonObject Truth() const;
};

TGeneratedPage GeneratePage(const TFontTemplate& aTemplate, const TPageSetup& setup);

// A page located as the worker locates it: its frame, then its refined corners.
struct TLocatedPage {
    TBlackAndWhiteGrid Grid;
    TTemplateLocator Locator;
    TFrameCorners Corners;
};
// False when the frame or a corner is not found.
bool LocatePage(TBitmap32& aImage, const TFontTemplate& aTemplate, TLocatedPage& aPage);

// Output files.
void WritePng(const TBitmap32& image, const QString& fileName);
// A baseline TIFF, uncompressed RGB, one image per page.
void WriteMultiPageTiff(const std::vector<const TBitmap32*>& pages, const QString& fileName, int32_t dpi);
void WriteTruthJson(const TGeneratedPage& page, const QString& fileName);

} // namespace vellumite::testing
