/*
 * Derives left and right side bearings for characters from the optical distances between rastered
 * pairs of glyphs. A pass over two character lists asks KernValueOfChars for each pair, which
 * comes from the pair cache, from a job that threads measured ahead, or from measuring on the
 * spot; the mean distance of a character less the average bearing of its partners becomes its own
 * bearing. RunOpticalSideBearingPasses chains such passes, and later ones use averages of what
 * earlier ones stored in the list, so their order matters. The rasters and pairs are cached in
 * TOpticalMetrics until cleared, and a change of a measuring setting drops the pairs.
 * TOpticalMetricsThread runs the chain with progress and cancelling; ApplyCharMetrics is a
 * separate step that writes the finished list into the font.
 */
#include "font/optical_side_bearings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "font/font_container.h"
#include "font/font_figures.h"
#include "fontdata/character_selection.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "platform/numeric.h"
#include "platform/parallel_for.h"

namespace vellumite {

namespace {

// Packs an ordered pair into one key, the left glyph in the high half, so (3, 5) and (5, 3)
// differ. The casts through uint32_t keep a negative right index from spreading its sign bits over
// the left one: (1, -1) gives 0x00000001FFFFFFFF.
uint64_t PairKey(int32_t aLeft, int32_t aRight)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(aLeft)) << 32) | static_cast<uint32_t>(aRight);
}

// A glyph without code points gives -1, which callers must filter out before using the result as a
// character.
int32_t FirstCodePoint(const TGlyphContainer& aGlyph)
{
    return aGlyph.CodePointList().Count() > 0 ? aGlyph.CodePointList().Items(0) : -1;
}

// Integer division of a 64-bit sum, truncating toward zero, kept in 32 bits.
int32_t IntegerMean(int64_t aSum, int64_t aCount)
{
    // The division needs a count above zero; callers test for an empty set first.
    return SaturatedFigure(aSum / aCount);
}

// The mean of aValues, taken again without the values 2 standard deviations or more
// away from it when any remain. TNumber int64_t divides toward zero, double exactly.
template <typename TNumber>
TNumber MeanWithoutOutliers(const std::vector<int32_t>& aValues)
{
    // aValues must not be empty, since the count divides. With nine values of 10 and one of 110
    // the mean is 20 and sigma is 30; 110 lies 90 away, beyond the limit of 60, so it is dropped
    // and the second mean is 10.
    const auto count = static_cast<int64_t>(aValues.size());
    TNumber sum = 0;
    for (const int32_t v : aValues) sum += v;
    TNumber mean = sum / static_cast<TNumber>(count);
    if (count < 2) return mean;
    double squares = 0;
    for (const int32_t v : aValues) squares += (static_cast<double>(v) - mean) * (static_cast<double>(v) - mean);
    const double sigma = std::sqrt(squares / static_cast<double>(count));
    TNumber kept = 0;
    int64_t keptCount = 0;
    for (const int32_t v : aValues)
        if (std::fabs(static_cast<double>(mean) - v) < 2 * sigma) {
            kept += v;
            ++keptCount;
        }
    // When all values are equal sigma is 0 and the strict comparison keeps none of them; the first
    // mean then stands, which is already right.
    if (keptCount > 0) mean = kept / static_cast<TNumber>(keptCount);
    return mean;
}

