/*
 * Serialises a document's variation data as the OpenType tables avar, fvar, gvar, HVAR, MVAR and
 * STAT. The public save methods can run independently: each gathers what its table needs from the
 * axes, instances, glyph layers or masters, then writes to the given stream from its current
 * position. Where a header states counts or offsets that depend on the content, that content is
 * built or measured first, so the stream is written strictly forwards. avar, fvar and gvar cover
 * only the axes in use, and their counts and loops must agree on that choice; STAT lists all axes
 * of the document.
 */
#include "io/var_exporter.h"

#include <limits>

#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "io/var_records.h"
#include "variations/delta_set_index_map.h"
#include "variations/glyph_interpolators.h"
#include "variations/glyph_variation_data.h"
#include "variations/item_variation_store.h"
#include "variations/metrics_interpolators.h"

namespace vellumite {

namespace {

// Two 16-bit version words and four 32-bit offsets, as WriteHVAR writes them: 4 + 16 = 20. Another
// header field there must change this size too.
constexpr uint32_t kHVARHeaderSize = 20;
// The fields SaveToStreamGvar writes before the offset array: 2 + 2 + 2 + 2 + 4 + 2 + 2 + 4 = 20
// bytes.
constexpr uint32_t kGvarHeaderSize = 20;
// The size of one STAT axis value record of that format with aPairs axis/value pairs.
int64_t StatAxisValueSize(uint16_t aFormat, int32_t aPairs)
{
    // The cases must mirror WriteStatAxisValue, because SaveToStreamSTAT computes the record
    // offsets from these sizes before any record is written. A difference would shift the records
    // that follow.
    switch (aFormat) {
    case 1:
    case 2:
    case 3: {
        TStatAxisValueRecord record;
        record.format = aFormat;
        return RecordSize(record);
    }
    // An 8-byte header and 6 bytes per pair: two pairs give 8 + 12 = 20 bytes.
    case 4: return RecordSize<TStatAxisValue4Header>() + RecordSize<TStatAxisValuePair>() * aPairs;
    // For an unknown format the writer emits just the 16-bit format word.
    default: return 2;
    }
}

// The glyph's outline interpolator, prepared; nullptr when none is installed.
TGlyphLayerInterpolator* OutlineInterpolator(TGlyphContainer& aGlyph)
{
    // Must come before the interpolator is fetched. The cast also gives nullptr when the installed
    // interpolator is of another kind, and callers then treat the glyph as having no variations.
    aGlyph.Layers().InterpolatorNeeded();
    return dynamic_cast<TGlyphLayerInterpolator*>(aGlyph.Layers().Interpolator());
}

} // namespace

TVarExporter::TVarExporter(TFontContainer& aFontContainer)
    : fFontContainer(aFontContainer), fGlyphVariations(std::make_unique<TGlyphVariations>()),
      fValueRecords(std::make_unique<TMVValueRecords>()), fItemVariationStore(std::make_unique<TItemVariationStore>())
{
}

// Defined here, where the helper classes are complete types, as unique_ptr needs to delete them.
TVarExporter::~TVarExporter() = default;

// ---------------------------------------------------------------------------
// avar and fvar

void TVarExporter::SaveToStreamAvar(TStream& aStream)
{
    const TVariationAxes& axes = fFontContainer.VariationAxes();
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{1});
    w.U16(uint16_t{0});
    w.U16(uint16_t{0});
    // The number of used axes must equal the number of maps the loop below writes. Readers match
    // the maps to fvar's axes by position, so both tables walk the axis list in the same order
    // with the same filter.
    w.U16(axes.Used(), "axisCount");
    for (const auto& axis : axes)
        if (axis->axisUsed)
            axis->SaveValueMapsToStream(aStream);
}

