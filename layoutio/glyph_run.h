#pragma once
// The shaping buffer. A glyph run (TGlyphRun) is one text cut into script segments
// (TScriptSegment): runs of glyphs sharing one script, one direction and one layer of
// the font. Each glyph of a segment is a glyph positioning record (TGlyphPositioning):
// the glyph, the character it came from, the positioning values GPOS lookups add up,
// the attachment links of marks and cursive chains, the ligature bookkeeping and,
// after layout, its cell in device units.
//
// Lookups walk a segment with its run index and change it only through the segment's
// Store* operations. A run asked to be traced (TGlyphRun::SetTraced) gives each segment a
// shaping trace (layoutio/shaping_trace.h): the segment then observes its own shaping
// (TShapingObserver), records each change there and lists the action with the records it
// touched; otherwise no trace node is made and no text built for one.
//
// A run is filled, prepared (Prepare: the work budget from the run's length, default scripts and
// Arabic direction), shaped segment by segment (layoutio/shaping_driver.h), laid out and freed. The
// segments share the run's work budget (TShapingBudget, layout/shaping_segment.h): positions walked,
// glyphs passed over under lookup flags, nested lookups and glyphs made are counted, and a segment
// grows to a bounded length. Used by one thread at a time. Creating a run seeds the pseudo-random
// generator that picks 'rand' alternates, so shaping a text again repeats its choices.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/gpos_value_record.h"
#include "fontdata/opentype_tag.h"
#include "fontdata/unicode_categories.h"
#include "layout/shaping_segment.h"
#include "layoutio/shaping_trace.h"

namespace vellumite {

class TFontContainer;
class TGlyphRun;
class TScriptSegment;
class TSmartChar;
class TOpenTypeFeature;
class TOpenTypeFeatureVariation;
class TUnicodeMapping;

// What a record takes from its glyph's metrics in a layer.
struct TGlyphMetricsValues {
    int16_t XPlacement = 0;  // minus the horizontal offset
    int32_t LeftSideBearing = 0;
    int32_t AdvanceWidth = 0;
    // aGlyph's in aLayer (nullptr: the default master); zero without metrics.
    static TGlyphMetricsValues Of(TGlyphContainer* aGlyph, TBaseLayer* aLayer);
};

// One glyph of a segment.
class TGlyphPositioning {
public:
    // A record for aGlyph shown from aLayer (nullptr: the default master) standing for
    // aSmartChar (may be nullptr; its destination becomes this record) and aCodepoint
    // (-1 for none; 10 marks a line break).
    TGlyphPositioning(TScriptSegment* aSegment, TGlyphContainer* aGlyph, TBaseLayer* aLayer, TSmartChar* aSmartChar,
                      int32_t aCodepoint);
    // The same for the glyph's preferred code point and aSource's preview character,
    // taking aSource's general category, joining type and bidi class (when given).
    TGlyphPositioning(TScriptSegment* aSegment, TGlyphContainer* aGlyph, TBaseLayer* aLayer,
                      const TGlyphPositioning* aSource);
    TGlyphPositioning(const TGlyphPositioning&) = delete;
    TGlyphPositioning& operator=(const TGlyphPositioning&) = delete;
    // Records are made and freed by the hundred for every text shaped: their memory is
    // kept for the next ones (per thread).
    static void* operator new(size_t aSize);
    static void operator delete(void* aRecord, size_t aSize);

