// The records of a glyph's layers: the project record of a layer and of the layer
// stack, the mask record, the undo record of layers whose master goes, the exchange
// (universal) records of a layer and of the stack, and the bare outline sequence.
// All integers are 32-bit little-endian; offsets count from the first byte of the
// record that holds them. Exchange records come from the clipboard: every count and
// offset is checked against the bytes there before it is used.

#include <array>
#include <vector>

#include "designspace/layer_instance.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "glyph/layer_stack.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// The five offsets are tag, outline, decomposed outline, mask and metrics. SaveToUniversalStream
// patches them in that order and LoadFromUniversalStream unpacks them in the same order, so a
// change to one needs the other. The header takes 5 * 4 = 20 bytes, which makes 20 the lowest
// valid offset.
constexpr int32_t kLayerOffsetCount = 5;
constexpr int32_t kLayerHeaderSize = kLayerOffsetCount * 4;

// Writes the int32 values at aStart, then goes back to the end of the stream.
void PatchIntegers(TStream& aStream, int64_t aStart, const std::vector<int32_t>& aValues) {
    // The position at the call is where the record ends so far. Without the return to it, whatever
    // is written next would land on the bytes after the patched header.
    const int64_t end = aStream.Position();
    aStream.SetPosition(aStart);
    TStreamHelper h(aStream);
    for (const int32_t v : aValues) h.WriteInteger(v);
    aStream.SetPosition(end);
}

// Distance from the first byte of the record to the current position. A record that grows past
// what 32 bits can hold throws instead of storing a truncated offset.
int32_t OffsetFrom(TStream& aStream, int64_t aStart) {
    const int64_t offset = aStream.Position() - aStart;
    if (offset > INT32_MAX) throw EWriteError("Stream write error");
    return static_cast<int32_t>(offset);
}

// An offset of a record at aStart whose own header takes aHeaderSize bytes: it must
// point past the header and before the end of the bytes there.
void CheckOffset(TStream& aStream, int64_t aStart, int32_t aOffset, int64_t aHeaderSize) {
    // With a record at 100, a header of 20 and a stream of 500 bytes, offsets 20 to 399 pass,
    // while 19 and 400 are refused. A negative offset fails the first test, and the sum is taken
    // in 64 bits, so it cannot overflow.
    if (aOffset < aHeaderSize || aStart + aOffset >= aStream.Size()) RaiseStreamReadError();
}

// The record of an empty outline: no elements, no instructions.
constexpr int64_t kEmptyOutlineRecordSize = 8;

// Both counts are zero, so the record is eight zero bytes, which is exactly what
// NextIsEmptyOutlineRecord looks for.
void WriteEmptyOutlineRecord(TStream& aStream) {
    TStreamHelper h(aStream);
    h.WriteInteger(0);
    TStreamByteWriter(aStream).I32(int32_t{0});
}

