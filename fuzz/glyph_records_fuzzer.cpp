// The records of one glyph of a font document: the project stream's glyph record of
// every version that changes its reading, the glyph data record with every choice of
// sections and code point handling, the universal instance record, and the older
// generation's properties and outline records; whatever was read is written again and
// read back.
#include "fuzz_input.h"
#include "font/glyph_container.h"

// The small font document of the glyph tests: two masters, real glyphs, a code point map.
#include "../tests/font/glyph_document_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TGlyphTestDocument font;
    font.fPalettes = {{0xFF000000, 0x80FF0000}};
    TRecordingAnchors anchors;
    font.fAnchorStore = &anchors;
    font.Add(QStringLiteral("zero"), {0x30});
    font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* glyph = font.Add(QStringLiteral("glyph"));
    fuzz::Quietly([&] {
        const uint8_t high = static_cast<uint8_t>(input.Choice >> 3);
        switch (input.Choice & 7) {
        case 0: glyph->LoadGlyphFromStreamZX14(in, 10); break;
        case 1: glyph->LoadGlyphFromStreamZX14(in, 7 + (high & 1)); break;
        case 2: glyph->LoadGlyphFromStreamZX14(in, 5); break;
        case 3: {
            TGlyphPropertyFlags flags = TGlyphPropertyFlags::FromRaw(0xFFFF);
            if (high & 1) flags.Exclude(gpfName);
            if (high & 2) flags.Exclude(gpOutlineColor);
            glyph->LoadGlyphDataFromStream(in, flags, {}, static_cast<TCharacterPropertyFlag>((high >> 2) & 3));
            break;
        }
        case 4:
            glyph->LoadInstanceFromUniversalStream(in, font.Master(high & 1), true, (high & 2) ? 0.5 : 1.0,
                                                   TGlyphPropertyFlags::FromRaw(0xFFFF),
                                                   TMetricsPropertyFlags::FromRaw(0x7F));
            break;
        case 5: glyph->LoadPropertiesFromStreamZX13(in, 1 + (high % 6)); break;
        case 6: glyph->LoadGlyphOutlineFromProjectStreamZX13(in, high & 1 ? 1 : 2); break;
        default:
            glyph->LoadColorDataFromStreamCB(in);
            glyph->ColorSVGDocumentFromStreamEx(in);
            break;
        }
        (void)glyph->ReleaseName();
        TMemoryStream record;
        glyph->SaveGlyphToStreamZX14(record);
        TMemoryStream data;
        glyph->SaveGlyphDataToStream(data);
        TMemoryStream instance;
        glyph->SaveInstanceToUniversalStream(instance, font.Master(0));
        TGlyphContainer* again = font.Add(QStringLiteral("again"));
        record.SetPosition(0);
        again->LoadGlyphFromStreamZX14(record, 10);
        data.SetPosition(0);
        again->LoadGlyphDataFromStream(data, TGlyphPropertyFlags::FromRaw(0xFFFF), {}, cpfAdd);
        instance.SetPosition(0);
        again->LoadInstanceFromUniversalStream(instance, font.Master(1), true, 1.0,
                                               TGlyphPropertyFlags::FromRaw(0xFFFF),
                                               TMetricsPropertyFlags::FromRaw(0x7F));
    });
    return 0;
}
