// The palette section of a font document in both layouts, the section of its Unicode
// variation sequences and their text file, each read into a small font; what was
// read is written again and read back, and must come back the same.
#include <cstdlib>

#include "font/color_glyphs.h"
#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "foundation/update_scope.h"
#include "fuzz_input.h"
#include "platform/textlines.h"

using namespace vellumite;

namespace {

QByteArray Bytes(TMemoryStream& aStream)
{
    return QByteArray(reinterpret_cast<const char*>(aStream.Memory()), static_cast<qsizetype>(aStream.Size()));
}

void Check(bool aCondition)
{
    if (!aCondition) std::abort();
}

void Palettes(TFontContainer& aFont, TStream& aInput, bool aOlderLayout)
{
    aFont.LoadPalettesFromStream(aInput, aOlderLayout ? 1 : 2);
    TMemoryStream written;
    aFont.SavePalettesToStream(written);
    written.SetPosition(0);
    TPalettesList back;
    back.LoadFromStream(written, kCurrentPaletteSectionVersion);
    TMemoryStream again;
    back.SaveToStream(again);
    Check(Bytes(written) == Bytes(again));
    // The colour operations keep every layer on a colour the palettes have.
    if (aFont.PaletteColorsCount() > 1) {
        aFont.AddColorLayer(0, 1, aFont.PaletteColorsCount() - 1);
        aFont.AddColorLayer(0, 2, 0);
        try {
            aFont.DeletePaletteColor(0);
        } catch (const EArgumentOutOfRangeException&) {
            // a palette without that colour: nothing changed
        }
        const TColorGlyphs& layers = aFont.Items(0)->ColorGlyphs();
        for (int32_t i = 0; i < layers.Count(); ++i) Check(aFont.ValidPaletteId(layers.Items(i)->PaletteEntryIndex()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TFontContainer font;
    const TUpdateScope update(font, false);
    font.ForceDefaultInstance();
    for (const char* name : {"A", "B", "uni4E08.alt", "a b", "q\"x", "\"q"}) font.AddGlyph()->SetName(QString::fromUtf8(name));
    fuzz::Quietly([&] {
        TUniVarSequences& sequences = font.UniVarSequences();
        switch (input.Choice % 4) {
        case 0:
        case 1:
            Palettes(font, in, input.Choice % 4 == 1);
            break;
        case 2: {
            sequences.LoadFromStream(in);
            TMemoryStream written;
            sequences.SaveToStream(written);
            written.SetPosition(0);
            TUniVarSequences back(&font);
            back.LoadFromStream(written);
            Check(back.EqualsBinary(sequences));
            break;
        }
        default: {
            sequences.LoadFromStrings(ReadTextLines(in));
            TUniVarSequences back(&font);
            back.LoadFromStrings(sequences.SaveToStrings());
            Check(back.EqualsBinary(sequences));
            break;
        }
        }
    });
    return 0;
}
