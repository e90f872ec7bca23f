/*
 * Models a font's style attributes: a list of named axis values, each tied to axes through axis
 * and value pairs, plus the elided fallback name. Pairs point at axis objects of a borrowed list,
 * but project streams and copies refer to axes by position, so the axes must be in place before
 * values are loaded or assigned. Name IDs link the values to the name table: AddToName stores them
 * and ProcessNaming matches incoming strings against them. Limiting the design space or deleting
 * an axis removes values, and the undo stream can restore those lost with an axis.
 */
#include "designspace/style_attributes.h"

#include <cmath>

#include "designspace/selection_marks.h"

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "fontdata/table_name.h"
#include "foundation/value_format.h"

namespace vellumite {

namespace {

[[noreturn]] void RaiseRangeError()
{
    throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

} // namespace

// ---- TAxisCombinations

TVariationAxis* TAxisCombinations::AxisAt(int32_t aIndex) const
{
    if (!fVariationAxes || aIndex < 0 || aIndex >= fVariationAxes->Count())
        RaiseRangeError();
    return fVariationAxes->Items(aIndex);
}

TAxisItem* TAxisCombinations::AddAxisValue(TVariationAxis* aAxis, double aValue)
{
    auto item = std::make_unique<TAxisItem>(aAxis, aValue);
    TAxisItem* result = item.get();
    Add(std::move(item));
    return result;
}

// The match is by tag, so an existing pair keeps its axis pointer and only its value changes.
TAxisItem* TAxisCombinations::ForceAxisValue(TVariationAxis* aAxis, double aValue)
{
    if (TAxisItem* item = FindByTag(aAxis->AxisTag)) {
        item->value = aValue;
        return item;
    }
    return AddAxisValue(aAxis, aValue);
}

TAxisItem* TAxisCombinations::FindByTag(const TTag& aTag) const
{
    for (const auto& item : *this)
        if (item->axis && item->axis->AxisTag == aTag)
            return item.get();
    return nullptr;
}

// Compares axis objects, unlike FindByTag, so an axis with the same tag from another list doesn't
// count.
bool TAxisCombinations::IncludesAxis(const TVariationAxis* aAxis) const
{
    for (const auto& item : *this)
        if (item->axis == aAxis)
            return true;
    return false;
}

void TAxisCombinations::Assign(const TAxisCombinations& aSource)
{
    if (&aSource == this)
        return;
    // Each source axis is replaced by the one at the same position in this object's own list. All
    // lookups finish before Clear, so a position that doesn't exist here raises the range error
    // with the old pairs still intact.
    std::vector<std::pair<TVariationAxis*, double>> pairs;
    for (const auto& item : aSource)
        pairs.emplace_back(AxisAt(item->axis->ItemIndex()), item->value);
    Clear();
    for (const auto& p : pairs)
        AddAxisValue(p.first, p.second);
}

// Reads the font's binary form, a 16-bit axis index and a 16.16 fixed value per pair: index 1 with
// 0x02BC0000 becomes 700 on axis 1. The old pairs are cleared first, so an error leaves the list
// empty or partly filled.
void TAxisCombinations::LoadFromStream(TStream& StreamData, int32_t aCount, TVariationAxes& aVariationAxes)
{
    Clear();
    TStreamHelper h(StreamData);
    if (aCount <= 0)
        return;
    // The product is taken in 64 bits because a large count would overflow 32: 400,000,000 pairs
    // need 2,400,000,000 bytes.
    if (static_cast<int64_t>(aCount) * 6 > h.Remaining())
        throw EReadError(QStringLiteral("Stream read error"));
    TStreamRecord in(StreamData, static_cast<int64_t>(aCount) * 6);
    for (int32_t i = 0; i < aCount; ++i) {
        const int32_t axisIndex = in.Cursor().U16();
        const double value = FixedToDouble(in.Cursor().U32());
        if (axisIndex >= aVariationAxes.Count())
            RaiseRangeError();
        AddAxisValue(aVariationAxes.Items(axisIndex), value);
    }
}

void TAxisCombinations::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& item : *this) {
        h.WriteInteger(item->axis->ItemIndex());
        h.WriteDouble(item->value);
    }
}

