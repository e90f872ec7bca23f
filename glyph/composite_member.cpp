/*
 * Places a referenced glyph by scales, an off-diagonal pair and an offset, and tests, converts,
 * measures and stores that placement. The six numbers are kept as fields and cross to a TCM
 * through GetMatrix and SetMatrix, so transforms, copies and two of the record formats rely on
 * these two agreeing. Contours and point boxes come from running the referenced glyph's elements
 * through this matrix. TOutlineComponents compares two member lists position by position. Three
 * stream layouts exist side by side and are not interchangeable.
 */
#include "glyph/composite_member.h"

#include <cmath>

#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "geometry/curve_intersections.h"
#include "glyph/outline_elements.h"
#include "platform/numeric.h"

namespace vellumite {

// The finite and 1e6 tests come first because Round has no meaningful integer for NaN or huge
// values. Of the two edge cases below, 32768 does not fit and -32768 does.
bool RoundsToInt16(double aValue) {
    // Half to even: 32767.5 rounds to 32768 and -32768.5 to -32768.
    if (!std::isfinite(aValue) || std::fabs(aValue) > 1e6) return false;
    return IsInt16Value(Round(aValue));
}

TCM TCompositeMember::GetMatrix() const {
    return MakeMatrix(offsetX, offsetY, xScale, yScale, scale01, scale10);
}

// scale10 belongs to the X row and scale01 to the Y row, and the last column holds the offset;
// GetMatrix has to keep the same arrangement.
void TCompositeMember::SetMatrix(const TCM& aMatrix) {
    xScale = aMatrix.M[0][0];
    scale10 = aMatrix.M[0][1];
    offsetX = aMatrix.M[0][2];
    scale01 = aMatrix.M[1][0];
    yScale = aMatrix.M[1][1];
    offsetY = aMatrix.M[1][2];
}

void TCompositeMember::SetGlyph(TCustomGlyphContainer* aGlyph) {
    fGlyph = aGlyph;
    // A null glyph leaves the last index in place, which StoredGlyphIndex then falls back on.
    if (aGlyph) GlyphIndexOrg = static_cast<uint16_t>(aGlyph->GetGlyphIndex());
}

int32_t TCompositeMember::StoredGlyphIndex() const {
    return fGlyph ? fGlyph->GetGlyphIndex() : static_cast<int32_t>(GlyphIndexOrg);
}

void TCompositeMember::Reset() {
    UseMetrics = false;
    xScale = 1;
    yScale = 1;
    scale01 = 0;
    scale10 = 0;
    offsetX = 0;
    offsetY = 0;
}

// fGlyph is not copied, so a target that has a glyph still reports that glyph's index from
// StoredGlyphIndex. UseMetrics, UseRound and the match numbers also stay as they were.
void TCompositeMember::Assign(const TCompositeMember& Source) {
    GlyphIndexOrg = Source.GlyphIndexOrg;
    SetMatrix(Source.GetMatrix());
    OppositeDirection = Source.OppositeDirection;
}

void TCompositeMember::AssignEx(const TCompositeMember& Source) {
    Assign(Source);
    fGlyph = Source.fGlyph;
}

// Compares glyph and matrix only; members that differ just in OppositeDirection are equal.
bool TCompositeMember::Equals(const TCompositeMember& aOther) const {
    return fGlyph == aOther.fGlyph && MatrixEquals(GetMatrix(), aOther.GetMatrix());
}

// Offsets are left out, so components may sit at different places and still pass Compatible.
bool TCompositeMember::SameScale(const TCompositeMember& aOther) const {
    return SameValueE4(xScale, aOther.xScale) && SameValueE4(yScale, aOther.yScale) &&
           SameValueE4(scale01, aOther.scale01) && SameValueE4(scale10, aOther.scale10);
}

bool TCompositeMember::Is2By2() const { return scale01 != 0 || scale10 != 0; }

bool TCompositeMember::IsScaled() const {
    // Not the opposite of IdentityMatrix: an xScale of 1.000001 lies within 1e-5 and counts as
    // unscaled here, yet IdentityMatrix compares exactly and refuses it.
    return Is2By2() || std::fabs(xScale - 1) > 1e-5 || std::fabs(yScale - 1) > 1e-5;
}

bool TCompositeMember::IdentityMatrix() const {
    if (xScale != 1 || yScale != 1 || scale01 != 0 || scale10 != 0) return false;
    // An offset that rounds to nothing: within half a unit, 0.5 itself rounding to 0.
    return std::fabs(offsetX) <= 0.5 && std::fabs(offsetY) <= 0.5;
}

bool TCompositeMember::ScaleOutOfBounds() const {
    return !IsF2Dot14Value(xScale) || !IsF2Dot14Value(yScale) || !IsF2Dot14Value(scale01) ||
           !IsF2Dot14Value(scale10);
}

bool TCompositeMember::OutOfBounds() const {
    return ScaleOutOfBounds() || !RoundsToInt16(offsetX) || !RoundsToInt16(offsetY);
}

void TCompositeMember::Move(double aDiffX, double aDiffY) {
    offsetX += aDiffX;
    offsetY += aDiffY;
}

void TCompositeMember::RoundOffset() {
    // Round takes halves to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    offsetX = static_cast<double>(Round(offsetX));
    offsetY = static_cast<double>(Round(offsetY));
}

void TCompositeMember::TransMatrix(const TCM& aTransformationMatrix) {
    // The given matrix is the left factor and the member's own the right; a matrix product does
    // not commute, so the order matters.
    SetMatrix(MatrixMultiply(aTransformationMatrix, GetMatrix()));
}

void TCompositeMember::ConvertCompositeIndexToSimpleEx(TOutlineContours& aOutlineContours,
                                                       TBaseLayer* aBaseLayer) const {
    AppendPlacedContours(aOutlineContours, aBaseLayer, OppositeDirection);
}

void TCompositeMember::AppendPlacedContours(TOutlineContours& aDest, TBaseLayer* aBaseLayer, bool aReverse) const {
    UseReferencedElements(*this, aBaseLayer, [&](TOutlineElements& aElements) {
        aElements.ConvertToSimple(aDest, GetMatrix(), aReverse);
    });
}

void TCompositeMember::MergePlacedPointBoxes(TBaseLayer* aBaseLayer, const TCM& aMatrix,
                                             TPointBoxUnion& aUnion) const {
    UseReferencedElements(*this, aBaseLayer, [&](const TOutlineElements& aElements) {
        for (int32_t e = 0; e < aElements.Count(); ++e) {
            const TOutlineElement& element = *aElements.Items(e);
            // A path is measured in place; other elements are first broken down into temporary
            // contours. Off-curve points count too, so the box can reach beyond the curve itself.
            if (const TOutlinePath* path = element.AsPath()) {
                aUnion.Add(path->Contour(), aMatrix);
                continue;
            }
            TOutlineContours nested;
            element.CopyDecomposed(nested);
            for (int32_t c = 0; c < nested.Count(); ++c) aUnion.Add(*nested[c], aMatrix);
        }
    });
}

namespace {

// The box of aContour's points, each mapped by aPlace; the empty box (at the origin)
// and false when it has none.
template <class TPlace> bool ContourBox(const TContour& aContour, TPlace aPlace, TDoubleRect& aBox) {
    aBox = {};
    bool first = true;
    for (const TTrueTypePoint& point : aContour) {
        const TCoordinatePoint p = aPlace(point.Coordinate);
        // The first point founds the box. Merging it into the zero box would draw in the origin: x
        // from 100 to 200 would become 0 to 200.
        aBox = first ? TIntersecting::MakeBoundingBoxFromSinglePoint(p) : TIntersecting::MergeBoundingBoxAndPoint(aBox, p);
        first = false;
    }
    return !first;
}

// Found tells that a box is present, Points that at least one contour had points. A contour
// without any still merges its box at the origin and sets Found alone.
void MergeBox(TPointBoxUnion& aUnion, const TDoubleRect& aBox, bool aPoints) {
    aUnion.Points = aUnion.Points || aPoints;
    aUnion.Box = aUnion.Found ? TIntersecting::MergeBoundingBoxes(aUnion.Box, aBox) : aBox;
    aUnion.Found = true;
}

const auto kUnmoved = [](const TCoordinatePoint& p) { return p; };

} // namespace

void TPointBoxUnion::Add(const TContour& aContour) {
    TDoubleRect box;
    const bool points = ContourBox(aContour, kUnmoved, box);
    MergeBox(*this, box, points);
}

void TPointBoxUnion::Add(const TContour& aContour, const TCM& aMatrix) {
    const auto& m = aMatrix.M;
    TDoubleRect box;
    bool points = false;
    if (m[0][0] == 1 && m[0][1] == 0 && m[1][0] == 0 && m[1][1] == 1) {
        // A move alone (most components): the box of the moved points is the points' box
        // moved, as adding a number keeps the order of doubles; no point is mapped.
        points = ContourBox(aContour, kUnmoved, box);
        // Without points the box stays at the origin, as in the other branch; shifting it would
        // place an empty box at the offset.
        if (points) box = {box.Left + m[0][2], box.Top + m[1][2], box.Right + m[0][2], box.Bottom + m[1][2]};
    } else {
        points = ContourBox(aContour, [&](const TCoordinatePoint& p) { return TransformPoint(aMatrix, p); }, box);
    }
    MergeBox(*this, box, points);
}

// --- records ---------------------------------------------------------------

namespace {

// The rows go out top to bottom, each left to right, and ReadMatrixRows relies on that order.
void WriteMatrixRows(TStreamHelper& h, const TCM& m) {
    for (const auto& row : m.M)
        for (double v : row) h.WriteDouble(v);
}

TCM ReadMatrixRows(TStreamHelper& h) {
    TCM m;
    for (auto& row : m.M)
        for (double& v : row) v = h.ReadDouble();
    return m;
}

} // namespace

void TCompositeMember::SaveToStreamEx(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteInteger(StoredGlyphIndex());
    WriteMatrixRows(h, GetMatrix());
    h.WriteByte(OppositeDirection ? 1 : 0);
}

int32_t TCompositeMember::LoadFromStreamEx(TStream& aStream) {
    TStreamHelper h(aStream);
    // The whole record is read into locals first, so a read that throws leaves the member
    // unchanged.
    const int32_t index = h.ReadInteger();
    const TCM m = ReadMatrixRows(h);
    const bool opposite = h.ReadByte() != 0;
    // Keeps the low 16 bits, so 65541 becomes 5; the full index is returned to the caller. fGlyph
    // is not touched.
    GlyphIndexOrg = static_cast<uint16_t>(index);
    SetMatrix(m);
    OppositeDirection = opposite;
    return index;
}

void TCompositeMember::SaveToStreamUniversal(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteString(fGlyph ? fGlyph->GetName() : QString());
    WriteMatrixRows(h, GetMatrix());
    h.WriteByte(OppositeDirection ? 1 : 0);
}

// Unlike LoadFromStreamEx, this fills the fields as it reads, so a failure halfway leaves a partly
// loaded member. The six numbers come field by field, scales before offsets, not as matrix rows.
void TCompositeMember::LoadFromStream(TStream& StreamData) {
    TStreamHelper h(StreamData);
    GlyphIndexOrg = TStreamRecord(StreamData, 2).Cursor().U16();
    AreXYValues = h.ReadByte() != 0;
    // This byte and the next are read and dropped to reach the fields behind them.
    h.ReadByte();
    h.ReadByte();
    UseRound = h.ReadByte() != 0;
    UseMetrics = h.ReadByte() != 0;
    xScale = h.ReadDouble();
    yScale = h.ReadDouble();
    scale01 = h.ReadDouble();
    scale10 = h.ReadDouble();
    offsetX = h.ReadDouble();
    offsetY = h.ReadDouble();
    // Point numbers are unsigned 16-bit values; a glyph may have more than 127 points.
    TStreamRecord matches(StreamData, 4);
    Match1 = matches.Cursor().U16();
    Match2 = matches.Cursor().U16();
    OverlapCompound = h.ReadByte() != 0;
    ScaledComponentOffset = h.ReadByte() != 0;
    UnscaledComponentOffset = h.ReadByte() != 0;
}

// --- the member list -------------------------------------------------------

TCompositeMember* TOutlineComponents::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    return fItems[static_cast<size_t>(aIndex)];
}

