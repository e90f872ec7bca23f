/*
 * Converts axis values between user, design and normalized coordinates, and keeps, copies and
 * streams the axes with their value maps. A map is a list of user and design points; interpolation
 * walks it in list order, so the points have to ascend. Coordinate lists and tuples hold one entry
 * per used axis, addressed by fLocationIndex, which RebuildIds derives from list order and
 * axisUsed. It therefore has to run after either changes and before such a list is read or built.
 * Name IDs are handed out by AddToName and matched later by ProcessNaming.
 */
#include "designspace/variation_axes.h"

#include <algorithm>
#include <cmath>

#include "designspace/base_layer.h"
#include "designspace/layer_instance.h"
#include "designspace/font_masters.h"
#include "designspace/selection_marks.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "fontdata/table_name.h"
#include "foundation/value_format.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {

[[noreturn]] void RaiseRangeError()
{
    throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

// Equal within the default double comparison of values read from a font.
bool SameDouble(double a, double b)
{
    // The tolerance is relative to the smaller magnitude but at least 1e-12. Against -1, 0 or 1 it
    // is 1e-12, far below the F2Dot14 step of 1/16384, so neighbouring font values never compare
    // equal.
    return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
}

// The piecewise-linear function through the points, from the side `in` to the side
// `out` (user to design, or back).
template <typename In, typename Out>
double MapValue(const std::vector<TAxisValueMap>& items, double v, In in, Out out)
{
    // Fewer than two points give no slope, so the value passes through unchanged.
    const size_t n = items.size();
    if (n < 2)
        return v;
    // Finds the segment ending at the first point not below v, staying within the first and last
    // segments, so values outside the points are extrapolated. With 100 to 20, 400 to 80 and 900
    // to 200, the input 650 gives 80 + 250/500 * 120 = 140, and 1000 gives 224.
    size_t i = 1;
    while (i < n - 1 && in(items[i]) < v)
        ++i;
    if (SameValueE4(v, in(items[i])))
        return out(items[i]);
    const double in0 = in(items[i - 1]), in1 = in(items[i]);
    // A segment without width would divide by zero below, so the output of its first point is
    // used.
    if (SameValueE4(in0, in1))
        return out(items[i - 1]);
    return out(items[i - 1]) + (v - in0) / (in1 - in0) * (out(items[i]) - out(items[i - 1]));
}

double From(const TAxisValueMap& m) { return m.fromCoordinate; }
double To(const TAxisValueMap& m) { return m.toCoordinate; }

// The normalized value of v on a side of the default; 0 for a collapsed side.
double NormalizeOnRange(double v, double lo, double def, double hi)
{
    // The sides are scaled separately: with 100, 400, 900 the value 250 gives -150/300 = -0.5 and
    // 650 gives 250/500 = 0.5. The zero for a collapsed side also avoids a division by zero.
    if (v < def)
        return SameValueE4(def, lo) ? 0 : -(def - v) / (def - lo);
    if (v > def)
        return SameValueE4(def, hi) ? 0 : (v - def) / (hi - def);
    return 0;
}

int32_t Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

} // namespace

// ---- TAxisValueMaps

const TAxisValueMap& TAxisValueMaps::Items(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        RaiseRangeError();
    return fItems[static_cast<size_t>(aIndex)];
}

double TAxisValueMaps::FromTo(double v) const { return MapValue(fItems, v, From, To); }

double TAxisValueMaps::ToFrom(double v) const { return MapValue(fItems, v, To, From); }

// Sorts by user value and then by design value, comparing the exact differences. Both the
// interpolation and RemoveDuplicates depend on this order.
void TAxisValueMaps::FixOrder()
{
    std::stable_sort(fItems.begin(), fItems.end(), [](const TAxisValueMap& a, const TAxisValueMap& b) {
        const int32_t c = Sign(a.fromCoordinate - b.fromCoordinate);
        return c != 0 ? c < 0 : Sign(a.toCoordinate - b.toCoordinate) < 0;
    });
}

