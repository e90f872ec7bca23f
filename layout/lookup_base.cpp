/*
 * Keeps the process-wide table that maps names to lookup constructors, and carries the state a
 * lookup holds itself while handing rule work to its subtable list. Calls on the table first let
 * the registrar run, then take one mutex. Flag bit 0x0010 mirrors the filter class, so edits go
 * through SetFilterClass, while loading and copying set the fields directly and leave the bit to
 * the stored word or to UpdateFlags. Streams name the filter class by index, and each load method
 * must read fields in the order its save method wrote them.
 */
#include "layout/lookup_base.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "fontdata/stream_helper.h"
#include "layout/feature_set.h"
#include "layout/feature_set_records.h"
#include "layout/glyph_class_list.h"
#include "layout/shaping_segment.h"
#include "platform/format.h"
#include "platform/read_error.h"
#include "platform/strutils.h"

namespace vellumite {

// --- the registry of lookup classes ---------------------------------------------------

namespace {

std::mutex& RegistryLock()
{
    // A function-local static is built on first use, so registrations made during static
    // initialization in other source files find the mutex and the table ready.
    static std::mutex lock;
    return lock;
}

std::vector<TLookupClass>& Registry()
{
    // Reach this only with RegistryLock held; the vector has no locking of its own, and adding or
    // erasing an entry can invalidate references into it.
    static std::vector<TLookupClass> registry;
    return registry;
}

std::atomic<TLookupRegistrar>& Registrar()
{
    static std::atomic<TLookupRegistrar> registrar{nullptr};
    return registrar;
}

} // namespace

// The registrar's call, once per process, before the registry answers or changes; the
// registrations it makes itself come back here and go straight on.
void RegisterEngineLookupClasses()
{
    // Per thread, so only the thread running the registrar passes straight through; entering
    // call_once again on the same flag from inside its own call would deadlock. Other threads wait
    // in call_once until the registrations are complete.
    thread_local bool registering = false;
    if (registering) return;
    // Tested before call_once so that a call made while no registrar is set does not use up the
    // single run; one set later is still honoured.
    const TLookupRegistrar registrar = Registrar().load();
    if (!registrar) return;
    static std::once_flag once;
    std::call_once(once, [&] {
        registering = true;
        try {
            registrar();
        } catch (...) {
            // An exception leaves the once flag unset, so the next call tries again. Without this
            // reset that retry would return at the top on this thread and register nothing.
            registering = false;
            throw;
        }
        registering = false;
    });
}

void SetLookupClassRegistrar(TLookupRegistrar aRegistrar)
{
    // Has an effect only until the registrar has run successfully; one stored after that is not
    // called.
    Registrar().store(aRegistrar);
}

TLookupCreate RegisterLookupClass(const QString& aName, TLookupCreate aCreate)
{
    // Must come before the lock: the registrar calls back into this function, and std::mutex
    // cannot be locked twice by one thread.
    RegisterEngineLookupClasses();
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (TLookupClass& c : Registry()) {
        if (c.Name != aName) continue;
        return std::exchange(c.Create, aCreate);
    }
    Registry().push_back({aName, aCreate});
    return nullptr;
}

TLookupCreate UnRegisterLookupClass(const QString& aName)
{
    RegisterEngineLookupClasses();
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::vector<TLookupClass>& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->Name != aName) continue;
        const TLookupCreate previous = it->Create;
        registry.erase(it);
        return previous;
    }
    return nullptr;
}

TLookupClass LookupClassByName(const QString& aName)
{
    RegisterEngineLookupClasses();
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (const TLookupClass& c : Registry())
        if (c.Name == aName) return c;
    // The result keeps the requested name but has a null Create, so it tests false.
    return {aName, nullptr};
}

// --- TAbstractFeatureSetLookup ---------------------------------------------------------

TAbstractFeatureSetLookup::TAbstractFeatureSetLookup(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet), fSubTables(std::make_unique<TFeatureSetLookupSubList>(aFeatureSet, this))
{
}

TAbstractFeatureSetLookup::~TAbstractFeatureSetLookup() = default;

