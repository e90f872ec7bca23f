/*
 * Keeps the list of contour relations and settles which crossings count as certain. FixCertains
 * rewrites the kinds of the stored pairs in place, so CountAsContour1 can give other totals after
 * it. Removal takes two steps: marking only sets a flag, and RemoveMarked then drops the flagged
 * pairs.
 */
#include "geometry/contour_pairs.h"

namespace vellumite {

TContourPair* TContourPairs::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    return fItems[aIndex].get();
}

void TContourPairs::Delete(int32_t aIndex) {
    // Called for its range check alone; erase has none of its own.
    Items(aIndex);
    fItems.erase(fItems.begin() + aIndex);
}

TContourPair* TContourPairs::AddPair(TContour* aContour1, TContour* aContour2, TContourMatch aContourMatch) {
    fItems.push_back(std::make_unique<TContourPair>(aContour1, aContour2, aContourMatch));
    // The pair lives on the heap, so this pointer survives growth of the vector, but not removal
    // of the pair.
    return fItems.back().get();
}

TContourPairCount TContourPairs::CountAsContour1(const TContour* aContour) const {
    TContourPairCount count;
    for (const auto& pair : fItems) {
        if (pair->Contour1() != aContour) continue;
        if (pair->ContourMatch() == cmThroughMaybe) ++count.CountMaybe;
        else ++count.CountSure;
    }
    return count;
}

bool TContourPairs::SecondContains(const TContour* aContour) const {
    for (const auto& pair : fItems)
        if (pair->Contour2() == aContour) return true;
    return false;
}

void TContourPairs::MarkForRemovalFirstContains(const TContour* aContour) {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i]->Contour1() == aContour) fItems[i]->MarkForRemoval();
}

void TContourPairs::RemoveMarked() {
    // Runs backwards because Delete shifts later pairs down, and those have already been checked.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i]->MarkedForRemoval()) Delete(i);
}

// A crossing pair of opposite directions stays certain only when some pair records a
// containment; a hole lying inside another contour's container confirms the matching
// pairs of the same-direction crossings.
void TContourPairs::FixCertains() {
    for (const auto& p : fItems) {
        if (p->ContourMatch() != cmThroughDir) continue;
        TContourMatch kind = cmThroughMaybe;
        for (const auto& q : fItems) {
            if (q->ContourMatch() != cmInside) continue;
            // One cmInside pair is enough, even if it shares no contour with p.
            kind = cmThroughDir;
            // With p (A, H), q (H, B) and r (A, B), r becomes cmThroughFine and then counts as
            // sure.
            if (p->Contour2() != q->Contour1()) continue;
            for (const auto& r : fItems)
                if (r->ContourMatch() == cmThroughMaybe && r->Contour1() == p->Contour1() &&
                    r->Contour2() == q->Contour2())
                    r->SetContourMatch(cmThroughFine);
        }
        p->SetContourMatch(kind);
    }
}

} // namespace vellumite
