#pragma once
// The small lists the engine shares: integers with a change flag, the loca offset
// array with its short and long forms, singles, and the two kinds of design-space
// locations (normalised tuples of doubles and user coordinates of singles).

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "platform/genericlist.h"
#include "platform/inline_values.h"
#include "platform/streams.h"

namespace vellumite {

// Integers with a change flag, held in a std::vector or another array type that
// TList takes (TIntegerList, TCodePointList below).
template <typename Storage>
class TIntegerListOf : public TList<int32_t, Storage> {
public:
    using TList<int32_t, Storage>::TList;

    // True after any item was added, removed or replaced, until ResetChanges.
    bool Changed() const { return fChanged; }
    void ResetChanges() { fChanged = false; }

    // Project stream: an int32 count and the items, little-endian. Raises EReadError
    // when the stream holds fewer items than its count announces.
    void LoadFromStream(TStream& aStream);
    // The big-endian form of project-format generation 13.
    void LoadFromStreamZX13(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

    bool Matches(const TIntegerListOf& aList) const;
    void Swap(int32_t aIndex1, int32_t aIndex2);
    void AddUnique(int32_t aValue);
    // Removes one item per value of aValues, as Remove would one after the other (the
    // first occurrences), in one pass; values not in the list are passed over.
    void RemoveEach(const std::vector<int32_t>& aValues);
    bool AllZero() const;
    void Assign(const TIntegerListOf& aList);
    // Ascending, without a change notice. Most lists hold one value or are in order
    // already: the sort would only take and give back its scratch buffer.
    void SortByValue() {
        if (!std::is_sorted(this->begin(), this->end())) this->Sort();
    }
    // Every item followed by " | ".
    QString ToLogString() const;

protected:
    void Notify(const int32_t& item, TCollectionNotification action) override;

private:
    bool fChanged = false;
};

class TIntegerList : public TIntegerListOf<std::vector<int32_t>> {
public:
    using TIntegerListOf<std::vector<int32_t>>::TIntegerListOf;
};

// The code points of one glyph, as the font's code point map keeps them: two values
// are held in place (nearly every glyph has one code point or none, where a std::vector
// would be a heap chunk of its own for every glyph of every document).
class TCodePointList : public TIntegerListOf<TInlineValues<int32_t, 2>> {};

// The offsets of the loca table (number of glyphs + 1, non-decreasing).
class TOffsets : public TIntegerList {
public:
    TOffsets();

    TOffsetFormat Format() const { return fFormat; }
    void SetFormat(TOffsetFormat v) { fFormat = v; }
    // The even offsets the short form writes (empty in the long form).
    const TIntegerList& Offsets16() const { return *fOffsets16; }
    // Count x 2 for the short form, Count x 4 for the long form.
    int64_t Size() const { return GetSize(); }
    int64_t GetSize() const;

    // Chooses the short form when every padded offset fits it.
    void Finalize();
    // Appends aCount + 1 offsets read in the given form; neither clears the list nor
    // sets the format.
    void LoadFromFontStream(TStream& aStream, int32_t aCount, TOffsetFormat aFormat);
    // Call Finalize first.
    void SaveToFontStream(TStream& aStream) const;

private:
    std::unique_ptr<TIntegerList> fOffsets16;
    TOffsetFormat fFormat = ofuint16;
};

class TSingleList : public TList<float> {
public:
    using TList<float>::TList;
    void AddUnique(double aValue);
    void Assign(const TSingleList& aSrc);
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
};

// A location in the normalised design space, one value per axis. Up to four axes are
// held in place: the variation code makes and copies tuples by the hundred thousand.
class TVarTuple : public TList<double, TInlineValues<double, 4>> {
public:
    using TList<double, TInlineValues<double, 4>>::TList;

    void Assign(const TVarTuple& aVarTuple);
    // Raises EArgumentOutOfRangeException when aVarTuple has fewer values.
    double Distance(const TVarTuple& aVarTuple) const;
    double DistanceToDefault() const;
    // Same count and every value within 1e-4.
    bool Equals(const TVarTuple& aOther) const;
    bool IsDefault() const;
    bool OnAxis() const;
    QString ToLogString() const;

    // Font variation tables: aAxisCount 2.14 values, no count.
    void LoadFromStream(TStream& StreamData, int32_t aAxisCount);
    void SaveToStream(TStream& StreamData) const;
    // Project streams: an int32 count, then 2.14 values (old form) or doubles.
    void LoadFromStreamExOld(TStream& StreamData);
    void LoadFromStreamEx2(TStream& StreamData);
    void SaveToStreamEx2(TStream& StreamData) const;
};

// An ordering for sorting tuples.
int32_t CompareVarTuples(const TVarTuple& a, const TVarTuple& b);

// A location in user coordinates, one value per axis.
class TVarCoordinates : public TSingleList {
public:
    using TSingleList::TSingleList;

    bool Equals(const TVarCoordinates& aOther) const;
    // True when the counts differ or any coordinate is smaller (Less) or larger
    // (More) than the other's by more than 1e-7; not a lexicographic order.
    bool Less(const TVarCoordinates& aVarCoordinates) const;
    bool More(const TVarCoordinates& aVarCoordinates) const;

    void LoadFromStreamZX14(TStream& aStream);
    void SaveToStreamZX14(TStream& aStream) const;
    // fvar instance records: every coordinate as a big-endian Fixed, no count.
    void SaveToFontStream(TStream& aStream) const;
};

int32_t CompareVarCoordinates(const TVarCoordinates& a, const TVarCoordinates& b);

} // namespace vellumite
