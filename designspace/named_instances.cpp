/*
 * Keeps the named instances in step with the axis list, finds and orders them by coordinates, and
 * passes them on to the name table, the selection and the project and undo streams. Coordinates
 * are looked up by an axis's LocationIndex, so inserting, deleting or moving an axis has to be
 * repeated on each instance here. Selection is a flag on the instance, which the combined
 * properties read. fItemIndex is a stored position that is renumbered on loading and on selection
 * sync, not on each reorder.
 */
#include "designspace/named_instances.h"

#include <algorithm>
#include <vector>

#include "designspace/base_layer.h"
#include "designspace/selection_marks.h"
#include "fontdata/stream_helper.h"

namespace vellumite {

// The axis list is borrowed and must outlive this object. The spare instance is kept outside the
// list, so loops over the list don't reach it.
TVarInstances::TVarInstances(TVariationAxes* aVariationAxes)
    : fVariationAxes(aVariationAxes), fDummy(std::make_unique<TVarInstance>())
{
}

int32_t TVarInstances::IncludesCount() const
{
    return static_cast<int32_t>(std::count_if(begin(), end(), [](const auto& i) { return i->fInclude; }));
}

TVarInstance* TVarInstances::AddInstance()
{
    auto instance = std::make_unique<TVarInstance>();
    TVarInstance* result = instance.get();
    Add(std::move(instance));
    return result;
}

void TVarInstances::Assign(const TVarInstances& aSource)
{
    // Without this check, clearing the list would also empty the source.
    if (&aSource == this)
        return;
    Clear();
    for (const auto& i : aSource)
        AddInstance()->Assign(*i);
}

// A new instance goes to the end of the list and gets nothing but the coordinates.
TVarInstance* TVarInstances::ForceInstance(const TVarCoordinates& aCoordinates)
{
    TVarInstance* found = nullptr;
    if (FindByCoordinates(aCoordinates, found))
        return found;
    found = AddInstance();
    found->fCoordinates.Assign(aCoordinates);
    return found;
}

int32_t TVarInstances::FindByCoordinates(const TVarCoordinates& aCoordinates) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->fCoordinates.Equals(aCoordinates))
            return i;
    return -1;
}

bool TVarInstances::FindByCoordinates(const TVarCoordinates& aCoordinates, TVarInstance*& aVarInstance) const
{
    // aVarInstance is written in either case, so a failed search overwrites the caller's pointer
    // with null.
    const int32_t i = FindByCoordinates(aCoordinates);
    aVarInstance = i < 0 ? nullptr : Items(i);
    return aVarInstance != nullptr;
}

TVarInstance* TVarInstances::FindBySubfamilyName(const QString& aName) const
{
    for (const auto& i : *this)
        if (i->fStyleName->DefaultName() == aName)
            return i.get();
    return nullptr;
}

void TVarInstances::SetFirst(const TVarCoordinates& aCoordinates)
{
    const int32_t i = FindByCoordinates(aCoordinates);
    // Index 0 is already in place and -1 means nothing was found, so both leave the list as it is.
    if (i > 0)
        Insert(0, Extract(i));
}

void TVarInstances::SortByTags()
{
    std::vector<std::unique_ptr<TVarInstance>> items;
    // Taking from the front keeps the current order, which the stable sort then preserves for
    // instances with equal coordinates.
    while (Count() > 0)
        items.push_back(Extract(0));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        const TVarCoordinates &ca = a->fCoordinates, &cb = b->fCoordinates;
        // The first differing coordinate decides: (400, 125) comes before (700, 75) because 400 is
        // less than 700. If one set is a prefix of the other, the shorter comes first.
        for (int32_t k = 0; k < std::min(ca.Count(), cb.Count()); ++k)
            if (ca[k] != cb[k])
                return ca[k] < cb[k];
        return ca.Count() < cb.Count();
    });
    for (auto& i : items)
        Add(std::move(i));
}

void TVarInstances::AddVariationAxis(int32_t aIndex)
{
    for (const auto& i : *this)
        InsertLocationValue(i->fCoordinates, aIndex);
}

void TVarInstances::DeleteVariationAxis(int32_t aIndex)
{
    for (const auto& i : *this)
        i->fCoordinates.Delete(aIndex);
}

void TVarInstances::MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo)
{
    for (const auto& i : *this)
        MoveLocationValue(i->fCoordinates, aIndexFrom, aIndexTo);
}

