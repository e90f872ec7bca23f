// The preview's sample texts as the settings keep them: the token stream read into a
// list (which never raises), written again and read back to the same bytes.
#include <QByteArray>
#include <cstdlib>

#include "foundation/sample_list.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    TSampleList list(atVellumite);
    list.DeSerialize2(bytes);
    const QByteArray written = list.Serialize2();
    TSampleList again(atVellumite);
    again.DeSerialize2(written);
    if (again.Serialize2() != written) std::abort();
    return 0;
}