// The integer mean of one stored bearing of the listed characters that have an entry.
int32_t AverageBearing(const TCharMetricsObjectList& aList, const TCharList& aChars, int32_t TCharMetrics::*aBearing)
{
    // An entry counts as soon as it exists, even if only its other bearing has been set so far.
    // The passes must therefore have stored this bearing before its average is asked for. Without
    // any entry the average is 0.
    int64_t sum = 0, count = 0;
    for (int32_t i = 0; i < aChars.Count(); ++i)
        if (const TCharMetrics* m = aList.CharMetricsByCodePoint(aChars[i])) {
            sum += m->*aBearing;
            ++count;
        }
    return count > 0 ? IntegerMean(sum, count) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Lists

TKernPair* TKerningPairObjectList::Add(std::unique_ptr<TKernPair> aPair)
{
    // The plain pointer is taken before the move empties aPair, which must not be null. The list
    // owns the pair, and try_emplace keeps the first one for a glyph pair, so Find goes on
    // returning the oldest when a duplicate is added.
    TKernPair* pair = aPair.get();
    fItems.push_back(std::move(aPair));
    fFirstByGlyphs.try_emplace(PairKey(pair->GlyphIndexLeft, pair->GlyphIndexRight), pair);
    return pair;
}

void TKerningPairObjectList::Clear()
{
    // The index holds plain pointers to the pairs that fItems owns, so the two are emptied
    // together; pointers handed out by Add or Find end here too.
    fFirstByGlyphs.clear();
    fItems.clear();
}

// Looks up by glyph indexes, not code points, and in this order only: the reversed pair is a
// separate entry. Null means the pair has not been stored yet.
TKernPair* TKerningPairObjectList::Find(int32_t aGlyphIndexLeft, int32_t aGlyphIndexRight) const
{
    const auto it = fFirstByGlyphs.find(PairKey(aGlyphIndexLeft, aGlyphIndexRight));
    return it == fFirstByGlyphs.end() ? nullptr : it->second;
}

TCharMetrics* TCharMetricsObjectList::CharMetricsByCodePoint(int32_t aCodePoint) const
{
    for (const auto& item : fItems)
        if (item->CodePoint == aCodePoint) return item.get();
    return nullptr;
}

// Finds the entry of aCodePoint by a linear search or appends one, so a code point gets a single
// entry through this path. SetLSB and SetRSB both come through here, which lets separate passes
// fill the two sides of the same entry.
TCharMetrics* TCharMetricsObjectList::Force(int32_t aCodePoint)
{
    if (TCharMetrics* item = CharMetricsByCodePoint(aCodePoint)) return item;
    auto item = std::make_unique<TCharMetrics>();
    item->CodePoint = aCodePoint;
    fItems.push_back(std::move(item));
    return fItems.back().get();
}

void TCharMetricsObjectList::SetLSB(int32_t aCodePoint, int32_t aValue) { Force(aCodePoint)->lsb = aValue; }

void TCharMetricsObjectList::SetRSB(int32_t aCodePoint, int32_t aValue) { Force(aCodePoint)->rsb = aValue; }

void TCharList::NewRange(int32_t aStart, int32_t aEnd)
{
    Clear();
    AddRange(aStart, aEnd);
}

void TCharList::AddRange(int32_t aStart, int32_t aEnd)
{
    // The 64-bit counter lets a range end at the largest int32_t without overflowing. A start
    // above the end adds nothing.
    for (int64_t c = aStart; c <= aEnd; ++c) Add(static_cast<int32_t>(c));
}

// ---------------------------------------------------------------------------
// Pairs measured ahead

struct TOpticalMetrics::TJobAhead {
    // Both rasters are borrowed from fCharacterRasterObjectList and may be null when none could be
    // built; the job is then not measured and Metrics keeps its defaults.
    const TCharacterRaster* Left;
    const TCharacterRaster* Right;
    TPairMetrics Metrics;
};

struct TOpticalMetrics::TPairsAhead {
    // Set by the first attempt of a pass even if no threads start, so that the lists are walked
    // for jobs only once.
    bool Started = false;
    std::vector<TJobAhead> Jobs;
    // The job of every pair by its glyphs.
    std::unordered_map<uint64_t, int32_t> Index;
    // Declared last: its threads stop before the jobs go.
    std::unique_ptr<TWorkAhead> Work;
};

// Bounds the life of the pairs measured ahead to one pass. The constructor sets up an empty table,
// so the next pair asked for triggers MeasureAhead, and the destructor stops the threads on every
// way out, a cancelled pass included. Scopes must not be nested: an inner one would replace the
// table of the outer one and leave it without any at its end.
class TOpticalMetrics::TPassScope {
public:
    explicit TPassScope(TOpticalMetrics& aMetrics) : fMetrics(aMetrics)
    {
        fMetrics.fPairsAhead = std::make_unique<TPairsAhead>();
    }
    ~TPassScope() { fMetrics.fPairsAhead.reset(); }
    TPassScope(const TPassScope&) = delete;
    TPassScope& operator=(const TPassScope&) = delete;

private:
    TOpticalMetrics& fMetrics;
};

// ---------------------------------------------------------------------------
// Settings

TOpticalMetrics::TOpticalMetrics(TFontContainer* aFontContainer, TBaseLayer* aLayer)
    : fFontContainer(aFontContainer), fLayerInstance(std::make_unique<TBaseLayerInstance>()),
      fThreads(MachineThreadCount())
{
    // SetRasterHeight reads fFontContainer, which the initializer list has already set.
    fLayerInstance->SetLayer(aLayer);
    SetRasterHeight(kRasterHeight);
}

// Defined here, where TPairsAhead is complete, because destroying the unique_ptr to it needs the
// full type.
TOpticalMetrics::~TOpticalMetrics() = default;

void TOpticalMetrics::SetRasterHeight(int32_t aValue)
{
    (void)aValue;
    fBitmapHeight = kRasterHeight;
    const int32_t upem = fFontContainer ? fFontContainer->UnitsPerEm() : 0;
    // Scales one em to half the bitmap height, which leaves room for ink beyond it: a height of
    // 400 and 1000 units per em would give 0.2. Without a font or a usable em size the factor is 0
    // instead of a division by zero. The factor is not refreshed when the font's em size changes
    // later; this must be called again.
    fScaleFactor = upem > 0 ? 0.5 * fBitmapHeight / upem : 0;
}

void TOpticalMetrics::SetUpemPerc(double aValue)
{
    // Clamped before the comparison, so asking for 0.8 while 0.5 is in force changes nothing and
    // keeps the cached pairs. A real change drops them, since their values were measured with the
    // old setting; the rasters do not depend on it and stay.
    const double value = std::clamp(aValue, 0.05, 0.5);
    if (value == fUpemPerc) return;
    fUpemPerc = value;
    ClearPairs();
}

void TOpticalMetrics::SetMarginPerc(double aValue)
{
    // Has a lower bound only; as in SetUpemPerc, the bounded value is what gets compared.
    const double value = std::max(aValue, 0.03);
    if (value == fMarginPerc) return;
    fMarginPerc = value;
    ClearPairs();
}

void TOpticalMetrics::SetFaultFactor1(double aValue)
{
    // Taken as given, without limits. The cached distances were computed with the old factor,
    // hence the clearing below.
    if (aValue == fFaultFactor1) return;
    fFaultFactor1 = aValue;
    ClearPairs();
}

void TOpticalMetrics::SetFaultFactor2(double aValue)
{
    if (aValue == fFaultFactor2) return;
    fFaultFactor2 = aValue;
    ClearPairs();
}

// ---------------------------------------------------------------------------
// Rasters and pairs

void TOpticalMetrics::ClearPairs()
{
    // The pair threads stop before what they read goes.
    fPairsAhead.reset();
    // Frees the pairs, so a TKernPair pointer kept from KernValueOfChars dangles after this, and
    // so after any setter that changes its value.
    fKerningPairs.Clear();
}

void TOpticalMetrics::Clear()
{
    // Goes first because pair threads may still be reading the rasters; only once they have
    // stopped can the lookup and then the rasters themselves be released.
    ClearPairs();
    fRasterByGlyph.clear();
    fCharacterRasterObjectList.clear();
}

// Null when the glyph has not been rastered since the last Clear; this never builds one.
TCharacterRaster* TOpticalMetrics::RasterOfGlyph(int32_t aGlyphIndex) const
{
    const auto it = fRasterByGlyph.find(aGlyphIndex);
    return it == fRasterByGlyph.end() ? nullptr : it->second;
}

// Rasters a glyph once and keeps it until Clear, so later changes to the outline or the layer are
// not seen before then. An index of -1 or a missing font builds nothing, and RasterOfGlyph then
// returns null.
void TOpticalMetrics::BuildChar(int32_t aGlyphIndex)
{
    if (aGlyphIndex == -1 || RasterOfGlyph(aGlyphIndex) || !fFontContainer) return;
    auto raster = std::make_unique<TCharacterRaster>(aGlyphIndex, fFontContainer->UnitsPerEm());
    // fBitmap is shared by all builds, so rasters are made one after another on the calling thread
    // and not by the pair threads.
    raster->PrepareOutline(*fFontContainer, Layer(), fBitmap, fBitmapHeight, fScaleFactor);
    // The map only borrows the raster; the list below owns it, and Clear empties both.
    fRasterByGlyph[aGlyphIndex] = raster.get();
    fCharacterRasterObjectList.push_back(std::move(raster));
}

// Finds the glyph whose raster stands for aCodePoint on the given side of a pair. This can be the
// base glyph of a composite: if an accented letter takes its right metrics from its base, it is
// measured as that base when it stands on the left, and so shares the base's cached pairs.
int32_t TOpticalMetrics::MeasuredGlyphIndex(int32_t aCodePoint, TSide aSide, bool& aNone)
{
    // Starts as true and is cleared only at the end, so each early return reports that there is
    // nothing to measure.
    aNone = true;
    TGlyphContainer* glyph = nullptr;
    if (!fFontContainer || !fFontContainer->GlyphByCodepoint(aCodePoint, glyph) || !glyph) return -1;
    if (fUseBaseGlyphMetrics) {
        TGlyphLayerAt at(*glyph, Layer());
        if (!at.Layer()) return -1;
        const TOutlineMetrics& metrics = at.Layer()->Metrics();
        // The side that faces the partner decides: the right side of the left glyph.
        const bool useBase = aSide == TSide::Left ? metrics.UseBaseRight() : metrics.UseBaseLeft();
        // Only the first component is considered, and only one level deep. If it is not a glyph of
        // its own, the composite itself is measured.
        TOutlineComponents& components = at.Outline()->Elements().OutlineComponents();
        if (useBase && components.Count() > 0)
            if (auto* base = dynamic_cast<TGlyphContainer*>(components[0]->fGlyph)) glyph = base;
    }
    aNone = false;
    return glyph->GlyphIndex();
}

// Null means that one of the characters has no glyph or layer here, which differs from a pair
// whose Found is false: that one was looked at but gave no distance. Callers have to test both.
TKernPair* TOpticalMetrics::KernValueOfChars(int32_t aUnicodeValue1, int32_t aUnicodeValue2)
{
    bool none = false;
    const int32_t left = MeasuredGlyphIndex(aUnicodeValue1, TSide::Left, none);
    if (none) return nullptr;
    const int32_t right = MeasuredGlyphIndex(aUnicodeValue2, TSide::Right, none);
    if (none) return nullptr;
    return KernValueOfGlyphIndexes(left, right, aUnicodeValue1, aUnicodeValue2);
}

TKernPair* TOpticalMetrics::KernValueOfGlyphIndexes(int32_t aGlyphIndex1, int32_t aGlyphIndex2,
                                                    int32_t aUnicodeValue1, int32_t aUnicodeValue2)
{
    // The key is the glyphs alone, so a cached pair carries the code points of whichever
    // characters asked first, not always those passed now.
    if (TKernPair* cached = fKerningPairs.Find(aGlyphIndex1, aGlyphIndex2)) return cached;
    if (fPairsAhead && fPairsAhead->Work) {
        const auto ahead = fPairsAhead->Index.find(PairKey(aGlyphIndex1, aGlyphIndex2));
        if (ahead != fPairsAhead->Index.end()) {
            // The wait has to come before Metrics is read, since a thread may still be writing
            // that job. The result then enters the cache like any other, and a later request does
            // not reach the job again.
            fPairsAhead->Work->Wait(ahead->second);
            return AddPair(aGlyphIndex1, aGlyphIndex2, aUnicodeValue1, aUnicodeValue2,
                           fPairsAhead->Jobs[static_cast<size_t>(ahead->second)].Metrics);
        }
    }
    BuildChar(aGlyphIndex1);
    BuildChar(aGlyphIndex2);
    TCharacterRaster* left = RasterOfGlyph(aGlyphIndex1);
    TCharacterRaster* right = RasterOfGlyph(aGlyphIndex2);
    // If a raster is missing, the default metrics are stored as the pair, so the same glyphs are
    // not tried again until the pairs are cleared.
    TPairMetrics metrics;
    // While pair threads read the rasters, a pair of none of their jobs is measured on
    // copies too.
    if (left && right)
        metrics = fPairsAhead && fPairsAhead->Work
                      ? left->CalculateOpticalDistanceApart(*right, fScaleFactor, fFaultFactor1)
                      : left->CalculateOpticalDistance(*right, fScaleFactor, fUpemPerc, fMarginPerc, fFaultFactor1,
                                                       fFaultFactor2);
    return AddPair(aGlyphIndex1, aGlyphIndex2, aUnicodeValue1, aUnicodeValue2, metrics);
}

// Adds without looking for an existing pair; KernValueOfGlyphIndexes has already searched the
// cache. Value is meant to be read only when Found is true, as the users in this file do.
TKernPair* TOpticalMetrics::AddPair(int32_t aGlyphIndex1, int32_t aGlyphIndex2, int32_t aUnicodeValue1,
                                    int32_t aUnicodeValue2, const TPairMetrics& aMetrics)
{
    auto pair = std::make_unique<TKernPair>();
    pair->CodePointLeft = aUnicodeValue1;
    pair->CodePointRight = aUnicodeValue2;
    pair->GlyphIndexLeft = aGlyphIndex1;
    pair->GlyphIndexRight = aGlyphIndex2;
    pair->Found = aMetrics.Found;
    pair->Value = aMetrics.KernValue;
    return fKerningPairs.Add(std::move(pair));
}

// Gathers the pairs the running pass will still ask for, from aIndex on and in the same order as
// CollectDistances, and lets threads measure them while the pass consumes the results. It needs an
// open TPassScope. With one thread, nothing is gathered and pairs are measured when asked for.
void TOpticalMetrics::MeasureAhead(const TCharList& aOuter, int32_t aIndex, const TCharList& aInner,
                                   bool aOuterIsRight)
{
    TPairsAhead& ahead = *fPairsAhead;
    ahead.Started = true;
    if (fThreads <= 1) return;
    for (int32_t i = aIndex; i < aOuter.Count(); ++i)
        for (int32_t j = 0; j < aInner.Count(); ++j) {
            const int32_t c1 = aOuterIsRight ? aInner[j] : aOuter[i];
            const int32_t c2 = aOuterIsRight ? aOuter[i] : aInner[j];
            bool none = false;
            const int32_t left = MeasuredGlyphIndex(c1, TSide::Left, none);
            if (none) continue;
            const int32_t right = MeasuredGlyphIndex(c2, TSide::Right, none);
            if (none) continue;
            if (fKerningPairs.Find(left, right)) continue;
            // The job number is the size of Jobs before the push below, so each new key must be
            // followed by exactly one push. Several characters may lead to the same two glyphs;
            // the repeats are skipped here.
            if (!ahead.Index.try_emplace(PairKey(left, right), static_cast<int32_t>(ahead.Jobs.size())).second)
                continue;
            // All rasters are built here, before any thread starts, so the threads have only
            // finished ones to read.
            BuildChar(left);
            BuildChar(right);
            ahead.Jobs.push_back({RasterOfGlyph(left), RasterOfGlyph(right), {}});
        }
    // A single pair gains nothing from threads. Work stays null, which sends
    // KernValueOfGlyphIndexes down the direct path.
    if (ahead.Jobs.size() < 2) {
        ahead.Index.clear();
        ahead.Jobs.clear();
        return;
    }
    // The threads read the rasters, which stay as they are until the pass ends, and
    // each writes its own job.
    ahead.Work = std::make_unique<TWorkAhead>(
        static_cast<int32_t>(ahead.Jobs.size()), fThreads,
        [&jobs = ahead.Jobs, scale = fScaleFactor, fault = fFaultFactor1](int32_t k) {
            // Jobs is captured by reference and no longer grows once the threads run, so this
            // reference holds. The scale and the fault factor were copied, which keeps the threads
            // off the members.
            TJobAhead& job = jobs[static_cast<size_t>(k)];
            if (job.Left && job.Right) job.Metrics = job.Left->CalculateOpticalDistanceApart(*job.Right, scale, fault);
        });
}

// Left means that the glyphs stand on the left of a pair, so it is their right sides that are
// compared.
bool TOpticalMetrics::IsSimilarGlyphLeft(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                                         bool aRequireSameBearings)
{
    return IsSimilarGlyph(aGlyph1, aGlyph2, aChars, aRequireSameBearings, TSide::Left);
}

bool TOpticalMetrics::IsSimilarGlyphRight(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2,
                                          const TCharList& aChars, bool aRequireSameBearings)
{
    return IsSimilarGlyph(aGlyph1, aGlyph2, aChars, aRequireSameBearings, TSide::Right);
}

// Two glyphs are similar when their distances to the characters of aChars differ by a nearly
// constant, small amount. With TSide::Left they are measured as the left partner, and the optional
// bearing test compares their right bearings. The glyphs are represented by their first code
// points in the measuring.
bool TOpticalMetrics::IsSimilarGlyph(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                                     bool aRequireSameBearings, TSide aSide)
{
    if (!aGlyph1 || !aGlyph2 || !fFontContainer) return false;
    {
        TGlyphLayerAt at1(*aGlyph1, Layer());
        TGlyphLayerAt at2(*aGlyph2, Layer());
        if (!at1.Layer() || !at2.Layer()) return false;
        if (aRequireSameBearings) {
            const TOutlineMetrics& m1 = at1.Layer()->Metrics();
            const TOutlineMetrics& m2 = at2.Layer()->Metrics();
            const bool same = aSide == TSide::Left ? m1.IntValueRSB() == m2.IntValueRSB()
                                                   : m1.IntValueLSB() == m2.IntValueLSB();
            if (!same) return false;
        }
    }
    // Glyphs without a code point or without character data are never similar.
    const int32_t c1 = FirstCodePoint(*aGlyph1);
    const int32_t c2 = FirstCodePoint(*aGlyph2);
    // The general categories must agree too, so a capital is not similar to a small letter however
    // alike the shapes are.
    if (c1 < 0 || c2 < 0 || !GlobalUnicodeNames) return false;
    const TUnicodeMapping* u1 = GlobalUnicodeNames->GetUnicodeCodePointInfo(c1);
    const TUnicodeMapping* u2 = GlobalUnicodeNames->GetUnicodeCodePointInfo(c2);
    if (!u1 || !u2 || u1->GeneralCategory != u2->GeneralCategory) return false;

    const int32_t upem = fFontContainer->UnitsPerEm();
    std::vector<int64_t> differences;
    for (int32_t i = 0; i < aChars.Count(); ++i) {
        const int32_t c = aChars[i];
        const TKernPair* p1 = aSide == TSide::Left ? KernValueOfChars(c1, c) : KernValueOfChars(c, c1);
        const TKernPair* p2 = aSide == TSide::Left ? KernValueOfChars(c2, c) : KernValueOfChars(c, c2);
        // Characters that give no distance with one of the two glyphs are left out; if none
        // remains, the answer is false.
        if (!p1 || !p2 || !p1->Found || !p2->Found) continue;
        const int64_t difference = static_cast<int64_t>(p1->Value) - p2->Value;
        // One difference above 2.5 percent of the em, 25 units at 1000, settles it at once and
        // saves the remaining pairs.
        if (std::fabs(static_cast<double>(difference)) > 0.025 * upem) return false;
        differences.push_back(difference);
    }
    if (differences.empty()) return false;
    int64_t sum = 0;
    for (const int64_t d : differences) sum += d;
    const int64_t m = sum / static_cast<int64_t>(differences.size());
    double squares = 0;
    for (const int64_t d : differences) squares += static_cast<double>(d - m) * static_cast<double>(d - m);
    // The spread around the mean must stay below 1 percent of the em. At 1000 units, differences
    // of 20, 20 and 20 pass with a deviation of 0, while 15 and -15 fail with 15, although each is
    // within the limit of 25.
    return std::sqrt(squares / static_cast<double>(differences.size())) < 0.01 * upem;
}

// ---------------------------------------------------------------------------
// Side bearings

bool TOpticalMetrics::CheckTerminated()
{
    // Without an event the run is never cancelled.
    bool terminate = false;
    if (fCheckTerminatedEvent) fCheckTerminatedEvent(this, terminate);
    return terminate;
}

void TOpticalMetrics::DoProgress(const QString& aAction, double aProgress)
{
    if (fProgressEvent) fProgressEvent(this, aAction, aProgress);
}

// Appends the distances of one outer character to aValues without clearing it, so a caller can
// gather one character or a whole list. False means cancelled; aValues is then incomplete and the
// callers here discard it.
bool TOpticalMetrics::CollectDistances(const TCharList& aOuter, int32_t aIndex, const TCharList& aInner,
                                       bool aOuterIsRight, const QString& aAction, double aProgressStart,
                                       double aProgressEnd, std::vector<int32_t>& aValues)
{
    const int32_t outer = aOuter[aIndex];
    const double total = static_cast<double>(aInner.Count()) * aOuter.Count();
    const QString action = aAction + CodepointToDisplayText(outer, false);
    for (int32_t j = 0; j < aInner.Count(); ++j) {
        const double done = static_cast<double>(aInner.Count()) * aIndex + j;
        // Progress follows the pair's place in the whole pass: with 26 by 26 letters and the span
        // 0 to 15, the first pair of the fourteenth letter is 338 of 676, thus 7.5. An empty inner
        // list never gets here, so total is not 0.
        DoProgress(action, aProgressStart + (aProgressEnd - aProgressStart) * done / total);
        if (CheckTerminated()) return false;
        // Comes after the cancel check, so a run that is already cancelled starts no threads.
        if (fPairsAhead && !fPairsAhead->Started) MeasureAhead(aOuter, aIndex, aInner, aOuterIsRight);
        const TKernPair* pair =
            aOuterIsRight ? KernValueOfChars(aInner[j], outer) : KernValueOfChars(outer, aInner[j]);
        if (pair && pair->Found) aValues.push_back(pair->Value);
    }
    return true;
}

int32_t TOpticalMetrics::CalcAvgRSBByKernMetrics(TCharMetricsObjectList& aCharMetricsList,
                                                 const TCharList& aCharsLeft, const TCharList& aCharsRight,
                                                 double aProgressStart, double aProgressEnd)
{
    (void)aCharMetricsList;
    const TPassScope pass(*this);
    std::vector<int32_t> values;
    for (int32_t i = 0; i < aCharsLeft.Count(); ++i)
        if (!CollectDistances(aCharsLeft, i, aCharsRight, false, QStringLiteral("Analyzing character: "),
                              aProgressStart, aProgressEnd, values))
            return 0;
    if (values.empty()) return 0;
    int64_t sum = 0;
    for (const int32_t v : values) sum += v;
    // The distance between two glyphs is the right bearing of one plus the left bearing of the
    // other, and halving the mean splits it evenly as a first estimate. Distances of 100, 125 and
    // 136 have the truncated mean 120 and give 60. An empty or cancelled pass gives 0.
    return IntegerMean(sum, static_cast<int64_t>(values.size())) / 2;
}

void TOpticalMetrics::CalcBearings(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                   const TCharList& aCharsRight, int32_t aAverage, double aProgressStart,
                                   double aProgressEnd, bool aLeftBearings, bool aReal)
{
    // Left bearings belong to the right characters, right bearings to the left ones.
    const TCharList& outer = aLeftBearings ? aCharsRight : aCharsLeft;
    // The character whose bearing is sought is in the outer list and meets all inner ones, on its
    // right side or its left.
    const TCharList& inner = aLeftBearings ? aCharsLeft : aCharsRight;
    const TPassScope pass(*this);
    for (int32_t i = 0; i < outer.Count(); ++i) {
        std::vector<int32_t> values;
        if (!CollectDistances(outer, i, inner, aLeftBearings, QStringLiteral("Processing character: "),
                              aProgressStart, aProgressEnd, values))
            return;
        // A character without any distance gets no new value, and no entry if it had none. On
        // cancelling, the bearings already stored stay in the list.
        if (values.empty()) continue;
        // For 10, 11 and 11 the double mean of 10.67 rounds to 11, while the integer mean
        // truncates to 10.
        const int32_t mean = aReal ? RoundedFigure(MeanWithoutOutliers<double>(values))
                                   : SaturatedFigure(MeanWithoutOutliers<int64_t>(values));
        // What the partners contribute on average is taken off: a mean distance of 130 against an
        // average of 60 leaves a bearing of 70. The result may be negative.
        const int32_t bearing = SaturatedFigure(static_cast<int64_t>(mean) - aAverage);
        if (aLeftBearings)
            aCharMetricsList.SetLSB(outer[i], bearing);
        else
            aCharMetricsList.SetRSB(outer[i], bearing);
    }
}

// Sets the left bearings of aCharsRight; aAvgRSB is the share of the distance ascribed to the
// characters on the left.
void TOpticalMetrics::CalcLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                              const TCharList& aCharsRight, int32_t aAvgRSB, double aProgressStart,
                              double aProgressEnd)
{
    CalcBearings(aCharMetricsList, aCharsLeft, aCharsRight, aAvgRSB, aProgressStart, aProgressEnd, true, false);
}