void TVarExporter::SaveToStreamFvar(TStream& aStream)
{
    const TVariationAxes& axes = fFontContainer.VariationAxes();
    const TVarInstances& instances = fFontContainer.VarInstances();
    const int32_t axisCount = axes.Used();
    // One record serves all instances. Its size follows from the axis count and from whether
    // PostScript names are included, so the instanceSize computed before the loop holds for each
    // of them: with two axes 4 + 2 * 4 = 12 bytes, or 14 with the name ID.
    TFvarInstanceRecord instanceRecord(axisCount, instances.IncludesPostScriptNames());
    TFvarHeader header;
    header.axisCount = axisCount;
    header.axisSize = static_cast<uint16_t>(RecordSize<TFvarAxisRecord>());
    // Has to match the fInclude filter of the instance loop below.
    header.instanceCount = instances.IncludesCount();
    header.instanceSize = RecordSize(instanceRecord);
    TStreamByteWriter w(aStream);
    WriteRecord(header, w);
    for (const auto& axis : axes) {
        if (!axis->axisUsed)
            continue;
        TFvarAxisRecord record;
        record.axisTag = axis->AxisTag;
        // Axis limits are stored as 16.16 fixed-point numbers, so 1.5 becomes 0x00018000.
        record.minValue = DoubleToFixed(axis->minValue);
        record.defaultValue = DoubleToFixed(axis->defaultValue);
        record.maxValue = DoubleToFixed(axis->maxValue);
        record.flags = axis->Flags();
        record.axisNameID = axis->axisNameID;
        WriteRecord(record, w);
    }
    for (const auto& instance : instances) {
        if (!instance->fInclude)
            continue;
        instanceRecord.subfamilyNameID = StoredNameID(instance->SubfamilyNameID);
        // The record is reused; without this the coordinates of earlier instances would pile up
        // and the record would outgrow instanceSize.
        instanceRecord.coordinates.clear();
        // Coordinates follow the order of the axis records above. The instance's own list is
        // indexed by LocationIndex(), not by the position among the used axes, and the
        // design-space values are converted to the user scale that fvar's axis limits use.
        for (const auto& axis : axes)
            if (axis->axisUsed)
                instanceRecord.coordinates.push_back(
                    DoubleToFixed(axis->DesignSpaceToUser(instance->Coordinates().Items(axis->LocationIndex()))));
        instanceRecord.postScriptNameID = StoredNameID(instance->PostScriptNameID);
        WriteRecord(instanceRecord, w);
    }
}

// ---------------------------------------------------------------------------
// gvar

void TVarExporter::BuildGlyphVariationData(TMemoryStream& aData, TOffsets& aOffsets, TVarTuples& aSharedTuples)
{
    aOffsets.Clear();
    // There is one offset more than there are glyphs, and glyph g's data lie between offsets g and
    // g + 1. Glyphs with 10, 0 and 7 bytes give 0, 10, 10, 17, so an equal pair means no
    // variations.
    aOffsets.Add(0);
    for (int32_t g = 0; g < fFontContainer.GlyphCount(); ++g) {
        TGlyphContainer& glyph = *fFontContainer.Items(g);
        if (TGlyphLayerInterpolator* interpolator = OutlineInterpolator(glyph)) {
            // Saving a glyph is also what fills the shared tuples, so their number is final only
            // after the last glyph.
            interpolator->TupleVariationHeaders().SaveToStream(aData, aSharedTuples, g);
            // Written: the glyph's deltas need not stay (they are made again if asked
            // for), so the export does not hold every glyph's at once.
            glyph.Layers().InvalidateInstance();
        }
        // Checked before the cast below, since the offsets are held as signed 32-bit numbers.
        if (aData.Size() > std::numeric_limits<int32_t>::max())
            throw EWriteError(QStringLiteral("The glyph variation data exceed 2 GB"));
        aOffsets.Add(static_cast<int32_t>(aData.Size()));
    }
    aOffsets.Finalize();
}

void TVarExporter::SaveToStreamGvar(TStream& aStream)
{
    TMemoryStream data;
    TOffsets offsets;
    TVarTuples sharedTuples;
    // Built before the header, which needs the offset format and the number of shared tuples.
    BuildGlyphVariationData(data, offsets, sharedTuples);

    const int32_t glyphCount = fFontContainer.GlyphCount();
    if (glyphCount > 0xFFFF)
        throw EWriteError(QStringLiteral("gvar cannot hold %1 glyphs").arg(glyphCount));
    const uint32_t axisCount = static_cast<uint32_t>(fFontContainer.VariationAxes().Used());
    const bool longOffsets = offsets.Format() == ofuint32;
    // The parts follow one another as header, offsets, shared tuples, glyph data. Three glyphs
    // with short offsets give 20 + 4 * 2 = 28.
    const int64_t sharedTuplesOffset = kGvarHeaderSize + offsets.Size();
    // The shared tuples are at most TVarTuples::kMaxSharedTuples (the tuple index's 12
    // bits), so their count always fits; the checked writes say so.
    const int64_t sharedTupleCount = sharedTuples.Count();
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{1});
    w.U16(uint16_t{0});
    w.U16(axisCount, "axisCount");
    w.U16(sharedTupleCount, "sharedTupleCount");
    w.U32(sharedTuplesOffset, "sharedTuplesOffset");
    w.U16(glyphCount, "glyphCount");
    w.U16(longOffsets ? uint16_t{1} : uint16_t{0});
    // A shared tuple holds one 2-byte coordinate per axis. With tuples at 28, two axes and five
    // tuples, the glyph data start at 28 + 2 * 2 * 5 = 48.
    w.U32(sharedTuplesOffset + int64_t{axisCount} * 2 * sharedTupleCount, "glyphVariationDataArrayOffset");
    offsets.SaveToFontStream(aStream);
    sharedTuples.SaveToStream(aStream);
    if (longOffsets) {
        aStream.WriteBuffer(data.Memory(), data.Size());
        return;
    }
    // Short offsets are stored halved, so each glyph's data must start on an even byte. The
    // offsets in memory still index the unpadded data, hence the copy glyph by glyph: 7 bytes are
    // written as 8.
    for (int32_t g = 0; g + 1 < offsets.Count(); ++g) {
        const int32_t length = offsets[g + 1] - offsets[g];
        aStream.WriteBuffer(data.Memory() + offsets[g], length);
        if (length % 2)
            w.U8(uint8_t{0});
    }
}

