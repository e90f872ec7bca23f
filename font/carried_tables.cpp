#include "font/carried_tables.h"

namespace vellumite {

TTableUnknown* TUnknownTables::TableByTag(const TTag& aTag) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->TableTag() == aTag) return Items(i);
    return nullptr;
}

void TUnknownTables::RemoveTable(const TTag& aTag)
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->TableTag() == aTag) Delete(i);
}

} // namespace vellumite
