/*
 * Keeps the glyph classes of a feature set: finds them or makes them on demand, gives them
 * generated names, deletes unused or marked ones, and writes and reads their project and undo
 * records. Two caches speed this up: a table from glyph index to single class, read only between
 * BeginFastGlyphId and EndFastGlyphId, and a list of the classes that are not single, read by the
 * name generator. Adding a class extends both, removing one marks both stale, and methods here
 * that change classes in place mark the table stale themselves. The system class "class0" lives
 * outside the list and is reached by index -1 or by name.
 */
#include "layout/glyph_class_list.h"

#include <algorithm>

#include "layout/explorer_nodes.h"

#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_lists.h"
#include "platform/read_error.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {

const QString kClass0 = QStringLiteral("class0");

bool IsAsciiLetter(int32_t aCodepoint)
{
    return (aCodepoint >= 'A' && aCodepoint <= 'Z') || (aCodepoint >= 'a' && aCodepoint <= 'z');
}

// "_" and the letter of the primary glyph's lowest code point when it is A-Z or a-z.
QString GetLetterSuffix(const TGlyphClass& aClass)
{
    // PrimaryGlyph raises on an empty class, so callers must check the count first. A first glyph
    // whose lowest code point is U+0041 gives "_A"; one starting at a digit gives an empty suffix.
    const int32_t cp = aClass.PrimaryGlyph()->FirstCodePoint();
    return IsAsciiLetter(cp) ? QLatin1Char('_') + QChar(char16_t(cp)) : QString();
}

// The ten glyphs of the digits 0 to 9, in that order.
bool IsFigureClass(const TGlyphClass& aClass)
{
    if (aClass.Count() != 10) return false;
    // Order counts: the glyph at position 3 must carry U+0033, though it may have other code
    // points as well.
    for (int32_t i = 0; i < 10; ++i)
        if (aClass.Glyphs().Items(i)->CodePointList().IndexOf('0' + i) < 0) return false;
    return true;
}

} // namespace

TGlyphClassList::TGlyphClassList(TOpenTypeFeatureSet* aFeatureSet, bool aOwnsObjects)
    : TFeatureSetObjectList<TGlyphClass>(aFeatureSet, aOwnsObjects),
      fClass0(std::make_unique<TGlyphClass>(aFeatureSet, gcsSystem))
{
    fClass0->SetName(kClass0);
    // The id -1 matches the index GetItem treats specially, so GetClass finds this class as well.
    fClass0->SetId234(-1);
}

TGlyphClassList::~TGlyphClassList() = default;

// Leaves out single classes only; classes with the source gcsAuto are counted.
int32_t TGlyphClassList::GetNonAutoCount() const
{
    int32_t count = 0;
    for (const TGlyphClass* c : *this)
        if (c->Source() != gcsSingle) ++count;
    return count;
}

TGlyphClass* TGlyphClassList::GetItem(int32_t aIndex) const
{
    return aIndex == -1 ? fClass0.get() : Items(aIndex);
}

// Finds this list's counterpart of a class from a list in the same order. The id is used as an
// index, so ids must be in step with positions; Assign and Merge end with UpdateIds for that
// reason.
TGlyphClass* TGlyphClassList::GetClass(const TGlyphClass& aClass) const { return GetItem(aClass.Id234()); }

// Adds up the glyphs of the classes, not the classes themselves; a glyph held by two classes
// counts twice.
int32_t TGlyphClassList::GetCount() const
{
    int32_t total = 0;
    for (const TGlyphClass* c : *this) total += c->Count();
    return total;
}

bool TGlyphClassList::FindByGlyph(const TGlyphContainer* aGlyph, TGlyphClass*& aClass) const
{
    for (TGlyphClass* c : *this) {
        if (c->Matches(aGlyph)) {
            aClass = c;
            return true;
        }
    }
    return false;
}

bool TGlyphClassList::FindByGlyphId(int32_t aGlyphId, TGlyphClass*& aClass) const
{
    for (TGlyphClass* c : *this) {
        // An empty single class reports index -1, so without the test for a negative id a search
        // for -1 would match it.
        if (c->IsSingleClass() && c->PrimaryGlyphIndex() == aGlyphId && aGlyphId >= 0) {
            aClass = c;
            return true;
        }
    }
    return false;
}

