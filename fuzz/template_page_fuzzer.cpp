// Completed-template pages from outside, analysed the way the template-to-font worker
// analyses them: the frame is located, its corners and skew are found, and every cell
// of the built-in "Basic Character Set" template is cut and traced. The first byte
// chooses the page: a picture file decoded by the page loader (0), or a black-and-white
// raster (1) of (10 + byte) x (10 + byte) pixels, one bit per pixel, each bit a 3 x 3
// block, so that frames and grids are easy to reach.
#include <QByteArray>

#include <cmath>
#include <vector>


#include "fuzz_input.h"
#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "generator/template_location.h"
#include "generator/template_page_check.h"
#include "geometry/outline_contours.h"
#include "platform/images.h"

using namespace vellumite;

namespace {

// Larger pages decode and are refused by the analysis only through time.
constexpr int64_t kMaxAnalysedPixels = 1500 * 1500;

TBitmap32 RasterPage(const uint8_t* aData, size_t aSize)
{
    TBitmap32 page;
    if (aSize < 2) return page;
    const int32_t w = 10 + aData[0], h = 10 + aData[1];
    page.SetSize(3 * w, 3 * h);
    page.Clear(clWhite32);
    const size_t bits = (aSize - 2) * 8;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t bit = size_t(y) * size_t(w) + size_t(x);
            if (bit >= bits || !((aData[2 + bit / 8] >> (bit % 8)) & 1)) continue;
            for (int32_t dy = 0; dy < 3; ++dy)
                for (int32_t dx = 0; dx < 3; ++dx) page.SetPixel(3 * x + dx, 3 * y + dy, clBlack32);
        }
    return page;
}

void AnalysePage(TBitmap32& aPage, const TFontTemplate& aTemplate)
{
    if (aPage.Width() < 10 || aPage.Height() < 10) return;
    if (int64_t(aPage.Width()) * aPage.Height() > kMaxAnalysedPixels) return;
    // The captions read as the check against the page's slot reads them.
    const TPageCaptions captions = ReadPageCaptions(aPage, aTemplate);
    for (const std::vector<float>& cell : captions.Cells)
        for (const float value : cell)
            if (!std::isfinite(value)) __builtin_trap();
    TTemplateLocator locator;
    TBlackAndWhiteGrid grid;
    if (locator.LocateFrame(aPage, grid).Count <= 0) return;
    const TFrameCorners corners =
        locator.FindFrameCorners(aPage, grid, aTemplate.PageHeader(), locator.BlackThresholdCorners());
    if (!corners.Found || !(corners.MaxDeviation < kMaxSideAngleDeviation)) return;
    const TPageCellGeometry geometry = PageCellGeometry(aTemplate, corners, 100);
    TBitmap32 cell;
    for (int32_t i = 0; i < geometry.Rows; ++i)
        for (int32_t j = 0; j < geometry.Cols; ++j) {
            const int32_t s = aTemplate.PartOfSignature(1, j, i);
            if (s > 0) continue;
            TCellPoints points;
            if (!MapCellPoints(locator, corners, CellFractions(geometry, aTemplate, j, i, s == 0), points)) return;
            int32_t left = 0, top = 0;
            const TCellPlace place{&corners, &geometry, &aTemplate, j, i, s == 0};
            CutCell(cell, aPage, grid, points, locator.Threshold, TSmoothType((i + j) % 4), left, top, &place);
            TraceCellContours(cell, geometry, CellBaseline(points), [](void*, TOutlineContours& c) {
                (void)c.CalculateContourGlyfBoundings();
            });
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static TFontTemplates* templates = [] {
        auto* list = new TFontTemplates;
        list->AddBuiltInTemplates();
        return list;
    }();
    const TFontTemplate& basic = *templates->GetItem(1);
    const fuzz::TSplitInput input(aData, aSize);
    fuzz::Quietly([&] {
        TBitmap32 page;
        if (input.Choice % 2 == 0)
            LoadBitmapFromBytes(QByteArray(reinterpret_cast<const char*>(input.Data), qsizetype(input.Size)), page);
        else
            page = RasterPage(input.Data, input.Size);
        AnalysePage(page, basic);
    });
    return 0;
}
