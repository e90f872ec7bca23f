/*
 * Measures the lookups of a feature set and decides which become Extension lookups. Build finds
 * duplicates, writes each unique lookup once into a block of its own to learn its sizes, and lets
 * Promote choose until the Lookup tables and what they reach fit 65535 bytes. Blocks and queued
 * tables that the writer can reuse are kept, the rest is dropped.
 */
#include "layoutio/lookup_list_builder.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "layout/feature_set.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layoutio/layout_records.h"
#include "lookups/table_optimizer.h"
#include "platform/numeric.h"

namespace vellumite {

int32_t MarkAttachmentTypeOf(const TAbstractFeatureSetLookup& aLookup)
{
    const TGlyphClass* filter = aLookup.FilterClass();
    if (!filter || (aLookup.Flags() & kLookupFlagMarkAttachmentType) == 0) return 0;
    const int32_t k = aLookup.FeatureSet()->AttachClasses().IndexOf(filter);
    // The type is stored in the high byte of the flags, so only 1 to 255 can be expressed; 0 means
    // no attachment type.
    return k >= 1 && k <= 255 ? k : 0;
}

TLookupTableRecord LookupTableRecordOf(const TAbstractFeatureSetLookup& aLookup, uint16_t aLookupType)
{
    TLookupTableRecord record;
    record.lookupType = aLookupType;
    const uint16_t flags = static_cast<uint16_t>(aLookup.Flags() & 0x00FF);
    const int32_t attachType = MarkAttachmentTypeOf(aLookup);
    // Attachment type 3 with flags 0x0011 gives 0x0301: the filtering-set bit is dropped and the
    // type moves to the high byte.
    record.lookupFlag =
        attachType ? static_cast<uint16_t>((flags & ~kLookupFlagUseMarkFilteringSet) | attachType << 8) : flags;
    // The offsets are only placeholders, but their number gives the record its right size.
    record.subTableOffsets.resize(static_cast<size_t>(aLookup.SubTables().Count()));
    return record;
}

void TLookupObjectList::Build(TOpenTypeFeatureSet& aFeatureSet)
{
    fItems.clear();
    fLookupHeaderSize = 0;
    std::vector<TLookup*> unique;
    // Equal lookups have equal kinds, flags, filter classes and subtable counts: only
    // the unique entries of one such key are compared.
    using TKey = std::tuple<TLookupKind, TOTLFLookupFlags, const TGlyphClass*, int32_t>;
    std::map<TKey, std::vector<TLookup*>> byKey;
    for (TAbstractFeatureSetLookup* lookup : aFeatureSet.Lookups()) {
        auto entry = std::make_unique<TLookup>(lookup);
        std::vector<TLookup*>& candidates =
            byKey[TKey(lookup->GetLookupKind(), lookup->Flags(), lookup->FilterClass(), lookup->SubTables().Count())];
        for (TLookup* earlier : candidates)
            if (earlier->fLookup->Matches(*lookup)) {
                entry->fDupe = earlier;
                break;
            }
        // Only unique entries become candidates, so fDupe never leads to another duplicate.
        if (!entry->fDupe) candidates.push_back(entry.get());
        TLookup& e = *entry;
        fItems.push_back(std::move(entry));
        if (e.fDupe) continue;
        fLookupHeaderSize += static_cast<int32_t>(RecordSize(LookupTableRecordOf(*lookup, 0)));
        unique.push_back(&e);
        auto blockOwner = std::make_unique<TOpenTypeFeatureFontStream>();
        TOpenTypeFeatureFontStream& block = *blockOwner;
        TTableOptimizer optimizer(&block, 0);
        for (const auto& sub : lookup->SubTables()) {
            auto wrapper = std::make_unique<TLookupSub>(sub.get());
            const int64_t start = block.Size();
            block.SetPosition(start);
            optimizer.SetSubOffset(start);
            // The queue size before and after the subtable marks which queued tables belong to it.
            wrapper->fFirstNode = optimizer.QueueSize();
            sub->SaveToFontStream(block, &optimizer);
            wrapper->fNodeEnd = optimizer.QueueSize();
            wrapper->fBlockStart = static_cast<int32_t>(start);
            wrapper->fSize = static_cast<int32_t>(block.Size() - start);
            e.fSize += wrapper->fSize;
            e.fSubs.push_back(std::move(wrapper));
        }
        // An offset out of bounds is raised once every table is placed: the size holds.
        bool complete = true;
        try {
            optimizer.ProcessAll(block);
        } catch (const TableOptimizerOffsetException&) {
            complete = false;
        }
        // What lies behind the subtables: a block of 500 bytes with 180 bytes of subtables leaves
        // 320.
        e.fOptiSize = static_cast<int32_t>(block.Size() - e.fSize);
        e.fApart = !complete;
        e.fPlain = optimizer.TakePlainQueue(e.fNodes);
        if (e.fPlain || complete) e.fBlock = std::move(blockOwner);
    }
    fOverrunPercentage = static_cast<int32_t>(Round((double(fLookupHeaderSize) / 65535.0 - 1.0) * 20.0) * 5);
    Promote(unique, fLookupHeaderSize);
    // An Extension part is taken over as it stands; a lookup written in place or apart
    // needs its queued tables too.
    for (TLookup* e : unique) {
        if ((e->fExtended && !e->fApart) || !e->fPlain) {
            e->fPlain = false;
            e->fNodes.clear();
        }
        if (!e->fExtended && !e->fPlain) e->fBlock.reset();
    }
    int64_t area = 0;
    // An extended lookup leaves only an 8-byte Extension subtable per subtable in the area. Shared
    // tables are not counted, as they come after it.
    for (const TLookup* e : unique) area += e->fExtended ? 8 * int64_t(e->SubCount()) : e->fSize;
    fOptimizerOffset = static_cast<int32_t>(std::min<int64_t>(area, INT32_MAX));
}

int64_t TLookupObjectList::Promote(std::vector<TLookup*>& aUnique, int64_t aHeaderSize)
{
    // Sorts only the list of pointers; fItems keeps the order of the lookups and thus their ids.
    std::stable_sort(aUnique.begin(), aUnique.end(), [](const TLookup* a, const TLookup* b) {
        return a->ExtensionSaving() < b->ExtensionSaving();
    });
    int64_t total = aHeaderSize;
    for (TLookup* e : aUnique) {
        e->fExtended = false;
        total += int64_t(e->fSize) + e->fOptiSize;
    }
    // Goes from the largest saving down and stops as soon as the total fits: 70000 with savings of
    // 3000 and 6000 promotes only the second and leaves 64000. The total can stay above the limit
    // even with every lookup promoted.
    for (auto it = aUnique.rbegin(); it != aUnique.rend() && total > 65535; ++it) {
        total -= (*it)->ExtensionSaving();
        (*it)->fExtended = true;
    }
    return total;
}

} // namespace vellumite