void TAxisCombinations::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    // Twelve bytes is the size of one pair: a four-byte position and an eight-byte double, not the
    // fixed value of the font's form.
    const int32_t count = h.ReadCount(12);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = h.ReadInteger();
        const double value = h.ReadDouble();
        AddAxisValue(AxisAt(position), value);
    }
}

void TAxisCombinations::ClearSelection()
{
    ClearSelectionMarks(*this, [](TAxisItem* item) -> bool& { return item->fSelected; });
}

void TAxisCombinations::SyncSelection(TIntegerList& aSelection, bool aToList)
{
    SyncSelectionMarks(*this, aSelection, aToList, [](TAxisItem* item) -> bool& { return item->fSelected; });
}

// ---- TStatAxisValue

TStatAxisValue::TStatAxisValue(TVariationAxes* aVariationAxes)
    : ValueNames(std::make_unique<TSingleNameList>()),
      axisCombinations(std::make_unique<TAxisCombinations>(aVariationAxes))
{
}

// Copies content only: the name ID, item index and selection mark of this value stay as they were.
void TStatAxisValue::Assign(const TStatAxisValue& aSource)
{
    if (&aSource == this)
        return;
    fOlderSiblingFont = aSource.fOlderSiblingFont;
    fElidable = aSource.fElidable;
    format = aSource.format;
    ValueNames->Assign(*aSource.ValueNames);
    rangeMinValue = aSource.rangeMinValue;
    rangeMaxValue = aSource.rangeMaxValue;
    linkedValue = aSource.linkedValue;
    axisCombinations->Assign(*aSource.axisCombinations);
}

bool TStatAxisValue::ContainsAxis(int32_t aIndex) const
{
    for (const auto& item : *axisCombinations)
        if (item->axis && item->axis->ItemIndex() == aIndex)
            return true;
    return false;
}

bool TStatAxisValue::ContainsAxisMarkedForDeletion() const
{
    for (const auto& item : *axisCombinations)
        if (item->axis && item->axis->MarkedForDeletion())
            return true;
    return false;
}

// Only a value with a single axis can match. A range includes both ends, so 350 to 450 accepts
// 450, and an end at its extreme value counts as open.
bool TStatAxisValue::InRange(double aValue) const
{
    if (axisCombinations->Count() != 1)
        return false;
    switch (format) {
    case 1:
    case 3:
        return SameValueE7(axisCombinations->Items(0)->value, aValue);
    case 2: {
        const double mn = rangeMinValue.AsDouble(), mx = rangeMaxValue.AsDouble();
        if (rangeMinValue.IsMin())
            return rangeMaxValue.IsMax() || aValue <= mx;
        if (rangeMaxValue.IsMax())
            return aValue >= mn;
        return mn <= aValue && aValue <= mx;
    }
    default:
        return false;
    }
}

