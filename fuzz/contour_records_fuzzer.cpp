// The contour records: a contour in the compact form or in the project form of each
// generation, written again, and the selection lists that travel with it.
#include "fuzz_input.h"
#include "geometry/outline_contours.h"
#include "geometry/selection_lists.h"

using namespace vellumite;

// The selector byte modulo 8 picks one record type, and the remaining bytes are read into a fresh
// object of it. Values 6 and 7 both reach the anchor selection. Results are discarded without any
// comparison, so only a crash or a similar failure shows a problem.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    fuzz::Quietly([&] {
        switch (input.Choice % 8) {
        case 0:
        case 1:
        case 2: {
            TContour contour;
            // A selector of 10 leaves 2, so the project reader is called with generation 3.
            if (input.Choice % 8 == 0)
                contour.LoadFromStream(in);
            else
                contour.LoadFromProjectStream(in, input.Choice % 8 == 1 ? 2 : 3);
            // Whichever form was read, both forms are written back to back into this stream, which
            // is not read again.
            TMemoryStream out;
            contour.SaveToStream(out);
            contour.SaveToProjectStream(out);
            contour.ToPath(true);
            break;
        }
        case 3: {
            TPointSelection s;
            s.LoadFromStream(in);
            s.SortByIndex();
            break;
        }
        case 4: {
            TElementSelection s;
            s.LoadFromStream(in);
            s.SortByIndex();
            break;
        }
        case 5: {
            TContourSelection s;
            s.LoadFromStream(in);
            s.SortByIndex();
            break;
        }
        default: {
            TAnchorSelection s;
            s.LoadFromStream(in);
            s.SortByIndex();
            break;
        }
        }
    });
    return 0;
}
