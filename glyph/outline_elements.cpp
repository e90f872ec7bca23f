// The element list: structure, change notification, adding, copying, deleting,
// ordering, finding, point access and the streams.

#include "glyph/outline_elements.h"

#include <algorithm>

#include "fontdata/stream_helper.h"

namespace vellumite {

namespace {
[[noreturn]] void RangeError() { throw EArgumentOutOfRangeException("Argument out of range"); }
} // namespace

TOutlineElements::TOutlineElements(TCustomOutline* aParent) : fParent(aParent) {}

// The derived lists hold pointers into contours and members that the elements own, so they are
// emptied first and never point at freed elements.
TOutlineElements::~TOutlineElements() {
    fOutlineContours.Clear();
    fOutlineComponents.Clear();
    // Elements are freed without notifying: nobody listens to a list being destroyed.
    fItems.clear();
}

TOutlineElement* TOutlineElements::Items(int32_t aIndex) const {
    if (!ValidIndex(aIndex)) RangeError();
    return fItems[static_cast<size_t>(aIndex)].get();
}

int32_t TOutlineElements::IndexOf(const TOutlineElement* aElement) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (fItems[i].get() == aElement) return i;
    return -1;
}

// The reference stays the same from call to call, but what it lists is rebuilt after a change, so
// a contour pointer taken from it must not be kept past the deletion of its path.
TOutlineContours& TOutlineElements::OutlineContours() {
    UpdateLists();
    return fOutlineContours;
}

TOutlineComponents& TOutlineElements::OutlineComponents() {
    UpdateLists();
    return fOutlineComponents;
}

TGlyphType TOutlineElements::GlyphType() {
    const bool contours = OutlineContours().Count() > 0;
    const bool components = OutlineComponents().Count() > 0;
    if (contours) return components ? gtHybrid : gtSimple;
    return components ? gtComposite : gtEmpty;
}

TBaseLayer* TOutlineElements::GetLayer() const { return fParent ? fParent->BaseLayer() : nullptr; }
TCustomGlyphContainer* TOutlineElements::OwningGlyph() const { return fParent ? fParent->OwningGlyph() : nullptr; }
TCustomFontContainer* TOutlineElements::OwningFont() const { return fParent ? fParent->OwningFont() : nullptr; }

// The flag drops before the listener is called, so a listener that reads the contour or component
// list gets one rebuilt from the current elements.
void TOutlineElements::NotifyChange() {
    fListsValid = false;
    if (fListener) fListener->ElementsChanged(this);
}

void TOutlineElements::UpdateLists() {
    if (fListsValid) return;
    fOutlineContours.Clear();
    fOutlineComponents.Clear();
    // Each list's room at once, not grown as it fills.
    int32_t paths = 0;
    // The comparison adds 1 for a path and 0 otherwise: five elements with three paths reserve 3
    // contours and 5 - 3 = 2 components.
    for (const auto& e : fItems) paths += e->AsPath() != nullptr;
    fOutlineContours.Reserve(paths);
    fOutlineComponents.Reserve(Count() - paths);
    for (const auto& e : fItems) {
        if (TOutlinePath* p = e->AsPath())
            fOutlineContours.AddReference(&p->Contour());
        else if (TOutlineComponent* c = e->AsComponent())
            fOutlineComponents.Add(&c->Component());
    }
    // Set only once both lists are filled. If filling them throws, the flag stays false and the
    // next read starts again.
    fListsValid = true;
}

// --- adding and copying ----------------------------------------------------

template <typename T>
T* TOutlineElements::InsertNew(int32_t aIndex, std::unique_ptr<T> aElement) {
    // Count() itself is allowed here, unlike in ValidIndex, because inserting at that position
    // appends.
    if (aIndex < 0 || aIndex > Count()) RangeError();
    // The plain pointer is taken before the move, which leaves aElement empty.
    T* element = aElement.get();
    fItems.insert(fItems.begin() + aIndex, std::move(aElement));
    NotifyChange();
    return element;
}

