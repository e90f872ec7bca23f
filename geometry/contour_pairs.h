#pragma once
// The containment and crossing relation of the contours of one outline: a list of pairs
// (Contour1, Contour2, kind). The list owns its pairs, never the contours.

#include <memory>
#include <vector>

#include "geometry/outline_contours.h"

namespace vellumite {

enum class TContourMatch : uint8_t {
    cmInside,        // Contour1 lies inside Contour2
    cmThroughDir,    // they cross; Contour1 runs the usual way, Contour2 against it
    cmThroughMaybe,  // they cross and both run the usual way (recorded in both orders)
    cmThroughFine,   // a cmThroughMaybe pair confirmed by FixCertains
};
using enum TContourMatch;

class TContourPair {
public:
    TContourPair(TContour* aContour1, TContour* aContour2, TContourMatch aContourMatch)
        : fContour1(aContour1), fContour2(aContour2), fContourMatch(aContourMatch) {}
    virtual ~TContourPair() = default;

    TContour* Contour1() const { return fContour1; }
    TContour* Contour2() const { return fContour2; }
    TContourMatch ContourMatch() const { return fContourMatch; }
    void SetContourMatch(TContourMatch aValue) { fContourMatch = aValue; }
    bool MarkedForRemoval() const { return fMarkedForRemoval; }
    void MarkForRemoval() { fMarkedForRemoval = true; }

private:
    TContour* fContour1;  // referenced, not owned
    TContour* fContour2;
    TContourMatch fContourMatch;
    bool fMarkedForRemoval = false;
};

struct TContourPairCount {
    int32_t CountSure = 0;
    int32_t CountMaybe = 0;
};

class TContourPairs {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises EArgumentOutOfRangeException for a bad position.
    TContourPair* Items(int32_t aIndex) const;
    TContourPair* operator[](int32_t aIndex) const { return Items(aIndex); }
    void Delete(int32_t aIndex);
    void Clear() { fItems.clear(); }

    TContourPair* AddPair(TContour* aContour1, TContour* aContour2, TContourMatch aContourMatch);
    // Over the pairs whose Contour1 is aContour: cmThroughMaybe pairs count as maybe,
    // all others as sure.
    TContourPairCount CountAsContour1(const TContour* aContour) const;
    // Some pair has aContour as Contour2.
    bool SecondContains(const TContour* aContour) const;
    void MarkForRemovalFirstContains(const TContour* aContour);
    void RemoveMarked();
    // Settles the crossing pairs (see the implementation).
    void FixCertains();

private:
    std::vector<std::unique_ptr<TContourPair>> fItems;
};

} // namespace vellumite
