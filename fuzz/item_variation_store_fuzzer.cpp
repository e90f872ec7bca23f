// The item variation store and the packed numbers of glyph variation data. The first
// byte picks the reader: 0 a whole store (the next byte gives the axis count), 1 one
// ItemVariationData, 2 packed point numbers, 3 packed deltas (the next byte gives the
// point count). What is read is evaluated and written again.
#include "fuzz_input.h"
#include "variations/byte_cursor.h"
#include "variations/item_variation_store.h"
#include "variations/packed_deltas.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    const uint8_t arg = input.Size > 0 ? input.Data[0] : 0;
    const uint8_t* rest = input.Size > 0 ? input.Data + 1 : input.Data;
    const size_t restSize = input.Size > 0 ? input.Size - 1 : 0;
    fuzz::Quietly([&] {
        switch (input.Choice % 4) {
        case 0: {
            const int32_t axes = arg % 5;
            TPointerStream in(rest, static_cast<int64_t>(restSize));
            TItemVariationStore store;
            store.LoadFromStream(in, axes);
            TVarTuple location;
            for (int32_t a = 0; a < axes; ++a)
                location.Add(a % 2 ? -0.5 : 0.75);
            for (int32_t o = 0; o < store.ItemVariationDataSubtables().Count() && o < 64; ++o)
                for (int32_t i = 0; i < store.ItemVariationDataSubtables()[o]->DeltaSets.Count() && i < 64; ++i)
                    store.GetDelta(location, o, i);
            TMemoryStream out;
            store.SaveToStream(out, nullptr);
            break;
        }
        case 1: {
            TByteCursor c(input.Data, input.Data + input.Size);
            TItemVariationDataSubtable subtable;
            subtable.Load(c);
            subtable.Optimize();
            std::vector<uint8_t> bytes;
            subtable.Encode(bytes);
            break;
        }
        case 2: {
            TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
            TPackedPointNumbers points;
            points.LoadFromFontStream(in);
            std::vector<uint8_t> bytes;
            points.Encode(bytes);
            break;
        }
        default: {
            TPointerStream in(rest, static_cast<int64_t>(restSize));
            TPackedDeltas deltas;
            deltas.LoadFromStream(in, arg);
            std::vector<uint8_t> bytes;
            deltas.Encode(bytes);
            break;
        }
        }
    });
    return 0;
}
