/*
 * Reads the variation tables into the document in two stages. The fvar and STAT readers add axes
 * directly, so fvar has to come first: it adds an axis per record without looking for an existing
 * one, and avar, gvar and MVAR rely on the axes it leaves. Glyph and metric deltas are parked in
 * fGlyphVariations, fValueRecords and fItemVariationStore. InstantiateMasters comes last, when the
 * axis maps and both sets of deltas are in place, and turns them into masters, metrics and layers.
 */
#include "io/var_importer.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <vector>

#include "designspace/font_masters.h"
#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "glyph/layer_stack.h"
#include "io/var_records.h"
#include "platform/genericlist.h"
#include "variations/byte_cursor.h"
#include "variations/metrics_interpolators.h"

namespace vellumite {

namespace {

// The cursor over the bytes from the stream's position to its end; the stream is
// left where it was.
template <typename F> void ReadTable(TStream& aStream, F&& aRead)
{
    const int64_t start = aStream.Position();
    ReadThroughCursor(aStream, std::forward<F>(aRead), kVariationDataShortRead);
    aStream.Seek(start, soBeginning);
}

} // namespace

// The three holders exist from the start, so InstantiateMasters and the accessors can dereference
// them even when the font has no gvar or MVAR table.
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
        // The version is read by offset because ReadRecord below reads the same two fields again
        // and needs the cursor still at the table's first byte.
        const uint16_t major = c.U16At(0);
        const uint16_t minor = c.U16At(2);
        if (major != 1) RaiseFontExceptionFmt(QStringLiteral("Unknown fvar table version (%d.%d)"), {major, minor});
        TFvarHeader header;
        ReadRecord(header, c);
        // Held in 64 bits so that the products below cannot overflow: record 65534 at a spacing of
        // 65535 bytes lies about 4.29 billion bytes in, beyond int32_t.
        const int64_t axesArrayOffset = header.axesArrayOffset;
        const int32_t axisCount = header.axisCount;
        const int64_t axisSize = header.axisSize;
        const int64_t instanceSize = header.instanceSize;
        // Records closer together than their own size would be read over each other,
        // and would let a few bytes stand for thousands of axes.
        const int64_t axisRecordSize = RecordSize<TFvarAxisRecord>();
        if (axisCount > 0 && axisSize < axisRecordSize)
            RaiseError(QStringLiteral("The fvar axis records are %d bytes apart, less than their size"), {axisSize});
        // The smallest instance record has no PostScript name: 4 bytes plus 4 per axis, so 12
        // bytes for two axes.
        if (header.instanceCount > 0 && instanceSize < RecordSize(TFvarInstanceRecord(axisCount, false)))
            RaiseError(QStringLiteral("The fvar instance records are %d bytes apart, less than their size"),
                       {instanceSize});

        for (int32_t i = 0; i < axisCount; ++i) {
            // The spacing comes from the table but the slice is one known record long, so extra
            // bytes at a record's end are skipped. With an array at 16 and a spacing of 24, the
            // records start at 16, 40 and 64, and 20 bytes of each are read.
            TByteCursor r = c.Sub(axesArrayOffset + i * axisSize, axisRecordSize);
            TFvarAxisRecord record;
            ReadRecord(record, r);
            TVariationAxis* axis = axes.AddVariationAxis(-1);
            axis->axisUsed = true;
            // InitByTag runs before the assignments below, so the table's range, name and hidden
            // flag replace whatever it sets from the tag.
            axis->InitByTag(record.axisTag.ToQString());
            axis->minValue = FixedToDouble(record.minValue);
            axis->defaultValue = FixedToDouble(record.defaultValue);
            axis->maxValue = FixedToDouble(record.maxValue);
            axis->axisHidden = (record.flags & 1) != 0;
            axis->axisNameID = record.axisNameID;
            axis->SetSelected(i == 0);
        }
        axes.RebuildIds();

