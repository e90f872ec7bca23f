/*
 * Holds size limits with their rendering flags, fills them with defaults for a weight, sorts them
 * and stores them. AddGaspRange is the way in for defaults, copies and loaded data alike, so those
 * ranges arrive in list order. That order matters: range i and slot i of a master's metrics are
 * paired by position alone, so sorting, inserting or removing ranges changes which slot a limit is
 * exchanged with. UpdateMetrics carries limits out to the slots and ProcessMetrics brings them
 * back.
 */
#include "font/gasp_ranges.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"

namespace vellumite {

namespace {

// The gasp slots of a master's font-wide values, in slot order.
template <typename M> auto GaspSlots(M& aMetrics)
{
    return std::array{&aMetrics.f_gsp0, &aMetrics.f_gsp1, &aMetrics.f_gsp2, &aMetrics.f_gsp3, &aMetrics.f_gsp4,
                      &aMetrics.f_gsp5, &aMetrics.f_gsp6, &aMetrics.f_gsp7, &aMetrics.f_gsp8, &aMetrics.f_gsp9};
}

constexpr int32_t GaspSectionVersion = 1;

} // namespace

TGaspRange* TGaspRanges::AddGaspRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior)
{
    auto range = std::make_unique<TGaspRange>();
    range->RangeMaxPPEM = aRangeMaxPPEM;
    range->RangeGaspBehavior = aRangeGaspBehavior;
    return Items(Add(std::move(range)));
}

void TGaspRanges::Assign(const TGaspRanges& aSource)
{
    // Without this test Clear would empty the source before it is read.
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i)
        AddGaspRange(aSource[i]->RangeMaxPPEM, aSource[i]->RangeGaspBehavior);
}

void TGaspRanges::ClearSelection()
{
    for (const auto& range : *this) range->Selected = false;
}

void TGaspRanges::Generate(int32_t aWeight)
{
    Clear();
    const int32_t smoothedUpTo = aWeight < 400 ? 9 : aWeight >= 700 ? 7 : 8;
    AddGaspRange(smoothedUpTo, GASP_DOGRAY | GASP_SYMMETRIC_SMOOTHING);
    AddGaspRange(17, GASP_GRIDFIT | GASP_SYMMETRIC_GRIDFIT);
    AddGaspRange(65535, GASP_GRIDFIT | GASP_DOGRAY | GASP_SYMMETRIC_GRIDFIT | GASP_SYMMETRIC_SMOOTHING);
}

void TGaspRanges::ProcessMetrics(const TVariationMetrics& aMetrics)
{
    const auto slots = GaspSlots(aMetrics);
    // With twelve ranges the last two keep their limits; with three, only slots 0 to 2 are
    // touched.
    const int32_t linked = std::min(Count(), GaspSlotCount);
    for (int32_t i = 0; i < linked; ++i) Items(i)->RangeMaxPPEM = *slots[static_cast<size_t>(i)];
}

void TGaspRanges::UpdateMetrics(TVariationMetrics& aMetrics) const
{
    const auto slots = GaspSlots(aMetrics);
    const int32_t linked = std::min(Count(), GaspSlotCount);
    for (int32_t i = 0; i < linked; ++i) *slots[static_cast<size_t>(i)] = Items(i)->RangeMaxPPEM;
}

void TGaspRanges::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->Index = i;
}

void TGaspRanges::SortRangesByLimit()
{
    // std::sort is not stable, so each range first records its present position, which then
    // decides between equal limits.
    RebuildIds();
    // The ranges are moved out of the list, sorted as owning pointers and moved back; no range is
    // copied, so pointers to them stay valid.
    std::vector<std::unique_ptr<TGaspRange>> ranges;
    ranges.reserve(static_cast<size_t>(Count()));
    while (Count() > 0) ranges.push_back(Extract(0));
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
        if (a->RangeMaxPPEM != b->RangeMaxPPEM) return a->RangeMaxPPEM < b->RangeMaxPPEM;
        return a->Index < b->Index;
    });
    for (auto& range : ranges) Add(std::move(range));
}

void TGaspRanges::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(GaspSectionVersion);
    h.WriteInteger(Count());
    TStreamByteWriter w(aStream);
    for (const auto& range : *this) {
        w.U16(range->RangeMaxPPEM, "rangeMaxPPEM");
        w.U16(range->RangeGaspBehavior, "rangeGaspBehavior");
    }
}

void TGaspRanges::LoadFromStream(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    (void)h.ReadInteger();
    // Four is the byte size of one stored range, two uint16 values; the record below spans exactly
    // count times that.
    const int32_t count = h.ReadCount(4);
    TStreamRecord in(aStream, int64_t{count} * 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t limit = in.Cursor().U16();
        const int32_t behavior = in.Cursor().U16();
        AddGaspRange(limit, behavior);
    }
}

} // namespace vellumite
