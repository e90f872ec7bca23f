// The 'name' table reader: a table read in full or light, then written again.
#include "fontdata/table_name.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::Quietly([&] {
        TPointerStream in(aData, static_cast<int64_t>(aSize));
        TTableName table;
        table.LoadFromStream(in);
        TMemoryStream out;
        fuzz::Quietly([&] { table.SaveToStream(out); });
        table.GetBestNameString(false, 1);
        TPointerStream again(aData, static_cast<int64_t>(aSize));
        TTableName light;
        light.LoadFromStreamLight(again);
    });
    return 0;
}