    TScriptSegment* fScriptSegment;
    TGlyphContainer* fGlyph;
    TSmartChar* fSmartChar;
    int32_t fOriginalCodepoint;
    bool fIsCurrent = false;
    double fScale = 0;
    uint8_t fGlyphDrawMode = 0;
    const TUnicodeMapping* fUnicodeMapping = nullptr;
    uint8_t fBidiClass = bcUnknown;
    uint8_t fJoiningType = OTJTUndefined;
    uint8_t fOrgOTTypeUsed = gotUnassigned;
    int32_t fLeftSideBearing = 0;
    int32_t fAdvanceWidth = 0;
    double fLeft = 0, fRight = 0, fBase = 0, fTop = 0, fBottom = 0;
    int32_t fLineHeight = 0;
    int16_t fXAdvance = 0;
    int16_t fYAdvance = 0;
    TGlyphPositioning* fPlacementGlyphMarkPos = nullptr;
    TGlyphPositioning* fConnectGlyphCursNext = nullptr;
    TGlyphPositioning* fConnectGlyphCursPrev = nullptr;
    int16_t fXPlacementVal = 0;
    int16_t fXPlacementMrk = 0;
    int16_t fYPlacement = 0;
    bool fCursiveAdjust = false;
    bool NeedsCursAlignment = false;
    int32_t fComponentIndex = 0;
    uint8_t fOriginalGeneralCategory = gcUnassigned;
    bool fBoundingBoxRetrieved = false;
    double fOutlineBoundingBox[4] = {0, 0, 0, 0};
    // The trace actions that touched the record, in order (not owned).
    TOTLFDebugActionList fActions;
    // The record is in the input sequence of the context rule being applied
    // (TScriptSegment::InSequence); a new record is.
    bool InSequence() const;
    uint32_t fSequenceStamp = 0;
    int32_t fLigatureIndex = 0;
    TGlyphPositioning* fPlacementGlyphAdjkPos = nullptr;
    // The cluster the caller gave the record's character, -1 for none. A record made
    // from another takes its cluster; a ligature merges the clusters it spans
    // (TScriptSegment::MergeClusters).
    int32_t fCluster = -1;
    bool IncludeGSUB = true;

    // The glyph's class in use is mark (asked of the glyph now).
    bool ActsAsMark() const;
    // By the general category of the glyph's preferred code point: Mn, Me, Cf are marks,
    // an unassigned one asks ActsAsMark.
    bool ActsAsMark2() const;
    // 0 for a line break or a glyph made as a mark.
    int32_t GetAdvanceWidth() const;
    int32_t GetLeftSideBearing() const { return ActsAsMark() ? 0 : fLeftSideBearing; }
    int32_t TotalBaseWidth() const { return ActsAsMark() ? 0 : GetAdvanceWidth() + fXAdvance; }
    bool IsNewLine() const { return fOriginalCodepoint == 10; }
    bool IsSpaceChar() const { return fOriginalGeneralCategory == gcSpaceSeparator; }
    // "newline" for a line break, else the glyph's name.
    QString GetGlyphName() const;
    // The display name of the glyph's class in use.
    QString GlyphType() const;
    const TOTLFDebugBase* LastAction() const { return fActions.empty() ? nullptr : fActions.back(); }
    // One of the actions has aNode's number.
    bool Involve(const TOTLFDebugBase& aNode) const;

    // Adds the value's four numbers to the advances and placements (16-bit arithmetic).
    void SetLayoutPosValue(const TOTGPOSValue& aValue);
    // Attaches this record to aBase by (aDx, aDy): as a cursive successor or as a mark.
    void SetLayoutPosMark(TGlyphPositioning* aBase, int16_t aDx, int16_t aDy, bool aCursive, bool aVerticalAdjust);
    // The preview character now stands for aRecord.
    void TransferSmartChar(TGlyphPositioning* aRecord);