// Differs from CalcLSB only in taking the mean in double and rounding it.
void TOpticalMetrics::CalcFreqLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                  const TCharList& aCharsRight, int32_t aAvgRSB, double aProgressStart,
                                  double aProgressEnd)
{
    CalcBearings(aCharMetricsList, aCharsLeft, aCharsRight, aAvgRSB, aProgressStart, aProgressEnd, true, true);
}

// The mirror of CalcLSB: sets the right bearings of aCharsLeft, with aAvgLSB as the share of the
// characters on the right.
void TOpticalMetrics::CalcRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                              const TCharList& aCharsRight, int32_t aAvgLSB, double aProgressStart,
                              double aProgressEnd)
{
    CalcBearings(aCharMetricsList, aCharsLeft, aCharsRight, aAvgLSB, aProgressStart, aProgressEnd, false, false);
}

void TOpticalMetrics::CalcFreqRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                  const TCharList& aCharsRight, int32_t aAvgLSB, double aProgressStart,
                                  double aProgressEnd)
{
    CalcBearings(aCharMetricsList, aCharsLeft, aCharsRight, aAvgLSB, aProgressStart, aProgressEnd, false, true);
}

// Reads stored values and measures nothing, so the left bearings of these characters must have
// been calculated before; otherwise 0 or a stale average comes back.
int32_t TOpticalMetrics::CalcAvgLSB(const TCharMetricsObjectList& aCharMetricsList,
                                    const TCharList& aCharsRight) const
{
    return AverageBearing(aCharMetricsList, aCharsRight, &TCharMetrics::lsb);
}