void TAxisValueMaps::RemoveDuplicates()
{
    // Only neighbours are compared, so equal points must already stand together. Going backwards
    // keeps the positions still to be visited valid after an erase.
    for (size_t i = fItems.size(); i-- > 1;)
        if (SameValueE7(fItems[i].fromCoordinate, fItems[i - 1].fromCoordinate) &&
            SameValueE7(fItems[i].toCoordinate, fItems[i - 1].toCoordinate))
            fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(i));
}

// Tests for a departure from the identity, not from a straight line: a map of 0 to 0 and 100 to
// 200 counts as non-linear because 100 and 200 differ.
bool TAxisValueMaps::NonLinear() const
{
    return std::any_of(fItems.begin(), fItems.end(),
                       [](const TAxisValueMap& m) { return std::fabs(m.fromCoordinate - m.toCoordinate) > 1e-4; });
}

void TAxisValueMaps::Optimize()
{
    FixOrder();
    RemoveDuplicates();
    // An empty map already returns its input, so points that all map to themselves, such as 100 to
    // 100 and 900 to 900, carry no information.
    if (!NonLinear())
        Clear();
}

// ---- TVariationAxis

TVariationAxis::TVariationAxis() : Names(std::make_unique<TSingleNameList>()) {}

TVariationAxis::~TVariationAxis() = default;

// Copies the position indexes along with the data, so a caller placing the axis in another list
// has to rebuild them. fSelected and fInternalName keep their present values.
void TVariationAxis::Assign(const TVariationAxis& aSource)
{
    fItemIndex = aSource.fItemIndex;
    fLocationIndex = aSource.fLocationIndex;
    AxisTag = aSource.AxisTag;
    axisNameID = aSource.axisNameID;
    Names->Assign(*aSource.Names);
    axisOrdering = aSource.axisOrdering;
    axisUsed = aSource.axisUsed;
    minValue = aSource.minValue;
    defaultValue = aSource.defaultValue;
    maxValue = aSource.maxValue;
    axisHidden = aSource.axisHidden;
    axisDiscrete = aSource.axisDiscrete;
    AxisValueMaps.Assign(aSource.AxisValueMaps);
}

void TVariationAxis::InitByTag(const QString& aTag)
{
    AxisTag = TTag(aTag.left(4));
    QString name;
    // A tag without a known name is named by its own text, with surrounding blanks removed.
    if (!AxisNameFromTag(AxisTag, name))
        name = Trim(AxisTag.ToQString());
    Names->SetDefaultName(name);
}

// Scales each side of the default by its own width and does not clamp. With a design range of 20,
// 80, 200 the value 50 gives -0.5, 140 gives 0.5 and 260 gives 1.5.
double TVariationAxis::DesignSpaceToNormalized(double v) const
{
    const double dmin = DesignSpaceMin(), ddef = DesignSpaceDef(), dmax = DesignSpaceMax();
    if (SameValueE4(dmin, ddef) && SameValueE4(ddef, dmax))
        return 0;
    if (SameValueE4(v, ddef))
        return 0;
    // When the default is also the maximum, the upper side has no width. The whole range then
    // serves as the scale and counting starts at 1: with 20, 200, 200 the value 290 gives 90/180 +
    // 1 = 1.5.
    if (v > ddef)
        return SameValueE4(dmax, ddef) ? (v - ddef) / (dmax - dmin) + 1 : (v - ddef) / (dmax - ddef);
    // The mirror case, with the default at the minimum: for 20, 20, 200 the value -70 gives
    // -90/180 - 1 = -1.5.
    return SameValueE4(ddef, dmin) ? (v - ddef) / (dmax - dmin) - 1 : (v - ddef) / (ddef - dmin);
}

double TVariationAxis::NormalizedToDesignSpace(double n, bool aAllowExtrapolation) const
{
    if (!aAllowExtrapolation)
        n = std::clamp(n, -1.0, 1.0);
    const double dmin = DesignSpaceMin(), ddef = DesignSpaceDef(), dmax = DesignSpaceMax();
    if (SameValueE7(n, 0))
        return ddef;
    if (n > 0) {
        // Undoes the collapsed-side rule of DesignSpaceToNormalized: for 20, 200, 200 the input
        // 1.5 returns 200 + 180 * 0.5 = 290. Up to 1 the line below simply yields the default, as
        // its width is zero.
        if (n > 1 && SameValueE7(dmax, ddef))
            return dmax + (dmax - dmin) * (n - 1);
        return ddef + (dmax - ddef) * n;
    }
    // The same for a collapsed lower side: for 20, 20, 200 the input -1.5 returns 20 + 180 * -0.5
    // = -70.
    if (n < -1 && SameValueE7(ddef, dmin))
        return dmin + (dmax - dmin) * (n + 1);
    return ddef + (ddef - dmin) * n;
}

