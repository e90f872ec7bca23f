#pragma once
// The design axes of a variable font and the arithmetic between the three value
// spaces a location is spoken of in: user values (what the user types and the fvar
// axis records hold), design values (user values passed through the axis's value
// map, same scale as user values) and normalized values (-1 .. 0 .. +1 per axis,
// 0 at the default).
//
// Every TVarCoordinates (design space) and TVarTuple (normalized) of a font holds
// exactly one value per used axis, at that axis's LocationIndex.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/combined_properties.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/name_sets.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TBaseLayer;
class TDSLocation;
class TNameList;

// One point of an axis value map: a user value and the design value it maps to.
struct TAxisValueMap {
    double fromCoordinate = 0;
    double toCoordinate = 0;
    bool operator==(const TAxisValueMap&) const = default;
};

// The value map of one axis, a piecewise-linear function from user to design
// values (FromTo) and back (ToFrom). An empty and a one-point map are the identity.
// The conversions assume ascending input order (FixOrder).
class TAxisValueMaps {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    const TAxisValueMap& Items(int32_t aIndex) const;
    const TAxisValueMap& operator[](int32_t aIndex) const { return Items(aIndex); }
    void Add(double aFrom, double aTo) { fItems.push_back({aFrom, aTo}); }
    void Clear() { fItems.clear(); }
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

    // User to design value: linear between neighbouring points, extrapolated along
    // the first and the last segment.
    double FromTo(double v) const;
    // Design to user value, the same with inputs and outputs exchanged.
    double ToFrom(double v) const;

    // Ascending by input, ties by output.
    void FixOrder();
    // A point equal (within 1e-7) to the one before it goes.
    void RemoveDuplicates();
    // Some point's output differs from its input by more than 1e-4.
    bool NonLinear() const;
    // Sorted, duplicates removed, cleared when linear.
    void Optimize();
    void Assign(const TAxisValueMaps& aSource) { fItems = aSource.fItems; }

private:
    std::vector<TAxisValueMap> fItems;
};

class TVariationAxis : public TObjectEx {
public:
    TVariationAxis();
    ~TVariationAxis() override;

    // Copies the ids, tag, name ID, names, ordering, flags, range and value map (not
    // the internal name, selection or deletion mark).
    void Assign(const TVariationAxis& aSource);
    // The first four characters; the name becomes the registered axis name of the
    // tag, else the trimmed tag text.
    void InitByTag(const QString& aTag);
    void AddMap(double aInput, double aOutput) { AxisValueMaps.Add(aInput, aOutput); }

    double UserToDesignSpace(double v) const { return AxisValueMaps.FromTo(v); }
    double DesignSpaceToUser(double v) const { return AxisValueMaps.ToFrom(v); }
    // Not clamped; beyond a collapsed side the value is scaled by the whole range.
    double DesignSpaceToNormalized(double v) const;
    double NormalizedToDesignSpace(double n, bool aAllowExtrapolation) const;
    double UserToNormalized(double v) const { return DesignSpaceToNormalized(UserToDesignSpace(v)); }
    // Clamped to -1 .. +1 first.
    double NormalizedToUser(double v) const { return DesignSpaceToUser(NormalizedToDesignSpace(v, false)); }
    // The linear normalized-to-user conversion of an avar segment map.
    double NormalizedToUserLinear(double n) const;
    // True for an axis that is not used; else minValue <= v <= maxValue.
    bool InRange(double v) const;

    // At least three map points and one of them at the default (within 1e-4).
    bool HasAxisValueMaps() const { return DefaultMapIndex() >= 0; }
    int32_t DefaultMapIndex() const;

    // One avar segment map. Reading never raises: a damaged map leaves the axis
    // linear, and the stream ends after the last pair (or at its end).
    void LoadValueMapsFromStream(TStream& StreamData);
    void SaveValueMapsToStream(TStream& aStream) const;

    // Cuts the value map to a new user range; False (and nothing changed) when the
    // three values are equal, i.e. the axis is pinned. The range itself is the
    // caller's to set.
    bool SubSet(double aMin, double aDef, double aMax);

    // "in out, in out, ..." with precise numbers; setting a text that does not parse
    // leaves the map as it was.
    QString MappingsString() const;
    void SetMappingsString(const QString& aValue);

