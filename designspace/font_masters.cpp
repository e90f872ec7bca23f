#include "designspace/font_masters.h"

#include <algorithm>
#include <vector>

#include "designspace/layer_instance.h"
#include "designspace/selection_marks.h"
#include "fontdata/stream_helper.h"
#include "platform/format.h"

namespace vellumite {

namespace {

TFontMasters::TInterpolatorFactory& InterpolatorFactory()
{
    static TFontMasters::TInterpolatorFactory factory;
    return factory;
}

TFontMasters::TInterpolatorExFactory& InterpolatorExFactory()
{
    static TFontMasters::TInterpolatorExFactory factory;
    return factory;
}

[[noreturn]] void RaiseRangeError()
{
    throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

// Twelve display colours, one per master in turn.
const uint8_t kMasterColors[12][3] = {
    {185, 64, 48},  {85, 132, 22}, {42, 59, 171},  {178, 74, 144}, {177, 156, 29}, {73, 125, 135},
    {220, 118, 46}, {166, 103, 18}, {94, 61, 183}, {233, 188, 48}, {157, 186, 36}, {80, 131, 222},
};

// A tuple or coordinate list read from a record must hold one value per used axis.
template <typename L> void CheckLocationCount(const L& aList, const TVariationAxes& aAxes)
{
    if (aList.Count() != aAxes.Used())
        throw EReadError(QStringLiteral("Stream read error"));
}

} // namespace

// ---- TFontMaster

TFontMaster::TFontMaster(TFontMasters* aOwner)
    : fOwner(aOwner),
      fMetrics(std::make_unique<TVariationMetricsPrimary>(this)),
      fMetricsEx(std::make_unique<TVariationMetricsExPrimary>(this))
{
}

TFontMaster::~TFontMaster() = default;

const TVariationAxes& TFontMaster::Axes() const { return fOwner->VariationAxes(); }

bool TFontMaster::IsDefault() const { return fOwner && fOwner->DefaultMaster() == this; }

void TFontMaster::Assign(const TFontMaster& aSource)
{
    fItemIndex = aSource.fItemIndex;
    SetEnabled(aSource.Enabled());
    fLayerType = aSource.fLayerType;
    fName = aSource.fName;
    if (IsPrimary()) {
        fMetrics->Assign(*aSource.fMetrics);
        fMetricsEx->Assign(*aSource.fMetricsEx);
    }
    fNote = aSource.fNote;
    fTuple.Assign(aSource.fTuple);
    fCoordinates.Assign(aSource.fCoordinates);
    fVisible = aSource.fVisible;
    fLocked = aSource.fLocked;
    fColor = aSource.fColor;
}

void TFontMaster::SetNameFromCoordinates() { fName = Axes().DisplayName(fCoordinates); }

void TFontMaster::SetTuple(const TVarTuple& aTuple)
{
    fTuple.Assign(aTuple);
    RecalcCoordinates();
}

void TFontMaster::SetCoordinates(const TVarCoordinates& aCoordinates)
{
    fCoordinates.Assign(aCoordinates);
    RecalcTuple();
}

void TFontMaster::RecalcTuple() { Axes().SetTuple(fTuple, fCoordinates); }

void TFontMaster::RecalcCoordinates() { Axes().SetCoordinates(fCoordinates, fTuple, true); }

int32_t TFontMaster::Compare(const TFontMaster& aMaster) const
{
    const int32_t c = CompareVarCoordinates(fCoordinates, aMaster.fCoordinates);
    return c != 0 ? c : QString::compare(fName, aMaster.fName, Qt::CaseSensitive);
}

void TFontMaster::ForceColor()
{
    const uint8_t* c = kMasterColors[((fItemIndex % 12) + 12) % 12];
    fColor = 0xFF000000u | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
}

void TFontMaster::NormalizeCaret()
{
    if (IsPrimary() && fMetrics->f_hcrn == 0 && fMetrics->f_hcrs == 1)
        fMetrics->f_hcof = 0;
}

bool TFontMaster::MatchLocation(const TDSLocation& aLocation) const
{
    for (const auto& axis : Axes()) {
        if (!axis->axisUsed)
            continue;
        const TAxisValue* v = aLocation.FindAxis(axis->AxisTag);
        const double wanted = v ? v->Value : axis->DesignSpaceDef();
        if (!SameValueE4(fCoordinates[axis->LocationIndex()], wanted))
            return false;
    }
    return true;
}

void TFontMaster::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteString(fName);
    h.WriteBoolean(IsPrimary());
    fTuple.SaveToStreamEx2(aStream);
    fCoordinates.SaveToStreamZX14(aStream);
    h.WriteBoolean(IsDefault());
    h.WriteBoolean(fVisible);
    h.WriteBoolean(fLocked);
    h.WriteColor(fColor);
    if (IsPrimary()) {
        fMetrics->SaveToProjectStream(aStream);
        fMetricsEx->SaveToProjectStream(aStream);
        h.WriteString(fNote);
    }
}

void TFontMaster::LoadFromProjectStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper h(aStream);
    fName = h.ReadString();
    fLayerType = h.ReadBoolean() ? ltPrimaryMaster : ltIntermediateMaster;
    if (aVersion >= 4)
        fTuple.LoadFromStreamEx2(aStream);
    else
        fTuple.LoadFromStreamExOld(aStream);
    CheckLocationCount(fTuple, Axes());
    if (aVersion >= 5) {
        fCoordinates.LoadFromStreamZX14(aStream);
        CheckLocationCount(fCoordinates, Axes());
    } else {
        RecalcCoordinates();
    }
    if (h.ReadBoolean())
        fOwner->fDefaultMaster = this;
    fVisible = h.ReadBoolean();
    fLocked = h.ReadBoolean();
    fColor = h.ReadColor();
    if (!IsPrimary())
        return;
    fMetrics->LoadFromProjectStream(aStream);
    if (aVersion >= 3)
        fMetricsEx->LoadFromProjectStream(aStream);
    if (aVersion >= 2)
        fNote = h.ReadString();
}