// Fits the value to the given limits and returns false when it falls outside them, which tells the
// list to delete it. A range is clipped in place, even when the result is false. With limits 400
// to 700, a range of 300 to 500 becomes 400 to 500 and stays; 100 to 300 becomes 400 to 300, and
// its top lies below 400, so it goes.
bool TStatAxisValue::SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax)
{
    const int32_t pairs = axisCombinations->Count();
    if (pairs == 1) {
        const TAxisItem* item = axisCombinations->Items(0);
        // An unused axis has no entry in the coordinates, so there is nothing to test against.
        if (!item->axis->axisUsed)
            return true;
        const int32_t li = item->axis->LocationIndex();
        const double lo = aCoordinatesMin[li], hi = aCoordinatesMax[li];
        switch (format) {
        case 1:
        case 3:
            return !(GreaterThanValue(item->value, hi) || LessThanValue(item->value, lo));
        case 2: {
            bool result = true;
            if (!rangeMinValue.IsMin()) {
                rangeMinValue = TFixedRec::FromDouble(std::max(rangeMinValue.AsDouble(), lo));
                result = !GreaterThanValue(rangeMinValue.AsDouble(), hi);
            }
            // An open top keeps what the bottom decided.
            if (rangeMaxValue.IsMax())
                return result;
            rangeMaxValue = TFixedRec::FromDouble(std::min(rangeMaxValue.AsDouble(), hi));
            return result && !LessThanValue(rangeMaxValue.AsDouble(), lo);
        }
        default:
            return true;
        }
    }
    if (pairs > 1 && format == 4) {
        for (const auto& item : *axisCombinations) {
            if (!item->axis->axisUsed)
                continue;
            const int32_t li = item->axis->LocationIndex();
            // One pair outside its limits is enough to drop the whole combination: weight 700 with
            // width 75 goes when width is limited to 90 to 100, even if 700 is allowed.
            if (GreaterThanValue(item->value, aCoordinatesMax[li]) || LessThanValue(item->value, aCoordinatesMin[li]))
                return false;
        }
    }
    return true;
}

bool TStatAxisValue::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
{
    if (aNameID != valueNameID)
        return false;
    ValueNames->ForceName(aLanguageID, aNameString);
    return true;
}

QString TStatAxisValue::FlagsToString() const
{
    if (fOlderSiblingFont && fElidable)
        return QStringLiteral("Older sibling & Elided");
    if (fOlderSiblingFont)
        return QStringLiteral("Older sibling");
    if (fElidable)
        return QStringLiteral("Elided");
    return QString();
}

QString TStatAxisValue::FormatToString() const
{
    switch (format) {
    case 1: return QStringLiteral("Value");
    case 2: return QStringLiteral("Range");
    case 3: return QStringLiteral("Linked");
    case 4: return QStringLiteral("Multiple");
    default: return QStringLiteral("Unknown");
    }
}

QString TStatAxisValue::LinkedToString() const
{
    return format == 3 ? FloatToValueText(linkedValue, true) : QString();
}

QString TStatAxisValue::ValuesToString() const
{
    QString s;
    for (const auto& item : *axisCombinations)
        s += TagToString(item->axis->AxisTag) + QLatin1Char(' ') + FloatToValueText(item->value, true) +
             QLatin1Char(' ');
    if (format == 2)
        s += QLatin1Char('[') + rangeMinValue.ToStringDec() + QStringLiteral(" - ") + rangeMaxValue.ToStringDec() +
             QLatin1Char(']');
    return s.trimmed();
}

// The fields carry no tags, so LoadFromProjectStream has to read them in exactly this order.
void TStatAxisValue::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteBoolean(fOlderSiblingFont);
    h.WriteBoolean(fElidable);
    TStreamByteWriter(aStream).U16(format);
    ValueNames->SaveToStream(aStream);
    TStreamByteWriter(aStream).Fixed(rangeMinValue);
    TStreamByteWriter(aStream).Fixed(rangeMaxValue);
    h.WriteDouble(linkedValue);
    axisCombinations->SaveToProjectStream(aStream);
}

void TStatAxisValue::LoadFromProjectStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper h(aStream);
    fOlderSiblingFont = h.ReadBoolean();
    fElidable = h.ReadBoolean();
    if (h.Remaining() < 2)
        throw EReadError(QStringLiteral("Stream read error"));
    format = TStreamRecord(aStream, 2).Cursor().U16();
    ValueNames->LoadFromStream(aStream, aVersion < 2);
    if (h.Remaining() < 8)
        throw EReadError(QStringLiteral("Stream read error"));
    TStreamRecord range(aStream, 8);
    rangeMinValue = range.Cursor().Fixed();
    rangeMaxValue = range.Cursor().Fixed();
    linkedValue = h.ReadDouble();
    axisCombinations->LoadFromProjectStream(aStream);
}

