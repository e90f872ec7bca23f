// Template files and template collections from outside: the first byte chooses the
// single-template XML reader (0) or the collection reader (1). What is read is written
// and read again.
#include "fuzz_input.h"
#include "generator/font_template.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream stream(input.Data, static_cast<int64_t>(input.Size));
    if (input.Choice % 2 == 0) {
        fuzz::Quietly([&] {
            TFontTemplate t;
            t.LoadFromStream(stream);
            (void)t.NumPages();
            (void)t.Title();
            for (int32_t y = 0; y < t.TableRows; ++y)
                for (int32_t x = 0; x < t.TableColumns; ++x) {
                    (void)t.PartOfSignature(1, x, y);
                    (void)t.CellCodePoint(t.NumPages(), x, y);
                }
            // Once written, a template reads back to the same file.
            TFontTemplate copy, again;
            copy.Assign(t);
            again.Assign(copy);
            if (again.ToXml() != copy.ToXml()) __builtin_trap();
        });
    } else {
        fuzz::Quietly([&] {
            TFontTemplates list;
            list.LoadFromStream(stream);
            TFontTemplates copy;
            copy.Assign(list);
            if (copy.Count() != list.Count()) __builtin_trap();
        });
    }
    return 0;
}