    // "%s glyphtype: %s pos(%.2f, %.2f) lsb: %d aw: %d xy(%d, %d) wh(%d, %d)".
    QString ExtendedGlyphInfo() const;
    // "%s (%s) :xy (%d, %d) wh (%d, %d)".
    QString PositioningToText() const;
    // The character, or "/" and the glyph name for a record without a code point.
    QString ToText() const;

private:
    void Init(TGlyphContainer* aGlyph, TBaseLayer* aLayer, TSmartChar* aSmartChar, int32_t aCodepoint);
    void ReadMetrics(TBaseLayer* aLayer);
};

// The records of a segment in order, in one array with a gap where the last change was:
// lookups change a segment near the glyph they walk at, so a change moves the records
// between it and the change before, not every record behind it, and a long line shapes
// in time that grows with its length only. Beside the records the list keeps their
// glyphs in an array of the same layout: the lookups' walks over a segment read the
// glyph alone, and the array holds a long line in a fraction of the memory the records
// take (each record's fGlyph is the same: a record in a list changes its glyph only
// through SetGlyph).
class TGlyphRecordList {
public:
    TGlyphRecordList() = default;
    TGlyphRecordList(const TGlyphRecordList&) = delete;
    TGlyphRecordList& operator=(const TGlyphRecordList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(fSlots.size() - (fGapEnd - fGapStart)); }
    bool Empty() const { return Count() == 0; }
    // The record at aIndex; raises std::out_of_range outside 0 .. Count - 1.
    TGlyphPositioning* At(int32_t aIndex) const
    {
        if (aIndex < 0 || aIndex >= Count()) throw std::out_of_range("glyph run index");
        return Get(aIndex);
    }
    // The same for an index known to be inside.
    TGlyphPositioning* Get(int32_t aIndex) const { return fSlots[Slot(aIndex)].get(); }
    // The glyph of the record at aIndex (inside).
    TGlyphContainer* GlyphAt(int32_t aIndex) const { return fGlyphs[Slot(aIndex)]; }
    // The record at aIndex (inside) shows aGlyph.
    void SetGlyph(int32_t aIndex, TGlyphContainer* aGlyph)
    {
        const size_t at = Slot(aIndex);
        fSlots[at]->fGlyph = aGlyph;
        fGlyphs[at] = aGlyph;
    }
    TGlyphPositioning* Last() const { return Empty() ? nullptr : Get(Count() - 1); }
    // aRecord at aIndex (0 .. Count).
    void Insert(int32_t aIndex, std::unique_ptr<TGlyphPositioning> aRecord);
    // The record at aIndex leaves the list and is handed over.
    std::unique_ptr<TGlyphPositioning> Extract(int32_t aIndex);
    void Clear();

    // The records in order (read-only walks).
    class TIterator {
    public:
        TIterator(const TGlyphRecordList* aList, int32_t aIndex) : fList(aList), fIndex(aIndex) {}
        TGlyphPositioning* operator*() const { return fList->Get(fIndex); }
        TIterator& operator++()
        {
            ++fIndex;
            return *this;
        }
        bool operator!=(const TIterator& aOther) const { return fIndex != aOther.fIndex; }

    private:
        const TGlyphRecordList* fList;
        int32_t fIndex;
    };
    TIterator begin() const { return TIterator(this, 0); }
    TIterator end() const { return TIterator(this, Count()); }

private:
    size_t Slot(int32_t aIndex) const
    {
        const size_t at = static_cast<size_t>(aIndex);
        return at < fGapStart ? at : at + (fGapEnd - fGapStart);
    }
    void MoveGap(size_t aIndex);

    std::vector<std::unique_ptr<TGlyphPositioning>> fSlots;
    std::vector<TGlyphContainer*> fGlyphs;
    size_t fGapStart = 0;
    size_t fGapEnd = 0;
};

// Steps of the script-level shaping a run can be given (mirroring, mark handling,
// composition, positional forms). Without them nothing is prepared and every position
// takes every lookup.
class TScriptLevelSteps {
public:
    virtual ~TScriptLevelSteps() = default;
    virtual void ScriptShapeOpenType(TScriptSegment& aSegment) = 0;
    virtual void ValidateGlyphType(TScriptSegment& aSegment) = 0;
    // Whether a lookup of aFeatureTag applies at aIndex.
    virtual bool DoProcess(TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex) = 0;
    // DoProcess answers true for aFeatureTag at every index of aSegment.
    virtual bool ProcessesEveryIndex(const TScriptSegment& aSegment, const TTag& aFeatureTag) const { return false; }
    // The alternate a lookup of aFeatureTag picks at aIndex (TCustomScriptSegment::AlternateIndexAt).
    virtual int32_t AlternateIndex(TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex,
                                   int32_t aAlternateIndex)
    {
        return aAlternateIndex;
    }
};

class TScriptSegment : public TCustomScriptSegment, public TShapingObserver {
public:
    // aBidiClass: L, R and AL are kept, anything else becomes 0. aLayer: nullptr for the
    // font's default master.
    TScriptSegment(TGlyphRun* aRun, const TTag& aScript, uint8_t aBidiClass, TBaseLayer* aLayer);
    ~TScriptSegment() override;
    TScriptSegment(const TScriptSegment&) = delete;
    TScriptSegment& operator=(const TScriptSegment&) = delete;

