#pragma once
// The tuple variations of one glyph (one GlyphVariationData of a gvar table): per
// tuple variation a region and a delta per point of the glyph. Read from a font,
// applied to the glyph's default outline to place an instance, chosen and written
// back in the smallest form the point-number sharing and span thinning allow.
//
// The glyph is seen through TVarGlyphOutline, its default outline as gvar numbers
// the points: the contour points in order, or one point per component, then the four
// phantom points of OpenType: the horizontal origin, the advance edge (origin plus
// advance width), the vertical origin and the bottom edge (vertical origin minus
// advance height). A glyph's layers map onto it, so the same headers place the
// glyph's layers at any location and come out of its master layers.

#include <QStringList>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "glyph/layer_stack.h"
#include "platform/genericlist.h"
#include "platform/streams.h"
#include "platform/thread_scratch.h"
#include "variations/interpolator_framework.h"
#include "variations/packed_deltas.h"
#include "variations/variation_regions.h"

namespace vellumite {

class TByteCursor;

// The 2x2 transform of one component.
struct TVarComponentTransform {
    double xScale = 1;
    double yScale = 1;
    double scale01 = 0;
    double scale10 = 0;
};

// The change of one component's transform in one tuple variation. gvar has no place
// for it: it lives in memory only and is never written.
struct TVarCompMatrix {
    double DeltaxScale = 0;
    double DeltayScale = 0;
    double Deltascale01 = 0;
    double Deltascale10 = 0;
};
using TVarCompMatrixList = std::vector<TVarCompMatrix>;

// A glyph's default outline in the numbering of gvar.
struct TVarGlyphOutline {
    TGlyphType GlyphType = gtEmpty;
    // The contour points, contour after contour.
    std::vector<TCoordinatePoint> Points;
    // The index of the last point of each contour.
    std::vector<int32_t> ContourEnds;
    // The component offsets of a composite glyph.
    std::vector<TCoordinatePoint> ComponentOffsets;
    // Their transforms, in the same order; empty when they are not known (a glyph read
    // from a font file).
    std::vector<TVarComponentTransform> ComponentTransforms;
    // The x of the horizontal origin and the y of the vertical origin, in outline
    // coordinates.
    double HorizontalOffset = 0;
    double AdvanceWidth = 0;
    double VerticalOffset = 0;
    double AdvanceHeight = 0;

    int32_t ContourCount() const { return static_cast<int32_t>(ContourEnds.size()); }
    int32_t ContourStart(int32_t aContour) const { return aContour == 0 ? 0 : ContourEnds[static_cast<size_t>(aContour - 1)] + 1; }
    // Components + 4 for a composite glyph, points + 4 for any other.
    int32_t DeltaCount() const;
    // The contour points rounded to whole numbers, as a reader of the font sees them.
    std::vector<TCoordinatePoint> RoundedPoints() const;
    // The same appended to aResult.
    void RoundPoints(std::vector<TCoordinatePoint>& aResult) const;
};

// A glyph placed at a location: the default outline moved by the deltas.
using TVarGlyphInstance = TVarGlyphOutline;

// A glyph layer's outline and metrics in the numbering of gvar.
TVarGlyphOutline VarGlyphOutlineOf(TBaseGlyphLayer& aLayer);
// The same, written over every field of aResult in the room it has.
void FillVarGlyphOutline(TBaseGlyphLayer& aLayer, TVarGlyphOutline& aResult);

// An outline of the thread's, lent for the time of one computation, so that work done
// for glyph after glyph (an outline taken from a layer, an instance worked out) does not
// make and free its lists each time; users write it whole (FillVarGlyphOutline,
// assignment) before they read it.
using TScratchVarOutline = TThreadScratch<TVarGlyphOutline>;
// Whether the two hold the same contours of the same point counts and as many components.
bool SameVarStructure(const TVarGlyphOutline& a, const TVarGlyphOutline& b);
// Moves a layer that holds aDefault's outline and metrics to aInstance (an instance of
// aDefault) by the difference of the two: points, component placements and metrics.
// False, with nothing changed, when the layer's outline is not built like aInstance.
bool PlaceVarGlyphInstance(TBaseGlyphLayer& aLayer, const TVarGlyphOutline& aDefault,
                           const TVarGlyphInstance& aInstance);

struct TVarDelta {
    bool available = false;
    TCoordinatePoint delta{0, 0};

