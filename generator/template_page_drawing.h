#pragma once
// Drawing an empty template page: the frame, the header band, the cell grid with its
// caption bands, the guide-line ticks and the optional guide lines. All lengths are
// in hundredths of a millimetre; the canvas's scale maps them onto pixels. The grid,
// the header band and the caption bands follow the template's ratios exactly, so a
// filled-in page can be located and cut again.

#include <QString>
#include <array>
#include <cstdint>

#include "generator/font_template.h"
#include "platform/canvas.h"

namespace vellumite {

// The page settings the drawing reads.
struct TTemplatePageSettings {
    // Inches.
    double TemplatePrintMarginTop = 1.0;
    double TemplatePrintMarginBottom = 1.0;
    double TemplatePrintMarginLeft = 0.75;
    double TemplatePrintMarginRight = 0.75;
    QString TemplateTitle = QStringLiteral("Vellumite");
    QString TemplateSubtitle;
    QString TemplateHeaderFont;
    // 0 decimal, otherwise hexadecimal code points in captions of missing glyphs.
    int32_t TemplateCaptionFormat = 1;
    // Ascender (cap height), x-height, baseline, descender.
    std::array<bool, 4> TemplateGuideLineInclude = {false, false, false, false};
    std::array<TColor32, 4> TemplateGuideLineColor = {0xFFFFFF99u, 0xFFFFFF99u, 0xFFFFFF99u, 0xFFFFFF99u};
};

// Page kinds.
enum : int32_t {
    pkTemplatePage = 0,
    pkGuidelineUnderlay = 1,
    pkInstructionPage = 2,
};

// Page sizes in hundredths of a millimetre.
constexpr int32_t kLetterWidth = 21590, kLetterHeight = 27940;
constexpr int32_t kA4Width = 21000, kA4Height = 29700;

// Where the drawing puts the frame and the grid.
struct TTemplatePageLayout {
    bool Valid = false;  // false for an empty grid: the page stays blank
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t HeaderHeight = 0;
    int32_t RowHeight = 0;
    int32_t ColumnWidth = 0;
    int32_t Tick = 0;
    int32_t GridRight = 0;
    int32_t GridTop = 0;
    // Pen widths of the frame and of the grid lines.
    static constexpr int32_t FramePen = 30;
    static constexpr int32_t GridPen = 20;
};

// A picture and its natural size on paper.
struct TPagePicture {
    const TBitmap32* Bitmap = nullptr;
    double Width = 0, Height = 0;
};

// Where a picture goes in a rectangle: at its natural size, shrunk proportionally only
// when it does not fit, left aligned, vertically centred or at the top. A missing
// picture takes no room (a rectangle of no width at the left edge).
TCanvasRect PlacePicture(const TCanvasRect& rect, const TPagePicture& picture, bool centreVertically);

// The margins give the frame's place on the paper. Drawn straight to a printer, the
// frame also keeps 0.6 mm inside the printer's printable area (paper coordinates).
TTemplatePageLayout TemplatePageLayout(const TFontTemplate& aTemplate, int32_t pageWidth, int32_t pageHeight,
                                       const TTemplatePageSettings& settings,
                                       const TCanvasRect* printableArea = nullptr);

// The family of the page's header and (where no header font is set) caption texts
// where the system has neither Verdana nor Arial.
QString TemplatePageLastFamily();

// The caption of one cell.
QString CellCaptionText(bool glyphCheck, const TCanvas& canvas, const TFontTemplate& aTemplate, int32_t page,
                        int32_t column, int32_t row, int32_t captionFormat);

// Draws page p (from 1; 0 for the guideline underlay) of n on a page of the given size,
// with the logo at the left of the header band. dotsPerInch tells the fonts how large a
// point is on the canvas.
void DrawTemplatePage(TCanvas& canvas, const TFontTemplate& aTemplate, int32_t p, int32_t n, int32_t kind,
                      const TTemplatePageSettings& settings, int32_t pageWidth, int32_t pageHeight,
                      double dotsPerInch, const TPagePicture& logo = {},
                      const TCanvasRect* printableArea = nullptr);

} // namespace vellumite