void TFontMaster::SaveToUndoStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteString(fName);
    fMetrics->SaveToProjectStream(aStream);
    fMetricsEx->SaveToProjectStream(aStream);
}

void TFontMaster::LoadFromUndoStream(TStream& aStream)
{
    fName = TStreamHelper(aStream).ReadString();
    fMetrics->LoadFromProjectStream(aStream);
    fMetricsEx->LoadFromProjectStream(aStream);
}

// ---- TMetricsInstance

TMetricsInstance::TMetricsInstance(TFontMasters& aFontMasters, const TBaseLayer& aLayer)
{
    TFontMaster* master = nullptr;
    if (aFontMasters.FindByLayer(&aLayer, master) && master->IsPrimary()) {
        fMetrics = &master->Metrics();
        fMetricsEx = &master->MetricsEx();
        return;
    }
    fOwnsLayer = true;
    fOwnedMetrics = std::make_unique<TVariationMetricsInterpolated>(aLayer.Tuple());
    fOwnedMetricsEx = std::make_unique<TVariationMetricsExInterpolated>(aLayer.Tuple());
    fMetrics = fOwnedMetrics.get();
    fMetricsEx = fOwnedMetricsEx.get();
    aFontMasters.InterpolateMetrics(*fMetrics, *fMetricsEx);
}

// ---- TFontMasters

TFontMasters::TFontMasters(TVariationAxes* aVariationAxes) : fVariationAxes(aVariationAxes) {}

TFontMasters::~TFontMasters()
{
    InvalidateInstance();
    TObjectList<TFontMaster>::Clear();
}

void TFontMasters::SetInterpolatorFactories(TInterpolatorFactory aFactory, TInterpolatorExFactory aFactoryEx)
{
    InterpolatorFactory() = std::move(aFactory);
    InterpolatorExFactory() = std::move(aFactoryEx);
}

