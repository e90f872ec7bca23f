#pragma once
// Tables keyed by glyph object, for the look-ups shaping makes at every glyph of a text:
// open addressing over flat arrays (no node per entry), the slot found from the glyph's
// address. A null glyph is never a key.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumite {

class TGlyphContainer;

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

} // namespace vellumite
