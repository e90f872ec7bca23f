/*
 * Serializes a feature set into one GSUB or GPOS table. SaveToStream prepares the set, builds each
 * part in a memory stream of its own, then writes a header whose offsets come from the sizes of
 * those parts. Ids are list positions, so sorting and renumbering must come before any part is
 * built. The lookup part takes two passes: TLookupObjectList measures the lookups and picks the
 * Extension ones, then the writer fills separate streams for Lookup tables, subtables and the
 * extension part and joins them. Offsets that depend on later sizes are reserved first and filled
 * in afterwards.
 */
#include "layoutio/layout_table_writer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "fontdata/byte_writer.h"
#include "fontdata/opentype_language_tags.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/layout_records.h"
#include "lookups/subtable_heads.h"
#include "lookups/table_optimizer.h"
#include "variations/variation_source_memo.h"

namespace vellumite {

namespace {

// The largest distance a Lookup table's 16-bit subtable offset can hold; 65535 itself still fits,
// 65536 raises.
constexpr int64_t kMaxOffset16 = 65535;

// The OpenType lookup type of a lookup in its own table.
uint16_t LookupTypeOf(const TAbstractFeatureSetLookup& aLookup)
{
    return LookupKindToOpenTypeType(aLookup.GetLookupKind());
}

// A promoted lookup carries this type in its Lookup table; its real type moves into each Extension
// subtable.
uint16_t ExtensionTypeOf(const TAbstractFeatureSetLookup& aLookup) { return aLookup.IsGPOS() ? 9 : 7; }

// The bytes double as the key by which TScriptRecords::Force finds equal tables, so the feature
// ids must be final here. Features 2, 5, 7 with 5 required give the required index 5 and the list
// 2, 7.
QByteArray LangSysBytes(const TOpenTypeFeatureLanguage& aLanguage)
{
    // The language's first required feature is the LangSys' required feature and is not
    // listed again among the others (one listing of it is left out).
    const TOpenTypeFeature* required = aLanguage.FirstRequiredFeature();
    TLangSysTableRecord record;
    if (required) record.requiredFeatureIndex = required->Id234();
    bool skipped = false;
    for (const TOpenTypeFeature* feature : aLanguage.Features()) {
        if (feature == required && !skipped) {
            skipped = true;
            continue;
        }
        record.featureIndices.push_back(feature->Id234());
    }
    QByteArray bytes;
    TByteArrayWriter w(bytes);
    WriteRecord(record, w);
    return bytes;
}

// The ScriptList's shared tables.
struct TLangSysTable {
    // The finished LangSys table; two languages with equal bytes share one entry.
    QByteArray fStream;
    // Counted from the start of the ScriptList, and set only in TScriptRecords::SaveToStream.
    int64_t fOffset = 0;
};

// A Script table still in terms of pointers to its LangSys tables, which belong to TScriptRecords.
struct TScriptTable {
    int64_t fOffset = 0;
    const TLangSysTable* fDefaultLangSysTable = nullptr;
    std::vector<std::pair<TTag, const TLangSysTable*>> fLangSysRecords;
    // The Script table's record, once the LangSys tables are placed.
    TScriptTableRecord Record() const
    {
        TScriptTableRecord record;
        // Offsets inside a Script table count from that table, while both fOffset values count
        // from the ScriptList: a LangSys at 120 under a Script table at 50 gives 70.
        if (fDefaultLangSysTable) record.defaultLangSysOffset = fDefaultLangSysTable->fOffset - fOffset;
        for (const auto& [tag, langSys] : fLangSysRecords) record.langSysRecords.push_back({tag, langSys->fOffset - fOffset});
        return record;
    }
};

// Gathers the scripts, then lays out the ScriptList. Every script must be added before
// SaveToStream, because the number of records decides where the first Script table starts.
class TScriptRecords {
public:
    void AddScript(TOpenTypeFeatureScript& aScript)
    {
        auto table = std::make_unique<TScriptTable>();
        if (aScript.DefaultLanguage()) table->fDefaultLangSysTable = Force(*aScript.DefaultLanguage());
        // The sort reorders the script's own language list, so the records below come out in that
        // order.
        aScript.Languages().SortByName();
        // Every language system keeps its record, also one whose features equal the default's
        // (it shares the default's LangSys table): a font read and written lists the languages
        // it listed before.
        for (const TOpenTypeFeatureLanguage* language : aScript.Languages())
            table->fLangSysRecords.emplace_back(language->Tag(), Force(*language));
        // Comparing pointers is enough, as Force returns the same table for equal bytes. Two
        // scripts with neither a default nor other languages match as well, both pointers being
        // null. A script that has language records gets its own Script table.
        for (const auto& kept : fScriptTables)
            if (kept->fDefaultLangSysTable == table->fDefaultLangSysTable && kept->fLangSysRecords.empty() &&
                table->fLangSysRecords.empty()) {
                fRecords.emplace_back(aScript.Tag(), kept.get());
                return;
            }
        // The raw pointer is taken before the move; the table itself stays where it is on the
        // heap, so the pointer remains valid.
        fRecords.emplace_back(aScript.Tag(), table.get());
        fScriptTables.push_back(std::move(table));
    }