// The glyphs of the whole list are checked before any scale, so a mismatch anywhere outranks a
// differing scale. Glyphs are compared by pointer.
TInterpolationIssues TOutlineComponents::Compatible(const TOutlineComponents& aOutlineComponents) const {
    if (Count() != aOutlineComponents.Count()) return {lciOutlines};
    for (int32_t i = 0; i < Count(); ++i)
        if (fItems[i]->fGlyph != aOutlineComponents.fItems[i]->fGlyph)
            return {lciOutlines, lciOutlineGlyphMismatch};
    for (int32_t i = 0; i < Count(); ++i)
        if (!fItems[i]->SameScale(*aOutlineComponents.fItems[i])) return {lciOutlineGlyphMatrix};
    return {};
}

namespace {

double OffsetDistance(const TCompositeMember& a, const TCompositeMember& b) {
    return PointDistance({a.offsetX, a.offsetY}, {b.offsetX, b.offsetY});
}

} // namespace

TInterpolationIssuesExtended TOutlineComponents::CompatibleExtended(
    const TOutlineComponents& aOutlineComponents) const {
    // The other list is read at the same positions; a shorter one has no partner there.
    const int32_t n = std::min(Count(), aOutlineComponents.Count());
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            if (fItems[i]->fGlyph != fItems[j]->fGlyph) continue;
            const double a = OffsetDistance(*fItems[i], *aOutlineComponents.fItems[i]);
            const double b = OffsetDistance(*fItems[i], *aOutlineComponents.fItems[j]);
            const double c = OffsetDistance(*fItems[j], *aOutlineComponents.fItems[i]);
            // a is the way from member i to its partner, b and c the ways across. With one glyph
            // at (0,0) and (100,0) here but (100,0) and (0,0) there, a is 100 and b and c are 0,
            // so a swap is reported. Equal lists give a = 0 and do not pass.
            if (a > 2 * b && a > 2 * c) return {lciOutlineGlyphSwapped};
        }
    return {};
}

void TOutlineComponents::ResetUseMyMetrics() {
    for (TCompositeMember* m : fItems) m->UseMetrics = false;
}

// --- drawing helpers -------------------------------------------------------

TCM TOutlinePositionScaleTransformData::Matrix() const {
    TCM m;
    SetIdentityMatrix(m);
    MatrixTranslate(m, Origin.X, Origin.Y);
    // The negative Y factor turns outline coordinates, where Y grows upwards, into device ones,
    // where it grows downwards.
    MatrixScale(m, Scale, -Scale);
    return m;
}

TPointF TransformToPointF(const TCoordinatePoint& aPoint, const TCM& aMatrix) {
    return TransformPoint(aMatrix, aPoint).AsPointF();
}

} // namespace vellumite
