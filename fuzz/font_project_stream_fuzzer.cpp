// A font document's whole project stream (header, design space, metrics, palettes, tags,
// glyph table, characters, layout model, variation sequences, carried tables, variable
// fonts) read into a new document with the real lookup classes; what was read is
// written again and read back.
#include <cstdint>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "lookups/lookup_classes.h"

using namespace vellumite;

namespace {

void Read(TStream& aIn)
{
    TFontContainer font;
    font.LoadFromProjectStreamEx(aIn);
    TMemoryStream out;
    font.SaveToProjectStreamEx(out);
    out.SetPosition(0);
    TFontContainer again;
    again.LoadFromProjectStreamEx(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool registered = [] {
        RegisterLookupClasses();
        return true;
    }();
    (void)registered;
    TPointerStream in(aData, static_cast<int64_t>(aSize));
    fuzz::Quietly([&] { Read(in); });
    return 0;
}