    // Places all tables first and writes them second, in the same order: list, Script tables,
    // LangSys tables. Two scripts sharing one Script table without languages give a list of 2 + 2
    // * 6 = 14 bytes, the Script table at 14 and its LangSys at 18.
    void SaveToStream(TStream& aStream)
    {
        TScriptListRecord list;
        // The records are still empty, but their number already fixes the size of the list.
        list.scriptRecords.resize(fRecords.size());
        int64_t offset = RecordSize(list);
        for (const auto& table : fScriptTables) {
            table->fOffset = offset;
            offset += RecordSize(table->Record());  // its size does not depend on the offsets
        }
        for (const auto& langSys : fLangSysTables) {
            langSys->fOffset = offset;
            offset += langSys->fStream.size();
        }
        for (size_t i = 0; i < fRecords.size(); ++i) list.scriptRecords[i] = {fRecords[i].first, fRecords[i].second->fOffset};
        TStreamByteWriter w(aStream);
        WriteRecord(list, w);
        for (const auto& table : fScriptTables) WriteRecord(table->Record(), w);
        for (const auto& langSys : fLangSysTables) w.Bytes(langSys->fStream);
    }

private:
    // Returns the kept table with the same bytes or adds a new one. Each table is allocated on its
    // own, so the pointers handed out survive growth of the vector.
    const TLangSysTable* Force(const TOpenTypeFeatureLanguage& aLanguage)
    {
        QByteArray bytes = LangSysBytes(aLanguage);
        for (const auto& kept : fLangSysTables)
            if (kept->fStream == bytes) return kept.get();
        fLangSysTables.push_back(std::make_unique<TLangSysTable>(TLangSysTable{std::move(bytes), 0}));
        return fLangSysTables.back().get();
    }

    // One entry per script in the order added; several may point to the same Script table.
    std::vector<std::pair<TTag, const TScriptTable*>> fRecords;
    std::vector<std::unique_ptr<TScriptTable>> fScriptTables;
    std::vector<std::unique_ptr<TLangSysTable>> fLangSysTables;
};

// FeatureTableSubstitution: version 1.0, the count, then per substitution the FeatureList
// index of the feature replaced and the 32-bit offset of its alternate Feature table.
class TTableOptimizerFeatureSubsts : public TTableOptimizerRecursive {
public:
    TTableOptimizerFeatureSubsts() : TTableOptimizerRecursive(true) {}
    const char* ClassName() const override { return "TTableOptimizerFeatureSubsts"; }
    // Reads one node of fFeatures per index, so both must have the same length.
    // SaveFeatureVariations fills fFeatures for the lists it does not redirect to an equal one.
    void WriteTable(TStream& aStream) override
    {
        TStreamByteWriter w(aStream);
        w.U32(uint32_t{0x00010000});
        w.U16(fIndices.size(), "substitutionCount");
        for (size_t i = 0; i < fIndices.size(); ++i) {
            w.U16(fIndices[i]);
            WriteChildOffset(aStream, fFeatures[i], ofuint32);
        }
    }
    // Compares indices and table bytes rather than child nodes, so a list can be compared before
    // its children are queued.
    bool SameEx(const TTableOptimizerBase& aEntry) const override
    {
        const auto* other = dynamic_cast<const TTableOptimizerFeatureSubsts*>(&aEntry);
        return other && other->fIndices == fIndices && other->fTables == fTables;
    }

