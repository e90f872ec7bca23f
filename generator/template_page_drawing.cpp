/*
 * Lays out and draws a printed template page in units of 1/2540 inch: frame, header, cell grid,
 * captions and guide lines. DrawTemplatePage takes the positions from TemplatePageLayout, the
 * logo's box from PlacePicture and each caption from CellCaptionText, and changes the canvas's pen
 * and font as it goes, so the order of its steps matters. The page check draws its blank pages
 * through the same code, so moving a caption or changing its font here also changes what filled-in
 * pages are compared with.
 */
#include "generator/template_page_drawing.h"

#include <algorithm>
#include <cmath>

#include "fontdata/character_selection.h"
#include "fontdata/font_data_types.h"
#include "foundation/value_format.h"
#include "platform/format.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// The sizes are starting points in DrawTemplatePage, which lowers them for low headers and rows
// and may raise the caption's.
struct TPageFonts {
    QString family;
    int32_t header;
    int32_t caption;
};

// The last family is returned without asking whether it exists, and one point smaller than the
// others.
TPageFonts ChooseFonts()
{
    if (TCanvas::FontExists(QStringLiteral("Verdana"))) return {QStringLiteral("Verdana"), 8, 9};
    if (TCanvas::FontExists(QStringLiteral("Arial"))) return {QStringLiteral("Arial"), 8, 9};
    return {TemplatePageLastFamily(), 7, 8};
}

// The largest font that a caption-band height holds.
constexpr int32_t kMaxCaptionPoints = 200;

} // namespace

QString TemplatePageLastFamily()
{
    return QStringLiteral("Times New Roman");
}

TCanvasRect PlacePicture(const TCanvasRect& rect, const TPagePicture& picture, bool centreVertically)
{
    double w = picture.Bitmap && !picture.Bitmap->Empty() ? std::max(0.0, picture.Width) : 0.0;
    double h = w > 0 ? std::max(0.0, picture.Height) : 0.0;
    const double roomW = std::max(0.0, rect.Right - rect.Left), roomH = std::max(0.0, rect.Bottom - rect.Top);
    if (w <= 0 || h <= 0) return {rect.Left, rect.Top, rect.Left, rect.Top};
    if (w > roomW || h > roomH) {
        const double shrink = std::min(roomW / w, roomH / h);
        w *= shrink;
        h *= shrink;
    }
    const double top = centreVertically ? rect.Top + (roomH - h) / 2 : rect.Top;
    return {rect.Left, top, rect.Left + w, top + h};
}

TTemplatePageLayout TemplatePageLayout(const TFontTemplate& aTemplate, int32_t pageWidth, int32_t pageHeight,
                                       const TTemplatePageSettings& settings, const TCanvasRect* printableArea)
{
    TTemplatePageLayout l;
    // Margins are given in inches: 0.5 becomes 1270 units.
    l.Left = int32_t(Round(settings.TemplatePrintMarginLeft * 2540));
    l.Top = int32_t(Round(settings.TemplatePrintMarginTop * 2540));
    l.Right = pageWidth - int32_t(Round(settings.TemplatePrintMarginRight * 2540));
    l.Bottom = pageHeight - int32_t(Round(settings.TemplatePrintMarginBottom * 2540));
    if (printableArea) {
        // Three grid pens inside what the printer can reach.
        constexpr double kInside = 3 * TTemplatePageLayout::GridPen;
        // The printable area can only narrow the page. Left and top round up, right and bottom
        // down, so rounding never passes the limit.
        l.Left = std::max(l.Left, int32_t(std::ceil(printableArea->Left + kInside)));
        l.Top = std::max(l.Top, int32_t(std::ceil(printableArea->Top + kInside)));
        l.Right = std::min(l.Right, int32_t(std::floor(printableArea->Right - kInside)));
        l.Bottom = std::min(l.Bottom, int32_t(std::floor(printableArea->Bottom - kInside)));
    }
    const int32_t cols = aTemplate.TableColumns, rows = aTemplate.TableRows;
    if (cols <= 0 || rows <= 0 || int64_t(cols) * rows <= 0) return l;
    l.HeaderHeight = int32_t(Round((l.Bottom - l.Top) * aTemplate.PageHeader()));
    // Whole division keeps the cells equal, and the rest stays unused: 19050 units over 8 columns
    // give 2381 each, so GridRight lies 2 units short of Right. At the bottom the last row line
    // can likewise end a few units above Bottom.
    l.RowHeight = (l.Bottom - l.Top - l.HeaderHeight) / rows;
    l.ColumnWidth = (l.Right - l.Left) / cols;
    l.Tick = int32_t(Round((l.Right - l.Left) * 0.004));
    l.GridRight = l.Left + cols * l.ColumnWidth;
    l.GridTop = l.Top + l.HeaderHeight;
    l.Valid = true;
    return l;
}