        // The instances have no offset of their own; they follow the axis array directly. Two axes
        // of 20 bytes starting at 16 put the first instance at 56.
        const int64_t instancesStart = axesArrayOffset + int64_t(axisCount) * axisSize;
        // The record size alone tells whether a PostScript name ID is present: with two axes, 14
        // bytes means yes, while 12 or another size reads the record without it. The one record is
        // reused for all instances, since each read overwrites its coordinates.
        TFvarInstanceRecord record(axisCount, instanceSize == RecordSize(TFvarInstanceRecord(axisCount, true)));
        for (int32_t i = 0; i < header.instanceCount; ++i) {
            TByteCursor r = c.Sub(instancesStart + i * instanceSize, RecordSize(record));
            ReadRecord(record, r);
            TVarInstance* instance = fFontContainer->VarInstances().AddInstance();
            instance->SetInclude(true);
            instance->SubfamilyNameID = record.subfamilyNameID;
            instance->flags = record.flags;
            TVarCoordinates& coordinates = instance->Coordinates();
            coordinates.Clear();
            for (uint32_t value : record.coordinates) coordinates.Add(static_cast<float>(FixedToDouble(value)));
            if (record.withPostScriptName) instance->PostScriptNameID = record.postScriptNameID;
        }
    });
}

// --- avar -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamAvar(TStream& aStream)
{
    const int64_t start = aStream.Position();
    // A table too short for its header, or of another major version, is not read.
    const QByteArray head = aStream.ReadBytes(8);
    // A zeroing cursor notes an overrun instead of raising, which lets a truncated header end in
    // the quiet return below rather than fail the import.
    TByteCursor c = TByteCursor::Zeroing(head);
    const uint16_t major = c.U16();
    c.Skip(4);
    const int32_t axisCount = c.U16();
    if (major != 1 || c.Overran()) {
        aStream.Seek(start, soBeginning);
        return;
    }
    TVariationAxes& axes = fFontContainer->VariationAxes();
    // The eight header bytes are consumed, so the stream stands at the first axis's map. The maps
    // vary in length and have no offsets: each load has to end exactly where the next map begins,
    // and maps are matched to axes by position.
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
        // Compared with the used axes, not all of them, because an axis known just from STAT has
        // no coordinate in gvar tuples.
        if (axisCount != fc.VariationAxes().Used()) RaiseError(QStringLiteral("Unexpected value for AxisCount in gvar"));
        // Skips the shared tuple count (2 bytes) and offset (4 bytes), which brings the cursor
        // from 6 to the glyph count at 12.
        c.Skip(6);
        const int32_t glyphCount = c.U16();
        if (glyphCount != fc.GlyphCount()) RaiseError(QStringLiteral("Unexpected value for GlyphCount in gvar"));

        fOutlines.clear();
        fOutlines.reserve(static_cast<size_t>(glyphCount));
        std::vector<const TVarGlyphOutline*> outlines;
        std::vector<TGlyphLayers*> stacks;
        for (int32_t g = 0; g < glyphCount; ++g) {
            TGlyphContainer* glyph = fc.Items(g);
            // A glyph without a default master layer still takes a place in both lists, with an
            // empty outline and a null stack, so that list indexes remain glyph indexes.
            TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
            fOutlines.push_back(layer ? VarGlyphOutlineOf(*layer) : TVarGlyphOutline{});
            stacks.push_back(layer ? &glyph->Layers() : nullptr);
        }
        // Addresses are taken once fOutlines has its final size; growing the vector afterwards
        // would leave these pointers dangling.
        for (size_t g = 0; g < fOutlines.size(); ++g) outlines.push_back(stacks[g] ? &fOutlines[g] : nullptr);
        // The cursor has moved past the header fields, so its position is subtracted to get back
        // to the first byte, from which gvar's offsets count.
        fGlyphVariations->LoadFromTable(c.Data() - c.Position(), c.Size(), outlines, axisCount, stacks);
    });
}

