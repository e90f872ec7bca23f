// Anchor records: anchor lists in the current, project and both legacy forms, and the
// value record of the project stream; what was read is written again in the current
// (and for project-form input also the project) form and must read back equal; and the
// anchor class list in its current and older records, written again and read back.
#include <cstdlib>

#include "fontdata/anchor_class_list.h"
#include "fontdata/gpos_anchors.h"
#include "fontdata/gpos_value_record.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

void ExpectSameAfterCurrentForm(const TOTGPOSAnchorList& aList)
{
    TMemoryStream written;
    aList.SaveToStreamZX14(written);
    written.SetPosition(0);
    TOTGPOSAnchorList back;
    back.LoadFromStreamZX14(written);
    if (!back.Matches(aList) && !aList.Matches(back))
        std::abort();
}

// The class names survive the current record.
void ExpectSameClassesAfterCurrentForm(const TAnchorClassList& aList)
{
    TMemoryStream written;
    aList.SaveToStreamZX14(written);
    written.SetPosition(0);
    TAnchorClassList back;
    back.LoadFromStreamZX14(written);
    if (back.Count() != aList.Count())
        std::abort();
    for (int32_t i = 0; i < back.Count(); ++i)
        if (back[i]->Name() != aList[i]->Name() || back[i]->Id() != i)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    fuzz::Quietly([&] {
        TOTGPOSAnchorList list;
        switch (input.Choice % 7) {
        case 0: list.LoadFromStreamZX14(in); break;
        case 1: {
            list.LoadFromStream(in);
            TMemoryStream written;
            list.SaveToStream(written);
            written.SetPosition(0);
            TOTGPOSAnchorList back;
            back.LoadFromStream(written);
            if (!back.Matches(list))
                std::abort();
            break;
        }
        case 2: list.LoadFromStreamLegacyV2(in); break;
        case 3:
            while (in.Position() < in.Size())
                list.LoadFromStreamLegacyV1(in);
            break;
        case 5:
        case 6: {
            TAnchorClassList classes;
            if (input.Choice % 7 == 5)
                classes.LoadFromStreamZX14(in);
            else
                classes.LoadFromStreamZX13(in);
            ExpectSameClassesAfterCurrentForm(classes);
            return;
        }
        default: {
            TOTGPOSValue value;
            value.LoadFromStreamZX14(in);
            TMemoryStream written;
            value.SaveToStreamZX14(written);
            written.SetPosition(0);
            TOTGPOSValue back;
            back.LoadFromStreamZX14(written);
            if (!back.Matches(value))
                std::abort();
            return;
        }
        }
        list.Compact();
        ExpectSameAfterCurrentForm(list);
    });
    return 0;
}
