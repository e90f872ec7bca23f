#pragma once
// Cutting the written cells out of a located page: the geometry of a page's cells
// (margins, insets, scale, minimum contour size), the nine page points of a cell,
// the cut through the inner quadrilateral with the strokes that run on into the band
// before the printed cell lines, and the smoothing filters applied to the cut.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fontdata/font_data_types.h"
#include "generator/bitmap_tracer.h"
#include "generator/template_location.h"
#include "platform/bitmap32.h"

namespace vellumite {

class TFontTemplate;

// The smoothing filter applied to every cut cell.
enum TSmoothType : uint8_t { stNone, stSmooth, stSuper, stExtreme };

// What one page's cells share, computed once from its refined frame corners.
struct TPageCellGeometry {
    int32_t Cols = 0;
    int32_t Rows = 0;
    // Left and right inset of the inner quadrilateral, in fractions of the grid width.
    double Margin = 0.008;
    // Distance in pixels between the refined top-left and bottom-left corners.
    double GridHeight = 0;
    // Font units per cell pixel, before the tracer's factor of 1.5.
    double Scale = 0;
    int32_t MinimumPoints = 0;
    // The caption band kept out of the cut, in fractions of the grid.
    double InsetLeft = 0, InsetTop = 0, InsetRight = 0, InsetBottom = 0;
    // How far the page is turned, in degrees, clockwise as seen: the mean turn of the
    // frame's four sides.
    double Turn = 0;
};

// aFontGenerationScale is the percentage of the application settings (100 = normal).
TPageCellGeometry PageCellGeometry(const TFontTemplate& aTemplate, const TFrameCorners& aCorners,
                                   double aFontGenerationScale);

// The nine points of a cell as template fractions (x across, y down): the outer
// quadrilateral A B C D just inside the printed lines, the inner one E F G H, and the
// baseline point. The signature cell reaches from its first column to the grid's
// right edge. Mapped onto the page, Upright also takes a cell's page pixels, as offsets
// from its baseline point (y down), to those of the page seen square on: the page's
// turn, tilt and perspective at that point undone, its frame as wide and high as the
// mean of its opposite sides (the identity for a page scanned square).
struct TCellPoints {
    TCoordinatePoint A, B, C, D, E, F, G, H, Base;
    double Upright[2][2] = {{1, 0}, {0, 1}};
};
TCellPoints CellFractions(const TPageCellGeometry& aGeometry, const TFontTemplate& aTemplate, int32_t Column,
                          int32_t Row, bool aSignature);
// The same points in page pixels, and their Upright; false (error 9 reported) when a
// mapping fails.
bool MapCellPoints(TTemplateLocator& aLocator, const TFrameCorners& aCorners, const TCellPoints& aFractions,
                   TCellPoints& aPagePoints);
// Where the baseline point lies in the cut of a cell (the box CutCell cuts for the
// same points), in pixels with their fractions: Offset is how far the cut's bottom
// edge lies below it, X how far it lies right of the cut's left edge. A page point's
// whole coordinates are a pixel's centre, half a pixel inside its edges.
struct TCellBaseline {
    double Offset = 0;
    double X = 0;
    // The cell's Upright (TCellPoints).
    double Upright[2][2] = {{1, 0}, {0, 1}};
};
TCellBaseline CellBaseline(const TCellPoints& aPagePoints);

// Where a cell lies in its page's grid, for telling its neighbours' strokes from its
// own: the refined corners and geometry its points were mapped with, its place.
struct TCellPlace {
    const TFrameCorners* Corners = nullptr;
    const TPageCellGeometry* Geometry = nullptr;
    const TFontTemplate* Template = nullptr;
    int32_t Column = 0;
    int32_t Row = 0;
    bool Signature = false;
};

// Fills aCell with the page pixels inside the inner quadrilateral, follows strokes
// into the outer band and applies the filter. aLeft and aTop receive the page
// position of the cell's top-left pixel. With aPlace, ink that belongs to a
// neighbour's stroke is left out first (DropNeighbourStrokes).
void CutCell(TBitmap32& aCell, const TBitmap32& aPage, const TBlackAndWhiteGrid& aFrameGrid,
             const TCellPoints& aPagePoints, int32_t aThreshold, TSmoothType aFilter, int32_t& aLeft, int32_t& aTop,
             const TCellPlace* aPlace = nullptr);

// Someone writing into a cell may run a stroke over its line into a neighbour's
// writing area. Each connected piece of the cut's ink is followed on the page beyond
// the cell: through ink, and across a printed line where ink lies on both sides of it
// (the line itself is not followed, so the grid does not join every cell's ink),
// within the cells around. A piece that reaches ink in one neighbour's writing area
// only, more than twice what it has in the cell's own, is the end of that neighbour's
// stroke and is taken out of the cut (painted white); a cell's own stroke that runs out
// of the cell keeps what lies inside it, and so does a stroke that runs on through the
// cell into more than one neighbour.
void DropNeighbourStrokes(TBitmap32& aCell, int32_t aLeft, int32_t aTop, const TBitmap32& aPage,
                          const TCellPlace& aPlace, int32_t aThreshold);

// A polygon with integer vertices and the non-zero winding rule.
class TPolygonRegion {
public:
    TPolygonRegion(std::initializer_list<TPoint> aPoints);
    bool Contains(int32_t X, int32_t Y) const;
    // Contains for the pixels Left..Right of row Y at once: aInside[X - Left] is 1 or 0.
    void RowMask(int32_t Y, int32_t Left, int32_t Right, uint8_t* aInside) const;

private:
    std::vector<TPoint> fPoints;
};

// Ink cut off at the inner boundary is followed into the band inside aOuter; the
// pixels of the printed frame and grid lines (black in aFrameGrid) are never taken.
// Taken pixels are painted dark green ($FF007F00).
void CompleteStrokes(TBitmap32& aCell, const TBitmap32& aPage, const TBlackAndWhiteGrid& aFrameGrid, int32_t aLeft,
                     int32_t aTop, const TPolygonRegion& aOuter, int32_t aThreshold);

// aSource → aCell (same size; both read white outside): pure black and white. But for
// stExtreme, which works through aSource, the two may be one bitmap.
void FilterCell(TBitmap32& aSource, TBitmap32& aCell, int32_t aThreshold, TSmoothType aFilter);

// Traces a cut cell with the generator's tracer settings: threshold 159, no
// smoothing, Multiplier = Scale × 1.5, the bottom-left pixel corner at the origin and
// the outline moved down by the baseline offset, so the baseline falls on y = 0; on a
// turned or photographed page the outline is then taken through the cell's Upright
// about the baseline point, so that it lies level and keeps its printed proportions.
// aFinished receives the contours (not called when the cell fails to trace).
void TraceCellContours(const TBitmap32& aCell, const TPageCellGeometry& aGeometry, const TCellBaseline& aBaseline,
                       const TFinishedGeneratingContours& aFinished);

enum class TMorphologyMode { mmGrow, mmShrink };
// Grow: a light pixel turns black with at least aCount dark neighbours. Shrink: a dark
// pixel turns white with at least aCount light neighbours.
void MorphologyStep(TMorphologyMode aMode, const TBitmap32& aFrom, TBitmap32& aTo, int32_t aThreshold, int32_t aCount);

} // namespace vellumite
