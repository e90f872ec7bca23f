#pragma once
// The rule model of the contextual lookups (context and chained context substitution and
// positioning, and the reverse chaining substitution): a rule is a backtrack, an input
// and a lookahead sequence of glyph classes plus the sequence lookup records that name a
// nested lookup and the input position it is applied at.
//
// The backtrack is stored closest glyph first (the order of the OpenType backtrack
// arrays); input and lookahead in reading order. A position holding the feature set's
// "class0" stands for every glyph that no other class of that sequence, nor an exclusion
// class of the subtable, holds.
//
// Nested lookups are referenced by object. After a rule is read from a font table, a
// project or undo record, or copied with AssignZX14, its records hold lookup indexes
// (`Index`) until ResolveLookupReferences binds them; a record whose index lies outside
// the lookup list is dropped then.
//
// Records (little-endian):
// - rule: name and comment, the backtrack, input and lookahead class lists (an int32
//   count and each class id, -1 for "class0"), then the lookup records.
// - lookup records: an int32 count, then per record the int32 lookup id (its position in
//   the lookup list) and the int32 input position. Records carry no name.

#include <QString>
#include <cstdint>
#include <memory>

#include "layout/feature_set_lists.h"
#include "layout/feature_set_objects.h"
#include "layout/glyph_class_reference_list.h"
#include "platform/enumset.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TCustomScriptSegment;
class TGlyphContainer;
template <typename TValue> class TGlyphTable;

// The sequences of a context rule, as bits of the glyphs a subtable's class definitions
// put in a class other than "class0" (TContextRule::ApplyToRun).
enum TContextSequenceBit : uint8_t { csbBackTrack = 1, csbInput = 2, csbLookAhead = 4 };

// On a rule only ccfDelete is used (the rule uses a class marked for deletion). On a
// subtable: ccfDelete every rule goes (also without rules), ccfChanged at least one does,
// ccfExclusionChanged an exclusion class is marked for deletion.
enum TContextFlag : uint8_t { ccfDelete, ccfChanged, ccfExclusionChanged };
using TContextFlags = TEnumSet<TContextFlag, uint8_t>;

// How deeply context rules may call each other before their records are skipped.
constexpr int32_t kMaxContextDepth = 100;

// One sequence lookup record.
class TContextSubstTable : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TContextSubstTable)
    using TAbstractFeatureSetObject::TAbstractFeatureSetObject;

    // The nested lookup (not owned); nullptr while unresolved.
    TAbstractFeatureSetLookup* Table() const { return fTable; }
    void SetTable(TAbstractFeatureSetLookup* aTable) { fTable = aTable; }
    // The lookup index waiting to be resolved.
    int32_t Index() const { return fIndex; }
    void SetIndex(int32_t aIndex) { fIndex = aIndex; }
    // The input position (0 = first input glyph) the nested lookup is applied at.
    int32_t Sequence() const { return fSequence; }
    void SetSequence(int32_t aSequence) { fSequence = aSequence; }

    // Copies lookup, index and position as they are.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    // The lookup id and the position; the lookup waits in Index.
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    // No lookup; Index := the id of the source's lookup; the position copied.
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;

    // Applies the nested lookup at the marked input glyph number Sequence of the rule
    // that has just matched, with the operate range aOperateRange - Sequence. aIndex is
    // not used. False at the breakpoint, when no marked glyph has that number (the trace
    // records the error) and when the nested lookup applies nowhere.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aOperateRange,
                    int32_t aAlternateIndex);
    // Counts one reference of the nested lookup, and descends into it while its count is
    // below 100 (which ends cyclic nesting).
    void ReferenceLookups(bool aIncludeRev);

private:
    TAbstractFeatureSetLookup* fTable = nullptr;  // not owned
    int32_t fIndex = 0;
    int32_t fSequence = 0;
};

// The records of one rule, owned, in the order they are applied.
class TContextSubstTableList : public TFeatureSetObjectList<TContextSubstTable> {
public:
    explicit TContextSubstTableList(TOpenTypeFeatureSet* aFeatureSet)
        : TFeatureSetObjectList<TContextSubstTable>(aFeatureSet, true) {}
    using TFeatureSetObjectList<TContextSubstTable>::Add;

