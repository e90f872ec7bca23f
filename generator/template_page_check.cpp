/*
 * Names the template page a picture shows by comparing the captions in its cells with those of the
 * template's own pages. A picture is shrunk, its frame located and each caption band sampled into
 * a normalised patch; a blank page is drawn and then located and sampled by the same code. Check
 * reads the picture, and Judge weighs the slot's page, the template's other pages and then other
 * templates. Blank pages are drawn on first use and kept in the check object. Pages dropped
 * together are spread over the free slots by a separate function that needs just the page numbers
 * found.
 */
#include "generator/template_page_check.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "generator/page_images.h"
#include "generator/template_location.h"
#include "generator/template_page_drawing.h"
#include "platform/canvas.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// Pages are read at about this many pixels across their shorter side (about 100 dpi
// for Letter and A4): enough for the captions' shapes, and locating the frame there is
// cheap.
constexpr int32_t kReadingSize = 850;
// Samples of a caption band across and down; each the mean of kSub x kSub points.
constexpr int32_t kPatchWidth = 24, kPatchHeight = 8, kSub = 3;

// aPage shrunk by a whole factor, each pixel the mean of the block it covers.
void ShrinkPage(const TBitmap32& aPage, int32_t aFactor, TBitmap32& aTo)
{
    // Whole division leaves out the rest at the right and bottom, so each output pixel averages a
    // full block: 2555 by 3301 at factor 3 becomes 851 by 1100, with 2 columns and 1 row unread.
    const int32_t w = aPage.Width() / aFactor, h = aPage.Height() / aFactor;
    aTo.SetSizeForOverwrite(w, h);
    const uint32_t n = uint32_t(aFactor) * uint32_t(aFactor);
    std::vector<uint32_t> sums(size_t(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t dy = 0; dy < aFactor; ++dy) {
            const TColor32* row = aPage.ScanLine(y * aFactor + dy);
            for (int32_t x = 0; x < w; ++x)
                for (int32_t dx = 0; dx < aFactor; ++dx) {
                    const TColor32 c = row[x * aFactor + dx];
                    sums[size_t(x) * 3] += RedComponent(c);
                    sums[size_t(x) * 3 + 1] += GreenComponent(c);
                    sums[size_t(x) * 3 + 2] += BlueComponent(c);
                }
        }
        TColor32* to = aTo.ScanLine(y);
        for (int32_t x = 0; x < w; ++x)
            to[x] = Color32(uint8_t(sums[size_t(x) * 3] / n), uint8_t(sums[size_t(x) * 3 + 1] / n),
                            uint8_t(sums[size_t(x) * 3 + 2] / n));
    }
}

// The caption band of cell (j, i) in template fractions: left, top, right, bottom,
// kept clear of the lines around it. False for a template without captions.
bool CaptionBandOf(const TPageCellGeometry& g, int32_t j, int32_t i, double aBand[4])
{
    // The first positive inset, in the order top, bottom, left, right, decides. Across the
    // caption's depth the middle 70 % is kept: a cell top at 0.20 with InsetTop 0.02 gives 0.203
    // to 0.217. Along the caption 8 % of the cell is cut at both ends, which leaves room for small
    // errors in the corners.
    const double cols = g.Cols, rows = g.Rows;
    const double left = j / cols, right = (j + 1) / cols, top = i / rows, bottom = (i + 1) / rows;
    const double padU = 0.08 / cols, padV = 0.08 / rows;
    if (g.InsetTop > 0) {
        aBand[0] = left + padU, aBand[2] = right - padU;
        aBand[1] = top + 0.15 * g.InsetTop, aBand[3] = top + 0.85 * g.InsetTop;
    } else if (g.InsetBottom > 0) {
        aBand[0] = left + padU, aBand[2] = right - padU;
        aBand[1] = bottom - 0.85 * g.InsetBottom, aBand[3] = bottom - 0.15 * g.InsetBottom;
    } else if (g.InsetLeft > 0) {
        aBand[0] = left + 0.15 * g.InsetLeft, aBand[2] = left + 0.85 * g.InsetLeft;
        aBand[1] = top + padV, aBand[3] = bottom - padV;
    } else if (g.InsetRight > 0) {
        aBand[0] = right - 0.85 * g.InsetRight, aBand[2] = right - 0.15 * g.InsetRight;
        aBand[1] = top + padV, aBand[3] = bottom - padV;
    } else {
        return false;
    }
    return true;
}