void TFontMasters::SetDefaultMaster(TFontMaster* Value)
{
    if (Value)
        ForcePrimary(Value);
    fDefaultMaster = Value;
    InvalidateInstance();
}

void TFontMasters::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i)
        Items(i)->fItemIndex = i;
}

void TFontMasters::ClearFull()
{
    fDefaultMaster = nullptr;
    TObjectList<TFontMaster>::Clear();
    InvalidateInstance();
}

void TFontMasters::Assign(const TFontMasters& aSource)
{
    if (&aSource == this)
        return;
    ClearFull();
    for (const auto& m : aSource) {
        auto copy = std::make_unique<TFontMaster>(this);
        copy->Assign(*m);
        Add(std::move(copy));
    }
    if (aSource.fDefaultMaster)
        FindByName(aSource.fDefaultMaster->fName, fDefaultMaster);
}

TFontMaster* TFontMasters::InsertMasterAt(int32_t aIndex, const TVarTuple& aTuple, bool aInterpolate)
{
    if (aIndex < 0 || aIndex > Count())
        RaiseRangeError();
    auto master = std::make_unique<TFontMaster>(this);
    master->SetTuple(aTuple);
    if (aInterpolate) {
        // The new master joins the list only afterwards: its metrics are drawn from
        // the others.
        TVariationMetricsInterpolated metrics(master->fTuple);
        TVariationMetricsExInterpolated metricsEx(master->fTuple);
        InterpolateMetrics(metrics, metricsEx);
        master->fMetrics->Assign(metrics);
        master->fMetricsEx->Assign(metricsEx);
    }
    TFontMaster* result = master.get();
    Insert(aIndex, std::move(master));
    RebuildIds();
    InvalidateInstance();
    return result;
}

TFontMaster* TFontMasters::AppendMaster(const TVarTuple& aTuple, bool aInterpolate)
{
    return InsertMasterAt(Count(), aTuple, aInterpolate);
}

TFontMaster* TFontMasters::AddDefault()
{
    TVarTuple tuple;
    fVariationAxes->DefaultTuple(tuple);
    TFontMaster* master = AppendMaster(tuple, false);
    SetDefaultMaster(master);
    master->fSelected = true;
    return master;
}

TFontMaster* TFontMasters::AddMaster(const TVarTuple& aTuple)
{
    TFontMaster* master = AppendMaster(aTuple, false);
    if (fDefaultMaster) {
        master->fMetrics->Assign(*fDefaultMaster->fMetrics);
        master->fMetricsEx->Assign(*fDefaultMaster->fMetricsEx);
    }
    return master;
}

TFontMaster* TFontMasters::AddMaster()
{
    TVarTuple tuple;
    if (fDefaultMaster)
        tuple.Assign(fDefaultMaster->fTuple);
    else
        fVariationAxes->DefaultTuple(tuple);
    return AddMaster(tuple);
}

TFontMaster* TFontMasters::InsertMaster(int32_t aIndex)
{
    TVarTuple tuple;
    if (fDefaultMaster)
        tuple.Assign(fDefaultMaster->fTuple);
    else
        fVariationAxes->DefaultTuple(tuple);
    return InsertMasterAt(aIndex, tuple, false);
}

TFontMaster* TFontMasters::ForceMaster(TVarTuple& aTuple, bool aNeutralize)
{
    if (aNeutralize)
        fVariationAxes->NeutralizeTuple(aTuple);
    TFontMaster* master = nullptr;
    if (FindByTuple(aTuple, master))
        return master;
    master = AppendMaster(aTuple, true);
    int32_t offAxis = 0;
    for (double v : aTuple)
        if (std::fabs(v) > 1e-4)
            ++offAxis;
    if (offAxis > 1) {
        master->fLayerType = ltIntermediateMaster;
        InvalidateInstance();
    }
    return master;
}

