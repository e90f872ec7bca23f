/*
 * Turns a shaped run into positions and then answers hit tests from them. Each record gets its
 * left and right edge, baseline and line cell in scaled coordinates with y growing downward, while
 * advances, placements and ink boxes come in font units with y growing upward. A run is laid out
 * segment by segment: each segment leaves the place for the next one in fNextPos, and one flag
 * passed through all of them tells whether a line has just begun. Scrolling and hit tests use the
 * stored results, so CalcPositions has to run first. Ink boxes are computed on first demand and
 * cached in the record.
 */
#include "layoutio/glyph_layout.h"

#include <algorithm>
#include <memory>

#include "designspace/variation_metrics.h"
#include "font/font_container.h"
#include "font/font_figures.h"
#include "font/glyph_container.h"
#include "fontdata/unicode_categories.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_layer_instance.h"
#include "glyph/layer_stack.h"
#include "layoutio/glyph_run.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// Numbers are not strong: they neither change the direction of the glyphs after them nor decide
// the alignment.
bool IsStrong(uint8_t aBidi) { return aBidi == bcLeftToRight || aBidi == bcRightToLeft || aBidi == bcArabicLetter; }

// The record's glyph layer at its segment's layer, held while the value lives.
class THeldLayer {
public:
    explicit THeldLayer(const TGlyphPositioning& aRecord)
    {
        // A record without a glyph leaves the layer null, which callers must check.
        if (!aRecord.fGlyph) return;
        TBaseLayer* layer = aRecord.fScriptSegment ? aRecord.fScriptSegment->Layer() : nullptr;
        if (layer) {
            fHolder = aRecord.fGlyph->Layers().InstanceNeededEx(layer);
            fLayer = fHolder ? dynamic_cast<TBaseGlyphLayer*>(fHolder->Layer()) : nullptr;
        } else {
            // Without a segment layer the glyph's default master is used directly, and there is no
            // instance to hold.
            fLayer = aRecord.fGlyph->Layers().DefaultMaster();
        }
    }
    TBaseGlyphLayer* Layer() const { return fLayer; }
    bool HasOutline() const
    {
        return fLayer && fLayer->Outline() && fLayer->Outline()->HasOutlines();
    }

private:
    std::unique_ptr<TLayerInstance> fHolder;
    TBaseGlyphLayer* fLayer = nullptr;
};

// The ink box of the record's outline in font units (top: lowest y, bottom: highest y).
TDoubleRect InkBox(const TGlyphPositioning& aRecord, TGlyphDrawMode aMode)
{
    const THeldLayer held(aRecord);
    return held.Layer() ? held.Layer()->BoundingBoxByMode(aMode) : TDoubleRect();
}

// In font units: the glyph's own width plus the adjustment from positioning, which ResetPosition
// sets back to 0.
double Advance(const TGlyphPositioning& aRecord) { return aRecord.GetAdvanceWidth() + aRecord.fXAdvance; }

} // namespace

TLayoutMetrics TGlyphLayout::MetricsAt(const TGlyphRun& aRun, const TVariationMetrics& aMetrics, double aScale)
{
    TLayoutMetrics m;
    const TFontContainer& font = *aRun.Font();
    // Line height, ascent and descent are rounded after scaling, so lines are a whole number of
    // units apart. The margin stays fractional: 1000 units per em at scale 0.05 give 6.25.
    m.LineHeight = static_cast<int32_t>(Round(TFontFigures(const_cast<TFontContainer&>(font)).GetSafeLineHeight(aMetrics) * aScale));
    m.Ascent = static_cast<int32_t>(Round(aMetrics.f_hcla * aScale));
    m.Descent = static_cast<int32_t>(Round(aMetrics.f_hcld * aScale));
    m.Margin = (font.UnitsPerEm() / 8) * aScale;
    return m;
}

