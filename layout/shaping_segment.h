#pragma once
// What the lookups of the layout model ask of the run of glyphs they are applied to:
// one script segment of a text being shaped. The preview shaper's script segment
// implements it; the lookups see nothing else of the shaper.

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "layout/glyph_table.h"
#include "layout/shaping_memo.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TBaseLayer;
class TOTGPOSAnchor;
class TOTGPOSValue;
class TAbstractFeatureSetLookupSub;
class TContextRule;
class TGlyphClass;
class TGlyphContainer;
class TGSUBSimpleItem;

// The work shaping a text may do, counted: positions walked, glyphs passed over under a
// lookup's flags, nested lookups called and glyphs made; and the length a segment may
// grow to. Both follow from the text's length when shaping starts (as HarfBuzz bounds a
// buffer by its max_ops and max_len), so that what a text shapes to depends on the text
// and the font alone, never on the machine's load, and a font whose lookups call
// themselves or grow the run cannot make shaping run or allocate without end. Once the
// budget is spent shaping stops where it is and the trace says so.
class TShapingBudget {
public:
    static constexpr int64_t kOperationsPerGlyph = 1024;
    static constexpr int64_t kMinOperations = 16384;
    static constexpr int64_t kLengthPerGlyph = 8;
    static constexpr int64_t kMinLength = 16384;

    // A new budget for a text of aGlyphs glyphs.
    void Start(int64_t aGlyphs);
    bool Started() const { return fStarted; }
    bool Spent() const { return fSpent; }
    // The operations and the segment length the budget allows.
    int64_t Operations() const { return fOperations; }
    int64_t MaxLength() const { return fMaxLength; }
    // Takes aCount operations; false once the budget is spent (now or before).
    bool Spend(int64_t aCount)
    {
        if (fSpent) return false;
        fLeft -= aCount;
        if (fLeft >= 0) return true;
        fSpent = true;
        return false;
    }
    // A segment may be aLength glyphs long; false (and the budget is spent) when not.
    bool AllowsLength(int64_t aLength)
    {
        if (fSpent) return false;
        if (aLength <= fMaxLength) return true;
        fSpent = true;
        return false;
    }
    // Whether the warning that the budget stopped shaping is yet to be given (true once).
    bool TakeReport()
    {
        if (!fSpent || fReported) return false;
        fReported = true;
        return true;
    }

private:
    bool fStarted = false;
    bool fSpent = false;
    bool fReported = false;
    int64_t fOperations = 0;
    int64_t fLeft = 0;
    int64_t fMaxLength = 0;
};

// A subtable passed by at a glyph where it can do nothing: what it leaves in the trace is
// its own node and a node for each of its rules tried there (RuleCount of them at Rules).
struct TSubTableTried {
    const TAbstractFeatureSetLookupSub* SubTable;
    TContextRule* const* Rules;
    int32_t RuleCount;
};

// Who listens to the shaping of a segment: the trace that explains it and the debugger's
// breakpoint. A segment has none unless one is asked for (TCustomScriptSegment::Observer);
// the lookups report to it only behind that one test, so that shaping without a listener
// makes no node and builds no text for one.
class TShapingObserver {
public:
    virtual ~TShapingObserver() = default;

    // The breakpoint is reached: every subtable returns at once without applying.
    virtual bool AtBreakPoint() const { return false; }
    // The subtable being tried.
    virtual void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) = 0;
    // The subtables were tried in this order and none could do anything, at aRepeat
    // glyphs one after the other: for each glyph the same as StoreLookupSub for each
    // subtable followed by StoreContextRulesTried for its rules (unless at the
    // breakpoint). aSubTables lies in an array KeepSubTablesTried answered.
    virtual void StoreLookupSubsTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat)
    {
        for (int32_t r = 0; r < aRepeat; ++r)
            for (int32_t i = 0; i < aCount; ++i) {
                StoreLookupSub(*aSubTables[i].SubTable);
                if (aSubTables[i].RuleCount > 0 && !AtBreakPoint())
                    StoreContextRulesTried(aSubTables[i].Rules, aSubTables[i].RuleCount);
            }
    }
    // A copy of the subtables (and their rules) that stays as long as the observer's
    // record does, for StoreLookupSubsTried; observers that keep nothing answer aSubTables.
    virtual const TSubTableTried* KeepSubTablesTried(const TSubTableTried* aSubTables, int32_t aCount)
    {
        return aSubTables;
    }

    // --- context rules ---
    virtual void StoreBeginContextRule(const TContextRule& aRule) = 0;
    virtual void StoreBeginContextRuleRev(const TContextRule& aRule) = 0;
    virtual void StoreEndContextRule() = 0;
    // A rule tried that cannot match at the glyph (its first class lacks it): the same
    // as opening and closing its node.
    virtual void StoreContextRuleTried(const TContextRule& aRule)
    {
        StoreBeginContextRule(aRule);
        StoreEndContextRule();
    }
    // StoreContextRuleTried for aCount rules in a row.
    virtual void StoreContextRulesTried(TContextRule* const* aRules, int32_t aCount)
    {
        for (int32_t i = 0; i < aCount; ++i) StoreContextRuleTried(*aRules[i]);
    }
    virtual void StoreRuleMatch(const QString& aText) = 0;
    virtual void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int32_t aSequence) = 0;
    virtual void StoreLookupDone() = 0;

    // --- lines ---
    virtual void StoreWarning(const QString& aText) = 0;
    virtual void StoreError(const QString& aText) = 0;
    // An information line (a class-based pair subtable that keeps a position it does not
    // adjust). Observers without lines ignore it.
    virtual void StoreInfo(const QString& aText) {}
    // The information line "Class based match for first <class> - Index <index> : <glyph>";
    // an observer may keep the three and make the text only when it is read.
    virtual void StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex, const TGlyphContainer* aGlyph);
};

