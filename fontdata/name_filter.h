#pragma once
// A filter of names by their hashes (a Bloom filter with each name's bits in one 64-bit
// word): it holds every name it was made of and refuses about 199 of 200 others, in about
// 15 bits a name. A look-up of a name a list cannot hold then reads one word of the filter
// instead of a slot of the list's name index: a font's glyph names looked up in the
// production names, nearly all absent, read 64 KB of filter where they read all of the
// 256 KB index. A view over words that outlive it (a table prepared at build time), read
// in place.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vellumite {

class TNameFilter {
public:
    TNameFilter() = default;
    // aWordCount words (a power of two, aligned or not); no words: every name may be held.
    TNameFilter(const char* aWords, size_t aWordCount) : fWords(aWords), fWordCount(aWordCount) {}

    // The words of a filter of the names of aHashes.
    static std::vector<uint64_t> Of(const std::vector<uint32_t>& aHashes)
    {
        size_t count = 1;
        while (count * 64 < aHashes.size() * kBitsPerName)
            count *= 2;
        std::vector<uint64_t> words(count);
        for (const uint32_t hash : aHashes)
            words[hash & (count - 1)] |= Bits(hash);
        return words;
    }

    // Whether a name of hash aHash may be among the names: false only for a name that is not.
    bool MayHold(uint32_t aHash) const
    {
        if (fWordCount == 0)
            return true;
        uint64_t word;
        std::memcpy(&word, fWords + (aHash & (fWordCount - 1)) * sizeof word, sizeof word);
        const uint64_t bits = Bits(aHash);
        return (word & bits) == bits;
    }

private:
    static constexpr size_t kBitsPerName = 15;
    static constexpr int kBitsSet = 5;
    // The bits a name sets in its word, from the top of its hash mixed again (its low bits
    // choose the word).
    static uint64_t Bits(uint32_t aHash)
    {
        const uint64_t mixed = aHash * 0x9E3779B97F4A7C15u;
        uint64_t bits = 0;
        for (int i = 1; i <= kBitsSet; ++i)
            bits |= uint64_t{1} << ((mixed >> (64 - 6 * i)) & 63);
        return bits;
    }

    const char* fWords = nullptr;
    size_t fWordCount = 0;
};

} // namespace vellumite