// The caption bands of a located page.
void SampleCaptions(const TBitmap32& aPage, const TFrameCorners& aCorners, const TFontTemplate& aTemplate,
                    TPageCaptions& aOut)
{
    const TPageCellGeometry g = PageCellGeometry(aTemplate, aCorners, 100);
    const TFrameProjection projection(aCorners);
    if (!projection.Valid() || g.Cols <= 0 || g.Rows <= 0) return;
    aOut.Cells.assign(size_t(g.Rows) * size_t(g.Cols), {});
    std::vector<float> patch(size_t(kPatchWidth) * kPatchHeight);
    for (int32_t i = 0; i < g.Rows; ++i)
        for (int32_t j = 0; j < g.Cols; ++j) {
            double band[4];
            if (!CaptionBandOf(g, j, i, band)) return;
            double mean = 0;
            bool mapped = true;
            for (int32_t py = 0; py < kPatchHeight && mapped; ++py)
                for (int32_t px = 0; px < kPatchWidth && mapped; ++px) {
                    double sum = 0;
                    for (int32_t sy = 0; sy < kSub && mapped; ++sy)
                        for (int32_t sx = 0; sx < kSub; ++sx) {
                            // Points lie at the middle of their sub-steps, so none falls on the
                            // band's edge: the first is (0 + 0.5 / 3) / 24 = 0.007 of the way
                            // across, the last (23 + 2.5 / 3) / 24 = 0.993.
                            const double u = band[0] + (band[2] - band[0]) * (px + (sx + 0.5) / kSub) / kPatchWidth;
                            const double v = band[1] + (band[3] - band[1]) * (py + (sy + 0.5) / kSub) / kPatchHeight;
                            TCoordinatePoint p;
                            if (!projection.Map(u, v, p)) {
                                mapped = false;
                                break;
                            }
                            const int32_t x = int32_t(std::lround(p.X)), y = int32_t(std::lround(p.Y));
                            const bool inside = x >= 0 && y >= 0 && x < aPage.Width() && y < aPage.Height();
                            // Darkness is summed, and a point off the page counts as white paper,
                            // so a frame close to the picture's edge gains no false ink.
                            sum += 255 - (inside ? PixelLuminance(aPage.Pixel(x, y)) : 255);
                        }
                    patch[size_t(py) * kPatchWidth + px] = float(sum / (kSub * kSub));
                    mean += sum / (kSub * kSub);
                }
            // A point the map cannot place ends the loops with the patch half filled, so the patch
            // is dropped and the cell stays empty.
            if (!mapped) continue;
            mean /= double(patch.size());
            double norm = 0;
            // Taking off the mean removes an even paper tone, and norm becomes the sum of squared
            // deviations. The limit below is 625 * 192 / 100 = 1200, a root mean square of 2.5
            // levels; it also keeps the division by the square root away from zero.
            for (float& value : patch) {
                value = float(value - mean);
                norm += double(value) * value;
            }
            // A band with next to no ink in it holds no caption.
            if (norm < 25.0 * 25.0 * double(patch.size()) / 100) continue;
            // At length 1 the dot product of two patches is their correlation, between -1 and 1,
            // whatever the contrast of either picture.
            const float scale = float(1 / std::sqrt(norm));
            std::vector<float>& cell = aOut.Cells[size_t(i) * size_t(g.Cols) + size_t(j)];
            cell.resize(patch.size());
            for (size_t k = 0; k < patch.size(); ++k) cell[k] = patch[k] * scale;
        }
}

// Two templates whose pages put their captions in the same places.
bool SameGrid(const TFontTemplate& a, const TFontTemplate& b)
{
    // Judge relies on this to compare captions sampled with one template's geometry against
    // another's pages; a setting that moves the caption bands has to be compared here too.
    return a.TableColumns == b.TableColumns && a.TableRows == b.TableRows &&
           a.CellCaptionPosition == b.CellCaptionPosition && a.CellRatioCaption == b.CellRatioCaption &&
           a.PageHeader() == b.PageHeader();
}