void TFontMasters::ForcePrimary(TFontMaster* aFontMaster)
{
    if (aFontMaster->IsPrimary())
        return;
    TMetricsInstance instance(*this, *aFontMaster);
    aFontMaster->fLayerType = ltPrimaryMaster;
    aFontMaster->fMetrics->Assign(instance.Metrics());
    aFontMaster->fMetricsEx->Assign(instance.MetricsEx());
    InvalidateInstance();
}

void TFontMasters::ForceIntermediate(TFontMaster* aFontMaster)
{
    if (aFontMaster->fLayerType == ltIntermediateMaster)
        return;
    aFontMaster->fLayerType = ltIntermediateMaster;
    InvalidateInstance();
}

void TFontMasters::Reinterpolate(TFontMaster* aFontMaster)
{
    if (!aFontMaster->IsPrimary())
        return;
    ForceIntermediate(aFontMaster);
    ForcePrimary(aFontMaster);
}

void TFontMasters::ForceIntersections(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesDef,
                                      const TVarCoordinates& aCoordinatesMax)
{
    const int32_t used = fVariationAxes->Used();
    if (used == 0)
        return;
    std::vector<std::vector<float>> sets(static_cast<size_t>(used));
    auto addValue = [&](int32_t i, float v) {
        if (i < 0 || i >= used)
            RaiseRangeError();
        auto& set = sets[static_cast<size_t>(i)];
        if (std::find(set.begin(), set.end(), v) == set.end())
            set.push_back(v);
    };
    for (int32_t i = 0; i < aCoordinatesDef.Count(); ++i) {
        addValue(i, aCoordinatesMin[i]);
        addValue(i, aCoordinatesDef[i]);
        addValue(i, aCoordinatesMax[i]);
    }
    for (const auto& m : *this)
        for (int32_t i = 0; i < m->fCoordinates.Count(); ++i)
            addValue(i, m->fCoordinates[i]);
    TVarCoordinates combination;
    combination.Assign(aCoordinatesDef);
    while (combination.Count() < used)
        combination.Add(0);
    // Depth first, the first axis outermost.
    std::function<void(int32_t)> visit = [&](int32_t axis) {
        if (axis == used) {
            TFontMaster* found = nullptr;
            if (!FindByCoordinates(combination, found)) {
                auto master = std::make_unique<TFontMaster>(this);
                master->fLayerType = ltIntermediateMaster;
                master->SetCoordinates(combination);
                Add(std::move(master));
            }
            return;
        }
        for (float v : sets[static_cast<size_t>(axis)]) {
            combination.SetItem(axis, v);
            visit(axis + 1);
        }
    };
    visit(0);
    RebuildIds();
    InvalidateInstance();
    for (int32_t i = 0; i < Count(); ++i)
        ForcePrimary(Items(i));
    RebuildIds();
    InvalidateInstance();
}

void TFontMasters::ForceUniqueName(TFontMaster* aFontMaster, const QString& aName)
{
    aFontMaster->fName = aName;
    int32_t counter = 1;
    auto clashes = [&] {
        return std::any_of(begin(), end(), [&](const auto& m) {
            return m.get() != aFontMaster && m->fName == aFontMaster->fName;
        });
    };
    while (clashes())
        aFontMaster->fName = Format(QStringLiteral("%s (%d)"), {aName, counter++});
}

void TFontMasters::ForceUniqueNames()
{
    for (int32_t i = 0; i < Count(); ++i) {
        const QString name = Items(i)->fName;
        int32_t counter = 1;
        for (int32_t j = i + 1; j < Count(); ++j)
            while (Items(j)->fName == name)
                Items(j)->fName = Format(QStringLiteral("%s (%d)"), {name, counter++});
    }
}

void TFontMasters::DeleteMaster(int32_t aIndex)
{
    TFontMaster* master = Items(aIndex);
    const bool wasDefault = master == fDefaultMaster;
    if (wasDefault)
        fDefaultMaster = nullptr;
    TObjectList<TFontMaster>::Delete(aIndex);
    if (wasDefault)
        SetDefaultMaster(Items(0));
    RebuildIds();
}

