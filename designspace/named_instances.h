#pragma once
// The named instances of a variable font, in fvar order, with a spare instance the
// document falls back on when no listed instance sits at the default master.
// Coordinates of instances are design coordinates, one per used axis.

#include <QString>
#include <cstdint>
#include <memory>

#include "designspace/variation_axes.h"
#include "fontdata/combined_properties.h"
#include "fontdata/integer_list.h"
#include "fontdata/named_instance.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TNameList;

class TVarInstances : public TObjectList<TVarInstance> {
public:
    static constexpr int32_t kSectionVersion = 4;

    explicit TVarInstances(TVariationAxes* aVariationAxes);
    ~TVarInstances() override = default;

    TVarInstance& Dummy() const { return *fDummy; }
    // The number of instances written to the font.
    int32_t IncludesCount() const;

    TVarInstance* AddInstance();
    void DeleteInstance(int32_t aIndex) { Delete(aIndex); }
    void Assign(const TVarInstances& aSource);
    TVarInstance* ForceInstance(const TVarCoordinates& aCoordinates);
    int32_t FindByCoordinates(const TVarCoordinates& aCoordinates) const;
    bool FindByCoordinates(const TVarCoordinates& aCoordinates, TVarInstance*& aVarInstance) const;
    TVarInstance* FindBySubfamilyName(const QString& aName) const;
    // Moves the instance at those coordinates to the front.
    void SetFirst(const TVarCoordinates& aCoordinates);
    // By coordinates, index 0 first, ascending.
    void SortByTags();

    void AddVariationAxis(int32_t aIndex);
    void DeleteVariationAxis(int32_t aIndex);
    void MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo);
    // Gives an unmapped weight or width axis a value map from the instances' OS/2
    // classes (user values) to their coordinates (design values).
    void ForceAxisMappings();

    void AddToName(TNameList& aNameTable);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString);
    // Some included instance has a PostScript name ID other than 6 and 0xFFFF.
    bool IncludesPostScriptNames() const;

    void RebuildIds();
    void ClearSelection();
    void SyncSelection(TIntegerList& aSelection, bool aToList);
    TVarInstance* SingleSelected() const;
    TCombinedInstanceProperties CalcCombinedProperties() const;

    // Reading clears the list first; records above version 4 are read as version 4.
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream);
    // Every instance's coordinates in list order, no count.
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);

private:
    TVariationAxes* fVariationAxes;
    std::unique_ptr<TVarInstance> fDummy;
};

} // namespace vellumite
