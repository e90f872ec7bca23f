#pragma once
// The base of every GSUB and GPOS lookup of the layout model: the lookup flag word, the
// mark filtering class and the owned, ordered subtables that carry the rules. Each
// lookup type is a class that answers its lookup kind and its subtable class; almost
// everything else a lookup does is passed on to its subtables.
//
// Lookup classes are made by name through the registry below (the virtual constructor
// takes the feature set); the lookup types register themselves.
//
// Records (little-endian), read by the version of the layout-model section:
// - project: name and comment; the flag word (uint16, versions above 2); a reserved
//   int32 written as -1 and the filter class id (int32, -1 for none; versions above 6);
//   the int32 subtable count and each subtable's record.
// - undo: the reserved int32, the filter class id, the subtable count and each
//   subtable's undo record (the lookup must hold that many subtables).
//
// A lookup's subtables are freed with it, on the thread that frees the lookup.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "layout/feature_set_objects.h"
#include "layout/lookup_kinds.h"
#include "layout/lookup_subtables.h"

namespace vellumite {

class TGlyphClass;

// Bits of the lookup flag word the model tests itself (the word is kept whole).
using TOTLFLookupFlags = uint16_t;
constexpr TOTLFLookupFlags kLookupFlagRightToLeft = 0x0001;
constexpr TOTLFLookupFlags kLookupFlagIgnoreBaseGlyphs = 0x0002;
constexpr TOTLFLookupFlags kLookupFlagIgnoreLigatures = 0x0004;
constexpr TOTLFLookupFlags kLookupFlagIgnoreMarks = 0x0008;
constexpr TOTLFLookupFlags kLookupFlagUseMarkFilteringSet = 0x0010;
constexpr TOTLFLookupFlags kLookupFlagMarkAttachmentType = 0xFF00;

// A lookup class: its name and its virtual constructor.
using TLookupCreate = std::unique_ptr<TAbstractFeatureSetLookup> (*)(TOpenTypeFeatureSet* aFeatureSet);
struct TLookupClass {
    QString Name;
    TLookupCreate Create = nullptr;
    explicit operator bool() const { return Create != nullptr; }
};

template <class T> std::unique_ptr<TAbstractFeatureSetLookup> MakeLookup(TOpenTypeFeatureSet* aFeatureSet)
{
    return std::make_unique<T>(aFeatureSet);
}

// The registry of lookup classes by name. Registering a name again replaces its class;
// both answer the constructor the name had (nullptr for none).
TLookupCreate RegisterLookupClass(const QString& aName, TLookupCreate aCreate);
TLookupCreate UnRegisterLookupClass(const QString& aName);
// The class of that name; an empty one when none is registered.
TLookupClass LookupClassByName(const QString& aName);
// The engine's own lookup classes live in a layer above this one; they hand the registry
// the call that registers them all (lookups/lookup_classes.h), and the registry makes it
// once, at its first use in the process, so that every program that reads or makes
// lookups finds them, whether or not it registered them itself.
using TLookupRegistrar = void (*)();
void SetLookupClassRegistrar(TLookupRegistrar aRegistrar);
// Makes the registrar's registrations, once per process. A kind's own registration calls
// it before its first registration, so that the registrar, which makes that same
// registration again, runs first and not from within it.
void RegisterEngineLookupClasses();

class TAbstractFeatureSetLookup : public TAbstractFeatureSetObject {
public:
    explicit TAbstractFeatureSetLookup(TOpenTypeFeatureSet* aFeatureSet);
    ~TAbstractFeatureSetLookup() override;

