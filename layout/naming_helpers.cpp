/*
 * Keeps small tallies and a copy map in plain vectors that are searched from the front, and
 * compares item names. Entries are added and counted up but never removed, so a generated number
 * does not come back within one counter's life.
 */
#include "layout/naming_helpers.h"

#include "layout/lookup_base.h"
#include "platform/strutils.h"

namespace vellumite {

int32_t TFeatureNamingCounter::GetCount(const TTag& aTag) const
{
    for (const TEntry& e : fEntries)
        if (e.Feature == aTag) return e.Count;
    return 0;
}

int32_t TFeatureNamingCounter::IncGetCount(const TTag& aTag)
{
    for (TEntry& e : fEntries)
        if (e.Feature == aTag) return ++e.Count;
    fEntries.push_back({aTag, 1});
    return 1;
}

int32_t TLookupNamingCounter::IncGetCount(TLookupKind aKind)
{
    for (TEntry& e : fEntries)
        if (e.LookupType == aKind) return ++e.Count;
    fEntries.push_back({aKind, 1});
    return 1;
}

int32_t TLookupNamingCounter::IncGetCount(const TAbstractFeatureSetLookup& aLookup)
{
    return IncGetCount(aLookup.GetLookupKind());
}

void TJoinSplitHelper::Add(TOpenTypeFeatureSet* aFeatureSet, const TAbstractFeatureSetObject* aSource,
                           TAbstractFeatureSetObject* aDest)
{
    // A pair added twice gets two entries; Find stops at the earlier one, so the later copy is not
    // reached.
    fEntries.push_back({aFeatureSet, aSource, aDest});
}

bool TJoinSplitHelper::Find(const TOpenTypeFeatureSet* aFeatureSet, const TAbstractFeatureSetObject* aSource,
                            TAbstractFeatureSetObject*& aDest) const
{
    for (const TEntry& e : fEntries) {
        if (e.FeatureSet == aFeatureSet && e.Source == aSource) {
            aDest = e.Dest;
            return true;
        }
    }
    // The caller's pointer is left untouched here, so it may be read only after a true answer.
    return false;
}

int32_t NaturalCompareText(const QString& a, const QString& b)
{
    const int32_t logical = CompareTextLogical(a, b);
    if (logical != 0) return logical;
    // Qt promises only the sign of its result, so it is reduced to -1, 0 or 1.
    const int ordinal = QString::compare(a, b, Qt::CaseSensitive);
    return ordinal < 0 ? -1 : (ordinal > 0 ? 1 : 0);
}

} // namespace vellumite
