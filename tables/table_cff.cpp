/*
 * Loads CFF data into a fresh TCFFFont and answers glyph count, name and outline queries from its
 * first entry; without one they give 0, an empty name or false. fFirstFont is a borrowed pointer
 * into fCFFFont, so a load changes both together. Saving writes the font through a stream view
 * whose position 0 is the table's start.
 */
#include "tables/table_cff.h"

#include "fontdata/warning_collector.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_owner.h"
#include "glyph/outline_elements.h"

namespace vellumite {

TTableCFF::TTableCFF(const TTag& aTableTag) : TFontTable(aTableTag), fCFFFont(std::make_unique<TCFFFont>())
{
    CheckTableTag(TTag("CFF "), "TTableCFF");
}

TTableCFF::~TTableCFF() = default;

void TTableCFF::LoadFromWindow(TTableWindow& aTable)
{
    // Cleared before its owner is replaced, so that it neither dangles nor points to an old entry
    // if the load below throws.
    fFirstFont = nullptr;
    fCFFFont = std::make_unique<TCFFFont>();
    fCFFFont->SetUnitsPerEm(fUnitsPerEm);
    fCFFFont->LoadFromStream(aTable);
    fFirstFont = fCFFFont->Count() > 0 ? fCFFFont->Entries(0) : nullptr;
}

namespace {

// aStream seen from its position when made: the CFF data's offsets count from its first
// byte, and the data goes straight to the table's place instead of through a copy.
class TStreamFromHere final : public TStream {
public:
    explicit TStreamFromHere(TStream& aStream) : fStream(aStream), fStart(aStream.Position()) {}
    int64_t Read(void* aBuffer, int64_t aCount) override { return fStream.Read(aBuffer, aCount); }
    int64_t Write(const void* aBuffer, int64_t aCount) override { return fStream.Write(aBuffer, aCount); }
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override
    {
        // With fStart 100, seeking to 20 from the beginning goes to 120 and answers 20. Offsets
        // from the current position or the end need no shift, but their result is still made
        // relative.
        return fStream.Seek(aOrigin == soBeginning ? fStart + aOffset : aOffset, aOrigin) - fStart;
    }
    int64_t Size() override { return fStream.Size() - fStart; }
    void SetSize(int64_t aSize) override { fStream.SetSize(fStart + aSize); }

private:
    TStream& fStream;
    const int64_t fStart;
};

} // namespace

void TTableCFF::SaveToStream(TStream& aStream) const
{
    TStreamFromHere data(aStream);
    fCFFFont->SaveToStream(data);
}

int32_t TTableCFF::GetGlyphCount() const
{
    return fFirstFont ? fFirstFont->GlyphCount() : 0;
}

QString TTableCFF::GetGlyphName(int32_t aIndex) const
{
    return fFirstFont ? fFirstFont->CharSet().GetGlyphName(aIndex) : QString();
}

bool TTableCFF::GetGlyphOutlines(int32_t aIndex, const TStandardCodeToGlyphIndex& aStandardCodeToGlyph,
                                 TOutlineElements& aLayer)
{
    if (!fFirstFont) return false;
    // Marks where the caller's own elements end: with 4 on entry and 3 added before a failure,
    // indexes 6, 5 and 4 are deleted and the first four stay.
    const int32_t before = aLayer.Count();
    try {
        fFirstFont->GetGlyphOutline(aIndex, aStandardCodeToGlyph, aLayer);
        return true;
    } catch (const Exception& e) {
        TWarningCollector::AddFmt(QStringLiteral("CFF glyph %d could not be read: %s"), {aIndex, e.Message()});
        while (aLayer.Count() > before) aLayer.Delete(aLayer.Count() - 1);
        return false;
    }
}

} // namespace vellumite

namespace vellumite {

bool TTableCFF::GetGlyphOutlines(int32_t aIndex, const TStandardCodeToGlyphIndex& aStandardCodeToGlyph,
                                 TCustomGlyphLayer& aLayer)
{
    TOutlineBase* outline = aLayer.Outline();
    return outline && GetGlyphOutlines(aIndex, aStandardCodeToGlyph, outline->Elements());
}

} // namespace vellumite