// Uses the user range alone and never the value map, because LoadValueMapsFromStream calls it
// while that map is still being built. With 100, 400, 900 the input -0.5 gives 400 + 300 * -0.5 =
// 250.
double TVariationAxis::NormalizedToUserLinear(double n) const
{
    if (SameValueE4(n, 0))
        return defaultValue;
    if (n < 0)
        return defaultValue + (defaultValue - minValue) * n;
    return defaultValue + (maxValue - defaultValue) * n;
}

bool TVariationAxis::InRange(double v) const
{
    // An axis that is not used restricts nothing, so it accepts whatever value it is given.
    return !axisUsed || (minValue <= v && v <= maxValue);
}

int32_t TVariationAxis::DefaultMapIndex() const
{
    // Both this case and a map without a point at the default return -1, which makes
    // SaveValueMapsToStream write an empty map.
    if (AxisValueMaps.Count() <= 2)
        return -1;
    for (int32_t i = 0; i < AxisValueMaps.Count(); ++i)
        if (SameValueE4(AxisValueMaps[i].fromCoordinate, defaultValue))
            return i;
    return -1;
}

void TVariationAxis::LoadValueMapsFromStream(TStream& StreamData)
{
    AxisValueMaps.Clear();
    TStreamHelper h(StreamData);
    if (h.Remaining() < 2) {
        StreamData.Seek(0, soEnd);
        return;
    }
    // A 16-bit count is followed by that many pairs of two F2Dot14 numbers, 4 bytes a pair.
    const int32_t count = TStreamRecord(StreamData, 2).Cursor().U16();
    if (static_cast<int64_t>(count) * 4 > h.Remaining()) {
        // A map longer than the data: nothing of it can be trusted.
        StreamData.Seek(0, soEnd);
        return;
    }
    TStreamRecord pairs(StreamData, static_cast<int64_t>(count) * 4);
    // The map is kept only if it starts with -1 to -1, ends with 1 to 1 and has 0 to 0 somewhere
    // strictly between. A single pair cannot meet both end conditions, so it is dropped.
    bool firstOk = false, zeroOk = false, lastOk = false;
    double prevFrom = 0, prevTo = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double from = pairs.Cursor().F2Dot14();
        const double to = pairs.Cursor().F2Dot14();
        if (i == 0)
            firstOk = SameDouble(from, -1) && SameDouble(to, -1);
        else if (i < count - 1 && SameDouble(from, 0) && SameDouble(to, 0))
            zeroOk = true;
        if (i == count - 1)
            lastOk = SameDouble(from, 1) && SameDouble(to, 1);
        // Inputs must rise strictly and outputs must not fall. The comparison is with the pair
        // read just before, even if that one was itself skipped.
        const bool skip = i > 0 && (from <= prevFrom || to < prevTo);
        if (!skip) {
            // Both sides go onto the user scale, so outputs are expressed in user units: with 100,
            // 400, 900 the pair 0.5 to 0.25 becomes 650 to 525.
            double out = NormalizedToUserLinear(to);
            // A repeated output is raised slightly, so that two inputs sharing the output 650
            // become 650 and 650.0002 and the step between them keeps a slope for the reverse
            // lookup.
            if (i > 0 && to == prevTo)
                out += 0.0002;
            AxisValueMaps.Add(NormalizedToUserLinear(from), out);
        }
        prevFrom = from;
        prevTo = to;
    }
    // Only the three fixed points is the identity.
    if (!(firstOk && zeroOk && lastOk) || AxisValueMaps.Count() < 4)
        AxisValueMaps.Clear();
}