// Whether the next record is an empty outline's; the position stays.
bool NextIsEmptyOutlineRecord(TStream& aStream) {
    // With fewer bytes left than the record takes, the answer is false, and the reader that
    // follows meets the short stream itself.
    if (aStream.Size() - aStream.Position() < kEmptyOutlineRecordSize) return false;
    const int64_t start = aStream.Position();
    uint8_t bytes[kEmptyOutlineRecordSize];
    aStream.ReadBuffer(bytes, kEmptyOutlineRecordSize);
    aStream.SetPosition(start);
    for (const uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

} // namespace

// --- one layer -----------------------------------------------------------------------

void TGlyphLayerNew::SaveToStreamZX14(TStream& aStream) const {
    // The parts follow each other without lengths or offsets, so their order is the format:
    // LoadFromStreamZX14 has to read them in the same sequence.
    Tag().SaveToStream(aStream);
    Outline()->PreciseSaveToStreamEx(aStream);
    SaveMaskToStream(aStream);
    fMain.Metrics()->SaveToStreamZX14(aStream);
}

// Each part starts where the reading of the one before it stopped. Records of version 9 and below
// hold no mask, so there the metrics come straight after the outline.
void TGlyphLayerNew::LoadFromStreamZX14(TStream& aStream, int32_t aVersion) {
    LoadTagFromStream(aStream);
    Outline()->PreciseLoadFromStreamEx(aStream, aVersion);
    // A selection names elements and points by index, and those indexes meant the outline that has
    // just been replaced.
    ClearOwnSelection();
    if (aVersion > 9) {
        // An empty mask record leaves a layer without a mask as it is: reading it into a
        // new mask would change nothing the outline's reading has not changed already.
        if (!HasMask() && NextIsEmptyOutlineRecord(aStream))
            aStream.Seek(kEmptyOutlineRecordSize, soCurrent);
        else
            MaskOutline().PreciseLoadFromStreamEx(aStream, aVersion);
    }
    Metrics().LoadFromStreamZX14(aStream, aVersion);
}

namespace {

// Whether the outline's record is the empty outline's: no elements, no instructions.
bool HasEmptyRecord(const TOutlineBase& aOutline) {
    return aOutline.Elements().Count() == 0 && aOutline.InstructionStream().isEmpty();
}

} // namespace

// Does in memory what saving aSource and loading it here would do. When the source mask is absent
// or empty, a layer without a mask stays without one, and a layer that has one gets nullptr as the
// source of the copy.
void TGlyphLayerNew::CopyRecordFrom(const TGlyphLayerNew& aSource) {
    CopyTagFrom(aSource);
    Outline()->CopyRecordFrom(aSource.Outline());
    ClearOwnSelection();
    const TOutlineBase* mask = aSource.HasMask() ? aSource.MaskIfMade()->Outline() : nullptr;
    const bool emptyMask = !mask || HasEmptyRecord(*mask);
    if (HasMask() || !emptyMask) MaskOutline().CopyRecordFrom(emptyMask ? nullptr : mask);
    Metrics().CopyRecordFrom(*aSource.fMain.Metrics());
}

// The mask part is written even for a layer without a mask, as eight zero bytes, so a reader needs
// no flag to know whether it is there.
void TGlyphLayerNew::SaveMaskToStream(TStream& aStream) const {
    if (HasMask())
        MaskOutline().PreciseSaveToStreamEx(aStream);
    else
        WriteEmptyOutlineRecord(aStream);
}

// The mask record does not carry a version of its own, so a fixed one is passed to the outline
// reader.
void TGlyphLayerNew::LoadMaskFromStream(TStream& aStream) { MaskOutline().PreciseLoadFromStreamEx(aStream, 20); }

void TGlyphLayerNew::SaveToUniversalStream(TStream& aStream) {
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    // Placeholders for the offsets, which are known only once the parts are written; PatchIntegers
    // fills them in at the end.
    for (int32_t i = 0; i < kLayerOffsetCount; ++i) h.WriteInteger(0);

    const int32_t tagOffset = OffsetFrom(aStream, start);
    Tag().SaveToStream(aStream);
    const int32_t outlineOffset = OffsetFrom(aStream, start);
    fMain.SaveToUniversalStream(aStream);
    // Without composites the two outlines are the same, so both offsets point at one record: an
    // outline at 60 gives 60 and 60.
    int32_t decomposedOffset = outlineOffset;
    if (Outline()->HasComposites()) {
        decomposedOffset = OffsetFrom(aStream, start);
        // Decomposing goes into a temporary outline, so the composites of the layer itself stay as
        // they are.
        TOutlineBase decomposed(this);
        Outline()->Elements().Decompose(decomposed.Elements());
        decomposed.SaveToUniversalStream(aStream);
    }
    const int32_t maskOffset = OffsetFrom(aStream, start);
    Mask().SaveToUniversalStream(aStream);
    const int32_t metricsOffset = OffsetFrom(aStream, start);
    fMain.Metrics()->SaveToUniversalStream(aStream);

    PatchIntegers(aStream, start, {tagOffset, outlineOffset, decomposedOffset, maskOffset, metricsOffset});
}

void TGlyphLayerNew::LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                                             TGlyphPropertyFlags aGlyphPropertyFlags,
                                             TMetricsPropertyFlags aMetricsPropertyFlags) {
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    if (aStream.Size() - start < kLayerHeaderSize) RaiseStreamReadError();
    std::array<int32_t, kLayerOffsetCount> offsets{};
    for (int32_t& o : offsets) o = h.ReadInteger();
    const auto [tagOffset, outlineOffset, decomposedOffset, maskOffset, metricsOffset] = offsets;
    // Everything is checked before anything of the layer changes.
    CheckOffset(aStream, start, tagOffset, kLayerHeaderSize);
    CheckOffset(aStream, start, outlineOffset, kLayerHeaderSize);
    CheckOffset(aStream, start, decomposedOffset, kLayerHeaderSize);
    // An offset of 0 stands for a record without a mask. It would fail CheckOffset, being below
    // 20, so it is let through here and skipped when the mask is read.
    if (maskOffset != 0) CheckOffset(aStream, start, maskOffset, kLayerHeaderSize);
    CheckOffset(aStream, start, metricsOffset, kLayerHeaderSize);

    if (aGlyphPropertyFlags.Contains(gpNoteTagExport)) {
        aStream.SetPosition(start + tagOffset);
        TTagObject tag(fOwner ? fOwner->TagSettings() : nullptr);
        tag.LoadFromStream(aStream);
        // An index tag refers to the tag list of a font, and the record may come from another one.
        // It is therefore matched by colour, and the index ForceColor gives in this font's list is
        // stored. Other tags, and index tags where there is no list, are taken over as read.
        if (tag.TagType() == ttIndex && tag.Tags())
            TagObject().SetTagIndex(tag.Tags()->ForceColor(tag.TagColor()));
        else
            TagObject().Assign(tag);
    }
    if (aGlyphPropertyFlags.Contains(gpOutline)) {
        // gpOutlineDecomposed only chooses between the two outline records; without gpOutline
        // neither is read.
        const bool decomposed = aGlyphPropertyFlags.Contains(gpOutlineDecomposed);
        aStream.SetPosition(start + (decomposed ? decomposedOffset : outlineOffset));
        fMain.LoadFromUniversalStream(aStream, aSameFont, aScale);
        ClearOwnSelection();
    }
    if (aGlyphPropertyFlags.Contains(gpMask) && maskOffset > 0) {
        aStream.SetPosition(start + maskOffset);
        Mask().LoadFromUniversalStream(aStream, aSameFont, aScale);
    }
    // The parts skipped above leave the position anywhere, so the metrics are reached by their
    // offset. Their reader is called whatever the flags are and receives both sets.
    aStream.SetPosition(start + metricsOffset);
    Metrics().LoadFromUniversalStream(aStream, aScale, aGlyphPropertyFlags, aMetricsPropertyFlags);
}

