// The version-information block of a Windows program: the block found among a PE
// file's resources (choice 0) or the block's own bytes (choice 1), read into the record.
#include <QByteArray>

#include "foundation/version_info.h"
#include "fuzz_input.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    const QByteArray bytes(reinterpret_cast<const char*>(input.Data), static_cast<qsizetype>(input.Size));
    TVersionInfo info;
    if (input.Choice % 2 == 0) ReadVersionInfoFromImage(bytes, info);
    else ReadVersionInfoBlock(bytes, info);
    return 0;
}