// ---- TStatAxisValues

TStatAxisValue* TStatAxisValues::AddStatAxisValue() { return InsertStatAxisValue(Count()); }

// The new value gets this list's axes, and the list takes ownership; the returned pointer lasts
// until the value is deleted. An index equal to Count() appends.
TStatAxisValue* TStatAxisValues::InsertStatAxisValue(int32_t aIndex)
{
    auto value = std::make_unique<TStatAxisValue>(fVariationAxes);
    TStatAxisValue* result = value.get();
    Insert(aIndex, std::move(value));
    return result;
}

void TStatAxisValues::Assign(const TStatAxisValues& aSource)
{
    if (&aSource == this)
        return;
    Clear();
    for (const auto& v : aSource)
        AddStatAxisValue()->Assign(*v);
}

void TStatAxisValues::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i)
        Items(i)->fItemIndex = i;
}

void TStatAxisValues::ClearSelection()
{
    ClearSelectionMarks(*this, [](TStatAxisValue* v) -> bool& { return v->fSelected; });
}

void TStatAxisValues::SyncSelection(TIntegerList& aSelection, bool aToList)
{
    SyncSelectionMarks(*this, aSelection, aToList, [](TStatAxisValue* v) -> bool& { return v->fSelected; });
}

void TStatAxisValues::DeleteVariationAxis(int32_t aIndex)
{
    // Going backwards keeps the indexes still to be visited valid after a deletion. The axis must
    // still exist with its old index, because ContainsAxis asks the axis object for it.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->ContainsAxis(aIndex))
            Delete(i);
}

// Picks the nearest value, however far away, among those with just this axis. For 500, a value at
// 400 beats one at 700 (distance 100 against 200). On a tie the earlier one stays, because only a
// smaller distance replaces it.
TStatAxisValue* TStatAxisValues::GetBestValue(const TVariationAxis* aAxis, double aValue) const
{
    TStatAxisValue* best = nullptr;
    double bestDistance = 0;
    for (const auto& v : *this) {
        if (v->axisCombinations->Count() != 1 || v->axisCombinations->Items(0)->axis != aAxis)
            continue;
        const double d = std::fabs(v->axisCombinations->Items(0)->value - aValue);
        if (!best || d < bestDistance) {
            best = v.get();
            bestDistance = d;
        }
    }
    return best;
}

void TStatAxisValues::SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax)
{
    // SubSet also clips the ranges it keeps, so this loop can change surviving values too.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (!Items(i)->SubSet(aCoordinatesMin, aCoordinatesMax))
            Delete(i);
}

TCombinedAxisValueProperties TStatAxisValues::CalcCombinedProperties() const
{
    TCombinedAxisValueProperties p;
    p.Init();
    for (const auto& v : *this) {
        if (!v->fSelected)
            continue;
        p.fFormat.Add(v->format);
        p.fName.Add(*v->ValueNames);
        // A value without pairs adds nothing to the axis and default fields; one with several
        // pairs is represented by its first.
        if (v->axisCombinations->Count() > 0) {
            const TAxisItem* first = v->axisCombinations->Items(0);
            p.fAxisIndex.Add(first->axis->ItemIndex());
            p.fValueDefault.Add(first->value);
        }
        p.fValueMin.Add(v->rangeMinValue);
        p.fValueMax.Add(v->rangeMaxValue);
        p.fValueLinked.Add(v->linkedValue);
        p.fElidable.Add(v->fElidable);
        p.fOlderSiblingFont.Add(v->fOlderSiblingFont);
    }
    return p;
}

void TStatAxisValues::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(Count());
    for (const auto& v : *this)
        v->SaveToProjectStream(aStream);
}

