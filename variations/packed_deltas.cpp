#include "variations/packed_deltas.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include <QString>

#include "platform/exception.h"
#include "variations/byte_cursor.h"

namespace vellumite {

const TNamedShortReadReport kVariationDataShortRead("Variation data");

// --- point numbers --------------------------------------------------------------

void TPackedPointNumbers::Reset()
{
    Clear();
    fUseAll = false;
}

void TPackedPointNumbers::AssignEx(const TPackedPointNumbers& aSource)
{
    Assign(aSource);
    fUseAll = aSource.fUseAll;
}

void TPackedPointNumbers::AddRange(int32_t aFirst, int32_t aLast)
{
    if (aLast < aFirst)
        return;
    std::vector<int32_t>& values = Raw();
    const size_t at = values.size();
    values.resize(at + static_cast<size_t>(aLast - aFirst) + 1);
    std::iota(values.begin() + static_cast<std::ptrdiff_t>(at), values.end(), aFirst);
    // The list's notice marks it changed, whatever the number.
    Notify(aLast, TCollectionNotification::cnAdded);
}

bool TPackedPointNumbers::MatchesEx(const TPackedPointNumbers& aOther) const
{
    if (fUseAll)
        return aOther.fUseAll;
    return Matches(aOther);
}

namespace {

// Raises unless the n numbers ascend within 0..65535: checked before the first run is cut.
void CheckPointNumbers(const int32_t* aNumbers, int32_t n)
{
    if (n > TPackedPointNumbers::kMaxCount)
        throw EWriteError(QStringLiteral("Too many point numbers (%1) for one tuple variation").arg(n));
    if (n == 0)
        return;
    // Numbers that ascend from 0 or more lie within 0..65535 when the last does; the loop
    // has no exit, so the compiler can take several numbers at a time.
    bool descends = false;
    for (int32_t i = 1; i < n; ++i)
        descends |= aNumbers[i] <= aNumbers[i - 1];
    if (!descends && aNumbers[0] >= 0 && aNumbers[n - 1] <= 65535)
        return;
    int32_t last = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = aNumbers[i];
        if (v < last || v > 65535 || (i > 0 && v == last))
            throw EWriteError(QStringLiteral("Point numbers must ascend within 0..65535 (%1 after %2)").arg(v).arg(last));
        last = v;
    }
}

// The step of number i from the one before (the first from 0).
uint32_t PointStep(const int32_t* aNumbers, int32_t i)
{
    return static_cast<uint32_t>(aNumbers[i] - (i > 0 ? aNumbers[i - 1] : 0));
}

// The runs of checked numbers as they are packed: aRun(words, first, end) for each run of
// at most 128 steps that all take a word (steps above 128) or all a byte.
template <typename TRun> void ForEachPointRun(const int32_t* aNumbers, int32_t n, TRun aRun)
{
    int32_t i = 0;
    while (i < n) {
        const bool words = PointStep(aNumbers, i) > 128;
        const int32_t end = std::min(n, i + 128);
        int32_t j = i + 1;
        while (j < end && (static_cast<uint32_t>(aNumbers[j] - aNumbers[j - 1]) > 128) == words)
            ++j;
        aRun(words, i, j);
        i = j;
    }
}

} // namespace

void TPackedPointNumbers::Encode(std::vector<uint8_t>& aBytes) const
{
    TByteWriter w(aBytes);
    const int32_t n = Count();
    if (fUseAll || n == 0) {
        w.U8(uint8_t{0});
        return;
    }
    const int32_t* numbers = &Items(0);
    CheckPointNumbers(numbers, n);
    // One byte below 128, else a word with its top bit set.
    if (n < 128)
        w.U8(n, "point count");
    else
        w.U16(n | 0x8000, "point count");
    ForEachPointRun(numbers, n, [&](bool aWords, int32_t aFirst, int32_t aEnd) {
        w.U8((aEnd - aFirst - 1) + (aWords ? 0x80 : 0), "point run control");
        for (int32_t k = aFirst; k < aEnd; ++k) {
            if (aWords)
                w.U16(PointStep(numbers, k), "point number step");
            else
                w.U8(PointStep(numbers, k), "point number step");
        }
    });
}

void TPackedPointNumbers::SaveToFontStream(TStream& aStream) const
{
    std::vector<uint8_t> bytes;
    Encode(bytes);
    AppendBytes(aStream, bytes.data(), bytes.size());
}

