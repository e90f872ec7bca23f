// The character-to-glyph map table ('cmap') and its subtables of every format. The
// first byte chooses the glyph limit (0: none, else 256 times the byte); what is read
// is written and read again.
#include <memory>

#include "fuzz_input.h"
#include "tables/table_cmap.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    fuzz::Quietly([&] {
        TTableCmap cmap;
        cmap.InitializeNumGlyphs(256 * input.Choice);
        TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
        cmap.LoadFromStream(in);
        const QByteArray saved = cmap.SavedBytes();
        cmap.LoadFromBytes(saved);
    });
    return 0;
}
