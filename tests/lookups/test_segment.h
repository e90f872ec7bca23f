/*
 * Keeps glyphs in a plain list and applies to it what the lookups report, so that a test can
 * compare the resulting text and trace. The overrides answer questions about the walk, the
 * neighbours a lookup may see and the input sequence. Substitutions then edit fEntries,
 * positionings add advances or trace lines, and both may push fRunIndex forward so that the walk
 * passes the glyphs just handled. An index is a position in fEntries, so it goes stale once an
 * entry before it is inserted or erased.
 */
#pragma once
// A script segment of real glyphs for the tests of lookup application: glyph classes in
// use given per position (base, ligature, mark), skipping under lookup flags as the
// shaper skips, in-sequence marks that travel with their entries, the context depth, and
// a trace written as lines. Tests change it through Replace, Insert and Remove, the way
// the shaper's substitution operations do (a new entry starts marked in-sequence).
// The substitutions change it as the shaper's segment does: the entries they make keep
// the ligature id and component of the glyph they replace, a ligature that is not made
// of marks only takes a new ligature id and numbers the glyphs after its components.

#include <QString>
#include <QStringList>

#include <random>
#include <vector>

#include "font/glyph_container.h"
#include "fontdata/gpos_anchors.h"
#include "fontdata/gpos_value_record.h"
#include "layout/glyph_class.h"
#include "layout/gsub_simple_items.h"
#include "layout/lookup_base.h"
#include "layout/lookup_subtables.h"
#include "layout/shaping_segment.h"

namespace vellumite::testing {

// The type alone decides which lookup flag skips an entry and whether it acts as a mark. A
// ligature also ends the renumbering of the glyphs behind a new ligature.
enum TTestGlyphType : uint8_t { ttgBase = 1, ttgLigature = 2, ttgMark = 3 };

class TTestSegment : public TCustomScriptSegment, public TShapingObserver {
public:
    // Entries are built as {glyph, type, in-sequence} and the other fields take their defaults, so
    // a new field belongs after these three. The glyph is not owned: erasing an entry deletes no
    // glyph.
    struct TEntry {
        TGlyphContainer* Glyph;
        TTestGlyphType Type;
        bool InSequence;
        // Added by positioning lookups.
        int32_t XAdvance = 0;
        // Stays 0 until a ligature forms in front of the glyph. Glyphs that share a number belong
        // to the same ligature.
        int32_t LigatureIndex = 0;
        // Counted from 0: the component of the ligature that the glyph follows.
        int32_t ComponentIndex = 0;
        bool IncludeGSUB = true;
    };

    // The segment observes itself: its trace lines are what the lookups report.
    explicit TTestSegment(std::vector<TGlyphContainer*> aGlyphs) {
        SetObserver(this);
        // Every glyph starts as a base, whatever it really is, so a test must call SetType before
        // mark or ligature flags have an effect.
        for (TGlyphContainer* g : aGlyphs) fEntries.push_back({g, ttgBase, true});
    }

    std::vector<TEntry> fEntries;
    std::vector<QString> fTrace;
    int32_t fRunIndex = 0;
    int32_t fOperateRange = 0;
    int32_t fDepth = 0;
    bool fBackward = false;
    bool fAtBreakPoint = false;
    // The last number given out. It is raised before use, so the first ligature gets 2 and never
    // shares the 0 of untouched glyphs.
    int32_t fLigatureIndex = 1;
    // The fixed seed gives each new segment the same series of random alternates, which keeps
    // expected results repeatable.
    std::mt19937 fRandom{123};

