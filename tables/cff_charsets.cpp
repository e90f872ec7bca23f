#include "tables/cff_charsets.h"

#include "fontdata/stream_helper.h"
#include "tables/cff_font.h"

namespace vellumite {

namespace {

[[noreturn]] void OutsideData(const char* aWhat)
{
    RaiseFontExceptionFmt(QStringLiteral("CFF %s lies outside its data"), {aWhat});
}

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
    auto nameOf = [&](uint32_t v) {
        if (cid) return QStringLiteral("cid%1").arg(v);
        return Parent() ? Parent()->GetStringBySID(static_cast<int32_t>(v)) : QString();
    };
    TStreamHelper helper(aStream);
    fGlyphNames << QStringLiteral(".notdef");
    if (helper.Remaining() < 1) OutsideData("charset");
    const uint8_t format = helper.ReadUInt8();
    if (format == 0) {
        if (glyphCount > 1 && helper.Remaining() < 2LL * (glyphCount - 1)) OutsideData("charset");
        for (int32_t i = 1; i < glyphCount; ++i) fGlyphNames << nameOf(helper.ReadUInt16BE());
    } else if (format == 1 || format == 2) {
        const int64_t rangeSize = format == 1 ? 3 : 4;
        while (Count() < glyphCount) {
            if (helper.Remaining() < rangeSize) OutsideData("charset");
            const uint32_t first = helper.ReadUInt16BE();
            const uint32_t nLeft = format == 1 ? helper.ReadUInt8() : helper.ReadUInt16BE();
            for (uint32_t k = 0; k <= nLeft && Count() < glyphCount; ++k) fGlyphNames << nameOf(first + k);
        }
    }
}

void TCFFCharset::SaveToStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    helper.WriteUInt8(0);
    for (int32_t i = 1; i < Count(); ++i) helper.WriteUInt16BE(static_cast<uint32_t>(Parent()->SetStringBySID(fGlyphNames[i])));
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
    TStreamHelper helper(aStream);
    if (helper.Remaining() < 1) OutsideData("FDSelect");
    const uint8_t format = helper.ReadUInt8();
    if (format == 0) {
        if (helper.Remaining() < glyphCount) OutsideData("FDSelect");
        fEntries.reserve(static_cast<size_t>(glyphCount));
        for (int32_t i = 0; i < glyphCount; ++i) fEntries.push_back(helper.ReadUInt8());
    } else if (format == 3) {
        if (helper.Remaining() < 4) OutsideData("FDSelect");
        const int64_t nRanges = helper.ReadUInt16BE();
        if (helper.Remaining() < nRanges * 3 + 2) OutsideData("FDSelect");
        uint32_t first = helper.ReadUInt16BE();
        for (int64_t r = 0; r < nRanges; ++r) {
            const uint8_t fd = helper.ReadUInt8();
            const uint32_t next = helper.ReadUInt16BE();
            // Glyph indexes are 16-bit: ranges that go back and forth cannot describe more.
            if (next > first && fEntries.size() + (next - first) > 65536) OutsideData("FDSelect");
            if (next > first) fEntries.insert(fEntries.end(), next - first, fd);
            first = next;
        }
    } else {
        throw Exception(QStringLiteral("Unsupported FDSelect format!"));
    }
}

} // namespace vellumite
