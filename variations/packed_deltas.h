#pragma once
// The two compressed number forms of glyph variation data: packed point numbers and
// packed deltas. What is written reads back in any standard reader; the reader
// checks every count and run against the bytes of its stream (the stream's end is
// the end of the data it may read) and raises EReadError where they do not fit.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fontdata/integer_list.h"
#include "platform/streams.h"

namespace vellumite {

class TByteCursor;

// The point numbers of one tuple variation, ascending; or all points of the glyph.
class TPackedPointNumbers : public TIntegerList {
public:
    // A count of this size or more cannot be encoded.
    static constexpr int32_t kMaxCount = 32767;

    void Reset();
    void AssignEx(const TPackedPointNumbers& aSource);
    // With all points: True when the other means all points too; otherwise the
    // lists are equal value by value.
    bool MatchesEx(const TPackedPointNumbers& aOther) const;

    // All points or an empty list: one byte 0. Raises EWriteError for more than
    // kMaxCount numbers, or numbers that are not ascending within 0..65535.
    void SaveToFontStream(TStream& aStream) const;
    // Replaces the list. Runs that hold more numbers than the count are cut at the
    // count; EReadError when the stream ends inside the data.
    void LoadFromFontStream(TStream& aStream);
    void Load(TByteCursor& aCursor);
    // The bytes SaveToFontStream writes.
    int32_t CalcDataSize() const;
    void Encode(std::vector<uint8_t>& aBytes) const;

    // In ascending order. Equal numbers are alike, so an unstable sort gives what Sort
    // does, without its buffer; a list made in order (most are) is only looked over.
    void SortNumbers()
    {
        if (!std::is_sorted(Raw().begin(), Raw().end()))
            std::sort(Raw().begin(), Raw().end());
    }
    // Appends aFirst, aFirst + 1, ..., aLast (nothing when aLast < aFirst): a contour's
    // points at once rather than one call and change notice each.
    void AddRange(int32_t aFirst, int32_t aLast);
    // Room for aCount numbers, so that adding them one by one allocates once.
    void Reserve(int32_t aCount) { Raw().reserve(static_cast<size_t>(std::max(aCount, 0))); }

    bool UseAll() const { return fUseAll; }
    void SetUseAll(bool v) { fUseAll = v; }
    bool IsEmpty() const { return !fUseAll && Count() == 0; }

private:
    bool fUseAll = false;
};

// Whole-number deltas in the order they are packed.
class TPackedDeltas : public TIntegerList {
public:
    // Raises EWriteError for a value outside -32768..32767: the form has no wider run.
    void SaveToStream(TStream& aStream) const;
    void Encode(std::vector<uint8_t>& aBytes) const;
    int32_t CalcDataSize() const;
    // Appends runs until 2 x aTotal values (x, then y) are read; a run that goes
    // beyond is cut there. EReadError when the stream ends first.
    void LoadFromStream(TStream& aStream, int32_t aTotal);
    void Load(TByteCursor& aCursor, int32_t aTotal);
    // Empty, keeping its room for the next Load.
    void Reset() { Raw().clear(); }
};

// The packed form of a sequence of deltas, as SaveToStream writes it. Both raise
// EWriteError for a value outside 16 bits, as CheckPackedDeltas does.
void EncodePackedDeltas(const int32_t* aValues, int32_t aCount, std::vector<uint8_t>& aBytes);
int32_t PackedDeltasSize(const int32_t* aValues, int32_t aCount);
void CheckPackedDeltas(const int32_t* aValues, int32_t aCount);
// PackedDeltasSize of values already checked: a list measured in several selections
// (every point, the points a list names) is checked once.
int32_t CheckedPackedDeltasSize(const int32_t* aValues, int32_t aCount);

} // namespace vellumite