// ---------------------------------------------------------------------------
// HVAR

void TVarExporter::BuildAdvanceWidthVariations(TItemVariationStore& aStore, TDeltaSetIndexMap& aMap)
{
    const TVariationAxes* axes = &fFontContainer.VariationAxes();
    for (int32_t g = 0; g < fFontContainer.GlyphCount(); ++g) {
        TGlyphLayerInterpolatorAdvanceWidth interpolator(axes, fFontContainer.Items(g)->Layers());
        interpolator.Prepare();
        auto entry = std::make_unique<TItemVariationOptimizeEntry>();
        for (const auto& header : interpolator.TupleVariationHeaders()) {
            if (header->DeltaAdvanceWidth() == 0)
                continue;
            // Region and delta are added together, so the same position in both lists belongs to
            // one region.
            entry->fRegionIndexes.Add(aStore.ForceRegion(*header));
            entry->fDeltaSet.Add(header->DeltaAdvanceWidth());
        }
        // Done for glyphs without deltas too, as the map is read by glyph index. It must precede
        // the next line, which moves the entry away.
        aMap.Add(entry->fValueRecord.get());
        aStore.CollectVariation(std::move(entry));
    }
    // Runs once all glyphs are collected, and before the store and the map are saved.
    aStore.ProcessCollectedEntries();
}

void TVarExporter::WriteHVAR(TStream& aStream, const TItemVariationStore& aStore, TDeltaSetIndexMap& aMap)
{
    // Saved to memory first because the map follows the store: a store of 100 bytes puts the map
    // at 120.
    TMemoryStream store;
    aStore.SaveToStream(store, &fFontContainer.VariationAxes());
    if (kHVARHeaderSize + store.Size() > std::numeric_limits<uint32_t>::max())
        throw EWriteError(QStringLiteral("The item variation store exceeds 4 GB"));
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{1});
    w.U16(uint16_t{0});
    w.U32(kHVARHeaderSize, "itemVariationStoreOffset");
    w.U32(kHVARHeaderSize + store.Size(), "advanceWidthMappingOffset");
    // Zero offsets mean that there are no side bearing mappings.
    w.U32(uint32_t{0});
    w.U32(uint32_t{0});
    aStream.WriteBuffer(store.Memory(), store.Size());
    aMap.SaveToStream(aStream);
}

void TVarExporter::SaveToStreamHVAR(TStream& aStream)
{
    TItemVariationStore store;
    TDeltaSetIndexMap map;
    BuildAdvanceWidthVariations(store, map);
    WriteHVAR(aStream, store, map);
}

// ---------------------------------------------------------------------------
// MVAR

void TVarExporter::BuildMetricsVariations(TItemVariationStore& aStore, TMVValueRecords& aValueRecords)
{
    TFontMetricsInterpolator* interpolator = GetInterpolator(*fFontContainer.FontMasters());
    // Without an interpolator the store and the list stay empty, and SaveToStreamMVAR writes a
    // table with no value records.
    if (!interpolator)
        return;
    const TFontMetricsHeaders& headers = interpolator->FontMetricsHeaders();
    TItemVariationDataSubtable scratch;
    for (int32_t i = 0; i < TVariationMetrics::kValueCount; ++i) {
        scratch.Clear();
        // Fetched anew after each Clear, as the scratch subtable is reused for every metric.
        TDeltaSet* deltas = scratch.AddDeltaSet();
        for (const auto& header : headers) {
            const int32_t delta = header->Delta(i);
            if (delta == 0)
                continue;
            scratch.RegionIndexes.Add(aStore.ForceRegion(*header));
            deltas->Add(delta);
        }
        // A metric that no master changes gets no record, which readers take as no variation.
        if (scratch.RegionIndexes.Count() == 0)
            continue;
        auto record = std::make_unique<TMVValueRecord>();
        record->valueTag = TVariationMetrics::TagOf(i);
        // Gives the record the outer and inner index under which its deltas are found in the
        // store.
        aStore.MergeVariation(scratch, *record);
        aValueRecords.Add(std::move(record));
    }
}