int32_t TOpticalMetrics::CalcAvgRSB(const TCharMetricsObjectList& aCharMetricsList,
                                    const TCharList& aCharsLeft) const
{
    return AverageBearing(aCharMetricsList, aCharsLeft, &TCharMetrics::rsb);
}

// Averages the advance widths the font has now at the current layer, not those that the new
// bearings would give. Characters without a glyph or layer do not count.
int32_t TOpticalMetrics::CalcAvgWidth(const TCharList& aChars)
{
    int64_t sum = 0, count = 0;
    for (int32_t i = 0; i < aChars.Count(); ++i) {
        TGlyphContainer* glyph = nullptr;
        if (!fFontContainer || !fFontContainer->GlyphByCodepoint(aChars[i], glyph) || !glyph) continue;
        TGlyphLayerAt at(*glyph, Layer());
        if (!at.Layer()) continue;
        sum += at.Layer()->Metrics().IntValueAW();
        ++count;
    }
    return count > 0 ? IntegerMean(sum, count) : 0;
}

// Gives the digits one common advance by changing the bearings of their entries. It needs both
// bearings of each digit, so it has to follow the two figure passes. Digits without an entry, a
// glyph or a layer are left out.
void TOpticalMetrics::CalculateTabularFigures(TCharMetricsObjectList& aCharMetricsList)
{
    struct TFigure {
        TCharMetrics* Entry;
        int32_t InkWidth;
    };
    std::vector<TFigure> figures;
    for (int32_t c = '0'; c <= '9'; ++c) {
        TCharMetrics* entry = aCharMetricsList.CharMetricsByCodePoint(c);
        TGlyphContainer* glyph = nullptr;
        if (!entry || !fFontContainer || !fFontContainer->GlyphByCodepoint(c, glyph) || !glyph) continue;
        TGlyphLayerAt at(*glyph, Layer());
        if (!at.Layer()) continue;
        const TDoubleRect box = at.BoundingBoxInk();
        figures.push_back({entry, RoundedFigure(box.Right - box.Left)});
    }
    if (figures.empty()) return;
    int64_t sum = 0;
    int64_t widest = std::numeric_limits<int64_t>::min();
    for (const TFigure& f : figures) {
        const int64_t t = static_cast<int64_t>(f.InkWidth) + f.Entry->lsb + f.Entry->rsb;
        sum += t;
        widest = std::max(widest, t);
    }
    // The common advance is the mean, but at least 0.9 of the widest digit. Widths of 600 and 400
    // have the mean 500, which is not above 540, so 540 is used.
    int64_t advance = sum / static_cast<int64_t>(figures.size());
    if (!(static_cast<double>(advance) > 0.9 * static_cast<double>(widest)))
        advance = Round(0.9 * static_cast<double>(widest));
    for (const TFigure& f : figures) {
        // Half of the surplus goes to the left. At an advance of 540, ink 500 with bearings of 50
        // has -60 to share and gets 20 and 20; ink 300 with bearings of 50 has 140 and gets 120
        // and 120.
        const int64_t lsb = (advance - f.InkWidth - f.Entry->lsb - f.Entry->rsb) / 2 + f.Entry->lsb;
        f.Entry->lsb = SaturatedFigure(lsb);
        // The right side takes the exact remainder, so the truncated half of an odd surplus does
        // not alter the common advance.
        f.Entry->rsb = SaturatedFigure(advance - f.InkWidth - f.Entry->lsb);
    }
}