void TVariationAxis::SaveValueMapsToStream(TStream& aStream) const
{
    TStreamByteWriter w(aStream);
    const int32_t d = DefaultMapIndex();
    if (d < 0) {
        w.U16(uint16_t{0});
        return;
    }
    // Every point is normalized against the axis's own range: inputs against the
    // user range, outputs against the design range. Points at or beyond the ends
    // are the fixed -1 and +1 pairs.
    const double dmin = DesignSpaceMin(), ddef = DesignSpaceDef(), dmax = DesignSpaceMax();
    // Holds the place of the pair count, which is known only after the loop has dropped the
    // unwanted points and is written over this zero at the end.
    w.U16(uint16_t{0});
    uint32_t written = 0;
    auto pair = [&](double from, double to) {
        w.F2Dot14(from);
        w.F2Dot14(to);
        ++written;
    };
    pair(-1, -1);
    for (int32_t i = 0; i < AxisValueMaps.Count(); ++i) {
        const TAxisValueMap& p = AxisValueMaps[i];
        // The default point is written as exact zeros rather than calculated. Other points
        // matching the default are left out, so there is one zero pair. With a user range of 100,
        // 400, 900 and a design range of 20, 80, 200, the point 650 to 110 becomes 0.5 to 0.25.
        if (i == d)
            pair(0, 0);
        else if (GreaterThanValue(p.fromCoordinate, minValue) && LessThanValue(p.fromCoordinate, maxValue) &&
                 !SameValueE4(p.fromCoordinate, defaultValue))
            pair(NormalizeOnRange(p.fromCoordinate, minValue, defaultValue, maxValue),
                 NormalizeOnRange(p.toCoordinate, dmin, ddef, dmax));
    }
    pair(1, 1);
    w.Put16(0, written, "positionMapCount");
}

// Recuts the value map to a new user range and returns whether the axis still varies. A range
// collapsed to one value returns false and leaves the map alone. The axis's own minimum, default
// and maximum are not changed here.
bool TVariationAxis::SubSet(double aMin, double aDef, double aMax)
{
    if (SameValueE4(aMin, aDef) && SameValueE4(aDef, aMax))
        return false;
    if (AxisValueMaps.Count() == 0)
        return true;
    // The copy is needed because the new ends and default are interpolated from the old points
    // while AxisValueMaps is being refilled.
    const TAxisValueMaps old = AxisValueMaps;
    bool hasDef = false, reachesDef = false;
    for (const TAxisValueMap& p : old) {
        hasDef = hasDef || SameValueE7(p.fromCoordinate, aDef);
        reachesDef = reachesDef || GreaterOrSameValue(p.fromCoordinate, aDef);
    }
    // If every point lies below the new default, the map is emptied, which makes it the identity.
    if (!reachesDef) {
        AxisValueMaps.Clear();
        return true;
    }
    // The start or the end of the new range may itself be the default.
    bool defPlaced = hasDef || SameValueE7(aMin, aDef) || SameValueE7(aMax, aDef);
    AxisValueMaps.Clear();
    // Cutting 100 to 20, 400 to 80, 900 to 200 down to 250, 500, 650 gives 250 to 50, 400 to 80,
    // 500 to 104 and 650 to 140. Only the 400 point is taken over; the others are interpolated.
    AxisValueMaps.Add(aMin, old.FromTo(aMin));
    for (const TAxisValueMap& p : old) {
        if (!(GreaterThanValue(p.fromCoordinate, aMin) && LessThanValue(p.fromCoordinate, aMax)))
            continue;
        // The default goes in just before the first point above it, which keeps the list
        // ascending. If no inner point lies above it, it is added after the loop.
        if (!defPlaced && GreaterThanValue(p.fromCoordinate, aDef)) {
            AxisValueMaps.Add(aDef, old.FromTo(aDef));
            defPlaced = true;
        }
        AxisValueMaps.Add(p.fromCoordinate, p.toCoordinate);
    }
    if (!defPlaced)
        AxisValueMaps.Add(aDef, old.FromTo(aDef));
    AxisValueMaps.Add(aMax, old.FromTo(aMax));
    return true;
}

