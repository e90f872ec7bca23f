// glyf glyph records read into a layer outline, written again and read back, which
// must give the same bytes; and the older typed outline records of project files.
#include "fuzz_input.h"
#include "glyph/layer_outline.h"

#include <cstdlib>

using namespace vellumite;

namespace {

QByteArray Write(TOutlineBase& aOutline) {
    TMemoryStream out;
    aOutline.SaveToStreamTTF(out, false, true, false);
    return out.Bytes();
}

// Decode, encode, decode, encode: the two encodings are equal.
void GlyfRoundTrip(const uint8_t* aData, int64_t aSize, int64_t aEnd) {
    TPointerStream in(aData, aSize);
    TOutlineBase outline(nullptr);
    fuzz::Quietly([&] { outline.LoadFromGlyfStream(in, 1, 0, aEnd); });
    QByteArray once;
    try {
        once = Write(outline);
    } catch (const Exception&) {
        return;  // an outline the record's fields cannot hold
    }
    TPointerStream again(once.constData(), once.size());
    TOutlineBase second(nullptr);
    second.LoadFromGlyfStream(again, 1, 0, once.size());
    if (Write(second) != once) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    const int64_t size = static_cast<int64_t>(input.Size);
    switch (input.Choice % 4) {
    case 0:
        GlyfRoundTrip(input.Data, size, size);
        break;
    case 1:
        // The record ends before the bytes do: nothing past its end may be used.
        GlyfRoundTrip(input.Data, size, size / 2);
        break;
    case 2: {
        TPointerStream in(input.Data, size);
        TOutlineBase outline(nullptr);
        fuzz::Quietly([&] { outline.PreciseLoadFromStreamEx(in, 1 + input.Choice % 9); });
        fuzz::Quietly([&] { Write(outline); });
        break;
    }
    default: {
        TPointerStream in(input.Data, size);
        TOutlineBase outline(nullptr);
        fuzz::Quietly([&] { outline.LoadFromProjectStream(in, input.Choice % 6); });
        fuzz::Quietly([&] { Write(outline); });
        break;
    }
    }
    return 0;
}