TOutlinePath* TOutlineElements::AddPath(TBezierCurve aBezierCurve) { return InsertPath(Count(), aBezierCurve); }

TOutlinePath* TOutlineElements::InsertPath(int32_t aIndex, TBezierCurve aBezierCurve) {
    return InsertNew(aIndex, std::make_unique<TOutlinePath>(this, aBezierCurve));
}

TOutlineComponent* TOutlineElements::AddComponent() { return InsertComponent(Count()); }

TOutlineComponent* TOutlineElements::InsertComponent(int32_t aIndex) {
    return InsertNew(aIndex, std::make_unique<TOutlineComponent>(this));
}

void TOutlineElements::AddContours(const TOutlineContours& aOutlineContours) {
    for (int32_t i = 0; i < aOutlineContours.Count(); ++i)
        AddPath(bcQuadraticTTF)->Contour().Assign(*aOutlineContours[i]);
}

// Guards against reference cycles. If glyph A already uses glyph B, adding A to B's outline is
// refused, because the walk from A reaches B's index. A list without an owning glyph has nothing
// to form a cycle with, so any glyph that exists is accepted there.
bool TOutlineElements::AcceptsComponentGlyph(TCustomGlyphContainer* aGlyph) const {
    if (!aGlyph) return false;
    TCustomGlyphContainer* own = OwningGlyph();
    if (!own) return true;
    // An outline never comes to contain itself.
    return aGlyph != own && !GlyphUsesGlyph(aGlyph, own->GetGlyphIndex());
}

TOutlineElement* TOutlineElements::AddElement(const TOutlineElement& aElement) {
    if (const TOutlinePath* path = aElement.AsPath()) {
        TOutlinePath* copy = AddPath(bcQuadraticTTF);
        copy->Flags = path->Flags;
        copy->Contour().Assign(path->Contour());
        return copy;
    }
    const TOutlineComponent* source = aElement.AsComponent();
    if (!source || !source->Component().fGlyph) return nullptr;
    TCustomFontContainer* font = OwningFont();
    // The glyph is looked up by name because the source may belong to another font, where the same
    // index can mean a different glyph.
    TCustomGlyphContainer* glyph = font ? font->GlyphByName(source->Component().fGlyph->GetName()) : nullptr;
    // Checked before AddComponent, so a refusal leaves the list untouched and sends no notice.
    if (!AcceptsComponentGlyph(glyph)) return nullptr;
    TOutlineComponent* copy = AddComponent();
    copy->Flags = source->Flags;
    copy->Component().Assign(source->Component());
    // Comes after Assign so that the copy ends up with the glyph found in this font, whatever was
    // taken over from the source member.
    copy->Component().SetGlyph(glyph);
    return copy;
}

void TOutlineElements::AddElements(const TOutlineElements& aElements) {
    // AddElement inserts into fItems, which would invalidate the loop's iterators if both lists
    // were the same.
    if (&aElements == this) return;
    for (const auto& e : aElements.fItems) AddElement(*e);
}

void TOutlineElements::AddComponents(const TOutlineElements& aSrc) {
    if (&aSrc == this) return;
    for (const auto& e : aSrc.fItems)
        if (e->AsComponent()) AddElement(*e);
}

// Copies members directly, without the name lookup or the cycle check of AddElement, so every
// source element gets a copy at the same position. The self test matters because Clear would
// otherwise empty the source before it is read.
void TOutlineElements::Assign(const TOutlineElements& aSource) {
    if (&aSource == this) return;
    Clear();
    for (const auto& e : aSource.fItems) {
        if (const TOutlinePath* path = e->AsPath())
            AddPath(bcQuadraticTTF)->Contour().Assign(path->Contour());
        else if (const TOutlineComponent* component = e->AsComponent())
            AddComponent()->Component().AssignEx(component->Component());
    }
}