QString TVariationAxis::MappingsString() const
{
    QStringList items;
    for (const TAxisValueMap& p : AxisValueMaps)
        items << FloatToValueText(p.fromCoordinate, true) + QLatin1Char(' ') + FloatToValueText(p.toCoordinate, true);
    return items.join(QStringLiteral(", "));
}

// Reads text such as "100 20, 400 80", user value first. Everything is parsed into a separate
// list, so one malformed item leaves the present map untouched, while blank text empties it. The
// points keep their written order.
void TVariationAxis::SetMappingsString(const QString& aValue)
{
    TAxisValueMaps parsed;
    if (!aValue.trimmed().isEmpty()) {
        for (const QString& raw : aValue.split(QLatin1Char(','))) {
            const QString item = raw.trimmed();
            const qsizetype blank = item.indexOf(QLatin1Char(' '));
            if (blank < 0)
                return;
            bool ok1 = false, ok2 = false;
            const double from = item.left(blank).trimmed().toDouble(&ok1);
            const double to = item.mid(blank + 1).trimmed().toDouble(&ok2);
            if (!ok1 || !ok2 || !std::isfinite(from) || !std::isfinite(to))
                return;
            parsed.Add(from, to);
        }
    }
    AxisValueMaps.Assign(parsed);
}

void TVariationAxis::AddToName(TNameList& aNameTable)
{
    axisNameID = aNameTable.ForceNameString(*Names, vniAll);
}

bool TVariationAxis::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
{
    // The ID to match is the one AddToName stored or Assign copied.
    if (aNameID != axisNameID)
        return false;
    Names->ForceName(aLanguageID, aNameString);
    return true;
}

void TVariationAxis::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteTag(AxisTag);
    Names->SaveToStream(aStream);
    h.WriteInteger(axisOrdering);
    h.WriteBoolean(axisUsed);
    h.WriteDouble(minValue);
    h.WriteDouble(defaultValue);
    h.WriteDouble(maxValue);
    h.WriteBoolean(axisHidden);
    h.WriteBoolean(axisDiscrete);
    h.WriteInteger(AxisValueMaps.Count());
    for (const TAxisValueMap& p : AxisValueMaps) {
        h.WriteDouble(p.fromCoordinate);
        h.WriteDouble(p.toCoordinate);
    }
}

void TVariationAxis::LoadFromProjectStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper h(aStream);
    // Without even the four bytes of a tag there is no axis record, so reading stops with an
    // exception.
    if (h.Remaining() < 4)
        throw EReadError(QStringLiteral("Stream read error"));
    AxisTag = h.ReadTag();
    Names->LoadFromStream(aStream, aVersion < 2);
    axisOrdering = static_cast<uint16_t>(h.ReadInteger());
    axisUsed = h.ReadBoolean();
    minValue = h.ReadDouble();
    defaultValue = h.ReadDouble();
    maxValue = h.ReadDouble();
    axisHidden = h.ReadBoolean();
    // Sections up to version 2 hold no such byte. Reading it there would shift every field that
    // follows.
    if (aVersion > 2)
        axisDiscrete = h.ReadBoolean();
    const int32_t count = h.ReadCount(16);
    for (int32_t i = 0; i < count; ++i) {
        // The first number is read in a statement of its own because C++ does not fix the order in
        // which function arguments are evaluated.
        const double from = h.ReadDouble();
        AxisValueMaps.Add(from, h.ReadDouble());
    }
}

// ---- TVariationAxes

void TVariationAxes::Assign(const TVariationAxes& aSource)
{
    Clear();
    for (const auto& axis : aSource)
        AddVariationAxis(-1)->Assign(*axis);
    // AddVariationAxis numbered each axis before its contents were copied, and the copy then
    // brought the source's indexes, so they are rebuilt once more.
    RebuildIds();
}

TVariationAxis* TVariationAxes::AddVariationAxis(int32_t aIndex)
{
    auto axis = std::make_unique<TVariationAxis>();
    // The new axis comes last in the ordering even when it is inserted earlier in the list: put at
    // position 0 before three others, it gets ordering 3.
    axis->axisOrdering = static_cast<uint16_t>(Count());
    TVariationAxis* result = axis.get();
    if (aIndex < 0)
        Add(std::move(axis));
    else
        Insert(aIndex, std::move(axis));
    RebuildIds();
    return result;
}