void TAbstractFeatureSetLookup::SetFilterClass(TGlyphClass* aClass)
{
    fFilterClass = aClass;
    UpdateFlags();
}

void TAbstractFeatureSetLookup::UpdateFlags()
{
    if (fFilterClass)
        fFlags |= kLookupFlagUseMarkFilteringSet;
    else
        fFlags &= static_cast<TOTLFLookupFlags>(~kLookupFlagUseMarkFilteringSet);
}

void TAbstractFeatureSetLookup::NormalizeMarks()
{
    if (fFlags & kLookupFlagIgnoreMarks) fFilterClass = nullptr;
}

std::unique_ptr<TAbstractFeatureSetLookupSub> TAbstractFeatureSetLookup::CreateSubTable()
{
    return GetSubTableClass()(FeatureSet(), this);
}

TAbstractFeatureSetLookupSub* TAbstractFeatureSetLookup::AddSubTable(const QString& aName)
{
    std::unique_ptr<TAbstractFeatureSetLookupSub> sub = CreateSubTable();
    sub->SetName(aName);
    // The list takes ownership; the returned pointer is a borrowed one.
    return fSubTables->Items(fSubTables->Add(std::move(sub)));
}

TAbstractFeatureSetLookupSub* TAbstractFeatureSetLookup::AddSubTable()
{
    return AddSubTable(Format(QStringLiteral("Subtable %d"), {fSubTables->Count() + 1}));
}

void TAbstractFeatureSetLookup::MergeWith(TAbstractFeatureSetLookup& aLookup)
{
    TFeatureSetLookupSubList& from = *aLookup.fSubTables;
    const int32_t count = from.Count();
    for (int32_t i = 0; i < count; ++i) {
        TAbstractFeatureSetLookupSub* sub = from.Items(i);
        // A lone subtable of "liga" becomes "liga"; two become "liga_1" and "liga_2". The renaming
        // precedes the move, while positions in the source list still give the numbers.
        sub->SetName(count < 2 ? aLookup.Name() : Format(QStringLiteral("%s_%d"), {aLookup.Name(), i + 1}));
    }
    // Merging with itself must stop here: each subtable taken from the front would be added back
    // at the end and the loop below would not finish.
    if (&aLookup == this) return;
    while (!from.IsEmpty()) {
        std::unique_ptr<TAbstractFeatureSetLookupSub> sub = from.Extract(0);
        // The subtable still names aLookup as its parent. Taking from the front and adding at the
        // end keeps the subtables' order, after those already here.
        sub->SetParent(this);
        fSubTables->Add(std::move(sub));
    }
}

bool TAbstractFeatureSetLookup::Matches(const TAbstractFeatureSetLookup& aLookup) const
{
    // Filter classes are compared by pointer, so two lookups with filter classes from different
    // feature sets do not match.
    return GetLookupKind() == aLookup.GetLookupKind() && fFlags == aLookup.fFlags &&
           fFilterClass == aLookup.fFilterClass && fSubTables->Matches(*aLookup.fSubTables);
}

QString TAbstractFeatureSetLookup::GetDisplayNameEx() const
{
    const int32_t n = GetItemCount();
    const int32_t f = GetFullItemCount();
    QString text = Name();
    // A negative n suppresses the counts and a negative f only the second one: n = 3 and f = 12
    // give "liga (3/12)", n = 3 and f = -1 give "liga (3)".
    if (n >= 0) text += f < 0 ? Format(QStringLiteral(" (%d)"), {n}) : Format(QStringLiteral(" (%d/%d)"), {n, f});
    if (RefCount() == 0) text += QStringLiteral(" <- not used!");
    return text;
}

void TAbstractFeatureSetLookup::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::DoAssign(aSource);
    const auto& source = static_cast<const TAbstractFeatureSetLookup&>(aSource);
    fFlags = source.fFlags;
    // A class belongs to its feature set, so the source's pointer cannot be reused; the
    // counterpart is looked up here.
    fFilterClass = source.fFilterClass ? FeatureSet()->GlyphClasses().GetClass(*source.fFilterClass) : nullptr;
    fSubTables->Assign(*source.fSubTables);
}

