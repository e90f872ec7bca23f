#pragma once
// Writes one layout feature set as a GSUB or a GPOS table (which one follows from the
// lookups it holds): header, ScriptList, FeatureList, LookupList and, for a variable font
// with feature variations, FeatureVariations (version 1.1).
//
// - Scripts and features are written sorted by tag, languages by tag within a script;
//   every object's id is its index in its list (the set is prepared for saving first:
//   lookups prepared, flags updated, ids renumbered).
// - Equal LangSys tables are written once (across scripts too); two scripts with the same
//   default LangSys and no other language systems share one Script table.
// - Equal lookups are written once and referred to from both LookupList records.
// - The tables the subtables of ordinary lookups reach are placed after all subtables and
//   shared between lookups. When the Lookup tables and subtables together pass 65535
//   bytes, lookups are promoted to Extension lookups, largest saving first (see
//   lookup_list_builder.h); an offset that still cannot be written raises "The font
//   contains too many OpenType features. ...".
// - FeatureVariations: a record per feature variation in the set's order, its condition
//   set (axis location index, ends normalized as 2.14) and its substitutions (sorted by
//   the feature replaced, one each; the alternate features are not in the FeatureList).
// - A lookup with a mark filtering set adds it to the filter classes of the set that owns
//   the lookup; GDEF, written afterwards, carries them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "layout/feature_set_objects.h"
#include "layoutio/lookup_list_builder.h"
#include "platform/streams.h"

namespace vellumite {

class TLookup;
class TOpenTypeFeatureSet;
class TTableOptimizer;

class TOpenTypeFeatureSetWriter : public TObjectEx {
public:
    // aFeatureSet: the set to write (not owned).
    explicit TOpenTypeFeatureSetWriter(TOpenTypeFeatureSet* aFeatureSet);
    ~TOpenTypeFeatureSetWriter() override;

    // The whole table at the stream's position.
    void SaveToStream(TStream& aStream);

    // What the sizing pass decided (valid after SaveToStream).
    const TLookupObjectList& Helper() const { return *fHelper; }

    // Sorts features and scripts by tag, prepares the lookups for saving, updates their
    // flags and renumbers the ids to list positions.
    static void PrepareForSave(TOpenTypeFeatureSet& aFeatureSet);

private:
    void SaveScriptList(TStream& aStream);
    void SaveFeatureList(TStream& aStream);
    void SaveLookupList(TStream& aStream);
    void SaveFeatureVariations(TStream& aStream);
    void WriteLookup(TLookup& aEntry, int64_t aPosition);
    // One subtable at aStream's position, its tables queued in aOptimizer: taken from
    // the sizing pass when it kept them, else written anew.
    void WriteSubTable(TLookup& aEntry, TLookupSub& aSub, TOpenTypeFeatureFontStream& aStream,
                       TTableOptimizer& aOptimizer);
    // An extended lookup's subtables and their tables into the extension part: the
    // sizing pass's Extension part when its tables fitted one area, else each subtable
    // with its own tables.
    // aOffsets gets the Lookup table's offset to each subtable's Extension subtable.
    void WriteExtended(TLookup& aEntry, int64_t aPosition, std::vector<int64_t>& aOffsets);
    // Keeps the place of the subtable's Extension subtable in the subtable stream (the
    // writer fills it in at the end) and answers the Lookup table's offset to it.
    int64_t WriteExtensionSubTable(TLookupSub& aSub, int64_t aPosition);
    [[noreturn]] void RaiseOverflow() const;

    TOpenTypeFeatureSet* fFeatureSet;
    std::unique_ptr<TLookupObjectList> fHelper;
    std::unique_ptr<TOpenTypeFeatureFontStream> fLookupStream;
    std::unique_ptr<TOpenTypeFeatureFontStream> fSubTableStream;
    std::unique_ptr<TOpenTypeFeatureFontStream> fExtensionStream;
    std::unique_ptr<TTableOptimizer> fOptimizer;
    int32_t fExtensionOffset = 0;
    int32_t fLookupListSize = 0;
};

// The bytes of a Feature table: params offset, lookup count, the lookups' ids, then the
// parameter bytes.
QByteArray FeatureTableBytes(const class TOpenTypeFeature& aFeature);

} // namespace vellumite
