#pragma once
// The masters of a font: the locations of its design space at which it is drawn.
// A primary master carries its own font-wide metrics; an intermediate one has them
// interpolated from the primary masters. Every font has one default master, which
// is always primary when set through SetDefaultMaster.
//
// Metric interpolation belongs to the variation data above this layer: it plugs in
// through TFontMetricsInterpolatorBase and the factories of TFontMasters. Until a
// factory is installed, metrics at a location that is no primary master are those
// of the default master.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "designspace/base_layer.h"
#include "designspace/variation_axes.h"
#include "designspace/variation_metrics.h"
#include "fontdata/combined_properties.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "platform/enumset.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TDSLocation;
class TFontMasters;

enum TMasterState : uint8_t { msProcessed };
using TMasterStates = TEnumSet<TMasterState, uint8_t>;

class TFontMaster : public TBaseLayer {
public:
    explicit TFontMaster(TFontMasters* aOwner);
    ~TFontMaster() override;

    const TVarTuple& GetTuple() const override { return fTuple; }
    TLayerType GetLayerType() const override { return fLayerType; }
    QString GetName() const override { return fName; }

    // Copies the item index, enabled flag, type, name, (for a primary master) both
    // metric sets, note, tuple, coordinates, visibility, lock and colour.
    void Assign(const TFontMaster& aSource);
    void SetName(const QString& aName) { fName = aName; }
    void SetNameFromCoordinates();
    // Each setter recomputes the other location through the axes.
    void SetTuple(const TVarTuple& aTuple);
    void SetCoordinates(const TVarCoordinates& aCoordinates);
    void RecalcTuple();
    // With extrapolation.
    void RecalcCoordinates();
    using TBaseLayer::Compare;
    // Coordinate order, ties by an ordinal comparison of the names.
    int32_t Compare(const TFontMaster& aMaster) const;
    void ForceColor();
    // An upright caret (run 0, rise 1) has no offset.
    void NormalizeCaret();
    void MarkForDeletion() { fMarkedForDeletion = true; }
    void MarkProcessed() { fStates.Include(msProcessed); }
    void ResetStates() { fStates.Clear(); }
    // Every used axis's coordinate equals (within 1e-4) the value the location gives
    // for its tag; an axis the location does not name is compared with the axis's
    // design-space default.
    bool MatchLocation(const TDSLocation& aLocation) const;

    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream, int32_t aVersion);
    void SaveToUndoStream(TStream& aStream) const;
    void LoadFromUndoStream(TStream& aStream);

    TFontMasters* Owner() const { return fOwner; }
    QString ID() const { return fID; }
    void SetID(const QString& v) { fID = v; }
    void SetLayerType(TLayerType v) { fLayerType = v; }
    TVariationMetrics& Metrics() const { return *fMetrics; }
    TMetricsExtended& MetricsEx() const { return *fMetricsEx; }
    QString Note() const { return fNote; }
    void SetNote(const QString& v) { fNote = v; }
    const TVarCoordinates& Coordinates() const { return fCoordinates; }
    bool IsDefault() const;
    bool IsPrimary() const { return fLayerType == ltPrimaryMaster; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v) { fVisible = v; }
    bool Selected() const { return fSelected; }
    void SetSelected(bool v) { fSelected = v; }
    TAlphaColor Color() const { return fColor; }
    void SetColor(TAlphaColor v) { fColor = v; }
    TMasterStates States() const { return fStates; }
    bool MarkedForDeletion() const { return fMarkedForDeletion; }

private:
    friend class TFontMasters;
    const TVariationAxes& Axes() const;

    TFontMasters* fOwner;
    QString fID;
    TLayerType fLayerType = ltPrimaryMaster;
    QString fName;
    std::unique_ptr<TVariationMetrics> fMetrics;
    std::unique_ptr<TMetricsExtended> fMetricsEx;
    TVarTuple fTuple;
    TVarCoordinates fCoordinates;
    bool fVisible = false;
    TAlphaColor fColor = 0;
    bool fSelected = false;
    QString fNote;
    TMasterStates fStates;
    bool fMarkedForDeletion = false;
};

// A working list of masters it does not own.
class TFontMasterReferenceList : public TList<TFontMaster*> {
public:
    // Appends the master unless the list holds it already.
    void AddUnique(TFontMaster* aMaster)
    {
        if (!Contains(aMaster))
            Add(aMaster);
    }
    // Room for aCount masters, so that adding them grows the list once.
    void Reserve(int32_t aCount) { Raw().reserve(static_cast<size_t>(std::max(aCount, 0))); }
};

// A metric interpolator prepared over all masters of a list; it fills a metric
// set at that set's own tuple.
template <typename TMetricSet> class TMetricsInterpolatorBase : public TObjectEx {
public:
    virtual void Prepare(const TVariationAxes& aAxes, const TFontMasters& aMasters) = 0;
    virtual void Generate(TMetricSet& aTarget) = 0;
    // Some metric differs between the masters.
    virtual bool HasVariableMetrics() const { return false; }
};
using TFontMetricsInterpolatorBase = TMetricsInterpolatorBase<TVariationMetrics>;
using TFontMetricsExInterpolatorBase = TMetricsInterpolatorBase<TMetricsExtended>;