void TStatAxisValues::LoadFromProjectStream(TStream& aStream, int32_t aVersion)
{
    // Flags, format, name count, range, linked value, pair count.
    const int32_t count = TStreamHelper(aStream).ReadCount(1 + 1 + 2 + 4 + 8 + 8 + 4);
    for (int32_t i = 0; i < count; ++i)
        AddStatAxisValue()->LoadFromProjectStream(aStream, aVersion);
    RebuildIds();
}

// Saves the values that depend on an axis marked for deletion, each after its list position. It
// must run before they are deleted: with positions 1 and 3 affected, the stream holds 2, 1, value,
// 3, value.
void TStatAxisValues::SaveToUndoStreamAxis(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    h.WriteInteger(0);
    int32_t count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (!Items(i)->ContainsAxisMarkedForDeletion())
            continue;
        h.WriteInteger(i);
        Items(i)->SaveToProjectStream(aStream);
        ++count;
    }
    const int64_t end = aStream.Position();
    aStream.SetPosition(start);
    h.WriteInteger(count);
    // Without moving back to the end, the next write would overwrite the saved values.
    aStream.SetPosition(end);
}

// Positions were saved in ascending order, so each insert puts its value back where it was: A, C,
// E with B at 1 becomes A, B, C, E, and D at 3 then lands between C and E. The deleted axis must
// be back at its old position first, because the pairs are resolved by axis position.
void TStatAxisValues::LoadFromUndoStreamAxis(TStream& aStream)
{
    TStreamHelper h(aStream);
    const int32_t count = h.ReadCount(4 + 32);
    for (int32_t i = 0; i < count; ++i)
        InsertStatAxisValue(h.ReadInteger())->LoadFromProjectStream(aStream, TStyleAttributes::kSectionVersion);
    RebuildIds();
}

// ---- TStyleAttributes

TStyleAttributes::TStyleAttributes(TVariationAxes* aVariationAxes)
    : StatAxisValues(std::make_unique<TStatAxisValues>(aVariationAxes)),
      ElidedFallbackNames(std::make_unique<TSingleNameList>())
{
}

void TStyleAttributes::Assign(const TStyleAttributes& aSource)
{
    if (&aSource == this)
        return;
    StatAxisValues->Assign(*aSource.StatAxisValues);
    ElidedFallbackNames->Assign(*aSource.ElidedFallbackNames);
}

// Stores the IDs that the name table returns, so that the values and the fallback can refer to
// their strings. An empty fallback name is set to Regular first, and that change stays in this
// object.
void TStyleAttributes::AddToName(TNameList& aNameTable)
{
    if (ElidedFallbackNames->DefaultName().isEmpty())
        ElidedFallbackNames->SetDefaultName(QStringLiteral("Regular"));
    ElidedFallbackNameID = aNameTable.ForceNameString(*ElidedFallbackNames, vniAll);
    for (const auto& v : *StatAxisValues)
        v->valueNameID = aNameTable.ForceNameString(*v->ValueNames, vniAll);
}

bool TStyleAttributes::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
{
    bool result = false;
    if (aNameID == ElidedFallbackNameID) {
        // The elided fallback name is kept in English whatever language it came in.
        ElidedFallbackNames->SetDefaultName(aNameString);
        result = true;
    }
    // The fallback and several values can share one name ID, so the search doesn't stop at a
    // match. The call comes before the || because a true result would otherwise skip it.
    for (const auto& v : *StatAxisValues)
        result = v->ProcessNaming(aLanguageID, aNameID, aNameString) || result;
    return result;
}

void TStyleAttributes::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(kSectionVersion);
    StatAxisValues->SaveToProjectStream(aStream);
    ElidedFallbackNames->SaveToStream(aStream);
}

void TStyleAttributes::LoadFromProjectStream(TStream& aStream)
{
    // The version is read once here and passed down, as the value list stores none of its own.
    const int32_t version = TStreamHelper(aStream).ReadInteger();
    StatAxisValues->LoadFromProjectStream(aStream, version);
    ElidedFallbackNames->LoadFromStream(aStream, version < 2);
}

} // namespace vellumite