    TGlyphRun* Root() const { return fRoot; }
    // The segment's trace; nullptr unless the run is traced.
    TOTLFDebugData* Trace() const { return fDebugData; }
    // The same for a traced run (raises std::logic_error otherwise).
    TOTLFDebugData& DebugData() const;
    const TTag& Script() const { return fScript; }
    uint8_t BidiClass() const { return fBidiClass; }
    void SetBidiClass(uint8_t aBidiClass);
    void UpdateScriptAndDirection(const TTag& aScript, uint8_t aBidiClass);
    // True unless the direction is R or AL.
    bool GetLTR() const { return fBidiClass != bcRightToLeft && fBidiClass != bcArabicLetter; }
    // A segment of script 'arab' without a direction becomes AL.
    void FixBidi();

    // --- records ---
    int32_t Count() const { return fItems.Count(); }
    TGlyphPositioning* Items(int32_t aIndex) const { return fItems.At(aIndex); }
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    void AddGlyphPositioning(std::unique_ptr<TGlyphPositioning> aRecord);
    // aGlyph's metrics in the segment's layer, read once per glyph (the font does not
    // change while a segment is shaped).
    TGlyphMetricsValues GlyphMetrics(TGlyphContainer* aGlyph);
    // A record for aGlyph (code point aCodepoint, preview character aSmartChar) appended.
    TGlyphPositioning* AddGlyph(TGlyphContainer* aGlyph, int32_t aCodepoint, TSmartChar* aSmartChar = nullptr);
    // A record for aGlyph at aIndex: from aSource when given, else with no preview
    // character and code point -1.
    TGlyphPositioning* InsertSubGlyph(int32_t aIndex, TGlyphContainer* aGlyph, const TGlyphPositioning* aSource);
    // Removes and frees the record at aIndex.
    void Delete(int32_t aIndex);
    bool EndsWithNewLine() const { return !fItems.Empty() && fItems.Last()->IsNewLine(); }
    TGlyphPositioning* GetCurrent() const;
    // Removes the record at aIndex and hands it over.
    std::unique_ptr<TGlyphPositioning> Extract(int32_t aIndex);
    // Puts aRecord at aIndex (0 .. Count).
    void Insert(int32_t aIndex, std::unique_ptr<TGlyphPositioning> aRecord);

    // --- feature settings of preview text ---
    bool fClearCurrentFeatureTags = false;
    std::vector<TTag> fFeatureTagsInclude;
    std::vector<TTag> fFeatureTagsExclude;
    bool fFeatureTagsOnly = false;
    double fNextPos[4] = {0, 0, 0, 0};
    bool fLayoutChanged = true;
    int32_t fLayoutStep = 0;
    // Clears aTags when the settings replace the current ones, then adds the included
    // and removes the excluded tags.
    void OverrideFeatureSettings(std::vector<TTag>& aTags) const;

    // --- the walk ---
    void SetRunMode(bool aBackward) override
    {
        fRunModeIsReverse = aBackward;
        // A lookup starts or ends: glyphs may have changed in place since the last search.
        fBaseSearch = TBaseSearch();
    }
    void ResetRunIndex() override { fRunIndex = fRunModeIsReverse ? Count() - 1 : 0; }
    bool Running() const override { return fRunModeIsReverse ? fRunIndex >= 0 : fRunIndex < Count(); }
    int32_t RunIndex() const override { return fRunIndex; }
    void NextRunIndex() override { fRunIndex += fRunModeIsReverse ? -1 : 1; }
    int32_t PassGlyphs(const TGlyphDigest& aActing, TGlyphPassTest aPass, const void* aContext) override;
    // After a change at aIndex the walk goes on behind it; an index before the run index
    // is traced as "Illegal run index update!" and changes nothing.
    void UpdateRunIndex(int32_t aIndex);
    bool DoProcess(const TTag& aFeatureTag, int32_t aIndex) override;
    bool ProcessesEveryIndex(const TTag& aFeatureTag) const override;
    int32_t AlternateIndexAt(const TTag& aFeatureTag, int32_t aIndex, int32_t aAlternateIndex) override;
    void AlignCursive() override;
    void Start()
    {
        if (fDebugData) fDebugData->Start();
    }

