// The font-wide records of a project stream: global metrics of every stream
// generation, name sets and loose name records, the naming record, the integer and
// coordinate lists and the tag settings.
#include "fontdata/font_global_metrics.h"
#include "fontdata/font_naming.h"
#include "fontdata/integer_list.h"
#include "fontdata/name_sets.h"
#include "fontdata/named_instance.h"
#include "fontdata/tag_settings.h"
#include "fuzz_input.h"

using namespace vellumite;

// The selector byte modulo 12 picks one kind of record, which is read from the remaining bytes
// into a fresh object and, for most kinds, written to a scratch stream. That stream is not read
// back and nothing is compared, so the run exercises the readers and writers without checking a
// round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    const int kind = input.Choice % 12;
    fuzz::Quietly([&] {
        TMemoryStream out;
        switch (kind) {
        case 0: {
            // The stream generations that change the record: up to 14, then later ones.
            TGlobalMetrics metrics;
            // An even high nibble gives 1 to 15 and an odd one 15 to 29: selector 36 (0x24) passes
            // 2 + 1 = 3, selector 24 (0x18) passes 1 + 14 = 15.
            metrics.LoadFromStream(in, (input.Choice >> 4) + (input.Choice & 0x10 ? 14 : 1));
            metrics.SaveToStream(out);
            break;
        }
        case 1:
        case 2: {
            TSingleNameList names;
            names.LoadFromStream(in, kind == 2);
            // Written before the sort, so the writer sees the names in the order the reader left
            // them.
            names.SaveToStream(out);
            names.SortByLanguage();
            break;
        }
        case 3: {
            TNameInfoList names;
            names.LoadFromStream(in);
            names.SaveToStream(out);
            break;
        }
        case 4: {
            TFontNaming naming;
            TGlobalMetrics metrics;
            TVarInstance instance;
            naming.LoadFromStream(in, metrics, instance);
            break;
        }
        case 5:
        case 6: {
            TIntegerList list;
            if (kind == 5)
                list.LoadFromStream(in);
            else
                list.LoadFromStreamZX13(in);
            list.SaveToStream(out);
            break;
        }
        case 7: {
            TVarTuple tuple;
            // The high nibble supplies a second argument from 0 to 15; selector 43 (0x2B) is kind
            // 7 and passes 2.
            tuple.LoadFromStream(in, input.Choice >> 4);
            tuple.SaveToStream(out);
            break;
        }
        case 8:
        case 9: {
            TVarTuple tuple;
            if (kind == 8)
                tuple.LoadFromStreamExOld(in);
            else
                tuple.LoadFromStreamEx2(in);
            // Both readers share this one writer, so a tuple read by the old reader is also
            // written in the Ex2 form.
            tuple.SaveToStreamEx2(out);
            break;
        }
        case 10: {
            TVarCoordinates coordinates;
            coordinates.LoadFromStreamZX14(in);
            coordinates.SaveToStreamZX14(out);
            break;
        }
        default: {
            TTagSettings tags;
            tags.LoadFromStream(in);
            break;
        }
        }
    });
    return 0;
}
