// Kerning class files read into the classes of a small font, leniently or strictly
// (the first byte chooses); every class kept must be one the reader's rules allow.
#include <cstdlib>

#include "font/font_container.h"
#include "font/kerning_classes.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

TFontContainer& Font()
{
    static TFontContainer* font = [] {
        auto* f = new TFontContainer();
        f->Init(false, 0);
        for (int32_t cp = 0x41; cp <= 0x5A; ++cp) f->AddCharacterEx(cp);
        for (const int32_t cp : {0x2018, 0x201C, 0xE9}) f->AddCharacterEx(cp);
        return f;
    }();
    return *font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(input.Size)));
    TFontKerningClasses classes(&Font());
    classes.SetStrict(input.Choice & 1);
    fuzz::Quietly([&] { classes.LoadFromStream(stream); });
    for (int32_t i = 0; i < classes.Count(); ++i) {
        const TFontKerningClass* c = classes.Items(i);
        for (int32_t j = 0; j < c->SubClasses().Count(); ++j)
            if (c->SubClasses().Items(j) == c) __builtin_trap();  // never its own sub-class
        if (c->Glyphs().Count() == 1 && c->SubClasses().Count() == 0) __builtin_trap();
    }
    return 0;
}