    // The glyph names joined by blanks.
    QString Text() const {
        QStringList names;
        for (const TEntry& e : fEntries) names << e.Glyph->Name();
        return names.join(QLatin1Char(' '));
    }
    QString TraceText() const {
        QStringList lines(fTrace.begin(), fTrace.end());
        return lines.join(QLatin1Char('\n'));
    }
    void SetType(int32_t aIndex, TTestGlyphType aType) { fEntries.at(static_cast<size_t>(aIndex)).Type = aType; }
    // Only the glyph changes. Type, ligature numbers, advance and in-sequence mark stay, so a mark
    // remains a mark until SetType is called.
    void Replace(int32_t aIndex, TGlyphContainer* aGlyph) {
        TEntry& e = fEntries.at(static_cast<size_t>(aIndex));
        e.Glyph = aGlyph;
    }
    // An index equal to the glyph count appends. The walk position is not adjusted here.
    void Insert(int32_t aIndex, TGlyphContainer* aGlyph) {
        fEntries.insert(fEntries.begin() + aIndex, TEntry{aGlyph, ttgBase, true});
    }
    void Remove(int32_t aIndex) { fEntries.erase(fEntries.begin() + aIndex); }
    // After a change at aIndex the walk goes on behind it, as the shaper's does.
    void UpdateRunIndex(int32_t aIndex) {
        // The index is only raised, never lowered. With the walk at 2, a change at 4 sets it to 4
        // and NextRunIndex then gives 5, while a change at 1 leaves it at 2.
        if (aIndex > fRunIndex) fRunIndex = aIndex;
    }

    // --- the shaper's walk ---
    void SetRunMode(bool aBackward) override { fBackward = aBackward; }
    // SetRunMode must come first, because the direction picks the starting end. An empty segment
    // starts at 0 forward or -1 backward, and Running is false for both.
    void ResetRunIndex() override { fRunIndex = fBackward ? GlyphCount() - 1 : 0; }
    // The count is read anew on each call, so a forward walk takes account of glyphs added or
    // removed on the way.
    bool Running() const override { return fBackward ? fRunIndex >= 0 : fRunIndex < GlyphCount(); }
    int32_t RunIndex() const override { return fRunIndex; }
    void NextRunIndex() override { fRunIndex += fBackward ? -1 : 1; }
    // No feature and no position is held back, so lookups are tried everywhere.
    bool DoProcess(const TTag&, int32_t) override { return true; }
    void AlignCursive() override {}
    TTag GetCurrentFeatureTag() const override { return TTag(); }
    void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) override {
        fTrace.push_back(QStringLiteral("sub ") + aSubTable.Name());
    }

