/*
 * Reads, applies and writes the variations a gvar table holds for the glyphs of a font. Loading
 * takes the table's offsets and shared tuples first, then for a glyph its headers, and after them
 * the deltas those headers describe. Interpolation starts from a copy of the default outline and
 * adds the deltas of the headers, scaled for the location. Saving runs in a fixed order: headers
 * are prepared and measured, one point list to share is chosen from the measurements, and then
 * headers and data are written. Peak tuples are gathered meanwhile, so the table's front is built
 * after its glyph data.
 */
#include "variations/glyph_variation_data.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "fontdata/warning_collector.h"
#include "platform/exception.h"
#include "fontdata/work_budget.h"
#include "variations/byte_cursor.h"

namespace vellumite {

namespace {

// The first three are flags in the top bits of a header's tupleIndex, and the low 12 bits are an
// index into the shared tuples. For example 0x6003 has an intermediate region, its own point
// numbers and the shared tuple 3 as its peak.
constexpr uint16_t kEmbeddedPeak = 0x8000;
constexpr uint16_t kIntermediateRegion = 0x4000;
constexpr uint16_t kPrivatePointNumbers = 0x2000;
constexpr uint16_t kTupleIndexMask = 0x0FFF;
// These two belong to the count field of a glyph, not to tupleIndex. The bit 0x8000 means shared
// point numbers there and an embedded peak in a header, so the two sets must not be mixed.
constexpr uint16_t kSharedPointNumbers = 0x8000;
constexpr uint16_t kCountMask = 0x0FFF;
// Deltas a gvar table may make its glyphs hold besides 64 per byte of the table: every
// header holds a delta for each point of its glyph, however few its own bytes name.
constexpr int64_t kDeltaBudgetBase = int64_t(1) << 22;

// Writes two bytes per axis and no count, so a reader has to know the number of axes beforehand.
void AppendTuple(std::vector<uint8_t>& aBytes, const TVarTuple& aTuple)
{
    TByteWriter w(aBytes);
    for (double v : aTuple)
        w.F2Dot14(v);
}

void ReadTuple(TByteCursor& c, TVarTuple& aTuple, int32_t aAxisCount)
{
    aTuple.Clear();
    // The bytes of the whole tuple are asked for at once, before the first value is added: 3 axes
    // need 6 bytes.
    c.Need(int64_t(aAxisCount) * 2);
    for (int32_t a = 0; a < aAxisCount; ++a)
        aTuple.Add(F2Dot14ToDouble(c.U16()));
}

// What one glyph's writing holds: its outline's points rounded, the shared point numbers,
// the headers and data being written, and the glyph's bytes.
struct TGlyphSaveScratch {
    std::vector<TCoordinatePoint> Rounded;
    TPackedPointNumbers Shared;
    std::vector<uint8_t> Headers, Data, Bytes;
};

// Tests whether all deltas are too small to matter once rounded. The bound itself counts as
// movement: 0.49 passes, 0.5 and -0.5 do not. The phantom points are tested too, and an empty list
// passes.
bool DeltasBelowHalf(const TDeltaList& aDeltas)
{
    for (const TVarDelta& d : aDeltas)
        if (std::fabs(d.delta.X) >= 0.5 || std::fabs(d.delta.Y) >= 0.5)
            return false;
    return true;
}

} // namespace

// The number of deltas a header must hold: one per component or per point, then the four phantom
// points. A simple glyph of 10 points has 14, a composite of 3 components has 7. Loading and
// saving both take their counts from here.
int32_t TVarGlyphOutline::DeltaCount() const
{
    if (GlyphType == gtComposite)
        return static_cast<int32_t>(ComponentOffsets.size()) + 4;
    return static_cast<int32_t>(Points.size()) + 4;
}

std::vector<TCoordinatePoint> TVarGlyphOutline::RoundedPoints() const
{
    std::vector<TCoordinatePoint> result;
    RoundPoints(result);
    return result;
}

// Appends to what the list already holds; a caller that reuses a list has to clear it first, as
// Save does.
void TVarGlyphOutline::RoundPoints(std::vector<TCoordinatePoint>& aResult) const
{
    aResult.reserve(aResult.size() + Points.size());
    for (const TCoordinatePoint& p : Points)
        aResult.push_back(p.Round());
}

// --- delta lists -------------------------------------------------------------------

bool TDeltaList::AnyActive(int32_t aIndex, int32_t aCount) const
{
    // The range is not checked against the list, so the caller keeps aIndex + aCount within it. An
    // empty range has nothing active.
    for (int32_t i = aIndex; i < aIndex + aCount; ++i)
        if ((*this)[i].Active())
            return true;
    return false;
}

bool TDeltaList::Same(int32_t aIndex, int32_t aCount) const
{
    // Returning here, before the first item is read, lets an empty range start at the end of the
    // list.
    if (aCount <= 1)
        return true;
    const TCoordinatePoint& first = (*this)[aIndex].delta;
    for (int32_t i = aIndex + 1; i < aIndex + aCount; ++i)
        if (!(*this)[i].delta.IsEqual(first))
            return false;
    return true;
}

// Compares the deltas position by position. Whether a delta is marked available plays no part.
bool TDeltaList::Same(const TDeltaList& aOther) const
{
    if (Count() != aOther.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!(*this)[i].delta.IsEqual(aOther[i].delta))
            return false;
    return true;
}

// --- one tuple variation -----------------------------------------------------------

TTupleVariationHeader::TTupleVariationHeader(const TVarGlyphOutline* aOutline) : fOutline(aOutline) {}

// The outline is held by pointer and has to outlive the header: loading takes the number of deltas
// from it, and preparing a save may take its points.
TTupleVariationHeader::TTupleVariationHeader(const TVarGlyphOutline* aOutline, const TVarTuple& aStartTuple,
                                             const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                                             const TVariationAxes* aVariationAxes)
    : TVarBaseHeader(aStartTuple, aPeakTuple, aEndTuple, aVariationAxes), fOutline(aOutline)
{
}

TTupleVariationHeader::~TTupleVariationHeader() = default;

bool TTupleVariationHeader::TransformChanged() const
{
    // One of the four values differing from 0, beyond the tolerance of SameValueE4, is enough.
    // Without component matrices there is no change.
    for (const TVarCompMatrix& m : fTransform)
        if (!SameValueE4(m.DeltaxScale, 0) || !SameValueE4(m.DeltayScale, 0) || !SameValueE4(m.Deltascale01, 0) ||
            !SameValueE4(m.Deltascale10, 0))
            return true;
    return false;
}

bool TTupleVariationHeader::Useless() const
{
    // A component whose scale changes changes the glyph, however small the numbers.
    return DeltasBelowHalf(fDeltas) && !TransformChanged();
}

// Reads the header alone: sizes, flags and region. The deltas lie elsewhere in the glyph's data
// and are read later by LoadVariationData, which relies on the private point flag set here.
void TTupleVariationHeader::LoadFromStream(TByteCursor& c, int32_t aAxisCount, const TVarTuples& aSharedTuples)
{
    fVariationDataSize = c.U16();
    const uint16_t tupleIndex = c.U16();
    fHasPrivatePointNumbers = tupleIndex & kPrivatePointNumbers;
    // No candidate list is chosen until PrepareForSave has measured them.
    fChosen = -1;
    if (tupleIndex & kEmbeddedPeak) {
        ReadTuple(c, fPeakTuple, aAxisCount);
    } else {
        const int32_t index = tupleIndex & kTupleIndexMask;
        // With 5 shared tuples the indexes 0 to 4 are good. The check has to come before the list
        // is indexed below.
        if (index >= aSharedTuples.Count())
            throw EReadError(QStringLiteral("Shared tuple %1 of %2 does not exist").arg(index).arg(aSharedTuples.Count()));
        fPeakTuple.Assign(*aSharedTuples[index]);
        // The start and end tuples are taken from the peak axis by axis, so a peak of another
        // length would give a region that does not fit the font.
        if (fPeakTuple.Count() != aAxisCount)
            throw EReadError(QStringLiteral("A shared tuple has another number of axes"));
    }
    if (tupleIndex & kIntermediateRegion) {
        // Start comes before end in the data, after the peak if that is embedded. SaveToStreams
        // writes them in the same order.
        ReadTuple(c, fStartTuple, aAxisCount);
        ReadTuple(c, fEndTuple, aAxisCount);
    } else {
        // The region from the default to the peak: copies of the peak, made at their
        // size, with 0 on the default's side of each axis.
        fStartTuple.Assign(fPeakTuple);
        fEndTuple.Assign(fPeakTuple);
        // A peak of 0.5 gives the region 0 to 0.5, a peak of -1 gives -1 to 0, and a peak of 0
        // gives 0 to 0. NeedsIntermediateRegion tests for just these regions, so the two must
        // change together.
        for (int32_t i = 0; i < fPeakTuple.Count(); ++i) {
            if (fPeakTuple[i] > 0)
                fStartTuple.SetItem(i, 0);
            else
                fEndTuple.SetItem(i, 0);
        }
    }
}

// Reads the header's own point numbers, if it has them, and then its deltas. LoadFromStream must
// have run before, and the cursor must stand at the start of this header's data.
void TTupleVariationHeader::LoadVariationData(TByteCursor& c, const TPackedPointNumbers& aSharedPointNumbers)
{
    // The outline tells how many deltas there are; the data do not say it when all points are
    // meant.
    if (!fOutline)
        throw EReadError(QStringLiteral("Variation data of a glyph without an outline"));
    const TPackedPointNumbers* points = &aSharedPointNumbers;
    if (fHasPrivatePointNumbers) {
        fPrivatePointNumbers.Load(c);
        points = &fPrivatePointNumbers;
    } else if (aSharedPointNumbers.IsEmpty()) {
        throw EReadError(QStringLiteral("No Point Numbers"));
    }
    const int32_t n = fOutline->DeltaCount();
    // The list gets its full length at once, since the values below are written straight to their
    // point's place through a raw pointer.
    fDeltas.Init(n);
    const bool all = points->UseAll();
    // For a glyph of 14 deltas, a list of all points gives m = 14 and 28 values. A list of 3
    // points gives 6 values: 0 to 2 are the x values, 3 to 5 the y values.
    const int32_t m = all ? n : points->Count();
    // The thread's, its room kept from header to header.
    static thread_local TPackedDeltas deltas;
    // The deltas of the header read before are still in here and have to go first.
    deltas.Reset();
    deltas.Load(c, m);
    // The x values, then the y values: 2 x m of them. Point numbers ascend from 0.
    const int32_t* values = m > 0 ? &deltas.Items(0) : nullptr;
    TVarDelta* to = fDeltas.Data();
    for (int32_t i = 0; i < m; ++i) {
        const int32_t p = all ? i : points->Items(i);
        // The point numbers come from the data, and the write below goes through a raw pointer
        // that checks nothing.
        if (p < 0 || p >= n)
            throw EReadError(QStringLiteral("Point number %1 lies beyond the glyph's %2 points").arg(p).arg(n));
        to[p].ProcessDelta(values[i], values[m + i]);
    }
    // Points the list does not name get their deltas from the named ones. With all points named
    // there is nothing to infer.
    if (!all)
        InferUntouchedDeltas();
}

// Adds this header's share to an instance that already holds the default outline and the shares of
// headers applied before. False means that the header matters at this location but cannot be
// applied; true also covers the cases where there is nothing to add.
bool TTupleVariationHeader::Apply(TVarGlyphInstance& aInstance, const TVarTuple& aLocation, bool aAllowExtrapolation) const
{
    const double s = CalcAxisScalar(aLocation, aAllowExtrapolation);
    // This comes before the test for incompatibility, so an incompatible header does not spoil the
    // glyph at locations where its scalar is 0.
    if (SameValueE4(s, 0))
        return true;
    if (fIncompatible)
        return false;
    const int32_t n = fDeltas.Count();
    // Fewer than four deltas cannot hold the phantom points, and n - 4 below would turn into a
    // huge unsigned number.
    if (n < 4)
        return true;
    // The deltas before the four phantom points move the points, then the components'
    // offsets, as far as they go: read in place.
    const TVarDelta* deltas = fDeltas.Data();
    const size_t moving = static_cast<size_t>(n - 4);
    // Points take their deltas first and component offsets what is left. With n = 14 and 10
    // points, all 10 go to points and none to offsets; with n = 7, no points and 3 components, the
    // 3 go to the offsets.
    const size_t points = std::min(aInstance.Points.size(), moving);
    const size_t offsets = std::min(aInstance.ComponentOffsets.size(), moving - points);
    auto move = [&](TCoordinatePoint* aAt, const TVarDelta* aDeltas, size_t aCount) {
        for (size_t k = 0; k < aCount; ++k)
            if (aDeltas[k].available) {
                aAt[k].X += s * aDeltas[k].delta.X;
                aAt[k].Y += s * aDeltas[k].delta.Y;
            }
    };
    move(aInstance.Points.data(), deltas, points);
    move(aInstance.ComponentOffsets.data(), deltas + points, offsets);
    // The matrices are a list of their own beside the deltas, one per component, and are scaled by
    // the same scalar.
    const size_t transforms = std::min(fTransform.size(), aInstance.ComponentTransforms.size());
    for (size_t c = 0; c < transforms; ++c) {
        TVarComponentTransform& t = aInstance.ComponentTransforms[c];
        t.xScale += s * fTransform[c].DeltaxScale;
        t.yScale += s * fTransform[c].DeltayScale;
        t.scale01 += s * fTransform[c].Deltascale01;
        t.scale10 += s * fTransform[c].Deltascale10;
    }
    // The phantom points move the origins and the advance edges: an advance is the
    // distance between its two points, so it changes by the difference of their deltas.
    const TCoordinatePoint& origin = fDeltas[n - 4].delta;
    const TCoordinatePoint& advanceEdge = fDeltas[n - 3].delta;
    const TCoordinatePoint& top = fDeltas[n - 2].delta;
    const TCoordinatePoint& bottom = fDeltas[n - 1].delta;
    // With a scalar of 0.5, an origin delta of 10 and an edge delta of 30, the origin moves by 5
    // and the advance grows by 10. Vertically the top takes the part of the origin, and the height
    // grows by top minus bottom.
    aInstance.HorizontalOffset += s * origin.X;
    aInstance.AdvanceWidth += s * (advanceEdge.X - origin.X);
    aInstance.VerticalOffset += s * top.Y;
    aInstance.AdvanceHeight += s * (top.Y - bottom.Y);
    return true;
}

// Writes the x values of the listed points and then their y values, as two separate runs. It reads
// fWritten, so PrepareForSave must have run since the deltas last changed.
void TTupleVariationHeader::EncodeDeltas(const TPackedPointNumbers& aPoints, std::vector<uint8_t>& aBytes) const
{
    const bool all = aPoints.UseAll();
    const int32_t n = fDeltas.Count();
    const int32_t m = all ? n : aPoints.Count();
    // The rounded values already lie in the order needed: n x values, then n y values.
    if (all) {
        EncodePackedDeltas(fWritten.data(), m, aBytes);
        EncodePackedDeltas(fWritten.data() + n, m, aBytes);
        return;
    }
    static thread_local std::vector<int32_t> picked;
    picked.resize(static_cast<size_t>(m));
    // The first round picks from the x half of fWritten, the second from the y half.
    for (const int32_t* values : {fWritten.data(), fWritten.data() + n}) {
        for (int32_t i = 0; i < m; ++i) {
            const int32_t point = aPoints[i];
            // The list may be the shared one, handed in from outside, so its numbers are checked
            // before they index fWritten.
            if (point < 0 || point >= n)
                throw EWriteError(QStringLiteral("Point number %1 lies beyond the glyph's %2 points").arg(point).arg(n));
            picked[static_cast<size_t>(i)] = values[point];
        }
        EncodePackedDeltas(picked.data(), m, aBytes);
    }
}

// 0 is the list of all points, 1 and 2 are the lists built by PrepareForSave. They hold good until
// the next PrepareForSave.
const TPackedPointNumbers& TTupleVariationHeader::Candidate(int32_t aIndex) const
{
    return aIndex == 0 ? fPPN0 : (aIndex == 1 ? fPPN1 : fPPN2);
}

// The bytes of the deltas alone, without the point numbers: this is what a header costs when its
// list is shared.
int32_t TTupleVariationHeader::CandidateDeltaSize(int32_t aIndex) const
{
    return aIndex == 0 ? fVarSize0 : (aIndex == 1 ? fVarSize1 : fVarSize2);
}

// Rounds the deltas into fWritten and measures three ways of writing them: all points, and two
// built point lists, the second leaving out points a reader can infer. The smallest is chosen, and
// the measurements stay in the header for TPackedOptimizer. It must run before SaveToStreams.
void TTupleVariationHeader::PrepareForSave(const std::vector<TCoordinatePoint>* aRoundedPoints)
{
    // The deltas as written, rounded once; each candidate's size is measured from them.
    const int32_t n = fDeltas.Count();
    static thread_local std::vector<int32_t> picked;
    // One block holds both halves: x of point i at i, y of point i at n + i. EncodeDeltas counts
    // on this layout.
    fWritten.resize(2 * static_cast<size_t>(n));
    int32_t* xs = fWritten.data();
    int32_t* ys = xs + n;
    const TVarDelta* deltas = fDeltas.Data();
    for (int32_t i = 0; i < n; ++i) {
        xs[i] = RoundVariationValue(deltas[i].delta.X);
        ys[i] = RoundVariationValue(deltas[i].delta.Y);
    }
    // Every candidate's deltas are some of these: checked once against 16 bits.
    CheckPackedDeltas(xs, 2 * n);
    auto deltaDataSize = [&](const TPackedPointNumbers& aPoints) {
        if (aPoints.UseAll())
            return CheckedPackedDeltasSize(xs, n) + CheckedPackedDeltasSize(ys, n);
        // The numbers 0, 1, 2 end at m - 1 = 2 and are measured in place. The numbers 0, 1, 5 have
        // to be picked out first.
        const int32_t m = aPoints.Count();
        // The first m points (ascending numbers ending at m - 1): their deltas as they lie.
        if (m > 0 && aPoints[m - 1] == m - 1)
            return CheckedPackedDeltasSize(xs, m) + CheckedPackedDeltasSize(ys, m);
        picked.resize(static_cast<size_t>(m));
        int32_t size = 0;
        for (const int32_t* values : {xs, ys}) {
            // The lists are this header's own, of its points.
            for (int32_t i = 0; i < m; ++i)
                picked[static_cast<size_t>(i)] = values[aPoints[i]];
            size += CheckedPackedDeltasSize(picked.data(), m);
        }
        return size;
    };
    // A header starts out with its own point numbers. ChooseSharedPointNumbers clears the flag
    // later for headers that join the shared list.
    fHasPrivatePointNumbers = true;
    fPPN0.Reset();
    fPPN0.SetUseAll(true);
    fVarSize0 = deltaDataSize(fPPN0);
    // The list of all points takes a single byte.
    fTotalSize0 = fVarSize0 + 1;
    // A list too long for its count field is no candidate.
    auto listTotal = [&](const TPackedPointNumbers& aList, int32_t aDeltaSize) {
        // Such a total loses to the real sizes it is compared with. The list of all points has no
        // such limit, so there is still a candidate to choose.
        return aList.Count() > TPackedPointNumbers::kMaxCount ? INT32_MAX / 4 : aDeltaSize + aList.CalcDataSize();
    };
    // Every delta fits 16 bits (checked above): the whole numbers a reader sees are the
    // rounded ones, for the search of the points it can infer.
    static thread_local std::vector<TCoordinatePoint> written;
    written.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        written[static_cast<size_t>(i)] = {double(xs[i]), double(ys[i])};
    // The outline is rounded here only if the caller brought no points. Save hands in one list for
    // the headers of its own outline, which spares rounding it per header.
    const std::vector<TCoordinatePoint> rounded = !aRoundedPoints && fOutline ? fOutline->RoundedPoints()
                                                                               : std::vector<TCoordinatePoint>();
    BuildPointNumbers(fPPN1, false, rounded, written);
    fVarSize1 = deltaDataSize(fPPN1);
    fTotalSize1 = listTotal(fPPN1, fVarSize1);
    BuildPointNumbers(fPPN2, true, aRoundedPoints ? *aRoundedPoints : rounded, written);
    // Where no point can be left to the reader (two tuple variations in three of a
    // large font) the list is the one just measured.
    const bool sameAsFirst = fPPN2.MatchesEx(fPPN1);
    fVarSize2 = sameAsFirst ? fVarSize1 : deltaDataSize(fPPN2);
    fTotalSize2 = sameAsFirst ? fTotalSize1 : listTotal(fPPN2, fVarSize2);
    // On equal totals the lower candidate wins: 40, 40, 40 chooses 0, and 40, 38, 38 chooses 1.
    if (fTotalSize0 <= fTotalSize1 && fTotalSize0 <= fTotalSize2) {
        fChosen = 0;
        fTotalSizeMin = fTotalSize0;
    } else if (fTotalSize1 <= fTotalSize2) {
        fChosen = 1;
        fTotalSizeMin = fTotalSize1;
    } else {
        fChosen = 2;
        fTotalSizeMin = fTotalSize2;
    }
}

// Tells whether the region differs from the one a reader derives from the peak alone. A peak of
// 0.5 with the region 0 to 0.5 needs nothing more; with the region 0 to 1 it does. One such axis
// is enough to have start and end written for all axes.
bool TTupleVariationHeader::NeedsIntermediateRegion() const
{
    for (int32_t i = 0; i < fPeakTuple.Count(); ++i) {
        const double p = fPeakTuple[i];
        // A start or end tuple shorter than the peak counts as 0 on the axes it lacks.
        const double s = i < fStartTuple.Count() ? fStartTuple[i] : 0;
        const double e = i < fEndTuple.Count() ? fEndTuple[i] : 0;
        if (p < 0 ? !(SameValueE4(s, p) && SameValueE4(e, 0)) : !(SameValueE4(e, p) && SameValueE4(s, 0)))
            return true;
    }
    return false;
}

// Writes the header and its data to separate buffers, since a glyph's headers all come before the
// data. The data go first, because the header begins with their size. PrepareForSave and the
// choice of shared numbers must be done by now.
void TTupleVariationHeader::SaveToStreams(std::vector<uint8_t>& aHeaders, std::vector<uint8_t>& aData,
                                          TVarTuples& aSharedTuples, const TPackedPointNumbers& aSharedPointNumbers)
{
    const size_t start = aData.size();
    // Own point numbers go right before the deltas and count towards the size below. The shared
    // list is written once for the glyph by Save, so a header using it adds deltas alone.
    if (fHasPrivatePointNumbers) {
        PrivatePointNumbers().Encode(aData);
        EncodeDeltas(PrivatePointNumbers(), aData);
    } else {
        EncodeDeltas(aSharedPointNumbers, aData);
    }
    const size_t size = aData.size() - start;
    // The size is a 16-bit field by which a reader steps to the next header's data, so it must not
    // wrap around.
    if (size > 0xFFFF)
        throw EWriteError(QStringLiteral("The data of one tuple variation (%1 bytes) does not fit 16 bits").arg(size));
    fVariationDataSize = static_cast<uint16_t>(size);
    // The peak is written as an index into the shared tuples and not embedded, though
    // LoadFromStream reads both forms. The list may have grown by this, hence the check of its
    // count after it.
    const int32_t index = aSharedTuples.Force(fPeakTuple);
    if (aSharedTuples.Count() > TVarTuples::kMaxSharedTuples)
        RaiseError(QStringLiteral("Too many shared tuples."));
    const bool intermediate = NeedsIntermediateRegion();
    TByteWriter w(aHeaders);
    w.U16(fVariationDataSize);
    // Index and flags share one field: index 3 with both flags gives 0x6003.
    w.U16(index | (intermediate ? kIntermediateRegion : 0) | (fHasPrivatePointNumbers ? kPrivatePointNumbers : 0),
          "tupleIndex");
    if (intermediate) {
        AppendTuple(aHeaders, fStartTuple);
        AppendTuple(aHeaders, fEndTuple);
    }
}

// --- the headers of one glyph -------------------------------------------------------

TTupleVariationHeaders::TTupleVariationHeaders(const TVarGlyphOutline* aOutline, TGlyphLayers* aLayers)
    : TObjectVarHeaderList<TTupleVariationHeader>(nullptr), fOutline(aOutline), fLayers(aLayers)
{
    // Without layers or a default master, fDefault is not set here.
    if (fLayers)
        if (TGlyphLayerMaster* main = fLayers->DefaultMaster())
            fDefault = main->Master();
}

// Reads the headers in a first pass and their data in a second, as the two lie in separate parts
// of the glyph's data. A failure leaves the list empty and is passed on to the caller.
void TTupleVariationHeaders::LoadFromStream(TByteCursor& c, int32_t aAxisCount, const TVarTuples& aSharedTuples,
                                            int64_t aDeltaBudget)
{
    Clear();
    try {
        const uint16_t countField = c.U16();
        // The top bit of the field is the shared point flag, so it is masked off before the number
        // is used.
        const int32_t count = countField & kCountMask;
        const int32_t dataOffset = c.U16();
        // Every header takes at least four bytes.
        c.Need(int64_t(count) * 4);
        const int64_t points = fOutline ? fOutline->DeltaCount() : 0;
        // Tested before a header is made, so that a few bytes cannot ask for a great deal of
        // memory. 100 headers for a glyph of 14 deltas count as 1400.
        if (int64_t(count) * points > aDeltaBudget)
            throw EReadError(QStringLiteral("%1 variations of %2 points are more than the table can describe")
                                 .arg(count).arg(points));
        for (int32_t i = 0; i < count; ++i) {
            auto header = std::make_unique<TTupleVariationHeader>(fOutline);
            header->LoadFromStream(c, aAxisCount, aSharedTuples);
            Add(std::move(header));
        }
        // The length is what remains after the offset and does not go below 0: of 100 bytes, an
        // offset of 30 leaves 70, and an offset of 120 leaves 0.
        TByteCursor data = c.Sub(dataOffset, c.Size() - std::min<int64_t>(dataOffset, c.Size()));
        TPackedPointNumbers shared;
        if (countField & kSharedPointNumbers)
            shared.Load(data);
        // The shared numbers, if there are some, open the data part. The first header's data begin
        // where reading them ended, so this position is taken after the load.
        int64_t position = data.Position();
        for (const auto& header : *this) {
            // A header reads from a cursor over its own bytes, and the next one starts by the
            // declared size, not by where reading stopped. Bytes left unread at the end of one
            // header's data therefore do not shift the others.
            TByteCursor own = data.Sub(position, header->VariationDataSize());
            header->LoadVariationData(own, shared);
            position += header->VariationDataSize();
        }
    } catch (...) {
        // Headers read so far may lack their deltas, so none of them is kept.
        Clear();
        throw;
    }
}

// A glyph without headers counts as compatible.
bool TTupleVariationHeaders::FullyCompatible() const
{
    for (const auto& header : *this)
        if (header->Incompatible())
            return false;
    return true;
}

// Headers add up independently, and a header adds nothing where its scalar is 0. Without an
// outline the result is an empty instance and counts as success.
bool TTupleVariationHeaders::InterpolateFromDeltas(TVarGlyphInstance& aInstance, const TVarTuple& aLocation,
                                                   bool aAllowExtrapolation) const
{
    if (!fOutline) {
        aInstance = TVarGlyphInstance{};
        return true;
    }
    aInstance = *fOutline;
    for (const auto& header : *this)
        if (!header->Apply(aInstance, aLocation, aAllowExtrapolation)) {
            // Headers applied earlier may already have moved the instance. Its points are dropped
            // and its metrics go back to the default's, so no half-moved glyph is handed out.
            aInstance.Points.clear();
            aInstance.ContourEnds.clear();
            aInstance.ComponentOffsets.clear();
            aInstance.HorizontalOffset = fOutline->HorizontalOffset;
            aInstance.AdvanceWidth = fOutline->AdvanceWidth;
            aInstance.VerticalOffset = fOutline->VerticalOffset;
            aInstance.AdvanceHeight = fOutline->AdvanceHeight;
            return false;
        }
    return true;
}

bool TTupleVariationHeaders::InterpolateFromDeltas(TGlyphLayerNew& aLayer, bool aAllowExtrapolation) const
{
    TGlyphLayers* layers = fLayers ? fLayers : aLayer.Owner();
    TGlyphLayerMaster* main = layers ? layers->DefaultMaster() : nullptr;
    // The layer first becomes a copy of the default outline, which PlaceVarGlyphInstance then
    // moves. Without deltas to apply, this copy is the result.
    aLayer.DuplicateDefaultOutline_C111();
    if (!fOutline)
        return true;
    TScratchVarOutline instance;
    TBaseLayer* base = aLayer.BaseLayer();
    // Three things can fail here: the layer has no base layer, a header is incompatible, or the
    // layer is built differently from the default outline.
    bool placed = base && InterpolateFromDeltas(*instance, base->Tuple(), aAllowExtrapolation) &&
                  PlaceVarGlyphInstance(aLayer, *fOutline, *instance);
    if (!placed) {
        aLayer.Outline()->Clear();
        // The default layer is not assigned its own metrics.
        if (main && main != &aLayer)
            aLayer.Metrics().Assign(main->Metrics());
        aLayer.Outline()->Changed();
    }
    return placed;
}

// Adds a layer for a master that has none yet and fills it by interpolation; an existing layer is
// left alone.
void TTupleVariationHeaders::GenerateLayer(TFontMaster* aMaster)
{
    if (!fLayers || !aMaster || fLayers->FindByMaster(aMaster))
        return;
    TGlyphLayerMaster* layer = fLayers->AddMaster(aMaster);
    // The state is left at the end only if it was entered here, so a caller that set it beforehand
    // still has it afterwards. The exception path below keeps the same rule.
    const bool entered = !layer->States().Contains(lsInterpolating);
    if (entered)
        layer->DoStateChange({lsInterpolating}, {});
    try {
        InterpolateFromDeltas(*layer, false);
    } catch (...) {
        if (entered)
            layer->DoStateChange({}, {lsInterpolating});
        throw;
    }
    if (entered)
        layer->DoStateChange({}, {lsInterpolating});
}

// Tells how far the second header, scaled by aScalar, lies from the first. The result is the
// largest difference in a single X or Y, not a distance: 10 against 6 with a scalar of 1.5 gives
// |9 - 10| = 1.
double TTupleVariationHeaders::MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const
{
    const TDeltaList& d1 = Items(aIndex1)->Deltas();
    const TDeltaList& d2 = Items(aIndex2)->Deltas();
    double result = 0;
    for (int32_t i = 0; i < d1.Count() && i < d2.Count(); ++i) {
        result = std::max(result, std::fabs(aScalar * d2[i].delta.X - d1[i].delta.X));
        result = std::max(result, std::fabs(aScalar * d2[i].delta.Y - d1[i].delta.Y));
    }
    // A component's change of scale is no distance in font units: two headers whose
    // transform changes do not agree are never folded, or one of the changes is lost.
    const TVarCompMatrixList& t1 = Items(aIndex1)->Transform();
    const TVarCompMatrixList& t2 = Items(aIndex2)->Transform();
    const TVarCompMatrix none;
    // Runs to the longer of the two lists and compares a missing matrix as a default one. The
    // infinite result exceeds whatever finite limit a caller sets.
    for (size_t i = 0; i < std::max(t1.size(), t2.size()); ++i) {
        const TVarCompMatrix& a = i < t1.size() ? t1[i] : none;
        const TVarCompMatrix& b = i < t2.size() ? t2[i] : none;
        const double deviation = std::max(
            {std::fabs(aScalar * b.DeltaxScale - a.DeltaxScale), std::fabs(aScalar * b.DeltayScale - a.DeltayScale),
             std::fabs(aScalar * b.Deltascale01 - a.Deltascale01), std::fabs(aScalar * b.Deltascale10 - a.Deltascale10)});
        if (deviation > 1e-9)
            return std::numeric_limits<double>::infinity();
    }
    return result;
}

// Picks the one point list that headers of this glyph will share and marks those headers. They
// must have been through PrepareForSave, whose lists and sizes are compared here. If sharing does
// not pay, the list stays empty, which Save takes as no shared numbers.
void TTupleVariationHeaders::ChooseSharedPointNumbers(TPackedPointNumbers& aPointNumbers)
{
    aPointNumbers.Reset();
    // One per thread, its sets kept from glyph to glyph.
    static thread_local TPackedOptimizer optimizer;
    optimizer.Clear();
    for (const auto& header : *this)
        optimizer.AddItem(*header);
    const TPackedSet* candidate = optimizer.CalcCandidate();
    if (!candidate)
        return;
    aPointNumbers.AssignEx(candidate->Points());
    // Headers outside the chosen set keep the flag for private numbers that PrepareForSave gave
    // them.
    for (const TPackedMatch& match : candidate->Matches())
        match.TupleVariationHeader->SetHasPrivatePointNumbers(false);
}

// Appends one glyph's variation data to aBytes and its peaks to aSharedTuples. The list itself
// changes: headers with nothing to write are deleted from it. An incompatible glyph, or one left
// without headers, adds no bytes, and a reader then finds no variations for it.
void TTupleVariationHeaders::Save(std::vector<uint8_t>& aBytes, TVarTuples& aSharedTuples, int32_t aGlyphIndex)
{
    if (!FullyCompatible())
        return;
    if (Count() > kMaxHeaders)
        throw FontException(QStringLiteral("Too many tuple variation headers (%1) for glyph %2").arg(Count()).arg(aGlyphIndex));
    // Every reader expects one delta per point of the glyph as gvar numbers them: a
    // header of another count (a glyph with both contours and components, one built
    // for another outline) would be misread, so it is refused before anything is written.
    const int32_t deltaCount = fOutline ? fOutline->DeltaCount() : -1;
    // Without an outline the expected count is -1, which no header can match.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->Deltas().Count() != deltaCount)
            throw EWriteError(QStringLiteral("Tuple variation %1 of glyph %2 holds %3 deltas, the glyph has %4 points")
                                  .arg(i).arg(aGlyphIndex).arg(Items(i)->Deltas().Count()).arg(deltaCount));
    // The room of one glyph's writing, kept by the thread from glyph to glyph.
    TThreadScratch<TGlyphSaveScratch> scratch;
    // The outline's points as a reader rounds them, once for every header of the glyph.
    std::vector<TCoordinatePoint>& rounded = scratch->Rounded;
    // The thread's list still holds the last glyph's points, and RoundPoints appends.
    rounded.clear();
    if (fOutline)
        fOutline->RoundPoints(rounded);
    // Runs backwards so that a deletion does not move the headers still to come.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TTupleVariationHeader* header = Items(i);
        // The rounded points belong to this glyph's outline. A header with another outline gets
        // none and rounds its own.
        header->PrepareForSave(header->Outline() == fOutline ? &rounded : nullptr);
        // A header kept only for a component's change of scale would write deltas
        // that all round to nothing.
        if (header->Empty() || (header->TransformChanged() && DeltasBelowHalf(header->Deltas())))
            Delete(i);
    }
    // Asked again after the deletions, before the count and offset fields are written.
    if (Count() == 0)
        return;
    TPackedPointNumbers& shared = scratch->Shared;
    ChooseSharedPointNumbers(shared);
    std::vector<uint8_t>& headers = scratch->Headers;
    std::vector<uint8_t>& data = scratch->Data;
    headers.clear();
    data.clear();
    // Headers and data are filled in the same order, because a reader finds a header's data by
    // adding up the sizes before it.
    for (const auto& header : *this)
        header->SaveToStreams(headers, data, aSharedTuples, shared);
    // The offset counts from the start of the glyph's data, so it includes the two 16-bit fields
    // written first: 12 bytes of headers give 16.
    const size_t dataOffset = headers.size() + 4;
    if (dataOffset > 0xFFFF)
        throw EWriteError(QStringLiteral("The tuple variation headers of glyph %1 do not fit 16-bit offsets").arg(aGlyphIndex));
    TByteWriter w(aBytes);
    w.U16(Count() | (shared.IsEmpty() ? 0 : kSharedPointNumbers), "tupleVariationCount");
    w.U16(dataOffset, "dataOffset");
    w.Bytes(headers);
    // The shared numbers stand exactly at dataOffset, ahead of the first header's data, where
    // LoadFromStream looks for them.
    if (!shared.IsEmpty())
        shared.Encode(aBytes);
    w.Bytes(data);
}