int32_t TPackedPointNumbers::CalcDataSize() const
{
    const int32_t n = Count();
    if (fUseAll || n == 0)
        return 1;
    const int32_t* numbers = &Items(0);
    CheckPointNumbers(numbers, n);
    int32_t size = n < 128 ? 1 : 2;
    // Numbers one after another from a first within a byte's step (a header's plain list
    // of the glyph's first points): runs of 128 byte steps.
    if (numbers[n - 1] - numbers[0] == n - 1 && numbers[0] <= 128)
        return size + n + (n + 127) / 128;
    ForEachPointRun(numbers, n, [&](bool aWords, int32_t aFirst, int32_t aEnd) {
        size += 1 + (aEnd - aFirst) * (aWords ? 2 : 1);
    });
    return size;
}

void TPackedPointNumbers::LoadFromFontStream(TStream& aStream)
{
    ReadThroughCursor(aStream, [&](TByteCursor& c) { Load(c); }, kVariationDataShortRead);
}

void TPackedPointNumbers::Load(TByteCursor& c)
{
    Reset();
    {
        const uint8_t first = c.U8();
        if (first == 0) {
            fUseAll = true;
            return;
        }
        const int32_t count = (first & 0x80) ? ((first & 0x7F) << 8) | c.U8() : first;
        // Every number takes at least one byte.
        c.Need(count);
        std::vector<int32_t>& values = Raw();
        values.reserve(static_cast<size_t>(count));
        uint32_t sum = 0;
        while (static_cast<int32_t>(values.size()) < count) {
            const uint8_t control = c.U8();
            const int32_t run = (control & 0x7F) + 1;
            const bool words = control & 0x80;
            c.Need(int64_t(run) * (words ? 2 : 1));
            for (int32_t k = 0; k < run; ++k) {
                sum += words ? c.U16() : c.U8();
                if (static_cast<int32_t>(values.size()) < count)
                    values.push_back(static_cast<int32_t>(sum));
            }
        }
    }
}

// --- deltas ---------------------------------------------------------------------

namespace {

enum class TDeltaClass { Zero, Byte, Word };

// Without a branch: the runs are measured a value at a time, and their classes change
// too often for a branch to guess well.
TDeltaClass ClassOf(int32_t v)
{
    return static_cast<TDeltaClass>(int(v != 0) + int(static_cast<uint32_t>(v) + 128u > 255u));
}
// The class at aPos and how many values from there share it, at most 64.
[[gnu::always_inline]] inline int32_t MeasureRun(const int32_t* v, int32_t n, int32_t aPos, TDeltaClass& aClass)
{
    aClass = ClassOf(v[aPos]);
    const int32_t end = std::min(n, aPos + 64);
    int32_t i = aPos + 1;
    // One test a value for each class.
    switch (aClass) {
    case TDeltaClass::Zero:
        while (i < end && v[i] == 0)
            ++i;
        break;
    case TDeltaClass::Byte:
        while (i < end && v[i] != 0 && static_cast<uint32_t>(v[i]) + 128u <= 255u)
            ++i;
        break;
    case TDeltaClass::Word:
        while (i < end && static_cast<uint32_t>(v[i]) + 128u > 255u)
            ++i;
        break;
    }
    return i - aPos;
}

// Cuts the values, each within 16 bits, into the runs of the packed form and hands each
// run to aRun(class, position, length).
template <typename TRun> void ForEachPackedRun(const int32_t* v, int32_t n, TRun&& aRun)
{
    constexpr int32_t kJoinedMax = 63;
    int32_t pos = 0;
    // The run measured last beyond the one being joined, when it starts at pos: a run that
    // is not joined is the next one written, and is not measured twice.
    TDeltaClass nextClass = TDeltaClass::Zero;
    int32_t nextLen = 0;
    while (pos < n) {
        TDeltaClass cls;
        int32_t len;
        if (nextLen > 0) {
            cls = nextClass;
            len = nextLen;
            nextLen = 0;
        } else {
            len = MeasureRun(v, n, pos, cls);
        }
        // Join the runs that follow while the joined run keeps one class of storage.
        while (cls != TDeltaClass::Zero && pos + len < n) {
            nextLen = MeasureRun(v, n, pos + len, nextClass);
            if (nextClass == cls) {
                if (len + nextLen > kJoinedMax)
                    break;
                len += nextLen;
                nextLen = 0;
                continue;
            }
            // A single value of the smaller class between two runs of this class.
            const TDeltaClass bridge = cls == TDeltaClass::Byte ? TDeltaClass::Zero : TDeltaClass::Byte;
            if (nextClass != bridge || nextLen != 1 || pos + len + 1 >= n || len + 1 > kJoinedMax ||
                ClassOf(v[pos + len + 1]) != cls)
                break;
            len += 1;
            nextLen = 0;
        }
        aRun(cls, pos, len);
        pos += len;
    }
}

// CheckPackedDeltas, made part of the writer's and the measure's loops.
inline void CheckSixteenBits(const int32_t* v, int32_t n)
{
    // Every value is looked at before the one that does not fit is looked for: a loop
    // with no exit the compiler can take several values at a time.
    uint32_t beyond = 0;
    for (int32_t i = 0; i < n; ++i)
        beyond |= static_cast<uint32_t>(v[i]) + 32768u;
    if (beyond > 65535u)
        for (int32_t i = 0; i < n; ++i)
            if (static_cast<uint32_t>(v[i]) + 32768u > 65535u)
                throw EWriteError(QStringLiteral("The delta %1 does not fit 16 bits").arg(v[i]));
}

} // namespace

