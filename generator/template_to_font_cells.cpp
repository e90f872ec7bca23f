// The template's side of the template-to-font worker: construction from the template
// and the cell loop of a located page. The glyph steps are in template_to_font_worker.cpp.
#include <algorithm>

#include "generator/font_template.h"
#include "generator/template_to_font_worker.h"
#include "platform/datetime.h"
#include "platform/numeric.h"
#include "platform/streams.h"

namespace vellumite {

namespace {

// The per-cell pause that keeps the cell preview and the rest of the system responsive.
constexpr uint32_t kCellPause = 20;

} // namespace

// The page count is held to at least 1, because CutCells divides its progress value by columns
// times rows times pages.
TTemplateToFontThread::TTemplateToFontThread(TFontContainer* aFontContainer, const TFontTemplate* FontTemplate,
                                             TBitmap32* TheImage, const QStringList& TheImageNames,
                                             const QString& FontName, TFontSubfamilyStyle FontStyle,
                                             const QString& Copyright)
    : TThreadEx(QStringLiteral("TTemplateToFontThread"), true, false),
      fFontContainer(aFontContainer),
      TheFontTemplate(FontTemplate),
      fTemplatePages(std::max(FontTemplate->NumPages(), 1)),
      fTemplatePageHeader(FontTemplate->PageHeader()),
      TheFontName(FontName),
      TheFontStyle(FontStyle),
      TheCopyright(Copyright),
      TheSourceImageNames(TheImageNames),
      TheSourceImage(TheImage)
{
    // The locator polls this while it works, so a terminated run or an earlier error stops it as
    // well.
    fLocator.Stopped = [this] { return !Going(); };
    // A mapping failure (error 9) ends the page and the run.
    fLocator.OnError = [this](int32_t aCode) {
        DoError(aCode, CurrentPageIndex,
                PageText(QStringLiteral("Unable to process the template. Please make sure it is valid."),
                         QStringLiteral("Unable to process template page %d. Please make sure it is valid.")));
    };
}

void TTemplateToFontThread::CutCells(TBitmap32& aPage, const TFrameCorners& aCorners)
{
    const TFontTemplate& t = *TheFontTemplate;
    const TPageCellGeometry geometry = PageCellGeometry(t, aCorners, int32_t(Round(Settings.FontGenerationScale)));
    const int64_t cols = geometry.Cols, rows = geometry.Rows, pages = fTemplatePages;
    const int32_t page = CurrentPageIndex;
    for (int32_t i = 0; i < geometry.Rows; ++i)
        for (int32_t j = 0; j < geometry.Cols; ++j) {
            if (!Going()) return;
            // Zero marks the signature's first cell, which stands for the whole signature; a
            // negative value is an ordinary cell.
            const int32_t s = t.PartOfSignature(page, j, i);
            if (s > 0) continue;  // covered by the signature's first cell
            const bool signature = s == 0;
            // Pages count from 1 and cells from 0, row by row. With 4 columns, 5 rows and 2 pages,
            // column 2 of row 1 on page 2 is cell 2 + 4 + 20 = 26, and 26 * 35 / 40 + 10 reports
            // 32.
            const int64_t cell = j + i * cols + cols * rows * (page - 1);
            DoProgress(signature ? QStringLiteral("Processing signature")
                                 : QStringLiteral("Processing individual characters"),
                       int32_t(cell * 35 / (cols * rows * pages)) + 10);
            vellumite::Pause(kCellPause);
            TCellPoints points;
            // A failed mapping leaves the page here; fLocator.OnError turns it into a DoError,
            // which makes Going() false for the pages after it.
            if (!MapCellPoints(fLocator, aCorners, CellFractions(geometry, t, j, i, signature), points)) return;
            int64_t codepoint = signature ? t.SignatureCodepoint : t.CellCodePoint(page, j, i);
            // Values past the last Unicode code point become -1: the cell is still cut and shown,
            // but gets no glyph.
            if (codepoint > 0x10FFFF) codepoint = -1;
            int32_t left = 0, top = 0;
            CutCell(fCellBitmap, aPage, DstBitmap32, points, Threshold, Filter, left, top);
            // Cutting takes time, so a stop that came meanwhile is honoured before the preview and
            // the glyph are touched.
            if (!Going()) return;
            DoCellContent(fCellBitmap);
            if (codepoint >= 0) AddCellGlyph(int32_t(codepoint), fCellBitmap, geometry, CellBaselineOffset(points));
        }
}

} // namespace vellumite