// Location indexes count used axes only: for used, unused, used they are 0, -1, 1. The -1 is no
// valid list position, so callers test axisUsed before indexing with it.
void TVariationAxes::RebuildIds()
{
    int32_t used = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        TVariationAxis* a = Items(i);
        a->fItemIndex = i;
        a->fLocationIndex = a->axisUsed ? used++ : -1;
    }
}

int32_t TVariationAxes::Used() const
{
    return static_cast<int32_t>(std::count_if(begin(), end(), [](const auto& a) { return a->axisUsed; }));
}

TVariationAxis* TVariationAxes::FirstUsed() const
{
    for (const auto& a : *this)
        if (a->axisUsed)
            return a.get();
    return nullptr;
}

TVariationAxis* TVariationAxes::FindByTag(const TTag& aTag) const
{
    const int32_t i = IndexByTag(aTag);
    return i < 0 ? nullptr : Items(i);
}

bool TVariationAxes::FindUsedByTag(const TTag& aTag, TVariationAxis*& aAxis) const
{
    // Only the first axis with the tag is considered. If that one is unused the result is null.
    aAxis = FindByTag(aTag);
    if (aAxis && !aAxis->axisUsed)
        aAxis = nullptr;
    return aAxis != nullptr;
}

int32_t TVariationAxes::IndexByTag(const TTag& aTag) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->AxisTag == aTag)
            return i;
    return -1;
}

int32_t TVariationAxes::IndexByName(const QString& aName) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->Names->DefaultName() == aName)
            return i;
    return -1;
}

int32_t TVariationAxes::IndexByInternalName(const QString& aName) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->fInternalName == aName)
            return i;
    return -1;
}

TVariationAxis* TVariationAxes::AxisByOrder(int32_t aOrder) const
{
    for (const auto& a : *this)
        if (a->axisOrdering == aOrder)
            return a.get();
    return nullptr;
}

bool TVariationAxes::HasValidOrdering() const
{
    std::vector<int32_t> orders;
    for (const auto& a : *this)
        orders.push_back(a->axisOrdering);
    // After sorting, the values must be exactly 0, 1, 2 and so on: 2, 0, 1 is valid, while 0, 0, 1
    // and 1, 2, 3 are not. An empty list is valid.
    std::sort(orders.begin(), orders.end());
    for (size_t i = 0; i < orders.size(); ++i)
        if (orders[i] != static_cast<int32_t>(i))
            return false;
    return true;
}

void TVariationAxes::FixOrder()
{
    if (HasValidOrdering())
        return;
    // One gap or repeat discards the whole ordering in favour of the list positions.
    for (int32_t i = 0; i < Count(); ++i)
        Items(i)->axisOrdering = static_cast<uint16_t>(i);
}

bool TVariationAxes::HasAxisValueMaps() const
{
    return std::any_of(begin(), end(), [](const auto& a) { return a->HasAxisValueMaps(); });
}

void TVariationAxes::Optimize()
{
    for (const auto& a : *this)
        a->AxisValueMaps.Optimize();
}

template <typename F> void TVariationAxes::FillCoordinates(TVarCoordinates& aCoordinates, F value) const
{
    aCoordinates.Clear();
    const int32_t used = Used();
    // The list gets its full length first, since SetItem needs an existing entry. The index test
    // below skips axes whose location index no longer fits the number of used axes.
    for (int32_t i = 0; i < used; ++i)
        aCoordinates.Add(0);
    for (const auto& a : *this)
        if (a->axisUsed && a->fLocationIndex >= 0 && a->fLocationIndex < used)
            aCoordinates.SetItem(a->fLocationIndex, static_cast<float>(value(*a)));
}

void TVariationAxes::ZeroCoordinates(TVarCoordinates& aCoordinates) const
{
    FillCoordinates(aCoordinates, [](const TVariationAxis&) { return 0.0; });
}

void TVariationAxes::DefaultCoordinates(TVarCoordinates& aCoordinates) const
{
    FillCoordinates(aCoordinates, [](const TVariationAxis& a) { return a.DesignSpaceDef(); });
}