void TFontMasters::DeleteNonDefault()
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i) != fDefaultMaster)
            TObjectList<TFontMaster>::Delete(i);
}

void TFontMasters::AddVariationAxis(int32_t aIndex)
{
    for (const auto& m : *this) {
        InsertLocationValue(m->fCoordinates, aIndex);
        InsertLocationValue(m->fTuple, aIndex);
    }
}

void TFontMasters::DeleteVariationAxis(int32_t aIndex)
{
    for (const auto& m : *this) {
        m->fCoordinates.Delete(aIndex);
        m->fTuple.Delete(aIndex);
    }
}

void TFontMasters::MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo)
{
    for (const auto& m : *this) {
        MoveLocationValue(m->fCoordinates, aIndexFrom, aIndexTo);
        MoveLocationValue(m->fTuple, aIndexFrom, aIndexTo);
    }
}

template <typename Match> bool TFontMasters::FindFirst(Match aMatch, TFontMaster*& aFontMaster) const
{
    aFontMaster = nullptr;
    for (const auto& m : *this)
        if (aMatch(*m)) {
            aFontMaster = m.get();
            break;
        }
    return aFontMaster != nullptr;
}

bool TFontMasters::FindByCoordinates(const TVarCoordinates& aCoordinates, TFontMaster*& aFontMaster) const
{
    return FindFirst([&](const TFontMaster& m) { return m.fCoordinates.Equals(aCoordinates); }, aFontMaster);
}

bool TFontMasters::FindByTuple(const TVarTuple& aTuple, TFontMaster*& aFontMaster) const
{
    return FindFirst([&](const TFontMaster& m) { return m.fTuple.Equals(aTuple); }, aFontMaster);
}

bool TFontMasters::FindByLayer(const TBaseLayer* aLayer, TFontMaster*& aFontMaster) const
{
    return FindFirst([&](const TFontMaster& m) { return &m == aLayer; }, aFontMaster);
}

bool TFontMasters::FindByName(const QString& aName, TFontMaster*& aFontMaster) const
{
    return FindFirst([&](const TFontMaster& m) { return m.fName == aName; }, aFontMaster);
}

bool TFontMasters::FindByID(const QString& aID, TFontMaster*& aFontMaster) const
{
    return FindFirst([&](const TFontMaster& m) { return m.fID == aID; }, aFontMaster);
}

TFontMaster* TFontMasters::FindNextLayer(const TBaseLayer* aLayer) const
{
    const int32_t i = IndexOf(static_cast<const TFontMaster*>(dynamic_cast<const TFontMaster*>(aLayer)));
    if (Count() == 0)
        RaiseRangeError();
    return i < 0 ? Items(0) : Items((i + 1) % Count());
}

TFontMaster* TFontMasters::FindPreviousLayer(const TBaseLayer* aLayer) const
{
    const int32_t i = IndexOf(static_cast<const TFontMaster*>(dynamic_cast<const TFontMaster*>(aLayer)));
    if (Count() == 0)
        RaiseRangeError();
    return i < 0 ? Items(0) : Items((i + Count() - 1) % Count());
}

TFontMaster* TFontMasters::FindByLocation(const TDSLocation& aLocation, bool aSameName) const
{
    for (const auto& m : *this)
        if (m->MatchLocation(aLocation) && m->fName == aLocation.Name())
            return m.get();
    if (aSameName)
        return nullptr;
    for (const auto& m : *this)
        if (m->MatchLocation(aLocation))
            return m.get();
    return nullptr;
}