void TOpticalMetrics::CorrectSideBearings(TCharMetricsObjectList& aCharMetricsList)
{
    for (int32_t i = 0; i < aCharMetricsList.Count(); ++i) {
        TCharMetrics& m = *aCharMetricsList.Items(i);
        TGlyphContainer* glyph = nullptr;
        if (!fFontContainer || !fFontContainer->GlyphByCodepoint(m.CodePoint, glyph) || !glyph) continue;
        // Looks only at rasters the passes have already built. A glyph that was never rastered
        // itself, for instance because its base stood in for it on both sides, keeps its bearings.
        const TCharacterRaster* raster = RasterOfGlyph(glyph->GlyphIndex());
        if (!raster) continue;
        // Negative bearings may eat up to three quarters of the outline width. At a width of 400
        // the limit is 300: -200 and -150 together exceed it and both become 50, while -310 and 40
        // do not, but -310 alone does, so only the left one becomes 50.
        const double limit = 0.75 * raster->OutlineWidth();
        const int64_t lsb = m.lsb, rsb = m.rsb;
        if (-lsb - rsb > limit) {
            m.lsb = 50;
            m.rsb = 50;
        } else {
            if (lsb < 0 && -lsb > limit) m.lsb = 50;
            if (rsb < 0 && -rsb > limit) m.rsb = 50;
        }
        // Runs after the resets above, so it averages corrected values: bearings of 70 and 40 on a
        // nearly symmetric glyph both become 55.
        if (raster->Symmetric() > 0.9) {
            const int32_t both = SaturatedFigure((static_cast<int64_t>(m.lsb) + m.rsb) / 2);
            m.lsb = both;
            m.rsb = both;
        }
    }
}