void TTupleVariationHeaders::SaveToStream(TStream& aStream, TVarTuples& aSharedTuples, int32_t aGlyphIndex)
{
    TThreadScratch<TGlyphSaveScratch> scratch;
    // Save uses the other members of its scratch but not Bytes, so this buffer can serve as its
    // output.
    std::vector<uint8_t>& bytes = scratch->Bytes;
    bytes.clear();
    Save(bytes, aSharedTuples, aGlyphIndex);
    AppendBytes(aStream, bytes.data(), bytes.size());
}

// --- glyph layers --------------------------------------------------------------------

TVarGlyphOutline VarGlyphOutlineOf(TBaseGlyphLayer& aLayer)
{
    TVarGlyphOutline result;
    FillVarGlyphOutline(aLayer, result);
    return result;
}

// Puts the points of all contours in one flat list, in contour order, which is the order the
// deltas use. The result's lists are refilled, so one object can serve for many glyphs.
void FillVarGlyphOutline(TBaseGlyphLayer& aLayer, TVarGlyphOutline& aResult)
{
    TOutlineBase* outline = aLayer.Outline();
    aResult.GlyphType = outline->GlyphType();
    TOutlineElements& elements = outline->Elements();
    const TOutlineContours& contours = elements.OutlineContours();
    size_t points = 0;
    for (int32_t c = 0; c < contours.Count(); ++c)
        points += static_cast<size_t>(contours[c]->Count());
    aResult.Points.resize(points);
    aResult.ContourEnds.clear();
    aResult.ContourEnds.reserve(static_cast<size_t>(contours.Count()));
    TCoordinatePoint* at = aResult.Points.data();
    for (int32_t c = 0; c < contours.Count(); ++c) {
        for (const TTrueTypePoint& p : contours[c]->Points())
            *at++ = p.Coordinate;
        // The ends are inclusive indexes: contours of 4 and 3 points give 3 and 6.
        aResult.ContourEnds.push_back(static_cast<int32_t>(at - aResult.Points.data()) - 1);
    }
    const TOutlineComponents& components = elements.OutlineComponents();
    aResult.ComponentOffsets.clear();
    aResult.ComponentTransforms.clear();
    for (int32_t k = 0; k < components.Count(); ++k) {
        const TCompositeMember& m = *components[k];
        // Offsets and transforms stay parallel, one of each per component. Apply and
        // PlaceVarGlyphInstance pair them by index.
        aResult.ComponentOffsets.push_back({m.offsetX, m.offsetY});
        aResult.ComponentTransforms.push_back({m.xScale, m.yScale, m.scale01, m.scale10});
    }
    const TOutlineMetrics& metrics = aLayer.Metrics();
    aResult.HorizontalOffset = metrics.HorizontalOffset();
    aResult.AdvanceWidth = metrics.ValueAW();
    aResult.VerticalOffset = metrics.VerticalOffset();
    aResult.AdvanceHeight = metrics.ValueAH();
}

