// An sfnt file read as raw tables, put in each of its three orders, written again and
// read back: the tables written must read back byte for byte.
#include <cstdlib>

#include "fuzz_input.h"
#include "io/simple_sfnt_container.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TPointerStream in(aData, static_cast<int64_t>(aSize));
    TSimpleTrueTypeFont font;
    bool loaded = false;
    fuzz::Quietly([&] { loaded = font.LoadFromStream(in); });
    if (!loaded) return 0;
    TTrueTypeTableInfoList& tables = font.Tables();
    tables.SortByOffset();
    tables.SortByWOFF2Order();
    (void)tables.GetTableByTag("head");
    tables.SortByIndex();

    TMemoryStream out;
    font.SaveToStream(out);
    out.SetPosition(0);
    TSimpleTrueTypeFont back;
    back.LoadFromStream(out);
    if (back.Tables().Count() != tables.Count()) std::abort();
    for (int32_t i = 0; i < tables.Count(); ++i)
        if (back.Tables()[i]->Stream().Bytes() != tables[i]->Stream().Bytes()) std::abort();
    return 0;
}