// The pair of metric sets at any layer: a primary master's own sets (referred to),
// or interpolated copies this object owns.
class TMetricsInstance : public TObjectEx {
public:
    TMetricsInstance(TFontMasters& aFontMasters, const TBaseLayer& aLayer);
    ~TMetricsInstance() override = default;

    TVariationMetrics& Metrics() const { return *fMetrics; }
    TMetricsExtended& MetricsEx() const { return *fMetricsEx; }
    bool OwnsLayer() const { return fOwnsLayer; }

private:
    bool fOwnsLayer = false;
    TVariationMetrics* fMetrics = nullptr;
    TMetricsExtended* fMetricsEx = nullptr;
    std::unique_ptr<TVariationMetrics> fOwnedMetrics;
    std::unique_ptr<TMetricsExtended> fOwnedMetricsEx;
};

class TFontMasters : public TObjectList<TFontMaster> {
public:
    static constexpr int32_t kSectionVersion = 5;
    using TInterpolatorFactory = std::function<std::unique_ptr<TFontMetricsInterpolatorBase>()>;
    using TInterpolatorExFactory = std::function<std::unique_ptr<TFontMetricsExInterpolatorBase>()>;

    explicit TFontMasters(TVariationAxes* aVariationAxes);
    ~TFontMasters() override;

    // The metric interpolators every master list uses (installed by the variation
    // data code); empty factories restore the default-master fallback.
    static void SetInterpolatorFactories(TInterpolatorFactory aFactory, TInterpolatorExFactory aFactoryEx);

    TVariationAxes& VariationAxes() const { return *fVariationAxes; }
    TFontMaster* DefaultMaster() const { return fDefaultMaster; }
    void SetDefaultMaster(TFontMaster* Value);

    void RebuildIds();
    void ClearFull();
    // The list operations keep the default master and the caches valid.
    void Clear() { ClearFull(); }
    void Delete(int32_t aIndex) { DeleteMaster(aIndex); }
    void Assign(const TFontMasters& aSource);
    TFontMaster* InsertMasterAt(int32_t aIndex, const TVarTuple& aTuple, bool aInterpolate);
    TFontMaster* AppendMaster(const TVarTuple& aTuple, bool aInterpolate);
    TFontMaster* AddDefault();
    TFontMaster* AddMaster(const TVarTuple& aTuple);
    TFontMaster* AddMaster();
    TFontMaster* InsertMaster(int32_t aIndex);
    TFontMaster* ForceMaster(TVarTuple& aTuple, bool aNeutralize);
    void ForcePrimary(TFontMaster* aFontMaster);
    void ForceIntermediate(TFontMaster* aFontMaster);
    void Reinterpolate(TFontMaster* aFontMaster);
    void ForceIntersections(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesDef,
                            const TVarCoordinates& aCoordinatesMax);
    void ForceUniqueName(TFontMaster* aFontMaster, const QString& aName);
    void ForceUniqueNames();
    void DeleteMaster(int32_t aIndex);
    void DeleteNonDefault();

    void AddVariationAxis(int32_t aIndex);
    void DeleteVariationAxis(int32_t aIndex);
    void MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo);

    bool FindByCoordinates(const TVarCoordinates& aCoordinates, TFontMaster*& aFontMaster) const;
    bool FindByTuple(const TVarTuple& aTuple, TFontMaster*& aFontMaster) const;
    bool FindByLayer(const TBaseLayer* aLayer, TFontMaster*& aFontMaster) const;
    bool FindByName(const QString& aName, TFontMaster*& aFontMaster) const;
    bool FindByID(const QString& aID, TFontMaster*& aFontMaster) const;
    TFontMaster* FindNextLayer(const TBaseLayer* aLayer) const;
    TFontMaster* FindPreviousLayer(const TBaseLayer* aLayer) const;
    TFontMaster* FindByLocation(const TDSLocation& aLocation, bool aSameName) const;
    TFontMaster* ForceByLocation(const TDSLocation& aLocation, bool aSameName);

    void InvalidateInstance();
    void InterpolatorNeeded();
    void InterpolateMetrics(TVariationMetrics& aMetrics, TMetricsExtended& aMetricsEx);
    bool HasVariableMetrics();
    std::unique_ptr<TMetricsInstance> MetricsNeeded(const TBaseLayer& aLayer);
    TFontMetricsInterpolatorBase* Interpolator() const { return fInterpolator.get(); }
    TFontMetricsExInterpolatorBase* InterpolatorEx() const { return fInterpolatorEx.get(); }

    void ForceColors();
    void NormalizeCaret();
    void SortByTags();

    void ClearSelection();
    void SyncSelection(TIntegerList& aSelection, bool aToList);
    TFontMaster* SingleSelected() const;
    TCombinedMasterProperties CalcCombinedProperties();

    void SaveToProjectStream(TStream& aStream) const;
    // Appends the masters of the section (the document clears the list first).
    void LoadFromProjectStream(TStream& aStream);
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);

private:
    friend class TFontMaster;
    static bool& MasterMark(TFontMaster* aMaster);
    template <typename Match> bool FindFirst(Match aMatch, TFontMaster*& aFontMaster) const;

    TVariationAxes* fVariationAxes;
    TFontMaster* fDefaultMaster = nullptr;
    std::unique_ptr<TFontMetricsInterpolatorBase> fInterpolator;
    std::unique_ptr<TFontMetricsExInterpolatorBase> fInterpolatorEx;
};

} // namespace vellumite