    // --- the feature applied ---
    TTag GetCurrentFeatureTag() const override { return fCurrentFeatureTag; }
    // The lookups of aSource's feature (aTarget's in its place, when given) are applied next.
    void StoreFeature(const TOpenTypeFeature* aSource, const TOpenTypeFeature* aTarget);
    // A feature variation takes effect: no feature is applied until the next StoreFeature.
    void StoreVariation(const TOpenTypeFeatureVariation* aVariation);

    // --- the trace (TShapingObserver): each does nothing for a segment without one ---
    void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) override
    {
        if (fDebugData) fDebugData->StoreLookupSub(&aSubTable);
    }
    void StoreBeginContextRule(const TContextRule& aRule) override
    {
        if (fDebugData) fDebugData->StoreBeginContextRule(&aRule, false);
    }
    void StoreBeginContextRuleRev(const TContextRule& aRule) override
    {
        if (fDebugData) fDebugData->StoreBeginContextRule(&aRule, true);
    }
    void StoreEndContextRule() override
    {
        if (fDebugData) fDebugData->StoreEndContextRule();
    }
    void StoreContextRuleTried(const TContextRule& aRule) override
    {
        if (fDebugData) fDebugData->StoreContextRuleTried(&aRule);
    }
    void StoreContextRulesTried(TContextRule* const* aRules, int32_t aCount) override
    {
        if (fDebugData) fDebugData->StoreContextRulesTried(aRules, aCount);
    }
    void StoreLookupSubsTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat) override;
    const TSubTableTried* KeepSubTablesTried(const TSubTableTried* aSubTables, int32_t aCount) override;
    void StoreRuleMatch(const QString& aText) override
    {
        if (fDebugData) fDebugData->StoreRuleMatch(aText);
    }
    void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int32_t aSequence) override
    {
        if (fDebugData) fDebugData->StoreLookup(&aLookup, aSequence);
    }
    void StoreLookupDone() override
    {
        if (fDebugData) fDebugData->StoreLookupDone();
    }
    void StoreWarning(const QString& aText) override
    {
        if (fDebugData) fDebugData->StoreWarning(aText);
    }
    void StoreError(const QString& aText) override
    {
        if (fDebugData) fDebugData->StoreError(aText);
    }
    // aTitle ": " then "/" and each record's glyph name (with aShowOriginal, a record
    // showing glyph 0 by its code point's default glyph name).
    void StoreGlyphNames(const QString& aTitle, bool aShowOriginal);
    // "Instance: " and the layer's name.
    void StoreInstance();
    void StoreExtendedGlyphInfo();

    // --- glyphs and navigation ---
    // The run's breakpoint is reached (a traced run's only).
    bool AtBreakPoint() const override;
    int32_t GlyphCount() const override { return Count(); }
    TGlyphContainer* GetGlyph(int32_t aIndex) const override
    {
        if (!ValidIndex(aIndex)) throw std::out_of_range("glyph run index");
        return fItems.GlyphAt(aIndex);
    }
    // The record at aIndex shows aGlyph (its stored metrics stay those of the glyph it was
    // made for).
    void ReplaceGlyph(int32_t aIndex, TGlyphContainer* aGlyph)
    {
        if (!ValidIndex(aIndex)) throw std::out_of_range("glyph run index");
        fItems.SetGlyph(aIndex, aGlyph);
    }
    bool IgnoreGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const override;
    int32_t GetNextCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const override;
    int32_t GetPrevCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const override;
    int32_t GetPrecedingBaseGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass,
                                  int32_t aLookupKind) const override;
    // The nearest record after (before) aIndex that is no mark and not transparent.
    TGlyphPositioning* GetNonMarkGlyphNext(int32_t aIndex) const;
    TGlyphPositioning* GetNonMarkGlyphPrev(int32_t aIndex) const;
    // From aIndex backwards: the first base, ligature or component glyph; -1 for none.
    int32_t GetBaseGlyph(int32_t aIndex) const;
    // From aIndex backwards: the first ligature, stopping with -1 at a base or component.
    int32_t GetLigatureGlyph(int32_t aIndex) const;
    // From aIndex backwards: the first glyph not skipped, by the glyph's stored class.
    int32_t GetMarkGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const;
    int32_t OperateRangeLength() const override { return fOperateRangeLength; }
    void SetOperateRangeLength(int32_t aLength) override { fOperateRangeLength = aLength; }

    // --- the input sequence ---
    void ResetSequence() override;
    void InSequence(int32_t aIndex) override
    {
        Items(aIndex)->fSequenceStamp = fSequenceStamp;
        fSequenceFirst = std::min(fSequenceFirst, aIndex);
        fSequenceLast = std::max(fSequenceLast, aIndex);
    }
    // The stamp of the records in the input sequence now.
    uint32_t SequenceStamp() const { return fSequenceStamp; }
    int32_t SequenceIndex(int32_t aNumber) const override;
    int32_t Depth() const override { return fDepth; }
    void SetDepth(int32_t aDepth) override { fDepth = aDepth; }

    // --- ligature bookkeeping ---
    int32_t CurrentLigatureIndex() const { return fLigatureIndex; }
    void IncLigatureIndex() { ++fLigatureIndex; }
    void SetLigatureIndex(int32_t aIndex) { Items(aIndex)->fLigatureIndex = fLigatureIndex; }
    // From the record after aRecord: the marks that follow it take the current ligature
    // id and aComponent.
    void SetMarkComponentIndexAfter(const TGlyphPositioning* aRecord, int32_t aComponent);
    void CalcComponentIndex() {}
    // The records from aStart up to aEnd (exclusive) take the least cluster among them,
    // and so do the records beside them that share the cluster of the first or the last
    // (HarfBuzz's default cluster level); records without a cluster are left as they are.
    void MergeClusters(int32_t aStart, int32_t aEnd);

    // --- substitutions ---
    bool IncludeGSUB(int32_t aIndex) const override { return Items(aIndex)->IncludeGSUB; }
    bool ActsAsMark(int32_t aIndex) const override;
    int32_t LigatureIndex(int32_t aIndex) const override { return Items(aIndex)->fLigatureIndex; }
    int32_t ComponentIndex(int32_t aIndex) const override { return Items(aIndex)->fComponentIndex; }
    int32_t RandomAlternate(int32_t aCount) override;
    void StoreSubstitutionSingle(int32_t aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aInput,
                                 TGlyphContainer* aOutput) override;
    void StoreSubstitutionMultiple(int32_t aIndex, const TGSUBSimpleItem& aItem, int32_t aInputPosition) override;
    void StoreSubstitutionLigature(int32_t aIndex, const TGSUBSimpleItem& aItem,
                                   const std::vector<int32_t>& aComponents, bool aAllMarks,
                                   TGlyphContainer* aOutput) override;

    // --- positionings ---
    TBaseLayer* Layer() const override { return fLayer; }
    void StoreInfo(const QString& aText) override
    {
        if (fDebugData) fDebugData->StoreInfo(aText);
    }
    void StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex, const TGlyphContainer* aGlyph) override
    {
        if (fDebugData) fDebugData->StoreFirstClassMatch(aClass, aIndex, aGlyph);
    }
    void StoreSingle(int32_t aIndex, const void* aItem, TGlyphContainer* aGlyph, const TOTGPOSValue& aValue) override;
    void StorePair(int32_t aFirst, int32_t aSecond, const void* aItem, TGlyphContainer* aFirstGlyph,
                   TGlyphContainer* aSecondGlyph, const TOTGPOSValue& aFirstValue, const TOTGPOSValue& aSecondValue,
                   bool aSecondFormatPresent) override;
    void StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aBaseGroup, const TGlyphClass* aMarkGroup,
                   TGlyphContainer* aFirstGlyph, TGlyphContainer* aSecondGlyph, int32_t aComponent,
                   const TOTGPOSAnchor* aFirstAnchor, const TOTGPOSAnchor* aSecondAnchor, bool aCursive,
                   bool aVerticalAdjust) override;
    void SetLayoutPosValueAt(int32_t aIndex, const TOTGPOSValue& aValue) { Items(aIndex)->SetLayoutPosValue(aValue); }
    void SetLayoutPosMarkAt(int32_t aBase, int32_t aMark, int16_t aDx, int16_t aDy, bool aCursive,
                            bool aVerticalAdjust) {
        fMayBeLinked = true;
        Items(aMark)->SetLayoutPosMark(Items(aBase), aDx, aDy, aCursive, aVerticalAdjust);
    }
    // "kern value (%d)" for a plain advance change (in the segment's direction), else
    // the value's info string.
    QString ValueText(const TOTGPOSValue& aValue) const;

    QString ToText() const;

