#include "io/var_exporter.h"

#include <limits>

#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"
#include "variations/delta_set_index_map.h"
#include "variations/glyph_interpolators.h"
#include "variations/glyph_variation_data.h"
#include "variations/item_variation_store.h"
#include "variations/metrics_interpolators.h"

namespace vellumite {

namespace {

constexpr uint32_t kHVARHeaderSize = 20;
constexpr uint32_t kGvarHeaderSize = 20;
constexpr uint32_t kStatHeaderSize = 20;
constexpr uint32_t kStatDesignAxisSize = 8;
constexpr uint32_t kFvarAxisSize = 20;
constexpr uint32_t kMVARValueRecordSize = 8;

// The size of one STAT axis value record of that format with aPairs axis/value pairs.
int64_t StatAxisValueSize(uint16_t aFormat, int32_t aPairs)
{
    switch (aFormat) {
    case 1: return 12;
    case 2: return 20;
    case 3: return 16;
    case 4: return 8 + 6 * int64_t(aPairs);
    default: return 2;
    }
}

uint16_t NameID(int32_t aNameID) { return static_cast<uint16_t>(aNameID); }

// The glyph's outline interpolator, prepared; nullptr when none is installed.
TGlyphLayerInterpolator* OutlineInterpolator(TGlyphContainer& aGlyph)
{
    aGlyph.Layers().InterpolatorNeeded();
    return dynamic_cast<TGlyphLayerInterpolator*>(aGlyph.Layers().Interpolator());
}

} // namespace

TVarExporter::TVarExporter(TFontContainer& aFontContainer)
    : fFontContainer(aFontContainer), fGlyphVariations(std::make_unique<TGlyphVariations>()),
      fValueRecords(std::make_unique<TMVValueRecords>()), fItemVariationStore(std::make_unique<TItemVariationStore>())
{
}

TVarExporter::~TVarExporter() = default;

// ---------------------------------------------------------------------------
// avar and fvar

void TVarExporter::SaveToStreamAvar(TStream& aStream)
{
    const TVariationAxes& axes = fFontContainer.VariationAxes();
    TStreamHelper h(aStream);
    h.WriteUInt16BE(1);
    h.WriteUInt16BE(0);
    h.WriteUInt16BE(0);
    h.WriteUInt16BE(static_cast<uint32_t>(axes.Used()));
    for (const auto& axis : axes)
        if (axis->axisUsed)
            axis->SaveValueMapsToStream(aStream);
}

void TVarExporter::SaveToStreamFvar(TStream& aStream)
{
    const TVariationAxes& axes = fFontContainer.VariationAxes();
    const TVarInstances& instances = fFontContainer.VarInstances();
    const uint32_t axisCount = static_cast<uint32_t>(axes.Used());
    const bool postScriptNames = instances.IncludesPostScriptNames();
    TStreamHelper h(aStream);
    h.WriteUInt16BE(1);
    h.WriteUInt16BE(0);
    h.WriteUInt16BE(16);
    h.WriteUInt16BE(2);
    h.WriteUInt16BE(axisCount);
    h.WriteUInt16BE(kFvarAxisSize);
    h.WriteUInt16BE(static_cast<uint32_t>(instances.IncludesCount()));
    h.WriteUInt16BE(axisCount * 4 + (postScriptNames ? 6 : 4));
    for (const auto& axis : axes) {
        if (!axis->axisUsed)
            continue;
        h.WriteTag(axis->AxisTag);
        h.WriteFixedDoubleBE(axis->minValue);
        h.WriteFixedDoubleBE(axis->defaultValue);
        h.WriteFixedDoubleBE(axis->maxValue);
        h.WriteUInt16BE(axis->Flags());
        h.WriteUInt16BE(axis->axisNameID);
    }
    for (const auto& instance : instances) {
        if (!instance->fInclude)
            continue;
        h.WriteUInt16BE(NameID(instance->SubfamilyNameID));
        h.WriteUInt16BE(0);
        for (const auto& axis : axes)
            if (axis->axisUsed)
                h.WriteFixedDoubleBE(axis->DesignSpaceToUser(instance->Coordinates().Items(axis->LocationIndex())));
        if (postScriptNames)
            h.WriteUInt16BE(NameID(instance->PostScriptNameID));
    }
}

// ---------------------------------------------------------------------------
// gvar

void TVarExporter::BuildGlyphVariationData(TMemoryStream& aData, TOffsets& aOffsets, TVarTuples& aSharedTuples)
{
    aOffsets.Clear();
    aOffsets.Add(0);
    for (int32_t g = 0; g < fFontContainer.GlyphCount(); ++g) {
        if (TGlyphLayerInterpolator* interpolator = OutlineInterpolator(*fFontContainer.Items(g)))
            interpolator->TupleVariationHeaders().SaveToStream(aData, aSharedTuples, g);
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
    BuildGlyphVariationData(data, offsets, sharedTuples);

    const int32_t glyphCount = fFontContainer.GlyphCount();
    if (glyphCount > 0xFFFF)
        throw EWriteError(QStringLiteral("gvar cannot hold %1 glyphs").arg(glyphCount));
    const uint32_t axisCount = static_cast<uint32_t>(fFontContainer.VariationAxes().Used());
    const bool longOffsets = offsets.Format() == ofuint32;
    const uint32_t sharedTuplesOffset = kGvarHeaderSize + static_cast<uint32_t>(offsets.Size());
    TStreamHelper h(aStream);
    h.WriteUInt16BE(1);
    h.WriteUInt16BE(0);
    h.WriteUInt16BE(axisCount);
    h.WriteUInt16BE(static_cast<uint32_t>(sharedTuples.Count()));
    h.WriteUInt32BE(sharedTuplesOffset);
    h.WriteUInt16BE(static_cast<uint32_t>(glyphCount));
    h.WriteUInt16BE(longOffsets ? 1 : 0);
    h.WriteUInt32BE(sharedTuplesOffset + axisCount * 2 * static_cast<uint32_t>(sharedTuples.Count()));
    offsets.SaveToFontStream(aStream);
    sharedTuples.SaveToStream(aStream);
    if (longOffsets) {
        aStream.WriteBuffer(data.Memory(), data.Size());
        return;
    }
    for (int32_t g = 0; g + 1 < offsets.Count(); ++g) {
        const int32_t length = offsets[g + 1] - offsets[g];
        aStream.WriteBuffer(data.Memory() + offsets[g], length);
        if (length % 2)
            h.WriteUInt8(0);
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
            entry->fRegionIndexes.Add(aStore.ForceRegion(*header));
            entry->fDeltaSet.Add(header->DeltaAdvanceWidth());
        }
        aMap.Add(entry->fValueRecord.get());
        aStore.CollectVariation(std::move(entry));
    }
    aStore.ProcessCollectedEntries();
}

void TVarExporter::WriteHVAR(TStream& aStream, const TItemVariationStore& aStore, TDeltaSetIndexMap& aMap)
{
    TMemoryStream store;
    aStore.SaveToStream(store, &fFontContainer.VariationAxes());
    if (kHVARHeaderSize + store.Size() > std::numeric_limits<uint32_t>::max())
        throw EWriteError(QStringLiteral("The item variation store exceeds 4 GB"));
    TStreamHelper h(aStream);
    h.WriteUInt16BE(1);
    h.WriteUInt16BE(0);
    h.WriteUInt32BE(kHVARHeaderSize);
    h.WriteUInt32BE(kHVARHeaderSize + static_cast<uint32_t>(store.Size()));
    h.WriteUInt32BE(0);
    h.WriteUInt32BE(0);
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
    if (!interpolator)
        return;
    const TFontMetricsHeaders& headers = interpolator->FontMetricsHeaders();
    TItemVariationDataSubtable scratch;
    for (int32_t i = 0; i < TVariationMetrics::kValueCount; ++i) {
        scratch.Clear();
        TDeltaSet* deltas = scratch.AddDeltaSet();
        for (const auto& header : headers) {
            const int32_t delta = header->Delta(i);
            if (delta == 0)
                continue;
            scratch.RegionIndexes.Add(aStore.ForceRegion(*header));
            deltas->Add(delta);
        }
        if (scratch.RegionIndexes.Count() == 0)
            continue;
        auto record = std::make_unique<TMVValueRecord>();
        record->valueTag = TVariationMetrics::TagOf(i);
        aStore.MergeVariation(scratch, *record);
        aValueRecords.Add(std::move(record));
    }
}

void TVarExporter::SaveToStreamMVAR(TStream& aStream)
{
    TItemVariationStore store;
    TMVValueRecords records;
    BuildMetricsVariations(store, records);
    records.SortByTag();
    TStreamHelper h(aStream);
    h.WriteUInt16BE(1);
    h.WriteUInt16BE(0);
    h.WriteUInt16BE(0);
    h.WriteUInt16BE(kMVARValueRecordSize);
    h.WriteUInt16BE(static_cast<uint32_t>(records.Count()));
    h.WriteUInt16BE(12 + kMVARValueRecordSize * static_cast<uint32_t>(records.Count()));
    for (const auto& record : records) {
        h.WriteTag(record->valueTag);
        h.WriteUInt16BE(record->deltaSetOuterIndex);
        h.WriteUInt16BE(record->deltaSetInnerIndex);
    }
    store.SaveToStream(aStream, &fFontContainer.VariationAxes());
}

// ---------------------------------------------------------------------------
// STAT

void TVarExporter::WriteStatAxisValue(TStream& aStream, const TStatAxisValue& aValue)
{
    TStreamHelper h(aStream);
    const TAxisCombinations& pairs = *aValue.axisCombinations;
    h.WriteUInt16BE(aValue.format);
    switch (aValue.format) {
    case 1:
    case 2:
    case 3: {
        const TAxisItem& first = *pairs.Items(0);
        h.WriteUInt16BE(static_cast<uint32_t>(first.axis->ItemIndex()));
        h.WriteUInt16BE(aValue.Flags());
        h.WriteUInt16BE(aValue.valueNameID);
        h.WriteFixedDoubleBE(first.value);
        if (aValue.format == 2) {
            h.WriteFixedBE(aValue.rangeMinValue.Raw());
            h.WriteFixedBE(aValue.rangeMaxValue.Raw());
        } else if (aValue.format == 3) {
            h.WriteFixedDoubleBE(aValue.linkedValue);
        }
        break;
    }
    case 4:
        h.WriteUInt16BE(static_cast<uint32_t>(pairs.Count()));
        h.WriteUInt16BE(aValue.Flags());
        h.WriteUInt16BE(aValue.valueNameID);
        for (const auto& pair : pairs) {
            h.WriteUInt16BE(static_cast<uint32_t>(pair->axis->ItemIndex()));
            h.WriteFixedDoubleBE(pair->value);
        }
        break;
    default:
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
    int64_t position = 2 * int64_t(valueCount);
    for (const auto& value : values) {
        if (position > 0xFFFF)
            throw EWriteError(QStringLiteral("The STAT axis values do not fit 16-bit offsets"));
        offsets.push_back(static_cast<uint16_t>(position));
        position += StatAxisValueSize(value->format, value->axisCombinations->Count());
    }

    TStreamHelper h(aStream);
    h.WriteUInt16BE(1);
    h.WriteUInt16BE(2);
    h.WriteUInt16BE(kStatDesignAxisSize);
    h.WriteUInt16BE(static_cast<uint32_t>(axisCount));
    h.WriteUInt32BE(axisCount > 0 ? kStatHeaderSize : 0);
    h.WriteUInt16BE(static_cast<uint32_t>(valueCount));
    h.WriteUInt32BE(valueCount > 0 ? kStatHeaderSize + kStatDesignAxisSize * static_cast<uint32_t>(axisCount) : 0);
    h.WriteUInt16BE(NameID(style.ElidedFallbackNameID));

    axes.RebuildIds();
    for (const auto& axis : axes) {
        h.WriteTag(axis->AxisTag);
        h.WriteUInt16BE(axis->axisNameID);
        h.WriteUInt16BE(axis->axisOrdering);
    }
    for (uint16_t offset : offsets)
        h.WriteUInt16BE(offset);
    for (const auto& value : values)
        WriteStatAxisValue(aStream, *value);
}

} // namespace vellumite