void TGlyphLayout::CalcPositions(TGlyphRun& aRun, const TDoubleRect& aRect, double aScale, TPoint aOrigin,
                                 bool aSingleLine, bool aAutoWrap, const TVariationMetrics& aMetrics, bool aFixBaseline,
                                 bool aForceLeftJustify, TGlyphDrawMode aDrawMode)
{
    // Positions are about to change, so cached ink boxes are dropped before anything can read
    // them.
    for (int32_t i = 0; i < aRun.Count(); ++i)
        for (int32_t j = 0; j < aRun.Items(i)->Count(); ++j) aRun.Items(i)->Items(j)->fBoundingBoxRetrieved = false;
    if (aRun.Count() == 0) return;
    const TLayoutMetrics m = MetricsAt(aRun, aMetrics, aScale);
    // The origin is then the top of the first line instead of its baseline: Y 10 with an ascent of
    // 40 puts the baseline at 50.
    if (aFixBaseline) aOrigin.Y += m.Ascent;
    aRun.fScale = aScale;
    aRun.fOrigin[0] = aOrigin.X;
    aRun.fOrigin[1] = aOrigin.Y;
    // Top carries the current baseline, not an upper edge; Left and Right bound the free part of
    // the current line.
    TDoubleRect pos{double(aOrigin.X), double(aOrigin.Y), aRect.Right, aRect.Bottom};
    // Taken once from the first segment, so that all segments of a run align to the same side even
    // when their directions differ.
    const int32_t alignment = aForceLeftJustify ? 0 : GetAlignment(*aRun.Items(0));
    // Passed by reference through all segments, so a line begun at the end of one is still known
    // as new in the next.
    bool newLine = true;
    for (int32_t i = 0; i < aRun.Count(); ++i) {
        TScriptSegment& segment = *aRun.Items(i);
        CalcPositions(segment, aRect, aScale, pos, i == 0, aSingleLine, aAutoWrap, alignment, m, aDrawMode, newLine);
        pos = TDoubleRect{segment.fNextPos[0], segment.fNextPos[1], segment.fNextPos[2], segment.fNextPos[3]};
    }
    const int64_t lastBaseline = Round(pos.Top);
    aRun.fBottom = static_cast<int32_t>(lastBaseline - m.Ascent);
    // Baselines at 15, 35 and 55 with a line height of 20 give 55 / 20 + 1 = 3 lines. The check
    // keeps a line height of 0 out of the division.
    aRun.fLineCount = m.LineHeight <= 0 ? 1 : static_cast<int32_t>(lastBaseline / m.LineHeight + 1);
}