bool TGlyphClassList::FindByGlyphName(const QString& aGlyphName, TGlyphClass*& aClass) const
{
    for (TGlyphClass* c : *this) {
        // The empty test comes before PrimaryGlyph, which raises on an empty class.
        if (c->IsSingleClass() && !c->GetEmpty() && c->PrimaryGlyph()->Name() == aGlyphName) {
            aClass = c;
            return true;
        }
    }
    return false;
}

bool TGlyphClassList::FindByClass(const TGlyphClass& aClass, TGlyphClass*& aFound) const
{
    for (TGlyphClass* c : *this) {
        if (!c->IsSingleClass() && c->Matches(aClass)) {
            aFound = c;
            return true;
        }
    }
    return false;
}

// Gives the first class in list order that holds the glyph, single or not, whereas FindByGlyph
// accepts single classes only.
TGlyphClass* TGlyphClassList::FindClassByGlyph(const TGlyphContainer* aGlyph) const
{
    for (TGlyphClass* c : *this)
        if (c->Glyphs().IndexOf(aGlyph) >= 0) return c;
    return nullptr;
}

TGlyphClass* TGlyphClassList::GetClassByName(const QString& aName) const
{
    if (aName == kClass0) return fClass0.get();
    for (TGlyphClass* c : *this)
        if (!c->IsSingleClass() && c->Name() == aName) return c;
    return nullptr;
}

// Searches the list only, so unlike GetClassByName it does not find the system class.
TGlyphClass* TGlyphClassList::GetClassByNameCI(const QString& aName) const
{
    for (TGlyphClass* c : *this)
        if (!c->IsSingleClass() && SameText(c->Name(), aName)) return c;
    return nullptr;
}

TGlyphClass* TGlyphClassList::GetClassByFullName(const QString& aName) const
{
    if (aName == QLatin1Char('@') + kClass0) return fClass0.get();
    for (TGlyphClass* c : *this)
        if (!c->IsSingleClass() && QLatin1Char('@') + c->Name() == aName) return c;
    return nullptr;
}

TGlyphClass* TGlyphClassList::NewSingle(TGlyphContainer* aGlyph)
{
    auto single = std::make_unique<TGlyphClass>(FeatureSet(), gcsSingle);
    // The glyph goes in before the class is added: EnterSingle files a class under its first glyph
    // and would pass over an empty one.
    single->Glyphs().Add(aGlyph);
    TGlyphClass* result = single.get();
    Add(std::move(single));
    return result;
}

TGlyphClass* TGlyphClassList::ForceByGlyph(TGlyphContainer* aGlyph)
{
    TGlyphClass* found = nullptr;
    if (FindByGlyph(aGlyph, found)) return found;
    TGlyphClass* single = NewSingle(aGlyph);
    CreateUniqueClassName(*single, QString(), nullptr);
    return single;
}

TGlyphClass* TGlyphClassList::ForceByGlyphId(int32_t aGlyphId)
{
    TFontContainer& font = *FeatureSet()->FontContainer();
    // An index the font does not hold is noted and served by the single class of glyph 0.
    if (!font.ValidGlyphId(aGlyphId)) {
        FeatureSet()->NoteUnheld();
        aGlyphId = 0;
    }
    TGlyphClass* found = nullptr;
    // Inside the bracket a stale table is rebuilt at the first lookup that needs it, so a run of
    // removals costs one rebuild.
    if (IsInFastGlyphId() && fSinglesStale) RebuildSingles();
    // An empty table entry means that no single class exists yet, and one is made below. An index
    // past the table's end is searched for in the list instead.
    if (IsInFastGlyphId() && aGlyphId < static_cast<int32_t>(fSingles.size())) {
        found = fSingles[static_cast<size_t>(aGlyphId)];
    } else {
        FindByGlyphId(aGlyphId, found);
    }
    if (found) return found;
    TGlyphClass* single = NewSingle(font.Items(aGlyphId));
    CreateUniqueClassName(*single, QString(), nullptr);
    return single;
}

bool TGlyphClassList::ForceByGlyphName(const QString& aGlyphName, TGlyphClass*& aClass)
{
    if (FindByGlyphName(aGlyphName, aClass)) return true;
    auto* glyph = static_cast<TGlyphContainer*>(FeatureSet()->FontContainer()->GlyphByName(aGlyphName));
    if (!glyph) return false;
    aClass = NewSingle(glyph);
    aClass->SetName(aGlyphName);
    return true;
}

