// The element list: whether two masters' lists correspond element by element, and
// rearranging one to follow the other.

#include "glyph/outline_elements.h"

#include <algorithm>

namespace vellumite {

namespace {

// Gives null both for an index outside the list and for an element that is not a component, so
// callers can probe positions beyond the shorter list.
const TCompositeMember* MemberAt(const TOutlineElements& aElements, int32_t aIndex) {
    if (!aElements.ValidIndex(aIndex)) return nullptr;
    const TOutlineComponent* c = aElements[aIndex]->AsComponent();
    return c ? &c->Component() : nullptr;
}

// Same null rule as MemberAt. The contour is returned as changeable even from a const list, which
// MatchPaths needs to set the first point and direction.
TContour* ContourAt(const TOutlineElements& aElements, int32_t aIndex) {
    if (!aElements.ValidIndex(aIndex)) return nullptr;
    TOutlinePath* p = aElements[aIndex]->AsPath();
    return p ? &p->Contour() : nullptr;
}

// Compares offsets only; scale plays no part in how close two components are.
double Distance(const TCompositeMember& a, const TCompositeMember& b) {
    return PointDistance({a.offsetX, a.offsetY}, {b.offsetX, b.offsetY});
}

} // namespace

// Paths are compared with paths and components with components, and the issues of both are added
// up.
TInterpolationIssues TOutlineElements::Compatible(TOutlineElements& aElements) {
    return OutlineContours().Compatible(aElements.OutlineContours()) +
           OutlineComponents().Compatible(aElements.OutlineComponents());
}

TInterpolationIssuesExtended TOutlineElements::CompatibleEx(TOutlineElements& aElements) {
    return OutlineContours().CompatibleExtended(aElements.OutlineContours()) +
           OutlineComponents().CompatibleExtended(aElements.OutlineComponents());
}

// Components go first because that step inserts and deletes elements, which shifts the paths.
// MatchPaths pairs by index and only swaps paths with paths, so it leaves the component positions
// as they are.
void TOutlineElements::PerformMakeCompatible(TOutlineElements& aMainElements) {
    MatchComponents(aMainElements);
    MatchPaths(aMainElements);
    NotifyChange();
}

void TOutlineElements::MatchComponents(const TOutlineElements& aMainElements) {
    const TOutlineElements& main = aMainElements;
    // Moves here only reorder; the derived lists are rebuilt on their next read.
    auto move = [&](int32_t aFrom, int32_t aTo) {
        // The element is taken out before the erase, which then drops only an empty pointer. aTo
        // counts in the shortened list and so is the final index: moving 1 to 3 in A B C D gives A
        // C D B.
        std::unique_ptr<TOutlineElement> e = std::move(fItems[static_cast<size_t>(aFrom)]);
        fItems.erase(fItems.begin() + aFrom);
        fItems.insert(fItems.begin() + aTo, std::move(e));
        fListsValid = false;
    };

    // Placing: main's component glyphs at main's positions.
    const int32_t mainCount = main.Count();
    for (int32_t i = 0; i < mainCount; ++i) {
        const TCompositeMember* M = MemberAt(main, i);
        if (!M) continue;
        int32_t found = -1;
        for (int32_t j = i; j < Count() && found < 0; ++j) {
            const TCompositeMember* S = MemberAt(*this, j);
            if (!S || S->fGlyph != M->fGlyph) continue;
            const TCompositeMember* there = MemberAt(main, j);
            // Example: main holds glyph A at 0 and 1, this list a path and then A. The A at 1 is
            // left alone and a copy of main's is inserted at 0. At i = 1 the old A, now at 2, has
            // no counterpart there and is moved to 1.
            if (j != i && there && there->fGlyph == S->fGlyph) continue;  // already where main wants it
            found = j;
        }
        if (found >= 0) {
            if (found != i) move(found, std::min(i, Count() - 1));
        } else {
            // Main's position may lie beyond the end of this list, in which case the component is
            // appended.
            InsertComponent(std::min(i, Count()))->Component().AssignEx(*M);
        }
    }

    // Swapping: two components of one glyph that trade places between the masters.
    for (int32_t i = 0; i < mainCount; ++i) {
        const TCompositeMember* M = MemberAt(main, i);
        const TCompositeMember* A = MemberAt(*this, i);
        if (!M || !A) continue;
        int32_t best = -1;
        double bestScore = -1;
        for (int32_t j = i + 1; j < Count(); ++j) {
            const TCompositeMember* B = MemberAt(*this, j);
            if (!B) continue;
            double score = -1;
            bool scored = false;
            const double d1 = Distance(*M, *A);
            const double d2 = Distance(*M, *B);
            if (j < mainCount) {
                const TCompositeMember* N = MemberAt(main, j);
                // Main must want the same glyph at both places, otherwise moving the component
                // would undo the placing above.
                if (!N || N->fGlyph != M->fGlyph) continue;
                const double d3 = Distance(*N, *A);
                // The present distance must be more than twice each of the others, so near ties
                // keep their order. With d1 = 100, values of 10 for d2 and d3 pass, but a d2 of 60
                // does not.
                if (d1 > 2 * d2 && d1 > 2 * d3) {
                    score = d2 + d3;
                    scored = true;
                }
            } else if (B->fGlyph == M->fGlyph && d1 > 2 * d2) {
                score = d2 + d1;
                scored = true;
            }
            if (scored && score > bestScore) {
                best = j;
                bestScore = score;
            }
        }
        if (best >= 0) move(i, best);
    }

    // Trimming: no more components than main has; the surplus component and all
    // elements after it go.
    int32_t k = 0;
    for (int32_t i = 0; i < mainCount; ++i)
        if (main[i]->AsComponent()) ++k;
    ClearMarks();
    int32_t counted = 0;
    bool surplus = false;
    for (int32_t i = 0; i < Count(); ++i) {
        // Only components are counted, as the increment is not reached for paths. If main has 2
        // and this list is component, path, component, component, path, the elements at 3 and 4
        // are deleted.
        if (Items(i)->AsComponent() && ++counted > k) surplus = true;
        if (surplus) Items(i)->MarkForDeletion();
    }
    DeleteMarkedElements();
}

// For each position, exchanges paths until no candidate fits main's path better, then aligns the
// first point and direction. Positions holding a component in either list are skipped.
void TOutlineElements::MatchPaths(const TOutlineElements& aMainElements) {
    const TOutlineElements& main = aMainElements;
    const int32_t mainCount = main.Count();
    for (int32_t i = 0; i < mainCount && i < Count(); ++i) {
        TComparedContours cur;
        bool compared = false;
        // Every pass that exchanges improves the pairing at i; the pass limit is a
        // second guarantee that the repetition ends.
        const int64_t maxPasses = 4 * static_cast<int64_t>(Count()) + 4;
        for (int64_t pass = 0; pass < maxPasses; ++pass) {
            const TContour* m = ContourAt(main, i);
            TContour* s = ContourAt(*this, i);
            compared = m && s;
            if (!compared) break;
            cur = m->CompareEx(*s);
            int32_t best = -1;
            double rememberedDIJ = 0;
            bool settled = false;
            double bestSurplusScore = cur.Score;
            for (int32_t j = i + 1; j < Count(); ++j) {
                const TContour* t = ContourAt(*this, j);
                if (!t) continue;
                const TComparedContours cand = m->CompareEx(*t);
                if (!cand.Valid) continue;
                if (!cur.Valid) {
                    // While the current pair cannot be compared at all, any valid candidate is
                    // taken without weighing scores.
                    best = j;  // the last valid candidate wins
                    continue;
                }
                if (j < mainCount) {
                    const TContour* n = ContourAt(main, j);
                    if (!n || settled) continue;
                    const TComparedContours cJI = n->CompareEx(*s);
                    const TComparedContours cJJ = n->CompareEx(*t);
                    // A coarse filter before the distances: current scores of 10 and 10 let an
                    // exchange through up to a total just below 40.
                    if (!cJI.Valid || !cJJ.Valid || !((cur.Score + cJJ.Score) * 2 > cand.Score + cJI.Score))
                        continue;
                    const TCoordinatePoint r1 = MidPoint(m->CalcCenter(), n->CalcCenter());
                    const TCoordinatePoint r2 = MidPoint(s->CalcCenter(), t->CalcCenter());
                    const double dII = cur.DistanceSum(*m, *s, r1, r2);
                    const double dJJ = cJJ.DistanceSum(*n, *t, r1, r2);
                    const double dIJ = cand.DistanceSum(*m, *t, r1, r2);
                    const double dJI = cJI.DistanceSum(*n, *s, r1, r2);
                    const double half = (dIJ + dJI) / 2;
                    // Both present pairs must be worse than the average of the exchanged ones.
                    // With dIJ = 10 and dJI = 30 the bar is 20, so dII = 50 and dJJ = 15 is
                    // refused.
                    if (!(dII > half && dJJ > half)) continue;
                    if (best < 0) {
                        best = j;
                        rememberedDIJ = dIJ;
                    } else if (rememberedDIJ > dIJ) {
                        best = j;
                        settled = true;
                    }
                } else if (best < 0 || best >= mainCount) {
                    // A surplus path: only one that matches strictly better than the
                    // current one, the best of them.
                    if (cand.Score < bestSurplusScore) {
                        // Reached only while no path within main's range was chosen, so those take
                        // precedence. From a current score of 12, candidates scoring 12, 9, 7 and
                        // 8 lead to the one with 7.
                        best = j;
                        bestSurplusScore = cand.Score;
                    }
                }
            }
            if (best < 0) break;
            std::swap(fItems[static_cast<size_t>(i)], fItems[static_cast<size_t>(best)]);
            fListsValid = false;
            // The comparison in cur belongs to the path just swapped away. Should the pass limit
            // end the loop here, it must not be applied to the new path.
            compared = false;
        }
        if (!compared || !cur.Valid) continue;
        TContour* s = ContourAt(*this, i);
        // StartIndex refers to the points in their present order, so it is used before the
        // reversal renumbers them.
        if (cur.StartIndex != 0) s->SetFirstPoint(cur.StartIndex);
        if (!cur.SameDirection) s->ChangeDirection();
    }
}

} // namespace vellumite
