// The data files the program carries and a user's data folder may replace: Blocks.txt,
// UnicodeData.txt, Scripts.txt, BidiMirroring.txt, ArabicShaping.txt, the vendor list,
// the glyph lists and the code-page tables.
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/code_page_ranges.h"
#include "fontdata/font_vendors.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "fuzz_input.h"

using namespace vellumite;

// The choice value picks one of nine loaders and the remaining data plays the file it reads.
// Changing the divisor or renumbering the cases gives stored inputs another meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    fuzz::Quietly([&] {
        switch (input.Choice % 9) {
        case 0: {
            TUnicodeBlocks blocks;
            blocks.LoadFromStream(in);
            TUnicodeNames names;
            // No names have been loaded here, so the sizes are worked out for arbitrary blocks
            // against a fresh name list; case 1 does the reverse.
            blocks.CalculateBlockSizes(names);
            TUnicodeBlocks extended;
            extended.Extend(blocks);
            // The lookup runs over whatever ranges the input produced. Its result is dropped,
            // since only the run itself matters.
            extended.GetUnicodeBlock(0x41);
            break;
        }
        case 1: {
            TUnicodeNames names;
            names.LoadFromStream(in);
            TUnicodeBlocks blocks;
            // The two ranges join at 0080 and reach 10FFFF, so each valid code point the input
            // names falls into a block.
            TPointerStream blocksFile("0000..007F; Basic Latin\n0080..10FFFF; Rest\n", 42);
            blocks.LoadFromStream(blocksFile);
            blocks.CalculateBlockSizes(names);
            names.GetCharacterDescription(0x41, false);
            break;
        }
        case 2: {
            TUnicodeScripts scripts;
            scripts.LoadFromStream(in);
            scripts.GetScript(0x41);
            break;
        }
        case 3: {
            TUnicodeOMPL mirroring;
            mirroring.LoadFromStream(in);
            break;
        }
        case 4: {
            TUnicodeArabicShapingEntries joining;
            joining.LoadFromStream(in);
            break;
        }
        case 5: {
            TFontVendors vendors;
            vendors.LoadFromStream(in);
            break;
        }
        case 6: {
            TGlyphNames names;
            names.LoadFromStream(in);
            // Asks for a name in the "uni" plus four hexadecimal digits form, after the input has
            // filled the list.
            names.GetUnicodeValue(QStringLiteral("uni0041"));
            break;
        }
        case 7: {
            TLegacyGlyphNameList names;
            names.LoadFromStream(in);
            break;
        }
        // Only the remainder 8 arrives here, so a new case needs a larger divisor too.
        default: {
            TCodePageList codePage;
            codePage.LoadFromStream(in);
            break;
        }
        }
    });
    return 0;
}