// A name without "@" cannot match a class here and is tried as a glyph name. When that fails too,
// aClass is null.
bool TGlyphClassList::ForceFullByName(const QString& aName, TGlyphClass*& aClass)
{
    aClass = GetClassByFullName(aName);
    return aClass || ForceByGlyphName(aName, aClass);
}

TGlyphClass* TGlyphClassList::ForceByName(const QString& aName)
{
    if (TGlyphClass* found = GetClassByName(aName)) return found;
    auto named = std::make_unique<TGlyphClass>(FeatureSet(), gcsFont);
    named->SetName(aName);
    TGlyphClass* result = named.get();
    Add(std::move(named));
    return result;
}

bool TGlyphClassList::ForceByGlyphIds(const TGlyphIdList& aGlyphIds, TGlyphClass*& aClass)
{
    auto made = std::make_unique<TGlyphClass>(FeatureSet(), gcsFont);
    made->AddGlyphByIDs(aGlyphIds);
    return ForceByClass(std::move(made), aClass);
}

// Returns true when aClass was added. On false the class passed in is destroyed on return and
// aResult is the existing one, so callers must go on with aResult.
bool TGlyphClassList::ForceByClass(std::unique_ptr<TGlyphClass> aClass, TGlyphClass*& aResult)
{
    if (FindByClass(*aClass, aResult)) return false;
    aResult = aClass.get();
    Add(std::move(aClass));
    return true;
}

// --- generated names -------------------------------------------------------------------

void TGlyphClassList::CreateUniqueClassName(TGlyphClass& aClass, const QString& aPrefix, int32_t* aCounter)
{
    // Read-only lists give every class the same name; nothing is made unique here.
    if (fIsReadOnly) {
        aClass.SetName(QStringLiteral("RO"));
        return;
    }
    // A counter only says where to start looking; a number is still checked against the names in
    // use.
    int32_t n = aCounter && *aCounter > 0 ? *aCounter : 1;
    QString suffix;
    if (aClass.Count() == 1)
        suffix = QLatin1Char('_') + Trim(aClass.PrimaryGlyph()->Name());
    else if (aClass.Count() > 1)
        suffix = GetLetterSuffix(aClass);
    QString prefix = aPrefix;
    // GetClassByName, over the classes that are not single ones.
    const std::vector<TGlyphClass*>& named = NamedClasses();
    const auto nameTaken = [&](const QString& aName) {
        if (aName == kClass0) return true;
        return std::any_of(named.begin(), named.end(), [&](const TGlyphClass* c) { return c->Name() == aName; });
    };
    // With a suffix the name is first tried without a number. A class of several glyphs starting
    // with A and the prefix "CG_" becomes "CG__A", or "CG__A1" if that is taken; without a suffix
    // it goes straight to "CG_1".
    if (!suffix.isEmpty()) {
        prefix += suffix;
        if (!nameTaken(prefix)) {
            aClass.SetName(prefix);
            return;
        }
    }
    // The numbers k for which prefix + k is a name GetClassByName would find: the name
    // is the prefix and then the digits of k, without a leading zero.
    std::vector<int64_t> taken;
    // Ten digits are enough for any int32_t number and fit k without overflow. With the prefix
    // "CG_", "CG_12" notes 12, while "CG_07" and "CG_x" are passed over because the generator
    // cannot produce them.
    const auto noteNumber = [&](const QString& aName) {
        if (aName.size() <= prefix.size() || aName.size() > prefix.size() + 10 || !aName.startsWith(prefix)) return;
        const QStringView digits = QStringView(aName).mid(prefix.size());
        if (digits.front() == u'0') return;
        int64_t k = 0;
        for (const QChar ch : digits) {
            if (ch < u'0' || ch > u'9') return;
            k = k * 10 + (ch.unicode() - u'0');
        }
        taken.push_back(k);
    };
    noteNumber(kClass0);
    for (const TGlyphClass* c : named) noteNumber(c->Name());
    // Sorting lets one pass find the first free number from n upwards. With 1, 2 and 4 taken and n
    // at 1, n moves to 2, then 3, and stops at 4. Repeated or smaller numbers change nothing.
    std::sort(taken.begin(), taken.end());
    for (const int64_t k : taken) {
        if (k > n) break;
        if (k == n) ++n;
    }
    aClass.SetName(prefix + QString::number(n));
    // Stores the number just used, so the next call starts there and steps past it once this class
    // is in the list.
    if (aCounter) *aCounter = n;
}

