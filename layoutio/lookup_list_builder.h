#pragma once
// The sizing pass of the GSUB/GPOS writer: before a LookupList is written, every subtable
// is serialised once into a scratch stream with a measuring table optimizer, so that the
// writer knows each lookup's size, which lookups repeat an earlier one (written once,
// referred to twice), and which lookups must be written through Extension subtables so
// that every 16-bit offset of the LookupList stays within 65535 bytes. The writer then
// follows these decisions and checks that its real output agrees.
//
// Promotion: the unique lookups are ordered by how much moving them into Extension
// subtables saves (their subtables and referenced tables, less 8 bytes per subtable),
// and while the total passes 65535 bytes the lookup with the largest saving left is
// promoted.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "layout/feature_set_objects.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TOpenTypeFeatureSet;

// One subtable as the sizing pass wrote it.
class TLookupSub : public TObjectEx {
public:
    explicit TLookupSub(TAbstractFeatureSetLookupSub* aLookupSub) : fLookupSub(aLookupSub) {}
    int32_t GetSize() const { return fSize; }

    // The subtable's own bytes, and where they start in its lookup's TLookup::fBlock.
    int32_t fSize = 0;
    int32_t fBlockStart = 0;
    // The tables it queued: TLookup::fNodes[fFirstNode, fNodeEnd).
    int32_t fFirstNode = 0;
    int32_t fNodeEnd = 0;
    // Where the writer put the real subtable in its extension stream, and the 8-byte
    // Extension subtable in its subtable stream (extended lookups only).
    int32_t fExtensionOffset = 0;
    int32_t fLookupOffset = 0;
    TAbstractFeatureSetLookupSub* fLookupSub;  // not owned
};

// One lookup of the feature set (a duplicate holds no subtables).
class TLookup : public TObjectEx {
public:
    explicit TLookup(TAbstractFeatureSetLookup* aLookup) : fLookup(aLookup) {}
    int32_t SubCount() const { return static_cast<int32_t>(fSubs.size()); }
    // What moving the lookup into Extension subtables saves.
    int64_t ExtensionSaving() const { return int64_t(fSize) + fOptiSize - 8 * int64_t(SubCount()); }

    std::vector<std::unique_ptr<TLookupSub>> fSubs;
    // The subtables' own bytes, and their referenced tables placed by one optimizer.
    int32_t fSize = 0;
    int32_t fOptiSize = 0;
    // The lookup as the sizing pass wrote it: the subtables one after the other, then
    // their referenced tables placed by one optimizer, every offset filled in. Offsets
    // count from each subtable's start, so the block is the lookup's Extension part as
    // it stands.
    std::unique_ptr<TOpenTypeFeatureFontStream> fBlock;
    // An offset did not fit when the subtables' tables were placed in one area: the
    // writer follows each subtable with its own tables, and only the subtables' bytes of
    // the block (if kept) are of use.
    bool fApart = false;
    // When its subtables queued plain tables only (no table of offsets): those tables,
    // waiting again, so that a lookup written in place, or written apart, takes its
    // subtables' bytes from the block and hands these to the writer's optimizer instead
    // of being written anew.
    bool fPlain = false;
    std::vector<std::unique_ptr<TTableOptimizerBase>> fNodes;
    TAbstractFeatureSetLookup* fLookup;  // not owned
    bool fExtended = false;
    // The Lookup table's place in the writer's Lookup-table stream.
    int32_t fOffset = 0;
    // The first earlier entry whose lookup equals this one.
    TLookup* fDupe = nullptr;
};

// The mark attachment type a lookup read from a font keeps (1 to 255): the position of
// its filter class among the model's attachment classes when its flags came with a type;
// 0 when the lookup has none (its filter class is then written as a mark filtering set).
int32_t MarkAttachmentTypeOf(const TAbstractFeatureSetLookup& aLookup);

// The Lookup table of aLookup as type aLookupType: its flag (a mark attachment type
// instead of a mark filtering set where the lookup keeps one) and a subtable offset for
// each subtable, all 0, as is the mark filtering set's index.
struct TLookupTableRecord LookupTableRecordOf(const TAbstractFeatureSetLookup& aLookup, uint16_t aLookupType);

class TLookupObjectList : public TObjectEx {
public:
    // The sizing pass over the set's lookups (prepared for saving, ids renumbered).
    void Build(TOpenTypeFeatureSet& aFeatureSet);

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TLookup& Items(int32_t aIndex) const { return *fItems[static_cast<size_t>(aIndex)]; }
    // All Lookup tables, duplicates not counted.
    int32_t LookupHeaderSize() const { return fLookupHeaderSize; }
    // By how many percent (in steps of 5) the Lookup tables alone pass 65535 bytes.
    int32_t OverrunPercentage() const { return fOverrunPercentage; }
    // The subtable area before the shared referenced tables.
    int32_t OptimizerOffset() const { return fOptimizerOffset; }

    // The promotion rule on its own: aEntries' fSize/fOptiSize/subtables are set; marks
    // fExtended; answers the total after promotion.
    static int64_t Promote(std::vector<TLookup*>& aUnique, int64_t aHeaderSize);

private:
    std::vector<std::unique_ptr<TLookup>> fItems;
    int32_t fLookupHeaderSize = 0;
    int32_t fOverrunPercentage = 0;
    int32_t fOptimizerOffset = 0;
};

} // namespace vellumite
