#pragma once
// Tables keyed by glyph object, for the look-ups shaping makes at every glyph of a text:
// open addressing over flat arrays (no node per entry), the slot found from the glyph's
// address. A null glyph is never a key.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vellumite {

class TGlyphContainer;

// A set of glyphs in 256 bits, one bit per glyph from its address: a glyph whose bit is
// clear is not in the set; a set bit tells nothing. Asked before a table is, where most
// glyphs of a text are in no table.
class TGlyphDigest {
public:
    void Add(const TGlyphContainer* aGlyph)
    {
        const unsigned at = Hash(aGlyph);
        fWords[at >> 6] |= uint64_t(1) << (at & 63);
    }
    void Add(const TGlyphDigest& aOther)
    {
        for (size_t w = 0; w < 4; ++w) fWords[w] |= aOther.fWords[w];
    }
    // Every glyph may be in the set.
    void AddAll()
    {
        for (uint64_t& word : fWords) word = ~uint64_t(0);
    }
    bool MayHold(const TGlyphContainer* aGlyph) const
    {
        const unsigned at = Hash(aGlyph);
        return (fWords[at >> 6] >> (at & 63)) & 1;
    }

private:
    static unsigned Hash(const TGlyphContainer* aGlyph)
    {
        return static_cast<unsigned>((reinterpret_cast<uintptr_t>(aGlyph) * uint64_t(0x9E3779B97F4A7C15)) >> 56);
    }
    uint64_t fWords[4] = {0, 0, 0, 0};
};

// The glyphs of a table, without their values: enough to ask whether one is there.
class TGlyphKeys {
public:
    explicit TGlyphKeys(size_t aCount = 0) { Reset(aCount); }

    static constexpr size_t kNone = ~size_t(0);

    size_t Count() const { return fCount; }
    bool Contains(const TGlyphContainer* aGlyph) const { return Find(aGlyph) != kNone; }
    // The slot of aGlyph in a table that holds some glyph (Count() > 0), kNone when
    // aGlyph is not there: the look-up made at every glyph of a text.
    size_t SlotOf(const TGlyphContainer* aGlyph) const
    {
        const size_t mask = fKeys.size() - 1;
        for (size_t at = Slot(aGlyph);; at = (at + 1) & mask) {
            if (fKeys[at] == aGlyph) return at;
            if (!fKeys[at]) return kNone;
        }
    }
    // Every glyph of the table is in the digest.
    const TGlyphDigest& Digest() const { return fDigest; }
    // Every glyph, in no particular order.
    template <typename TVisit> void ForEachGlyph(TVisit aVisit) const
    {
        for (const TGlyphContainer* glyph : fKeys)
            if (glyph) aVisit(glyph);
    }

protected:
    // Empty, with room for aCount glyphs (at most half the slots are used); no slots at
    // all for none.
    void Reset(size_t aCount)
    {
        fCount = 0;
        fDigest = TGlyphDigest();
        if (aCount == 0) {
            fKeys.clear();
            return;
        }
        size_t capacity = 8;
        while (capacity < aCount * 2) capacity *= 2;
        fShift = 64;
        for (size_t c = capacity; c > 1; c /= 2) --fShift;
        fKeys.assign(capacity, nullptr);
    }
    // The slot holding aGlyph, kNone when it is not there.
    size_t Find(const TGlyphContainer* aGlyph) const
    {
        return fCount == 0 || !aGlyph ? kNone : SlotOf(aGlyph);
    }
    // The slot of aGlyph, taken when it was free (aAdded); room is made beforehand.
    size_t Place(const TGlyphContainer* aGlyph, bool& aAdded)
    {
        const size_t mask = fKeys.size() - 1;
        size_t at = Slot(aGlyph);
        while (fKeys[at] && fKeys[at] != aGlyph) at = (at + 1) & mask;
        aAdded = !fKeys[at];
        if (aAdded) {
            fKeys[at] = aGlyph;
            fDigest.Add(aGlyph);
            ++fCount;
        }
        return at;
    }
    bool Full() const { return (fCount + 1) * 2 > fKeys.size(); }
    size_t Slot(const TGlyphContainer* aGlyph) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(aGlyph) * uint64_t(0x9E3779B97F4A7C15)) >> fShift);
    }

    std::vector<const TGlyphContainer*> fKeys;
    TGlyphDigest fDigest;
    size_t fCount = 0;
    int fShift = 63;
};