// --- STAT -------------------------------------------------------------------------------

void TVarImporter::LoadFromStreamSTAT(TStream& aStream)
{
    TVariationAxes& axes = fFontContainer->VariationAxes();
    TStyleAttributes& style = fFontContainer->StyleAttributes();
    ReadTable(aStream, [&](TByteCursor& c) {
        const uint16_t major = c.U16At(0);
        c.U16At(2);
        if (major != 1) return;
        TStatHeader header;
        ReadRecord(header, c);
        const int64_t designAxisSize = header.designAxisSize;
        const int64_t designAxesOffset = header.designAxesOffset;
        const int64_t offsetToAxisValueOffsets = header.offsetToAxisValueOffsets;
        // Minor version 0 has no such field; the document's fallback name is then left alone.
        if (header.minorVersion != 0) style.ElidedFallbackNameID = header.elidedFallbackNameID;

        // The design axes in record order: axis values name them by this index.
        TList<TTag> designAxes;
        const int64_t designAxisRecordSize = RecordSize<TStatDesignAxisRecord>();
        // Unlike fvar, unusable design axes do not raise here. The list stays empty, and an axis
        // value of a known format that names an axis then fails in axisOf.
        if (header.designAxisCount > 0 && designAxesOffset > 0 && designAxisSize >= designAxisRecordSize) {
            for (int32_t i = 0; i < header.designAxisCount; ++i) {
                TByteCursor r = c.Sub(designAxesOffset + i * designAxisSize, designAxisRecordSize);
                TStatDesignAxisRecord record;
                ReadRecord(record, r);
                designAxes.Add(record.axisTag);
                // An axis already known from fvar keeps its name and range and takes just the
                // ordering from STAT.
                TVariationAxis* axis = axes.FindByTag(record.axisTag);
                if (!axis) {
                    axis = axes.AddVariationAxis(-1);
                    axis->axisUsed = false;
                    axis->InitByTag(record.axisTag.ToQString());
                    axis->axisNameID = record.axisNameID;
                }
                axis->axisOrdering = record.axisOrdering;
            }
            axes.RebuildIds();
        }

        // Goes from index to tag to axis because STAT may order its axes differently from the
        // document. If STAT lists wght, wdth and fvar lists wdth, wght, index 0 means the
        // document's second axis.
        auto axisOf = [&](int32_t aIndex) {
            TVariationAxis* axis = axes.FindByTag(designAxes.Items(aIndex));
            if (!axis) RaiseError(QStringLiteral("Axis not found in VariationAxes"));
            return axis;
        };
        for (int32_t i = 0; i < header.axisValueCount; ++i) {
            // Each entry is a 16-bit offset counted from the start of the offset array, not of the
            // table. With the array at 36, entry 1 is read at 38, and a value of 16 there puts the
            // record at 52.
            TByteCursor offsets = c.Sub(offsetToAxisValueOffsets + 2LL * i, 2);
            TByteCursor r = c.Sub(0, c.Size());
            r.SeekTo(offsetToAxisValueOffsets + offsets.U16());
            // The format is read through a copy, leaving r at the record's start for ReadRecord,
            // whose layouts begin with the format.
            const uint16_t format = TByteCursor(r).U16();
            if (format < 1 || format > 4) continue;
            TStatAxisValue* value = nullptr;
            if (format == 4) {
                TStatAxisValue4Header record;
                ReadRecord(record, r);
                // Checks that all pairs fit before a value is added, so an exaggerated count
                // raises without leaving a partly filled value. Three pairs need 18 bytes.
                r.CheckRange(record.axisCount, RecordSize<TStatAxisValuePair>());
                value = style.StatAxisValues->AddStatAxisValue();
                value->format = format;
                value->SetFlags(record.flags);
                value->valueNameID = record.valueNameID;
                for (int32_t k = 0; k < record.axisCount; ++k) {
                    TStatAxisValuePair pair;
                    ReadRecord(pair, r);
                    value->AddAxisValue(axisOf(pair.axisIndex), FixedToDouble(pair.value));
                }
            } else {
                TStatAxisValueRecord record;
                record.format = format;
                ReadRecord(record, r);
                // The axis is resolved before the value is added, so a bad index raises without
                // leaving an empty value in the document.
                TVariationAxis* axis = axisOf(record.axisIndex);
                value = style.StatAxisValues->AddStatAxisValue();
                value->format = format;
                value->SetFlags(record.flags);
                value->valueNameID = record.valueNameID;
                value->AddAxisValue(axis, FixedToDouble(record.value));
                if (format == 2) {
                    value->rangeMinValue = TFixedRec::FromRaw(record.rangeMinValue);
                    value->rangeMaxValue = TFixedRec::FromRaw(record.rangeMaxValue);
                } else if (format == 3) {
                    value->linkedValue = FixedToDouble(record.linkedValue);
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
        const uint16_t major = c.U16At(0);
        const uint16_t minor = c.U16At(2);
        if (major != 1) RaiseFontExceptionFmt(QStringLiteral("Unknown MVAR table version (%d.%d)"), {major, minor});
        TMVARHeader header;
        ReadRecord(header, c);
        const int64_t valueRecordSize = header.valueRecordSize;
        const int64_t storeOffset = header.itemVariationStoreOffset;
        const int64_t recordSize = RecordSize<TMVARValueRecord>();
        if (header.valueRecordCount > 0 && valueRecordSize < recordSize)
            RaiseError(QStringLiteral("The MVAR value records are %d bytes apart, less than their size"),
                       {valueRecordSize});
        for (int32_t i = 0; i < header.valueRecordCount; ++i) {
            // The value records start right after the 12-byte header, so with a spacing of 8
            // record 2 is at 28.
            TByteCursor r = c.Sub(RecordSize(header) + i * valueRecordSize, recordSize);
            TMVARValueRecord read;
            ReadRecord(read, r);
            auto record = std::make_unique<TMVValueRecord>();
            record->valueTag = read.valueTag;
            record->deltaSetOuterIndex = read.deltaSetOuterIndex;
            record->deltaSetInnerIndex = read.deltaSetInnerIndex;
            fValueRecords->Add(std::move(record));
        }
        // A zero offset means that the table has no store; the value records read above are kept.
        if (storeOffset == 0) return;
        // The store gets a cursor of its own that begins at its first byte, since the offsets
        // inside it count from there.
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

    // The coordinates are converted in place, so this method must run once: a second call would
    // convert design coordinates again.
    for (int32_t i = 0; i < fc.VarInstances().Count(); ++i) {
        TVarCoordinates& coordinates = fc.VarInstances().Items(i)->Coordinates();
        // Bounded by both counts because STAT can add axes for which the instances have no
        // coordinate.
        for (int32_t a = 0; a < coordinates.Count() && a < axes.Count(); ++a)
            coordinates.SetItem(a, static_cast<float>(axes.Items(a)->UserToDesignSpace(coordinates[a])));
    }

    // The glyphs' headers share a few tuples: each tuple's master is looked for once and
    // remembered by the tuple's exact values. Masters are only appended here, so the
    // master found first for a tuple stays the one ForceMaster would find.
    struct TKnownTuple {
        TVarTuple Tuple;
        TFontMaster* Master;
    };
    std::vector<TKnownTuple> known;
    size_t lastKnown = 0;
    // Compares bits rather than values: a NaN matches itself, where == would add a new entry at
    // each meeting. 0.0 and -0.0 count as different, which costs just one more ForceMaster call.
    auto sameBits = [](const TVarTuple& a, const TVarTuple& b) {
        if (a.Count() != b.Count()) return false;
        for (int32_t k = 0; k < a.Count(); ++k)
            if (std::bit_cast<uint64_t>(a[k]) != std::bit_cast<uint64_t>(b[k])) return false;
        return true;
    };
    // Searches in a circle from the last hit: with five known tuples and lastKnown 3, the order is
    // 3, 4, 0, 1, 2. A tuple not found gets its master from ForceMaster and becomes the new
    // starting point.
    auto masterOf = [&](const TVarTuple& aTuple) {
        // The tuple met last first: a glyph's headers mostly repeat the one before's.
        for (size_t k = 0, at = lastKnown; k < known.size(); ++k, at = at + 1 == known.size() ? 0 : at + 1) {
            if (sameBits(known[at].Tuple, aTuple)) {
                lastKnown = at;
                return known[at].Master;
            }
        }
        // ForceMaster works on a copy, so nothing it does to its argument can reach the header's
        // tuple or the key stored below.
        TVarTuple copy;
        copy.Assign(aTuple);
        TFontMaster* master = masters.ForceMaster(copy, true);
        known.push_back({TVarTuple(), master});
        known.back().Tuple.Assign(aTuple);
        lastKnown = known.size() - 1;
        return master;
    };
    // Each header's peak, start and end tuple's master, in the headers' order: the layers
    // are generated from them once the masters are complete.
    std::vector<TFontMaster*> tupleMasters;
    for (int32_t g = 0; g < fGlyphVariations->Count(); ++g) {
        const TTupleVariationHeaders& headers = *fGlyphVariations->Items(g);
        for (int32_t h = 0; h < headers.Count(); ++h) {
            const TTupleVariationHeader& header = *headers.Items(h);
            for (const TVarTuple* tuple : {&header.PeakTuple(), &header.StartTuple(), &header.EndTuple()})
                tupleMasters.push_back(masterOf(*tuple));
        }
    }

    // Runs before the peaks are made primary, so the deltas go to masters that are primary at this
    // point; those promoted below are not visited.
    for (int32_t m = 0; m < masters.Count(); ++m) {
        TFontMaster* master = masters.Items(m);
        if (!master->IsPrimary()) continue;
        for (int32_t r = 0; r < fValueRecords->Count(); ++r) fItemVariationStore->Apply(*master, *fValueRecords->Items(r));
    }
    // A master at the peak of a metrics region needs metrics of its own. The masters are
    // collected first: making one primary drops the interpolator.
    TFontMasterReferenceList peaks;
    // Without an interpolator there are no metrics regions to examine, and the list of peaks stays
    // empty.
    if (const TFontMetricsInterpolator* interpolator = GetInterpolator(masters)) {
        const TFontMetricsHeaders& headers = interpolator->FontMetricsHeaders();
        for (int32_t h = 0; h < headers.Count(); ++h) {
            TFontMaster* master = nullptr;
            // A peak with no master at its position is passed over, and AddUnique keeps a master
            // shared by several regions from being listed twice.
            if (masters.FindByTuple(headers.Items(h)->PeakTuple(), master)) peaks.AddUnique(master);
        }
    }
    for (TFontMaster* master : peaks) masters.ForcePrimary(master);
    masters.InvalidateInstance();

    // Walks tupleMasters in the order it was filled, three entries per header. If glyph 0 has two
    // headers it uses entries 0 to 5 and glyph 1 starts at 6. The headers must not be added to,
    // removed or reordered between the two loops, or layers would be generated for the wrong
    // masters.
    size_t next = 0;
    for (int32_t g = 0; g < fGlyphVariations->Count(); ++g) {
        TTupleVariationHeaders& headers = *fGlyphVariations->Items(g);
        for (int32_t h = 0; h < headers.Count(); ++h)
            for (int32_t k = 0; k < 3; ++k)
                headers.GenerateLayer(tupleMasters[next++]);
    }
}

} // namespace vellumite