void TAbstractFeatureSetLookup::DoAssignByRef(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::DoAssignByRef(aSource);
    fFlags = static_cast<const TAbstractFeatureSetLookup&>(aSource).fFlags;
}

namespace {

// The filter class of the two stored class indexes: none, then each valid index in
// turn (the second wins when both are valid).
TGlyphClass* FilterClassOf(TStreamHelper& aHelper, const TGlyphClassList& aClasses)
{
    TGlyphClass* filter = nullptr;
    for (int i = 0; i < 2; ++i) {
        // Both indexes are read even when the first is valid, which keeps the stream aligned for
        // what follows. With 8 classes, -1 then 5 selects class 5.
        const int32_t index = aHelper.ReadInteger();
        if (aClasses.ValidIndex(index)) filter = aClasses.Items(index);
    }
    return filter;
}

} // namespace

void TAbstractFeatureSetLookup::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    TStreamHelper helper(aStream);
    const uint32_t version = FeatureSet()->Version();
    // Version 2 reads neither field, version 5 the flag word only, version 7 both; a skipped field
    // keeps its present value. The flags come first because NormalizeMarks tests them: 0x0018
    // drops the filter class just read, though bit 0x0010 stays in the word.
    if (version > 2) fFlags = helper.ReadWord();
    if (version > 6) {
        fFilterClass = FilterClassOf(helper, FeatureSet()->GlyphClasses());
        NormalizeMarks();
    }
    fSubTables->LoadFromProjectStream(aStream);
}

void TAbstractFeatureSetLookup::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    TStreamHelper helper(aStream);
    helper.WriteWord(fFlags);
    helper.WriteInteger(-1);
    helper.WriteInteger(fFilterClass ? fFilterClass->Id234() : -1);
    fSubTables->SaveToProjectStream(aStream);
}

void TAbstractFeatureSetLookup::SaveFilterClassToStream(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    helper.WriteInteger(-1);
    helper.WriteInteger(fFilterClass ? fFilterClass->Id234() : -1);
}

void TAbstractFeatureSetLookup::LoadFilterClassFromStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    fFilterClass = FilterClassOf(helper, FeatureSet()->GlyphClasses());
    // The undo record holds no flag word, so the lookup's current flags decide whether the class
    // is kept.
    NormalizeMarks();
}

void TAbstractFeatureSetLookup::SaveToUndoStream(TStream& aStream) const
{
    SaveFilterClassToStream(aStream);
    fSubTables->SaveToUndoStream(aStream);
}

void TAbstractFeatureSetLookup::Clear()
{
    TAbstractFeatureSetObject::Clear();
    fFlags = 0;
    fFilterClass = nullptr;
    fSubTables->Clear();
}

void TAbstractFeatureSetLookup::LoadFromUndoStream(TStream& aStream)
{
    LoadFilterClassFromStream(aStream);
    // Deleting the glyphs cleared the class and its flag bit: both come back.
    UpdateFlags();
    fSubTables->LoadFromUndoStream(aStream);
}

int32_t TAbstractFeatureSetLookup::GetContextInputCount() const
{
    // The first subtable answers for the whole lookup; without subtables the answer is 1.
    return fSubTables->IsEmpty() ? 1 : fSubTables->Items(0)->GetContextInputCount();
}

TLookupSubClass TAbstractFeatureSetLookup::GetSubTableClass() const
{
    RaiseError(QStringLiteral("Implement me in ancestor, and DO NOT call inherited!! \"%s\""), {ClassName()});
}

void TAbstractFeatureSetLookup::DeleteMarkedGlyphs()
{
    fSubTables->DeleteMarkedGlyphs();
    // The class must already carry its deletion mark. Going through SetFilterClass clears the bit
    // too, so a word of 0x0012 becomes 0x0002.
    if (fFilterClass && fFilterClass->Flags().Contains(kgfMarkedForDeletion)) SetFilterClass(nullptr);
}

