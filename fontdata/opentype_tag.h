#pragma once
// TTag, the one form of an OpenType tag: tables, scripts, languages, features and axes.
//
// How to use it:
// - From text: TTag("cmap") or TTag(QStringLiteral("wght")) keeps the characters given, at most four
//   ('cvt' and 'cvt ' are two tags, as the known-table list needs). TTag::Padded("yi") pads with
//   blanks to four characters, the form every tag in a file has; use it for text typed by a user.
// - From and to file bytes: TTag::FromBytes(p) takes four bytes as they stand in a file;
//   ToBytes() gives the four bytes to write (a shorter tag padded with blanks).
// - As a number: Value() is the big-endian value of the padded tag ('cmap' is 0x636D6170);
//   TTag::FromValue(v) makes the four-character tag back. Never keep tags as bare integers.
// - To text: ToString() trims blanks and control characters (what a user reads, 'cvt ' gives
//   "cvt"); ToQString() gives the characters as they are.
// - Comparison: == is exact (length and characters); SameTag(a, b) compares the padded forms.
//   <, <= and sorting order tags as OpenType orders them: by Value() (bytes unsigned, first
//   character most significant), a shorter tag before its padded form.

#include <QByteArray>
#include <QString>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vellumite {

struct TTag {
    uint8_t Length = 0;
    uint8_t Chars[4] = {0, 0, 0, 0};

    constexpr TTag() = default;
    // The first four bytes of a Latin-1 text.
    constexpr TTag(const char* s) {
        if (!s) return;
        while (Length < 4 && s[Length] != 0) {
            Chars[Length] = static_cast<uint8_t>(s[Length]);
            ++Length;
        }
    }
    explicit TTag(const QByteArray& s);
    // The first four characters, each taken as one byte (U+0000..U+00FF).
    explicit TTag(const QString& s);

    // The tag padded with blanks to four characters.
    static constexpr TTag Padded(const TTag& tag) {
        TTag t = tag;
        while (t.Length < 4) t.Chars[t.Length++] = ' ';
        return t;
    }
    // The four-character tag of a big-endian value (0x636D6170 gives 'cmap').
    static constexpr TTag FromValue(uint32_t v) {
        TTag t;
        t.Length = 4;
        for (int i = 0; i < 4; ++i) t.Chars[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return t;
    }
    // The tag of four bytes as a file holds them.
    static constexpr TTag FromBytes(const uint8_t* p) {
        TTag t;
        t.Length = 4;
        for (int i = 0; i < 4; ++i) t.Chars[i] = p[i];
        return t;
    }

    // The big-endian value of the padded tag.
    constexpr uint32_t Value() const {
        const TTag t = Padded(*this);
        return (uint32_t(t.Chars[0]) << 24) | (uint32_t(t.Chars[1]) << 16) | (uint32_t(t.Chars[2]) << 8) |
               uint32_t(t.Chars[3]);
    }
    // The four bytes a file holds (padded with blanks).
    QByteArray ToBytes() const;
    // Writes the four bytes a file holds to p.
    constexpr void WriteBytes(uint8_t* p) const {
        const TTag t = Padded(*this);
        for (int i = 0; i < 4; ++i) p[i] = t.Chars[i];
    }
    // The characters as U+0000..U+00FF, not padded and not trimmed.
    QString ToQString() const;
    // The padded tag's characters without leading and trailing characters at or below U+0020.
    QString ToString() const;

    constexpr bool operator==(const TTag& o) const {
        if (Length != o.Length) return false;
        for (int i = 0; i < Length; ++i)
            if (Chars[i] != o.Chars[i]) return false;
        return true;
    }
    constexpr std::strong_ordering operator<=>(const TTag& o) const {
        if (const auto c = Value() <=> o.Value(); c != 0) return c;
        return Length <=> o.Length;
    }
};

// The helpers by their long-standing names.
inline TTag NormalizeTag(const TTag& tag) { return TTag::Padded(tag); }
inline QString TagToString(const TTag& tag) { return tag.ToString(); }
inline uint32_t TagToCardinal(const TTag& tag) { return tag.Value(); }
// The tag whose bytes are those of v in little-endian memory order (0x70616D63 gives 'cmap'):
// the tag of four bytes that were read as a little-endian number. Not the inverse of TagToCardinal.
TTag CardinalToTag(uint32_t v);
// True when the padded forms are equal ('cvt' and 'cvt ').
inline bool SameTag(const TTag& a, const TTag& b) { return a.Value() == b.Value(); }

} // namespace vellumite

template <>
struct std::hash<vellumite::TTag> {
    size_t operator()(const vellumite::TTag& t) const noexcept {
        return std::hash<uint64_t>()((uint64_t(t.Length) << 32) | t.Value());
    }
};