void TGlyphClassList::CreateUniqueAutoClassName(TGlyphClass& aClass, const QString& aPrefix)
{
    // A figure class starts with a glyph that has U+0030, so its lowest code point is never a
    // letter and the name takes a number: "FIGS1", then "FIGS2".
    CreateUniqueClassName(aClass, IsFigureClass(aClass) ? QStringLiteral("FIGS") : aPrefix, nullptr);
}

void TGlyphClassList::CreateUniqueContextClassName(TGlyphClass& aClass)
{
    CreateUniqueClassName(aClass, QStringLiteral("CG_"), nullptr);
}

// Each of the four prefixes has its own counter, so numbering one kind does not leave gaps in
// another.
void TGlyphClassList::CreateUniqueM2XClassName(TGlyphClass& aClass, bool aMarkToBase, bool aBase)
{
    if (aMarkToBase)
        CreateUniqueClassName(aClass, aBase ? QStringLiteral("M2B_B_") : QStringLiteral("M2B_M_"),
                              aBase ? &fM2BBCounter : &fM2BMCounter);
    else
        CreateUniqueClassName(aClass, aBase ? QStringLiteral("M2M_B_") : QStringLiteral("M2M_M_"),
                              aBase ? &fM2MBCounter : &fM2MMCounter);
}

void TGlyphClassList::ForceValidNames()
{
    for (TGlyphClass* c : *this) c->ForceValidName();
}

void TGlyphClassList::ForceUniqueCI()
{
    for (int32_t i = 0; i < Count(); ++i) {
        for (int32_t j = i + 1; j < Count(); ++j) {
            TGlyphClass* later = Items(j);
            // The earlier class keeps its name and the later one is renamed; single classes are
            // compared against but not renamed. "Caps", "caps", "CAPS" become "Caps", "caps_1",
            // "CAPS_2", since the search for a free number ignores case as well.
            if (later->IsSingleClass() || !SameText(Items(i)->Name(), later->Name())) continue;
            const QString base = later->Name();
            later->SetName(QString());
            int32_t k = 1;
            while (GetClassByNameCI(base + QLatin1Char('_') + QString::number(k))) ++k;
            later->SetName(base + QLatin1Char('_') + QString::number(k));
        }
    }
}

// --- the fast glyph-id bracket ---------------------------------------------------------

void TGlyphClassList::BeginFastGlyphId()
{
    // Brackets may nest; only the outermost one rebuilds. Inside it, callers must not change the
    // first glyph or the source of a single class themselves, as the table is not told of that.
    if (fSinglesInSync == 0) RebuildSingles();
    ++fSinglesInSync;
}

void TGlyphClassList::EndFastGlyphId()
{
    if (fSinglesInSync > 0) --fSinglesInSync;
}

void TGlyphClassList::RebuildSingles()
{
    const TFontContainer* font = FeatureSet() ? FeatureSet()->FontContainer() : nullptr;
    // Without a feature set or font the table is empty, and lookups by index fall back to the
    // search through the list.
    fSingles.assign(font ? static_cast<size_t>(std::max(font->GlyphCount(), 0)) : 0, nullptr);
    // Cleared before the loop because EnterSingle does nothing while the table is stale.
    fSinglesStale = false;
    for (TGlyphClass* c : *this) EnterSingle(c);
}

void TGlyphClassList::EnterSingle(TGlyphClass* aClass)
{
    if (fSinglesStale || !aClass->IsSingleClass()) return;
    const int32_t id = aClass->PrimaryGlyphIndex();
    if (id < 0 || id >= static_cast<int32_t>(fSingles.size())) return;
    TGlyphClass*& entry = fSingles[static_cast<size_t>(id)];
    // The first class entered keeps the slot, so after a rebuild the table gives the same class as
    // FindByGlyphId.
    if (!entry) entry = aClass;
}

