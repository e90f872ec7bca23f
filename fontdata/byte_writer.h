#pragma once
// The one way bytes for outside readers are written: big-endian values appended to a
// byte vector, a QByteArray or a stream, none of them cut down silently.
//
// The writer's values have exact types: U16 takes a uint16_t, I16 an int16_t. A value of
// a wider type goes through Narrow, or through the writer's checked form, which name the
// field and raise EFieldOverflow "The value %d of <field> does not fit its field (%d to
// %d)" instead of wrapping:
//
//     TByteWriter w(bytes);
//     w.U16(glyphCount, "numGlyphs");      // checked: raises for 70000
//     w.U16(uint16_t{0});                  // exact
//     w.U16(count);                        // int count: does not compile
//
// Put16 and Put32 fill in a value at an offset written before (an offset known only
// later).

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "platform/streams.h"

namespace vellumite {

// A value that does not fit the field a writer was to put it in.
VELLUMITE_DECLARE_EXCEPTION(EFieldOverflow, FontException);

// Raises EFieldOverflow for aValue (its decimal text), which does not fit aField of
// [aLow, aHigh].
[[noreturn]] void RaiseFieldOverflow(const QString& aValue, const char* aField, int64_t aLow, int64_t aHigh);

// True when aValue can be stored in a T unchanged.
template <class T, class V> constexpr bool Fits(V aValue)
{
    static_assert(std::is_integral_v<T> && std::is_integral_v<V>);
    return std::in_range<T>(aValue);
}

// aValue as a T; EFieldOverflow naming aField when it does not fit.
template <class T, class V> T Narrow(V aValue, const char* aField)
{
    static_assert(std::is_integral_v<T> && std::is_integral_v<V>);
    if (!std::in_range<T>(aValue)) [[unlikely]] {
        const int64_t low = static_cast<int64_t>(std::numeric_limits<T>::min());
        int64_t high = INT64_MAX;
        if constexpr (sizeof(T) < 8 || std::is_signed_v<T>) high = static_cast<int64_t>(std::numeric_limits<T>::max());
        RaiseFieldOverflow(QString::number(aValue), aField, low, high);
    }
    return static_cast<T>(aValue);
}

// aValue within [aLow, aHigh] (a field narrower than its type, as a 24-bit offset);
// EFieldOverflow naming aField otherwise.
template <class V> int64_t NarrowTo(V aValue, int64_t aLow, int64_t aHigh, const char* aField)
{
    static_assert(std::is_integral_v<V>);
    if (!std::in_range<int64_t>(aValue) || static_cast<int64_t>(aValue) < aLow || static_cast<int64_t>(aValue) > aHigh)
        [[unlikely]] {
        RaiseFieldOverflow(QString::number(aValue), aField, aLow, aHigh);
    }
    return static_cast<int64_t>(aValue);
}

// Where a writer's bytes go: appended to a vector or a QByteArray, or written to a
// stream at its position.
inline void AppendBytes(std::vector<uint8_t>& aBuffer, const uint8_t* aData, size_t aCount)
{
    aBuffer.insert(aBuffer.end(), aData, aData + aCount);
}
inline void AppendBytes(QByteArray& aBuffer, const uint8_t* aData, size_t aCount)
{
    aBuffer.append(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aCount));
}
inline void AppendBytes(TStream& aBuffer, const uint8_t* aData, size_t aCount)
{
    if (aCount) aBuffer.WriteBuffer(aData, static_cast<int64_t>(aCount));
}