// Works in stages that depend on their order: records are placed on one endless line, get right
// edges, are split into lines by shifting whole ranges, and receive their line cells last. aPos
// holds the free left end, the baseline and the right limit that the segment before left behind.
void TGlyphLayout::CalcPositions(TScriptSegment& aSegment, const TDoubleRect& aRect, double aScale, TDoubleRect aPos,
                                 bool aFirst, bool aSingleLine, bool aAutoWrap, int32_t aAlignment,
                                 const TLayoutMetrics& aMetrics, TGlyphDrawMode aDrawMode, bool& aNewLine)
{
    auto setNext = [&](double aLeft, double aTop, double aRight, double aBottom) {
        aSegment.fNextPos[0] = aLeft;
        aSegment.fNextPos[1] = aTop;
        aSegment.fNextPos[2] = aRight;
        aSegment.fNextPos[3] = aBottom;
    };
    const int32_t count = aSegment.Count();
    // An empty segment hands its start on unchanged, so the next one continues as if it were not
    // there.
    if (count == 0) {
        setNext(aPos.Left, aPos.Top, aPos.Right, aPos.Bottom);
        return;
    }
    const double s = aScale;
    const bool allInstances = aSegment.Root()->fAllInstances;
    const bool ltr = aSegment.GetLTR();
    double pen = aPos.Left;
    double baseline = aPos.Top;
    auto item = [&](int32_t i) -> TGlyphPositioning& { return *aSegment.Items(i); };

    // 1. Placement.
    if (!allInstances) {
        uint8_t direction = ltr ? bcLeftToRight : bcRightToLeft;
        for (int32_t i = 0; i < count; ++i) {
            TGlyphPositioning& g = item(i);
            if (IsStrong(g.fBidiClass)) direction = g.fBidiClass;
            // A cursive connection goes before a mark attachment. The anchor's position is read in
            // this same pass, so the anchor has to stand earlier in the segment.
            const TGlyphPositioning* anchor = g.fConnectGlyphCursPrev ? g.fConnectGlyphCursPrev : g.fPlacementGlyphMarkPos;
            // Numbers move the pen to the right whatever direction is in force; other glyphs
            // without a strong class follow the last strong one, or the segment's direction at the
            // start.
            if (g.fBidiClass == bcEuropeanNumber || g.fBidiClass == bcArabicNumber || direction == bcLeftToRight) {
                if (anchor) {
                    g.fLeft = anchor->fLeft;
                    g.fBase = anchor->fBase;
                    // Starts the glyph at the anchor's far edge instead of its left: an anchor at
                    // 100 with an advance of 500 and scale 0.1 gives 150.
                    if (g.fPlacementGlyphAdjkPos) g.fLeft += Advance(*anchor) * s;
                } else {
                    g.fLeft = pen;
                    g.fBase = baseline;
                }
                // The order of these steps matters. fXPlacementMrk is added before the pen is
                // updated, so following glyphs move along; fXPlacementVal comes after, so it
                // shifts this glyph alone. With pen 100, advance 500, fXPlacementVal 20 and scale
                // 0.1, the pen goes to 150 and the glyph to 102.
                g.fLeft += g.fXPlacementMrk * s;
                // Subtracted because a positive placement is upward and y grows downward here.
                g.fBase -= g.fYPlacement * s;
                // Nonspacing marks and glyphs without any advance leave the pen where it was, so
                // the next base glyph is not displaced.
                if ((g.GetAdvanceWidth() != 0 || g.fXAdvance != 0) && g.fOriginalGeneralCategory != gcNonspacingMark)
                    pen = g.fLeft + Advance(g) * s;
                g.fLeft += g.fXPlacementVal * s;
            } else {
                // The pen moves first, because fLeft is the left edge and the glyph lies to the
                // left of the one before. From pen 0, advances of 500 and 600 at scale 0.1 give
                // left edges -50 and -110; the later stages shift such lines into the rectangle.
                pen -= Advance(g) * s;
                if (anchor) {
                    g.fLeft = anchor->fLeft;
                    g.fBase = anchor->fBase;
                } else {
                    g.fLeft = pen;
                    g.fBase = baseline;
                }
                g.fBase -= g.fYPlacement * s;
                g.fLeft += g.fXPlacementMrk * s;
                // A glyph that is not a mark takes the pen to its own left edge, including its
                // fXPlacementMrk but not yet its fXPlacementVal.
                if (!g.ActsAsMark()) pen = g.fLeft;
                g.fLeft += g.fXPlacementVal * s;
            }
        }
    } else {
        TGlyphPositioning& g = item(0);
        // Puts the left edge of the ink, not the glyph's origin, one margin inside the start: with
        // margin 6, ink from 50 and scale 0.1, fLeft is 1 past the start and the ink begins at 6.
        g.fLeft = aPos.Left + aMetrics.Margin - InkBox(g, aDrawMode).Left * s;
        g.fBase = baseline;
    }

    // 2. Right edges.
    for (int32_t i = 0; i < count; ++i) {
        TGlyphPositioning& g = item(i);
        if (allInstances) {
            const TDoubleRect box = InkBox(g, aDrawMode);
            // The cell's width comes from the ink plus two margins, so the advance width has no
            // influence in this mode.
            g.fRight = g.fLeft + 2 * aMetrics.Margin + (box.Right - box.Left) * s;
        } else {
            g.fRight = g.fLeft + Advance(g) * s;
        }
        g.fLineHeight = aMetrics.LineHeight;
    }

    // 3. Line breaking.
    int32_t lineStart = 0;  // v
    int32_t wordEnd = 0;    // w: the last record before a blank
    int32_t breakAt = -1;   // b: the first record after a blank
    double lineLeft = aPos.Left;
    double lineRight = aPos.Right;
    int32_t n = 0;
    while (n < count) {
        TGlyphPositioning& g = item(n);
        const bool space = !allInstances && g.IsSpaceChar();
        // Marks and blanks never start a new line: a mark stays with its base, and blanks may hang
        // over the edge. The first blank after a word fixes wordEnd.
        if (g.ActsAsMark() || space) {
            if (space && n > 0 && !item(n - 1).IsSpaceChar()) wordEnd = n - 1;
            ++n;
            continue;
        }
        bool overflow = false;
        // The first visible glyph of a line is not tested, even if it is wider than the line. This
        // also guarantees progress, since a break does not advance n and the same record is looked
        // at again with aNewLine set.
        if (!aSingleLine && !aNewLine && aAutoWrap)
            overflow = ltr ? lineRight - lineLeft <= g.fRight - item(lineStart).fLeft
                           : lineRight - lineLeft <= item(lineStart).fRight - g.fLeft;
        if (!overflow) {
            aNewLine = false;
        } else {
            aNewLine = true;
            baseline += aMetrics.LineHeight;
            // The line was begun by an earlier segment and no blank has been passed here, so the
            // word goes to the next line as a whole rather than being split.
            if (breakAt < 0 && (lineLeft != aRect.Left || lineRight != aRect.Right)) {
                n = lineStart; // no word start yet on a line an earlier segment began
            } else {
                // For "AB CD" with the blank at 2, wordEnd is 1 and breakAt is 3; if D at 4
                // overflows, n goes back to 3 and the whole word moves. Without a blank n stays
                // and the word is split. After a break wordEnd equals the new line start, so an
                // old breakAt is not used again before another blank.
                if (wordEnd < breakAt) n = breakAt;
                double dx;
                // Aligns the finished line by its first record or by wordEnd, whichever lies on
                // the aligned side, so blanks after the last word do not count towards its width.
                if (aAlignment == 0)
                    dx = ltr ? lineLeft - item(lineStart).fLeft : lineLeft - item(wordEnd).fLeft;
                else
                    dx = ltr ? lineRight - item(wordEnd).fRight : lineRight - item(lineStart).fRight;
                OffsetGlyphs(aSegment, lineStart, n - 1, dx, 0);
            }
            // Lines after the first have the full width, whatever earlier segments left free.
            lineLeft = aRect.Left;
            lineRight = aRect.Right;
            lineStart = n;
            wordEnd = n;
            const double dx = ltr ? aRect.Left - item(n).fLeft : aRect.Right - item(n).fRight;
            // Everything from here to the segment's end moves along, so the remaining records
            // again form one endless line from the new start. Their fBase grows by the same amount
            // as baseline, which later goes into fNextPos.
            OffsetGlyphs(aSegment, n, count - 1, dx, aMetrics.LineHeight);
        }
        // Set only after the overflow test, so a word start counts as a break point from its
        // second record on.
        if (n > 0 && item(n - 1).IsSpaceChar()) breakAt = n;
        if (!overflow) ++n;
    }

    // 4. The last line.
    const int32_t last = count - 1;
    double lineMin = 0, lineMax = 0;
    // The extremes are searched because, with right-to-left or shifted glyphs, the first and last
    // record need not be the outermost.
    GetLineExtent(aSegment, lineStart, last, lineMin, lineMax);
    double nextLeft, nextRight;
    // Left to right, the next segment continues at the last record's right edge. The first line of
    // the first segment keeps its place, so a shift of its first glyph survives.
    if (aAlignment == 0 && ltr) {
        if (!(lineStart == 0 && aFirst)) OffsetGlyphs(aSegment, lineStart, last, lineLeft - item(lineStart).fLeft, 0);
        nextLeft = item(last).fRight;
        nextRight = aRect.Right;
    } else if (aAlignment == 0) {
        // Right-to-left text in a left-aligned run: the leftmost edge meets lineLeft, and the next
        // segment starts behind the first record, which lies furthest right.
        OffsetGlyphs(aSegment, lineStart, last, lineLeft - lineMin, 0);
        nextLeft = item(lineStart).fRight;
        nextRight = aRect.Right;
    } else {
        // Right-aligned segments stack from the right: on a line from 0 to 300, a right-to-left
        // segment 120 wide takes 180 to 300 and leaves 0 to 180 for the next.
        OffsetGlyphs(aSegment, lineStart, last, lineRight - lineMax, 0);
        nextLeft = aRect.Left;
        nextRight = ltr ? item(lineStart).fLeft : item(last).fLeft;
    }

    // 5. A line break at the end of the segment.
    if (aSegment.EndsWithNewLine() && !aNewLine && !aSingleLine) {
        aNewLine = true;
        baseline += aMetrics.LineHeight;
        nextLeft = aRect.Left;
        nextRight = aRect.Right;
    }

    // 6. Line cells.
    for (int32_t i = 0; i < count; ++i) {
        TGlyphPositioning& g = item(i);
        g.fTop = g.fBase - aMetrics.Ascent;
        g.fBottom = g.fBase - aMetrics.Descent;
        g.fScale = s;
        g.fGlyphDrawMode = aDrawMode;
    }
    setNext(nextLeft, baseline, nextRight, aRect.Bottom);
}

