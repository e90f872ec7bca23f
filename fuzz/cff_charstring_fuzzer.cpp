// The Type 2 charstring decoder: the input is decoded as a glyph whose local and global
// subroutine 0 are the input itself, so calls nest and recurse. A decoded outline is
// encoded again.
#include "fuzz_input.h"
#include "glyph/outline_elements.h"
#include "tables/cff_font.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TCFFFont font;
    TCFFFontEntry* entry = font.AddEntry();
    for (TCFFStreamIndex* index : {static_cast<TCFFStreamIndex*>(&entry->CharStrings()),
                                   static_cast<TCFFStreamIndex*>(&entry->SubRoutines()),
                                   static_cast<TCFFStreamIndex*>(&font.SubrsGlobal())})
        index->AddItem(aData, static_cast<int64_t>(aSize));
    entry->SubRoutines().CalculateBias(2);
    font.SubrsGlobal().CalculateBias(2);
    TOutlineElements layer(nullptr);
    fuzz::Quietly([&] { entry->GetGlyphOutline(0, [](int32_t aCode) { return aCode; }, layer); });
    fuzz::Quietly([&] {
        TMemoryStream out;
        TCFFCharString(&font, entry, &layer, 500).SaveToStream(out);
    });
    return 0;
}