void TOutlineElements::AssignUniversal(const TOutlineElements& aSource) {
    if (&aSource == this) return;
    // Two lists that both have no font also compare equal and take the direct copy. Across fonts
    // AddElement may turn components down, so the result can be shorter than the source.
    if (OwningFont() == aSource.OwningFont()) {
        Assign(aSource);
        return;
    }
    Clear();
    for (const auto& e : aSource.fItems) AddElement(*e);
}

// --- deleting and marking --------------------------------------------------

void TOutlineElements::Delete(int32_t aIndex) {
    if (!ValidIndex(aIndex)) RangeError();
    // The element leaves the list and is freed before the notice goes out, so the listener sees
    // the shorter list. NotifyChange also marks the derived lists stale, which until then still
    // refer to the freed element.
    std::unique_ptr<TOutlineElement> element = std::move(fItems[static_cast<size_t>(aIndex)]);
    fItems.erase(fItems.begin() + aIndex);
    element.reset();
    NotifyChange();
}

// Ownership passes to the caller. The element's fParent still names this list, so code that puts
// it into another list has to set it anew, as TakeItemsFrom does.
std::unique_ptr<TOutlineElement> TOutlineElements::Extract(int32_t aIndex) {
    if (!ValidIndex(aIndex)) RangeError();
    std::unique_ptr<TOutlineElement> element = std::move(fItems[static_cast<size_t>(aIndex)]);
    fItems.erase(fItems.begin() + aIndex);
    NotifyChange();
    return element;
}

void TOutlineElements::TakeItemsFrom(TOutlineElements& aSource) {
    if (&aSource == this) return;
    fItems.reserve(fItems.size() + aSource.fItems.size());
    for (auto& e : aSource.fItems) {
        // An element reaches its list through fParent, so it must follow the move or its change
        // notices would go to the old list.
        e->fParent = this;
        fItems.push_back(std::move(e));
    }
    // The moved-from slots are null pointers by now; they have to go, since the other methods
    // dereference every slot.
    aSource.fItems.clear();
    // NotifyChange is not called for either list, so both flags are reset by hand. A caller that
    // wants listeners told must do so itself.
    fListsValid = false;
    aSource.fListsValid = false;
}

// Works from the back so that no elements have to shift. Each Delete sends its own notice: three
// elements give three notices, an empty list none.
void TOutlineElements::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

void TOutlineElements::DeleteElementsOfType(TElementType aElementType) {
    // Runs backwards because a deletion shifts the elements behind it. Going forwards over path,
    // component, component, deleting position 1 would move the last component there while the loop
    // went on to position 2 and missed it.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i]->GetElementType() == aElementType) Delete(i);
}

void TOutlineElements::ClearMarks() {
    // Clears the whole flag set, so the selected flag is lost along with the deletion mark.
    for (const auto& e : fItems) e->Flags.Clear();
}

void TOutlineElements::MarkAllSelected() {
    for (const auto& e : fItems) e->MarkSelected();
}

void TOutlineElements::DeleteMarkedElements() {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i]->Flags.Contains(efMarkedForDeletion)) Delete(i);
}

void TOutlineElements::DeleteElements(const TElementSelection& aSelection) {
    ClearMarks();
    // Marking everything first keeps the selection's indexes valid, as nothing is removed until
    // all have been used. An element listed twice is simply marked twice. A bad index raises here,
    // before any deletion, though marks already set remain.
    for (int32_t i = 0; i < aSelection.Count(); ++i) Items(aSelection[i].ElementIndex)->MarkForDeletion();
    DeleteMarkedElements();
}

void TOutlineElements::DeleteInvalidElements() {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i]->IsInvalid()) Delete(i);
}

// --- order -----------------------------------------------------------------

void TOutlineElements::MoveEx(int32_t CurIndex, int32_t NewIndex) {
    if (!ValidIndex(CurIndex) || !ValidIndex(NewIndex)) RangeError();
    if (CurIndex != NewIndex) {
        std::unique_ptr<TOutlineElement> element = std::move(fItems[static_cast<size_t>(CurIndex)]);
        fItems.erase(fItems.begin() + CurIndex);
        // NewIndex is the element's position in the finished list. Moving 0 to 2 in A, B, C, D
        // first leaves B, C, D, and inserting at 2 gives B, C, A, D.
        fItems.insert(fItems.begin() + NewIndex, std::move(element));
    }
    NotifyChange();
}