    // A record that refers to a lookup.
    TContextSubstTable* Add(TAbstractFeatureSetLookup* aTable, int32_t aSequence);
    // A record with a pending lookup index.
    TContextSubstTable* AddIndex(int32_t aIndex, int32_t aSequence);
    // Appends a value copy (same lookups) / an AssignZX14 copy of every record of aSource.
    void Assign(const TContextSubstTableList& aSource);
    void AssignZX14(const TContextSubstTableList& aSource);
    void ReferenceLookups(bool aIncludeRev);
    // Deletes the last record that refers to aTable.
    void RemoveByTable(const TAbstractFeatureSetLookup* aTable);
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew);
    // From the last record to the first, unbound records are bound to entry Index of
    // aLookupList (the feature set's lookups when nullptr); an index outside it deletes
    // the record.
    void ResolveLookupReferences(const TLookupList* aLookupList);
    // Some record refers to aLookup.
    bool RefersTo(const TAbstractFeatureSetLookup* aLookup) const;
    // Same length; record by record the same lookup and the same position.
    bool Matches(const TContextSubstTableList& aList) const;
    // The largest position, -1 without records.
    int32_t MaxSequence() const;

    // An int32 count and each record.
    void LoadFromProjectStream(TStream& aStream) override;
};

// What a rule matches under: the flags and filter class of its lookup, and the exclusion
// classes of its subtable (glyphs that the "class0" of each sequence leaves out).
struct TContextMatchScope {
    uint16_t Flags = 0;
    const TGlyphClass* Filter = nullptr;
    const TGlyphClassReferenceList* BackTrackExcl = nullptr;
    const TGlyphClassReferenceList* InputExcl = nullptr;
    const TGlyphClassReferenceList* LookAheadExcl = nullptr;
};

class TContextRule : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TContextRule)
    explicit TContextRule(TOpenTypeFeatureSet* aFeatureSet);
    ~TContextRule() override;

    TGlyphClassReferenceList& BackTrack() const { return *fBackTrack; }
    TGlyphClassReferenceList& Input() const { return *fInput; }
    TGlyphClassReferenceList& LookAhead() const { return *fLookAhead; }
    TContextSubstTableList& SubstTables() const { return *fSubstTables; }
    TContextFlags Flags() const { return fFlags; }
    void SetFlags(TContextFlags aFlags) { fFlags = aFlags; }

    // The input sequence is empty.
    bool IsEmpty() const { return fInput->IsEmpty(); }
    // "class0" stands at some position of the three sequences.
    bool UsesClass0() const;
    // Input length plus lookahead length.
    int32_t GetMaxContext() const { return fInput->Count() + fLookAhead->Count(); }
    // The item counts of the nested lookups, up to the first context lookup.
    int32_t GetItemCount() const;
    // Same three sequences (class by class, equal glyphs) and matching records.
    bool Matches(const TContextRule& aOther) const;

    // Matches the rule at aIndex of the segment in aScope (the lookup's flags and filter,
    // the subtable's exclusion classes) and applies its records; whether it matched (also
    // when its records were skipped at the nesting limit). "class0" at a position stands
    // for the glyphs that no class of that sequence holds in the whole subtable, as class 0
    // of an OpenType class definition: aNamed gives, per glyph, the sequences
    // (TContextSequenceBit) where some rule's class or an exclusion class holds it.
    // Without aNamed only this rule's classes and the exclusion classes count.
    bool ApplyToRun(const TContextMatchScope& aScope, TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                    int32_t aAlternateIndex, const TGlyphTable<uint8_t>* aNamed = nullptr);

    // --- maintenance ---
    void ReferenceClasses(bool aIncludeSingle);
    void ReferenceLookups(bool aIncludeRev) { fSubstTables->ReferenceLookups(aIncludeRev); }
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew) {
        fSubstTables->ReplaceLookup(aOld, aNew);
    }
    void ResolveLookupReferences(const TLookupList* aLookupList) {
        fSubstTables->ResolveLookupReferences(aLookupList);
    }
    // {ccfDelete} when a class of the three sequences is marked for deletion.
    void CalculateDeletionFlags();
    // Drops missing class references from the three sequences.
    void RemoveInvalidItems();
    // Removes the first occurrence of aClass from the lookahead, the input and the
    // backtrack; whether the rule held it.
    bool RemoveClass(const TGlyphClass* aClass);
    // aGlyph stands in a class other than "class0" of the three sequences / the class
    // object stands in them.
    bool UsesGlyph(const TGlyphContainer* aGlyph) const;
    bool UsesClass(const TGlyphClass* aClass) const;

    // Appends the source's class references and value copies of its records.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    // The base clear, then the three sequences and the records emptied.
    void Clear() override;
    // Classes of this feature set at the source's class ids; records waiting for the ids
    // of the source's lookups.
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;

