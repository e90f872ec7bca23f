#pragma once
// Optical spacing of a font. TOpticalMetrics answers, for any two characters, at what
// distance between their ink boxes they look correctly spaced: each glyph is drawn
// once into a character raster, each pair of glyphs measured once and cached. From
// many pair distances it derives a left and a right side bearing per character by
// averaging over groups of partner characters. TOpticalMetricsThread runs the whole
// side-bearing programme over a font (lowercase, uppercase, figures, punctuation,
// accented letters, each group against partners already settled), on a progress
// thread or on the caller's thread; writing the bearings into the glyphs is the
// caller's part.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "designspace/layer_instance.h"
#include "fontdata/integer_list.h"
#include "font/character_rasters.h"
#include "foundation/progress_thread.h"
#include "platform/bitmap32.h"

namespace vellumite {

class TBaseLayer;
class TFontContainer;
class TGlyphContainer;

// The optical distance of two glyphs: Value in font units when Found.
class TKernPair {
public:
    virtual ~TKernPair() = default;
    bool Found = false;
    int32_t CodePointLeft = 0;
    int32_t CodePointRight = 0;
    int32_t GlyphIndexLeft = -1;
    int32_t GlyphIndexRight = -1;
    int32_t Value = 0;
};

// Owns its pairs, in insertion order.
class TKerningPairObjectList {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TKernPair* Items(int32_t aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
    TKernPair* Add(std::unique_ptr<TKernPair> aPair);
    void Clear();
    // The first pair of these glyphs, or nullptr.
    TKernPair* Find(int32_t aGlyphIndexLeft, int32_t aGlyphIndexRight) const;

private:
    std::vector<std::unique_ptr<TKernPair>> fItems;
    std::unordered_map<uint64_t, TKernPair*> fFirstByGlyphs;
};

// The side bearings found for one character, in font units.
class TCharMetrics {
public:
    virtual ~TCharMetrics() = default;
    int32_t CodePoint = 0;
    int32_t lsb = 0;
    int32_t rsb = 0;
};

// Owns its entries, in the order they were made.
class TCharMetricsObjectList {
public:
    virtual ~TCharMetricsObjectList() = default;
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TCharMetrics* Items(int32_t aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
    void Clear() { fItems.clear(); }
    // The first entry of the code point, or nullptr.
    TCharMetrics* CharMetricsByCodePoint(int32_t aCodePoint) const;
    // Each sets one bearing, making the entry with the other bearing 0 when missing.
    virtual void SetLSB(int32_t aCodePoint, int32_t aValue);
    virtual void SetRSB(int32_t aCodePoint, int32_t aValue);

private:
    TCharMetrics* Force(int32_t aCodePoint);
    std::vector<std::unique_ptr<TCharMetrics>> fItems;
};

// A list of code points.
class TCharList : public TIntegerList {
public:
    using TIntegerList::TIntegerList;
    // Clear, then AddRange.
    void NewRange(int32_t aStart, int32_t aEnd);
    // Appends aStart .. aEnd in order; nothing when aEnd < aStart.
    void AddRange(int32_t aStart, int32_t aEnd);
};

// (sender, what is being done, percentage as a real number)
using TProgressEvent = std::function<void(TObjectEx* aSender, const QString& aAction, double aProgress)>;
// (sender, set to true to stop)
using TCheckTerminatedEvent = std::function<void(TObjectEx* aSender, bool& aDoTerminate)>;

class TOpticalMetrics : public TObjectEx {
public:
    static constexpr int32_t kRasterHeight = 400;

    // Measures aFontContainer (not owned) at aLayer (held, or an interpolated copy owned).
    TOpticalMetrics(TFontContainer* aFontContainer, TBaseLayer* aLayer);
    ~TOpticalMetrics() override;
    TOpticalMetrics(const TOpticalMetrics&) = delete;
    TOpticalMetrics& operator=(const TOpticalMetrics&) = delete;

    TFontContainer* FontContainer() const { return fFontContainer; }
    TBaseLayer* Layer() const { return fLayerInstance->Layer(); }

