// The 'CFF ' table reader: the font read, every glyph decoded, the names asked for,
// and the font written again and read back.
#include "fuzz_input.h"
#include "glyph/outline_elements.h"
#include "tables/table_cff.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::Quietly([&] {
        TTableCFF table;
        table.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
        const int32_t count = table.GetGlyphCount();
        for (int32_t i = 0; i < count && i < 2000; ++i) {
            TOutlineElements layer(nullptr);
            table.GetGlyphOutlines(i, [](int32_t aCode) { return aCode % 4; }, layer);
            table.GetGlyphName(i);
        }
        fuzz::Quietly([&] {
            const QByteArray written = table.SavedBytes();
            TTableCFF again;
            again.LoadFromBytes(written);
        });
    });
    return 0;
}
