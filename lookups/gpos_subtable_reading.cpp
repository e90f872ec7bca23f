/*
 * Turns a subtable's start in the font stream into two cursors: one that reading moves, and one
 * that stays put so that offsets can be resolved from it. The device tables of value records are
 * also followed here, to note those the model cannot keep.
 */
#include "lookups/gpos_subtable_reading.h"

#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/gpos_value_layers.h"
#include "lookups/gpos_anchor_tables.h"
#include "lookups/gpos_value_records.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

TByteCursor SubtableCursor(TCustomMemoryStream& aStream, int64_t aStart)
{
    const uint8_t* begin = aStream.Memory();
    const int64_t size = aStream.Size();
    TByteCursor whole(begin, begin + size);
    return whole.From(aStart);
}

} // namespace

void NoteUnheldDevices(TOpenTypeFeatureSet& aSet, TByteCursor& aRecord, TByteCursor aParent, uint16_t aFormat)
{
    std::array<uint16_t, 4> offsets{};
    // Comes before the early return, since aRecord must move past the record even when the format
    // has no device bits.
    TGPOSValueLayers::ReadValueFields(aRecord, aFormat, &offsets);
    if ((aFormat & kValueFormatDeviceBits) == 0) return;
    const bool variable = aSet.FontContainer()->IsVariable();
    // A zero offset means that the field has no device table, so there is nothing to follow.
    for (const uint16_t offset : offsets)
        if (offset != 0 && !DeviceHeld(aParent.From(offset), variable)) aSet.NoteUnheld();
}

// fTable is copied from fWhole, so fWhole must stay declared before it.
TGPOSSubtableBytes::TGPOSSubtableBytes(TOpenTypeFeatureFontStream& aStream, int64_t aStart)
    : fContext(aStream.ReadContext(), aStream), fWhole(SubtableCursor(aStream, aStart)), fTable(fWhole)
{
}

TByteCursor TGPOSSubtableBytes::At(int64_t aOffset) const
{
    // Only a copy is moved, so neither fWhole nor the position of Table() changes.
    TByteCursor c = fWhole;
    c.SeekTo(aOffset);
    return c;
}

void TGPOSSubtableBytes::LoadCoverage(int64_t aOffset, TOpenTypeCoverageTable& aCoverage)
{
    TByteCursor c = At(aOffset);
    aCoverage.LoadFromCursor(c, Budget());
}

void TGPOSSubtableBytes::RaiseBudget()
{
    throw EOTLFTableReaderException(QStringLiteral("Layout subtable asks for more work than its size allows"));
}

} // namespace vellumite
