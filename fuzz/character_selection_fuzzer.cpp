// Character selections typed by the user ("$41-$5A, $3F, 65"): parsed, written back
// and parsed again.
#include <QString>

#include "fontdata/character_selection.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    fuzz::Quietly([&] {
        TCharacterSelection selection;
        if (selection.ParseCharacters(text).isEmpty()) {
            const QString written = selection.ToStringEx();
            TCharacterSelection again;
            if (!again.ParseCharacters(written).isEmpty() || !again.Matches(selection))
                __builtin_trap();  // what we write must read back the same
        }
        selection.SortAndRemoveDuplicates();
        TCharacterSelection chars;
        chars.AssignStringEx(text);
    });
    return 0;
}