// Inserting, deleting and moving do not update fElementIndex; it is a snapshot that lasts until
// the next call. The undo index record depends on that.
void TOutlineElements::ForceValidIndexes() {
    for (int32_t i = 0; i < Count(); ++i) fItems[i]->fElementIndex = i;
}

void TOutlineElements::SortByRevertIndex() {
    // The sort is stable, so elements with equal revert indexes keep their present order.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a->fRevertIndex < b->fRevertIndex; });
    NotifyChange();
}

// --- finding and access ----------------------------------------------------

bool TOutlineElements::ElementAsPath(int32_t aElementIndex, TOutlinePath*& aElement) const {
    // A position out of range yields nullptr and false here, where Items would raise.
    aElement = ValidIndex(aElementIndex) ? fItems[aElementIndex]->AsPath() : nullptr;
    return aElement != nullptr;
}

bool TOutlineElements::ElementAsComponent(int32_t aElementIndex, TOutlineComponent*& aElement) const {
    aElement = ValidIndex(aElementIndex) ? fItems[aElementIndex]->AsComponent() : nullptr;
    return aElement != nullptr;
}

bool TOutlineElements::FindFirstPath(TOutlinePath*& aElement) {
    // Refreshed so that the caller can rely on ElementIndex() of the element found.
    ForceValidIndexes();
    aElement = nullptr;
    for (const auto& e : fItems)
        if ((aElement = e->AsPath())) return true;
    return false;
}

bool TOutlineElements::FindFirstComponent(TOutlineComponent*& aElement) {
    ForceValidIndexes();
    aElement = nullptr;
    for (const auto& e : fItems)
        if ((aElement = e->AsComponent())) return true;
    return false;
}

namespace {

bool ComponentNamed(const TOutlineElement& aElement, const QString& aGlyphName) {
    const TOutlineComponent* c = aElement.AsComponent();
    return c && c->Component().fGlyph && c->Component().fGlyph->GetName() == aGlyphName;
}

TTrueTypePoint* PointOf(TContour& aContour, int32_t aIndex) { return &aContour.Items(aIndex); }

} // namespace

int32_t TOutlineElements::FindFirst(const QString& aGlyphName) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (ComponentNamed(*fItems[i], aGlyphName)) return i;
    return -1;
}

int32_t TOutlineElements::FindLast(const QString& aGlyphName) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (ComponentNamed(*fItems[i], aGlyphName)) return i;
    return -1;
}

bool TOutlineElements::GetNode(int32_t aPointIndex, TTrueTypePoint*& aNode) const {
    aNode = nullptr;
    if (aPointIndex < 0) return false;
    int64_t rest = aPointIndex;
    for (const auto& e : fItems) {
        const TOutlinePath* p = e->AsPath();
        if (!p) continue;
        const int32_t n = p->Contour().Count();
        // With contours of 4 and 3 points, number 5 is not below 4, so 5 - 4 = 1 is carried on and
        // selects point 1 of the second contour. Number 7 runs past the end and returns false.
        if (rest < n) {
            aNode = PointOf(p->Contour(), static_cast<int32_t>(rest));
            return true;
        }
        rest -= n;
    }
    return false;
}

bool TOutlineElements::GetNode(int32_t aElementIndex, int32_t aPointIndex, TTrueTypePoint*& aNode) const {
    aNode = nullptr;
    TOutlinePath* p = nullptr;
    if (!ElementAsPath(aElementIndex, p) || !p->Contour().ValidIndex(aPointIndex)) return false;
    aNode = PointOf(p->Contour(), aPointIndex);
    return true;
}