// --- the stack -----------------------------------------------------------------------

void TGlyphLayers::SaveToStreamZX14(TStream& aStream) const {
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& l : fItems) {
        // The master is stored as its index among the masters, with -1 for a layer that has none.
        h.WriteInteger(l->Master() ? l->Master()->ItemIndex() : -1);
        l->SaveToStreamZX14(aStream);
    }
}

void TGlyphLayers::LoadGlyphFromStreamZX14(TStream& aStream, int32_t aVersion) {
    TStreamHelper h(aStream);
    Clear();
    // An entry holds at least its master index and a tag record.
    const int32_t count = h.ReadCount(4 + 6);
    for (int32_t i = 0; i < count; ++i) {
        TFontMaster* master = MasterAt(h.ReadInteger());
        AddMaster(master)->LoadFromStreamZX14(aStream, aVersion);
    }
    // Done once after the loop, when the stack is complete, as in CopyRecordsFrom.
    InvalidateCompatibility();
    InvalidateInstance();
}

void TGlyphLayers::CopyRecordsFrom(const TGlyphLayers& aSource) {
    // Clear would otherwise empty the source before anything was copied from it.
    if (&aSource == this) return;
    Clear();
    for (const auto& l : aSource.fItems) {
        // The master is looked up again by index on this side, so a layer of the source's master 2
        // goes to master 2 here and does not point into the other font.
        TFontMaster* master = MasterAt(l->Master() ? l->Master()->ItemIndex() : -1);
        AddMaster(master)->CopyRecordFrom(*l);
    }
    InvalidateCompatibility();
    InvalidateInstance();
}

void TGlyphLayers::SaveToUndoStreamMasters(TStream& aStream) const {
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    // How many layers qualify is known only after the loop, so the count is patched over this
    // zero.
    h.WriteInteger(0);
    int32_t count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TGlyphLayerMaster* l = fItems[static_cast<size_t>(i)].get();
        if (!l->Master() || !l->Master()->MarkedForDeletion()) continue;
        // The position is the one in the full stack, counting the layers that are not saved.
        // LoadFromUndoStreamMasters relies on these positions rising.
        h.WriteInteger(i);
        h.WriteInteger(l->Master()->ItemIndex());
        l->SaveToStreamZX14(aStream);
        ++count;
    }
    PatchIntegers(aStream, start, {count});
    aStream.Seek(0, soEnd);
}

