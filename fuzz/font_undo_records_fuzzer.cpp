// The undo records of a font document: the removed mappings and the removed Unicode
// variation sequences, read into a small font; what was read is written again (as
// undo records of every glyph) and read back into the same font.
#include "font/font_container.h"
#include "foundation/update_scope.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TFontContainer font;
    const TUpdateScope update(font, false);
    font.ForceDefaultInstance();
    for (int i = 0; i < 4; ++i) font.AddGlyph();
    fuzz::Quietly([&] {
        if (input.Choice & 1)
            font.LoadUVSUndo(in);
        else
            font.LoadChararactersUndo(in);
        (void)font.Characters().RemoveDuplicates();
        for (TGlyphContainer* g : font) g->MarkForDeletion();
        TMemoryStream mappings;
        TMemoryStream sequences;
        font.SaveCharactersMarkedForDeletion(mappings);
        font.SaveUVSMarkedForDeletion(sequences);
        font.DataForUndoStored();
        mappings.SetPosition(0);
        sequences.SetPosition(0);
        font.LoadChararactersUndo(mappings);
        font.LoadUVSUndo(sequences);
    });
    return 0;
}
