#include "font/gasp_ranges.h"

#include <memory>

namespace vellumite {

TGaspRange* TGaspRanges::AddGaspRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior)
{
    auto range = std::make_unique<TGaspRange>();
    range->RangeMaxPPEM = aRangeMaxPPEM;
    range->RangeGaspBehavior = aRangeGaspBehavior;
    return Items(Add(std::move(range)));
}

void TGaspRanges::Assign(const TGaspRanges& aSource)
{
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i)
        AddGaspRange(aSource[i]->RangeMaxPPEM, aSource[i]->RangeGaspBehavior);
}

} // namespace vellumite
