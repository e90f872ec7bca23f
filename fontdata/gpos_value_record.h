#pragma once
// A GPOS value record: how far one glyph moves (x and y placement) and how much its
// advance changes (x and y advance), in font units, with the helpers of the 16-bit
// ValueFormat field that says which fields a binary record holds.
//
// The ValueFormat members keep the layout format's names; the enumeration lives in
// namespace otspec because the program's number display format (foundation) already
// answers to the plain name. Its enumerators are visible unqualified, and the set of
// them (TValueFormats) holds exactly the ValueFormat bits: bit n is member n.

#include <QString>
#include <cstdint>

#include "foundation/exceptions.h"
#include "platform/enumset.h"
#include "platform/streams.h"

namespace vellumite {

namespace otspec {
// ValueFormat members in bit order (0x0001 XPlacement ... 0x0080 YAdvDevice).
enum TValueFormat : uint8_t {
    vfXPlacement, vfYPlacement, vfXAdvance, vfYAdvance,
    vfXPlaDevice, vfYPlaDevice, vfXAdvDevice, vfYAdvDevice, vfReserved
};
using TValueFormats = TEnumSet<TValueFormat, uint16_t>;
} // namespace otspec

using enum otspec::TValueFormat;

// The ValueFormat bit of a member (0 for vfReserved).
constexpr uint16_t ValueFormatBit(otspec::TValueFormat aMember) { return otspec::TValueFormats::Bit(aMember); }
// The device member that varies a value field (vfXPlacement -> vfXPlaDevice ...);
// vfReserved for anything that is no value field.
constexpr otspec::TValueFormat DeviceOf(otspec::TValueFormat aField)
{
    return aField <= vfYAdvance ? static_cast<otspec::TValueFormat>(aField + vfXPlaDevice) : vfReserved;
}
// The value field a device member varies (vfXPlaDevice -> vfXPlacement ...); vfReserved
// for anything that is no device member.
constexpr otspec::TValueFormat FieldOfDevice(otspec::TValueFormat aDevice)
{
    return aDevice >= vfXPlaDevice && aDevice <= vfYAdvDevice ? static_cast<otspec::TValueFormat>(aDevice - vfXPlaDevice)
                                                              : vfReserved;
}

// "[" the names of the eight low bits that are set, in bit order and separated by
// commas, "]": 5 gives "[XPlacement,XAdvance]", 0 gives "[]".
QString ValueFormatToString(uint16_t aFormat);
// The byte size of a binary value record: 2 for each of the eight low bits set.
int32_t ValueRecordSize(uint16_t aFormat);

class TOTGPOSValue : public TObjectEx {
public:
    TOTGPOSValue() = default;
    TOTGPOSValue(int16_t aXPlacement, int16_t aYPlacement, int16_t aXAdvance, int16_t aYAdvance)
        : fXPlacement(aXPlacement), fYPlacement(aYPlacement), fXAdvance(aXAdvance), fYAdvance(aYAdvance)
    {
    }
    TOTGPOSValue(const TOTGPOSValue&) = default;
    TOTGPOSValue& operator=(const TOTGPOSValue&) = default;

    int16_t XPlacement() const { return fXPlacement; }
    void SetXPlacement(int16_t v) { fXPlacement = v; }
    int16_t YPlacement() const { return fYPlacement; }
    void SetYPlacement(int16_t v) { fYPlacement = v; }
    int16_t XAdvance() const { return fXAdvance; }
    void SetXAdvance(int16_t v) { fXAdvance = v; }
    int16_t YAdvance() const { return fYAdvance; }
    void SetYAdvance(int16_t v) { fYAdvance = v; }

    // All four values are 0.
    bool Empty() const { return fXPlacement == 0 && fYPlacement == 0 && fXAdvance == 0 && fYAdvance == 0; }
    void Clear() { *this = TOTGPOSValue(); }
    void Assign(const TOTGPOSValue& aValue) { *this = aValue; }
    // All four values equal; false for no value.
    bool Matches(const TOTGPOSValue* aValue) const;
    bool Matches(const TOTGPOSValue& aValue) const { return Matches(&aValue); }
    // Each of the four values differs by at most aMaxDifference.
    bool HasEqualValues(const TOTGPOSValue& aValue, int32_t aMaxDifference) const;
    // The ValueFormat bits of the fields that are not 0 (0x0001 ... 0x0008).
    uint16_t ValueFormats() const
    {
        return static_cast<uint16_t>((fXPlacement != 0 ? ValueFormatBit(vfXPlacement) : 0) |
                                     (fYPlacement != 0 ? ValueFormatBit(vfYPlacement) : 0) |
                                     (fXAdvance != 0 ? ValueFormatBit(vfXAdvance) : 0) |
                                     (fYAdvance != 0 ? ValueFormatBit(vfYAdvance) : 0));
    }
    // The field's value; 0 for a device member.
    int16_t ValueByFormat(otspec::TValueFormat aField) const;
    // Sets the field; a device member is ignored.
    void SetValueByFormat(otspec::TValueFormat aField, int16_t aValue);
    // "no change", or "xy (x, y)" when a placement is set and " wh (x, y)" when an
    // advance is set, the whole trimmed.
    QString ToInfoString() const;

    // The four values as little-endian int16, XPlacement, YPlacement, XAdvance,
    // YAdvance. Reading raises EReadError when the stream ends early.
    void LoadFromStreamZX14(TStream& aStream);
    void SaveToStreamZX14(TStream& aStream) const;

private:
    int16_t fXPlacement = 0;
    int16_t fYPlacement = 0;
    int16_t fXAdvance = 0;
    int16_t fYAdvance = 0;
};

// aValue narrowed into a value-record field: values beyond -32768 .. 32767 become the
// nearest end (sums of deltas may leave the field's range).
int16_t ClampToValueField(int64_t aValue);

} // namespace vellumite
