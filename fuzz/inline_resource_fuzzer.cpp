// The carried resources and compressed streams: a single resource, a compressed
// group with the lookup of its entries, and a bare compressed memory stream.
#include <QString>

#include "fontdata/resource_group_inline.h"
#include "fontdata/resource_inline.h"
#include "foundation/compression.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    const QByteArray bytes(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(input.Size));
    fuzz::Quietly([&] {
        switch (input.Choice % 3) {
        case 0: {
            TqzkResourceInline resource;
            resource.LoadData(bytes);
            TMemoryStream out;
            resource.WriteData(out);
            break;
        }
        case 1: {
            TqzkResourceGroupInline group;
            group.LoadData(bytes);
            // The names the program asks for, and one that is not there.
            for (const char* name : {"cp1252", "CP1253", "Blocks.txt", "missing"}) {
                TMemoryStream entry;
                fuzz::Quietly([&] { group.SaveResourceToStream(QString::fromLatin1(name), entry); });
            }
            break;
        }
        default: {
            TMemoryStream stream(bytes);
            DecompressMemoryStream(stream, int64_t(64) << 20);
            break;
        }
        }
    });
    return 0;
}