// LocateFrame has to run first: it fills the grid that FindFrameCorners reads and replaces the
// locator's threshold of -1 by the automatic one. When no frame is found aCorners is left as it
// was, so callers use it only after true.
bool LocatePage(TBitmap32& aPage, const TFontTemplate& aTemplate, TFrameCorners& aCorners)
{
    TTemplateLocator locator;
    TBlackAndWhiteGrid grid;
    if (locator.LocateFrame(aPage, grid).Count <= 0) return false;
    aCorners = locator.FindFrameCorners(aPage, grid, aTemplate.PageHeader(), locator.BlackThresholdCorners());
    return aCorners.Found;
}

} // namespace

TPageCaptions ReadPageCaptions(const TBitmap32& aPage, const TFontTemplate& aTemplate)
{
    TPageCaptions captions;
    if (aPage.Width() < 10 || aPage.Height() < 10 || aTemplate.TableColumns <= 0 || aTemplate.TableRows <= 0)
        return captions;
    TBitmap32 page;
    // The factor is at least 1, so a picture is never enlarged: a shorter side of 2550 gives
    // factor 3 and 850 pixels, one of 1600 stays as it is.
    ShrinkPage(aPage, std::max(1, std::min(aPage.Width(), aPage.Height()) / kReadingSize), page);
    TFrameCorners corners;
    if (!LocatePage(page, aTemplate, corners)) return captions;
    // The corners found belong to the page as it lay, so after turning they are useless and the
    // frame is located afresh. The page is turned at most once.
    if (corners.UpsideDown) {
        TBitmap32 turned;
        TurnBitmapHalfway(page, turned);
        page = std::move(turned);
        if (!LocatePage(page, aTemplate, corners)) return captions;
    }
    captions.Located = true;
    SampleCaptions(page, corners, aTemplate, captions);
    return captions;
}

// The count covers the expected captions, so one missing in the picture lowers the mean:
// correlations of 0.9 and 0.9 and one missing give 1.8 / 3 = 0.6. Grids of different size give 0
// when both pages were located, a definite mismatch, and -1 otherwise, meaning nothing could be
// compared.
double CaptionAgreement(const TPageCaptions& aRead, const TPageCaptions& aExpected)
{
    if (aRead.Cells.size() != aExpected.Cells.size()) return aRead.Located && aExpected.Located ? 0 : -1;
    double sum = 0;
    int32_t count = 0;
    for (size_t k = 0; k < aExpected.Cells.size(); ++k) {
        const std::vector<float>& e = aExpected.Cells[k];
        if (e.empty()) continue;
        ++count;
        const std::vector<float>& r = aRead.Cells[k];
        if (r.size() != e.size()) continue;
        double dot = 0;
        for (size_t n = 0; n < e.size(); ++n) dot += double(e[n]) * r[n];
        sum += dot;
    }
    return count ? sum / count : -1;
}

// The template is held by reference and must outlive this object. The number of pages is fixed
// here, and later changes to the template do not reach pages already drawn.
TTemplatePageCheck::TTemplatePageCheck(const TFontTemplate& aTemplate)
    : fTemplate(aTemplate), fExpected(size_t(std::max(1, aTemplate.NumPages())))
{
}

TTemplatePageCheck::~TTemplatePageCheck() = default;