void CheckPackedDeltas(const int32_t* v, int32_t n) { CheckSixteenBits(v, n); }

void EncodePackedDeltas(const int32_t* v, int32_t n, std::vector<uint8_t>& aBytes)
{
    CheckSixteenBits(v, n);
    TByteWriter w(aBytes);
    ForEachPackedRun(v, n, [&](TDeltaClass cls, int32_t pos, int32_t len) {
        w.U8((len - 1) + (cls == TDeltaClass::Zero ? 0x80 : 0) + (cls == TDeltaClass::Word ? 0x40 : 0),
             "delta run control");
        if (cls == TDeltaClass::Byte) {
            for (int32_t k = pos; k < pos + len; ++k)
                w.I8(v[k], "delta");
        } else if (cls == TDeltaClass::Word) {
            for (int32_t k = pos; k < pos + len; ++k)
                w.I16(v[k], "delta");
        }
    });
}

int32_t PackedDeltasSize(const int32_t* aValues, int32_t aCount)
{
    CheckSixteenBits(aValues, aCount);
    return CheckedPackedDeltasSize(aValues, aCount);
}

int32_t CheckedPackedDeltasSize(const int32_t* aValues, int32_t aCount)
{
    int32_t size = 0;
    ForEachPackedRun(aValues, aCount, [&](TDeltaClass cls, int32_t, int32_t len) {
        size += 1 + (cls == TDeltaClass::Byte ? len : (cls == TDeltaClass::Word ? 2 * len : 0));
    });
    return size;
}

void TPackedDeltas::Encode(std::vector<uint8_t>& aBytes) const
{
    EncodePackedDeltas(Count() ? &Items(0) : nullptr, Count(), aBytes);
}

void TPackedDeltas::SaveToStream(TStream& aStream) const
{
    std::vector<uint8_t> bytes;
    Encode(bytes);
    AppendBytes(aStream, bytes.data(), bytes.size());
}

int32_t TPackedDeltas::CalcDataSize() const { return PackedDeltasSize(Count() ? &Items(0) : nullptr, Count()); }

void TPackedDeltas::LoadFromStream(TStream& aStream, int32_t aTotal)
{
    ReadThroughCursor(aStream, [&](TByteCursor& c) { Load(c, aTotal); }, kVariationDataShortRead);
}

void TPackedDeltas::Load(TByteCursor& c, int32_t aTotal)
{
    const int64_t wanted = 2 * int64_t(std::max(aTotal, 0));
    // A run byte stands for at most 64 values.
    if (wanted > c.Remaining() * 64)
        throw EReadError(QStringLiteral("Packed deltas end before their %1 values").arg(wanted));
    // The values are written in place: a zero run leaves the zeros the list was made
    // with, and a run's bytes, checked once, are read straight from the cursor.
    std::vector<int32_t>& values = Raw();
    const size_t first = values.size();
    values.resize(first + static_cast<size_t>(wanted));
    int32_t* out = values.data() + first;
    int64_t at = 0;
    while (at < wanted) {
        const uint8_t control = c.U8();
        const int32_t run = (control & 0x3F) + 1;
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(run, wanted - at));
        if (control & 0x80) {
            at += take;
            continue;
        }
        const bool words = control & 0x40;
        const int64_t size = int64_t(run) * (words ? 2 : 1);
        if (!c.Has(size)) {
            // Short: raised, or read a value at a time as the cursor's policy reads.
            c.Need(size);
            for (int32_t k = 0; k < run; ++k) {
                const int32_t d = words ? c.I16() : c.I8();
                if (k < take)
                    out[at + k] = d;
            }
            at += take;
            continue;
        }
        const uint8_t* bytes = c.Take(size);
        if (words)
            for (int32_t k = 0; k < take; ++k)
                out[at + k] = static_cast<int16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
        else
            for (int32_t k = 0; k < take; ++k)
                out[at + k] = static_cast<int8_t>(bytes[k]);
        at += take;
    }
}

} // namespace vellumite
