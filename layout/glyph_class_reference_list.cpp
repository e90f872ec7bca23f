/*
 * Implements the queries, ordering and stream records of a sequence of borrowed glyph classes.
 * Equality is judged by glyph sequence through Matches, while "class0" is recognised by comparing
 * pointers with the class list of the same feature set. Copying and reading turn ids back into
 * classes through that class list, so it has to be filled before either runs. Undo data is taken
 * while the marked classes are still in the sequence, since it stores their positions;
 * DeleteMarkedGlyphs may drop them only afterwards.
 */
#include "layout/glyph_class_reference_list.h"

#include <QStringList>

#include <algorithm>

#include "layout/glyph_class_list.h"

namespace vellumite {

namespace {

TGlyphClass* Class0Of(const TGlyphClassReferenceList& aList)
{
    return GlyphClassesOf(*aList.FeatureSet()).Class0();
}

} // namespace

TGlyphClassFlags TGlyphClassReferenceList::GetDeletionFlags() const
{
    TGlyphClassFlags flags;
    bool allMarked = true;
    for (const TGlyphClass* c : *this) {
        flags += c->Flags();
        if (!c->Flags().Contains(kgfMarkedForDeletion)) allMarked = false;
    }
    if (allMarked) flags.Include(kgfMarkedForDeletionFull);
    return flags;
}

// The index answered may hold another class object than aClass, because an equal glyph sequence is
// enough for a match.
int32_t TGlyphClassReferenceList::AddUnique(TGlyphClass* aClass)
{
    const int32_t found = FindEqualClass(*aClass);
    return found >= 0 ? found : AddReference(aClass);
}

void TGlyphClassReferenceList::AssignZX14(const TGlyphClassReferenceList& aOther)
{
    // Without this test, Clear would empty the source before it is read.
    if (&aOther == this) return;
    Clear();
    TGlyphClassList& classes = GlyphClassesOf(*FeatureSet());
    for (const TGlyphClass* c : aOther) AddReference(classes.GetClass(*c));
}

bool TGlyphClassReferenceList::Matches(const TGlyphClassReferenceList& aOther) const
{
    // Equal counts also keep the index into aOther in range below.
    if (Count() != aOther.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i) {
        const TGlyphClass* a = Items(i);
        const TGlyphClass* b = aOther.Items(i);
        if (!a || !b || !a->Matches(*b)) return false;
    }
    return true;
}

int32_t TGlyphClassReferenceList::FindEqualClass(const TGlyphClass& aClass) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->Matches(aClass)) return i;
    return -1;
}

TGlyphClass* TGlyphClassReferenceList::FindClassByGlyph(const TGlyphContainer* aGlyph) const
{
    for (TGlyphClass* c : *this)
        if (c->Glyphs().IndexOf(aGlyph) >= 0) return c;
    return nullptr;
}

bool TGlyphClassReferenceList::ContainsGlyph(const TGlyphContainer* aGlyph) const
{
    // "class0" is passed over here because ClassContainsGlyph works out its members from the
    // answer for the other classes.
    const TGlyphClass* class0 = Class0Of(*this);
    for (const TGlyphClass* c : *this)
        if (c != class0 && c->Glyphs().IndexOf(aGlyph) >= 0) return true;
    return false;
}

bool TGlyphClassReferenceList::ClassContainsGlyph(int32_t aIndex, const TGlyphClassReferenceList* aExclusion,
                                                  const TGlyphContainer* aGlyph) const
{
    const TGlyphClass* c = Items(aIndex);
    if (c != Class0Of(*this)) return c->Glyphs().IndexOf(aGlyph) >= 0;
    // With this list holding "class0" and a class of A and B, and aExclusion holding a class of C,
    // position 0 answers false for A and for C but true for D. A null aExclusion excludes nothing.
    return !ContainsGlyph(aGlyph) && !(aExclusion && aExclusion->ContainsGlyph(aGlyph));
}

TGlyphContainer* TGlyphClassReferenceList::FirstGlyph() const { return First()->PrimaryGlyph(); }

int32_t TGlyphClassReferenceList::FirstGlyphIndex() const { return FirstGlyph()->GlyphIndex(); }

int32_t TGlyphClassReferenceList::GetTotalGlyphCount() const
{
    int32_t total = 0;
    // A glyph held by two classes counts twice: classes of 3 and 2 glyphs that share one give 5.
    for (const TGlyphClass* c : *this) total += c->Count();
    return total;
}