    TOTLFLookupFlags Flags() const { return fFlags; }
    // Stores the word unchanged.
    void SetFlags(TOTLFLookupFlags aFlags) { fFlags = aFlags; }
    TGlyphClass* FilterClass() const { return fFilterClass; }
    // Sets bit 0x0010 with a class and clears it without one.
    void SetFilterClass(TGlyphClass* aClass);
    // Bit 0x0010 exactly when a filter class is set.
    void UpdateFlags();
    // A lookup that ignores marks keeps no filter class (bit 0x0010 is left to UpdateFlags).
    void NormalizeMarks();
    TFeatureSetLookupSubList& SubTables() const { return *fSubTables; }
    int32_t ItemCount() const { return GetItemCount(); }
    int32_t FullItemCount() const { return fSubTables->GetFullItemCount(); }
    int32_t ContextInputCount() const { return GetContextInputCount(); }
    int32_t GetFullItemCount() const { return fSubTables->GetFullItemCount(); }
    int32_t GetMaxContext() const { return fSubTables->GetMaxContext(); }

    // --- subtables ---
    // A new subtable of the lookup's subtable class, not added.
    std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable();
    TAbstractFeatureSetLookupSub* AddSubTable(const QString& aName);
    // Named "Subtable %d" with the count after adding.
    TAbstractFeatureSetLookupSub* AddSubTable();
    void RemoveEmptySubTables() { fSubTables->RemoveEmptySubTables(); }
    // Takes over aLookup's subtables (named after it), which keeps none; with this
    // lookup itself only the names change.
    void MergeWith(TAbstractFeatureSetLookup& aLookup);

    // --- identity ---
    QString LookupTypeDescription() const { return LookupKindToString(GetLookupKind()); }
    bool IsChainedContext() const { return IsContextLookupKind(GetLookupKind()); }
    bool IsUnknown() const { return GetLookupKind() == 0; }
    // Same kind, flag word and filter class, and matching subtables.
    bool Matches(const TAbstractFeatureSetLookup& aLookup) const;

    // --- item operations ---
    // The name; with the counts "name (n)" or "name (n/f)"; " <- not used!" when no
    // reference was counted.
    QString GetDisplayNameEx() const override;
    bool GetEmpty() const override { return fSubTables->IsEmpty(); }
    // Name, comment, flag word, the filter class of this feature set with the source's
    // id, and copies of the subtables.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    // Name, comment and flag word.
    void DoAssignByRef(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override;
    // Flag word 0, no filter class, no subtables.
    void Clear() override;
    void LoadFromUndoStream(TStream& aStream) override;

    // --- what each lookup type answers or does ---
    virtual int32_t GetItemCount() const { return fSubTables->GetItemCount(); }
    // Takes one master's values from another lookup (single and pair adjustment do).
    virtual void ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup& aSource, TBaseLayer* aLayer) {}
    // True: the lookup walks the run backward (reverse chaining substitution).
    virtual bool GetRunMode() const { return false; }
    virtual int32_t GetContextInputCount() const;
    virtual TLookupKind GetLookupKind() const { return 0; }
    // Raises unless the lookup type answers it.
    virtual TLookupSubClass GetSubTableClass() const;
    virtual void DeleteMarkedGlyphs();
    virtual void PrepareForFontSave() { fSubTables->PrepareForFontSave(); }
    virtual void BreakClass(TGlyphClass* aClass) { fSubTables->BreakClass(aClass); }
    // Context lookups drop the rules that call aLookup.
    virtual void RemoveLookup(TAbstractFeatureSetLookup* aLookup) {}
    virtual void Optimize() {}
    // Before the model is split for writing: a lookup whose table form is gathered from
    // other lookups (reverse chaining substitution) gathers it now, while they are all
    // at hand.
    virtual void SaveToInternalStream() {}
    // Becomes a copy of aLookup (same kind, same feature set); "Lookup type mismatch"
    // for another kind.
    virtual void Clone(const TAbstractFeatureSetLookup& aLookup);
    virtual bool GetInputClass(int32_t aIndex, TGlyphClass& aClass) {
        return fSubTables->GetInputClass(aIndex, aClass);
    }
    virtual bool IsGPOS() const { return IsGPOSLookupKind(GetLookupKind()); }
    virtual bool IsGSUB() const { return IsGSUBLookupKind(GetLookupKind()); }
    // Names "Subtable %d" every subtable with a blank name, or every one with aForce.
    virtual void CreatePrettySubTableNames(bool aForce);
    // Context lookups add the lookups they call, to the given depth.
    virtual void GetUsedLookups(TLookupList& aLookups, int32_t aDepth) {}

