#pragma once
// The shaping buffer. A glyph run (TGlyphRun) is one text cut into script segments
// (TScriptSegment): runs of glyphs sharing one script, one direction and one layer of
// the font. Each glyph of a segment is a glyph positioning record (TGlyphPositioning):
// the glyph, the character it came from, the positioning values GPOS lookups add up,
// the attachment links of marks and cursive chains, the ligature bookkeeping and,
// after layout, its cell in device units.
//
// Lookups walk a segment with its run index and change it only through the segment's
// Store* operations, which also record each change in the run's shaping trace
// (layoutio/shaping_trace.h) and list the action with the records it touched.
//
// A run is filled, prepared (Prepare: the work budget from the run's length, default
// scripts and Arabic direction), shaped segment by segment (layoutio/shaping_driver.h),
// laid out and freed. The segments share the run's work budget (TShapingBudget,
// layout/shaping_segment.h): positions walked, glyphs passed over under lookup flags,
// nested lookups and glyphs made are counted, and a segment grows to a bounded length. Used by one thread at a time. Creating a run seeds the pseudo-random generator
// that picks 'rand' alternates, so shaping a text again repeats its choices.

#include <QString>
#include <cstdint>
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
    bool InSequence = true;
    int32_t fLigatureIndex = 0;
    TGlyphPositioning* fPlacementGlyphAdjkPos = nullptr;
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
    // The record shows aGlyph (its stored metrics stay those of the glyph it was made for).
    void ReplaceGlyph(TGlyphContainer* aGlyph);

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
};

class TScriptSegment : public TCustomScriptSegment {
public:
    // aBidiClass: L, R and AL are kept, anything else becomes 0. aLayer: nullptr for the
    // font's default master.
    TScriptSegment(TGlyphRun* aRun, const TTag& aScript, uint8_t aBidiClass, TBaseLayer* aLayer);
    ~TScriptSegment() override;
    TScriptSegment(const TScriptSegment&) = delete;
    TScriptSegment& operator=(const TScriptSegment&) = delete;

    TGlyphRun* Root() const { return fRoot; }
    TOTLFDebugData& DebugData() const { return *fDebugData; }
    const TTag& Script() const { return fScript; }
    uint8_t BidiClass() const { return fBidiClass; }
    void SetBidiClass(uint8_t aBidiClass);
    void UpdateScriptAndDirection(const TTag& aScript, uint8_t aBidiClass);
    // True unless the direction is R or AL.
    bool GetLTR() const { return fBidiClass != bcRightToLeft && fBidiClass != bcArabicLetter; }
    // A segment of script 'arab' without a direction becomes AL.
    void FixBidi();

