/*
 * Keeps the ordered glyph list of one class and answers questions about it: duplicates, overlap,
 * containment, pending deletions and use. Glyph indexes passed in are turned into the font's glyph
 * objects, and go back to indexes when the class is written or listed. Changes move the layout
 * change stamp, and those that may bring in a duplicate also reset the cached uniqueness answer.
 * The duplicate, overlap and containment tests share counters stored in the glyphs, so each one
 * clears and refills them before reading and cannot be interleaved with another.
 */
#include "layout/glyph_class.h"

#include <algorithm>

#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "layout/feature_set_records.h"
#include "layout/glyph_class_reference_list.h"

namespace vellumite {

// The sub-class list is made at once because SubClasses() dereferences it without a test. Setting
// fSource here does not move the source generation.
TGlyphClass::TGlyphClass(TOpenTypeFeatureSet* aFeatureSet, TGlyphClassSource aSource)
    : TAbstractFeatureSetObject(aFeatureSet),
      fSubClasses(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fSource(aSource)
{
}

// Defined here because the header only forward-declares TGlyphClassReferenceList, and unique_ptr
// needs the complete type to destroy it.
TGlyphClass::~TGlyphClass() = default;

TFontContainer& TGlyphClass::Font() const { return GlyphSpaceOf(*FeatureSet()); }

// Yields an entry even for an index the font does not hold, so a class built from an index list
// keeps that list's length; the feature set is told of the swap.
TGlyphContainer* TGlyphClass::GlyphOrNotdef(int32_t aGlyphId) const
{
    TFontContainer& font = Font();
    if (font.ValidGlyphId(aGlyphId)) return font.Items(aGlyphId);
    NoteUnheldIn(*FeatureSet());
    return font.Items(0);
}

TGlyphContainer* TGlyphClass::PrimaryGlyph() const
{
    if (fGlyphs.Count() == 0) RaiseError(QStringLiteral("Internal error: Glyph class \"%s\" is empty?"), {Name()});
    return fGlyphs.Items(0);
}

int32_t TGlyphClass::PrimaryGlyphIndex() const
{
    return fGlyphs.Count() == 0 ? -1 : fGlyphs.Items(0)->GlyphIndex();
}

void TGlyphClass::DoAssign(const TAbstractFeatureSetObject& aSource) { DoAssignByRef(aSource); }

void TGlyphClass::DoAssignByRef(const TAbstractFeatureSetObject& aSource)
{
    TLayoutModelStamp::Changed();
    TAbstractFeatureSetObject::DoAssignByRef(aSource);
    // The cast needs aSource to be a TGlyphClass. This class's deletion flags and sub-classes are
    // not touched here.
    const auto& source = static_cast<const TGlyphClass&>(aSource);
    ChangeSource(source.fSource);
    fGlyphs.Assign(source.fGlyphs);
    fUniqueState = cusUnknown;
}

void TGlyphClass::AssignByValue(const TGlyphClass& aSource)
{
    TLayoutModelStamp::Changed();
    SetName(aSource.Name());
    // Collected aside, so aSource may be this class. Several indexes this font lacks all become
    // glyph 0, so a source without duplicates can still produce some; hence the unknown state
    // below.
    TGlyphContainerList glyphs;
    for (const TGlyphContainer* g : aSource.fGlyphs) glyphs.Add(GlyphOrNotdef(g->GlyphIndex()));
    fGlyphs.Assign(glyphs);
    fUniqueState = cusUnknown;
}

void TGlyphClass::AddGlyphByID(int32_t aGlyphId)
{
    TLayoutModelStamp::Changed();
    fGlyphs.Add(GlyphOrNotdef(aGlyphId));
    fUniqueState = cusUnknown;
}

void TGlyphClass::AddGlyphByIDs(const TGlyphIdList& aGlyphIds)
{
    TLayoutModelStamp::Changed();
    for (uint16_t id : aGlyphIds) fGlyphs.Add(GlyphOrNotdef(id));
    fUniqueState = cusUnknown;
}

void TGlyphClass::AddByClass(const TGlyphClass& aClass)
{
    TLayoutModelStamp::Changed();
    const TGlyphContainerList glyphs = aClass.fGlyphs;  // aClass may be this class
    for (TGlyphContainer* g : glyphs) fGlyphs.Add(g);
    fUniqueState = cusUnknown;
}

void TGlyphClass::AddUniqueByGlyph(TGlyphContainer* aGlyph)
{
    TLayoutModelStamp::Changed();
    // The cached uniqueness answer needs no reset: a glyph that was absent cannot make a
    // duplicate, and a class that already has one keeps it.
    fGlyphs.AddUnique(aGlyph);
}

void TGlyphClass::AddUniqueByClass(const TGlyphClass& aClass)
{
    TLayoutModelStamp::Changed();
    fGlyphs.AddUniqueRange(aClass.fGlyphs);
}

void TGlyphClass::AddUniqueGlyphByID(int32_t aGlyphId)
{
    TLayoutModelStamp::Changed();
    fGlyphs.AddUnique(GlyphOrNotdef(aGlyphId));
}

void TGlyphClass::RemoveDupes()
{
    TLayoutModelStamp::Changed();
    fGlyphs.ClearReferences();
    fGlyphs.ReferenceGlyphs();
    // Walking from the back drops later occurrences first. For A, B, A the counters are A 2 and B
    // 1: the last A goes and its counter falls to 1, B stays, and the first A now stays too.
    // Without the Dereference the first A would be deleted as well.
    for (int32_t i = fGlyphs.Count() - 1; i >= 0; --i) {
        TGlyphContainer* g = fGlyphs.Items(i);
        if (g->ReferenceCount() == 1) continue;
        g->Dereference();
        fGlyphs.Delete(i);
    }
    fUniqueState = cusYes;
}

void TGlyphClass::DeleteMarkedGlyphs()
{
    TLayoutModelStamp::Changed();
    for (int32_t i = fGlyphs.Count() - 1; i >= 0; --i)
        if (fGlyphs.Items(i)->States().Contains(gsDeletePending)) fGlyphs.Delete(i);
}

bool TGlyphClass::Matches(const TGlyphContainer* aGlyph) const
{
    return IsSingleClass() && fGlyphs.Count() > 0 && fGlyphs.Items(0) == aGlyph;
}

bool TGlyphClass::Matches(const TGlyphClass& aClass) const { return fGlyphs.Matches(aClass.fGlyphs); }

bool TGlyphClass::OverlapsWith(const TGlyphClass& aClass) const
{
    // Only the counters of this class's glyphs are read at the end, so only they need clearing;
    // counting aClass then marks the shared glyphs.
    fGlyphs.ClearReferences();
    aClass.fGlyphs.ReferenceGlyphs();
    return fGlyphs.IsReferenced();
}

bool TGlyphClass::Contains(const TGlyphClass& aClass) const
{
    // Both lists are cleared before either is counted. Clearing aClass's glyphs after the first
    // count would wipe the counts of the glyphs both classes hold.
    fGlyphs.ClearReferences();
    aClass.fGlyphs.ClearReferences();
    fGlyphs.ReferenceGlyphs();
    aClass.fGlyphs.ReferenceGlyphs();
    for (const TGlyphContainer* g : aClass.fGlyphs)
        if (g->ReferenceCount() == 1) return false;
    return true;
}

bool TGlyphClass::Deleting() const
{
    for (const TGlyphContainer* g : fGlyphs)
        if (g->States().Contains(gsDeletePending)) return true;
    return false;
}

void TGlyphClass::CalculateUniqueState(QString& aInfo)
{
    aInfo.clear();
    fGlyphs.ClearReferences();
    fGlyphs.ReferenceGlyphs();
    // Set before the loop so that the early return on a repeated glyph leaves the right answer
    // cached; an empty class ends as cusYes.
    fUniqueState = cusNo;
    for (const TGlyphContainer* g : fGlyphs) {
        if (g->ReferenceCount() != 1) {
            aInfo = g->Name();
            return;
        }
    }
    fUniqueState = cusYes;
}

bool TGlyphClass::GetIsUnique(QString& aInfo)
{
    if (fUniqueState == cusUnknown) CalculateUniqueState(aInfo);
    return fUniqueState == cusYes;
}

void TGlyphClass::GetGlyphIdList(TGlyphIdList& aList) const
{
    for (const TGlyphContainer* g : fGlyphs) aList.Add(static_cast<uint16_t>(g->GlyphIndex()));
}

// Replaces what aList held, whereas GetGlyphIdList adds to it.
void TGlyphClass::GetRecursiveGlyphsList(TGlyphContainerList& aList) const { aList.Assign(fGlyphs); }

int32_t TGlyphClass::MarkGlyphFlags(TGlyphContainerFlag aFlag, int32_t aCount)
{
    int32_t changed = 0;
    // An aCount beyond the class is cut to its size; a negative one marks nothing.
    const int32_t n = std::min(aCount, fGlyphs.Count());
    for (int32_t i = 0; i < n; ++i) {
        TGlyphContainer* g = fGlyphs.Items(i);
        if (g->Flags().Contains(aFlag)) continue;
        g->DoFlagChange({aFlag}, {});
        ++changed;
    }
    return changed;
}

int32_t TGlyphClass::MarkGlyphFlagsAll(TGlyphContainerFlag aFlag) { return MarkGlyphFlags(aFlag, fGlyphs.Count()); }

int32_t TGlyphClass::MarkGlyphFlagAt(TGlyphContainerFlag aFlag, int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= fGlyphs.Count()) return 0;
    TGlyphContainer* g = fGlyphs.Items(aIndex);
    if (g->Flags().Contains(aFlag)) return 0;
    g->DoFlagChange({aFlag}, {});
    return 1;
}

bool TGlyphClass::AnyGlyphUsed() const
{
    return std::any_of(fGlyphs.begin(), fGlyphs.end(), [](const TGlyphContainer* g) { return g->IsUsed(); });
}

bool TGlyphClass::AnyGlyphAccessible() const
{
    return std::any_of(fGlyphs.begin(), fGlyphs.end(), [](const TGlyphContainer* g) { return g->IsAccessible(); });
}

void TGlyphClass::SetOTTypeCalc(TGlyphOpenTypeType aType, int32_t aCount)
{
    TLayoutModelStamp::Changed();
    for (TGlyphContainer* g : fGlyphs) {
        g->SetOTTypeCalc(aType);
        // The count only rises: with aCount 2, a glyph at 3 keeps 3 and one at 1 goes to 2.
        if (aCount > g->LigaCompCountCalc()) g->SetLigaCompCountCalc(aCount);
    }
}

// Of three glyphs, one pending sets only kgfHasGlyphsDeleting, three pending set both flags. The
// undo record of the class list relies on a marked class carrying both.
void TGlyphClass::CalculateClassDeletionFlags()
{
    int32_t pending = 0;
    for (const TGlyphContainer* g : fGlyphs) {
        if (!g->States().Contains(gsDeletePending)) continue;
        fFlags.Include(kgfHasGlyphsDeleting);
        ++pending;
    }
    if (pending > 0 && pending == fGlyphs.Count()) fFlags.Include(kgfMarkedForDeletion);
}

QString TGlyphClass::GetDisplayName() const
{
    if (IsSingleClass() && fGlyphs.Count() > 0) return fGlyphs.Items(0)->Name();
    return QLatin1Char('@') + TAbstractFeatureSetObject::GetDisplayName();
}

void TGlyphClass::LoadFromProjectStreamZX13(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    // Reads in the order SaveToProjectStreamZX14 writes. The glyphs are appended without clearing
    // the list, so the class should be a fresh one.
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    TStreamHelper helper(aStream);
    ChangeSource(static_cast<TGlyphClassSource>(helper.ReadByte()));
    const int32_t count = helper.ReadCount(4);
    TFontContainer& font = Font();
    for (int32_t i = 0; i < count; ++i) fGlyphs.Add(font.Items(helper.ReadInteger()));
    fUniqueState = cusUnknown;
}

void TGlyphClass::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    TStreamHelper helper(aStream);
    helper.WriteByte(static_cast<uint8_t>(fSource));
    helper.WriteInteger(fGlyphs.Count());
    for (const TGlyphContainer* g : fGlyphs) helper.WriteInteger(g->GlyphIndex());
}