// Compares the counts and the contour limits, not coordinates or transforms. Two outlines that
// pass can be walked side by side by index.
bool SameVarStructure(const TVarGlyphOutline& a, const TVarGlyphOutline& b)
{
    return a.ContourEnds == b.ContourEnds && a.Points.size() == b.Points.size() &&
           a.ComponentOffsets.size() == b.ComponentOffsets.size();
}

// Moves the layer by the difference between instance and default. All checks come before the first
// change, so a false result leaves the layer as it was.
bool PlaceVarGlyphInstance(TBaseGlyphLayer& aLayer, const TVarGlyphOutline& aDefault, const TVarGlyphInstance& aInstance)
{
    TOutlineElements& elements = aLayer.Outline()->Elements();
    const TOutlineContours& contours = elements.OutlineContours();
    const TOutlineComponents& components = elements.OutlineComponents();
    if (components.Count() != static_cast<int32_t>(aInstance.ComponentOffsets.size()) ||
        contours.Count() != aInstance.ContourCount())
        return false;
    // The ends are inclusive, hence the + 1: a contour from 4 to 6 has 3 points.
    for (int32_t c = 0; c < contours.Count(); ++c)
        if (contours[c]->Count() != aInstance.ContourEnds[static_cast<size_t>(c)] - aInstance.ContourStart(c) + 1)
            return false;
    if (!SameVarStructure(aDefault, aInstance))
        return false;
    // The layer's points move by what the deltas moved the default outline, so a layer
    // edited since the deltas were taken keeps its edit.
    size_t k = 0;
    // k runs on across the contours, since instance and default hold their points in one flat
    // list.
    for (int32_t c = 0; c < contours.Count(); ++c)
        for (TTrueTypePoint& p : *contours[c]) {
            // If the default is at 100, the instance at 110 and the layer was edited to 103, the
            // point ends at 113.
            p.Coordinate.X += aInstance.Points[k].X - aDefault.Points[k].X;
            p.Coordinate.Y += aInstance.Points[k].Y - aDefault.Points[k].Y;
            ++k;
        }
    for (int32_t j = 0; j < components.Count(); ++j) {
        TCompositeMember& m = *components[j];
        const size_t i = static_cast<size_t>(j);
        m.offsetX += aInstance.ComponentOffsets[i].X - aDefault.ComponentOffsets[i].X;
        m.offsetY += aInstance.ComponentOffsets[i].Y - aDefault.ComponentOffsets[i].Y;
        if (i < aInstance.ComponentTransforms.size() && i < aDefault.ComponentTransforms.size()) {
            m.xScale += aInstance.ComponentTransforms[i].xScale - aDefault.ComponentTransforms[i].xScale;
            m.yScale += aInstance.ComponentTransforms[i].yScale - aDefault.ComponentTransforms[i].yScale;
            m.scale01 += aInstance.ComponentTransforms[i].scale01 - aDefault.ComponentTransforms[i].scale01;
            m.scale10 += aInstance.ComponentTransforms[i].scale10 - aDefault.ComponentTransforms[i].scale10;
        }
    }
    aLayer.Outline()->Changed();
    TOutlineMetrics& metrics = aLayer.Metrics();
    // The horizontal origin is left at 0 here because its shift is dealt with separately below.
    metrics.VFInc(0, aInstance.AdvanceWidth - aDefault.AdvanceWidth, aInstance.VerticalOffset - aDefault.VerticalOffset,
                  aInstance.AdvanceHeight - aDefault.AdvanceHeight);
    // The layer keeps its horizontal origin where it is: an origin that moves right
    // moves the outline left against it.
    const double originShift = aInstance.HorizontalOffset - aDefault.HorizontalOffset;
    if (!SameValueE4(originShift, 0))
        metrics.ApplyHorizontalOffset(metrics.HorizontalOffset() - originShift);
    return true;
}

