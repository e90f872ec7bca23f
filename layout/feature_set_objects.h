#pragma once
// The base of every item of a font's layout model (scripts, language systems,
// features, lookups, subtables, glyph classes, feature-variation records and the rule
// items of the lookups): a name, a comment, an id, a reference count, a state and the
// feature set the item belongs to, and the virtual operations through which the lists,
// the project and undo records, the font-table reader and writer and the optimizer
// treat all items alike.
//
// Ids and reference counts are working values: an item's id is its position in its
// owning list right after that list renumbered (`UpdateIds`), which is what references
// between items are written as; its reference count is what the last counting pass
// found (0: unused).
//
// Copying: `Assign` copies the item's content into this item, resolving the items it
// refers to in this item's own feature set; `AssignByRef` copies it sharing the
// referenced items, which is only allowed between items of one feature set.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/enumset.h"
#include "platform/streams.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TFontContainer;
class TGlyphClassList;
class TOpenTypeFeatureList;
class TOpenTypeFeatureSet;
class TTableOptimizer;
class TTableReadContext;

// The exception class of the feature set.
VELLUMITE_DECLARE_EXCEPTION(EFeatureSetException, Exception);

// What the parts of a feature set reach of the set they belong to, so that they take what
// they use instead of the whole of it (the feature set defines these): the font whose
// glyph ids the model names, the set's glyph classes and features, the version of the
// layout-model section being read, the note that reading met what the model cannot hold
// (TOpenTypeFeatureSet::NoteUnheld), and the set's error (EFeatureSetException).
TFontContainer& GlyphSpaceOf(const TOpenTypeFeatureSet& aSet);
TGlyphClassList& GlyphClassesOf(const TOpenTypeFeatureSet& aSet);
TOpenTypeFeatureList& FeaturesOf(const TOpenTypeFeatureSet& aSet);
uint32_t SectionVersionOf(const TOpenTypeFeatureSet& aSet);
void NoteUnheldIn(TOpenTypeFeatureSet& aSet);
[[noreturn]] void RaiseFeatureSetError(const TOpenTypeFeatureSet& aSet, const QString& aFormat,
                                       std::initializer_list<TVarRec> aArgs);

// The memory stream in which GSUB, GPOS and GDEF table data pass between the layout
// readers and writers and the layout model. While a table reader reads the table the
// stream holds, the stream carries the reading's context, so that every subtable spends
// from the table's one budget; a subtable read from a stream without one reads in a
// context of the stream's own bytes.
class TOpenTypeFeatureFontStream : public TMemoryStream {
public:
    TTableReadContext* ReadContext() const { return fReadContext; }
    void SetReadContext(TTableReadContext* aContext) { fReadContext = aContext; }

private:
    TTableReadContext* fReadContext = nullptr;
};

// A named item: the root of every item of the layout model.
class TObjectExData : public TObjectEx {
public:
    TObjectExData() = default;
    ~TObjectExData() override;
    TObjectExData(const TObjectExData&) = delete;
    TObjectExData& operator=(const TObjectExData&) = delete;

    const QString& Name() const { return fExtra ? fExtra->Name : EmptyText(); }
    void SetName(const QString& aName);
    // An object a caller attaches to the item; the model never reads it. The item owns
    // it: setting another one frees the earlier one, and the item frees it with itself.
    TObjectEx* UserData() const { return fExtra ? fExtra->UserData.get() : nullptr; }
    void SetUserData(std::unique_ptr<TObjectEx> aUserData);

    // Keeps only the characters allowed in PostScript names (printable ASCII without
    // the PostScript delimiters), in place; a name of none of them becomes empty.
    void ForceValidName();

protected:
    // The comment of the item (TAbstractFeatureSetObject's), held beside the name.
    const QString& CommentText() const { return fExtra ? fExtra->Comment : EmptyText(); }
    void SetCommentText(const QString& aComment);
    // The name and comment of aSource.
    void AssignTexts(const TObjectExData& aSource)
    {
        if (fExtra || aSource.fExtra) CopyTexts(aSource);
    }

private:
    // Name, comment and user data are held apart, made when one of them is first given:
    // most items have none (a font's thousands of kerning pairs), and each of those takes
    // one pointer instead of two texts and an owner.
    struct TExtra {
        QString Name;
        QString Comment;
        std::unique_ptr<TObjectEx> UserData;
    };
    TExtra& Extra();
    void CopyTexts(const TObjectExData& aSource);
    static const QString& EmptyText();
    std::unique_ptr<TExtra> fExtra;
};

enum TOTFeatureSetState : uint8_t { fssMarkedForDeletion };
using TOpenTypeFeatureSetStates = TEnumSet<TOTFeatureSetState, uint8_t>;