void TGlyphClassReferenceList::GetFlatClass(TGlyphClass& aTarget, bool aUniqueOnly) const
{
    for (const TGlyphClass* c : *this) {
        if (aUniqueOnly)
            aTarget.AddUniqueByClass(*c);
        else
            aTarget.AddByClass(*c);
    }
}

QString TGlyphClassReferenceList::Description() const
{
    QStringList names;
    for (const TGlyphClass* c : *this) names << c->GetDisplayName();
    return names.join(QLatin1Char(' '));
}

QString TGlyphClassReferenceList::DescriptionRev() const
{
    QStringList names;
    for (int32_t i = Count() - 1; i >= 0; --i) names << Items(i)->GetDisplayName();
    return names.join(QLatin1Char(' '));
}

void TGlyphClassReferenceList::ReferenceClasses() { Reference(); }

bool TGlyphClassReferenceList::Deleting() const
{
    return std::any_of(begin(), end(), [](const TGlyphClass* c) { return c->Deleting(); });
}

void TGlyphClassReferenceList::DeleteMarkedGlyphs()
{
    // Walking backwards keeps the positions still to be visited unchanged when an entry is
    // deleted.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->Flags().Contains(kgfMarkedForDeletion)) Delete(i);
}

void TGlyphClassReferenceList::Sort4PairAdjustmentFormat2()
{
    Sort([](const TGlyphClass* a, const TGlyphClass* b) {
        if (a->GetEmpty() || b->GetEmpty()) return 0;
        const int32_t ia = a->PrimaryGlyphIndex(), ib = b->PrimaryGlyphIndex();
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    });
    // The strict comparison lets the earliest of equally large classes win: glyph counts 2, 5, 5
    // pick position 1, and the order becomes 5, 2, 5. An empty list leaves -1, so nothing moves.
    int32_t largest = -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (largest < 0 || Items(i)->Count() > Items(largest)->Count()) largest = i;
    if (largest > 0) Move(largest, 0);
}

void TGlyphClassReferenceList::SortByGlyphName()
{
    Sort([](const TGlyphClass* a, const TGlyphClass* b) {
        const int c = QString::compare(a->PrimaryGlyph()->Name(), b->PrimaryGlyph()->Name(), Qt::CaseSensitive);
        if (c != 0) return c;
        // The glyph index decides between equal names, so the order does not depend on how the
        // list was arranged before.
        const int32_t ia = a->PrimaryGlyphIndex(), ib = b->PrimaryGlyphIndex();
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    });
}

void TGlyphClassReferenceList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    const int32_t count = helper.ReadCount(4);
    TGlyphClassList& classes = GlyphClassesOf(*FeatureSet());
    // The stored id serves as an index into the class list, where -1 yields "class0".
    for (int32_t i = 0; i < count; ++i) AddReference(classes.GetItem(helper.ReadInteger()));
}

void TGlyphClassReferenceList::SaveToUndoStream(TStream& aStream) const
{
    // The count precedes the pairs but is known only after the loop, so its place is reserved here
    // and filled at the end.
    TReservedCount count(aStream);
    TStreamHelper helper(aStream);
    int32_t pairs = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TGlyphClass* c = Items(i);
        if (!c->Flags().Contains(kgfMarkedForDeletion)) continue;
        // Positions are those before any removal. For A, B, C, D with B and D marked, the pairs
        // carry positions 1 and 3.
        helper.WriteInteger(i);
        helper.WriteInteger(c->Id234());
        ++pairs;
    }
    count.Fill(pairs);
}

void TGlyphClassReferenceList::LoadFromUndoStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(8);
    if (count == 0) return;
    TGlyphClassList& classes = GlyphClassesOf(*FeatureSet());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = helper.ReadInteger();
        const int32_t id = helper.ReadInteger();
        // A position equal to Count() is valid and appends. Each insertion lengthens the list for
        // the next check: A, C takes B at 1, and only then is 3 in range for D.
        if (position < 0 || position > Count())
            RaiseError(QStringLiteral("Undo/Redo stream error: Group index out of bounds (%d)"), {position});
        // Ids are looked up in the class list as it stands now, so deleted classes must be back at
        // their old indexes before this runs.
        if (id < -1 || id >= classes.Count())
            RaiseError(QStringLiteral("Undo/Redo stream error: GroupId out of bounds (%d)"), {id});
        InsertReference(position, classes.GetItem(id));
    }
}

} // namespace vellumite