bool TOutlineElements::GetNode(const TPointSelectionItem& aItem, TTrueTypePoint*& aNode) const {
    return GetNode(aItem.ElementIndex, aItem.PointIndex, aNode);
}

// --- streams ---------------------------------------------------------------

void TOutlineElements::SaveElementToStream(TStream& aStream, int32_t aIndex) const {
    const TOutlineElement& e = *Items(aIndex);
    // SaveToStream leaves out the type byte, so it is written here; LoadElementFromStream reads it
    // first to know which class to create.
    TStreamHelper(aStream).WriteByte(e.GetElementType());
    e.SaveToStream(aStream);
}

void TOutlineElements::SaveToStreamEx(TStream& aStream) const {
    TStreamHelper(aStream).WriteInteger(Count());
    for (int32_t i = 0; i < Count(); ++i) SaveElementToStream(aStream, i);
}

void TOutlineElements::LoadElementFromStream(TStream& aStream, int32_t aIndex) {
    // An element enters the list only once its record has been read in full.
    const uint8_t type = TStreamHelper(aStream).ReadByte();
    std::unique_ptr<TOutlineElement> element;
    if (type == etPath)
        element = std::make_unique<TOutlinePath>(this, bcQuadraticTTF);
    else if (type == etComponent)
        element = std::make_unique<TOutlineComponent>(this);
    else
        RaiseError(QStringLiteral("Unexpected element type"));
    element->LoadFromStream(aStream);
    InsertNew(aIndex, std::move(element));
}

void TOutlineElements::LoadFromStreamEx(TStream& aStream) {
    Clear();
    // Each record consumes bytes or raises, so a count larger than the stream ends in a
    // read error rather than in a long loop.
    const int32_t count = TStreamHelper(aStream).ReadInteger();
    // A count of zero or less adds nothing. If a record raises, the elements read before it stay
    // in the list.
    for (int32_t i = 0; i < count; ++i) LoadElementFromStream(aStream, i);
}

void TOutlineElements::CopyRecordsFrom(const TOutlineElements& aSource) {
    if (&aSource == this) return;
    Clear();
    // The copies go into the list without a change notice each: one notice follows the
    // last (or the element that could not be copied), as the list's owner is told the
    // same whether one element changed or many.
    try {
        CopyElementsFrom(aSource);
    } catch (...) {
        if (Count() > 0) NotifyChange();
        throw;
    }
    // With an empty source nothing was added, and the notices sent by Clear already cover what was
    // removed.
    if (Count() > 0) NotifyChange();
}

void TOutlineElements::CopyElementsFrom(const TOutlineElements& aSource) {
    fItems.reserve(aSource.fItems.size());
    TCustomFontContainer* font = OwningFont();
    for (int32_t i = 0; i < aSource.Count(); ++i) {
        const TOutlineElement& e = *aSource.fItems[static_cast<size_t>(i)];
        if (const TOutlinePath* path = e.AsPath()) {
            auto copy = std::make_unique<TOutlinePath>(this, bcQuadraticTTF);
            TContour& contour = copy->Contour();
            // The points stay shared with the source until either side changes them.
            contour.ShareFrom(path->Contour());
            // The const reference selects the const iterators, so looking for flags is not a write
            // to the shared points. The writing loop below runs only when some point really
            // carries flags.
            const TContour& shared = contour;
            if (std::any_of(shared.begin(), shared.end(), [](const TTrueTypePoint& p) { return !p.Flags.Empty(); }))
                for (TTrueTypePoint& p : contour) p.Flags = {};
            fItems.push_back(std::move(copy));
        } else if (const TOutlineComponent* component = e.AsComponent()) {
            auto copy = std::make_unique<TOutlineComponent>(this);
            const TCompositeMember& from = component->Component();
            TCompositeMember& to = copy->Component();
            const int32_t index = from.StoredGlyphIndex();
            to.GlyphIndexOrg = static_cast<uint16_t>(index);
            to.SetMatrix(from.GetMatrix());
            to.OppositeDirection = from.OppositeDirection;
            if (font) {
                // Thrown before the copy is appended, so the unfinished component is freed while
                // the elements copied earlier stay for CopyRecordsFrom to report.
                if (!font->ValidGlyphId(index)) throw EArgumentOutOfRangeException("Argument out of range");
                to.fGlyph = font->GetGlyph(index);
            }
            fItems.push_back(std::move(copy));
        } else {
            RaiseError(QStringLiteral("Unexpected element type"));
        }
    }
}

