/*
 * Implements the base behaviour shared by the items of the layout model, and the non-owning lookup
 * list passed around between them. Name, comment and user data sit in a record that is made only
 * when something non-empty is first set, so the setters and the text copy test for that record
 * before they touch it. Operations that change an item's content report to the model stamp, and
 * the public copy calls validate their source before handing over to the virtual copy steps.
 */
#include "layout/feature_set_objects.h"


#include <algorithm>

#include "fontdata/font_data_types.h"
#include "fontdata/stream_helper.h"
#include "layout/feature_set_records.h"
#include "layout/model_stamp.h"

namespace vellumite {

// --- TObjectExData ---------------------------------------------------------------------

TObjectExData::~TObjectExData() = default;

const QString& TObjectExData::EmptyText()
{
    // Name and CommentText return references, so an item without the record needs a text that
    // outlives the call.
    static const QString empty;
    return empty;
}

TObjectExData::TExtra& TObjectExData::Extra()
{
    if (!fExtra) fExtra = std::make_unique<TExtra>();
    return *fExtra;
}

// An empty text given to an item without the record leaves it without one: it reads
// the same.
void TObjectExData::SetName(const QString& aName)
{
    if (fExtra || !aName.isEmpty()) Extra().Name = aName;
}

void TObjectExData::SetUserData(std::unique_ptr<TObjectEx> aUserData)
{
    // Passing null to an item that has the record frees the object held so far; without the record
    // there is nothing to free and none is made.
    if (fExtra || aUserData) Extra().UserData = std::move(aUserData);
}

void TObjectExData::SetCommentText(const QString& aComment)
{
    if (fExtra || !aComment.isEmpty()) Extra().Comment = aComment;
}

void TObjectExData::CopyTexts(const TObjectExData& aSource)
{
    // Going through the setters lets an empty source text clear one held here, yet creates no
    // record for it. User data is not copied.
    SetName(aSource.Name());
    SetCommentText(aSource.CommentText());
}

void TObjectExData::ForceValidName() { SetName(FilterPostScriptName(Name())); }

// --- TAbstractFeatureSetObject ---------------------------------------------------------

void TAbstractFeatureSetObject::Assign(const TAbstractFeatureSetObject* aObject)
{
    if (!aObject) RaiseError(QStringLiteral("Cannot assign \"nil\" to \"%s\""), {ClassName()});
    // The checks come before the stamp, so a refused copy does not count as a change; the
    // dereference below relies on RaiseError not returning.
    TLayoutModelStamp::Changed();
    DoAssign(*aObject);
}

void TAbstractFeatureSetObject::AssignByRef(const TAbstractFeatureSetObject* aObject)
{
    if (!aObject) RaiseError(QStringLiteral("Cannot assign \"nil\" to \"%s\""), {ClassName()});
    // The test runs on this item, so a source of a derived class passes while one of a base class
    // is refused.
    if (!IsOfClassOf(*aObject))
        RaiseError(QStringLiteral("Cannot assign \"%s\" to \"%s\""), {aObject->ClassName(), ClassName()});
    if (aObject->FeatureSet() != fFeatureSet)
        RaiseError(QStringLiteral("Cannot assign \"%s\" by reference to \"%s\" because they are not part of the same "
                                  "featureset!"),
                   {aObject->ClassName(), ClassName()});
    TLayoutModelStamp::Changed();
    DoAssignByRef(*aObject);
}

QString TAbstractFeatureSetObject::GetDisplayName() const { return Name(); }

QString TAbstractFeatureSetObject::GetDisplayNameEx() const { return GetDisplayName(); }

bool TAbstractFeatureSetObject::GetEmpty() const { return false; }

void TAbstractFeatureSetObject::DoAssign(const TAbstractFeatureSetObject& aSource) { AssignTexts(aSource); }

void TAbstractFeatureSetObject::DoAssignByRef(const TAbstractFeatureSetObject& aSource) { AssignTexts(aSource); }

void TAbstractFeatureSetObject::LoadFromProjectStreamZX13(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    // Clear is virtual, so a derived item drops its own content here before the texts are read.
    Clear();
    TStreamHelper helper(aStream);
    // A record's empty text leaves the field as it was.
    QString name = Name();
    QString comment = Comment();
    ReadRecordText(helper, name);
    ReadRecordText(helper, comment);
    SetName(name);
    SetComment(comment);
}

void TAbstractFeatureSetObject::SaveToProjectStreamZX14(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    // Name first, then comment: loading reads the two records in this order.
    helper.WriteString(Name());
    helper.WriteString(Comment());
}

void TAbstractFeatureSetObject::SaveToUndoStream(TStream&) const {}

// Leaves name, comment, id, state and reference count as they are; only the stamp is told.
void TAbstractFeatureSetObject::Clear() { TLayoutModelStamp::Changed(); }

void TAbstractFeatureSetObject::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TLayoutModelStamp::Changed();
    Clear();
    AssignTexts(aSource);
}

void TAbstractFeatureSetObject::LoadFromUndoStream(TStream&) { TLayoutModelStamp::Changed(); }

void TAbstractFeatureSetObject::ClearReferences() { fRefCount = 0; }

void TAbstractFeatureSetObject::Reference() { ++fRefCount; }

void TAbstractFeatureSetObject::LoadFromFontStream(TOpenTypeFeatureFontStream&) {}

void TAbstractFeatureSetObject::SaveToFontStream(TOpenTypeFeatureFontStream&, TTableOptimizer*) {}

// --- TLookupList -----------------------------------------------------------------------

TAbstractFeatureSetLookup* TLookupList::Items(int32_t aIndex) const
{
    // Checked here because indexing the vector itself does not test its bounds.
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return fItems[static_cast<size_t>(aIndex)];
}

int32_t TLookupList::IndexOf(const TAbstractFeatureSetLookup* aLookup) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aLookup);
    return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
}

int32_t TLookupList::Add(TAbstractFeatureSetLookup* aLookup)
{
    fItems.push_back(aLookup);
    return Count() - 1;
}

void TLookupList::MoveToFront(TAbstractFeatureSetLookup* aLookup)
{
    const int32_t i = IndexOf(aLookup);
    // An absent lookup gives -1, so nothing is erased and the insertion below simply adds it.
    if (i >= 0) fItems.erase(fItems.begin() + i);
    fItems.insert(fItems.begin(), aLookup);
}

void TLookupList::AddUnique(TAbstractFeatureSetLookup* aLookup)
{
    if (IndexOf(aLookup) < 0) Add(aLookup);
}

void TLookupList::AddUniqueRange(const TLookupList& aRange)
{
    // Each lookup of this list is already in it, so there is nothing to add.
    if (&aRange == this) return;
    for (TAbstractFeatureSetLookup* lookup : aRange.fItems) AddUnique(lookup);
}

void TLookupList::RemoveRange(const TLookupList& aRange)
{
    const std::vector<TAbstractFeatureSetLookup*> range = aRange.fItems;  // aRange may be this list
    for (TAbstractFeatureSetLookup* lookup : range) {
        const int32_t i = IndexOf(lookup);
        // One occurrence goes per entry of the range: removing {A} from {A, B, A} leaves {B, A}.
        if (i >= 0) fItems.erase(fItems.begin() + i);
    }
}

} // namespace vellumite