private:
    // The trace text of a match at aIndex.
    QString MatchText(const TContextMatchScope& aScope, const TCustomScriptSegment& aScriptSegment,
                      int32_t aIndex) const;

    std::unique_ptr<TGlyphClassReferenceList> fBackTrack;
    TContextFlags fFlags;
    std::unique_ptr<TGlyphClassReferenceList> fInput;
    std::unique_ptr<TGlyphClassReferenceList> fLookAhead;
    std::unique_ptr<TContextSubstTableList> fSubstTables;
};

// A plain list of rules that does not own them.
using TRuleList = std::vector<TContextRule*>;

// The rules that share one first input class, for writing.
struct TClassTreeItem {
    TRuleList Rules;
    TGlyphClass* GlyphClass = nullptr;  // not owned
};

class TClassTree {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TClassTreeItem& Items(int32_t aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
    TClassTreeItem& Add(TGlyphClass* aClass);
    void Clear() { fItems.clear(); }
    // The rules of the first item whose class has aClass's glyph sequence; nullptr for
    // none.
    TRuleList* GetRuleList(const TGlyphClass& aClass) const;

private:
    std::vector<std::unique_ptr<TClassTreeItem>> fItems;
};

// The rules of a subtable, owned, in the order they are tried.
class TContextRuleList : public TFeatureSetObjectList<TContextRule> {
public:
    explicit TContextRuleList(TOpenTypeFeatureSet* aFeatureSet) : TFeatureSetObjectList<TContextRule>(aFeatureSet, true) {}

    // A new empty rule, appended.
    TContextRule* AddRule();
    // Appends an AssignZX14 copy of every rule of aSource.
    void AssignZX14(const TContextRuleList& aSource);
    bool UsesClass0() const;
    // Not the same list, same length, rule by rule matching.
    bool Matches(const TContextRuleList& aOther) const;
    int32_t GetItemCount() const;
    int32_t GetMaxContext() const;
    // Every rule has an empty input (also without rules).
    bool GetEmpty() const;
    bool HasSubstTables() const;
    void CalculateDeletionFlags();
    void ReferenceClasses(bool aIncludeSingle);
    void ReferenceLookups(bool aIncludeRev);
    void RemoveInvalidItems();
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew);
    void ResolveLookupReferences(const TLookupList* aLookupList);
    // Deletes every rule that has a record referring to aLookup.
    void RemoveLookup(const TAbstractFeatureSetLookup* aLookup);
    // Moves every rule of aSource to the end of this list; aSource ends empty.
    void TakeRules(TContextRuleList& aSource);
    // Empties the records of every rule whose only record refers to an empty lookup.
    void Optimize();
    // Orders the rules for writing: by first input glyph, grouped, stable.
    void SortByClass();
    // Groups the rules by their first input class (by content), in list order; rules
    // without input are left out.
    void GetClassTree(TClassTree& aTree) const;
    void DumpToLog() const {}

    // An int32 count and each rule.
    void LoadFromProjectStream(TStream& aStream) override;
};

} // namespace vellumite
