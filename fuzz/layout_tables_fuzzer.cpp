// GSUB (first byte even) and GPOS (odd) tables read into the layout model of a 600-glyph
// font, with every lookup kind that is registered; the model is then prepared, split and
// written again as GSUB, GPOS and GDEF tables, as an export does. Reading may refuse
// damaged bytes with an error; what it accepted must be writable or refused with an
// error, never crash or hang.
#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/scripts.h"
#include "layoutio/gdef_writer.h"
#include "layoutio/layout_splitter.h"
#include "layoutio/layout_table_reader.h"
#include "layoutio/layout_table_writer.h"
#include "lookups/lookup_classes.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static TFontContainer* font = [] {
        RegisterLookupClasses();
        auto* f = new TFontContainer;
        for (int32_t i = 0; i < 600; ++i) f->AddGlyph();
        return f;
    }();
    const fuzz::TSplitInput input(aData, aSize);
    const QByteArray table(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(input.Size));
    TOpenTypeFeatureSet set(font);
    bool read = false;
    fuzz::Quietly([&] {
        if (input.Choice % 2 == 0)
            TGSUBOpenTypeFeatureSetReader(&set).Load(table);
        else
            TGPOSOpenTypeFeatureSetReader(&set).Load(table);
        read = true;
    });
    if (!read) return 0;
    fuzz::Quietly([&] {
        set.PrepareBeforeSplit();
        TOpenTypeFeatureSplitter splitter(&set);
        splitter.Split();
        TMemoryStream out;
        if (!splitter.GSUBSet().Scripts().IsEmpty()) TOpenTypeFeatureSetWriter(&splitter.GSUBSet()).SaveToStream(out);
        if (!splitter.GPOSSet().Scripts().IsEmpty()) TOpenTypeFeatureSetWriter(&splitter.GPOSSet()).SaveToStream(out);
        TGDEFOpenTypeFeatureSetWriter(&set).SaveToStream(out);
    });
    return 0;
}
