#pragma once
// Lays a shaped glyph run out for drawing and answers hit tests on it. Each record
// receives its cell in device units (y grows downwards) from its advance, the
// positioning values and attachments GPOS left on it, its segment's direction, line
// breaks and the alignment of the text block; marks follow their base, cursive glyphs
// their predecessor. Lines wrap before the last word that overflows the rectangle, or
// right before the overflowing glyph when the line holds one word only.

#include <cstdint>
#include <vector>

#include "fontdata/font_data_types.h"

namespace vellumite {

class TGlyphPositioning;
class TGlyphRun;
class TScriptSegment;
class TVariationMetrics;

// The values of the font's metrics at a layout scale, in device units.
struct TLayoutMetrics {
    int32_t LineHeight = 0;
    int32_t Ascent = 0;
    // Negative below the baseline.
    int32_t Descent = 0;
    // An eighth of the em, the margin of all-instances mode.
    double Margin = 0;
};

class TGlyphLayout {
public:
    // Lays out every segment. aOrigin is the first baseline, or with aFixBaseline the
    // top of the first line.
    static void CalcPositions(TGlyphRun& aRun, const TDoubleRect& aRect, double aScale, TPoint aOrigin,
                              bool aSingleLine, bool aAutoWrap, const TVariationMetrics& aMetrics, bool aFixBaseline,
                              bool aForceLeftJustify, TGlyphDrawMode aDrawMode);
    // Lays out one segment from aPos (left: pen x, top: baseline, right: the line's right
    // limit, bottom: the rectangle's bottom) and leaves the next position in fNextPos.
    static void CalcPositions(TScriptSegment& aSegment, const TDoubleRect& aRect, double aScale, TDoubleRect aPos,
                              bool aFirst, bool aSingleLine, bool aAutoWrap, int32_t aAlignment,
                              const TLayoutMetrics& aMetrics, TGlyphDrawMode aDrawMode, bool& aNewLine);
    static TLayoutMetrics MetricsAt(const TGlyphRun& aRun, const TVariationMetrics& aMetrics, double aScale);
    // 1 (right) when the first strong record is R or AL, 0 when it is L; without one 1
    // for a right-to-left segment.
    static int32_t GetAlignment(const TScriptSegment& aSegment);
    // The smallest left and largest right edge of records aFirst..aLast.
    static void GetLineExtent(const TScriptSegment& aSegment, int32_t aFirst, int32_t aLast, double& aLeft,
                              double& aRight);
    static void OffsetGlyphs(TScriptSegment& aSegment, int32_t aFirst, int32_t aLast, double aDx, double aDy);
    static void Offset(TGlyphPositioning& aRecord, double aDx, double aDy);
    // Positions and positioning values to 0, the ink box invalid; attachment links stay.
    static void ResetPosition(TGlyphPositioning& aRecord);
    static void ResetPositions(TScriptSegment& aSegment);
    static void ResetPositions(TGlyphRun& aRun);
    // fLeft + aDx of every record.
    static void Adjust(TGlyphRun& aRun, double aDx);
    // Moves the cells; the ink boxes become invalid.
    static void Scroll(TGlyphRun& aRun, double aDx, double aDy);
    static void Scroll(TGlyphPositioning& aRecord, double aDx, double aDy);
    static TPointF GetGlyphDrawPos(const TGlyphPositioning& aRecord);
    static TRect SelectedRect(const TGlyphPositioning& aRecord);

    // --- hit tests; points in font-scaled units (device coordinate / scale) ---
    // The ink box in device units (left, top: the lowest ink, right, bottom: the highest ink).
    static void RetrieveBoundingBox(TGlyphPositioning& aRecord);
    static bool InBoundingBox(TGlyphPositioning& aRecord, const TCoordinatePoint& aPoint);
    static bool InCell(const TGlyphPositioning& aRecord, const TCoordinatePoint& aPoint);
    // Inside the ink box; with aPrecise, on the outline or a colour layer.
    static bool GlyphAtPos(TGlyphPositioning& aRecord, const TCoordinatePoint& aPoint, bool aPrecise);
    // The ink box overlaps aRect horizontally and lies within it vertically.
    static bool GlyphInRect(TGlyphPositioning& aRecord, const TRect& aRect);
    // Marks first, then other glyphs with outlines, then empty glyphs by their cell.
    static TGlyphPositioning* GlyphAtPos(TScriptSegment& aSegment, const TCoordinatePoint& aPoint, bool aPrecise);
    // aX, aY in device units.
    static TGlyphPositioning* GlyphAtPos(TGlyphRun& aRun, double aX, double aY, bool aPrecise);
    static void AddGlyphsInRect(TGlyphRun& aRun, const TRect& aRect, std::vector<TGlyphPositioning*>& aList);
};

} // namespace vellumite