// --- sharing point numbers ----------------------------------------------------------

int32_t TPackedSet::CalcSavings() const
{
    // Sharing a list between fewer than two headers gains nothing.
    if (fMatches.size() < 2)
        return 0;
    int32_t savings = 0;
    // A header saves its own best total less its deltas under this list, and the list is paid for
    // once. Two headers of 50 bytes with deltas of 44 and 46, and a list of 5, save 6 + 4 - 5 = 5.
    // The result is negative where sharing costs more.
    for (const TPackedMatch& m : fMatches)
        savings += m.TupleVariationHeader->TotalSizeMin() - m.DeltaDataSize;
    return savings - Points().CalcDataSize();
}

TPackedSet* TPackedOptimizer::FindSet(const TPackedPointNumbers& aPointNumbers)
{
    // Sets from fUsed on are left over from earlier glyphs and must not be matched.
    for (size_t i = 0; i < fUsed; ++i)
        if (fSets[i]->Points().MatchesEx(aPointNumbers))
            return fSets[i].get();
    return nullptr;
}

// Files a header under its candidate lists, so headers that could use the same list meet in one
// set. The sets keep pointers to the header and its lists, which must stay unchanged until the
// choice is made.
void TPackedOptimizer::AddItem(TTupleVariationHeader& aHeader)
{
    auto file = [&](int32_t aCandidate) {
        const TPackedPointNumbers& points = aHeader.Candidate(aCandidate);
        // A list too long for its count field can be no one's points.
        if (!points.UseAll() && points.Count() > TPackedPointNumbers::kMaxCount)
            return;
        TPackedSet* set = FindSet(points);
        if (!set) {
            // A leftover set is reused if there is one and cleared before its first match.
            if (fUsed == fSets.size())
                fSets.push_back(std::make_unique<TPackedSet>());
            set = fSets[fUsed++].get();
            set->Clear();
        }
        set->AddMatch(&aHeader, &points, aHeader.CandidateDeltaSize(aCandidate));
    };
    file(0);
    // Equal candidates are filed once. Filed twice, a header would count as two matches and its
    // savings would be added twice.
    if (!aHeader.Candidate(1).MatchesEx(aHeader.Candidate(0)))
        file(1);
    if (!aHeader.Candidate(2).MatchesEx(aHeader.Candidate(0)) && !aHeader.Candidate(2).MatchesEx(aHeader.Candidate(1)))
        file(2);
}

