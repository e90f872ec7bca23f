// The glyph-name stream of a font document, read into a small font; the names read
// are then found, made unique and valid, and written and read back.
#include "font/font_container.h"
#include "font/glyph_naming.h"
#include "foundation/update_scope.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TPointerStream in(aData, static_cast<int64_t>(aSize));
    TFontContainer font;
    const TUpdateScope update(font, false);
    font.ForceDefaultInstance();
    for (int i = 0; i < 8; ++i) font.AddGlyph();
    font.AddCharacter(0x41, 3);
    TFontGlyphNames& names = font.GlyphNames();
    fuzz::Quietly([&] { names.LoadGlyphNamesFromStream(in); });
    fuzz::Quietly([&] {
        for (TGlyphContainer* g : font) {
            (void)names.GlyphIndexByName(g->Name());
            (void)names.GetGlyphNameInfo(g->Name());
            (void)names.ForceUniqueGlyphName(g, g->Name());
        }
        TMemoryStream out;
        names.SaveGlyphNamesToStream(out);
        out.SetPosition(0);
        names.LoadGlyphNamesFromStream(out);
        names.ForceValidNames();
        names.ForceValidPostScriptNames(true);
    });
    return 0;
}