    void AddToName(TNameList& aNameTable);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString);
    void MarkForDeletion() { fMarkedForDeletion = true; }

    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream, int32_t aVersion);

    int32_t ItemIndex() const { return fItemIndex; }
    int32_t LocationIndex() const { return fLocationIndex; }
    QString InternalName() const { return fInternalName; }
    void SetInternalName(const QString& v) { fInternalName = v; }
    bool Selected() const { return fSelected; }
    void SetSelected(bool v) { fSelected = v; }
    bool MarkedForDeletion() const { return fMarkedForDeletion; }
    // Bit 0: hidden axis; the flags word of fvar.
    uint16_t Flags() const { return axisHidden ? 1 : 0; }
    double DesignSpaceMin() const { return UserToDesignSpace(minValue); }
    double DesignSpaceDef() const { return UserToDesignSpace(defaultValue); }
    double DesignSpaceMax() const { return UserToDesignSpace(maxValue); }

    TTag AxisTag;
    uint16_t axisNameID = 0;
    std::unique_ptr<TSingleNameList> Names;
    uint16_t axisOrdering = 0;
    bool axisUsed = true;
    double minValue = 0;
    double defaultValue = 0;
    double maxValue = 0;
    bool axisHidden = false;
    bool axisDiscrete = false;
    TAxisValueMaps AxisValueMaps;

private:
    friend class TVariationAxes;

    int32_t fItemIndex = 0;
    int32_t fLocationIndex = 0;
    QString fInternalName;
    bool fSelected = false;
    bool fMarkedForDeletion = false;
};

class TVariationAxes : public TObjectList<TVariationAxis> {
public:
    static constexpr int32_t kSectionVersion = 3;

    TVariationAxes() = default;
    ~TVariationAxes() override = default;

    void Assign(const TVariationAxes& aSource);
    // Creates an axis whose ordering is the axis count, appends it (aIndex < 0) or
    // inserts it at list position aIndex, renumbers and returns it.
    TVariationAxis* AddVariationAxis(int32_t aIndex);
    void RebuildIds();

    int32_t Used() const;
    // A location index, not a list index.
    bool ValidAxisId(int32_t aIndex) const { return aIndex >= 0 && aIndex < Used(); }
    TVariationAxis* FirstUsed() const;
    TVariationAxis* FindByTag(const TTag& aTag) const;
    bool FindUsedByTag(const TTag& aTag, TVariationAxis*& aAxis) const;
    int32_t IndexByTag(const TTag& aTag) const;
    int32_t IndexByName(const QString& aName) const;
    int32_t IndexByInternalName(const QString& aName) const;
    TVariationAxis* AxisByOrder(int32_t aOrder) const;
    bool HasValidOrdering() const;
    void FixOrder();
    bool HasAxisValueMaps() const;
    void Optimize();

    // Coordinate sets: each output is cleared first and receives one value per used
    // axis, at its LocationIndex.
    void ZeroCoordinates(TVarCoordinates& aCoordinates) const;
    void DefaultCoordinates(TVarCoordinates& aCoordinates) const;
    void SetDSMin(TVarCoordinates& aCoordinates) const;
    void SetDSMax(TVarCoordinates& aCoordinates) const;
    void SetUSMin(TVarCoordinates& aCoordinates) const;
    void SetUSMax(TVarCoordinates& aCoordinates) const;
    void DefaultTuple(TVarTuple& aTuple) const;
    void SetCoordinates(TVarCoordinates& aCoordinates, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
    void SetTuple(TVarTuple& aTuple, const TVarCoordinates& aCoordinates) const;
    void DesignSpaceToUser(const TVarCoordinates& aCoordinatesDS, TVarCoordinates& aCoordinatesUser) const;
    void UserToDesignSpace(const TVarCoordinates& aCoordinatesUser, TVarCoordinates& aCoordinatesDS) const;
    bool IsDefault(const TVarCoordinates& aCoordinates);
    void NeutralizeTuple(TVarTuple& aTuple) const;
    void SetLocation(TDSLocation& aLocation, const TBaseLayer& aBaseLayer) const;

    void AddToName(TNameList& aNameTable);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString);
    // "wght 400 wdth 87.5": tag and value (at most two decimals) of every used axis.
    QString DisplayName(const TVarCoordinates& aCoordinates) const;
    QString DisplayName(const TVarTuple& aTuple) const;
    QString DisplayName(const TBaseLayer& aLayer) const;

    void ClearSelection();
    void SyncSelection(TIntegerList& aSelection, bool aToList);
    TCombinedAxisProperties CalcCombinedProperties() const;

    void SaveToProjectStream(TStream& aStream) const;
    // Appends the axes of the section (the list is not cleared), then renumbers.
    void LoadFromProjectStream(TStream& aStream);

private:
    static bool& AxisMark(TVariationAxis* aAxis);
    template <typename F> void FillCoordinates(TVarCoordinates& aCoordinates, F value) const;
};

// A non-owning working list of axes.
class TVariationAxesRef : public TList<TVariationAxis*> {
public:
    // Ascending axisOrdering, ties by ItemIndex.
    void SortByOrder();
};

} // namespace vellumite
