// The metrics records of a glyph layer: the project record of both generations and
// the glyph exchange record with every choice of metrics, written again.
#include "fuzz_input.h"
#include "glyph/glyph_metrics.h"

using namespace vellumite;

namespace {

// A layer whose outline is a fixed box that moves when asked.
class TFuzzLayer : public TCustomMetricsLayer {
public:
    TOutlineMetrics& Metrics() override { return fMetrics; }
    TDoubleRect BoundingBox() override { return fBox; }
    TDoubleRect BoundingBoxInk() override { return fBox; }
    TDoubleRect BoundingBoxRevSlanted() override { return fBox; }
    // Both edges on an axis shift by the same amount, so width and height stay as they are: a move
    // of 10 across turns 50..250 into 60..260. The three bounding boxes all return this one box,
    // so they move together.
    void MoveOutline(double aDiffX, double aDiffY) override {
        fBox.Left += aDiffX;
        fBox.Right += aDiffX;
        fBox.Top += aDiffY;
        fBox.Bottom += aDiffY;
    }
    void MarkOutlineChanged() override {}
    TBaseLayer* BaseLayer() const override { return nullptr; }
    TOutlineElements* Elements() override { return nullptr; }
    TDoubleRect GetSkewedBoundingBox(int32_t, double) override { return fBox; }
    TCustomMetricsGlyph* MetricsGlyph() const override { return nullptr; }

    TDoubleRect fBox{50, -10, 250, 700};
    // Declared after the box, so the box already has its values when the metrics are built with a
    // pointer to this layer.
    TOutlineMetrics fMetrics{this};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    // An exception while reading leaves the lambda at once, so the writing and reading back below
    // run only for a record that was read to its end.
    fuzz::Quietly([&] {
        TFuzzLayer layer;
        TOutlineMetrics& m = layer.Metrics();
        m.InitAW(600);
        m.InitVerticalMetricsOffset(800, 1000);
        switch (input.Choice % 3) {
        case 0:
        case 1:
            m.LoadFromStreamZX14(in, input.Choice % 3 == 0 ? 6 : 5);
            break;
        default: {
            // The bits above the lowest two pick scale and flags. Choice 47 leaves 2 modulo 3 and
            // gives flags 11: scale 1 + 3 * 0.5 = 2.5, expressions without metrics, and swapped
            // halves of 0xB0.
            const uint8_t flags = static_cast<uint8_t>(input.Choice >> 2);
            m.LoadFromUniversalStream(in, 1 + (flags & 3) * 0.5,
                                      TGlyphPropertyFlags::FromRaw(static_cast<uint16_t>(
                                          (flags & 4 ? TGlyphPropertyFlags::Bit(gpMetrics) : 0) |
                                          (flags & 8 ? TGlyphPropertyFlags::Bit(gpExpressions) : 0))),
                                      TMetricsPropertyFlags::FromRaw(static_cast<uint8_t>(flags >> 4 | flags << 4)));
            break;
        }
        }
        TMemoryStream out;
        m.SaveToStreamZX14(out);
        m.SaveToUniversalStream(out);
        (void)m.IntValueLSB();
        (void)m.IntValueHmxtBSB();
        (void)m.UseBaseRight();
        // The project record was written first, so position 0 is its start; the exchange record
        // stays unread behind it.
        out.SetPosition(0);
        TFuzzLayer again;
        // The version is 6 here even when the input was read as 5, because the bytes now come from
        // the writer.
        again.Metrics().LoadFromStreamZX14(out, 6);
    });
    return 0;
}