// The first record with a strong class decides: 0 aligns left, 1 right. Text of digits and blanks
// alone falls back to the segment's direction.
int32_t TGlyphLayout::GetAlignment(const TScriptSegment& aSegment)
{
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        const uint8_t bidi = aSegment.Items(i)->fBidiClass;
        if (IsStrong(bidi)) return bidi == bcLeftToRight ? 0 : 1;
    }
    return aSegment.GetLTR() ? 0 : 1;
}

void TGlyphLayout::GetLineExtent(const TScriptSegment& aSegment, int32_t aFirst, int32_t aLast, double& aLeft,
                                 double& aRight)
{
    aLeft = aSegment.Items(aFirst)->fLeft;
    aRight = aSegment.Items(aFirst)->fRight;
    for (int32_t i = aFirst + 1; i <= aLast; ++i) {
        aLeft = std::min(aLeft, aSegment.Items(i)->fLeft);
        aRight = std::max(aRight, aSegment.Items(i)->fRight);
    }
}

// Both ends are included; a range whose last index is below its first moves nothing.
void TGlyphLayout::OffsetGlyphs(TScriptSegment& aSegment, int32_t aFirst, int32_t aLast, double aDx, double aDy)
{
    for (int32_t i = aFirst; i <= aLast; ++i) Offset(*aSegment.Items(i), aDx, aDy);
}

