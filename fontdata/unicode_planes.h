/*
 * Holds the list of planes and the lookups on it; the list owns its entries, so pointers from
 * Items die at the next FromBlocks.
 */
#pragma once
// The Unicode planes that the blocks touch.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellumite {

class TUnicodeBlocks;

class TUnicodePlane {
public:
    virtual ~TUnicodePlane() = default;
    int32_t Plane = 0;
    // Lowest start and highest end among the plane's blocks; code points between them may belong
    // to no block.
    int32_t StartCode = 0;
    int32_t EndCode = 0;
    QString PlaneName;
};

class TUnicodePlanes {
public:
    virtual ~TUnicodePlanes() = default;

    int Count() const { return static_cast<int>(fItems.size()); }
    // A bad index throws std::out_of_range; a negative one does too, as the cast makes it huge.
    TUnicodePlane* Items(int index) const { return fItems.at(static_cast<size_t>(index)).get(); }
    int32_t MaxPlane() const { return fMaxPlane; }
    int32_t MinPlane() const { return fMinPlane; }

    void FromBlocks(const TUnicodeBlocks& aBlocks);
    int GetPlaneIndex(int32_t aPlane) const;
    bool PlaneExists(int32_t aPlane) const { return GetPlaneIndex(aPlane) != -1; }
    static QString GetPlaneName(int32_t aCharacter);

private:
    std::vector<std::unique_ptr<TUnicodePlane>> fItems;
    int32_t fMaxPlane = 0;
    int32_t fMinPlane = 0;
};

// The process-wide plane list, created and filled at start-up.
extern TUnicodePlanes* GlobalUnicodePlanes;

} // namespace vellumite
