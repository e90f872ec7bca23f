/*
 * Reads and writes the per-glyph tables of a CFF font: names by glyph index, a placeholder
 * encoding and the font-dictionary index of CID glyphs. The loaders take the glyph count from the
 * owning entry, so that entry must know it before they run. Both range-coded formats are expanded
 * into one stored item per glyph, which makes later lookups plain indexing. Reads past the end of
 * a charset or FDSelect raise a font exception that names the structure.
 */
#include "tables/cff_charsets.h"

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "tables/cff_font.h"

namespace vellumite {

namespace {

[[noreturn]] void OutsideData(const char* aWhat)
{
    RaiseFontExceptionFmt(QStringLiteral("CFF %s lies outside its data"), {aWhat});
}

// FontException "CFF <what> lies outside its data" for any read past the structure's
// bytes: a charset or FDSelect must be whole to name or place every glyph.
class TCFFOutsideReport final : public TShortReadReport {
public:
    // Keeps the pointer and not the text, so aWhat must outlive the report, as a string literal
    // does.
    explicit constexpr TCFFOutsideReport(const char* aWhat) : fWhat(aWhat) {}
    [[noreturn]] void Raise(int64_t, int64_t, int64_t) const override { OutsideData(fWhat); }

private:
    const char* fWhat;
};

const TCFFOutsideReport kCharsetOutside("charset");
const TCFFOutsideReport kFDSelectOutside("FDSelect");

} // namespace

QString TCFFCharset::GetGlyphName(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < Count() ? fGlyphNames[aIndex] : QString();
}

void TCFFCharset::SetGlyphName(int32_t aIndex, const QString& aName)
{
    if (aIndex < 0 || aIndex >= Count()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    fGlyphNames[aIndex] = aName;
}

void TCFFCharset::LoadFromStream(TStream& aStream)
{
    Clear();
    const int32_t glyphCount = Entry() ? Entry()->GlyphCount() : 0;
    const bool cid = Entry() && Entry()->IsCIDFont();
    // CID fonts store numbers instead of string ids, so a name such as "cid34" is made up from the
    // number. Without a parent there is no string table and the name is empty.
    auto nameOf = [&](uint32_t v) {
        if (cid) return QStringLiteral("cid%1").arg(v);
        return Parent() ? Parent()->GetStringBySID(static_cast<int32_t>(v)) : QString();
    };
    fGlyphNames << QStringLiteral(".notdef");
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            const uint8_t format = c.U8();
            if (format == 0) {
                // Glyph 0 is not stored in the data, hence one entry fewer than there are glyphs,
                // at two bytes each.
                c.CheckRange(std::max(glyphCount - 1, 0), 2);
                for (int32_t i = 1; i < glyphCount; ++i) fGlyphNames << nameOf(c.U16());
            } else if (format == 1 || format == 2) {
                // nLeft does not count the first glyph. With 5 glyphs, a range 10 with nLeft 2
                // names glyphs 1 to 3 from 10, 11 and 12; a next range 20 with nLeft 5 gives glyph
                // 4 the value 20 and is cut there.
                while (Count() < glyphCount) {
                    const uint32_t first = c.U16();
                    const uint32_t nLeft = format == 1 ? c.U8() : c.U16();
                    for (uint32_t k = 0; k <= nLeft && Count() < glyphCount; ++k) fGlyphNames << nameOf(first + k);
                }
            }
        },
        kCharsetOutside);
}

void TCFFCharset::SaveToStream(TStream& aStream)
{
    TStreamByteWriter w(aStream);
    w.U8(uint8_t{0});
    // Glyph 0 is implied by the format, so writing starts at 1. A parent is required, since it
    // supplies the id for each name.
    for (int32_t i = 1; i < Count(); ++i) w.U16(Parent()->SetStringBySID(fGlyphNames[i]), "charset SID");
}

void TCFFEncoding::LoadFromStream(TStream& aStream)
{
    if (TStreamHelper(aStream).Remaining() >= 1) TStreamHelper(aStream).ReadUInt8();
}

void TCFFEncoding::SaveToStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    helper.WriteUInt8(0);
    helper.WriteUInt8(0);
}

int32_t TCFFFDSelect::GetItem(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return fEntries[static_cast<size_t>(aIndex)];
}

void TCFFFDSelect::LoadFromStream(TStream& aStream)
{
    Clear();
    const int32_t glyphCount = Entry() ? Entry()->GlyphCount() : 0;
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            const uint8_t format = c.U8();
            if (format == 0) {
                c.CheckRange(glyphCount);
                fEntries.reserve(static_cast<size_t>(glyphCount));
                for (int32_t i = 0; i < glyphCount; ++i) fEntries.push_back(c.U8());
            } else if (format == 3) {
                const int64_t nRanges = c.U16();
                // A range takes three bytes, its first glyph and its FD, and a closing glyph index
                // of two bytes follows the last one: two ranges need 8 bytes.
                c.CheckRange(nRanges * 3 + 2);
                uint32_t first = c.U16();
                for (int64_t r = 0; r < nRanges; ++r) {
                    const uint8_t fd = c.U8();
                    // This value ends the current range and starts the next. Starts 0 and 5 with a
                    // closing 12 give five entries of the first FD and seven of the second.
                    const uint32_t next = c.U16();
                    // Glyph indexes are 16-bit: ranges that go back and forth cannot describe more.
                    if (next > first && fEntries.size() + (next - first) > 65536) OutsideData("FDSelect");
                    if (next > first) fEntries.insert(fEntries.end(), next - first, fd);
                    first = next;
                }
            } else {
                throw Exception(QStringLiteral("Unsupported FDSelect format!"));
            }
        },
        kFDSelectOutside);
}

} // namespace vellumite
