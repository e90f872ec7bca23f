#pragma once
// A component member: the reference of a composite glyph layer to another glyph, the
// affine transformation that places the referenced outline, and the TrueType
// component options a glyf composite record carries for it. Also the non-owning list
// of the members of one outline and two small transformation helpers of the drawing.

#include <QString>

#include <cstdint>
#include <vector>

#include "fontdata/font_data_types.h"
#include "geometry/outline_contours.h"
#include "glyph/outline_owners.h"
#include "platform/streams.h"

namespace vellumite {

// The point boxes of contours merged one contour at a time, as the union of the
// contours' boxes has it: an empty contour counts as a box at the origin, and no contour
// gives the empty box.
struct TPointBoxUnion {
    TDoubleRect Box{};
    bool Found = false;   // some contour merged
    bool Points = false;  // some contour with points merged
    void Add(const TContour& aContour);
    // The contour's points placed by aMatrix.
    void Add(const TContour& aContour, const TCM& aMatrix);
};

class TCompositeMember {
public:
    TCompositeMember() = default;
    virtual ~TCompositeMember() = default;

    TCustomGlyphContainer* fGlyph = nullptr;  // referenced, not owned; nullptr while unresolved
    uint16_t GlyphIndexOrg = 0;               // index read from a stream or recorded with the glyph
    bool AreXYValues = true;                  // offsets are coordinates, not matched points
    bool UseRound = false;
    bool UseMetrics = false;
    double xScale = 1;
    double yScale = 1;
    double scale01 = 0;  // contribution of x to y
    double scale10 = 0;  // contribution of y to x
    double offsetX = 0;
    double offsetY = 0;
    uint16_t Match1 = 0;  // point of the composite built so far
    uint16_t Match2 = 0;  // point of the referenced glyph
    bool OverlapCompound = false;
    bool ScaledComponentOffset = false;
    bool UnscaledComponentOffset = false;
    bool OppositeDirection = false;  // referenced contours are reversed when decomposed or drawn

    // Rows (xScale, scale10, offsetX), (scale01, yScale, offsetY), (0, 0, 1).
    TCM GetMatrix() const;
    TCM Matrix() const { return GetMatrix(); }
    // Takes the first two rows; the third is ignored.
    void SetMatrix(const TCM& aMatrix);
    // Refers to aGlyph and records its current index.
    void SetGlyph(TCustomGlyphContainer* aGlyph);
    // The index written to index-bearing records: the glyph's current index, or the
    // recorded one while the glyph is unresolved.
    int32_t StoredGlyphIndex() const;

    // UseMetrics off and the identity matrix; the other fields stay.
    void Reset();
    // Index, matrix and opposite direction only.
    void Assign(const TCompositeMember& Source);
    // Assign, then the glyph.
    void AssignEx(const TCompositeMember& Source);
    // Same glyph object and all nine matrix entries within 1e-7.
    bool Equals(const TCompositeMember& aOther) const;
    // The four scale entries within 1e-4.
    bool SameScale(const TCompositeMember& aOther) const;
    bool Is2By2() const;
    bool IsScaled() const;
    // The identity once both offsets are rounded to whole units.
    bool IdentityMatrix() const;
    // A scale entry that the 2.14 format cannot hold.
    bool ScaleOutOfBounds() const;
    // ScaleOutOfBounds, or a rounded offset outside the 16-bit range.
    bool OutOfBounds() const;
    void Move(double aDiffX, double aDiffY);
    void RoundOffset();
    // Matrix := aTransformationMatrix x Matrix: the member's own transformation first.
    void TransMatrix(const TCM& aTransformationMatrix);
    // Appends the referenced glyph's contours at aBaseLayer, transformed (and reversed
    // when OppositeDirection), to aOutlineContours.
    void ConvertCompositeIndexToSimpleEx(TOutlineContours& aOutlineContours, TBaseLayer* aBaseLayer) const;
    // The same with the reversal chosen by the caller (hit-test caches keep the direction).
    void AppendPlacedContours(TOutlineContours& aDest, TBaseLayer* aBaseLayer, bool aReverse) const;
    // The point boxes of the contours AppendPlacedContours would append, placed by
    // aMatrix instead of the member's own, merged into aUnion without copying the
    // referenced glyph's contours (only its nested components are decomposed).
    void MergePlacedPointBoxes(TBaseLayer* aBaseLayer, const TCM& aMatrix, TPointBoxUnion& aUnion) const;

    // Project record, 77 bytes: int32 index, nine doubles row by row, direction byte.
    void SaveToStreamEx(TStream& aStream) const;
    // Reads the project record; the glyph stays unresolved. Returns the index as read,
    // before it is cut to GlyphIndexOrg's 16 bits.
    int32_t LoadFromStreamEx(TStream& aStream);
    // Exchange record: glyph name, nine doubles, direction byte.
    void SaveToStreamUniversal(TStream& aStream) const;
    // The member record of the oldest outline generation, 62 bytes (read only).
    void LoadFromStream(TStream& StreamData);
};

// The members of the components of one outline, in element order; not owned.
class TOutlineComponents {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises EArgumentOutOfRangeException for a bad position.
    TCompositeMember* Items(int32_t aIndex) const;
    TCompositeMember* operator[](int32_t aIndex) const { return Items(aIndex); }
    void Add(TCompositeMember* aMember) { fItems.push_back(aMember); }
    // Room for aCount members in all, made at once.
    void Reserve(int32_t aCount) { fItems.reserve(static_cast<size_t>(aCount)); }
    void Clear() { fItems.clear(); }

    // Issues that keep two masters' members from being interpolated.
    TInterpolationIssues Compatible(const TOutlineComponents& aOutlineComponents) const;
    // Two components of one glyph that trade places between the masters.
    TInterpolationIssuesExtended CompatibleExtended(const TOutlineComponents& aOutlineComponents) const;
    void ResetUseMyMetrics();

private:
    std::vector<TCompositeMember*> fItems;
};

// Where and how large a glyph is drawn on a device.
struct TOutlinePositionScaleTransformData {
    TBaseLayer* Layer = nullptr;
    TPointF Origin;     // device position of the glyph origin
    double Scale = 1;   // device pixels per font unit
    // A font-unit point (x, y) maps to (Scale x + Origin.X, -Scale y + Origin.Y).
    TCM Matrix() const;
};

// aPoint through the first two rows of aMatrix, in single precision.
TPointF TransformToPointF(const TCoordinatePoint& aPoint, const TCM& aMatrix);

// A value that rounds (half to even) into -32768 .. 32767; false for non-finite values.
bool RoundsToInt16(double aValue);

} // namespace vellumite
