#pragma once
// A set over an enumeration: one bit per enumerator, bit n for ordinal n, held in
// an unsigned word of the width the set is stored with (8, 16, 32 or 64 bits).

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vellumite {

template <typename E, typename Bits = uint32_t>
class TEnumSet {
    static_assert(std::is_unsigned_v<Bits>, "a set is held in an unsigned word");

public:
    using Enum = E;
    using Word = Bits;

    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items) {
        for (E e : items) Include(e);
    }

    static constexpr TEnumSet FromRaw(Bits raw) {
        TEnumSet s;
        s.fBits = raw;
        return s;
    }
    constexpr Bits Raw() const { return fBits; }

    static constexpr Bits Bit(E e) {
        const auto n = static_cast<unsigned>(e);
        return n < sizeof(Bits) * 8 ? static_cast<Bits>(Bits(1) << n) : Bits(0);
    }

    constexpr bool Contains(E e) const { return (fBits & Bit(e)) != 0; }
    constexpr void Include(E e) { fBits = static_cast<Bits>(fBits | Bit(e)); }
    constexpr void Exclude(E e) { fBits = static_cast<Bits>(fBits & ~Bit(e)); }
    constexpr bool Empty() const { return fBits == 0; }
    constexpr void Clear() { fBits = 0; }

    constexpr TEnumSet operator+(TEnumSet o) const { return FromRaw(static_cast<Bits>(fBits | o.fBits)); }
    constexpr TEnumSet operator*(TEnumSet o) const { return FromRaw(static_cast<Bits>(fBits & o.fBits)); }
    constexpr TEnumSet operator-(TEnumSet o) const { return FromRaw(static_cast<Bits>(fBits & ~o.fBits)); }
    constexpr TEnumSet& operator+=(TEnumSet o) { fBits = static_cast<Bits>(fBits | o.fBits); return *this; }
    constexpr TEnumSet& operator*=(TEnumSet o) { fBits = static_cast<Bits>(fBits & o.fBits); return *this; }
    constexpr TEnumSet& operator-=(TEnumSet o) { fBits = static_cast<Bits>(fBits & ~o.fBits); return *this; }
    constexpr TEnumSet& operator+=(E e) { Include(e); return *this; }
    constexpr TEnumSet& operator-=(E e) { Exclude(e); return *this; }
    constexpr bool operator==(const TEnumSet&) const = default;
    // True when every member of this set is in `o`.
    constexpr bool SubsetOf(TEnumSet o) const { return (fBits & ~o.fBits) == 0; }

private:
    Bits fBits = 0;
};

} // namespace vellumite
