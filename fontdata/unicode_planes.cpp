/*
 * Groups Unicode blocks by plane, giving one entry per plane with the span its blocks cover.
 * FromBlocks rebuilds the list from scratch, asking GetPlaneIndex whether a block's plane is
 * already there and GetPlaneName for the label of a new one. Entries stand in the order their
 * planes are first met, not by number.
 */
#include "fontdata/unicode_planes.h"

#include "fontdata/unicode_blocks.h"

namespace vellumite {

TUnicodePlanes* GlobalUnicodePlanes = nullptr;

void TUnicodePlanes::FromBlocks(const TUnicodeBlocks& aBlocks) {
    fItems.clear();
    // Starting values that the first block replaces; with no blocks they stay, so the minimum
    // 0xFFFF exceeds the maximum -1.
    fMaxPlane = -1;
    fMinPlane = 0xFFFF;
    for (int i = 0; i < aBlocks.Count(); ++i) {
        const TUnicodeBlock& b = *aBlocks.Items(i);
        // Block starts divided by 0xFFFF land in their own plane.
        const int64_t q = b.StartCode / 0xFFFF;
        // Division truncates towards zero, so a negative start with a remainder moves down one: -1
        // gives plane -1, not 0.
        const int32_t plane = static_cast<int32_t>(b.StartCode < 0 && b.StartCode % 0xFFFF ? q - 1 : q);
        const int index = GetPlaneIndex(plane);
        if (index < 0) {
            if (plane < fMinPlane) fMinPlane = plane;
            if (plane > fMaxPlane) fMaxPlane = plane;
            auto p = std::make_unique<TUnicodePlane>();
            p->Plane = plane;
            p->StartCode = b.StartCode;
            p->EndCode = b.EndCode;
            // GetPlaneName wants a character code, so the plane number is scaled back up, in 64
            // bits to keep the product from overflowing.
            p->PlaneName = GetPlaneName(static_cast<int32_t>(int64_t(plane) * 65536));
            fItems.push_back(std::move(p));
        } else {
            TUnicodePlane& p = *fItems[static_cast<size_t>(index)];
            if (b.StartCode < p.StartCode) p.StartCode = b.StartCode;
            if (b.EndCode > p.EndCode) p.EndCode = b.EndCode;
        }
    }
}

int TUnicodePlanes::GetPlaneIndex(int32_t aPlane) const {
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->Plane == aPlane) return static_cast<int>(i);
    return -1;
}

QString TUnicodePlanes::GetPlaneName(int32_t aCharacter) {
    const int32_t plane = aCharacter / 65536;
    switch (plane) {
    case 0: return QStringLiteral("Basic Multilingual Plane");
    case 1: return QStringLiteral("Supplementary Multilingual Plane");
    case 2: return QStringLiteral("Supplementary Ideographic Plane");
    case 14: return QStringLiteral("Supplementary Special-purpose Plane");
    case 15: return QStringLiteral("Supplementary Private Use Area-A Plane");
    case 16: return QStringLiteral("Supplementary Private Use Area-B Plane");
    default: return QStringLiteral("Plane ") + QString::number(plane);
    }
}

} // namespace vellumite
