#include "io/var_importer.h"

#include <QString>

#include "designspace/font_masters.h"
#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "glyph/layer_stack.h"
#include "fontdata/stream_helper.h"
#include "platform/genericlist.h"
#include "variations/byte_cursor.h"
#include "variations/metrics_interpolators.h"

namespace vellumite {

namespace {

constexpr int32_t kAxisRecordSize = 20;    // tag, three Fixed values, flags, name ID
constexpr int32_t kInstanceRecordBase = 4; // subfamily name ID and flags

double ReadFixed(TByteCursor& c) { return FixedToDouble(c.U32()); }

TTag ReadTag(TByteCursor& c)
{
    c.Need(4);
    const TTag tag = TTag::FromBytes(c.Data());
    c.Skip(4);
    return tag;
}

// The cursor over the bytes from the stream's position to its end; the stream is
// left where it was.
template <typename F> void ReadTable(TStream& aStream, F&& aRead)
{
    const int64_t start = aStream.Position();
    ReadThroughCursor(aStream, std::forward<F>(aRead), kVariationDataShortRead);
    aStream.Seek(start, soBeginning);
}

} // namespace

TVarImporter::TVarImporter(TFontContainer* aFontContainer)
    : fFontContainer(aFontContainer),
      fGlyphVariations(std::make_unique<TGlyphVariations>()),
      fValueRecords(std::make_unique<TMVValueRecords>()),
      fItemVariationStore(std::make_unique<TItemVariationStore>())
{
}

TVarImporter::~TVarImporter() = default;

// --- fvar -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamFvar(TStream& aStream)
{
    TVariationAxes& axes = fFontContainer->VariationAxes();
    ReadTable(aStream, [&](TByteCursor& c) {
        const uint16_t major = c.U16();
        const uint16_t minor = c.U16();
        if (major != 1) RaiseFontExceptionFmt(QStringLiteral("Unknown fvar table version (%d.%d)"), {major, minor});
        const int64_t axesArrayOffset = c.U16();
        c.U16();
        const int32_t axisCount = c.U16();
        const int64_t axisSize = c.U16();
        const int32_t instanceCount = c.U16();
        const int64_t instanceSize = c.U16();
        // Records closer together than their own size would be read over each other,
        // and would let a few bytes stand for thousands of axes.
        if (axisCount > 0 && axisSize < kAxisRecordSize)
            RaiseError(QStringLiteral("The fvar axis records are %d bytes apart, less than their size"), {axisSize});
        if (instanceCount > 0 && instanceSize < kInstanceRecordBase + 4LL * axisCount)
            RaiseError(QStringLiteral("The fvar instance records are %d bytes apart, less than their size"),
                       {instanceSize});

        for (int32_t i = 0; i < axisCount; ++i) {
            TByteCursor r = c.Sub(axesArrayOffset + i * axisSize, kAxisRecordSize);
            const TTag tag = ReadTag(r);
            const double minValue = ReadFixed(r);
            const double defaultValue = ReadFixed(r);
            const double maxValue = ReadFixed(r);
            const uint16_t flags = r.U16();
            const uint16_t nameID = r.U16();
            TVariationAxis* axis = axes.AddVariationAxis(-1);
            axis->axisUsed = true;
            axis->InitByTag(tag.ToQString());
            axis->minValue = minValue;
            axis->defaultValue = defaultValue;
            axis->maxValue = maxValue;
            axis->axisHidden = (flags & 1) != 0;
            axis->axisNameID = nameID;
            axis->SetSelected(i == 0);
        }
        axes.RebuildIds();

        const int64_t instancesStart = axesArrayOffset + int64_t(axisCount) * axisSize;
        const bool withPostScriptName = instanceSize == 4LL * axisCount + 6;
        for (int32_t i = 0; i < instanceCount; ++i) {
            TByteCursor r = c.Sub(instancesStart + i * instanceSize,
                                  kInstanceRecordBase + 4LL * axisCount + (withPostScriptName ? 2 : 0));
            const uint16_t subfamilyNameID = r.U16();
            const uint16_t flags = r.U16();
            TVarInstance* instance = fFontContainer->VarInstances().AddInstance();
            instance->SetInclude(true);
            instance->SubfamilyNameID = subfamilyNameID;
            instance->flags = flags;
            TVarCoordinates& coordinates = instance->Coordinates();
            coordinates.Clear();
            for (int32_t a = 0; a < axisCount; ++a) coordinates.Add(static_cast<float>(ReadFixed(r)));
            if (withPostScriptName) instance->PostScriptNameID = r.U16();
        }
    });
}

// --- avar -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamAvar(TStream& aStream)
{
    const int64_t start = aStream.Position();
    TStreamHelper h(aStream);
    const uint16_t major = h.ReadUInt16BE();
    h.ReadUInt16BE();
    if (major != 1) {
        aStream.Seek(start, soBeginning);
        return;
    }
    h.ReadUInt16BE();
    const int32_t axisCount = h.ReadUInt16BE();
    TVariationAxes& axes = fFontContainer->VariationAxes();
    for (int32_t i = 0; i < axisCount; ++i) axes.Items(i)->LoadValueMapsFromStream(aStream);
    aStream.Seek(start, soBeginning);
}

// --- gvar -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamGvar(TStream& aStream)
{
    TFontContainer& fc = *fFontContainer;
    ReadTable(aStream, [&](TByteCursor& c) {
        const uint16_t major = c.U16();
        const uint16_t minor = c.U16();
        if (major != 1) RaiseFontExceptionFmt(QStringLiteral("Unknown gvar table version (%d.%d)"), {major, minor});
        const int32_t axisCount = c.U16();
        if (axisCount != fc.VariationAxes().Used()) RaiseError(QStringLiteral("Unexpected value for AxisCount in gvar"));
        c.Skip(6);
        const int32_t glyphCount = c.U16();
        if (glyphCount != fc.GlyphCount()) RaiseError(QStringLiteral("Unexpected value for GlyphCount in gvar"));

        fOutlines.clear();
        fOutlines.reserve(static_cast<size_t>(glyphCount));
        std::vector<const TVarGlyphOutline*> outlines;
        std::vector<TGlyphLayers*> stacks;
        for (int32_t g = 0; g < glyphCount; ++g) {
            TGlyphContainer* glyph = fc.Items(g);
            TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
            fOutlines.push_back(layer ? VarGlyphOutlineOf(*layer) : TVarGlyphOutline{});
            stacks.push_back(layer ? &glyph->Layers() : nullptr);
        }
        for (size_t g = 0; g < fOutlines.size(); ++g) outlines.push_back(stacks[g] ? &fOutlines[g] : nullptr);
        fGlyphVariations->LoadFromTable(c.Data() - c.Position(), c.Size(), outlines, axisCount, stacks);
    });
}

// --- STAT -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamSTAT(TStream& aStream)
{
    TVariationAxes& axes = fFontContainer->VariationAxes();
    TStyleAttributes& style = fFontContainer->StyleAttributes();
    ReadTable(aStream, [&](TByteCursor& c) {
        const uint16_t major = c.U16();
        const uint16_t minor = c.U16();
        if (major != 1) return;
        const int64_t designAxisSize = c.U16();
        const int32_t designAxisCount = c.U16();
        const int64_t designAxesOffset = c.U32();
        const int32_t axisValueCount = c.U16();
        const int64_t offsetToAxisValueOffsets = c.U32();
        if (minor != 0) style.ElidedFallbackNameID = c.U16();

        // The design axes in record order: axis values name them by this index.
        TList<TTag> designAxes;
        if (designAxisCount > 0 && designAxesOffset > 0 && designAxisSize >= 8) {
            for (int32_t i = 0; i < designAxisCount; ++i) {
                TByteCursor r = c.Sub(designAxesOffset + i * designAxisSize, 8);
                const TTag tag = ReadTag(r);
                const uint16_t nameID = r.U16();
                const uint16_t ordering = r.U16();
                designAxes.Add(tag);
                TVariationAxis* axis = axes.FindByTag(tag);
                if (!axis) {
                    axis = axes.AddVariationAxis(-1);
                    axis->axisUsed = false;
                    axis->InitByTag(tag.ToQString());
                    axis->axisNameID = nameID;
                }
                axis->axisOrdering = ordering;
            }
            axes.RebuildIds();
        }

        auto axisOf = [&](int32_t aIndex) {
            TVariationAxis* axis = axes.FindByTag(designAxes.Items(aIndex));
            if (!axis) RaiseError(QStringLiteral("Axis not found in VariationAxes"));
            return axis;
        };
        for (int32_t i = 0; i < axisValueCount; ++i) {
            TByteCursor offsets = c.Sub(offsetToAxisValueOffsets + 2LL * i, 2);
            TByteCursor r = c.Sub(0, c.Size());
            r.SeekTo(offsetToAxisValueOffsets + offsets.U16());
            const uint16_t format = r.U16();
            if (format < 1 || format > 4) continue;
            TStatAxisValue* value = nullptr;
            if (format == 4) {
                const int32_t count = r.U16();
                const uint16_t flags = r.U16();
                const uint16_t valueNameID = r.U16();
                r.Need(6LL * count);
                value = style.StatAxisValues->AddStatAxisValue();
                value->format = format;
                value->SetFlags(flags);
                value->valueNameID = valueNameID;
                for (int32_t k = 0; k < count; ++k) {
                    const int32_t axisIndex = r.U16();
                    value->AddAxisValue(axisOf(axisIndex), ReadFixed(r));
                }
            } else {
                const int32_t axisIndex = r.U16();
                const uint16_t flags = r.U16();
                const uint16_t valueNameID = r.U16();
                const double v = ReadFixed(r);
                uint32_t rangeMin = 0, rangeMax = 0;
                double linked = 0;
                if (format == 2) {
                    rangeMin = r.U32();
                    rangeMax = r.U32();
                } else if (format == 3) {
                    linked = ReadFixed(r);
                }
                TVariationAxis* axis = axisOf(axisIndex);
                value = style.StatAxisValues->AddStatAxisValue();
                value->format = format;
                value->SetFlags(flags);
                value->valueNameID = valueNameID;
                value->AddAxisValue(axis, v);
                if (format == 2) {
                    value->rangeMinValue = TFixedRec::FromRaw(rangeMin);
                    value->rangeMaxValue = TFixedRec::FromRaw(rangeMax);
                } else if (format == 3) {
                    value->linkedValue = linked;
                }
            }
            value->SetSelected(i == 0);
        }
    });
}

// --- MVAR -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamMVAR(TStream& aStream)
{
    const int32_t axisCount = fFontContainer->VariationAxes().Used();
    ReadTable(aStream, [&](TByteCursor& c) {
        const uint16_t major = c.U16();
        const uint16_t minor = c.U16();
        if (major != 1) RaiseFontExceptionFmt(QStringLiteral("Unknown MVAR table version (%d.%d)"), {major, minor});
        c.U16();
        const int64_t valueRecordSize = c.U16();
        const int32_t valueRecordCount = c.U16();
        const int64_t storeOffset = c.U16();
        if (valueRecordCount > 0 && valueRecordSize < 8)
            RaiseError(QStringLiteral("The MVAR value records are %d bytes apart, less than their size"),
                       {valueRecordSize});
        for (int32_t i = 0; i < valueRecordCount; ++i) {
            TByteCursor r = c.Sub(12 + i * valueRecordSize, 8);
            auto record = std::make_unique<TMVValueRecord>();
            record->valueTag = ReadTag(r);
            record->deltaSetOuterIndex = r.U16();
            record->deltaSetInnerIndex = r.U16();
            fValueRecords->Add(std::move(record));
        }
        if (storeOffset == 0) return;
        TByteCursor store = c.Sub(storeOffset, c.Size() - storeOffset);
        fItemVariationStore->Load(store, axisCount);
    });
}

// --- masters ----------------------------------------------------------------------------

void TVarImporter::InstantiateMasters()
{
    TFontContainer& fc = *fFontContainer;
    TVariationAxes& axes = fc.VariationAxes();
    TFontMasters& masters = *fc.FontMasters();

    for (int32_t i = 0; i < fc.VarInstances().Count(); ++i) {
        TVarCoordinates& coordinates = fc.VarInstances().Items(i)->Coordinates();
        for (int32_t a = 0; a < coordinates.Count() && a < axes.Count(); ++a)
            coordinates.SetItem(a, static_cast<float>(axes.Items(a)->UserToDesignSpace(coordinates[a])));
    }

    auto forEachTuple = [&](auto&& aVisit) {
        for (int32_t g = 0; g < fGlyphVariations->Count(); ++g) {
            TTupleVariationHeaders& headers = *fGlyphVariations->Items(g);
            for (int32_t h = 0; h < headers.Count(); ++h) {
                const TTupleVariationHeader& header = *headers.Items(h);
                for (const TVarTuple* tuple : {&header.PeakTuple(), &header.StartTuple(), &header.EndTuple()}) {
                    TVarTuple copy;
                    copy.Assign(*tuple);
                    aVisit(headers, masters.ForceMaster(copy, true));
                }
            }
        }
    };
    forEachTuple([](TTupleVariationHeaders&, TFontMaster*) {});

    for (int32_t m = 0; m < masters.Count(); ++m) {
        TFontMaster* master = masters.Items(m);
        if (!master->IsPrimary()) continue;
        for (int32_t r = 0; r < fValueRecords->Count(); ++r) fItemVariationStore->Apply(*master, *fValueRecords->Items(r));
    }
    // A master at the peak of a metrics region needs metrics of its own. The masters are
    // collected first: making one primary drops the interpolator.
    TFontMasterReferenceList peaks;
    if (const TFontMetricsInterpolator* interpolator = GetInterpolator(masters)) {
        const TFontMetricsHeaders& headers = interpolator->FontMetricsHeaders();
        for (int32_t h = 0; h < headers.Count(); ++h) {
            TFontMaster* master = nullptr;
            if (masters.FindByTuple(headers.Items(h)->PeakTuple(), master)) peaks.AddUnique(master);
        }
    }
    for (TFontMaster* master : peaks) masters.ForcePrimary(master);
    masters.InvalidateInstance();

    forEachTuple([](TTupleVariationHeaders& aHeaders, TFontMaster* aMaster) { aHeaders.GenerateLayer(aMaster); });
}

} // namespace vellumite