void TGlyphClassList::ItemAdded(TGlyphClass* aClass)
{
    EnterSingle(aClass);
    // A stale list is left alone, as the next NamedClasses call collects the class anyway.
    if (!fNamedStale && !aClass->IsSingleClass()) fNamed.push_back(aClass);
}

void TGlyphClassList::ItemRemoved(TGlyphClass*)
{
    // The slot is not just emptied, because another single class of the same glyph may have been
    // passed over for the removed one. Until they are rebuilt, both caches may hold a pointer to a
    // deleted class.
    fSinglesStale = true;
    fNamedStale = true;
}

const std::vector<TGlyphClass*>& TGlyphClassList::NamedClasses()
{
    // The generation catches SetSource calls, which this list does not hear of, and moves for
    // classes of any list. Renaming needs no rebuild, since names are read from the classes
    // themselves.
    if (fNamedStale || fNamedGeneration != TGlyphClass::SourceGeneration()) {
        fNamedGeneration = TGlyphClass::SourceGeneration();
        fNamed.clear();
        for (TGlyphClass* c : *this)
            if (!c->IsSingleClass()) fNamed.push_back(c);
        fNamedStale = false;
    }
    return fNamed;
}

// --- references and cleaning -----------------------------------------------------------

void TGlyphClassList::RemoveUnreferenced(TGlyphClass* aClass)
{
    if (aClass->RefCount() == 0) Remove(aClass);
}

// Must run before SaveToUndoStream and CleanClasses with gcfDeleteMarked, which read only the
// flags. The undo record has to be written before the cleaning, while the pending glyphs and
// classes are still in place.
void TGlyphClassList::CalculateClassDeletionFlags()
{
    for (TGlyphClass* c : *this) c->CalculateClassDeletionFlags();
}

void TGlyphClassList::CleanClasses(TGlyphClassCleanFlags aFlags)
{
    if (aFlags.Contains(gcfDeleteMarked)) {
        for (int32_t i = Count() - 1; i >= 0; --i) {
            TGlyphClass* c = Items(i);
            // Tested first because a marked class also has kgfHasGlyphsDeleting and would
            // otherwise be emptied but kept.
            if (c->Flags().Contains(kgfMarkedForDeletion))
                Delete(i);
            else if (c->Flags().Contains(kgfHasGlyphsDeleting))
                c->DeleteMarkedGlyphs();
        }
        return;
    }
    // The counters are rebuilt from nothing: lookups first, then the other holders. A class that
    // none of them counts is deleted below.
    ClearReferences();
    TOpenTypeFeatureSet& set = *FeatureSet();
    set.Lookups().ReferenceClasses(true);
    // Classes the GDEF lists and other classes hold stay too: deleting them would leave
    // those lists pointing at freed classes.
    set.AttachClasses().ReferenceClasses();
    set.FilterClasses().ReferenceClasses();
    for (TGlyphClass* c : *this) c->SubClasses().ReferenceClasses();
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TGlyphClass* c = Items(i);
        // With gcfSingleOnly, unused classes that are not single stay.
        if (c->RefCount() == 0 && (c->IsSingleClass() || !aFlags.Contains(gcfSingleOnly))) Delete(i);
    }
}

// --- copying ---------------------------------------------------------------------------

void TGlyphClassList::Assign(const TGlyphClassList& aOther)
{
    // Clear would otherwise empty the source before it is copied.
    if (&aOther == this) return;
    Clear();
    for (const TGlyphClass* source : aOther) {
        auto copy = std::make_unique<TGlyphClass>(FeatureSet(), source->Source());
        copy->AssignByValue(*source);
        Add(std::move(copy));
    }
    UpdateIds();
}

void TGlyphClassList::Merge(const TGlyphClassList& aOther)
{
    if (&aOther == this) return;
    for (const TGlyphClass* source : aOther) {
        // A class of the same name is overwritten, its glyphs replaced rather than joined.
        // ForceByName passes over single classes, so a single class of that name here is not the
        // target.
        TGlyphClass* target = ForceByName(source->Name());
        target->SetSource(source->Source());
        target->AssignByValue(*source);
        // A single class of the same glyph may stand in the table for another one.
        fSinglesStale = true;
    }
    UpdateIds();
}

