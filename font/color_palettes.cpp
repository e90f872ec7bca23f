/*
 * Holds a font's colour palettes in memory and moves them to and from streams. Loading understands
 * two layouts, chosen by the caller's version number, while saving writes only the current one, so
 * saved data must be loaded with a current version. Both loaders check sizes against the bytes
 * left and read into temporaries, replacing the existing contents only once everything has been
 * read. Colour lookup treats the foreground entry as a special index outside the stored colours.
 */
#include "font/color_palettes.h"

#include <vector>

#include "foundation/colors.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "platform/exception.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// Bytes a palette needs besides its colours: count, foreground and background.
int64_t PaletteHeaderSize(int32_t aVersion) { return aVersion >= kCurrentPaletteSectionVersion ? 12 : 10; }

// A window-system colour of an old section as an opaque alpha colour.
TAlphaColor AlphaColorOfWindowsColor(uint32_t aValue) { return ColorToAlphaColor(static_cast<TColor>(aValue)); }

} // namespace

// --- palette -----------------------------------------------------------------------

void TFontPalette::Assign(const TFontPalette& aSource)
{
    // Clear would otherwise empty the source before its colours are copied.
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) AddColor(aSource[i]->Color());
    fForegroundColor = aSource.fForegroundColor;
    fBackgroundColor = aSource.fBackgroundColor;
}

int32_t TFontPalette::FindClosestColor(TAlphaColor aColor) const
{
    // An empty palette also gives 0, so the result is a usable index only when there are colours.
    int32_t result = 0;
    int64_t best = 3 * 65536;  // more than any real distance
    for (int32_t i = 0; i < Count(); ++i) {
        const TAlphaColor c = Items(i)->Color();
        int64_t distance = 0;
        // Sums the squared differences of the three low bytes and ignores alpha: 0xFF102030
        // against 0xFF112233 gives 9 + 4 + 1 = 14.
        for (int shift = 0; shift <= 16; shift += 8) {
            const int64_t d = static_cast<int64_t>((c >> shift) & 0xFF) - static_cast<int64_t>((aColor >> shift) & 0xFF);
            distance += d * d;
        }
        // The strict comparison keeps the lowest index among equally close colours.
        if (distance < best) {
            best = distance;
            result = i;
        }
    }
    return result;
}

bool TFontPalette::ValidColorIndex(int32_t aIndex) const
{
    // The foreground entry is valid even in a palette without colours.
    return (aIndex >= 0 && aIndex < Count()) || aIndex == kForegroundPaletteEntry;
}

TAlphaColor TFontPalette::GetColor(int32_t aIndex) const
{
    // Must come before the range check, which accepts this entry too and would let it through to
    // Items as a position.
    if (aIndex == kForegroundPaletteEntry) return fForegroundColor;
    if (!ValidColorIndex(aIndex)) return 0xFF000000;
    return Items(aIndex)->Color();
}

void TFontPalette::LoadFromStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper helper(aStream);
    const bool current = aVersion >= kCurrentPaletteSectionVersion;
    if (helper.Remaining() < PaletteHeaderSize(aVersion)) RaiseStreamReadError();
    const int32_t count = current ? helper.ReadInteger() : TStreamRecord(aStream, 2).Cursor().U16();
    // After the count come two 4-byte colours and then 4 bytes per entry, so a count of 3 needs 20
    // bytes. Checking in 64 bits before the vector is sized keeps a damaged count from overflowing
    // or forcing a huge allocation.
    if (count < 0 || 8 + static_cast<int64_t>(count) * 4 > helper.Remaining()) RaiseStreamReadError();
    TAlphaColor foreground, background;
    if (current) {
        foreground = helper.ReadCardinal();
        background = helper.ReadCardinal();
    } else {
        TStreamRecord in(aStream, 8);
        foreground = AlphaColorOfWindowsColor(in.Cursor().U32());
        background = AlphaColorOfWindowsColor(in.Cursor().U32());
    }
    std::vector<TAlphaColor> colors(static_cast<size_t>(count));
    if (current) {
        for (TAlphaColor& c : colors) c = helper.ReadCardinal();
    } else {
        TStreamRecord in(aStream, int64_t{count} * 4);
        for (TAlphaColor& c : colors) c = in.Cursor().U32();
    }
    // Nothing of the old palette is touched until here, so a read error above leaves it whole.
    Clear();
    fForegroundColor = foreground;
    fBackgroundColor = background;
    for (TAlphaColor c : colors) AddColor(c);
}

void TFontPalette::SaveToStream(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    // The current layout takes 12 bytes plus 4 per colour, 24 for three colours.
    helper.WriteInteger(Count());
    helper.WriteCardinal(fForegroundColor);
    helper.WriteCardinal(fBackgroundColor);
    for (int32_t i = 0; i < Count(); ++i) helper.WriteCardinal(Items(i)->Color());
}

// --- list of palettes ----------------------------------------------------------------

void TPalettesList::Assign(const TPalettesList& aSource)
{
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) AddPalette()->Assign(*aSource[i]);
}

bool TPalettesList::ValidEntryIndex(int32_t aIndex) const
{
    // Only the first palette is consulted, so its size decides for the whole list; with no
    // palettes even the foreground entry is invalid.
    return Count() > 0 && Items(0)->ValidColorIndex(aIndex);
}

void TPalettesList::LoadFromStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper helper(aStream);
    if (helper.Remaining() < 2) RaiseStreamReadError();
    const int32_t count = TStreamRecord(aStream, 2).Cursor().U16();
    // Tests the least a list of this length can take, its palette headers alone: three current
    // palettes need 36 bytes. Each palette then checks its own colours.
    if (static_cast<int64_t>(count) * PaletteHeaderSize(aVersion) > helper.Remaining()) RaiseStreamReadError();
    TPalettesList read;
    for (int32_t i = 0; i < count; ++i) read.AddPalette()->LoadFromStream(aStream, aVersion);
    Clear();
    // Taking the first remaining palette each time keeps the stream's order.
    for (int32_t i = 0; i < count; ++i) Add(read.Extract(0));
}

void TPalettesList::SaveToStream(TStream& aStream) const
{
    // The count is stored in 16 bits; testing it first means nothing has been written when this
    // throws.
    if (Count() > 0xFFFF)
        throw EWriteError(QStringLiteral("A font holds at most 65535 palettes"));
    TStreamByteWriter(aStream).U16(Count(), "palette count");
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SaveToStream(aStream);
}

} // namespace vellumite