// Meant for the stages of CalcPositions before the line cells exist; Scroll is the counterpart for
// a finished layout and also moves the cell and drops the cached ink box.
void TGlyphLayout::Offset(TGlyphPositioning& aRecord, double aDx, double aDy)
{
    aRecord.fLeft += aDx;
    aRecord.fRight += aDx;
    aRecord.fBase += aDy;
}

// Clears what positioning adds up, so shaping can start afresh. fRight, fTop and fBottom keep
// their old values until CalcPositions sets them again.
void TGlyphLayout::ResetPosition(TGlyphPositioning& aRecord)
{
    aRecord.fLeft = 0;
    aRecord.fBase = 0;
    aRecord.fXAdvance = 0;
    aRecord.fYAdvance = 0;
    aRecord.fXPlacementVal = 0;
    aRecord.fXPlacementMrk = 0;
    aRecord.fYPlacement = 0;
    aRecord.fBoundingBoxRetrieved = false;
}

void TGlyphLayout::ResetPositions(TScriptSegment& aSegment)
{
    for (int32_t i = 0; i < aSegment.Count(); ++i) ResetPosition(*aSegment.Items(i));
}

void TGlyphLayout::ResetPositions(TGlyphRun& aRun)
{
    for (int32_t i = 0; i < aRun.Count(); ++i) ResetPositions(*aRun.Items(i));
}