    // --- passed on to the subtables ---
    void AutoClass() { fSubTables->AutoClass(); }
    void BreakReferencedClasses() { fSubTables->BreakReferencedClasses(); }
    void CalculateDeletionFlags() { fSubTables->CalculateDeletionFlags(); }
    void ClearValues() { fSubTables->ClearValues(); }
    void SortItems() { fSubTables->SortItems(); }
    void MoveCodepoints() { fSubTables->MoveCodepoints(); }
    void ReferenceAnchors() { fSubTables->ReferenceAnchors(); }
    // The filter class counts one reference, then the subtables count theirs.
    void ReferenceClasses(bool aIncludeSingle);
    void ReferenceLookups(bool aIncludeRev) { fSubTables->ReferenceLookups(aIncludeRev); }
    // The subtables drop the class; so does the lookup when it is its filter class.
    void RemoveClass(TGlyphClass* aClass);
    void RemoveAnchorClass(TAnchorClass* aAnchorClass) { fSubTables->RemoveAnchorClass(aAnchorClass); }
    void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) { fSubTables->ReplaceAnchorClass(aOld, aNew); }
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew) {
        fSubTables->ReplaceLookup(aOld, aNew);
    }
    void ResolveReferences(const TLookupList* aLookupList) { fSubTables->ResolveReferences(aLookupList); }
    void RemoveInvalidItems() { fSubTables->RemoveInvalidItems(); }
    int32_t MarkGlyphFlags() { return fSubTables->MarkGlyphFlags(); }
    bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData) {
        return fSubTables->GetSuggestedGlyphNameInfo(aGlyphNameData);
    }
    void Reinterpolate(TFontMaster* aMaster) { fSubTables->Reinterpolate(aMaster); }
    int32_t SplitSubTables() { return fSubTables->SplitForSave(); }
    void LoadFromUndoStreamMasters(TStream& aStream) { fSubTables->LoadFromUndoStreamMasters(aStream); }
    void SaveToUndoStreamMasters(TStream& aStream) const { fSubTables->SaveToUndoStreamMasters(aStream); }

    // --- shaping ---
    // At one position; whether a subtable applied.
    bool ApplyToRun1255(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) {
        return fSubTables->ApplyToRun(aScriptSegment, aIndex, aAlternateIndex);
    }
    // Over the whole segment, while the segment's work budget lasts (spent, the lookup
    // does nothing and the trace says where shaping stopped). A right-to-left cursive
    // lookup aligns the cursive chains afterwards.
    void ApplyToRunFull(TCustomScriptSegment& aScriptSegment, int32_t aAlternateIndex);

protected:
    // The filter class part that opens the undo record: the reserved int32 and the
    // filter class id (-1 for none).
    void SaveFilterClassToStream(TStream& aStream) const;
    void LoadFilterClassFromStream(TStream& aStream);
    // The subtable entries of an undo record: a count, then per entry the subtable's index, a
    // byte that is 1 when undo re-creates the subtable there, and the subtable's own record.
    // aEntry answers for subtable i: -1 for no entry, else the re-create byte. Loading raises
    // on an index outside the subtables and resolves the references afterwards.
    void SaveSubTableUndoEntries(TStream& aStream, const std::function<int(int32_t)>& aEntry) const;
    void LoadSubTableUndoEntries(TStream& aStream);

private:
    TOTLFLookupFlags fFlags = 0;
    TGlyphClass* fFilterClass = nullptr;  // not owned: a class of the feature set
    std::unique_ptr<TFeatureSetLookupSubList> fSubTables;
};

} // namespace vellumite