void TOutlineElements::SaveToStreamUniversal(TStream& aStream) const {
    TStreamHelper(aStream).WriteInteger(Count());
    // No type byte is written here, unlike in SaveElementToStream, because the exchange record
    // includes its own.
    for (const auto& e : fItems) e->SaveToStreamUniversal(aStream);
}

void TOutlineElements::LoadElementFromStreamUniversal(TStream& aStream) {
    TStreamHelper h(aStream);
    const uint8_t type = h.ReadByte();
    if (type == etPath) {
        auto path = std::make_unique<TOutlinePath>(this, bcQuadraticTTF);
        path->LoadFromStream(aStream);
        InsertNew(Count(), std::move(path));
        return;
    }
    if (type != etComponent) RaiseError(QStringLiteral("Unexpected element type"));
    // Read the whole record first: it is consumed whether or not the glyph is found.
    const QString name = h.ReadString();
    TCompositeMember record;
    TCM m;
    for (auto& row : m.M)
        for (double& v : row) v = h.ReadDouble();
    record.SetMatrix(m);
    record.OppositeDirection = h.ReadByte() != 0;
    TCustomFontContainer* font = OwningFont();
    TCustomGlyphContainer* glyph = font ? font->GlyphByName(name) : nullptr;
    // A component whose glyph is missing or would form a cycle is dropped without an error, and
    // the stream already stands at the next record.
    if (!AcceptsComponentGlyph(glyph)) return;
    TCompositeMember& member = AddComponent()->Component();
    member.SetGlyph(glyph);
    member.SetMatrix(record.GetMatrix());
    member.OppositeDirection = record.OppositeDirection;
}

void TOutlineElements::LoadFromStreamUniversal(TStream& aStream) {
    Clear();
    const int32_t count = TStreamHelper(aStream).ReadInteger();
    // Elements are appended rather than placed at i: once a component has been dropped, i would
    // lie beyond the end of the list and the insert would raise.
    for (int32_t i = 0; i < count; ++i) LoadElementFromStreamUniversal(aStream);
}

// Writes the positions last recorded, not the present ones. If A, B, C were recorded as 0, 1, 2
// and A then moved to the end, the list B, C, A writes 1, 2, 0.
void TOutlineElements::SaveIndexesToStream(TStream& aStream) const {
    TStreamHelper h(aStream);
    for (const auto& e : fItems) h.WriteInteger(e->fElementIndex);
}

void TOutlineElements::RestoreIndexesFromStream(TStream& aStream) {
    // Records the order before it is undone, so that saving the indexes afterwards yields the
    // record that reverses this step. Restoring B, C, A to A, B, C leaves A, B, C holding 2, 0, 1,
    // and reading those back gives B, C, A again.
    ForceValidIndexes();
    TStreamHelper h(aStream);
    // The record has no count and is matched by position, so the list must hold the same elements
    // in the same order as when it was saved.
    for (const auto& e : fItems) e->fRevertIndex = h.ReadInteger();
    SortByRevertIndex();
}

// --- decomposition caches --------------------------------------------------

void TOutlineElements::CreateDecomposedElements() {
    // Paths inherit the empty default, so only components build a cache. TDecomposedCaches pairs
    // this call with FreeDecomposedElements, even when the test in between throws.
    for (const auto& e : fItems) e->CreateDecomposed();
}

void TOutlineElements::FreeDecomposedElements() {
    for (const auto& e : fItems) e->FreeDecomposed();
}

} // namespace vellumite
