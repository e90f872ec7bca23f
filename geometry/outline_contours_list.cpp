// Whole-outline operations of the contour list: compatibility with another master, the
// containment and crossing pairs of the contours, and their order for SVG output.

#include <algorithm>

#include "geometry/contour_pairs.h"
#include "geometry/outline_contours.h"

namespace vellumite {

// Compares outlines contour by contour and puts the contours of one outline into drawing order.
// Compatible stops at the first kind of mismatch, while CompatibleExtended scores contours against
// each other and leaves its recommendations on the contours themselves. For the order,
// FindContourPairs first turns crossings and containment into pairs, and OrderBySVG then peels off
// contours that are no pair's second member until none are left. Only the pointers in the list
// move, not the contours' points.
TInterpolationIssues TOutlineContours::Compatible(const TOutlineContours& aOutlineContours) const {
    const int32_t n = Count();
    // Equal counts are what allow the checks below to use one index for both lists.
    if (n != aOutlineContours.Count()) return TInterpolationIssues{lciOutlines};
    // Each check runs over every position before the next one starts.
    auto every = [&](auto&& test) {
        for (int32_t i = 0; i < n; ++i)
            if (!test(*fItems[i], *aOutlineContours[i])) return false;
        return true;
    };
    // The order of the checks decides what is reported: if contour 0 differs in node types and
    // contour 3 in point count, the result is the count mismatch.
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
    // A contour whose cached direction is neither of the two values is treated as not being a
    // hole.
    return c.BezierCurve() == bcQuadraticTTF ? d == cdCounterClockwise : d == cdClockwise;
}

} // namespace

// Visits each two contours once. The second member of a pair ends up ahead of the first in
// OrderBySVG, so a container is second to what it contains, and a hole is second to the ordinary
// contour it crosses.
void TOutlineContours::FindContourPairs(TContourPairs& aPairs, TContourSelection* aSelection) const {
    TCoordinateList touching;
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            TContour* ci = fItems[i];
            TContour* cj = fItems[j];
            touching.Clear();
            // One crossing is enough to classify the two, so the search may stop early. When there
            // is none, it has run to its end and touching is complete for the containment test
            // below.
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
                    // Neither of two crossing ordinary contours has precedence, so the pair is
                    // entered both ways. Two crossing holes get no pair at all, though they are
                    // still selected.
                    aPairs.AddPair(ci, cj, cmThroughMaybe);
                }
                continue;
            }
            TCoordinatePoint p;
            // Without a crossing, one point can speak for the whole contour, provided it is not a
            // touching point, which lies on the other outline and would not tell inside from
            // outside.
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
    // The work list is the reverse of the contour list, so the downward loops below meet the
    // contours in their original order, and erasing an entry does not disturb those still to be
    // visited.
    std::vector<TContour*> work(fItems.rbegin(), fItems.rend());
    auto moveToFront = [&](TContour* c) {
        const auto it = std::find(fItems.begin(), fItems.end(), c);
        // The rotation moves one contour to the front and keeps the relative order of the others.
        std::rotate(fItems.begin(), it, it + 1);
    };
    while (!work.empty()) {
        // Later rounds land in front of earlier ones, so containers come first. If A contains B
        // the pair is (B, A): the first round moves B to the front, the second moves A before it,
        // and the list ends as A, B.
        for (int32_t k = static_cast<int32_t>(work.size()) - 1; k >= 0; --k)
            if (!pairs.SecondContains(work[k])) moveToFront(work[k]);
        bool removed = false;
        for (int32_t k = static_cast<int32_t>(work.size()) - 1; k >= 0; --k) {
            if (pairs.SecondContains(work[k])) continue;
            pairs.MarkForRemovalFirstContains(work[k]);
            work.erase(work.begin() + k);
            removed = true;
        }
        // Pairs are only marked during the pass and dropped here, so contours freed by this round
        // wait for the next one and are placed in front of it.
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

// Both outlines need the same number of contours, because the other list is indexed with this
// one's count. The recommendations are reset for each contour before they are set anew.
TInterpolationIssuesExtended TOutlineContours::CompatibleExtended(const TOutlineContours& aOutlineContours) {
    bool swap = false, direction = false, start = false;
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        TContour& a = *fItems[i];
        const TContour& b = *aOutlineContours[i];
        a.RecommendedStartPoint = 0;
        a.RecommendedChangeDirection = false;
        a.RecommendedSwap = false;
        const TComparedContours c0 = a.CompareEx(b);
        if (c0.Valid) {
            if (!c0.SameDirection) {
                a.RecommendedChangeDirection = true;
                direction = true;
            }
            if (c0.StartIndex != 0) {
                a.RecommendedStartPoint = c0.StartIndex;
                start = true;
            }
        }
        for (int32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const TContour& aj = *fItems[j];
            const TContour& bj = *aOutlineContours[j];
            const TComparedContours c1 = a.CompareEx(bj);
            if (!c1.Valid || !c0.Valid) continue;
            const TComparedContours c2 = aj.CompareEx(b);
            const TComparedContours c3 = aj.CompareEx(bj);
            if (!c2.Valid || !c3.Valid) {
                a.RecommendedSwap = true;
                swap = true;
                continue;
            }
            // A lower score is the better fit. With an in-place sum of 30 against 50 for the
            // exchange, 60 > 50 sends the two on to the distance check; with 20, 40 > 50 fails and
            // they stay as they are.
            if (!((c0.Score + c3.Score) * 2 > c1.Score + c2.Score)) continue;
            // Matched against each other's counterparts the two contours fit better than
            // in place: compare the distance sums about the pairs' common centres.
            const TCoordinatePoint cA = TIntersecting::PointBetween(a.CalcCenter(), aj.CalcCenter());
            const TCoordinatePoint cB = TIntersecting::PointBetween(b.CalcCenter(), bj.CalcCenter());
            const double d0 = c0.DistanceSum(a, b, cA, cB);
            const double d3 = c3.DistanceSum(aj, bj, cA, cB);
            const double d1 = c1.DistanceSum(a, bj, cA, cB);
            const double d2 = c2.DistanceSum(aj, b, cA, cB);
            // Both contours must lie further off in place than the average of the exchange. With
            // d1 4 and d2 6 the average is 5, so d0 7 and d3 6 recommend a swap, but d0 7 and d3 5
            // do not.
            if (d0 > (d1 + d2) / 2 && d3 > (d1 + d2) / 2) {
                a.RecommendedSwap = true;
                swap = true;
            }
        }
    }
    // Only the most important issue is returned, a swap before a direction before a start point.
    // The contours keep all their recommendations.
    if (swap) return TInterpolationIssuesExtended{lciOutlineContourSwapped};
    if (direction) return TInterpolationIssuesExtended{lciOutlineContourDirection};
    if (start) return TInterpolationIssuesExtended{lciOutlineContourStart};
    return {};
}

} // namespace vellumite