void TGlyphLayout::Adjust(TGlyphRun& aRun, double aDx)
{
    for (int32_t i = 0; i < aRun.Count(); ++i)
        for (int32_t j = 0; j < aRun.Items(i)->Count(); ++j) aRun.Items(i)->Items(j)->fLeft += aDx;
}

// Shifts a finished layout without breaking lines again.
void TGlyphLayout::Scroll(TGlyphRun& aRun, double aDx, double aDy)
{
    for (int32_t i = 0; i < aRun.Count(); ++i)
        for (int32_t j = 0; j < aRun.Items(i)->Count(); ++j) Scroll(*aRun.Items(i)->Items(j), aDx, aDy);
}

void TGlyphLayout::Scroll(TGlyphPositioning& aRecord, double aDx, double aDy)
{
    aRecord.fLeft += aDx;
    aRecord.fRight += aDx;
    aRecord.fBase += aDy;
    aRecord.fTop += aDy;
    aRecord.fBottom += aDy;
    aRecord.fBoundingBoxRetrieved = false;
}

TPointF TGlyphLayout::GetGlyphDrawPos(const TGlyphPositioning& aRecord)
{
    return TPointF{static_cast<float>(aRecord.fLeft), static_cast<float>(aRecord.fBase)};
}

// Edges are rounded separately instead of rounding a width, so cells that meet at a fractional
// edge still meet after rounding.
TRect TGlyphLayout::SelectedRect(const TGlyphPositioning& aRecord)
{
    return TRect{static_cast<int32_t>(Round(aRecord.fLeft)), static_cast<int32_t>(Round(aRecord.fTop)),
                 static_cast<int32_t>(Round(aRecord.fRight)), static_cast<int32_t>(Round(aRecord.fBottom))};
}

void TGlyphLayout::RetrieveBoundingBox(TGlyphPositioning& aRecord)
{
    if (aRecord.fBoundingBoxRetrieved) return;
    const TDoubleRect box = InkBox(aRecord, static_cast<TGlyphDrawMode>(aRecord.fGlyphDrawMode));
    const double s = aRecord.fScale;
    aRecord.fOutlineBoundingBox[0] = aRecord.fLeft + box.Left * s;
    // The ink box's Top is its lowest y, so index 1 becomes the larger y in layout coordinates and
    // index 3 the smaller. With fBase 100, scale 0.1 and ink from -200 to 700, they are 120 and
    // 30.
    aRecord.fOutlineBoundingBox[1] = aRecord.fBase - box.Top * s;
    aRecord.fOutlineBoundingBox[2] = aRecord.fLeft + box.Right * s;
    aRecord.fOutlineBoundingBox[3] = aRecord.fBase - box.Bottom * s;
    aRecord.fBoundingBoxRetrieved = true;
}

bool TGlyphLayout::InBoundingBox(TGlyphPositioning& aRecord, const TCoordinatePoint& aPoint)
{
    RetrieveBoundingBox(aRecord);
    const double x = aPoint.X * aRecord.fScale;
    const double y = aPoint.Y * aRecord.fScale;
    const double* box = aRecord.fOutlineBoundingBox;
    // Index 3 is the upper limit and index 1 the lower, as RetrieveBoundingBox stores them; points
    // on the border count as inside.
    return box[0] <= x && x <= box[2] && box[3] <= y && y <= box[1];
}

bool TGlyphLayout::InCell(const TGlyphPositioning& aRecord, const TCoordinatePoint& aPoint)
{
    const double x = aPoint.X * aRecord.fScale;
    const double y = aPoint.Y * aRecord.fScale;
    return aRecord.fLeft <= x && x <= aRecord.fRight && aRecord.fTop <= y && y <= aRecord.fBottom;
}