    std::vector<uint16_t> fIndices;
    std::vector<QByteArray> fTables;            // the alternate Feature tables
    std::vector<TTableOptimizerBase*> fFeatures;  // their nodes (not owned)
};

// A 2.14 number from a normalized coordinate.
int16_t F2Dot14(double aValue)
{
    // The clamp keeps the scaled value within int16: -2.0 becomes -32768 and the upper end 32767.
    // In between, 0.5 becomes 8192 and 1.0 becomes 16384.
    return static_cast<int16_t>(std::lround(std::clamp(aValue, -2.0, 32767.0 / 16384) * 16384));
}

} // namespace

// The size is asked only after the lookup ids are in, since they push the parameters back: three
// lookups make a table of 4 + 3 * 2 = 10 bytes, so the parameters start at 10. Without parameters
// the offset keeps the record's default. Lookup ids must already be final.
QByteArray FeatureTableBytes(const TOpenTypeFeature& aFeature)
{
    TMemoryStream& params = aFeature.FeatureParams();
    TFeatureTableRecord record;
    for (const TAbstractFeatureSetLookup* lookup : aFeature.Lookups()) record.lookupListIndices.push_back(lookup->Id234());
    // The parameters follow the Feature table.
    if (params.Size() > 0) record.featureParamsOffset = RecordSize(record);
    QByteArray bytes;
    TByteArrayWriter w(bytes);
    WriteRecord(record, w);
    if (params.Size() > 0) w.Bytes(params.Memory(), params.Size());
    return bytes;
}

// The three streams start empty and are not emptied again, so one writer object serves one save.
TOpenTypeFeatureSetWriter::TOpenTypeFeatureSetWriter(TOpenTypeFeatureSet* aFeatureSet)
    : fFeatureSet(aFeatureSet),
      fHelper(std::make_unique<TLookupObjectList>()),
      fLookupStream(std::make_unique<TOpenTypeFeatureFontStream>()),
      fSubTableStream(std::make_unique<TOpenTypeFeatureFontStream>()),
      fExtensionStream(std::make_unique<TOpenTypeFeatureFontStream>())
{
    if (!aFeatureSet) RaiseError(QStringLiteral("The layout table writer needs a feature set"));
}

TOpenTypeFeatureSetWriter::~TOpenTypeFeatureSetWriter() = default;

void TOpenTypeFeatureSetWriter::PrepareForSave(TOpenTypeFeatureSet& aFeatureSet)
{
    // Both sorts must precede UpdateIds: the ids are written as FeatureList and LookupList
    // indices, and a later reordering would leave them pointing at the wrong entries.
    aFeatureSet.Features().SortByTag();
    aFeatureSet.Scripts().SortByTag();
    for (TAbstractFeatureSetLookup* lookup : aFeatureSet.Lookups()) {
        lookup->PrepareForFontSave();
        lookup->UpdateFlags();
    }
    aFeatureSet.UpdateIds();
}

void TOpenTypeFeatureSetWriter::SaveToStream(TStream& aStream)
{
    PrepareForSave(*fFeatureSet);
    const TFontContainer* font = fFeatureSet->FontContainer();
    // The sizing pass and the writing ask for the same value records' and anchors'
    // variations: each distinct one is worked out once for the table.
    std::optional<TVariationSourceMemoScope> memo;
    // The scope lasts until this method returns and so spans both lookup passes. A set without a
    // font container goes without it.
    if (font) memo.emplace(font->ItemVariationStore());
    const bool withVariations =
        font && font->VariationAxes().Used() > 0 && !fFeatureSet->Variations().IsEmpty();
    // The order of building is free because each part has its own stream; only the order of
    // writing below must agree with the header's offsets.
    TMemoryStream variations, lookupList, featureList, scriptList;
    if (withVariations) SaveFeatureVariations(variations);
    SaveLookupList(lookupList);
    SaveFeatureList(featureList);
    SaveScriptList(scriptList);
    TLayoutHeaderRecord header;
    // The version is set before the size is asked: a 1.1 header has a further 32-bit offset and
    // takes 14 bytes instead of 10. For version 1.0 with a ScriptList of 30 bytes and a
    // FeatureList of 50, the offsets are 10, 40 and 90.
    header.minorVersion = withVariations ? 1 : 0;
    header.scriptListOffset = RecordSize(header);
    header.featureListOffset = header.scriptListOffset + scriptList.Size();
    header.lookupListOffset = header.featureListOffset + featureList.Size();
    if (withVariations) header.featureVariationsOffset = header.lookupListOffset + lookupList.Size();
    TStreamByteWriter w(aStream);
    WriteRecord(header, w);
    for (TMemoryStream* part : {&scriptList, &featureList, &lookupList}) w.Bytes(part->Memory(), part->Size());
    if (withVariations) w.Bytes(variations.Memory(), variations.Size());
}

void TOpenTypeFeatureSetWriter::SaveFeatureVariations(TStream& aStream)
{
    // Offsets count from the table's start; equal condition sets and equal substitution
    // lists are stored once, and so are equal conditions and alternate Feature tables.
    TOpenTypeFeatureVariationList& records = fFeatureSet->Variations();
    // The current position is given as the base, so the version field below must be the next thing
    // written.
    TTableOptimizer optimizer(&aStream, aStream.Position());
    TStreamByteWriter w(aStream);
    w.U32(uint32_t{0x00010000});
    w.U32(records.Count(), "featureVariationRecordCount");
    for (TOpenTypeFeatureVariation* record : records) {
        auto conditions = std::make_unique<TTableOptimizerRefs>();
        for (const TVarCondition* condition : record->Conditions()) {
            // A condition without an axis has no axis index to write and is left out of the set.
            if (!condition->Axis()) continue;
            auto node = std::make_unique<TTableOptimizerBase>();
            TByteArrayWriter c(node->fStream);
            // Condition format 1. Axis 0 from 0.5 to 1.0 is written as 1, 0, 8192, 16384.
            c.U16(uint16_t{1});
            c.U16(condition->Axis()->LocationIndex(), "axisIndex");
            c.I16(F2Dot14(condition->NormalizedMinValue()));
            c.I16(F2Dot14(condition->NormalizedMaxValue()));
            conditions->fBaseRefs.push_back(optimizer.QueueChild(std::move(node), ofuint32));
        }
        // Queue is told the position where the offset will stand, so it must run before the
        // placeholder is written there.
        auto* set = static_cast<TTableOptimizerRefs*>(
            optimizer.Queue(aStream, aStream.Position(), ofuint32, std::move(conditions)));
        // The conditions had to be queued before the set could be compared. When an equal set
        // exists, they are withdrawn again and this set refers to the earlier one.
        if (TTableOptimizerRecursive* same = optimizer.FindSame(*set)) {
            for (TTableOptimizerBase* child : set->fBaseRefs) optimizer.Remove(child);
            set->fBaseRefs.clear();
            set->SetUse(same);
        }
        w.U32(TTableOptimizer::Placeholder(ofuint32));

        TVarFeatureSubstitutions& substitutions = record->Substitutions();
        // Must run before the indices are collected: the table lists them in ascending order, and
        // lists that differ only in order then compare equal.
        substitutions.SortAndRemoveDupes();
        auto node = std::make_unique<TTableOptimizerFeatureSubsts>();
        for (const TVarFeatureSubstitution* substitution : substitutions) {
            node->fIndices.push_back(Narrow<uint16_t>(substitution->FeatureFrom()->Id234(), "featureIndex"));
            // The alternate feature goes in as table bytes, as it has no FeatureList index to
            // refer to.
            node->fTables.push_back(FeatureTableBytes(*substitution->FeatureTo()));
        }
        auto* substs = static_cast<TTableOptimizerFeatureSubsts*>(
            optimizer.Queue(aStream, aStream.Position(), ofuint32, std::move(node)));
        // Here the comparison comes before any child is queued, so a repeated list has nothing to
        // withdraw.
        if (TTableOptimizerRecursive* same = optimizer.FindSame(*substs)) {
            substs->SetUse(same);
        } else {
            for (const QByteArray& table : substs->fTables) {
                auto feature = std::make_unique<TTableOptimizerBase>();
                feature->fStream = table;
                substs->fFeatures.push_back(optimizer.QueueChild(std::move(feature), ofuint32));
            }
        }
        w.U32(TTableOptimizer::Placeholder(ofuint32));
    }
    // Runs after the last record, so that the records stay contiguous and the tables they refer to
    // follow them.
    optimizer.ProcessAll(aStream);
}

void TOpenTypeFeatureSetWriter::SaveScriptList(TStream& aStream)
{
    TScriptRecords records;
    for (TOpenTypeFeatureScript* script : fFeatureSet->Scripts()) records.AddScript(*script);
    records.SaveToStream(aStream);
}

void TOpenTypeFeatureSetWriter::SaveFeatureList(TStream& aStream)
{
    const TOpenTypeFeatureList& features = fFeatureSet->Features();
    TFeatureListRecord list;
    list.featureRecords.resize(static_cast<size_t>(features.Count()));
    // Three features need 2 + 3 * 6 = 20 bytes, so the first Feature table starts at 20; if it is
    // 12 bytes long, the second starts at 32.
    const int64_t start = RecordSize(list);
    QByteArray tables;
    for (int32_t i = 0; i < features.Count(); ++i) {
        // The offset is taken before the table is appended. Equal Feature tables are not shared
        // here: each feature gets its own copy.
        list.featureRecords[static_cast<size_t>(i)] = {features[i]->Tag(), start + tables.size()};
        tables += FeatureTableBytes(*features[i]);
    }
    TStreamByteWriter w(aStream);
    WriteRecord(list, w);
    aStream.WriteBuffer(tables);
}

void TOpenTypeFeatureSetWriter::RaiseOverflow() const
{
    FeatureSetDebugLog(QStringLiteral("Offset overrun; should never happen!"));
    const int32_t percent = fHelper->OverrunPercentage();
    // Without a positive percentage the text is empty and the sentence ends after "rules".
    const QString by = percent > 0 ? QStringLiteral(" by %1 percent").arg(percent) : QString();
    RaiseError(QStringLiteral("The font contains too many OpenType features. Try to reduce the number of lookups, "
                              "subtables, and rules%s."),
               {by});
}

void TOpenTypeFeatureSetWriter::SaveLookupList(TStream& aStream)
{
    fHelper->Build(*fFeatureSet);
    // This is the total size of the Lookup tables, not of the LookupList's offset array. Subtable
    // offsets are computed from it before those tables have all been written.
    fLookupListSize = fHelper->LookupHeaderSize();
    const int32_t count = fHelper->Count();
    TLookupListRecord list;
    list.lookupOffsets.resize(static_cast<size_t>(count));
    const int64_t listSize = RecordSize(list);
    // One optimizer serves all ordinary lookups, which lets them share the tables their subtables
    // reach.
    fOptimizer = std::make_unique<TTableOptimizer>(fSubTableStream.get(), 0);
    for (int32_t i = 0; i < count; ++i) {
        TLookup& entry = fHelper->Items(i);
        // An equal lookup always comes earlier in the list, so its offset is already set. The
        // duplicate keeps its own LookupList record, and lookup ids stay valid as indices.
        if (entry.fDupe) {
            entry.fOffset = entry.fDupe->fOffset;
        } else {
            entry.fOffset = static_cast<int32_t>(fLookupStream->Position());
            WriteLookup(entry, entry.fOffset);
        }
        list.lookupOffsets[static_cast<size_t>(i)] = listSize + entry.fOffset;
    }
    TStreamByteWriter w(aStream);
    WriteRecord(list, w);
    // Must be checked before ProcessAll, while the stream holds nothing but subtables. A
    // difference means the two passes did not write the same sizes.
    if (fSubTableStream->Position() != fHelper->OptimizerOffset())
        RaiseError(QStringLiteral("Feature Optimizer Mismatch."));
    fOptimizer->ProcessAll(*fSubTableStream);
    fOptimizer.reset();
    // Looks at the size of the whole stream, so the caller must pass an empty one.
    if (aStream.Size() != listSize)
        RaiseError(QStringLiteral("Internal error: LookupListSize calculation failed"));
    // Every subtable offset was built on the expected size; if the real one differed, all of them
    // would be off by the difference.
    if (fLookupStream->Size() != fLookupListSize)
        RaiseError(QStringLiteral("Internal error: LookupSize calculation failed"));
    // The Extension subtables point past the subtable area into the extension part.
    const int64_t base = fSubTableStream->Size();
    for (int32_t i = 0; i < count; ++i) {
        TLookup& entry = fHelper->Items(i);
        // A duplicate has no subtables of its own; its record leads to the Lookup table of the
        // earlier entry.
        if (entry.fDupe || !entry.fExtended) continue;
        TExtensionRecord extension;
        extension.extensionLookupType = LookupTypeOf(*entry.fLookup);
        for (const auto& sub : entry.fSubs) {
            fSubTableStream->SetPosition(sub->fLookupOffset);
            TStreamByteWriter x(*fSubTableStream);
            // Counts from the Extension subtable itself: with base 1000, a subtable at 200 in the
            // extension part and the reserved place at 40, the offset is 1160.
            extension.extensionOffset = base + sub->fExtensionOffset - sub->fLookupOffset;
            WriteRecord(extension, x);
        }
    }
    fExtensionOffset = static_cast<int32_t>(aStream.Position() + fLookupStream->Size() + base);
    // The offsets assume exactly this order: Lookup tables, subtables with their shared tables,
    // extension part.
    for (TMemoryStream* part : {static_cast<TMemoryStream*>(fLookupStream.get()),
                                static_cast<TMemoryStream*>(fSubTableStream.get()),
                                static_cast<TMemoryStream*>(fExtensionStream.get())})
        aStream.WriteBuffer(part->Memory(), part->Size());
}

// aPosition is where this Lookup table will start in the Lookup stream. The subtables are written
// first because the record needs their offsets.
void TOpenTypeFeatureSetWriter::WriteLookup(TLookup& aEntry, int64_t aPosition)
{
    TAbstractFeatureSetLookup& lookup = *aEntry.fLookup;
    // A filter class that came as a mark attachment type goes back as one.
    TLookupTableRecord record =
        LookupTableRecordOf(lookup, aEntry.fExtended ? ExtensionTypeOf(lookup) : LookupTypeOf(lookup));
    record.subTableOffsets.clear();
    if (aEntry.fExtended) {
        WriteExtended(aEntry, aPosition, record.subTableOffsets);
    } else {
        for (const auto& sub : aEntry.fSubs) {
            // The subtable area begins after all Lookup tables. With 60 bytes of them, this one at
            // 20 and the subtable at 100 in its stream, the offset is 100 + 60 - 20 = 140.
            const int64_t offset = fSubTableStream->Size() + fLookupListSize - aPosition;
            if (offset > kMaxOffset16) RaiseOverflow();
            record.subTableOffsets.push_back(offset);
            const int64_t start = fSubTableStream->Size();
            fSubTableStream->SetPosition(start);
            fOptimizer->SetSubOffset(start);
            WriteSubTable(aEntry, *sub, *fSubTableStream, *fOptimizer);
            // Only the subtable's own bytes count here; the tables it queued are placed later by
            // ProcessAll.
            if (fSubTableStream->Size() - start != sub->GetSize())
                throw FontException(QStringLiteral("Lookup Size Mismatch!"));
        }
    }
    // The flag is already cleared when the class goes out as a mark attachment type, so no
    // filtering set is added then.
    if (record.lookupFlag & kLookupFlagUseMarkFilteringSet)
        record.markFilteringSet = lookup.FeatureSet()->FilterClasses().AddUnique(lookup.FilterClass());
    fLookupStream->Seek(0, soEnd);
    TStreamByteWriter w(*fLookupStream);
    WriteRecord(record, w);
}

void TOpenTypeFeatureSetWriter::WriteSubTable(TLookup& aEntry, TLookupSub& aSub, TOpenTypeFeatureFontStream& aStream,
                                              TTableOptimizer& aOptimizer)
{
    if (!aEntry.fPlain) {
        aSub.fLookupSub->SaveToFontStream(aStream, &aOptimizer);
        return;
    }
    // As the sizing pass wrote it: its bytes, and its tables queued here.
    const int64_t start = aStream.Position();
    aStream.WriteBuffer(aEntry.fBlock->Memory() + aSub.fBlockStart, aSub.fSize);
    // The queued tables remember positions within the sizing block and are shifted to the new
    // place: a subtable at 30 in the block and now at 500 moves them by 470. Adopting moves the
    // nodes out, so a subtable can be written this way only once.
    for (int32_t i = aSub.fFirstNode; i < aSub.fNodeEnd; ++i)
        aOptimizer.Adopt(std::move(aEntry.fNodes[static_cast<size_t>(i)]), start - aSub.fBlockStart);
}

int64_t TOpenTypeFeatureSetWriter::WriteExtensionSubTable(TLookupSub& aSub, int64_t aPosition)
{
    const int64_t offset = fSubTableStream->Size() + fLookupListSize - aPosition;
    if (offset > kMaxOffset16) RaiseOverflow();
    // SaveLookupList returns to this place once the size of the subtable area is known.
    aSub.fLookupOffset = static_cast<int32_t>(fSubTableStream->Size());
    fSubTableStream->SetSize(fSubTableStream->Size() + RecordSize<TExtensionRecord>());
    // The position must be at the end again, as SaveLookupList compares it with the expected size
    // of the area.
    fSubTableStream->Seek(0, soEnd);
    return offset;
}

void TOpenTypeFeatureSetWriter::WriteExtended(TLookup& aEntry, int64_t aPosition, std::vector<int64_t>& aOffsets)
{
    const int64_t base = fExtensionStream->Size();
    // The block already contains its tables with their offsets resolved relative to the subtables,
    // so it can be copied to any place unchanged.
    if (aEntry.fBlock && !aEntry.fApart) {
        // The sizing pass wrote this lookup's Extension part already.
        for (const auto& sub : aEntry.fSubs) {
            aOffsets.push_back(WriteExtensionSubTable(*sub, aPosition));
            sub->fExtensionOffset = static_cast<int32_t>(base + sub->fBlockStart);
        }
        fExtensionStream->SetPosition(base);
        fExtensionStream->WriteBuffer(aEntry.fBlock->Memory(), aEntry.fBlock->Size());
        return;
    }
    // An offset did not fit when the sizing pass placed the subtables' tables in one
    // area; offsets count from each subtable, so they would not fit here either: each
    // subtable is followed by its own tables.
    TTableOptimizer optimizer(fExtensionStream.get(), base);
    for (const auto& sub : aEntry.fSubs) {
        aOffsets.push_back(WriteExtensionSubTable(*sub, aPosition));
        const int64_t start = fExtensionStream->Size();
        fExtensionStream->SetPosition(start);
        optimizer.SetSubOffset(start);
        sub->fExtensionOffset = static_cast<int32_t>(start);
        WriteSubTable(aEntry, *sub, *fExtensionStream, optimizer);
        optimizer.ProcessAll(*fExtensionStream);
        // The next subtable must not reuse a table placed before it, since offsets are unsigned
        // and only reach forward.
        optimizer.ClearFull();
    }
}

} // namespace vellumite
