// A font file read into a font document and written again: whatever the importer makes of
// damaged bytes, the exporter's preparation, table building and writing must cope.
#include "font/font_container.h"
#include "fuzz_input.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TPointerStream in(aData, static_cast<int64_t>(aSize));
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    bool imported = false;
    fuzz::Quietly([&] {
        importer.ImportFromStream(in, false);
        imported = true;
    });
    if (!imported || font.Count() > 4096) return 0;
    TCustomTTFExportOptions options;
    options.ExportAsCFF = importer.FontWasCFF();
    options.IncludeGlyphNames = gnsProduction;
    TOpenTypeExporter exporter(&font, &options, font.FontMasters()->DefaultMaster());
    TMemoryStream out;
    fuzz::Quietly([&] { exporter.ExportToStream(out); });
    return 0;
}