// A page number out of range is clamped: 0 gives the first page, 9 of 4 the last. The reference
// stays valid while this object lives, as an entry once filled is not replaced. Filling the cache
// changes the object in a const method, so calls from several threads need a lock.
const TPageCaptions& TTemplatePageCheck::Expected(int32_t aPage) const
{
    const size_t index = size_t(std::clamp(aPage, 1, int32_t(fExpected.size())) - 1);
    if (!fExpected[index]) {
        // The blank page as printed on Letter paper at the reading resolution.
        constexpr double kDpi = 100;
        // Page units are 1/2540 inch, so 100 dpi is about 0.0394 pixels per unit, and 8.5 inches
        // of paper give the 850 pixels of kReadingSize.
        const double scale = kDpi / 2540.0;
        TBitmap32 page(int32_t(std::lround(kLetterWidth * scale)), int32_t(std::lround(kLetterHeight * scale)));
        page.Clear(clWhite32);
        {
            TCanvas canvas(page);
            canvas.SetScale(scale);
            DrawTemplatePage(canvas, fTemplate, int32_t(index) + 1, int32_t(fExpected.size()), pkTemplatePage,
                             TTemplatePageSettings{}, kLetterWidth, kLetterHeight, kDpi);
        }
        auto captions = std::make_unique<TPageCaptions>();
        TFrameCorners corners;
        if (LocatePage(page, fTemplate, corners)) {
            captions->Located = true;
            SampleCaptions(page, corners, fTemplate, *captions);
        }
        // Stored even when the frame was not located, so the page is not drawn again at each call;
        // its agreement is then -1.
        fExpected[index] = std::move(captions);
    }
    return *fExpected[index];
}

TPageCheck TTemplatePageCheck::Check(const TBitmap32* aPage, int32_t aSlot,
                                     const std::vector<const TTemplatePageCheck*>& aOthers) const
{
    if (!aPage) return Judge(nullptr, aSlot, aOthers, nullptr);
    const TPageCaptions read = ReadPageCaptions(*aPage, fTemplate);
    return Judge(&read, aSlot, aOthers, aPage);
}

// Without the picture Judge cannot read the page again, so other templates with a different grid
// are passed over. A bare nullptr fits both overloads; an empty slot needs a typed pointer.
TPageCheck TTemplatePageCheck::Check(const TPageCaptions* aCaptions, int32_t aSlot,
                                     const std::vector<const TTemplatePageCheck*>& aOthers) const
{
    return Judge(aCaptions, aSlot, aOthers, nullptr);
}

