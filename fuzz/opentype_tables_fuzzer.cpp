// The readers of the OpenType table classes: head, hhea, hmtx, vhea, vmtx, loca,
// maxp, OS/2, post, gasp, meta, DSIG and TSIV. The first byte picks the table; for the
// tables sized from other tables, the next four bytes give the glyph count and the
// long-metric count (or the loca format). Each table read is written and read again.
#include <memory>

#include "fuzz_input.h"
#include "tables/table_factory.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"

using namespace vellumite;

namespace {

const char* const kTableTags[] = {"head", "hhea", "hmtx", "vhea", "vmtx", "loca", "maxp",
                             "OS/2", "post", "gasp", "meta", "DSIG", "TSIV"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    const char* tag = kTableTags[input.Choice % (sizeof kTableTags / sizeof kTableTags[0])];
    uint16_t numGlyphs = 0, second = 0;
    if (input.Size >= 4) {
        numGlyphs = static_cast<uint16_t>((input.Data[0] << 8) | input.Data[1]);
        second = static_cast<uint16_t>((input.Data[2] << 8) | input.Data[3]);
    }
    const bool sized = tag[1] == 'm' || tag[0] == 'l';  // hmtx, vmtx, loca
    const uint8_t* bytes = sized && input.Size >= 4 ? input.Data + 4 : input.Data;
    const size_t size = sized && input.Size >= 4 ? input.Size - 4 : input.Size;
    fuzz::Quietly([&] {
        std::unique_ptr<TFontTable> table = CreateFontTable(TTag(tag));
        if (auto* hmtx = dynamic_cast<TTableHmtx*>(table.get())) {
            hmtx->InitializeNumGlyphs(numGlyphs);
            hmtx->SetnumberOfHMetrics(second);
        } else if (auto* vmtx = dynamic_cast<TTableVmtx*>(table.get())) {
            vmtx->InitializeNumGlyphs(numGlyphs);
            vmtx->SetNumOfLongVerMetrics(second);
        } else if (auto* loca = dynamic_cast<TTableLoca*>(table.get())) {
            loca->NumGlyphs = numGlyphs;
            loca->indexToLocFormat = static_cast<int16_t>(second);
        }
        TPointerStream in(bytes, static_cast<int64_t>(size));
        table->LoadFromStream(in);
        const QByteArray saved = table->SavedBytes();
        table->LoadFromBytes(saved);
    });
    return 0;
}