TFontMaster* TFontMasters::ForceByLocation(const TDSLocation& aLocation, bool aSameName)
{
    if (TFontMaster* found = FindByLocation(aLocation, aSameName))
        return found;
    TFontMaster* master = AddMaster();
    TVarCoordinates coordinates;
    coordinates.Assign(master->fCoordinates);
    for (const auto& v : aLocation) {
        TVariationAxis* axis = nullptr;
        if (fVariationAxes->FindUsedByTag(v->Tag, axis))
            coordinates.SetItem(axis->LocationIndex(), static_cast<float>(v->Value));
    }
    master->SetCoordinates(coordinates);
    master->fName = aLocation.Name();
    return master;
}

void TFontMasters::InvalidateInstance()
{
    fInterpolator.reset();
    fInterpolatorEx.reset();
}

void TFontMasters::InterpolatorNeeded()
{
    if (!fInterpolator && InterpolatorFactory()) {
        fInterpolator = InterpolatorFactory()();
        if (fInterpolator)
            fInterpolator->Prepare(*fVariationAxes, *this);
    }
    if (!fInterpolatorEx && InterpolatorExFactory()) {
        fInterpolatorEx = InterpolatorExFactory()();
        if (fInterpolatorEx)
            fInterpolatorEx->Prepare(*fVariationAxes, *this);
    }
}

void TFontMasters::InterpolateMetrics(TVariationMetrics& aMetrics, TMetricsExtended& aMetricsEx)
{
    InterpolatorNeeded();
    const bool fallback = fDefaultMaster && fDefaultMaster->IsPrimary();
    if (fInterpolator)
        fInterpolator->Generate(aMetrics);
    else if (fallback)
        aMetrics.Assign(*fDefaultMaster->fMetrics);
    if (fInterpolatorEx)
        fInterpolatorEx->Generate(aMetricsEx);
    else if (fallback)
        aMetricsEx.Assign(*fDefaultMaster->fMetricsEx);
}

bool TFontMasters::HasVariableMetrics()
{
    InterpolatorNeeded();
    return fInterpolator && fInterpolator->HasVariableMetrics();
}

std::unique_ptr<TMetricsInstance> TFontMasters::MetricsNeeded(const TBaseLayer& aLayer)
{
    return std::make_unique<TMetricsInstance>(*this, aLayer);
}

void TFontMasters::ForceColors()
{
    RebuildIds();
    for (const auto& m : *this)
        m->ForceColor();
}

void TFontMasters::NormalizeCaret()
{
    for (const auto& m : *this)
        m->NormalizeCaret();
    // The metric interpolators hold deltas of the offsets just changed.
    InvalidateInstance();
}

void TFontMasters::SortByTags()
{
    std::vector<std::unique_ptr<TFontMaster>> masters;
    while (Count() > 0)
        masters.push_back(Extract(0));
    std::stable_sort(masters.begin(), masters.end(), [](const auto& a, const auto& b) {
        return CompareVarCoordinates(a->fCoordinates, b->fCoordinates) < 0;
    });
    for (auto& m : masters)
        Add(std::move(m));
    RebuildIds();
}

bool& TFontMasters::MasterMark(TFontMaster* aMaster) { return aMaster->fSelected; }

void TFontMasters::ClearSelection() { ClearSelectionMarks(*this, MasterMark); }

void TFontMasters::SyncSelection(TIntegerList& aSelection, bool aToList)
{
    RebuildIds();
    SyncSelectionMarks(*this, aSelection, aToList, MasterMark);
}

TFontMaster* TFontMasters::SingleSelected() const { return SingleMarked(*this, MasterMark); }

