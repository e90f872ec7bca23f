#include "fontdata/gpos_value_record.h"

#include <algorithm>
#include <cstdlib>

#include "fontdata/stream_helper.h"
#include "platform/format.h"

namespace vellumite {

using otspec::TValueFormat;

QString ValueFormatToString(uint16_t aFormat)
{
    static const char* const kNames[8] = {"XPlacement", "YPlacement", "XAdvance",   "YAdvance",
                                          "XPlaDevice", "YPlaDevice", "XAdvDevice", "YAdvDevice"};
    QString names;
    for (int bit = 0; bit < 8; ++bit)
        if (aFormat & (1u << bit))
            names += QLatin1String(kNames[bit]) + QLatin1Char(',');
    names.chop(names.isEmpty() ? 0 : 1);
    return QLatin1Char('[') + names + QLatin1Char(']');
}

int32_t ValueRecordSize(uint16_t aFormat)
{
    int32_t size = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (aFormat & (1u << bit))
            size += 2;
    return size;
}

int16_t ClampToValueField(int64_t aValue)
{
    return static_cast<int16_t>(std::clamp<int64_t>(aValue, INT16_MIN, INT16_MAX));
}

bool TOTGPOSValue::Matches(const TOTGPOSValue* aValue) const
{
    return aValue && fXPlacement == aValue->fXPlacement && fYPlacement == aValue->fYPlacement &&
           fXAdvance == aValue->fXAdvance && fYAdvance == aValue->fYAdvance;
}

bool TOTGPOSValue::HasEqualValues(const TOTGPOSValue& aValue, int32_t aMaxDifference) const
{
    for (TValueFormat f : {vfXPlacement, vfYPlacement, vfXAdvance, vfYAdvance})
        if (std::abs(int32_t(ValueByFormat(f)) - aValue.ValueByFormat(f)) > aMaxDifference)
            return false;
    return true;
}

int16_t TOTGPOSValue::ValueByFormat(TValueFormat aField) const
{
    switch (aField) {
    case vfXPlacement: return fXPlacement;
    case vfYPlacement: return fYPlacement;
    case vfXAdvance: return fXAdvance;
    case vfYAdvance: return fYAdvance;
    default: return 0;
    }
}

void TOTGPOSValue::SetValueByFormat(TValueFormat aField, int16_t aValue)
{
    switch (aField) {
    case vfXPlacement: fXPlacement = aValue; break;
    case vfYPlacement: fYPlacement = aValue; break;
    case vfXAdvance: fXAdvance = aValue; break;
    case vfYAdvance: fYAdvance = aValue; break;
    default: break;
    }
}

QString TOTGPOSValue::ToInfoString() const
{
    if (Empty())
        return QStringLiteral("no change");
    QString text;
    if (fXPlacement != 0 || fYPlacement != 0)
        text = Format(QStringLiteral("xy (%d, %d)"), {fXPlacement, fYPlacement});
    if (fXAdvance != 0 || fYAdvance != 0)
        text += Format(QStringLiteral(" wh (%d, %d)"), {fXAdvance, fYAdvance});
    return text.trimmed();
}

void TOTGPOSValue::LoadFromStreamZX14(TStream& aStream)
{
    TStreamHelper h(aStream);
    fXPlacement = h.ReadSmallInt();
    fYPlacement = h.ReadSmallInt();
    fXAdvance = h.ReadSmallInt();
    fYAdvance = h.ReadSmallInt();
}

void TOTGPOSValue::SaveToStreamZX14(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteSmallInt(fXPlacement);
    h.WriteSmallInt(fYPlacement);
    h.WriteSmallInt(fXAdvance);
    h.WriteSmallInt(fYAdvance);
}

} // namespace vellumite