private:
    void AddAction(const TOTLFDebugBase* aAction, std::initializer_list<int32_t> aIndexes);
    // What GetPrecedingBaseGlyph makes of the glyph at aIndex: 1 it is the glyph sought,
    // 0 the search passes over it, -1 the search ends without one.
    int BaseSearchStep(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass, int32_t aLookupKind) const;
    // The last search of GetPrecedingBaseGlyph: from From down it found Found (-1: none),
    // while the segment had seen Changes changes of its records.
    struct TBaseSearch {
        uint64_t Changes = 0;
        uint16_t Flags = 0;
        const TGlyphClass* Filter = nullptr;
        int32_t Kind = 0;
        int32_t From = -1;
        int32_t Found = -1;
    };
    mutable TBaseSearch fBaseSearch;
    // Records inserted and removed so far.
    uint64_t fChanges = 0;
    // The records from aIndex up to aEnd (exclusive; -1: the marks that follow) take the
    // current ligature id and aComponent.
    void SetMarkComponentIndexFrom(int32_t aIndex, int32_t aComponent, int32_t aEnd);
    // The record counts as a mark behind a ligature: its class is mark, or it has no
    // class and its character is a combining mark.
    static bool FollowsAsMark(const TGlyphPositioning& aRecord);
    // A record for aGlyph at aIndex: from aSource when given, else for aCodepoint and
    // aSmartChar; it is in the current input sequence.
    TGlyphPositioning* InsertSubGlyph(int32_t aIndex, TGlyphContainer* aGlyph, const TGlyphPositioning* aSource,
                                      int32_t aCodepoint, TSmartChar* aSmartChar);

    TGlyphRun* fRoot;
    TTag fScript;
    uint8_t fBidiClass = 0;
    TBaseLayer* fLayer;
    int32_t fDepth = 0;
    bool fRunModeIsReverse = false;
    int32_t fRunIndex = 0;
    int32_t fOperateRangeLength = 0;
    int32_t fLigatureIndex = 1;
    TTag fCurrentFeatureTag;
    TOTLFDebugData* fDebugData = nullptr;
    TGlyphRecordList fItems;
    // The records in the input sequence carry fSequenceStamp (a new record takes it, so
    // it is in); ResetSequence takes a new stamp. They all lie from fSequenceFirst to
    // fSequenceLast, which follow the records that come and go.
    uint32_t fSequenceStamp = 1;
    int32_t fSequenceFirst = 0;
    int32_t fSequenceLast = std::numeric_limits<int32_t>::max();
    // A record was inserted at aIndex (aCount 1) or removed from it (aCount -1).
    void SequenceMoved(int32_t aIndex, int32_t aCount);
    // Some record may point at another (a mark, cursive or pair link): Delete must cut
    // the links to the record it frees.
    bool fMayBeLinked = false;
    struct TMetricsSlot {
        const TGlyphContainer* Glyph = nullptr;
        TGlyphMetricsValues Values;
    };
    std::vector<TMetricsSlot> fMetricsSlots;
    size_t fMetricsCount = 0;
    static size_t MetricsSlotOf(const TGlyphContainer* aGlyph, size_t aMask);
    void PlaceMetrics(const TMetricsSlot& aSlot);

    friend class TGlyphRun;
};

