#include "fontdata/table_base.h"

namespace vellumite {

TFontTable::TFontTable(const TTag& aTableTag) : fTableTag(aTableTag) {}

void TFontTable::Assign(TFontTable& aSource)
{
    TMemoryStream ms;
    aSource.SaveToStream(ms);
    ms.SetPosition(0);
    LoadFromStream(ms);
}

bool TFontTable::Equals(TFontTable& aOther)
{
    if (&aOther == this)
        return true;
    TMemoryStream a, b;
    SaveToStream(a);
    aOther.SaveToStream(b);
    return a.Bytes() == b.Bytes();
}

} // namespace vellumite
