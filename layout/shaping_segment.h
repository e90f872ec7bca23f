#pragma once
// What the lookups of the layout model ask of the run of glyphs they are applied to:
// one script segment of a text being shaped. The preview shaper's script segment
// implements it; the lookups see nothing else of the shaper.

#include <QString>
#include <cstdint>
#include <vector>

#include "fontdata/gpos_value_record.h"
#include "fontdata/opentype_tag.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TBaseLayer;
class TContextRule;
class TGlyphClass;
class TGlyphContainer;
class TGPOSPair;
class TGSUBSimpleItem;

class TCustomScriptSegment {
public:
    virtual ~TCustomScriptSegment() = default;

    // The shaping time of the text the segment belongs to is spent.
    virtual bool GetOutOfTime() const = 0;
    // Walk forward (false) or backward (true: reverse chaining lookups).
    virtual void SetRunMode(bool aBackward) = 0;
    // The run index to the first glyph, or to the last one when walking backward.
    virtual void ResetRunIndex() = 0;
    // The run index lies inside the segment.
    virtual bool Running() const = 0;
    virtual int32_t RunIndex() const = 0;
    // One glyph on in the walking direction.
    virtual void NextRunIndex() = 0;
    // Whether a lookup of the feature applies at the index (the positional features
    // 'init', 'medi', 'fina' and 'isol' only where the glyph has that form).
    virtual bool DoProcess(const TTag& aFeatureTag, int32_t aIndex) = 0;
    // After a right-to-left cursive lookup: aligns the cursive chains of the segment.
    virtual void AlignCursive() = 0;

    // The trace: the tag of the feature being applied (TTag() when none) and the
    // subtable being tried.
    virtual TTag GetCurrentFeatureTag() const = 0;
    virtual void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) = 0;

    // --- glyphs and navigation under a lookup's flags ---
    // The trace's breakpoint is reached: every subtable returns at once without applying.
    virtual bool AtBreakPoint() const = 0;
    // The glyphs of the segment, and the font glyph shown at 0 .. GlyphCount - 1.
    virtual int32_t GlyphCount() const = 0;
    virtual TGlyphContainer* GetGlyph(int32_t aIndex) const = 0;
    // Whether the glyph at aIndex is skipped under the lookup flag word and the filter
    // class (mark filtering set or mark attachment class; nullptr for none).
    virtual bool IgnoreGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const = 0;
    // The first glyph after (the last before) aIndex that is not skipped; -1 for none.
    virtual int32_t GetNextCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const = 0;
    virtual int32_t GetPrevCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const = 0;

    // --- the range a nested lookup may work on; active when above 0 ---
    virtual int32_t OperateRangeLength() const = 0;
    virtual void SetOperateRangeLength(int32_t aLength) = 0;
    bool GetOperateRangeActive() const { return OperateRangeLength() > 0; }
    // aCount > 0 and (no operate range, or one of at least aCount glyphs).
    bool ValidInputCount(int32_t aCount) const {
        return aCount > 0 && (!GetOperateRangeActive() || OperateRangeLength() >= aCount);
    }
    // aCount > 0 and (no operate range, or one of exactly aCount glyphs).
    bool ValidInputCountExact(int32_t aCount) const {
        return aCount > 0 && (!GetOperateRangeActive() || OperateRangeLength() == aCount);
    }

    // --- the input sequence a context rule matched ---
    // Clears the in-sequence mark of every glyph.
    virtual void ResetSequence() = 0;
    // Marks the glyph at aIndex.
    virtual void InSequence(int32_t aIndex) = 0;
    // The index of the aNumber-th marked glyph (from 0); -1 when there are fewer.
    virtual int32_t SequenceIndex(int32_t aNumber) const = 0;
    // How deeply context rules are nested right now (0 for a new segment).
    virtual int32_t Depth() const = 0;
    virtual void SetDepth(int32_t aDepth) = 0;

    // --- the trace of context rules ---
    virtual void StoreBeginContextRule(const TContextRule& aRule) = 0;
    virtual void StoreBeginContextRuleRev(const TContextRule& aRule) = 0;
    virtual void StoreEndContextRule() = 0;
    virtual void StoreRuleMatch(const QString& aText) = 0;
    virtual void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int32_t aSequence) = 0;
    virtual void StoreLookupDone() = 0;
    virtual void StoreWarning(const QString& aText) = 0;
    virtual void StoreError(const QString& aText) = 0;

    // --- what the substitutions ask ---
    // The glyph takes part in substitution.
    virtual bool IncludeGSUB(int32_t aIndex) const = 0;
    // The glyph's class in use is mark.
    virtual bool ActsAsMark(int32_t aIndex) const = 0;
    // The ligature the glyph belongs to (0: none) and its component there.
    virtual int32_t LigatureIndex(int32_t aIndex) const = 0;
    virtual int32_t ComponentIndex(int32_t aIndex) const = 0;
    // A pseudo-random number from 0 to aCount - 1 (the 'rand' feature's choice), from the
    // generator the run seeds, so that shaping again repeats the choices.
    virtual int32_t RandomAlternate(int32_t aCount) = 0;
    // The glyph at aIndex becomes aOutput.
    virtual void StoreSubstitutionSingle(int32_t aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aInput,
                                         TGlyphContainer* aOutput) = 0;
    // The glyph at aIndex, glyph aInputPosition of the rule's first input class, becomes
    // the rule's output sequence for that position (each output class gives its glyph
    // there, or its first glyph); an empty sequence removes it.
    virtual void StoreSubstitutionMultiple(int32_t aIndex, const TGSUBSimpleItem& aItem, int32_t aInputPosition) = 0;
    // The component glyphs (the first at aIndex, in input order) become one ligature glyph.
    virtual void StoreSubstitutionLigature(int32_t aIndex, const TGSUBSimpleItem& aItem,
                                           const std::vector<int32_t>& aComponents, bool aAllMarks,
                                           TGlyphContainer* aOutput) = 0;

    // --- what pair adjustment asks ---
    // The design-space location at which positioning values are taken; nullptr for the
    // font's default master.
    virtual const TBaseLayer* CurrentLayer() const = 0;
    // An information line in the trace.
    virtual void StoreInfo(const QString& aText) = 0;
    // aFirst is added to the glyph at aIndex and aSecond to the glyph at aNextIndex, the
    // second glyph is linked to the first and the pair is traced; the run index rises to
    // aNextIndex when aValueFormat2IsAvailable, else to aIndex (it never goes back).
    virtual void StorePair(int32_t aIndex, int32_t aNextIndex, const TGPOSPair& aPair, TGlyphContainer* aFirstGlyph,
                           TGlyphContainer* aSecondGlyph, const TOTGPOSValue& aFirst, const TOTGPOSValue& aSecond,
                           bool aValueFormat2IsAvailable) = 0;
};

} // namespace vellumite