// ---------------------------------------------------------------------------
// The programme

void ApplyCharMetrics(TFontContainer& aFont, const TCharMetricsObjectList& aCharMetricsList)
{
    for (int32_t i = 0; i < aCharMetricsList.Count(); ++i) {
        const TCharMetrics& item = *aCharMetricsList.Items(i);
        TGlyphContainer* glyph = nullptr;
        if (!aFont.GlyphByCodepoint(item.CodePoint, glyph) || !glyph) continue;
        // Only the default master is written; the other masters keep their bearings, and an entry
        // without a glyph is skipped.
        TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
        if (!layer) continue;
        // Expressions are dropped before the numbers go in, so that no old expression stands
        // beside the new bearings.
        layer->Metrics().ClearExpressions();
        layer->Metrics().InitSB(item.lsb, item.rsb);
    }
}

void RunOpticalSideBearingPasses(TOpticalMetrics& aMetrics, TCharMetricsObjectList& aList)
{
    TCharList lower, upper, figures, letters, symbols;
    lower.NewRange('a', 'z');
    upper.NewRange('A', 'Z');
    figures.NewRange('0', '9');
    letters.NewRange('a', 'z');
    letters.AddRange('A', 'Z');
    symbols.NewRange(33, 47);
    symbols.AddRange(58, 64);
    symbols.Add(169);
    symbols.Add(8364);

    TCharList asciiLetters, asciiUpper, asciiLower, latinUpper, latinLower;
    if (TFontContainer* font = aMetrics.FontContainer()) {
        const TTag latin("latn");
        for (int32_t g = 0; g < font->Count(); ++g) {
            const int32_t c = FirstCodePoint(*font->Items(g));
            // Leaves out glyphs without a code point, for which FirstCodePoint gives -1, and a
            // first code point of 0.
            if (c <= 0) continue;
            const bool isUpper = c >= 'A' && c <= 'Z';
            const bool isLower = c >= 'a' && c <= 'z';
            if (isUpper || isLower) {
                asciiLetters.Add(c);
                (isUpper ? asciiUpper : asciiLower).Add(c);
                continue;
            }
            // Without the Unicode tables the two Latin lists stay empty and the accented passes at
            // the end store nothing.
            if (!GlobalUnicodeScripts || !GlobalUnicodeNames) continue;
            if (GlobalUnicodeScripts->GetScript(c) != latin) continue;
            const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(c);
            if (!info) continue;
            if (info->GeneralCategory == gcUppercaseLetter) latinUpper.Add(c);
            if (info->GeneralCategory == gcLowercaseLetter) latinLower.Add(c);
        }
    }

    // Lowercase against lowercase.
    const int32_t d1 = aMetrics.CalcAvgRSBByKernMetrics(aList, lower, lower, 0, 15);
    // Each group is solved in this pattern: an even split of the mean distance stands in for the
    // unknown side, gives the first set of bearings, and the average of those replaces the guess
    // when the other side is calculated. Swapping the calls would average bearings that are not
    // stored yet.
    aMetrics.CalcFreqLSB(aList, lower, lower, d1, 15, 20);
    const int32_t a = aMetrics.CalcAvgLSB(aList, lower);
    aMetrics.CalcFreqRSB(aList, lower, lower, a, 20, 30);
    // Uppercase, its right side also against lowercase.
    const int32_t d2 = aMetrics.CalcAvgRSBByKernMetrics(aList, upper, upper, 30, 35);
    // Capitals are often followed by small letters, so these join the partners on the right. Here
    // the right side is solved first, and its average b then serves for the left.
    TCharList upperThenLower(upper);
    for (int32_t i = 0; i < lower.Count(); ++i) upperThenLower.Add(lower[i]);
    aMetrics.CalcRSB(aList, upper, upperThenLower, d2, 35, 45);
    const int32_t b = aMetrics.CalcAvgRSB(aList, upper);
    aMetrics.CalcLSB(aList, upper, upper, b, 45, 50);
    // Figures.
    if (aMetrics.Figures() != 2) {
        // A Figures() value of 2 leaves the digits out of the list altogether; 0 also evens out
        // their advances, which has to wait until both sides are known.
        const int32_t d3 = aMetrics.CalcAvgRSBByKernMetrics(aList, figures, figures, 50, 55);
        aMetrics.CalcLSB(aList, figures, figures, d3, 55, 60);
        const int32_t c = aMetrics.CalcAvgLSB(aList, figures);
        aMetrics.CalcRSB(aList, figures, figures, c, 60, 65);
        if (aMetrics.Figures() == 0) aMetrics.CalculateTabularFigures(aList);
    }
    // Punctuation and symbols between letters.
    const int32_t d4 = aMetrics.CalcAvgRSBByKernMetrics(aList, letters, symbols, 65, 70);
    aMetrics.CalcLSB(aList, letters, symbols, d4, 65, 70);
    // This average comes from the letter passes above, so the symbols are fitted to letters whose
    // bearings are already settled and are not changed here.
    const int32_t e = aMetrics.CalcAvgLSB(aList, letters);
    aMetrics.CalcRSB(aList, symbols, letters, e, 70, 75);
    // Accented capitals, then accented small letters.
    const int32_t f = aMetrics.CalcAvgRSB(aList, asciiUpper);
    // From here on the unaccented letters serve only as partners with known averages, and just the
    // Latin letters beyond A to Z receive bearings. Small ones get their right side against small
    // letters only.
    aMetrics.CalcLSB(aList, asciiUpper, latinUpper, f, 75, 80);
    const int32_t g = aMetrics.CalcAvgLSB(aList, asciiLetters);
    aMetrics.CalcRSB(aList, latinUpper, asciiLetters, g, 80, 85);
    const int32_t h = aMetrics.CalcAvgRSB(aList, asciiLetters);
    aMetrics.CalcLSB(aList, asciiLetters, latinLower, h, 85, 90);
    const int32_t i = aMetrics.CalcAvgLSB(aList, asciiLower);
    aMetrics.CalcRSB(aList, latinLower, asciiLower, i, 90, 100);

    // The correction works on the final bearings and so comes last. A cancelled run skips it and
    // leaves the list partly filled.
    if (!aMetrics.CheckTerminated()) aMetrics.CorrectSideBearings(aList);
}