TPageCheck TTemplatePageCheck::Judge(const TPageCaptions* aCaptions, int32_t aSlot,
                                     const std::vector<const TTemplatePageCheck*>& aOthers,
                                     const TBitmap32* aPage) const
{
    TPageCheck result;
    result.Slot = aSlot;
    if (!aCaptions) return result;
    const QString name = fTemplate.Name();
    if (!aCaptions->Located) {
        result.Kind = TPageCheck::pcNotLocated;
        result.Warning = Format(QStringLiteral("The template's frame cannot be found on page %d. Please make sure "
                                               "it is a page of the template \"%s\", scanned whole."),
                                {aSlot, name});
        return result;
    }
    const int32_t pages = int32_t(fExpected.size());
    int32_t best = 0;
    for (int32_t p = 1; p <= pages; ++p) {
        const double agreement = CaptionAgreement(*aCaptions, Expected(p));
        if (p == aSlot) result.SlotAgreement = agreement;
        // Strictly greater keeps the lower page on a tie. When no page can be compared best stays
        // 0, but BestAgreement is then -1 and the test for another page below fails, so page 0 is
        // never named.
        if (agreement > result.BestAgreement) result.BestAgreement = agreement, best = p;
    }
    // The slot's own page, or as good as the best, and no page of another template with
    // the same grid clearly better: nothing to say.
    double otherBest = -1;
    for (const TTemplatePageCheck* other : aOthers)
        if (other && other != this && SameGrid(other->Template(), fTemplate))
            for (int32_t p = 1; p <= std::max(1, other->Template().NumPages()); ++p)
                otherBest = std::max(otherBest, CaptionAgreement(*aCaptions, other->Expected(p)));
    // The 0.05 lets the slot win a near tie: 0.90 stands against a best of 0.94. Another template
    // has to lead by 0.1 to cast doubt: against a slot at 0.85, 0.93 changes nothing, while 0.96
    // sends the page on to the search below.
    if (result.SlotAgreement >= kCaptionsMatch && result.SlotAgreement >= result.BestAgreement - 0.05 &&
        otherBest < result.SlotAgreement + 0.1) {
        result.Kind = TPageCheck::pcRightPage;
        result.LooksLikePage = aSlot;
        return result;
    }
    // best cannot be the slot itself here: both agreements would be equal, and the test above
    // would have returned already.
    if (result.BestAgreement >= kCaptionsMatch && otherBest < result.BestAgreement + 0.1) {
        result.Kind = TPageCheck::pcOtherPage;
        result.LooksLikePage = best;
        result.Warning = Format(QStringLiteral("The picture given as page %d looks like page %d of the template. "
                                               "Please move it to page %d, or choose the picture of page %d."),
                                {aSlot, best, best, aSlot});
        return result;
    }
    // Each other template's captions, where its grid lies: the page is read again for a
    // template whose grid or captions lie elsewhere (when the page itself is at hand).
    for (const TTemplatePageCheck* other : aOthers) {
        if (!other || other == this) continue;
        const TFontTemplate& o = other->Template();
        const bool sameGrid = SameGrid(o, fTemplate);
        TPageCaptions again;
        if (!sameGrid && aPage) again = ReadPageCaptions(*aPage, o);
        const TPageCaptions* captions = sameGrid ? aCaptions : aPage ? &again : nullptr;
        if (!captions || !captions->Located) continue;
        for (int32_t p = 1; p <= std::max(1, o.NumPages()); ++p) {
            const double agreement = CaptionAgreement(*captions, other->Expected(p));
            // The first match replaces the agreement found within the slot's own template, even a
            // higher one; after that only a better one does, so the best matching page of all the
            // others remains. LooksLikeTemplate points into the caller's templates, which must
            // outlive the result.
            if (agreement >= kCaptionsMatch && (!result.LooksLikeTemplate || agreement > result.BestAgreement)) {
                result.BestAgreement = agreement;
                result.LooksLikePage = p;
                result.LooksLikeTemplate = &o;
            }
        }
    }
    if (result.LooksLikeTemplate) {
        result.Kind = TPageCheck::pcOtherTemplate;
        result.Warning = Format(QStringLiteral("The picture given as page %d looks like page %d of the template "
                                               "\"%s\", not of \"%s\". Please choose that template, or choose "
                                               "the picture of page %d of \"%s\"."),
                                {aSlot, result.LooksLikePage, result.LooksLikeTemplate->Name(), name, aSlot, name});
        return result;
    }
    result.Kind = TPageCheck::pcUnknown;
    result.Warning = Format(QStringLiteral("The picture given as page %d does not look like page %d of the template "
                                           "\"%s\": its printed characters differ. Please make sure the template and "
                                           "the picture are the right ones."),
                            {aSlot, aSlot, name});
    return result;
}

// Two passes, so that a page without a known number cannot take a slot that a later page names.
// With aLooksLike 3, 0, 3, slot 1 of 4 taken and aFirstSlot 2, the first page gets slot 3, then
// the second gets 2 and the third, whose slot is gone, gets 4.
std::vector<int32_t> SlotsForDroppedPages(const std::vector<int32_t>& aLooksLike, const std::vector<bool>& aTaken,
                                          int32_t aFirstSlot)
{
    const int32_t slots = int32_t(aTaken.size());
    std::vector<bool> taken = aTaken;
    std::vector<int32_t> result(aLooksLike.size(), 0);
    for (size_t k = 0; k < aLooksLike.size(); ++k) {
        const int32_t slot = aLooksLike[k];
        if (slot >= 1 && slot <= slots && !taken[size_t(slot - 1)]) {
            result[k] = slot;
            taken[size_t(slot - 1)] = true;
        }
    }
    // With no slots at all this gives 1 and the loop over n does not run, so the remainder by
    // slots is never taken of zero.
    const int32_t first = std::clamp(aFirstSlot, 1, std::max(1, slots));
    for (size_t k = 0; k < aLooksLike.size(); ++k) {
        if (result[k]) continue;
        for (int32_t n = 0; n < slots; ++n) {
            const int32_t slot = (first - 1 + n) % slots + 1;
            if (taken[size_t(slot - 1)]) continue;
            result[k] = slot;
            taken[size_t(slot - 1)] = true;
            break;
        }
    }
    return result;
}

} // namespace vellumite