void TGlyphLayers::LoadFromUndoStreamMasters(TStream& aStream) {
    TStreamHelper h(aStream);
    // The least an entry can take: 4 bytes of position, 4 of master index and 6 of tag record.
    const int32_t count = h.ReadCount(4 + 4 + 6);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = h.ReadInteger();
        TFontMaster* master = MasterAt(h.ReadInteger());
        // A position equal to Count() is valid and appends the layer.
        if (position < 0 || position > Count()) throw EArgumentOutOfRangeException("Argument out of range");
        auto layer = std::make_unique<TGlyphLayerMaster>(this, master);
        // Version 10 is above 9, so the mask that SaveToStreamZX14 wrote is read too. The layer
        // joins the stack only after this call, so a failed read frees it without inserting it.
        layer->LoadFromStreamZX14(aStream, 10);
        // Inserting in rising order restores the old positions. If B and D were saved from A B C D
        // at 1 and 3, then A C becomes A B C and after that A B C D.
        Insert(position, std::move(layer));
    }
}

void TGlyphLayers::SaveToUniversalStream(TStream& aStream) const {
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    // Room for the count and one offset per layer: three layers take 16 bytes, so the first offset
    // is 16, the lowest the loader accepts for that count.
    for (int32_t i = 0; i <= Count(); ++i) h.WriteInteger(0);
    std::vector<int32_t> table{Count()};
    const TFontMasters* masters = FontMasters();
    for (const auto& l : fItems) {
        table.push_back(OffsetFrom(aStream, start));
        // Layers are identified by location and not by master index, since the font that reads the
        // record may have other masters. Without font masters only the name of the base layer is
        // stored.
        TDSLocation location;
        if (masters && l->GetBaseLayer())
            masters->VariationAxes().SetLocation(location, *l->GetBaseLayer());
        else if (l->GetBaseLayer())
            location.SetName(l->GetBaseLayer()->GetName());
        location.SaveToStream(aStream);
        l->SaveToUniversalStream(aStream);
    }
    PatchIntegers(aStream, start, table);
    aStream.Seek(0, soEnd);
}

void TGlyphLayers::LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                                           TGlyphPropertyFlags aGlyphPropertyFlags,
                                           TMetricsPropertyFlags aMetricsPropertyFlags) {
    TStreamHelper h(aStream);
    const int64_t start = aStream.Position();
    const int32_t count = h.ReadCount(4);
    std::vector<int32_t> offsets(static_cast<size_t>(count));
    for (int32_t& o : offsets) o = h.ReadInteger();
    const int64_t tableSize = 4 + 4 * static_cast<int64_t>(count);
    // All offsets are checked before a master or a layer is touched.
    for (const int32_t o : offsets) CheckOffset(aStream, start, o, tableSize);

    TFontMasters* masters = FontMasters();
    // The loop needs masters to turn locations into layers; an empty record passes without them.
    if (!masters && count > 0) throw EArgumentOutOfRangeException("Argument out of range");
    const bool outlines = aGlyphPropertyFlags.Contains(gpOutline);
    for (const int32_t o : offsets) {
        aStream.SetPosition(start + o);
        TDSLocation location;
        location.LoadFromStream(aStream);
        TFontMaster* master = masters->ForceByLocation(location, true);
        // With outlines a missing layer is created. Without them only layers already in the stack
        // are updated, and the other entries are skipped.
        TGlyphLayerMaster* layer = outlines ? ForceMaster(master, false) : FindByMaster(master);
        if (!layer) continue;
        // Marks the layer as present in the record, which keeps it from being deleted after the
        // loop.
        layer->DoStateChange({lsCustom}, {});
        layer->LoadFromUniversalStream(aStream, aSameFont, aScale, aGlyphPropertyFlags, aMetricsPropertyFlags);
    }
    // When outlines are taken over, layers without lsCustom are removed, so the stack follows the
    // record. The loop runs backwards because a deletion shifts only the indexes already visited.
    if (outlines)
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (!fItems[static_cast<size_t>(i)]->States().Contains(lsCustom)) Delete(i);
}

// No count and no masters are written, so OutlinesLoadFromStream needs a stack with the same
// number of layers in the same order.
void TGlyphLayers::OutlinesSaveToStream(TStream& aStream) const {
    for (const auto& l : fItems) l->Outline()->PreciseSaveToStreamEx(aStream);
}

void TGlyphLayers::OutlinesLoadFromStream(TStream& aStream) {
    for (const auto& l : fItems) l->Outline()->PreciseLoadFromStreamEx(aStream, 10);
}

} // namespace vellumite
