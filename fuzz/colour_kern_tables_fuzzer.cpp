// The colour tables ('COLR', 'CPAL', 'SVG ') and the kerning table ('kern'). The first
// byte picks the table; what is read is written and read again.
#include <memory>

#include "fuzz_input.h"
#include "tables/table_factory.h"

using namespace vellumite;

namespace {

const char* const kColourKernTags[] = {"COLR", "CPAL", "SVG ", "kern"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    const char* tag = kColourKernTags[input.Choice % (sizeof kColourKernTags / sizeof kColourKernTags[0])];
    fuzz::Quietly([&] {
        std::unique_ptr<TFontTable> table = CreateFontTable(TTag(tag));
        TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
        table->LoadFromStream(in);
        const QByteArray saved = table->SavedBytes();
        table->LoadFromBytes(saved);
    });
    return 0;
}