void TVariationAxes::SetDSMin(TVarCoordinates& aCoordinates) const
{
    FillCoordinates(aCoordinates, [](const TVariationAxis& a) { return a.DesignSpaceMin(); });
}

void TVariationAxes::SetDSMax(TVarCoordinates& aCoordinates) const
{
    FillCoordinates(aCoordinates, [](const TVariationAxis& a) { return a.DesignSpaceMax(); });
}

void TVariationAxes::SetUSMin(TVarCoordinates& aCoordinates) const
{
    FillCoordinates(aCoordinates, [](const TVariationAxis& a) { return a.minValue; });
}

void TVariationAxes::SetUSMax(TVarCoordinates& aCoordinates) const
{
    FillCoordinates(aCoordinates, [](const TVariationAxis& a) { return a.maxValue; });
}

void TVariationAxes::DefaultTuple(TVarTuple& aTuple) const
{
    aTuple.Clear();
    for (int32_t i = Used(); i > 0; --i)
        aTuple.Add(0);
}

void TVariationAxes::SetCoordinates(TVarCoordinates& aCoordinates, const TVarTuple& aTuple,
                                    bool aAllowExtrapolation) const
{
    TVarCoordinates result;
    // Appending in list order puts each value at its axis's location index, provided the indexes
    // are up to date.
    for (const auto& a : *this)
        if (a->axisUsed)
            result.Add(static_cast<float>(a->NormalizedToDesignSpace(aTuple[a->fLocationIndex], aAllowExtrapolation)));
    aCoordinates.Assign(result);
}

void TVariationAxes::SetTuple(TVarTuple& aTuple, const TVarCoordinates& aCoordinates) const
{
    TVarTuple result;
    for (const auto& a : *this)
        if (a->axisUsed)
            result.Add(a->DesignSpaceToNormalized(aCoordinates[a->fLocationIndex]));
    aTuple.Assign(result);
}

void TVariationAxes::DesignSpaceToUser(const TVarCoordinates& aCoordinatesDS, TVarCoordinates& aCoordinatesUser) const
{
    // Building the result separately allows the same list to be passed as input and output.
    TVarCoordinates result;
    for (const auto& a : *this)
        if (a->axisUsed)
            result.Add(static_cast<float>(a->DesignSpaceToUser(aCoordinatesDS[a->fLocationIndex])));
    aCoordinatesUser.Assign(result);
}

void TVariationAxes::UserToDesignSpace(const TVarCoordinates& aCoordinatesUser, TVarCoordinates& aCoordinatesDS) const
{
    TVarCoordinates result;
    for (const auto& a : *this)
        if (a->axisUsed)
            result.Add(static_cast<float>(a->UserToDesignSpace(aCoordinatesUser[a->fLocationIndex])));
    aCoordinatesDS.Assign(result);
}

bool TVariationAxes::IsDefault(const TVarCoordinates& aCoordinates)
{
    // Callers may have changed axisUsed since the last rebuild, and the location indexes below
    // depend on it. This is why the method is not const.
    RebuildIds();
    for (const auto& a : *this)
        if (a->axisUsed && !SameValueE4(a->DesignSpaceDef(), aCoordinates[a->fLocationIndex]))
            return false;
    return true;
}

void TVariationAxes::NeutralizeTuple(TVarTuple& aTuple) const
{
    for (const auto& a : *this) {
        if (!a->axisUsed)
            continue;
        const double v = aTuple[a->fLocationIndex];
        // A normalized value on a side without width has nothing to move towards: with minimum and
        // default both 400, -0.3 becomes 0. The test uses the user range.
        if ((v < 0 && SameValueE7(a->minValue, a->defaultValue)) ||
            (v > 0 && SameValueE7(a->defaultValue, a->maxValue)))
            aTuple.SetItem(a->fLocationIndex, 0);
    }
}

void TVariationAxes::SetLocation(TDSLocation& aLocation, const TBaseLayer& aBaseLayer) const
{
    aLocation.Clear();
    aLocation.SetName(aBaseLayer.Name());
    for (const auto& a : *this) {
        if (!a->axisUsed)
            continue;
        // Masters hold design coordinates already, while other layers hold a normalized tuple that
        // is converted with clamping to -1 and 1.
        const double v = aBaseLayer.IsMaster()
                             ? aBaseLayer.AsMaster()->Coordinates()[a->fLocationIndex]
                             : a->NormalizedToDesignSpace(aBaseLayer.Tuple()[a->fLocationIndex], false);
        aLocation.AddAxisValue(a->AxisTag, v);
    }
}