    void ProcessDelta(double aDiffX, double aDiffY)
    {
        available = true;
        delta.X += aDiffX;
        delta.Y += aDiffY;
    }
    void ProcessInferredDelta(double aDiffX, double aDiffY)
    {
        available = true;
        delta = {aDiffX, aDiffY};
    }
    bool Active() const { return delta.X != 0 || delta.Y != 0; }
};

class TDeltaList {
public:
    void Init(int32_t aCount) { fItems.assign(static_cast<size_t>(std::max(aCount, 0)), TVarDelta{}); }
    void AddDelta(double aX, double aY) { fItems.push_back({true, {aX, aY}}); }
    void Reserve(int32_t aCount) { fItems.reserve(static_cast<size_t>(std::max(aCount, 0))); }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TVarDelta& operator[](int32_t i) { return fItems.at(static_cast<size_t>(i)); }
    const TVarDelta& operator[](int32_t i) const { return fItems.at(static_cast<size_t>(i)); }
    // Whether any of the aCount deltas from aIndex moves its point.
    bool AnyActive(int32_t aIndex, int32_t aCount) const;
    bool Same(int32_t aIndex, int32_t aCount) const;
    bool Same(const TDeltaList& aOther) const;
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }
    // The Count() deltas in place, for loops that keep within them.
    const TVarDelta* Data() const { return fItems.data(); }
    TVarDelta* Data() { return fItems.data(); }

private:
    std::vector<TVarDelta> fItems;
};

class TTupleVariationHeader : public TVarBaseHeader {
public:
    explicit TTupleVariationHeader(const TVarGlyphOutline* aOutline);
    TTupleVariationHeader(const TVarGlyphOutline* aOutline, const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                          const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes);
    ~TTupleVariationHeader() override;

    // Every delta below 0.5 in magnitude and no component transform changed.
    bool Useless() const override;
    // Some component's transform changes (what gvar has no place for).
    bool TransformChanged() const;

    // One TupleVariationHeader; EReadError for a shared tuple index outside the list
    // or data that ends early.
    void LoadFromStream(TByteCursor& aCursor, int32_t aAxisCount, const TVarTuples& aSharedTuples);
    // The serialized data of this header, the cursor holding exactly its bytes.
    // EReadError ("No Point Numbers", a point beyond the glyph, short data, no outline).
    void LoadVariationData(TByteCursor& aCursor, const TPackedPointNumbers& aSharedPointNumbers);
    // Adds the scaled deltas at aLocation; False for an incompatible header that acts there.
    bool Apply(TVarGlyphInstance& aInstance, const TVarTuple& aLocation, bool aAllowExtrapolation) const;

    // aRoundedPoints: this header's outline's points rounded to whole numbers, when the
    // caller has them (the headers of one glyph share them).
    void PrepareForSave(const std::vector<TCoordinatePoint>* aRoundedPoints = nullptr);
    // The header into aHeaders and its data into aData; the peak becomes a shared tuple.
    // After PrepareForSave: the deltas are written as it rounded them.
    void SaveToStreams(std::vector<uint8_t>& aHeaders, std::vector<uint8_t>& aData, TVarTuples& aSharedTuples,
                       const TPackedPointNumbers& aSharedPointNumbers);
    bool NeedsIntermediateRegion() const;

    // Inferred deltas: reading fills the points a header did not list; writing lists
    // only the points a reader cannot infer.
    void InferUntouchedDeltas();
    void BuildPointNumbers(TPackedPointNumbers& aPointNumbers, bool aUseInference);
    // One coordinate of a point at c between references at c1 and c2 with deltas d1
    // and d2, as OpenType infers it (not rounded).
    static double InferDelta(double c1, double c2, double c, double d1, double d2);