class TGlyphRun {
public:
    // An empty run for aFont (not owned).
    explicit TGlyphRun(TFontContainer* aFont);
    ~TGlyphRun();
    TGlyphRun(const TGlyphRun&) = delete;
    TGlyphRun& operator=(const TGlyphRun&) = delete;

    TFontContainer* Font() const { return fFontContainer; }
    // Seeds the alternate generator with 123; default script 'latn'; counters to 0.
    void Init();
    // Empties the run (segments, missing characters, trace) and initialises it again; a
    // breakpoint enabled makes the run traced.
    void ClearAndInit(bool aEnableBreakPoint);
    // Segments added from now on keep a shaping trace (the debugger's view); a run is not
    // traced unless asked.
    bool Traced() const { return fTraced; }
    void SetTraced(bool aTraced) { fTraced = aTraced; }

    int32_t Count() const { return static_cast<int32_t>(fSegments.size()); }
    TScriptSegment* Items(int32_t aIndex) const { return fSegments.at(static_cast<size_t>(aIndex)).get(); }
    // A new segment at the end, its trace under the run's trace root.
    TScriptSegment* AddSegment(const TTag& aScript, uint8_t aBidiClass, TBaseLayer* aLayer);

    // Starts the work budget from the glyphs of every segment, gives neutral segments the
    // default script and fixes the direction of Arabic segments.
    void Prepare();
    // The work budget the segments share; a run not prepared starts it at its first work
    // from the length of the segment shaped.
    TShapingBudget& Budget() { return fBudget; }
    // The budget was spent: shaping stopped before its end (the trace says where).
    bool WorkSpent() const { return fBudget.Spent(); }
    const TTag& DefaultScript() const { return fDefaultScript; }
    void SetDefaultScript(const TTag& aScript) { fDefaultScript = aScript; }