    // --- records ---
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TGlyphPositioning* Items(int32_t aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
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
    bool EndsWithNewLine() const { return !fItems.empty() && fItems.back()->IsNewLine(); }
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
    void SetRunMode(bool aBackward) override { fRunModeIsReverse = aBackward; }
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
    void AlignCursive() override;
    void Start() { fDebugData->Start(); }

    // --- the trace ---
    TTag GetCurrentFeatureTag() const override { return fDebugData->GetCurrentFeatureTag(); }
    void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) override {
        fDebugData->StoreLookupSub(&aSubTable);
    }
    void StoreBeginContextRule(const TContextRule& aRule) override { fDebugData->StoreBeginContextRule(&aRule, false); }
    void StoreBeginContextRuleRev(const TContextRule& aRule) override {
        fDebugData->StoreBeginContextRule(&aRule, true);
    }
    void StoreEndContextRule() override { fDebugData->StoreEndContextRule(); }
    void StoreContextRuleTried(const TContextRule& aRule) override { fDebugData->StoreContextRuleTried(&aRule); }
    void StoreContextRulesTried(TContextRule* const* aRules, int32_t aCount) override {
        fDebugData->StoreContextRulesTried(aRules, aCount);
    }
    void StoreLookupSubsTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat) override;
    const TSubTableTried* KeepSubTablesTried(const TSubTableTried* aSubTables, int32_t aCount) override;
    void StoreRuleMatch(const QString& aText) override { fDebugData->StoreRuleMatch(aText); }
    void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int32_t aSequence) override {
        fDebugData->StoreLookup(&aLookup, aSequence);
    }
    void StoreLookupDone() override { fDebugData->StoreLookupDone(); }
    void StoreWarning(const QString& aText) override { fDebugData->StoreWarning(aText); }
    void StoreError(const QString& aText) override { fDebugData->StoreError(aText); }
    // aTitle ": " then "/" and each record's glyph name (with aShowOriginal, a record
    // showing glyph 0 by its code point's default glyph name).
    void StoreGlyphNames(const QString& aTitle, bool aShowOriginal);
    // "Instance: " and the layer's name.
    void StoreInstance();
    void StoreExtendedGlyphInfo();

    // --- glyphs and navigation ---
    bool AtBreakPoint() const override;
    int32_t GlyphCount() const override { return Count(); }
    TGlyphContainer* GetGlyph(int32_t aIndex) const override { return Items(aIndex)->fGlyph; }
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
        TGlyphPositioning* record = Items(aIndex);
        record->InSequence = true;
        if (fSequenceKnown) fSequenceMarked.push_back(record);
    }
    int32_t SequenceIndex(int32_t aNumber) const override;
    int32_t Depth() const override { return fDepth; }
    void SetDepth(int32_t aDepth) override { fDepth = aDepth; }

    // --- ligature bookkeeping ---
    int32_t CurrentLigatureIndex() const { return fLigatureIndex; }
    void IncLigatureIndex() { ++fLigatureIndex; }
    void SetLigatureIndex(int32_t aIndex) { Items(aIndex)->fLigatureIndex = fLigatureIndex; }
    void SetMarkComponentIndexAfter(const TGlyphPositioning* aRecord, int32_t aComponent);
    void CalcComponentIndex() {}

    // --- substitutions ---
    bool IncludeGSUB(int32_t aIndex) const override { return Items(aIndex)->IncludeGSUB; }
    bool ActsAsMark(int32_t aIndex) const override { return Items(aIndex)->ActsAsMark(); }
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
    void StoreInfo(const QString& aText) override { fDebugData->StoreInfo(aText); }
    void StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex, const TGlyphContainer* aGlyph) override {
        fDebugData->StoreFirstClassMatch(aClass, aIndex, aGlyph);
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
    // GetPrecedingBaseGlyph's search from aFrom down.
    int32_t PrecedingBaseGlyph(int32_t aFrom, uint16_t aFlags, const TGlyphClass* aFilterClass,
                               int32_t aLookupKind) const;
    // SetMarkComponentIndexAfter for the records from aIndex on.
    void SetMarkComponentIndexFrom(int32_t aIndex, int32_t aComponent);

    TGlyphRun* fRoot;
    TTag fScript;
    uint8_t fBidiClass = 0;
    TBaseLayer* fLayer;
    int32_t fDepth = 0;
    bool fRunModeIsReverse = false;
    int32_t fRunIndex = 0;
    int32_t fOperateRangeLength = 0;
    int32_t fLigatureIndex = 1;
    TOTLFDebugData* fDebugData;
    std::vector<std::unique_ptr<TGlyphPositioning>> fItems;
    // Since the last ResetSequence the records marked in sequence are exactly those in
    // fSequenceMarked (records came and went meanwhile: not known).
    bool fSequenceKnown = false;
    std::vector<TGlyphPositioning*> fSequenceMarked;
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
    void SequenceUnknown()
    {
        fSequenceKnown = false;
        fSequenceMarked.clear();
    }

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
    // Empties the run (segments, missing characters, trace) and initialises it again.
    void ClearAndInit(bool aEnableBreakPoint);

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