    const TVarGlyphOutline* Outline() const { return fOutline; }
    TDeltaList& Deltas() { return fDeltas; }
    const TDeltaList& Deltas() const { return fDeltas; }
    TVarCompMatrixList& Transform() { return fTransform; }
    const TVarCompMatrixList& Transform() const { return fTransform; }
    bool HasPrivatePointNumbers() const { return fHasPrivatePointNumbers; }
    void SetHasPrivatePointNumbers(bool v) { fHasPrivatePointNumbers = v; }
    // The points read with this header, or after PrepareForSave the candidate it chose.
    const TPackedPointNumbers& PrivatePointNumbers() const
    {
        return fChosen < 0 ? fPrivatePointNumbers : Candidate(fChosen);
    }
    uint16_t VariationDataSize() const { return fVariationDataSize; }
    bool Empty() const { return fEmpty; }
    int32_t TotalSizeMin() const { return fTotalSizeMin; }
    const TPackedPointNumbers& Candidate(int32_t aIndex) const;
    int32_t CandidateDeltaSize(int32_t aIndex) const;

private:
    // The rounded x values then the rounded y values of the points of the set (PrepareForSave's).
    void EncodeDeltas(const TPackedPointNumbers& aPoints, std::vector<uint8_t>& aBytes) const;
    void InferSpan(int32_t aContourStart, int32_t aCount, int32_t a, int32_t b);
    // One contour's values the span search compares, each worked out once: the points
    // as they are and rounded, and the deltas as a reader sees them (whole numbers), in
    // place in the glyph's lists.
    struct TContourSpanValues {
        const TCoordinatePoint* Points = nullptr;
        const TCoordinatePoint* Rounded = nullptr;
        const TCoordinatePoint* Written = nullptr;
        // What the range search found of each span (first point, point count) before:
        // 0 not asked, 1 inferable, 2 not.
        mutable std::vector<uint8_t> Known;
        // Per length n (3 <= n < the contour's count, at most 64), a bit for each point
        // that starts a span of n points that passes the delta-range test, which every
        // inferable span passes: a word a length, or several for a contour of more than
        // 64 points. The longest search sets them for the range search.
        mutable std::vector<uint64_t> Starts;
    };
    // aRounded: the outline's points rounded; aWritten: every delta as written.
    void GatherSpanValues(int32_t aOffset, const std::vector<TCoordinatePoint>& aRounded,
                          const std::vector<TCoordinatePoint>& aWritten, TContourSpanValues& aValues) const;
    static bool SpanInferable(const TContourSpanValues& aValues, int32_t aCount, int32_t i1, int32_t i2);
    static bool FindLongestSpan(const TContourSpanValues& aValues, int32_t aCount, int32_t& aStart, int32_t& aEnd);
    // aLongest: the points of the longest span FindLongestSpan found.
    static bool FindSpanInRange(const TContourSpanValues& aValues, int32_t aCount, int32_t aB0, int32_t aA,
                                int32_t aLongest, int32_t& aStart, int32_t& aEnd);
    void AddContourPoints(TPackedPointNumbers& aPointNumbers, int32_t aOffset, int32_t aCount, bool aUseInference,
                          const std::vector<TCoordinatePoint>& aRounded, const std::vector<TCoordinatePoint>& aWritten) const;
    // BuildPointNumbers with the rounded points and written deltas worked out already
    // (only read when aUseInference is set).
    void BuildPointNumbers(TPackedPointNumbers& aPointNumbers, bool aUseInference,
                           const std::vector<TCoordinatePoint>& aRounded, const std::vector<TCoordinatePoint>& aWritten);

    bool fHasPrivatePointNumbers = false;
    TPackedPointNumbers fPrivatePointNumbers;
    // The candidate PrepareForSave chose (0, 1 or 2: fPPN0, fPPN1, fPPN2), else -1. An
    // index, not an address, so that a copy of the header reads its own candidate.
    int32_t fChosen = -1;
    uint16_t fVariationDataSize = 0;
    const TVarGlyphOutline* fOutline;
    TDeltaList fDeltas;
    TVarCompMatrixList fTransform;
    bool fEmpty = false;
    TPackedPointNumbers fPPN0, fPPN1, fPPN2;
    int32_t fVarSize0 = 0, fVarSize1 = 0, fVarSize2 = 0;
    int32_t fTotalSize0 = 0, fTotalSize1 = 0, fTotalSize2 = 0;
    int32_t fTotalSizeMin = 0;
    // The deltas as written (whole numbers), rounded by PrepareForSave: every x, then
    // every y.
    std::vector<int32_t> fWritten;
};

// Whether the search of the points a reader infers may walk the spans from two points at
// once where the processor has AVX2 (it may by default); it walks them one point at a
// time otherwise, with the same answers.
void SetPairedSpanWalks(bool aAllowed);

// The tuple variations of one glyph.
class TTupleVariationHeaders : public TObjectVarHeaderList<TTupleVariationHeader> {
public:
    static constexpr int32_t kMaxHeaders = 4095;

    // aLayers: the glyph's layer stack, whose default master layer aOutline stands for
    // (nullptr for headers that only move outlines).
    explicit TTupleVariationHeaders(const TVarGlyphOutline* aOutline, TGlyphLayers* aLayers = nullptr);

