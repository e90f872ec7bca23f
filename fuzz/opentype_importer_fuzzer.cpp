// A whole font file read into a font document: the table directory, every table the
// importer knows, the character map, outlines (TrueType and CFF) and metrics.
#include "font/font_container.h"
#include "fuzz_input.h"
#include "io/opentype_importer.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TPointerStream in(aData, static_cast<int64_t>(aSize));
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    fuzz::Quietly([&] { importer.ImportFromStream(in, false); });
    return 0;
}
