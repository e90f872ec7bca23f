// The records of a glyph's layers: the project record of a layer stack (versions 5,
// 9 and 10), the undo record of master layers, the mask record, and the exchange
// records of a layer and of a stack with every choice of what to paste; whatever was
// read is written again and read back.
#include "fuzz_input.h"
#include "glyph/layer_stack.h"

// The small font of the layer tests: two masters on one axis, glyphs with stacks.
#include "../tests/glyph/layer_stack_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TLayerTestFont font(true);
    TLayerTestGlyph* glyph = font.Add(QStringLiteral("a"));
    TGlyphLayers& stack = glyph->Layers();
    fuzz::Quietly([&] {
        const uint8_t flags = static_cast<uint8_t>(input.Choice >> 3);
        const TGlyphPropertyFlags glyphFlags = TGlyphPropertyFlags::FromRaw(static_cast<uint16_t>(
            (flags & 1 ? TGlyphPropertyFlags::Bit(gpOutline) : 0) |
            (flags & 2 ? TGlyphPropertyFlags::Bit(gpOutlineDecomposed) : 0) |
            (flags & 4 ? TGlyphPropertyFlags::Bit(gpMask) : 0) |
            (flags & 8 ? TGlyphPropertyFlags::Bit(gpNoteTagExport) : 0) |
            (flags & 16 ? TGlyphPropertyFlags::Bit(gpMetrics) | TGlyphPropertyFlags::Bit(gpExpressions) : 0)));
        const TMetricsPropertyFlags metricsFlags = TMetricsPropertyFlags::FromRaw(0x7F);
        switch (input.Choice & 7) {
        case 0: stack.LoadGlyphFromStreamZX14(in, 10); break;
        case 1: stack.LoadGlyphFromStreamZX14(in, 9); break;
        case 2: stack.LoadGlyphFromStreamZX14(in, 5); break;
        case 3:
            stack.AddMaster(font.Master(0));
            stack.LoadFromUndoStreamMasters(in);
            break;
        case 4: stack.AddMaster(font.Master(1))->LoadMaskFromStream(in); break;
        case 5:
            stack.AddMaster(font.Master(0))->LoadFromUniversalStream(in, flags & 32, 1, glyphFlags, metricsFlags);
            break;
        default:
            stack.AddMaster(font.Master(2));
            stack.LoadFromUniversalStream(in, flags & 32, (input.Choice & 1) ? 1 : 0.5, glyphFlags, metricsFlags);
            break;
        }
        TMemoryStream zx14;
        stack.SaveToStreamZX14(zx14);
        TMemoryStream universal;
        stack.SaveToUniversalStream(universal);
        (void)stack.CompatibleLayers();
        (void)stack.DefaultMaster();
        zx14.SetPosition(0);
        TLayerTestGlyph* again = font.Add(QStringLiteral("b"));
        again->Layers().LoadGlyphFromStreamZX14(zx14, 10);
        universal.SetPosition(0);
        again->Layers().LoadFromUniversalStream(universal, true, 1, glyphFlags, metricsFlags);
    });
    return 0;
}
