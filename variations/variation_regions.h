#pragma once
// Regions of the normalized design space and how strongly a region acts at a
// location: per axis a start, a peak and an end value, as the tuple variation
// headers of gvar and the regions of an item variation store hold them. Also the
// shared tuples of a gvar table and the base of every delta header.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "designspace/variation_axes.h"
#include "fontdata/integer_list.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

// The plain scalar of the region (aStart, aPeak, aEnd) at aLocation: the product of
// the per-axis factors over the values of aLocation. An axis whose range is
// ill-formed, crosses zero with a non-zero peak, or whose peak is 0 (within 1e-4)
// does not count. A tuple shorter than aLocation raises the list's range error.
double CalcRegionScalar(const TVarTuple& aLocation, const TVarTuple& aStart, const TVarTuple& aPeak,
                        const TVarTuple& aEnd);

// RoundVariationValue for values of 2^31 - 1 and more in size, and NaN.
int32_t RoundWideVariationValue(double v);

// A variation value (a delta, an advance) as a whole number of an int32 field: rounded
// halves to even, and clamped to the field's range rather than wrapped. Inline: the gvar
// writer rounds every delta of a font.
inline int32_t RoundVariationValue(double v)
{
    // Below 2^31 - 1 in size: added to 2^52, where doubles are whole numbers, the size is
    // rounded to the nearest, halves to even, as RoundValue does it.
    const double size = std::fabs(v);
    if (size < 2147483647.0)
        return static_cast<int32_t>(std::copysign((size + 0x1p52) - 0x1p52, v));
    return RoundWideVariationValue(v);
}

// Afterwards aLow holds the per-axis minimum of both tuples and aHigh the maximum.
void OrderWith(TVarTuple& aLow, TVarTuple& aHigh);

// The factor of one axis at v for the range (s, p, e), continued beyond the region
// where the region reaches the end of the axis (the extrapolating scalar).
double CalcExtrapolatedScalar(const TVariationAxis& aAxis, double v, double s, double p, double e);

class TVariationRegion : public TObjectEx {
public:
    TVariationRegion() = default;
    TVariationRegion(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                     const TVariationAxes* aVariationAxes);
    ~TVariationRegion() override = default;

    // Copies the axes reference and the values of the three tuples.
    void Assign(const TVariationRegion& aSource);

    // The factor with which the region's deltas act at aVarTuple: extrapolating when
    // asked and the region knows the axes, plain otherwise.
    double CalcAxisScalar(const TVarTuple& aVarTuple, bool aAllowExtrapolation) const;
    double CalcExtrapolatedScalar(const TVarTuple& aVarTuple) const;

    // Start, peak and end equal within 1e-4.
    bool EqualsEx(const TVariationRegion& aOther) const;
    // Same number of values and, on every axis but aIgnoreIndex (-1: none), this
    // region starts no later and ends no earlier than the other (beyond 1e-7).
    bool HoldsRegion(const TVariationRegion& aOther, int32_t aIgnoreIndex) const;
    // The start and the end tuple, the one nearer to the default location as
    // aTupleClose (the end when both are as near). The region's own tuples.
    bool GetExtremeTuples(const TVarTuple*& aTupleFar, const TVarTuple*& aTupleClose) const;

    const TVariationAxes* VariationAxes() const { return fVariationAxes; }
    void SetVariationAxes(const TVariationAxes* aAxes) { fVariationAxes = aAxes; }
    TVarTuple& StartTuple() { return fStartTuple; }
    TVarTuple& PeakTuple() { return fPeakTuple; }
    TVarTuple& EndTuple() { return fEndTuple; }
    const TVarTuple& StartTuple() const { return fStartTuple; }
    const TVarTuple& PeakTuple() const { return fPeakTuple; }
    const TVarTuple& EndTuple() const { return fEndTuple; }

protected:
    const TVariationAxes* fVariationAxes = nullptr;
    TVarTuple fStartTuple;
    TVarTuple fPeakTuple;
    TVarTuple fEndTuple;
};

// The base of every delta header: a region with deltas of its own kind.
class TVarBaseHeader : public TVariationRegion {
public:
    using TVariationRegion::TVariationRegion;

    // Every delta is small enough for the header to be dropped.
    virtual bool Useless() const = 0;

    bool Incompatible() const { return fIncompatible; }
    void SetIncompatible(bool v) { fIncompatible = v; }

protected:
    // The deltas could not be computed: never applied, and blocks writing.
    bool fIncompatible = false;
};

// The shared tuples of a gvar table; the position is the index headers store.
class TVarTuples : public TObjectList<TVarTuple> {
public:
    static constexpr int32_t kMaxSharedTuples = 4095;

    // The first equal tuple (within 1e-4 per value), else a copy appended.
    int32_t Force(const TVarTuple& aVarTuple);
    // Appends aTupleCount tuples of aAxisCount 2.14 values; raises EReadError when
    // the stream cannot hold them, before anything is allocated.
    void LoadFromStream(TStream& aStream, int32_t aTupleCount, int32_t aAxisCount);
    // Every tuple's values as 2.14 (rounded half to even, clamped), no count.
    void SaveToStream(TStream& aStream) const;
};

// Working-list helpers over masters.
// The first master whose tuple equals aTuple (within 1e-4), or none.
TFontMaster* FindByTuple(const TFontMasterReferenceList& aList, const TVarTuple& aTuple);
// Nearest to aOrigin's tuple first; equal distances in the order of the tuples.
void SortByOrigin(std::vector<TFontMaster*>& aList, const TFontMaster& aOrigin);

} // namespace vellumite