// The box test comes first because it is cheap once cached; the outline is only consulted for a
// precise test inside the box. A scale of 0 is refused before the division.
bool TGlyphLayout::GlyphAtPos(TGlyphPositioning& aRecord, const TCoordinatePoint& aPoint, bool aPrecise)
{
    if (!InBoundingBox(aRecord, aPoint)) return false;
    if (!aPrecise) return true;
    const THeldLayer held(aRecord);
    if (!held.Layer() || aRecord.fScale == 0) return false;
    // Converts to the glyph's own coordinates with y turned upward: with fLeft 50, fBase 100 and
    // scale 0.1, the point (600, 700) becomes (100, 300).
    const TCoordinatePoint local{aPoint.X - aRecord.fLeft / aRecord.fScale, aRecord.fBase / aRecord.fScale - aPoint.Y};
    switch (held.Layer()->ModeNormalized(static_cast<TGlyphDrawMode>(aRecord.fGlyphDrawMode))) {
    case gdmColorCOLR:
    case gdmColorDev: return held.Layer()->ColorGlyphAtPos(local, nullptr);
    case gdmColorSVG:
    // For these two modes the box hit is accepted as it is, without looking at the picture's
    // shape.
    case gdmColorSBIX: return true;
    default: return held.Layer()->OutlineAtPos(local);
    }
}

bool TGlyphLayout::GlyphInRect(TGlyphPositioning& aRecord, const TRect& aRect)
{
    RetrieveBoundingBox(aRecord);
    const double* b = aRecord.fOutlineBoundingBox;
    const int64_t left = Round(b[0]), top = Round(b[1]), right = Round(b[2]), bottom = Round(b[3]);
    return aRect.Left < right && left < aRect.Right && aRect.Top < bottom && top < aRect.Bottom;
}

// Marks are tried before other glyphs, as they often lie within the box of their base and could
// not be picked otherwise. Glyphs without an outline, such as blanks, have no ink to hit and come
// last, by their line cell.
TGlyphPositioning* TGlyphLayout::GlyphAtPos(TScriptSegment& aSegment, const TCoordinatePoint& aPoint, bool aPrecise)
{
    // Determined once for all records, since finding out may need a layer instance and the loops
    // below ask repeatedly.
    std::vector<bool> outlined(static_cast<size_t>(aSegment.Count()));
    for (int32_t i = 0; i < aSegment.Count(); ++i) outlined[static_cast<size_t>(i)] = THeldLayer(*aSegment.Items(i)).HasOutline();
    for (const bool marks : {true, false})
        for (int32_t i = 0; i < aSegment.Count(); ++i) {
            TGlyphPositioning& g = *aSegment.Items(i);
            if (outlined[static_cast<size_t>(i)] && g.ActsAsMark() == marks && GlyphAtPos(g, aPoint, aPrecise)) return &g;
        }
    for (int32_t i = 0; i < aSegment.Count(); ++i)
        if (!outlined[static_cast<size_t>(i)] && InCell(*aSegment.Items(i), aPoint)) return aSegment.Items(i);
    return nullptr;
}

TGlyphPositioning* TGlyphLayout::GlyphAtPos(TGlyphRun& aRun, double aX, double aY, bool aPrecise)
{
    if (aRun.fScale == 0) return nullptr;
    // The tests below expect the point divided by the scale and multiply it back where they need
    // layout coordinates.
    const TCoordinatePoint p{static_cast<float>(aX / aRun.fScale), static_cast<float>(aY / aRun.fScale)};
    for (int32_t i = 0; i < aRun.Count(); ++i)
        if (TGlyphPositioning* g = GlyphAtPos(*aRun.Items(i), p, aPrecise)) return g;
    return nullptr;
}

// Appends in run order and keeps what aList already holds, so the caller clears it when a fresh
// selection is wanted.
void TGlyphLayout::AddGlyphsInRect(TGlyphRun& aRun, const TRect& aRect, std::vector<TGlyphPositioning*>& aList)
{
    for (int32_t i = 0; i < aRun.Count(); ++i)
        for (int32_t j = 0; j < aRun.Items(i)->Count(); ++j)
            if (GlyphInRect(*aRun.Items(i)->Items(j), aRect)) aList.push_back(aRun.Items(i)->Items(j));
}

} // namespace vellumite