void TAbstractFeatureSetLookup::Clone(const TAbstractFeatureSetLookup& aLookup)
{
    // Checked before Clear, so a mismatch leaves this lookup unchanged.
    if (GetLookupKind() != aLookup.GetLookupKind()) FeatureSet()->RaiseError(QStringLiteral("Lookup type mismatch"));
    Clear();
    SetName(aLookup.Name());
    SetFlags(aLookup.fFlags);
    // Follows SetFlags so that bit 0x0010 ends up agreeing with the class. The pointer is shared,
    // which is why both lookups must belong to one feature set.
    SetFilterClass(aLookup.fFilterClass);
    // The subtable copy travels through a project record, which refers to classes by id, so the
    // ids are refreshed before it is written.
    FeatureSet()->UpdateIds();
    TMemoryStream copy;
    aLookup.fSubTables->SaveToProjectStream(copy);
    copy.SetPosition(0);
    fSubTables->LoadFromProjectStream(copy);
    ResolveReferences(nullptr);
}

void TAbstractFeatureSetLookup::CreatePrettySubTableNames(bool aForce)
{
    for (int32_t i = 0; i < fSubTables->Count(); ++i) {
        TAbstractFeatureSetLookupSub* sub = fSubTables->Items(i);
        // Numbers follow the position, not the count of blanks: "A", "", "B" becomes "A",
        // "Subtable 2", "B".
        if (aForce || Trim(sub->Name()).isEmpty()) sub->SetName(Format(QStringLiteral("Subtable %d"), {i + 1}));
    }
}

void TAbstractFeatureSetLookup::ReferenceClasses(bool aIncludeSingle)
{
    if (fFilterClass) fFilterClass->Reference();
    fSubTables->ReferenceClasses(aIncludeSingle);
}

void TAbstractFeatureSetLookup::RemoveClass(TGlyphClass* aClass)
{
    fSubTables->RemoveClass(aClass);
    if (fFilterClass == aClass) SetFilterClass(nullptr);
}

void TAbstractFeatureSetLookup::ApplyToRunFull(TCustomScriptSegment& aScriptSegment, int32_t aAlternateIndex)
{
    if (aScriptSegment.WorkSpent()) {
        aScriptSegment.ReportWorkSpent();
        return;
    }
    fSubTables->ApplyToRunFull(aScriptSegment, aAlternateIndex);
    // Alignment waits until the subtables have gone over the segment; the early return above skips
    // it.
    if (GetLookupKind() == 7 && (fFlags & kLookupFlagRightToLeft)) aScriptSegment.AlignCursive();
}

void TAbstractFeatureSetLookup::SaveSubTableUndoEntries(TStream& aStream,
                                                        const std::function<int(int32_t)>& aEntry) const
{
    // Holds the place of the count, known only after the loop. For three subtables answering -1, 0
    // and 1, the count is 2 and the entries are index 1 with byte 0 and index 2 with byte 1.
    TReservedCount count(aStream);
    TStreamHelper helper(aStream);
    int32_t entries = 0;
    for (int32_t i = 0; i < SubTables().Count(); ++i) {
        const int entry = aEntry(i);
        if (entry < 0) continue;
        helper.WriteInteger(i);
        helper.WriteByte(static_cast<uint8_t>(entry));
        SubTables().Items(i)->SaveToUndoStream(aStream);
        ++entries;
    }
    count.Fill(entries);
}

void TAbstractFeatureSetLookup::LoadSubTableUndoEntries(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // 5 equals the fixed part of an entry: four bytes of index and one re-create byte.
    const int32_t count = helper.ReadCount(5);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t index = helper.ReadInteger();
        const bool recreate = helper.ReadByte() != 0;
        // An index equal to the count only serves an entry that re-creates a subtable.
        if (index < 0 || index > SubTables().Count() || (!recreate && index == SubTables().Count()))
            RaiseError(QStringLiteral("Undo/Redo stream error: Chain index out of bounds (%d)"), {index});
        // Entries were written in ascending order, so each insertion prepares the next index: with
        // one subtable left, entry 1 is inserted at the end, and then entry 2 fits there as well.
        if (recreate) SubTables().Insert(index, CreateSubTable());
        SubTables().Items(index)->LoadFromUndoStream(aStream);
    }
    // Runs once after the last entry, when re-created subtables are in place; an index error
    // raises before it, with earlier entries already applied.
    ResolveReferences(nullptr);
}

} // namespace vellumite