    // --- trace ---
    TOTLFDebugRoot& DebugRoot() const { return *fDebugRoot; }
    int32_t NextInternalIndex() { return ++fLastInternalIndex; }
    int32_t LastInternalIndex() const { return fLastInternalIndex; }
    int32_t BreakPointIndex() const { return fBreakPointIndex; }
    // A breakpoint is set and enabled (AtBreakPoint can become true).
    bool BreakPointSet() const { return fEnableBreakPoint && fBreakPointIndex >= 0; }
    void SetBreakPoint(int32_t aIndex) { fBreakPointIndex = aIndex; }
    bool AtBreakPoint() const;
    TBreakPointState BreakPointState(int32_t aNodeIndex) const;
    // Code points without a glyph, each once.
    const std::vector<int32_t>& MissingChars() const { return fMissingChars; }
    void AddMissingChar(int32_t aCodepoint);
    // "Missing characters: " and "/" + the default glyph name of each, ascending, as the
    // trace's first line.
    void AddMissingCharsToDebug();
    void StoreExtendedGlyphInfo();

    // The steps of script-level shaping (not owned; nullptr for none). A new run has the
    // program's own (layoutio/script_shaping_steps.h).
    TScriptLevelSteps* ScriptSteps() const { return fScriptSteps; }
    void SetScriptSteps(TScriptLevelSteps* aSteps) { fScriptSteps = aSteps; }
    // Seeded with 123 by Init (when first asked for after it).
    std::mt19937& Random()
    {
        if (!fRandom) fRandom.emplace(123);
        return *fRandom;
    }

    TGlyphPositioning* GetCurrent() const;
    QString ToText() const;

    // --- layout results ---
    int32_t fBottom = 0;
    int32_t fLineCount = 0;
    bool fAllInstances = false;
    double fScale = 1;
    int32_t fOrigin[2] = {0, 0};
    bool fUnderline = false;
    bool fStrikeThrough = false;

private:
    TFontContainer* fFontContainer;
    bool fTraced = false;
    bool fEnableBreakPoint = false;
    int32_t fBreakPointIndex = -1;
    TTag fDefaultScript;
    int32_t fLastInternalIndex = 0;
    std::vector<int32_t> fMissingChars;
    std::unique_ptr<TOTLFDebugRoot> fDebugRoot;
    TShapingBudget fBudget;
    TScriptLevelSteps* fScriptSteps = nullptr;
    std::optional<std::mt19937> fRandom;
    std::vector<std::unique_ptr<TScriptSegment>> fSegments;
};

} // namespace vellumite