    // --- settings ---
    int32_t RasterHeight() const { return fBitmapHeight; }
    // Whatever is given: the height becomes 400 and the scale 200 per em. Clears nothing.
    void SetRasterHeight(int32_t aValue);
    // Raster pixels per font unit.
    double ScaleFactor() const { return fScaleFactor; }
    double UpemPerc() const { return fUpemPerc; }
    // Kept within 0.05 .. 0.5; a change clears the pair cache.
    void SetUpemPerc(double aValue);
    double MarginPerc() const { return fMarginPerc; }
    // At least 0.03; a change clears the pair cache.
    void SetMarginPerc(double aValue);
    // The optical gap target in raster pixels; a change clears the pair cache.
    double FaultFactor1() const { return fFaultFactor1; }
    void SetFaultFactor1(double aValue);
    double FaultFactor2() const { return fFaultFactor2; }
    void SetFaultFactor2(double aValue);
    // 0 tabular figures, 1 proportional figures, 2 figures left alone.
    int32_t Figures() const { return fFigures; }
    void SetFigures(int32_t aValue) { fFigures = aValue; }
    // Composite glyphs whose facing side bearing follows their base glyph are measured
    // by the glyph of their first component.
    bool UseBaseGlyphMetrics() const { return fUseBaseGlyphMetrics; }
    void SetUseBaseGlyphMetrics(bool aValue) { fUseBaseGlyphMetrics = aValue; }
    bool ExcludeLowerUpper() const { return fExcludeLowerUpper; }
    void SetExcludeLowerUpper(bool aValue) { fExcludeLowerUpper = aValue; }
    bool ExcludeLowerLower() const { return fExcludeLowerLower; }
    void SetExcludeLowerLower(bool aValue) { fExcludeLowerLower = aValue; }
    int32_t TrimValue() const { return fTrimValue; }
    void SetTrimValue(int32_t aValue) { fTrimValue = aValue; }
    // The threads that measure pairs at once: the machine's by default; 1 measures
    // every pair in turn on the calling thread. Every result is the same either way.
    int32_t Threads() const { return fThreads; }
    void SetThreads(int32_t aValue) { fThreads = aValue < 1 ? 1 : aValue; }

    const TProgressEvent& ProgressEvent() const { return fProgressEvent; }
    void SetProgressEvent(TProgressEvent aEvent) { fProgressEvent = std::move(aEvent); }
    const TCheckTerminatedEvent& CheckTerminatedEvent() const { return fCheckTerminatedEvent; }
    void SetCheckTerminatedEvent(TCheckTerminatedEvent aEvent) { fCheckTerminatedEvent = std::move(aEvent); }

    // --- rasters and pairs ---
    // Empties the rasters and the pair cache.
    void Clear();
    // Renders the glyph's raster unless it exists; nothing for -1.
    void BuildChar(int32_t aGlyphIndex);
    // nullptr when the glyph has no raster yet.
    TCharacterRaster* RasterOfGlyph(int32_t aGlyphIndex) const;
    int32_t RasterCount() const { return static_cast<int32_t>(fCharacterRasterObjectList.size()); }
    const TKerningPairObjectList& KerningPairs() const { return fKerningPairs; }
    // The pair of the two characters' glyphs; nullptr when either has none.
    TKernPair* KernValueOfChars(int32_t aUnicodeValue1, int32_t aUnicodeValue2);
    // The cached or newly measured pair of two glyphs; never nullptr.
    TKernPair* KernValueOfGlyphIndexes(int32_t aGlyphIndex1, int32_t aGlyphIndex2, int32_t aUnicodeValue1,
                                       int32_t aUnicodeValue2);

    // Whether two glyphs behave alike as the left (right) member of pairs with aChars.
    bool IsSimilarGlyphLeft(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                            bool aRequireSameBearings);
    bool IsSimilarGlyphRight(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                             bool aRequireSameBearings);

    // --- side bearings from pair distances ---
    // Half the mean distance of the found pairs (left x right), in integers; 0 when
    // none is found or when cancelled.
    int32_t CalcAvgRSBByKernMetrics(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                    const TCharList& aCharsRight, double aProgressStart, double aProgressEnd);
    // The left side bearing of every character of aCharsRight measured against aCharsLeft.
    void CalcLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft, const TCharList& aCharsRight,
                 int32_t aAvgRSB, double aProgressStart, double aProgressEnd);
    void CalcFreqLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                     const TCharList& aCharsRight, int32_t aAvgRSB, double aProgressStart, double aProgressEnd);
    // The right side bearing of every character of aCharsLeft measured against aCharsRight.
    void CalcRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft, const TCharList& aCharsRight,
                 int32_t aAvgLSB, double aProgressStart, double aProgressEnd);
    void CalcFreqRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                     const TCharList& aCharsRight, int32_t aAvgLSB, double aProgressStart, double aProgressEnd);
    // Integer means of the stored bearings of the listed characters that have an
    // entry; 0 when none has.
    int32_t CalcAvgLSB(const TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsRight) const;
    int32_t CalcAvgRSB(const TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft) const;
    // The integer mean advance width, at the measured layer, of the listed characters
    // that have a glyph; 0 when none has.
    int32_t CalcAvgWidth(const TCharList& aChars);
    // Gives the measured figures 0..9 one common advance width: their mean, but at
    // least 0.9 times the widest.
    void CalculateTabularFigures(TCharMetricsObjectList& aCharMetricsList);
    // The last step of the programme: bearings that eat more than three quarters of the
    // ink width become 50, and symmetric glyphs get their two bearings' mean on both sides.
    void CorrectSideBearings(TCharMetricsObjectList& aCharMetricsList);

    // True when the cancellation event asks to stop.
    bool CheckTerminated();