class TCustomScriptSegment {
public:
    virtual ~TCustomScriptSegment() = default;

    // --- the work budget (TShapingBudget) ---
    // The budget of the text the segment belongs to: one shared by the segments of a
    // text (ShareBudget), else the segment's own.
    TShapingBudget& Budget() const { return fSharedBudget ? *fSharedBudget : fOwnBudget; }
    void ShareBudget(TShapingBudget* aBudget) { fSharedBudget = aBudget; }
    // Takes aCount operations (a budget nobody started starts from this segment's
    // length); false once the budget is spent: the caller does nothing more.
    bool SpendWork(int64_t aCount) const
    {
        TShapingBudget& budget = Budget();
        if (!budget.Started()) budget.Start(GlyphCount());
        return budget.Spend(aCount);
    }
    bool WorkSpent() const { return Budget().Spent(); }
    // The segment may grow by aCount glyphs; false (the budget is spent) when not.
    bool MayGrow(int64_t aCount) const
    {
        TShapingBudget& budget = Budget();
        if (!budget.Started()) budget.Start(GlyphCount());
        return budget.AllowsLength(int64_t(GlyphCount()) + aCount);
    }
    // Once the budget is spent: the warning "Shaping stopped at glyph %d: the work budget
    // of the text is spent (%d operations, %d glyphs)" in the trace, once per text.
    void ReportWorkSpent();
    // Walk forward (false) or backward (true: reverse chaining lookups).
    virtual void SetRunMode(bool aBackward) = 0;
    // The run index to the first glyph, or to the last one when walking backward.
    virtual void ResetRunIndex() = 0;
    // The run index lies inside the segment.
    virtual bool Running() const = 0;
    virtual int32_t RunIndex() const = 0;
    // One glyph on in the walking direction.
    virtual void NextRunIndex() = 0;
    // The walk goes on behind aIndex (a later index than the run index); segments that
    // keep no walk of their own ignore it.
    virtual void UpdateRunIndex(int32_t aIndex) {}
    // Walks on over the glyphs that aActing does not hold and those for which
    // aPass(aContext, glyph) answers true, from the run index in the walking direction
    // while it lies inside the segment; how many were passed. The walk stops at the first
    // other glyph.
    using TGlyphPassTest = bool (*)(const void* aContext, const TGlyphContainer* aGlyph);
    virtual int32_t PassGlyphs(const TGlyphDigest& aActing, TGlyphPassTest aPass, const void* aContext)
    {
        int32_t passed = 0;
        for (; Running(); NextRunIndex(), ++passed) {
            const int32_t index = RunIndex();
            if (index < 0 || index >= GlyphCount()) break;
            const TGlyphContainer* glyph = GetGlyph(index);
            if (aActing.MayHold(glyph) && !aPass(aContext, glyph)) break;
        }
        return passed;
    }
    // Whether a lookup of the feature applies at the index (the positional features
    // 'init', 'medi', 'fina' and 'isol' only where the glyph has that form).
    virtual bool DoProcess(const TTag& aFeatureTag, int32_t aIndex) = 0;
    // DoProcess answers true at every index for the feature (then it need not be asked).
    virtual bool ProcessesEveryIndex(const TTag& aFeatureTag) const { return false; }
    // The alternate a lookup of the feature picks at the index, where DoProcess is asked:
    // aAlternateIndex unless the feature is given another value there.
    virtual int32_t AlternateIndexAt(const TTag& aFeatureTag, int32_t aIndex, int32_t aAlternateIndex)
    {
        return aAlternateIndex;
    }
    // After a right-to-left cursive lookup: aligns the cursive chains of the segment.
    virtual void AlignCursive() = 0;

    // The tag of the feature being applied (TTag() when none).
    virtual TTag GetCurrentFeatureTag() const = 0;

