#pragma once
// Small pieces the layout model uses when it names, copies and splits its items:
// counters of features per tag and lookups per kind (for generated names such as a
// kind name and a number), the map from an item of one feature set to its copy in
// another (joining and splitting feature sets), and the natural order of item names.

#include <QString>
#include <cstdint>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "layout/lookup_kinds.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetObject;
class TOpenTypeFeatureSet;

// How many features carry each tag, in the order the tags were first counted.
class TFeatureNamingCounter {
public:
    // 0 for a tag never counted.
    int32_t GetCount(const TTag& aTag) const;
    // Counts the tag once more and answers its new count (1 for a new tag).
    int32_t IncGetCount(const TTag& aTag);

private:
    struct TEntry {
        TTag Feature;
        int32_t Count;
    };
    std::vector<TEntry> fEntries;
};

// How many lookups have each kind.
class TLookupNamingCounter {
public:
    int32_t IncGetCount(TLookupKind aKind);
    // Counts the lookup's kind.
    int32_t IncGetCount(const TAbstractFeatureSetLookup& aLookup);

private:
    struct TEntry {
        TLookupKind LookupType;
        int32_t Count;
    };
    std::vector<TEntry> fEntries;
};

// Which item of a feature set stands for which item it was copied from, for one join or
// split; neither is owned.
class TJoinSplitHelper {
public:
    void Add(TOpenTypeFeatureSet* aFeatureSet, const TAbstractFeatureSetObject* aSource,
             TAbstractFeatureSetObject* aDest);
    // The copy in aFeatureSet of the first entry for aSource; false when there is none.
    bool Find(const TOpenTypeFeatureSet* aFeatureSet, const TAbstractFeatureSetObject* aSource,
              TAbstractFeatureSetObject*& aDest) const;

private:
    struct TEntry {
        TOpenTypeFeatureSet* FeatureSet;
        const TAbstractFeatureSetObject* Source;
        TAbstractFeatureSetObject* Dest;
    };
    std::vector<TEntry> fEntries;
};

// The natural order of two names: the desktop's logical order (numbers by value, letters
// without case), and where that sees no difference the ordinal order of the code units
// ("a2" before "a10", "Ab" before "ab").
int32_t NaturalCompareText(const QString& a, const QString& b);

} // namespace vellumite