void TGlyphClass::SaveToUndoStream(TStream& aStream) const
{
    // The number of pairs is known only after the loop, so its place is kept ahead of them and
    // filled last. Positions count the pending glyphs too, so this must run before
    // DeleteMarkedGlyphs.
    TReservedCount count(aStream);
    TStreamHelper helper(aStream);
    int32_t pairs = 0;
    for (int32_t i = 0; i < fGlyphs.Count(); ++i) {
        const TGlyphContainer* g = fGlyphs.Items(i);
        if (!g->States().Contains(gsDeletePending)) continue;
        helper.WriteInteger(i);
        helper.WriteInteger(g->GlyphIndex());
        ++pairs;
    }
    count.Fill(pairs);
}

void TGlyphClass::LoadFromUndoStream(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(8);
    if (count == 0) return;
    TFontContainer& font = Font();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = helper.ReadInteger();
        const int32_t glyphIndex = helper.ReadInteger();
        // Ascending pairs mean that everything before a position is back when it is used. If B and
        // D of A, B, C, D were deleted, the positions are 1 and 3: A, C becomes A, B, C and then
        // A, B, C, D. A position equal to the count appends.
        if (position < 0 || position > fGlyphs.Count())
            RaiseError(QStringLiteral("Undo/Redo data corrupted: Invalid glyphlist index"));
        if (!font.ValidGlyphId(glyphIndex)) RaiseError(QStringLiteral("Undo/Redo data corrupted: Invalid glyph index"));
        fGlyphs.Insert(position, font.Items(glyphIndex));
        // Reset for each pair, so that glyphs already inserted are accounted for if a later pair
        // raises.
        fUniqueState = cusUnknown;
    }
}

} // namespace vellumite