    // --- who listens: the trace and its breakpoint (TShapingObserver) ---
    // nullptr unless a trace was asked for; every report goes through this one test, so
    // that without a listener no trace node and no text for one is made.
    TShapingObserver* Observer() const { return fObserver; }
    void SetObserver(TShapingObserver* aObserver) { fObserver = aObserver; }
    // The observer's breakpoint is reached: every subtable returns at once without applying.
    bool AtBreakPoint() const { return fObserver && fObserver->AtBreakPoint(); }

    // --- glyphs and navigation under a lookup's flags ---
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

    // --- what the positionings ask ---
    // The design-space location the segment is shaped at (values and anchors are
    // resolved there); nullptr for the font's default master.
    virtual TBaseLayer* Layer() const = 0;
    // The glyph a mark at aIndex attaches to (lookup kinds 3 mark to base, 4 mark to
    // mark, 6 mark to ligature) or the glyph before a cursive glyph (kind 7); -1 for none.
    virtual int32_t GetPrecedingBaseGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass,
                                          int32_t aLookupKind) const = 0;
    // Adds aValue to the glyph at aIndex. aItem: the rule that applied (kept in the trace only).
    virtual void StoreSingle(int32_t aIndex, const void* aItem, TGlyphContainer* aGlyph, const TOTGPOSValue& aValue) = 0;
    // Adds the two values to the glyphs at aFirst and aSecond; the walk goes on behind
    // aSecond when the second value format is present, else behind aFirst.
    virtual void StorePair(int32_t aFirst, int32_t aSecond, const void* aItem, TGlyphContainer* aFirstGlyph,
                           TGlyphContainer* aSecondGlyph, const TOTGPOSValue& aFirstValue,
                           const TOTGPOSValue& aSecondValue, bool aSecondFormatPresent) = 0;
    // Attaches the glyph at aSecond to the glyph at aFirst so that the anchors meet (both
    // valid), or only records "(NULL)". Marks: aFirst is the base, the anchors the base's
    // and the mark's. Cursive: the preceding glyph's exit and the glyph's entry anchor;
    // aVerticalAdjust asks the chain to be brought to the baseline.
    virtual void StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aBaseGroup,
                           const TGlyphClass* aMarkGroup, TGlyphContainer* aFirstGlyph,
                           TGlyphContainer* aSecondGlyph, int32_t aComponent, const TOTGPOSAnchor* aFirstAnchor,
                           const TOTGPOSAnchor* aSecondAnchor, bool aCursive, bool aVerticalAdjust) = 0;

    // --- look-up tables of subtables ---
    // What a subtable derived from its items to find them fast (an index by glyph), kept
    // while one lookup is applied to the segment (ApplyToRunFull clears them first): the
    // layout model does not change meanwhile, so a subtable checks its table against its
    // items once per application instead of at every glyph. nullptr when aOwner has
    // stored nothing since.
    const void* ShapingTable(const void* aOwner) const
    {
        // Subtables ask in the same order at every glyph: the search starts behind the
        // last one found.
        const size_t count = fShapingTables.size();
        for (size_t k = 0, at = fShapingCursor; k < count; ++k, ++at) {
            if (at >= count) at = 0;
            if (fShapingTables[at].first == aOwner) {
                fShapingCursor = at + 1;
                return fShapingTables[at].second.get();
            }
        }
        return nullptr;
    }
    void StoreShapingTable(const void* aOwner, std::shared_ptr<const void> aTable)
    {
        fShapingTables.emplace_back(aOwner, std::move(aTable));
    }
    // The table aOwner stored for this application, made by aMake (answering a
    // std::shared_ptr<T>) and stored the first time it is asked for.
    template <typename T, typename TMake> const T& ShapingTableOf(const void* aOwner, TMake aMake)
    {
        if (const void* table = ShapingTable(aOwner)) return *static_cast<const T*>(table);
        std::shared_ptr<T> made = aMake();
        const T& result = *made;
        StoreShapingTable(aOwner, std::move(made));
        return result;
    }
    // The same for a table made from the layout model alone, which aMemo keeps from one
    // application to the next while the model is not edited (TShapingMemo::Kept).
    template <typename T, typename TMake> const T& KeptShapingTableOf(const void* aOwner, TShapingMemo& aMemo, TMake aMake)
    {
        return ShapingTableOf<const T>(aOwner, [&] { return aMemo.Kept<T>(aMake); });
    }
    void ClearShapingTables()
    {
        fShapingTables.clear();
        fShapingCursor = 0;
    }

private:
    TShapingObserver* fObserver = nullptr;
    TShapingBudget* fSharedBudget = nullptr;
    mutable TShapingBudget fOwnBudget;
    std::vector<std::pair<const void*, std::shared_ptr<const void>>> fShapingTables;
    mutable size_t fShapingCursor = 0;
};

} // namespace vellumite