// Declares, in a class derived from TAbstractFeatureSetObject, the class test of
// AssignByRef: a source must be of this class or of a class derived from it. Every
// concrete item class names itself with it.
#define VELLUMITE_FEATURE_SET_CLASS(Self)                                                  \
    bool IsOfClassOf(const ::vellumite::TAbstractFeatureSetObject& aSource) const override { \
        return dynamic_cast<const Self*>(&aSource) != nullptr;                            \
    }

class TAbstractFeatureSetObject : public TObjectExData {
public:
    VELLUMITE_LOG_TAG("DBG:FeatureSet")

    // aFeatureSet: the feature set the item belongs to for its whole life (not owned).
    explicit TAbstractFeatureSetObject(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}
    ~TAbstractFeatureSetObject() override = default;

    const QString& Comment() const { return CommentText(); }
    void SetComment(const QString& aComment) { SetCommentText(aComment); }
    int32_t Id234() const { return fId234; }
    void SetId234(int32_t aValue) { fId234 = aValue; }
    TOpenTypeFeatureSetStates State() const { return fState; }
    void SetState(TOpenTypeFeatureSetStates aState) { fState = aState; }
    int32_t RefCount() const { return fRefCount; }
    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }

    QString DisplayName() const { return GetDisplayName(); }
    QString DisplayNameEx() const { return GetDisplayNameEx(); }
    bool Empty() const { return GetEmpty(); }

    // Value copy of aObject into this item. A missing source raises
    // "Cannot assign "nil" to "<class>"".
    void Assign(const TAbstractFeatureSetObject* aObject);
    // Copy that shares what aObject refers to. Raises, before anything changes, for a
    // missing source, for a source whose class is not this item's class or derived
    // from it, and for a source of another feature set.
    void AssignByRef(const TAbstractFeatureSetObject* aObject);

    // --- the operations every item has; the base behaviour is given with each ---
    // The item's name.
    virtual QString GetDisplayName() const;
    // DisplayName.
    virtual QString GetDisplayNameEx() const;
    // False.
    virtual bool GetEmpty() const;
    // Copies name and comment; items first call this, then copy their content with the
    // items they refer to resolved in their own feature set.
    virtual void DoAssign(const TAbstractFeatureSetObject& aSource);
    // Copies name and comment; items then copy their content sharing what it refers to.
    virtual void DoAssignByRef(const TAbstractFeatureSetObject& aSource);
    // Clear, then the name and comment records.
    virtual void LoadFromProjectStreamZX13(TStream& aStream);
    // The name and comment records.
    virtual void SaveToProjectStreamZX14(TStream& aStream) const;
    // Nothing.
    virtual void SaveToUndoStream(TStream& aStream) const;
    // Nothing.
    virtual void Clear();
    // Clear, then name and comment.
    virtual void AssignZX14(const TAbstractFeatureSetObject& aSource);
    // Nothing.
    virtual void LoadFromUndoStream(TStream& aStream);
    // The reference count becomes 0.
    virtual void ClearReferences();
    // The reference count rises by one.
    virtual void Reference();
    // Nothing.
    virtual void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream);
    // Nothing.
    virtual void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer);

    // Whether aSource is of this item's class or of a class derived from it (see
    // VELLUMITE_FEATURE_SET_CLASS).
    virtual bool IsOfClassOf(const TAbstractFeatureSetObject&) const { return true; }

private:
    int32_t fId234 = 0;
    TOpenTypeFeatureSetStates fState;
    int32_t fRefCount = 0;
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
};

// Traces of the layout-table readers and writers; they record nothing.
inline void FeatureSetDebugLog(const QString&) {}
inline void FeatureSetDebugLogFmt(const QString&, std::initializer_list<TVarRec>) {}

// A plain list of lookups that does not own them: the sets of lookups passed around
// (the list nested lookup references resolve against, the lookups a lookup uses).
class TLookupList {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TAbstractFeatureSetLookup* Items(int32_t aIndex) const;
    TAbstractFeatureSetLookup* operator[](int32_t aIndex) const { return Items(aIndex); }
    int32_t IndexOf(const TAbstractFeatureSetLookup* aLookup) const;
    int32_t Add(TAbstractFeatureSetLookup* aLookup);
    // Moves the lookup to the front (inserts it there when the list lacks it).
    void MoveToFront(TAbstractFeatureSetLookup* aLookup);
    void Clear() { fItems.clear(); }
    // Appends the lookup unless the list holds it (the same object).
    void AddUnique(TAbstractFeatureSetLookup* aLookup);
    // AddUnique for each lookup of aRange, in its order.
    void AddUniqueRange(const TLookupList& aRange);
    // Removes the first occurrence of each lookup of aRange that the list holds.
    void RemoveRange(const TLookupList& aRange);

    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

private:
    std::vector<TAbstractFeatureSetLookup*> fItems;
};

} // namespace vellumite