void TGlyphClassList::AssignReferenced(const TGlyphClassList& aOther)
{
    if (&aOther == this) return;
    // Reads the counts as they stand, so references must have been counted in aOther beforehand.
    // Classes already in this list stay.
    for (TGlyphClass* c : aOther)
        if (c->RefCount() > 0) AddReference(c);
}

// --- records ---------------------------------------------------------------------------

void TGlyphClassList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    // A class record holds at least its name and comment lengths, source and count.
    const int32_t count = helper.ReadCount(13);
    for (int32_t i = 0; i < count; ++i) {
        auto c = std::make_unique<TGlyphClass>(FeatureSet(), gcsUndefined);
        // Loaded before it is added, so that ItemAdded sees the stored source and glyphs and not
        // gcsUndefined.
        c->LoadFromProjectStreamZX13(aStream);
        Add(std::move(c));
    }
    // A second pass, because SaveToProjectStream writes the sub-classes after all class records.
    for (TGlyphClass* c : *this) c->SubClasses().LoadFromProjectStream(aStream);
    if (FeatureSet()->Version() < 5) ConvertLegacySingles();
    fSinglesStale = true;
}

void TGlyphClassList::SaveToProjectStream(TStream& aStream) const
{
    TFeatureSetObjectList<TGlyphClass>::SaveToProjectStream(aStream);
    for (const TGlyphClass* c : *this) c->SubClasses().SaveToProjectStream(aStream);
}

void TGlyphClassList::SaveToUndoStream(TStream& aStream) const
{
    TReservedCount count(aStream);
    TStreamHelper helper(aStream);
    int32_t entries = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TGlyphClass* c = Items(i);
        // This test also lets through classes that go entirely, since they carry both flags. Those
        // are stored as a full record of kind 1, the others as kind 2 with only their pending
        // glyphs.
        if (!c->Flags().Contains(kgfHasGlyphsDeleting)) continue;
        const bool whole = c->Flags().Contains(kgfMarkedForDeletion);
        helper.WriteByte(whole ? 1 : 2);
        helper.WriteInteger(i);
        if (whole)
            c->SaveToProjectStreamZX14(aStream);
        else
            c->SaveToUndoStream(aStream);
        ++entries;
    }
    count.Fill(entries);
}

void TGlyphClassList::LoadFromUndoStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // The smallest entry is a kind byte, an int32 index and an int32 pair count: 1 + 4 + 4 = 9
    // bytes.
    const int32_t count = helper.ReadCount(9);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t kind = helper.ReadByte();
        const int32_t index = helper.ReadInteger();
        // Indexes are positions in the list before deletion, in ascending order. With classes 1
        // and 3 of five deleted, inserting at 1 gives four classes, and index 3 then fits. An
        // index equal to the count is valid only for kind 1, which inserts.
        if (index < 0 || index > Count())
            RaiseError(QStringLiteral("Undo/Redo data corrupted: Invalid class index %d"), {index});
        if (kind == 1) {
            auto c = std::make_unique<TGlyphClass>(FeatureSet(), gcsUndefined);
            c->LoadFromProjectStreamZX13(aStream);
            Insert(index, std::move(c));
        } else if (kind == 2 && index < Count()) {
            Items(index)->LoadFromUndoStream(aStream);
            fSinglesStale = true;
        } else {
            RaiseStreamReadError();
        }
    }
}

// One-glyph classes from older projects become single classes unless their source is gcsFont or
// gcsUser.
void TGlyphClassList::ConvertLegacySingles()
{
    for (TGlyphClass* c : *this)
        if (c->Count() == 1 && c->Source() != gcsFont && c->Source() != gcsUser) c->SetSource(gcsSingle);
    // Classes turned single after they were added are not in the table yet. The named list needs
    // no such mark, because SetSource moves the generation.
    fSinglesStale = true;
}

void TGlyphClassList::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph) const {
    if (!aGlyph) return;
    for (int32_t i = 0; i < Count(); ++i) {
        TGlyphClass* c = Items(i);
        // Single classes are left out, so the group shows just the classes that list the glyph as
        // a member.
        if (c->IsSingleClass() || c->Glyphs().IndexOf(aGlyph) < 0) continue;
        aGroup.AddNode<TOTLFExplorerClass>()->fGlyphClass = c;
    }
}

} // namespace vellumite
