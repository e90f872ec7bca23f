#pragma once
// The STAT content of a variable font: its axis value records (one axis and value,
// a range, a linked value, or several axes at once) and the elided fallback name.
// Values are user values; pairs refer to axis objects and are rebound by axis list
// position whenever they are copied or read.

#include <QString>
#include <cstdint>
#include <memory>

#include "designspace/variation_axes.h"
#include "fontdata/combined_properties.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/name_sets.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TNameList;

// One axis and value of a STAT axis value.
class TAxisItem : public TObjectEx {
public:
    TAxisItem(TVariationAxis* aAxis, double aValue) : axis(aAxis), value(aValue) {}
    bool Selected() const { return fSelected; }
    void SetSelected(bool v) { fSelected = v; }

    bool fSelected = false;
    TVariationAxis* axis;
    double value;
};

class TAxisCombinations : public TObjectList<TAxisItem> {
public:
    explicit TAxisCombinations(TVariationAxes* aVariationAxes) : fVariationAxes(aVariationAxes) {}

    TAxisItem* AddAxisValue(TVariationAxis* aAxis, double aValue);
    // Sets the pair of the axis with that tag, else appends one.
    TAxisItem* ForceAxisValue(TVariationAxis* aAxis, double aValue);
    TAxisItem* FindByTag(const TTag& aTag) const;
    bool IncludesAxis(const TVariationAxis* aAxis) const;
    // Binds each copy to the axis of this list's axes at the source axis's position.
    void Assign(const TAxisCombinations& aSource);
    // aCount STAT AxisValueRecords: uint16 axis index, Fixed value.
    void LoadFromStream(TStream& StreamData, int32_t aCount, TVariationAxes& aVariationAxes);
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream);
    void ClearSelection();
    void SyncSelection(TIntegerList& aSelection, bool aToList);

private:
    TVariationAxis* AxisAt(int32_t aIndex) const;
    TVariationAxes* fVariationAxes;
};

class TStatAxisValue : public TObjectEx {
public:
    explicit TStatAxisValue(TVariationAxes* aVariationAxes);
    ~TStatAxisValue() override = default;

    // Flags, format, names, range, linked value and pairs; not the item index,
    // selection or name ID.
    void Assign(const TStatAxisValue& aSource);
    TAxisItem* AddAxisValue(TVariationAxis* aAxis, double aValue) { return axisCombinations->AddAxisValue(aAxis, aValue); }
    bool ContainsAxis(int32_t aIndex) const;
    bool ContainsAxisMarkedForDeletion() const;
    bool InRange(double aValue) const;
    // Whether the value survives cutting the font to the user range given per used
    // axis; a range of format 2 is narrowed to it.
    bool SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString);

    QString FlagsToString() const;
    QString FormatToString() const;
    QString LinkedToString() const;
    QString ValuesToString() const;

    // The record of a section of version aVersion (names in the older form below 2).
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream, int32_t aVersion);

    int32_t ItemIndex() const { return fItemIndex; }
    bool OlderSiblingFont() const { return fOlderSiblingFont; }
    void SetOlderSiblingFont(bool v) { fOlderSiblingFont = v; }
    bool Elidable() const { return fElidable; }
    void SetElidable(bool v) { fElidable = v; }
    bool Selected() const { return fSelected; }
    void SetSelected(bool v) { fSelected = v; }
    // Bit 0 older sibling font, bit 1 elidable.
    uint16_t Flags() const { return static_cast<uint16_t>((fOlderSiblingFont ? 1 : 0) | (fElidable ? 2 : 0)); }
    void SetFlags(uint16_t v)
    {
        fOlderSiblingFont = (v & 1) != 0;
        fElidable = (v & 2) != 0;
    }

    int32_t fItemIndex = 0;
    bool fOlderSiblingFont = false;
    bool fElidable = false;
    bool fSelected = false;
    uint16_t format = 0;
    uint16_t valueNameID = 0;
    std::unique_ptr<TSingleNameList> ValueNames;
    TFixedRec rangeMinValue;
    TFixedRec rangeMaxValue;
    double linkedValue = 0;
    std::unique_ptr<TAxisCombinations> axisCombinations;
};

class TStatAxisValues : public TObjectList<TStatAxisValue> {
public:
    explicit TStatAxisValues(TVariationAxes* aVariationAxes) : fVariationAxes(aVariationAxes) {}

    TStatAxisValue* AddStatAxisValue();
    TStatAxisValue* InsertStatAxisValue(int32_t aIndex);
    void Assign(const TStatAxisValues& aSource);
    void RebuildIds();
    void ClearSelection();
    void SyncSelection(TIntegerList& aSelection, bool aToList);
    // Removes every value with a pair on the axis at that list position.
    void DeleteVariationAxis(int32_t aIndex);
    // Among the values with exactly one pair, on aAxis, the nearest to aValue (the
    // first of equally near ones), or none.
    TStatAxisValue* GetBestValue(const TVariationAxis* aAxis, double aValue) const;
    void SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);
    TCombinedAxisValueProperties CalcCombinedProperties() const;

    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream, int32_t aVersion);
    // The values that refer to an axis marked for deletion, with their positions.
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);

private:
    TVariationAxes* fVariationAxes;
};

class TStyleAttributes : public TObjectEx {
public:
    static constexpr int32_t kSectionVersion = 2;

    explicit TStyleAttributes(TVariationAxes* aVariationAxes);
    ~TStyleAttributes() override = default;

    void Assign(const TStyleAttributes& aSource);
    // Empties the axis values only.
    void Clear() { StatAxisValues->Clear(); }
    void AddToName(TNameList& aNameTable);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString);
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream);

    std::unique_ptr<TStatAxisValues> StatAxisValues;
    int32_t ElidedFallbackNameID = -1;
    std::unique_ptr<TSingleNameList> ElidedFallbackNames;
};

} // namespace vellumite