const TPackedSet* TPackedOptimizer::CalcCandidate() const
{
    const TPackedSet* best = nullptr;
    // Starting at -1 lets a set that saves exactly 0 be chosen but not one that costs bytes. On
    // equal savings the set filed first stays.
    int32_t bestSavings = -1;
    for (size_t i = 0; i < fUsed; ++i) {
        const TPackedSet* set = fSets[i].get();
        // CalcSavings gives 0 for a single match, which would beat the starting -1, so such sets
        // are skipped beforehand.
        if (set->Matches().size() < 2)
            continue;
        const int32_t savings = set->CalcSavings();
        if (savings > bestSavings) {
            bestSavings = savings;
            best = set;
        }
    }
    return best;
}

// --- the gvar table ------------------------------------------------------------------

void TGlyphVariations::LoadFromTable(const uint8_t* aData, int64_t aSize,
                                     const std::vector<const TVarGlyphOutline*>& aOutlines, int32_t aAxisCount,
                                     const std::vector<TGlyphLayers*>& aLayers)
{
    // Faults in the table's front end the load with an exception, while damaged data of one glyph
    // cost that glyph its variations and leave a warning. Afterwards there is one entry per
    // outline handed in, so that an entry's index is its glyph's number.
    Clear();
    fSharedTuples.Clear();
    fWarnings.clear();
    TByteCursor c(aData, aData + aSize, kVariationDataShortRead);
    const uint16_t major = c.U16();
    // The minor version is read to move past it and is not tested.
    c.U16();
    if (major != 1)
        throw EReadError(QStringLiteral("gvar version %1 is not read").arg(major));
    // Tuples carry no count of their own, so a different number of axes would misread all of them.
    const int32_t axisCount = c.U16();
    if (axisCount != aAxisCount)
        throw EReadError(QStringLiteral("gvar has %1 axes, the font %2").arg(axisCount).arg(aAxisCount));
    const int32_t sharedTupleCount = c.U16();
    const uint32_t sharedTuplesOffset = c.U32();
    const int32_t glyphCount = c.U16();
    const uint16_t flags = c.U16();
    const uint32_t dataArrayOffset = c.U32();
    const bool longOffsets = flags & 1;
    // There is one offset more than glyphs, as a glyph's data end where the next one's begin. The
    // bytes are asked for before the list is allocated.
    c.Need(int64_t(glyphCount + 1) * (longOffsets ? 4 : 2));
    std::vector<uint32_t> offsets(static_cast<size_t>(glyphCount) + 1);
    // Short offsets are stored halved: a stored 16 means byte 32.
    for (auto& o : offsets)
        o = longOffsets ? c.U32() : uint32_t(c.U16()) * 2;
    // The tuples lie without gaps, two bytes per axis: 5 tuples of 2 axes take 20 bytes.
    TByteCursor tuples = c.Sub(sharedTuplesOffset, int64_t(sharedTupleCount) * axisCount * 2);
    for (int32_t i = 0; i < sharedTupleCount; ++i) {
        auto tuple = std::make_unique<TVarTuple>();
        for (int32_t a = 0; a < axisCount; ++a)
            tuple->Add(F2Dot14ToDouble(tuples.U16()));
        fSharedTuples.Add(std::move(tuple));
    }
    const int32_t glyphs = static_cast<int32_t>(aOutlines.size());
    // A differing count is no error: outlines beyond the table's glyphs get empty entries, and
    // surplus glyphs in the table are not read.
    if (glyphCount != glyphs)
        fWarnings << QStringLiteral("gvar holds %1 glyphs, the font %2").arg(glyphCount).arg(glyphs);
    // One budget serves the whole table: a glyph may use what the glyphs before it have left.
    TWorkBudget deltas = TWorkBudget::ForBytes(kDeltaBudgetBase, 64, aSize);
    for (int32_t g = 0; g < glyphs; ++g) {
        // The list of layers may be shorter than that of the outlines, and a glyph beyond its end
        // has none.
        TGlyphLayers* layers = static_cast<size_t>(g) < aLayers.size() ? aLayers[static_cast<size_t>(g)] : nullptr;
        auto headers = std::make_unique<TTupleVariationHeaders>(aOutlines[static_cast<size_t>(g)], layers);
        if (g < glyphCount && aOutlines[static_cast<size_t>(g)]) {
            const uint32_t from = offsets[static_cast<size_t>(g)], to = offsets[static_cast<size_t>(g) + 1];
            try {
                if (to < from)
                    throw EReadError(QStringLiteral("its data ends before it starts"));
                // Equal offsets mean a glyph without variations, which keeps an empty entry.
                if (to > from) {
                    TByteCursor data = c.Sub(int64_t(dataArrayOffset) + from, to - from);
                    headers->LoadFromStream(data, axisCount, fSharedTuples, deltas.Left());
                    // The same product LoadFromStream compared with the budget. A glyph whose load
                    // failed does not get here and spends nothing.
                    deltas.Spend(int64_t(headers->Count()) * aOutlines[static_cast<size_t>(g)]->DeltaCount());
                }
            } catch (const EReadError& e) {
                // LoadFromStream has emptied the list on its way out, so the glyph keeps an entry
                // without headers. Exceptions of other kinds are not caught and end the load.
                const QString text = QStringLiteral("The variations of glyph %1 are damaged and left out: %2").arg(g).arg(e.Message());
                fWarnings << text;
                TWarningCollector::Add(text);
            }
        }
        // Added even when empty or damaged: SaveToTable takes the index as the glyph's number.
        Add(std::move(headers));
    }
}

