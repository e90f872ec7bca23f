#pragma once
// A value per Unicode code point, kept in pages of 256 code points: only the pages that
// hold a value take memory, and a look-up is two array reads. For the character tables
// that are asked for every character of a text being shaped.

#include <cstdint>
#include <vector>

namespace vellumite {

template <typename T> class TCodePointPages {
public:
    static constexpr int32_t kLast = 0x10FFFF;

    // Every code point answers aNone.
    explicit TCodePointPages(T aNone = T()) : fNone(aNone) {}

    bool Empty() const { return fValues.empty(); }
    void Clear()
    {
        fPages.clear();
        fValues.clear();
    }
    // aCodepoint (0 .. kLast; others are ignored) answers aValue from now on.
    void Set(int32_t aCodepoint, T aValue)
    {
        if (aCodepoint < 0 || aCodepoint > kLast) return;
        if (fPages.empty()) fPages.assign(size_t(kLast >> 8) + 1, 0);
        uint32_t& page = fPages[size_t(aCodepoint) >> 8];
        if (!page) {
            fValues.insert(fValues.end(), 256, fNone);
            page = static_cast<uint32_t>(fValues.size() / 256);
        }
        fValues[size_t(page - 1) * 256 + (size_t(aCodepoint) & 255)] = aValue;
    }
    // The value of aCodepoint; aNone for one never set (and outside 0 .. kLast).
    T Get(int64_t aCodepoint) const
    {
        if (aCodepoint < 0 || aCodepoint > kLast || fPages.empty()) return fNone;
        const uint32_t page = fPages[size_t(aCodepoint) >> 8];
        return page ? fValues[size_t(page - 1) * 256 + (size_t(aCodepoint) & 255)] : fNone;
    }

private:
    T fNone;
    std::vector<uint32_t> fPages;  // page number + 1 per 256 code points, 0 for none
    std::vector<T> fValues;
};

} // namespace vellumite