private:
    // One side of a pair's measurement: the glyph measured for aCodePoint, or -1.
    enum class TSide { Left, Right };
    int32_t MeasuredGlyphIndex(int32_t aCodePoint, TSide aSide, bool& aNone);
    void DoProgress(const QString& aAction, double aProgress);
    bool IsSimilarGlyph(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                        bool aRequireSameBearings, TSide aSide);
    // The distances of the found pairs of aOuter's character at aIndex with every
    // character of aInner; false when cancelled.
    bool CollectDistances(const TCharList& aOuter, int32_t aIndex, const TCharList& aInner, bool aOuterIsRight,
                          const QString& aAction, double aProgressStart, double aProgressEnd,
                          std::vector<int32_t>& aValues);
    void CalcBearings(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                      const TCharList& aCharsRight, int32_t aAverage, double aProgressStart, double aProgressEnd,
                      bool aLeftBearings, bool aReal);
    // The pairs of one pass measured ahead on the pair threads, in the order the pass
    // asks for them; they enter the cache when their turn comes, so the cache grows pair
    // by pair as it does on one thread.
    struct TJobAhead;
    struct TPairsAhead;
    // Opens a pass (its pairs are measured ahead from its first pair on) and closes it.
    class TPassScope;
    // Starts measuring, over the threads, every pair not yet cached of aOuter's
    // characters from aIndex on with every character of aInner, drawing the rasters
    // they need first. Nothing on one thread.
    void MeasureAhead(const TCharList& aOuter, int32_t aIndex, const TCharList& aInner, bool aOuterIsRight);
    // Empties the pair cache and the pairs measured ahead.
    void ClearPairs();
    // Caches the pair of two glyphs with its measurement (none: not found).
    TKernPair* AddPair(int32_t aGlyphIndex1, int32_t aGlyphIndex2, int32_t aUnicodeValue1, int32_t aUnicodeValue2,
                       const TPairMetrics& aMetrics);

    TFontContainer* fFontContainer;
    std::unique_ptr<TBaseLayerInstance> fLayerInstance;
    TKerningPairObjectList fKerningPairs;
    // The open pass's pairs: set while a pass runs, started at its first pair.
    std::unique_ptr<TPairsAhead> fPairsAhead;
    int32_t fBitmapHeight = kRasterHeight;
    double fScaleFactor = 0;
    double fUpemPerc = 0.27;
    double fMarginPerc = 0.08;
    double fFaultFactor1 = 0;
    double fFaultFactor2 = 0.3;
    TProgressEvent fProgressEvent;
    TCheckTerminatedEvent fCheckTerminatedEvent;
    int32_t fFigures = 0;
    bool fUseBaseGlyphMetrics = false;
    bool fExcludeLowerUpper = false;
    int32_t fTrimValue = 0;
    bool fExcludeLowerLower = false;
    int32_t fThreads;
    std::vector<std::unique_ptr<TCharacterRaster>> fCharacterRasterObjectList;
    std::unordered_map<int32_t, TCharacterRaster*> fRasterByGlyph;
    TBitmap32 fBitmap;
};

// The side-bearing programme over aMetrics' font into aCharMetricsList, with the
// metrics' own progress and cancellation events. A cancelled pass returns at once and
// every later pass at its first check; the final corrections are then skipped.
void RunOpticalSideBearingPasses(TOpticalMetrics& aMetrics, TCharMetricsObjectList& aCharMetricsList);

// Writes the measured bearings into the font: for every entry whose code point maps to
// a glyph with a default-master layer, that layer's metric expressions are cleared and
// its side bearings set (the advance becomes lsb + ink width + rsb). Callers hold the
// font's update bracket open.
void ApplyCharMetrics(TFontContainer& aFont, const TCharMetricsObjectList& aCharMetricsList);

class TOpticalMetricsThread : public TProgressThreadEx {
public:
    // Created paused; the caller sets OpticalMetrics and vCharMetricsList (not owned).
    TOpticalMetricsThread();
    // Terminates a started run and waits for it.
    ~TOpticalMetricsThread() override;

    TOpticalMetrics* OpticalMetrics = nullptr;
    TCharMetricsObjectList* vCharMetricsList = nullptr;

    bool Aborted() const { return fAborted; }
    void Abort() override { fAborted = true; }
    // Runs the programme on the calling thread.
    void ExecuteByVellumite();

protected:
    void DoExecute() override;

private:
    void RunPasses();
    std::atomic<bool> fAborted{false};
};

} // namespace vellumite