    // One GlyphVariationData, the cursor holding exactly its bytes. EReadError when
    // any part lies outside them or does not fit the glyph (or there is no outline);
    // the list is then empty.
    // aDeltaBudget bounds the deltas the headers may hold (one per point of the glyph each).
    void LoadFromStream(TByteCursor& aCursor, int32_t aAxisCount, const TVarTuples& aSharedTuples,
                        int64_t aDeltaBudget = std::numeric_limits<int64_t>::max());
    // One GlyphVariationData or nothing (incompatible or only empty headers). Raises
    // FontException for more than 4095 headers, EWriteError for a header whose delta
    // count is not the outline's and for data that does not fit its 16-bit fields.
    void SaveToStream(TStream& aStream, TVarTuples& aSharedTuples, int32_t aGlyphIndex = 0);
    void Save(std::vector<uint8_t>& aBytes, TVarTuples& aSharedTuples, int32_t aGlyphIndex = 0);
    bool FullyCompatible() const;
    // The default outline moved by every header at aLocation. False (empty outline,
    // default metrics) when an incompatible header acts there.
    bool InterpolateFromDeltas(TVarGlyphInstance& aInstance, const TVarTuple& aLocation, bool aAllowExtrapolation) const;
    // The same written into a layer of the glyph at the layer's location: the default
    // master layer's outline and metrics, moved. False (empty outline, the default
    // master layer's metrics) when an incompatible header acts there or the layer
    // cannot hold the instance.
    bool InterpolateFromDeltas(TGlyphLayerNew& aLayer, bool aAllowExtrapolation) const;
    // A layer for the master, filled from the deltas, when the glyph has none; an
    // existing layer is left alone. Nothing without a layer stack.
    void GenerateLayer(TFontMaster* aMaster);
    void TestInterpolator(const TVariationAxes* aVariationAxes) const { (void)aVariationAxes; }
    // The largest difference between header aIndex1's deltas and aScalar times aIndex2's.
    double MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const override;
    void ChooseSharedPointNumbers(TPackedPointNumbers& aPointNumbers);

    const TVarGlyphOutline* Outline() const { return fOutline; }
    TGlyphLayers* Layers() const { return fLayers; }

private:
    const TVarGlyphOutline* fOutline;
    TGlyphLayers* fLayers;  // not owned
};

// The candidate point-number sets of one glyph's headers, for sharing one of them.
struct TPackedMatch {
    TTupleVariationHeader* TupleVariationHeader = nullptr;
    const TPackedPointNumbers* PackedPointNumbers = nullptr;
    int32_t DeltaDataSize = 0;
};

class TPackedSet {
public:
    void AddMatch(TTupleVariationHeader* aHeader, const TPackedPointNumbers* aPoints, int32_t aDeltaDataSize)
    {
        fMatches.push_back({aHeader, aPoints, aDeltaDataSize});
    }
    int32_t CalcSavings() const;
    // No matches, the room for them kept.
    void Clear() { fMatches.clear(); }
    const std::vector<TPackedMatch>& Matches() const { return fMatches; }
    const TPackedPointNumbers& Points() const { return *fMatches.front().PackedPointNumbers; }

private:
    std::vector<TPackedMatch> fMatches;
};

class TPackedOptimizer {
public:
    void AddItem(TTupleVariationHeader& aHeader);
    // The set with the largest savings (0 or more) among those with two matches or more.
    const TPackedSet* CalcCandidate() const;
    TPackedSet* FindSet(const TPackedPointNumbers& aPointNumbers);
    // No sets; the sets made so far stay for the next glyph, so that an optimizer used
    // for glyph after glyph allocates only for more sets than it held before.
    void Clear() { fUsed = 0; }

private:
    std::vector<std::unique_ptr<TPackedSet>> fSets;
    size_t fUsed = 0;  // the sets in use: the first fUsed of fSets
};

// The tuple variations of every glyph of a font, as a gvar table holds them.
class TGlyphVariations : public TObjectList<TTupleVariationHeaders> {
public:
    // Reads a gvar table over the glyphs' default outlines. EReadError when the
    // table's header, offsets or shared tuples do not fit its bytes or its axis
    // count differs; a glyph whose data is damaged loses its variations with a
    // warning, the others load. aLayers, when given, holds per glyph its layer stack
    // (or nullptr), whose default master layer holds the glyph's default outline: the
    // glyph's headers are then bound to it and GenerateLayer builds its master layers.
    void LoadFromTable(const uint8_t* aData, int64_t aSize, const std::vector<const TVarGlyphOutline*>& aOutlines,
                       int32_t aAxisCount, const std::vector<TGlyphLayers*>& aLayers = {});
    // The gvar table of these glyphs.
    QByteArray SaveToTable(int32_t aAxisCount);

    const TVarTuples& SharedTuples() const { return fSharedTuples; }
    const QStringList& Warnings() const { return fWarnings; }

private:
    TVarTuples fSharedTuples;
    QStringList fWarnings;
};

} // namespace vellumite