    // --- glyphs and navigation ---
    bool AtBreakPoint() const override { return fAtBreakPoint; }
    int32_t GlyphCount() const override { return static_cast<int32_t>(fEntries.size()); }
    TGlyphContainer* GetGlyph(int32_t aIndex) const override { return fEntries.at(static_cast<size_t>(aIndex)).Glyph; }
    // The filter class concerns marks only: a mark outside it is skipped, and without a class
    // marks are kept. The ignore-marks flag is tested first and wins even over a mark that the
    // class contains.
    bool IgnoreGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const override {
        const TEntry& e = fEntries.at(static_cast<size_t>(aIndex));
        switch (e.Type) {
        case ttgBase: return (aFlags & kLookupFlagIgnoreBaseGlyphs) != 0;
        case ttgLigature: return (aFlags & kLookupFlagIgnoreLigatures) != 0;
        case ttgMark:
            if (aFlags & kLookupFlagIgnoreMarks) return true;
            return aFilterClass && aFilterClass->Glyphs().IndexOf(e.Glyph) < 0;
        }
        return false;
    }
    // The search starts behind aIndex, so -1 looks from the first glyph on. For base, mark, base
    // with marks ignored, index 0 gives 2. The result is -1 when nothing is left.
    int32_t GetNextCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const override {
        for (int32_t i = aIndex + 1; i < GlyphCount(); ++i)
            if (!IgnoreGlyph(i, aFlags, aFilterClass)) return i;
        return -1;
    }
    // Mirrors the forward search: passing the glyph count looks from the last glyph back.
    int32_t GetPrevCompGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass) const override {
        for (int32_t i = aIndex - 1; i >= 0; --i)
            if (!IgnoreGlyph(i, aFlags, aFilterClass)) return i;
        return -1;
    }
    int32_t OperateRangeLength() const override { return fOperateRange; }
    void SetOperateRangeLength(int32_t aLength) override { fOperateRange = aLength; }

    // --- the input sequence ---
    void ResetSequence() override {
        for (TEntry& e : fEntries) e.InSequence = false;
    }
    void InSequence(int32_t aIndex) override { fEntries.at(static_cast<size_t>(aIndex)).InSequence = true; }
    // Finds the marked entry with the given number, counted from 0. The && lets aNumber count down
    // on marked entries only: with marks at 0, 2 and 3, number 1 gives index 2. Too large a number
    // gives -1.
    int32_t SequenceIndex(int32_t aNumber) const override {
        if (aNumber < 0) return -1;
        for (int32_t i = 0; i < GlyphCount(); ++i)
            if (fEntries[static_cast<size_t>(i)].InSequence && aNumber-- == 0) return i;
        return -1;
    }
    int32_t Depth() const override { return fDepth; }
    void SetDepth(int32_t aDepth) override { fDepth = aDepth; }

    // --- the trace ---
    void StoreBeginContextRule(const TContextRule&) override { fTrace.push_back(QStringLiteral("rule")); }
    void StoreBeginContextRuleRev(const TContextRule&) override { fTrace.push_back(QStringLiteral("rule rev")); }
    void StoreEndContextRule() override { fTrace.push_back(QStringLiteral("end")); }
    void StoreRuleMatch(const QString& aText) override { fTrace.push_back(aText); }
    void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int32_t aSequence) override {
        fTrace.push_back(QStringLiteral("lookup %1 %2").arg(aLookup.Name()).arg(aSequence));
    }
    void StoreLookupDone() override { fTrace.push_back(QStringLiteral("done")); }
    void StoreWarning(const QString& aText) override { fTrace.push_back(QStringLiteral("Warning: ") + aText); }
    void StoreError(const QString& aText) override { fTrace.push_back(QStringLiteral("Error: ") + aText); }
    void StoreInfo(const QString& aText) override { fTrace.push_back(aText); }

    // --- substitutions ---
    bool IncludeGSUB(int32_t aIndex) const override { return fEntries.at(static_cast<size_t>(aIndex)).IncludeGSUB; }
    bool ActsAsMark(int32_t aIndex) const override { return fEntries.at(static_cast<size_t>(aIndex)).Type == ttgMark; }
    int32_t LigatureIndex(int32_t aIndex) const override { return fEntries.at(static_cast<size_t>(aIndex)).LigatureIndex; }
    int32_t ComponentIndex(int32_t aIndex) const override {
        return fEntries.at(static_cast<size_t>(aIndex)).ComponentIndex;
    }
    int32_t RandomAlternate(int32_t aCount) override {
        // The result lies in 0 to aCount - 1. Without alternates it is 0 and the generator is not
        // advanced.
        return aCount > 0 ? static_cast<int32_t>(fRandom() % static_cast<uint32_t>(aCount)) : 0;
    }
    void StoreSubstitutionSingle(int32_t aIndex, const TGSUBSimpleItem&, TGlyphContainer*, TGlyphContainer* aOutput) override {
        Replace(aIndex, aOutput);
        UpdateRunIndex(aIndex);
    }
    // Puts one entry per output class in place of the glyph. Each starts as a copy of the source,
    // so type, ligature numbers and advance carry over to all of them.
    void StoreSubstitutionMultiple(int32_t aIndex, const TGSUBSimpleItem& aItem, int32_t aPosition) override {
        // A copy, not a reference: the erase below would leave a reference pointing at another
        // entry or past the end.
        const TEntry source = fEntries.at(static_cast<size_t>(aIndex));
        fEntries.erase(fEntries.begin() + aIndex);
        int32_t at = aIndex;
        for (const TGlyphClass* c : aItem.Output()) {
            TEntry e = source;
            // A class too short for aPosition supplies its first glyph instead.
            e.Glyph = c->Glyphs().Items(aPosition < c->Count() ? aPosition : 0);
            e.InSequence = true;
            fEntries.insert(fEntries.begin() + at++, e);
        }
        if (aItem.Output().IsEmpty()) fTrace.push_back(QStringLiteral("Warning: deleted ") + source.Glyph->Name());
        // Three outputs at index 2 occupy 2 to 4, so the walk is moved to 4 and goes on at 5.
        UpdateRunIndex(aIndex + aItem.Output().Count() - 1);
    }
    // Erases every component and puts the ligature at aIndex. The components must be ascending,
    // and aIndex must be the first of them, or the insertion point would no longer fit after the
    // erasing.
    void StoreSubstitutionLigature(int32_t aIndex, const TGSUBSimpleItem&, const std::vector<int32_t>& aComponents,
                                   bool aAllMarks, TGlyphContainer* aOutput) override {
        TEntry ligature = fEntries.at(static_cast<size_t>(aIndex));
        ligature.Glyph = aOutput;
        ligature.Type = ttgLigature;
        ligature.InSequence = true;
        ligature.ComponentIndex = 0;
        // A ligature of marks only keeps the number copied from the glyph at aIndex and leaves its
        // neighbours alone, so it stays attached to the ligature it sat on.
        if (!aAllMarks) {
            ++fLigatureIndex;
            // Later components overwrite what earlier ones wrote, so each glyph ends with the last
            // component before it. For base, mark, base, mark with components 0 and 2, the marks
            // get 0 and then 1. This must precede the erasing, since aComponents holds the old
            // indexes.
            for (size_t j = 0; j < aComponents.size(); ++j)
                for (int32_t r = aComponents[j] + 1; r < GlyphCount() && fEntries[static_cast<size_t>(r)].Type != ttgLigature; ++r) {
                    fEntries[static_cast<size_t>(r)].LigatureIndex = fLigatureIndex;
                    fEntries[static_cast<size_t>(r)].ComponentIndex = static_cast<int32_t>(j);
                }
            ligature.LigatureIndex = fLigatureIndex;
        }
        // Erased from the last to the first, so that the indexes still to come stay valid.
        for (auto it = aComponents.rbegin(); it != aComponents.rend(); ++it) fEntries.erase(fEntries.begin() + *it);
        fEntries.insert(fEntries.begin() + aIndex, ligature);
        UpdateRunIndex(aIndex);
    }

    // --- positionings: recorded as trace lines, advances added ---
    TBaseLayer* Layer() const override { return nullptr; }
    // Simply the nearest glyph that the flags do not skip: a mark is returned too unless the flags
    // or the filter class exclude it.
    int32_t GetPrecedingBaseGlyph(int32_t aIndex, uint16_t aFlags, const TGlyphClass* aFilterClass,
                                  int32_t) const override {
        return GetPrevCompGlyph(aIndex, aFlags, aFilterClass);
    }
    void StoreSingle(int32_t aIndex, const void*, TGlyphContainer*, const TOTGPOSValue& aValue) override {
        // Added, not set, so that several lookups on one glyph accumulate.
        fEntries.at(static_cast<size_t>(aIndex)).XAdvance += aValue.XAdvance();
        fTrace.push_back(QStringLiteral("single %1 %2").arg(aIndex).arg(aValue.ToInfoString()));
        UpdateRunIndex(aIndex);
    }
    void StorePair(int32_t aFirst, int32_t aSecond, const void*, TGlyphContainer*, TGlyphContainer*,
                   const TOTGPOSValue& aFirstValue, const TOTGPOSValue& aSecondValue, bool aSecondFormat) override {
        fEntries.at(static_cast<size_t>(aFirst)).XAdvance += aFirstValue.XAdvance();
        fEntries.at(static_cast<size_t>(aSecond)).XAdvance += aSecondValue.XAdvance();
        fTrace.push_back(QStringLiteral("pair %1 %2").arg(aFirst).arg(aSecond));
        // Without a second value format the walk stays at the first glyph, so the second can open
        // the next pair. With one, the second glyph is used up: after pair 0 1 the walk goes on at
        // 2 instead of 1.
        UpdateRunIndex(aSecondFormat ? aSecond : aFirst);
    }
    void StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass*, const TGlyphClass*, TGlyphContainer*,
                   TGlyphContainer*, int32_t aComponent, const TOTGPOSAnchor* aFirstAnchor,
                   const TOTGPOSAnchor* aSecondAnchor, bool aCursive, bool) override {
        QString text = QStringLiteral("(NULL)");
        // The trace shows how far the second glyph must shift for the anchors to meet: (300, 700)
        // and (100, 650) give (200, 50). If either anchor is invalid the line keeps (NULL).
        if (TOTGPOSAnchor::IsValid(aFirstAnchor) && TOTGPOSAnchor::IsValid(aSecondAnchor))
            text = QStringLiteral("(%1, %2)")
                       .arg(aFirstAnchor->XCoord() - aSecondAnchor->XCoord())
                       .arg(aFirstAnchor->YCoord() - aSecondAnchor->YCoord());
        fTrace.push_back(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(aCursive ? QStringLiteral("cursive") : QStringLiteral("mark"))
                             .arg(aFirst)
                             .arg(aSecond)
                             .arg(aComponent)
                             .arg(text));
        UpdateRunIndex(aSecond);
    }
};

} // namespace vellumite::testing