void TVarExporter::SaveToStreamMVAR(TStream& aStream)
{
    TItemVariationStore store;
    TMVValueRecords records;
    BuildMetricsVariations(store, records);
    // The records were built in metric index order, but readers may search them by tag.
    records.SortByTag();
    TMVARHeader header;
    header.valueRecordSize = static_cast<uint16_t>(RecordSize<TMVARValueRecord>());
    header.valueRecordCount = records.Count();
    // The store follows the records directly: three records give 12 + 3 * 8 = 36.
    header.itemVariationStoreOffset = RecordSize(header) + header.valueRecordSize * int64_t(records.Count());
    TStreamByteWriter w(aStream);
    WriteRecord(header, w);
    for (const auto& record : records)
        WriteRecord(TMVARValueRecord{record->valueTag, record->deltaSetOuterIndex, record->deltaSetInnerIndex}, w);
    store.SaveToStream(aStream, &fFontContainer.VariationAxes());
}

// ---------------------------------------------------------------------------
// STAT

void TVarExporter::WriteStatAxisValue(TStream& aStream, const TStatAxisValue& aValue)
{
    TStreamByteWriter w(aStream);
    const TAxisCombinations& pairs = *aValue.axisCombinations;
    switch (aValue.format) {
    case 1:
    case 2:
    case 3: {
        // These formats describe a single axis, so only the first pair is used, and the list must
        // hold at least one.
        const TAxisItem& first = *pairs.Items(0);
        TStatAxisValueRecord record;
        record.format = aValue.format;
        record.axisIndex = first.axis->ItemIndex();
        record.flags = aValue.Flags();
        record.valueNameID = aValue.valueNameID;
        record.value = DoubleToFixed(first.value);
        // The range limits are already held as raw fixed-point numbers, unlike the value and the
        // linked value.
        record.rangeMinValue = aValue.rangeMinValue.Raw();
        record.rangeMaxValue = aValue.rangeMaxValue.Raw();
        record.linkedValue = DoubleToFixed(aValue.linkedValue);
        WriteRecord(record, w);
        break;
    }
    case 4: {
        WriteRecord(TStatAxisValue4Header{4, pairs.Count(), aValue.Flags(), aValue.valueNameID}, w);
        for (const auto& pair : pairs)
            WriteRecord(TStatAxisValuePair{pair->axis->ItemIndex(), DoubleToFixed(pair->value)}, w);
        break;
    }
    default:
        w.U16(aValue.format);
        break;
    }
}

void TVarExporter::SaveToStreamSTAT(TStream& aStream)
{
    TVariationAxes& axes = fFontContainer.VariationAxes();
    const TStyleAttributes& style = fFontContainer.StyleAttributes();
    const TStatAxisValues& values = *style.StatAxisValues;
    const int32_t axisCount = axes.Count();
    const int32_t valueCount = values.Count();
    if (axisCount > 0xFFFF || valueCount > 0xFFFF)
        throw EWriteError(QStringLiteral("STAT cannot hold %1 axes and %2 axis values").arg(axisCount).arg(valueCount));

    // The offsets of the records count from the offset array.
    std::vector<uint16_t> offsets;
    // The first record follows the offset array itself. Three format 1 values of 12 bytes get the
    // offsets 6, 18 and 30.
    int64_t position = 2 * int64_t(valueCount);
    for (const auto& value : values) {
        // Only a record's start has to fit 16 bits; the last record may run past that limit.
        if (position > 0xFFFF)
            throw EWriteError(QStringLiteral("The STAT axis values do not fit 16-bit offsets"));
        offsets.push_back(static_cast<uint16_t>(position));
        position += StatAxisValueSize(value->format, value->axisCombinations->Count());
    }

    TStatHeader header;
    const int64_t headerSize = RecordSize(header);
    header.designAxisSize = static_cast<uint16_t>(RecordSize<TStatDesignAxisRecord>());
    header.designAxisCount = axisCount;
    // An empty list gets offset zero. With two axes the records start at 20 and the value offsets
    // at 20 + 2 * 8 = 36.
    header.designAxesOffset = axisCount > 0 ? static_cast<uint32_t>(headerSize) : 0;
    header.axisValueCount = valueCount;
    header.offsetToAxisValueOffsets =
        valueCount > 0 ? static_cast<uint32_t>(headerSize + header.designAxisSize * int64_t(axisCount)) : 0;
    header.elidedFallbackNameID = StoredNameID(style.ElidedFallbackNameID);
    TStreamByteWriter w(aStream);
    WriteRecord(header, w);

    axes.RebuildIds();
    for (const auto& axis : axes)
        WriteRecord(TStatDesignAxisRecord{axis->AxisTag, axis->axisNameID, axis->axisOrdering}, w);
    // Written in the order of the values, straight before their records, as the positions computed
    // above assume.
    for (uint16_t offset : offsets)
        w.U16(offset);
    for (const auto& value : values)
        WriteStatAxisValue(aStream, *value);
}

} // namespace vellumite