TOpticalMetricsThread::TOpticalMetricsThread() : TProgressThreadEx(true) {}

TOpticalMetricsThread::~TOpticalMetricsThread()
{
    // The run uses this object's members: it ends before they go.
    Terminate();
    WaitFor();
}

void TOpticalMetricsThread::ExecuteByVellumite() { RunPasses(); }

void TOpticalMetricsThread::DoExecute() { RunPasses(); }

// Does nothing unless both OpticalMetrics and vCharMetricsList are set; both are used until the
// run ends and must outlive it. The list is not emptied first, so existing entries are updated.
void TOpticalMetricsThread::RunPasses()
{
    if (!OpticalMetrics || !vCharMetricsList) return;
    TOpticalMetrics& metrics = *OpticalMetrics;
    // Takes the scale afresh from the font's present em size; the Clear below then drops rasters
    // made at an earlier scale.
    metrics.SetRasterHeight(TOpticalMetrics::kRasterHeight);
    // The events point at this thread only while the programme runs.
    TProgressEvent oldProgress = metrics.ProgressEvent();
    TCheckTerminatedEvent oldCheck = metrics.CheckTerminatedEvent();
    metrics.SetProgressEvent([this](TObjectEx*, const QString& aAction, double aProgress) {
        UpdateProgress(aAction, static_cast<int32_t>(Round(aProgress)), false);
    });
    metrics.SetCheckTerminatedEvent([this](TObjectEx*, bool& aDoTerminate) { aDoTerminate = Terminated(); });
    // Its destructor puts the former events back on every way out, an exception included, so the
    // metrics object keeps no callback into a thread that may be gone. The references are to
    // locals declared before it, which therefore outlive it.
    struct TRestore {
        TOpticalMetrics& Metrics;
        TProgressEvent& Progress;
        TCheckTerminatedEvent& Check;
        ~TRestore()
        {
            Metrics.SetProgressEvent(std::move(Progress));
            Metrics.SetCheckTerminatedEvent(std::move(Check));
        }
    } restore{metrics, oldProgress, oldCheck};
    metrics.Clear();
    RunOpticalSideBearingPasses(metrics, *vCharMetricsList);
}

} // namespace vellumite
