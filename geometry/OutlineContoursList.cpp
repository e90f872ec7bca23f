// Whole-outline operations of the contour list: compatibility with another master, the
// containment and crossing pairs of the contours, and their order for SVG output.

#include <algorithm>

#include "geometry/ContourPairs.h"
#include "geometry/OutlineContours.h"

namespace vellumite {

TInterpolationIssues TOutlineContours::Compatible(const TOutlineContours& aOutlineContours) const {
    const int32_t n = Count();
    if (n != aOutlineContours.Count()) return TInterpolationIssues{lciOutlines};
    // Each check runs over every position before the next one starts.
    auto every = [&](auto&& test) {
        for (int32_t i = 0; i < n; ++i)
            if (!test(*fItems[i], *aOutlineContours[i])) return false;
        return true;
    };
    if (!every([](const TContour& a, const TContour& b) { return a.Count() == b.Count(); }))
        return TInterpolationIssues{lciOutlines, lciOutlineContourMismatch};
    if (!every([](const TContour& a, const TContour& b) { return a.CompatibleNodes(b); }))
        return TInterpolationIssues{lciOutlineNodeType};
    if (!every([](const TContour& a, const TContour& b) { return a.CompatibleFlavour(b); }))
        return TInterpolationIssues{lciOutlines, lciOutlineContourFlavour};
    if (!every([](const TContour& a, const TContour& b) { return a.Closed() == b.Closed(); }))
        return TInterpolationIssues{lciOutlines};
    return {};
}

namespace {

// A contour running against the usual direction of its curve kind (by its cached
// direction): counter-clockwise quadratic, clockwise cubic.
bool IsHole(const TContour& c) {
    const TContourDirection d = c.ContourDirectionTmp();
    return c.BezierCurve() == bcQuadraticTTF ? d == cdCounterClockwise : d == cdClockwise;
}

} // namespace

void TOutlineContours::FindContourPairs(TContourPairs& aPairs, TContourSelection* aSelection) const {
    TCoordinateList touching;
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            TContour* ci = fItems[i];
            TContour* cj = fItems[j];
            touching.Clear();
            if (ci->OverlapsWithContourInternaly(*cj, false, nullptr, &touching)) {
                if (aSelection) {
                    aSelection->AddSelection(i);
                    aSelection->AddSelection(j);
                }
                const bool holeI = IsHole(*ci), holeJ = IsHole(*cj);
                if (holeJ && !holeI) {
                    aPairs.AddPair(ci, cj, cmThroughDir);
                } else if (holeI && !holeJ) {
                    aPairs.AddPair(cj, ci, cmThroughDir);
                } else if (!holeI && !holeJ) {
                    aPairs.AddPair(cj, ci, cmThroughMaybe);
                    aPairs.AddPair(ci, cj, cmThroughMaybe);
                }
                continue;
            }
            TCoordinatePoint p;
            if (cj->GetPointNotInList(touching, p) && ci->PointInContourInternally(p, 0))
                aPairs.AddPair(cj, ci, cmInside);
            else if (ci->GetPointNotInList(touching, p) && cj->PointInContourInternally(p, 0))
                aPairs.AddPair(ci, cj, cmInside);
        }
    }
    aPairs.FixCertains();
}

void TOutlineContours::OrderBySVG() {
    TContourPairs pairs;
    FindContourPairs(pairs, nullptr);
    std::vector<TContour*> work(fItems.rbegin(), fItems.rend());
    auto moveToFront = [&](TContour* c) {
        const auto it = std::find(fItems.begin(), fItems.end(), c);
        std::rotate(fItems.begin(), it, it + 1);
    };
    while (!work.empty()) {
        for (int32_t k = static_cast<int32_t>(work.size()) - 1; k >= 0; --k)
            if (!pairs.SecondContains(work[k])) moveToFront(work[k]);
        bool removed = false;
        for (int32_t k = static_cast<int32_t>(work.size()) - 1; k >= 0; --k) {
            if (pairs.SecondContains(work[k])) continue;
            pairs.MarkForRemovalFirstContains(work[k]);
            work.erase(work.begin() + k);
            removed = true;
        }
        pairs.RemoveMarked();
        if (!removed) {
            // Contours that are each other's second member (two crossing contours both
            // running the usual way) cannot be ordered: they go to the front in work-list
            // order and the ordering ends.
            for (int32_t k = static_cast<int32_t>(work.size()) - 1; k >= 0; --k) moveToFront(work[k]);
            break;
        }
    }
}

} // namespace vellumite