void TVariationAxes::AddToName(TNameList& aNameTable)
{
    for (const auto& a : *this)
        a->AddToName(aNameTable);
}

bool TVariationAxes::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
{
    bool result = false;
    // The call stands before the || so that every axis is asked. The other way round, the first
    // match would stop later axes with the same name ID from getting the name.
    for (const auto& a : *this)
        result = a->ProcessNaming(aLanguageID, aNameID, aNameString) || result;
    return result;
}

QString TVariationAxes::DisplayName(const TVarCoordinates& aCoordinates) const
{
    QString s;
    for (const auto& a : *this)
        if (a->axisUsed)
            s += QLatin1Char(' ') + TagToString(a->AxisTag) + QLatin1Char(' ') +
                 FloatToValueText(aCoordinates[a->fLocationIndex], false);
    return s.trimmed();
}

QString TVariationAxes::DisplayName(const TVarTuple& aTuple) const
{
    TVarCoordinates coordinates;
    // Extrapolation is allowed so that a tuple outside -1 to 1 shows its real position instead of
    // the end of the axis.
    SetCoordinates(coordinates, aTuple, true);
    return DisplayName(coordinates);
}

QString TVariationAxes::DisplayName(const TBaseLayer& aLayer) const
{
    return aLayer.IsMaster() ? aLayer.Name() : DisplayName(aLayer.Tuple());
}

bool& TVariationAxes::AxisMark(TVariationAxis* aAxis) { return aAxis->fSelected; }

void TVariationAxes::ClearSelection() { ClearSelectionMarks(*this, AxisMark); }

void TVariationAxes::SyncSelection(TIntegerList& aSelection, bool aToList)
{
    RebuildIds();
    SyncSelectionMarks(*this, aSelection, aToList, AxisMark);
}

TCombinedAxisProperties TVariationAxes::CalcCombinedProperties() const
{
    TCombinedAxisProperties p;
    p.Init();
    for (const auto& a : *this) {
        if (!a->fSelected)
            continue;
        p.fTag.Add(TagToString(a->AxisTag));
        p.fName.Add(*a->Names);
        p.fOrdering.Add(a->axisOrdering);
        p.fAxisUse.Add(a->axisUsed);
        p.fAxisHidden.Add(a->axisHidden);
        p.fAxisDiscrete.Add(a->axisDiscrete);
        p.fAxisMappings.Add(a->MappingsString());
    }
    return p;
}

void TVariationAxes::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(kSectionVersion);
    h.WriteInteger(Count());
    for (const auto& a : *this)
        a->SaveToProjectStream(aStream);
}

void TVariationAxes::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    // The version is passed on to each axis. The minimum record size below leaves out the discrete
    // byte, which older sections lack.
    const int32_t version = h.ReadInteger();
    // Tag, name count, ordering, used, three doubles, hidden, map count.
    const int32_t count = h.ReadCount(4 + 4 + 4 + 1 + 24 + 1 + 4);
    for (int32_t i = 0; i < count; ++i) {
        auto axis = std::make_unique<TVariationAxis>();
        TVariationAxis* a = axis.get();
        Add(std::move(axis));
        a->LoadFromProjectStream(aStream, version);
    }
    // axisUsed is known only once each record has been read, so the location indexes are set at
    // the end.
    RebuildIds();
}

// ---- TVariationAxesRef

void TVariationAxesRef::SortByOrder()
{
    // Axes with equal ordering fall back on their list position, which gives a definite order even
    // when the ordering has repeats. The item indexes must be current for that.
    Sort([](TVariationAxis* const& a, TVariationAxis* const& b) {
        if (a->axisOrdering != b->axisOrdering)
            return a->axisOrdering < b->axisOrdering ? -1 : 1;
        return a->ItemIndex() - b->ItemIndex();
    });
}

} // namespace vellumite