// A value per glyph.
template <typename TValue> class TGlyphTable : public TGlyphKeys {
public:
    explicit TGlyphTable(size_t aCount = 0) : TGlyphKeys(aCount) { fValues.resize(fKeys.size()); }

    // The value of aGlyph; nullptr when it is not there.
    const TValue* Find(const TGlyphContainer* aGlyph) const
    {
        const size_t at = TGlyphKeys::Find(aGlyph);
        return at == kNone ? nullptr : &fValues[at];
    }
    TValue* Find(const TGlyphContainer* aGlyph)
    {
        const size_t at = TGlyphKeys::Find(aGlyph);
        return at == kNone ? nullptr : &fValues[at];
    }
    // The value in a slot SlotOf answered.
    const TValue& ValueAt(size_t aSlot) const { return fValues[aSlot]; }
    // The value of aGlyph, aInitial when it was not there yet (then added); nullptr for
    // a null glyph.
    TValue* Insert(const TGlyphContainer* aGlyph, const TValue& aInitial)
    {
        if (!aGlyph) return nullptr;
        if (Full()) Grow();
        bool added = false;
        const size_t at = Place(aGlyph, added);
        if (added) fValues[at] = aInitial;
        return &fValues[at];
    }
    // Every glyph with its value, in no particular order.
    template <typename TVisit> void ForEach(TVisit aVisit) const
    {
        for (size_t at = 0; at < fKeys.size(); ++at)
            if (fKeys[at]) aVisit(fKeys[at], fValues[at]);
    }
    // Every value, to be changed in place, in no particular order.
    template <typename TVisit> void ForEachValue(TVisit aVisit)
    {
        for (size_t at = 0; at < fKeys.size(); ++at)
            if (fKeys[at]) aVisit(fValues[at]);
    }

private:
    void Grow()
    {
        std::vector<const TGlyphContainer*> keys = std::move(fKeys);
        std::vector<TValue> values = std::move(fValues);
        Reset(keys.size() < 4 ? 4 : keys.size());
        fValues.assign(fKeys.size(), TValue());
        for (size_t at = 0; at < keys.size(); ++at) {
            if (!keys[at]) continue;
            bool added = false;
            fValues[Place(keys[at], added)] = std::move(values[at]);
        }
    }

    std::vector<TValue> fValues;
};

// Per glyph a list of numbers (the rules a glyph can start, in their order), all lists in
// one array: made from every (glyph, number) given, in order, a number repeated right
// after itself for the same glyph kept once.
class TGlyphNumberLists {
public:
    struct TSpan {
        const int32_t* Begin = nullptr;
        const int32_t* End = nullptr;
        bool Empty() const { return Begin == End; }
        const int32_t* begin() const { return Begin; }
        const int32_t* end() const { return End; }
    };

    // aEntries: the glyphs with their numbers, in the order the lists keep; null glyphs
    // are left out.
    explicit TGlyphNumberLists(const std::vector<std::pair<const TGlyphContainer*, int32_t>>& aEntries)
        : fRanges(aEntries.size())
    {
        // Each glyph's count first, then its place in the array, then the numbers.
        for (const auto& [glyph, number] : aEntries)
            if (TRange* range = fRanges.Insert(glyph, TRange())) ++range->End;
        uint32_t at = 0;
        fRanges.ForEachValue([&](TRange& aRange) {
            const uint32_t count = aRange.End;
            aRange.Begin = aRange.End = at;
            at += count;
        });
        fNumbers.resize(at);
        for (const auto& [glyph, number] : aEntries) {
            TRange* range = fRanges.Find(glyph);
            if (!range || (range->End > range->Begin && fNumbers[range->End - 1] == number)) continue;
            fNumbers[range->End++] = number;
        }
    }
    // The numbers of aGlyph; empty when it has none.
    TSpan Find(const TGlyphContainer* aGlyph) const
    {
        const TRange* range = fRanges.Find(aGlyph);
        if (!range) return {};
        return {fNumbers.data() + range->Begin, fNumbers.data() + range->End};
    }

private:
    struct TRange {
        uint32_t Begin = 0, End = 0;
    };
    TGlyphTable<TRange> fRanges;
    std::vector<int32_t> fNumbers;
};

} // namespace vellumite