TCombinedMasterProperties TFontMasters::CalcCombinedProperties()
{
    TCombinedMasterProperties p;
    p.Init(fVariationAxes->Used());
    for (const auto& m : *this) {
        if (!m->fSelected)
            continue;
        p.fName.Add(m->fName);
        for (const auto& axis : *fVariationAxes)
            if (axis->axisUsed)
                p.AddAxisValue(axis->LocationIndex(), m->fCoordinates[axis->LocationIndex()]);
        p.fIncludeMetrics.Add(m->IsPrimary());
        p.fInterpolated.Add(!m->IsPrimary());
        std::unique_ptr<TMetricsInstance> instance;
        if (!m->IsPrimary())
            instance = MetricsNeeded(*m);
        const TVariationMetrics& v = instance ? instance->Metrics() : *m->fMetrics;
        const TMetricsExtended& e = instance ? instance->MetricsEx() : *m->fMetricsEx;
        TCombinedInteger* eight[] = {&p.fTypoAscender,     &p.fTypoDescender,     &p.fTypoLineGap,
                                     &p.fWinAscent,        &p.fWinDescent,        &p.fVertTypoAscender,
                                     &p.fVertTypoDescender, &p.fVertTypoLineGap};
        const int32_t eightValues[] = {v.f_hasc, v.f_hdsc, v.f_hlgp, v.f_hcla, v.f_hcld, v.f_vasc, v.f_vdsc, v.f_vlgp};
        for (int k = 0; k < 8; ++k)
            eight[k]->Add(eightValues[k]);
        p.fCaretSlope.Add(CaretSlopeToItalicAngle(v.f_hcrs, v.f_hcrn));
        p.fCaretOffset.Add(v.f_hcof);
        p.fVertCaretSlope.Add(CaretSlopeToItalicAngle(v.f_vcrs, v.f_vcrn));
        p.fVertCaretOffset.Add(v.f_vcof);
        p.fxHeight.Add(v.f_xhgt);
        p.fCapHeight.Add(v.f_cpht);
        TCombinedInteger* rest[] = {
            &p.fSubscriptXSize,     &p.fSubscriptYSize,     &p.fSubscriptXOffset,   &p.fSubscriptYOffset,
            &p.fSuperscriptXSize,   &p.fSuperscriptYSize,   &p.fSuperscriptXOffset, &p.fSuperscriptYOffset,
            &p.fStrikeoutSize,      &p.fStrikeoutPosition,  &p.fUnderlineThickness, &p.fUnderlinePosition,
            &p.fGaspRange0,         &p.fGaspRange1,         &p.fGaspRange2,         &p.fGaspRange3,
            &p.fGaspRange4,         &p.fGaspRange5,         &p.fGaspRange6,         &p.fGaspRange7,
            &p.fGaspRange8,         &p.fGaspRange9};
        // The 22 values sbxs .. undo, gsp0 .. gsp9 follow cpht in record order.
        for (int k = 0; k < 22; ++k)
            rest[k]->Add(v.Value(TVariationMetrics::TagOf(16 + k)));
        p.fAscender.Add(e.fAscender);
        p.fDescender.Add(e.fDescender);
        p.fLineGap.Add(e.fLineGap);
        p.fItalicAngle.Add(e.fItalicAngle);
        if (m->IsPrimary())
            p.fNote.Add(m->fNote);
    }
    return p;
}

void TFontMasters::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(kSectionVersion);
    h.WriteInteger(Count());
    for (const auto& m : *this)
        m->SaveToProjectStream(aStream);
}

void TFontMasters::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    const int32_t version = h.ReadInteger();
    // Name count, type, tuple count, default, visible, locked, colour.
    const int32_t count = h.ReadCount(4 + 1 + 4 + 1 + 1 + 1 + 4);
    for (int32_t i = 0; i < count; ++i) {
        auto master = std::make_unique<TFontMaster>(this);
        TFontMaster* m = master.get();
        Add(std::move(master));
        m->LoadFromProjectStream(aStream, version);
    }
    RebuildIds();
}

void TFontMasters::SaveToUndoStreamAxis(TStream& aStream) const
{
    for (const auto& m : *this)
        m->fTuple.SaveToStreamEx2(aStream);
}

void TFontMasters::LoadFromUndoStreamAxis(TStream& aStream)
{
    for (const auto& m : *this) {
        m->fTuple.LoadFromStreamEx2(aStream);
        fVariationAxes->SetCoordinates(m->fCoordinates, m->fTuple, false);
    }
}

} // namespace vellumite