// Writes the glyph data to a buffer of their own first, as saving them fills the shared tuples,
// whose count and size the table's front needs. Glyph lists may lose empty headers on the way.
QByteArray TGlyphVariations::SaveToTable(int32_t aAxisCount)
{
    // The list is built anew from the peaks being written, so tuples of an earlier load or save do
    // not remain.
    fSharedTuples.Clear();
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (int32_t g = 0; g < Count(); ++g) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        Items(g)->Save(data, fSharedTuples, g);
        // Short offsets are stored halved, so a glyph's data must start at an even byte.
        if (data.size() % 2)
            data.push_back(0);
        if (data.size() > 0xFFFFFFFFull)
            throw EWriteError(QStringLiteral("The glyph variation data exceed 4 GB"));
    }
    // The closing offset gives the last glyph its end.
    offsets.push_back(static_cast<uint32_t>(data.size()));
    if (Count() > 65535)
        throw EWriteError(QStringLiteral("gvar cannot hold %1 glyphs").arg(Count()));
    // Short offsets reach 65535 x 2 = 131070 bytes. Data of 131072 bytes give 65536 and need long
    // ones.
    const bool longOffsets = data.size() / 2 > 0xFFFF;
    std::vector<uint8_t> table;
    const uint32_t offsetsSize = static_cast<uint32_t>(offsets.size()) * (longOffsets ? 4 : 2);
    // 20 is the size of the fixed fields written below: six of 2 bytes and two of 4. The offsets
    // follow them, then the shared tuples, then the glyph data, and the writes have to keep this
    // order.
    const uint32_t sharedOffset = 20 + offsetsSize;
    const uint32_t dataOffset = sharedOffset + static_cast<uint32_t>(fSharedTuples.Count() * aAxisCount * 2);
    TByteWriter w(table);
    w.U16(uint16_t{1});
    w.U16(uint16_t{0});
    w.U16(aAxisCount, "axisCount");
    w.U16(fSharedTuples.Count(), "sharedTupleCount");
    w.U32(sharedOffset);
    w.U16(Count(), "glyphCount");
    w.U16(longOffsets ? uint16_t{1} : uint16_t{0});
    w.U32(dataOffset);
    for (uint32_t o : offsets) {
        if (longOffsets)
            w.U32(o);
        else
            w.U16(o / 2, "glyphVariationDataOffset");
    }
    for (const auto& tuple : fSharedTuples) {
        // Tuples are written without a count, so one of another length would shift all that
        // follows and make dataOffset wrong.
        if (tuple->Count() != aAxisCount)
            throw EWriteError(QStringLiteral("A peak tuple does not have one value per axis"));
        AppendTuple(table, *tuple);
    }
    w.Bytes(data);
    return QByteArray(reinterpret_cast<const char*>(table.data()), static_cast<qsizetype>(table.size()));
}

} // namespace vellumite