QString CellCaptionText(bool glyphCheck, const TCanvas& canvas, const TFontTemplate& aTemplate, int32_t page,
                        int32_t column, int32_t row, int32_t captionFormat)
{
    int32_t cp = aTemplate.CellCodePoint(page, column, row);
    if (aTemplate.IsSymbol) cp = AnsiCodeToUnicode(cp & 0xFF);
    QString text = CodepointToDisplayText(cp, false);
    // The canvas must already carry the caption font, as HasGlyph is asked about the text alone. A
    // character the font lacks is captioned by its code.
    if (glyphCheck && !text.isEmpty() && !canvas.HasGlyph(text)) {
        // The value format is shared state outside this function, so it is put back right after
        // use; a return in between would change how other numbers are written.
        const TValueFormat old = GetValueFormat();
        SetValueFormat(captionFormat != 0 ? vfHexDollar : vfDecimal);
        text = CodePointToText(cp);
        SetValueFormat(old);
    }
    return text;
}

void DrawTemplatePage(TCanvas& canvas, const TFontTemplate& aTemplate, int32_t p, int32_t n, int32_t kind,
                      const TTemplatePageSettings& settings, int32_t pageWidth, int32_t pageHeight,
                      double dotsPerInch, const TPagePicture& logo, const TCanvasRect* printableArea)
{
    const TPageFonts fonts = ChooseFonts();
    if (kind == pkInstructionPage) return;  // the instruction page is the shell's
    const TTemplatePageLayout l = TemplatePageLayout(aTemplate, pageWidth, pageHeight, settings, printableArea);
    if (!l.Valid) return;
    const int32_t cols = aTemplate.TableColumns, rows = aTemplate.TableRows;
    const int32_t L = l.Left, T = l.Top, R = l.Right, B = l.Bottom;
    const int32_t headerH = l.HeaderHeight, rowH = l.RowHeight, colW = l.ColumnWidth, tick = l.Tick;
    const int32_t gridR = l.GridRight;

    // Sizes step down with the room: a header under 10 mm loses a point, a row under 25 mm one and
    // under 17 mm two, so a 9 point caption becomes 7 at a row height of 1600.
    int32_t headerSize = fonts.header - (headerH < 1000 ? 1 : 0);
    int32_t captionSize = fonts.caption - (rowH < 2500 ? 1 : 0) - (rowH < 1700 ? 1 : 0);

    // The frame, the top line again and the header's sides.
    canvas.SetPen(clBlack32, TTemplatePageLayout::FramePen);
    const double frame[] = {double(L), double(T), double(gridR), double(T), double(gridR), double(B),
                            double(L), double(B), double(L), double(T)};
    canvas.Polyline(frame, 5);
    canvas.SetPen(clBlack32, TTemplatePageLayout::GridPen);
    canvas.Line(L, T, gridR, T);
    canvas.Line(L, T, L, T + headerH);
    canvas.Line(gridR, T, gridR, T + headerH);

    // The header texts.
    constexpr int32_t S = 254;
    // S is a tenth of an inch; a header too low for that margin above and below is left without
    // logo and texts.
    if (2 * S < headerH) {
        canvas.SetFont(fonts.family, headerSize, true, dotsPerInch);
        const TCanvasRect painted =
            PlacePicture({double(L + S), double(T + S), double(R - S), double(T + headerH - S)}, logo, true);
        if (painted.Right > painted.Left && logo.Bitmap) canvas.DrawBitmap(painted, *logo.Bitmap);
        TCanvasRect line{painted.Right + S, double(T + headerH / 5), double(R - S), double(T + headerH)};
        canvas.DrawText(line, settings.TemplateTitle, TTextAlign::taLeft);
        canvas.DrawText(line, Format(QStringLiteral("%s (%dx%d)"), {aTemplate.FName, cols, rows}), TTextAlign::taRight);
        line.Top += canvas.TextHeight(settings.TemplateTitle);
        canvas.DrawText(line, settings.TemplateSubtitle, TTextAlign::taLeft);
        canvas.DrawText(line,
                        kind == pkGuidelineUnderlay
                            ? QStringLiteral("Guidelines")
                            : Format(QStringLiteral("%s %d %s %d"), {QStringLiteral("Page"), p, QStringLiteral("of"), n}),
                        TTextAlign::taRight);
    }

    const int32_t G = T + headerH;
    // Column lines; none crosses the signature field.
    canvas.SetPen(clBlack32, TTemplatePageLayout::GridPen);
    for (int32_t c = 0; c <= cols; ++c) {
        const int32_t sig = aTemplate.PartOfSignature(p, c, rows - 1);
        const int32_t bottom = sig >= 1 && sig <= aTemplate.SignatureColSpan() - 1 ? G + (rows - 1) * rowH : G + rows * rowH;
        canvas.Line(L + c * colW, G, L + c * colW, bottom);
    }
    for (int32_t r = 0; r <= rows; ++r) canvas.Line(L, G + r * rowH, gridR, G + r * rowH);

    // Caption font.
    const bool glyphCheck = settings.TemplateHeaderFont.isEmpty();
    const QString captionFamily = glyphCheck ? fonts.family : settings.TemplateHeaderFont;
    if (!glyphCheck) captionSize = 7;
    const int32_t position = aTemplate.CellCaptionPosition;
    const double ratio = aTemplate.CellRatioCaption;
    if (position == cpTop || position == cpBottom) {
        // With rows of 2400 and a ratio of 25 the band is 600 high, and the size grows until a
        // line is taller than 540; the size before that is taken. The starting size is the lower
        // limit even where it is too tall. Captions at the sides keep the starting size.
        const double target = rowH * ratio / 100;
        const int32_t start = captionSize;
        int32_t size = captionSize + 1;
        // The larger sizes are measured on this face resized, not each made as a font of its own.
        canvas.SetFont(captionFamily, size, true, dotsPerInch);
        double height = canvas.TextHeight(QStringLiteral("GFS!yYW4gv_@"));
        while (height <= 0.9 * target && size < kMaxCaptionPoints) height = canvas.LineHeightAtSize(++size, dotsPerInch);
        captionSize = std::max(start, size - 1);
    }
    // Needed after the search too, which leaves the canvas at a trial size.
    canvas.SetFont(captionFamily, captionSize, true, dotsPerInch);

    // Both arrays run in the same order as the guide line settings, so one index g serves them
    // all; the baseline is 2.
    const std::array<int32_t, 4> guideRatios = {aTemplate.CellRatioHeaderAscender, aTemplate.CellRatioAscenderxHeight,
                                                aTemplate.CellRatioxHeightBaseline, aTemplate.CellRatioBaselineDescender};
    const std::array<double, 4> guideHeights = {aTemplate.HeightCap(), aTemplate.Heightx(), aTemplate.HeightBaseline(),
                                                aTemplate.HeightDescent()};
    const int32_t span = aTemplate.SignatureColSpan();
    for (int32_t c = 0; c < cols; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            // Guide lines of the previous cell may have left a coloured or thick pen, and the
            // caption's line below needs the grid pen.
            canvas.SetPen(clBlack32, TTemplatePageLayout::GridPen);
            const int32_t sig = aTemplate.PartOfSignature(p, c, r);
            if (sig > 0) continue;
            TCanvasRect cell{double(L + c * colW), double(G + r * rowH), double(L + (c + 1) * colW),
                             double(G + (r + 1) * rowH)};
            QString caption;
            if (sig < 0) {
                caption = CellCaptionText(glyphCheck, canvas, aTemplate, p, c, r, settings.TemplateCaptionFormat);
            } else {
                cell.Right = L + (c + span) * colW;
                caption = CodepointToDisplayText(int32_t(aTemplate.SignatureCodepoint), aTemplate.IsSymbol);
                if (position == cpTop || position == cpBottom)
                    caption += span == 1 ? QStringLiteral(" (s)") : span == 2 ? QStringLiteral(" (sig)") : QStringLiteral(" (signature)");
            }
            // Leaves before the guide lines, so a page without captions gets no ticks or guides
            // either.
            if (position >= cpNoCaption || position < 0) continue;
            TCanvasRect band = cell, guide = cell;
            switch (position) {
            case cpTop:
                band.Bottom = band.Top + double(Round(rowH * ratio / 100));
                guide.Top = band.Bottom;
                canvas.Line(cell.Left, band.Bottom, cell.Right, band.Bottom);
                // Only the text moves down by 0.1 mm; the dividing line and the guide area were
                // set from the unmoved cell.
                band.Top += 10;
                break;
            case cpLeft:
                band.Right = band.Left + double(Round(colW * ratio / 100));
                guide.Left = band.Right;
                canvas.Line(band.Right, cell.Top, band.Right, cell.Bottom);
                break;
            case cpBottom:
                band.Top = band.Bottom - double(Round(rowH * ratio / 100));
                guide.Bottom = band.Top;
                canvas.Line(cell.Left, band.Top, cell.Right, band.Top);
                band.Top += 10;
                break;
            case cpRight:
                band.Left = band.Right - double(Round(colW * ratio / 100));
                guide.Right = band.Left;
                canvas.Line(band.Left, cell.Top, band.Left, cell.Bottom);
                break;
            }
            if (kind != pkGuidelineUnderlay) canvas.DrawText(band, caption, TTextAlign::taCenter);
            for (size_t g = 0; g < 4; ++g) {
                if (guideRatios[g] == 0 || guideHeights[g] == 1.0) continue;
                // Measured from the cell's top over the whole row, caption band included: 0.7 of a
                // 2400 row lies 1680 below the cell's top.
                const double y = cell.Top + double(Round(rowH * guideHeights[g]));
                canvas.SetPen(clBlack32, TTemplatePageLayout::GridPen);
                canvas.Line(guide.Left, y, guide.Left + tick, y);
                canvas.Line(guide.Right, y, guide.Right - tick, y);
                const bool baseline = g == 2;
                // The underlay gets a baseline 0.6 mm thick and just ticks for the other guides.
                // Both kinds of long line run between the ticks, so these stay black.
                if (baseline && kind == pkGuidelineUnderlay) {
                    canvas.SetPen(clBlack32, 60);
                    canvas.Line(guide.Left + tick, y, guide.Right - tick, y);
                } else if (kind == pkTemplatePage && settings.TemplateGuideLineInclude[g]) {
                    canvas.SetPen(settings.TemplateGuideLineColor[g], 10);
                    canvas.Line(guide.Left + tick, y, guide.Right - tick, y);
                }
            }
        }
    }
}

} // namespace vellumite
