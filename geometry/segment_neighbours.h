#pragma once
// The segment before and after a segment of a point ring. Both contour classes walk
// their rings the same way: a segment starts at an on-curve point (or an implied
// one), so the next one starts 1 point later (3 after a cubic) and the previous one
// 1 to 3 points earlier; a start that opens no segment is skipped once more.
//
// `at(index)` gives the segment that starts at a point index (stUndefined where none
// starts there).

#include <cstdint>

#include "geometry/outline_contours.h"

namespace vellumite {

template <class TSegment, class TAt>
TSegment NextSegmentOf(const TSegment& aSegment, TAt&& at) {
    const int32_t start = aSegment.FirstIndex + (aSegment.SegmentType == stCubic ? 3 : 1);
    TSegment next = at(start);
    if (next.SegmentType == stUndefined) next = at(start + 1);
    return next;
}

template <class TSegment, class TAt>
TSegment PrevSegmentOf(const TSegment& aSegment, TAt&& at) {
    TSegment prev = at(aSegment.FirstIndex - 1);
    if (prev.SegmentType == stUndefined) prev = at(aSegment.FirstIndex - 2);
    if (prev.SegmentType == stUndefined) prev = at(aSegment.FirstIndex - 3);
    return prev;
}

} // namespace vellumite