template <class TBuffer> class TBasicByteWriter {
public:
    // A stream is written from its position on entry; Size and the offsets of Put16 and
    // Put32 count from there.
    explicit TBasicByteWriter(TBuffer& aBuffer) : fBuffer(aBuffer)
    {
        if constexpr (kStream) fStart = aBuffer.Position();
    }

    TBuffer& Buffer() { return fBuffer; }
    // The bytes written (a stream: from its position on entry to its position now).
    int64_t Size() const
    {
        if constexpr (kStream)
            return fBuffer.Position() - fStart;
        else
            return static_cast<int64_t>(fBuffer.size());
    }

    void U8(uint8_t v) { Put(v, 1); }
    void I8(int8_t v) { Put(static_cast<uint8_t>(v), 1); }
    void U16(uint16_t v) { Put(v, 2); }
    void I16(int16_t v) { Put(static_cast<uint16_t>(v), 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void I64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
    void Fixed(const TFixedRec& v) { U32(v.Raw()); }
    void F2Dot14(double v) { U16(DoubleToF2Dot14(v)); }
    void Tag(const TTag& v)
    {
        uint8_t b[4];
        v.WriteBytes(b);
        AppendBytes(fBuffer, b, 4);
    }
    void Panose(const TPanose& v);
    void Bytes(const void* aData, int64_t aCount)
    {
        AppendBytes(fBuffer, static_cast<const uint8_t*>(aData), static_cast<size_t>(aCount));
    }
    void Bytes(const QByteArray& v) { Bytes(v.constData(), v.size()); }
    void Bytes(const std::vector<uint8_t>& v) { Bytes(v.data(), static_cast<int64_t>(v.size())); }
    void Zeros(int64_t aCount)
    {
        static constexpr uint8_t kZeros[16] = {};
        for (; aCount > 0; aCount -= 16) Bytes(kZeros, std::min<int64_t>(aCount, 16));
    }

    // Checked forms: aField names the field in the error.
    template <class V> void U8(V v, const char* aField) { U8(Narrow<uint8_t>(v, aField)); }
    template <class V> void I8(V v, const char* aField) { I8(Narrow<int8_t>(v, aField)); }
    template <class V> void U16(V v, const char* aField) { U16(Narrow<uint16_t>(v, aField)); }
    template <class V> void I16(V v, const char* aField) { I16(Narrow<int16_t>(v, aField)); }
    template <class V> void U24(V v, const char* aField) { Put(static_cast<uint64_t>(NarrowTo(v, 0, 0xFFFFFF, aField)), 3); }
    template <class V> void U32(V v, const char* aField) { U32(Narrow<uint32_t>(v, aField)); }
    template <class V> void I32(V v, const char* aField) { I32(Narrow<int32_t>(v, aField)); }
    // An unsigned value in aSize bytes (1 to 4), as CFF offsets are stored.
    template <class V> void UN(V v, int aSize, const char* aField)
    {
        const int64_t high = aSize >= 4 ? int64_t(0xFFFFFFFF) : (int64_t(1) << (8 * aSize)) - 1;
        Put(static_cast<uint64_t>(NarrowTo(v, 0, high, aField)), aSize);
    }

    // Exact types only: a wider value must say which field it is for.
    template <class V> void U8(V) = delete;
    template <class V> void I8(V) = delete;
    template <class V> void U16(V) = delete;
    template <class V> void I16(V) = delete;
    template <class V> void U32(V) = delete;
    template <class V> void I32(V) = delete;
    template <class V> void I64(V) = delete;

    // Fills in a value at aOffset (counted as Size counts), which must have been written.
    void Put16(int64_t aOffset, uint16_t v) { PutAt(aOffset, v, 2); }
    void Put32(int64_t aOffset, uint32_t v) { PutAt(aOffset, v, 4); }
    template <class V> void Put16(int64_t aOffset, V v, const char* aField) { Put16(aOffset, Narrow<uint16_t>(v, aField)); }
    template <class V> void Put32(int64_t aOffset, V v, const char* aField) { Put32(aOffset, Narrow<uint32_t>(v, aField)); }
    template <class V> void Put16(int64_t, V) = delete;
    template <class V> void Put32(int64_t, V) = delete;

private:
    static constexpr bool kStream = std::is_base_of_v<TStream, TBuffer>;

    void Put(uint64_t v, int aCount)
    {
        uint8_t b[8];
        for (int i = aCount - 1; i >= 0; --i, v >>= 8) b[i] = static_cast<uint8_t>(v);
        AppendBytes(fBuffer, b, static_cast<size_t>(aCount));
    }
    void PutAt(int64_t aOffset, uint64_t v, int aCount)
    {
        if constexpr (kStream) {
            const int64_t back = fBuffer.Position();
            fBuffer.SetPosition(fStart + aOffset);
            Put(v, aCount);
            fBuffer.SetPosition(back);
        } else {
            for (int i = aCount - 1; i >= 0; --i, v >>= 8)
                fBuffer[static_cast<size_t>(aOffset + i)] = static_cast<std::remove_reference_t<decltype(fBuffer[0])>>(v);
        }
    }

    TBuffer& fBuffer;
    int64_t fStart = 0;
};

template <class TBuffer> void TBasicByteWriter<TBuffer>::Panose(const TPanose& p)
{
    const uint8_t b[10] = {p.FamilyType, p.SerifStyle, p.Weight,    p.Proportion, p.Contrast,
                           p.StrokeVariation, p.ArmStyle, p.Letterform, p.Midline,  p.XHeight};
    AppendBytes(fBuffer, b, 10);
}

using TByteWriter = TBasicByteWriter<std::vector<uint8_t>>;
using TByteArrayWriter = TBasicByteWriter<QByteArray>;
using TStreamByteWriter = TBasicByteWriter<TStream>;

} // namespace vellumite
