// The gasp section and the carried-table sections of a font's project stream (the
// first byte chooses: even the gasp ranges, odd the carried tables, hinting or not by
// the second bit); what was read is written again and read back to the same bytes.
#include <cstdlib>

#include "font/carried_tables.h"
#include "font/gasp_ranges.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

template <typename L> void RoundTrip(TStream& aInput)
{
    L list;
    fuzz::Quietly([&] { list.LoadFromStream(aInput); });
    TMemoryStream written;
    list.SaveToStream(written);
    written.SetPosition(0);
    L again;
    again.LoadFromStream(written);
    TMemoryStream rewritten;
    again.SaveToStream(rewritten);
    if (written.Bytes() != rewritten.Bytes()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    if ((input.Choice & 1) == 0)
        RoundTrip<TGaspRanges>(in);
    else if (input.Choice & 2)
        RoundTrip<THintingTables>(in);
    else
        RoundTrip<TUnknownTables>(in);
    return 0;
}