void TVarInstances::ForceAxisMappings()
{
    auto mapAxis = [&](const char* aTag, auto userValue) {
        TVariationAxis* axis = nullptr;
        // An axis that already has a map is left alone. Otherwise each instance gives one pair:
        // weight class 700 at design coordinate 160 maps user value 700 to 160.
        if (!fVariationAxes->FindUsedByTag(TTag(aTag), axis) || axis->AxisValueMaps.Count() > 0)
            return;
        for (const auto& i : *this)
            axis->AddMap(userValue(*i), i->fCoordinates[axis->LocationIndex()]);
        axis->AxisValueMaps.Optimize();
    };
    mapAxis("wght", [](const TVarInstance& i) { return static_cast<double>(i.fWeightClass); });
    mapAxis("wdth", [](const TVarInstance& i) { return WidthClassToPercent(i.fWidthClass); });
}

void TVarInstances::AddToName(TNameList& aNameTable)
{
    for (const auto& i : *this)
        if (i->fInclude)
            i->AddToName(aNameTable);
}

bool TVarInstances::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
{
    bool result = false;
    // The call stands before the || so that it runs for each instance, even after one has already
    // taken the name.
    for (const auto& i : *this)
        result = i->ProcessNaming(aLanguageID, aNameID, aNameString) || result;
    return result;
}

bool TVarInstances::IncludesPostScriptNames() const
{
    return std::any_of(begin(), end(), [](const auto& i) {
        return i->fInclude && i->PostScriptNameID != 6 && i->PostScriptNameID != 0xFFFF;
    });
}

void TVarInstances::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i)
        Items(i)->fItemIndex = i;
}

namespace {
// Returning a reference lets the shared mark templates both test and set the flag.
bool& InstanceMark(TVarInstance* aInstance) { return aInstance->fSelected; }
} // namespace

void TVarInstances::ClearSelection() { ClearSelectionMarks(*this, InstanceMark); }

void TVarInstances::SyncSelection(TIntegerList& aSelection, bool aToList)
{
    RebuildIds();
    SyncSelectionMarks(*this, aSelection, aToList, InstanceMark);
}

TVarInstance* TVarInstances::SingleSelected() const { return SingleMarked(*this, InstanceMark); }

TCombinedInstanceProperties TVarInstances::CalcCombinedProperties() const
{
    TCombinedInstanceProperties p;
    p.Init(fVariationAxes->Used());
    for (const auto& i : *this) {
        if (!i->fSelected)
            continue;
        p.fInclude.Add(i->fInclude);
        // Unused axes have no coordinate, so they must be skipped before LocationIndex is used as
        // a subscript.
        for (const auto& axis : *fVariationAxes)
            if (axis->axisUsed)
                p.AddAxisValue(axis->LocationIndex(), i->fCoordinates[axis->LocationIndex()]);
        p.fName.Add(*i->fStyleName);
        p.fNamePostscript.Add(*i->fNamePostScript);
        p.fNameTypographicFamily.Add(*i->fNameTypographicFamily);
        p.fNameTypographicSubfamily.Add(*i->fNameTypographicSubfamily);
        p.fNameFontFamily.Add(*i->fNameFontFamily);
        p.fNameFontSubfamily.Add(*i->fNameFontSubfamily);
        p.fNameUniqueFontID.Add(*i->fNameUniqueFontID);
        p.fNameFullFontName.Add(*i->fNameFullFontName);
        p.fNameVersion.Add(*i->fNameVersion);
        p.fNameCompatibleFull.Add(*i->fNameCompatibleFull);
        p.fNamePostScriptCIDFindfontName.Add(*i->fNamePostScriptCIDFindfontName);
        p.fNameWWSFamily.Add(*i->fNameWWSFamily);
        p.fNameWWSSubfamily.Add(*i->fNameWWSSubfamily);
        p.fWeightClass.Add(i->fWeightClass);
        p.fWidthClass.Add(i->fWidthClass);
        p.fPanose.Add(i->fPanose);
        // The high byte is the class and the low byte the subclass: 2051 splits into 8 and 3.
        p.fFamilyClass.Add(i->fFamilyClass / 256, i->fFamilyClass % 256);
    }
    return p;
}

void TVarInstances::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(kSectionVersion);
    h.WriteInteger(Count());
    for (const auto& i : *this)
        i->SaveToProjectStream(aStream);
}

void TVarInstances::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    const int32_t version = std::min(h.ReadInteger(), TVarInstance::kRecordVersion);
    // Flags, coordinate count and the two name-list counts.
    const int32_t count = h.ReadCount(2 + 4 + 4 + 4);
    for (int32_t i = 0; i < count; ++i)
        AddInstance()->LoadFromProjectStream(aStream, version);
    RebuildIds();
}

void TVarInstances::SaveToUndoStreamAxis(TStream& aStream) const
{
    for (const auto& i : *this)
        i->fCoordinates.SaveToStreamZX14(aStream);
}

void TVarInstances::LoadFromUndoStreamAxis(TStream& aStream)
{
    // No count or index is stored, so the list must hold the same number of instances in the same
    // order as when the coordinates were saved.
    for (const auto& i : *this)
        i->fCoordinates.LoadFromStreamZX14(aStream);
}

} // namespace vellumite
