// The anchor store's records: the project record, the two undo snapshots and the glyph
// exchange records.
#include "designspace/layer_instance.h"
#include "designspace/variation_axes.h"
#include "fontdata/stream_helper.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "layout/glyph_anchors.h"

namespace vellumite {

namespace {
// The least bytes of one set (class id, side, layer count) and of one glyph entry.
constexpr int64_t kSetBytes = 4 + 1 + 4;
// These figures go to ReadCount as the least size of one item, so they must follow the Write
// methods. A glyph without sets is its index and a zero count, 8 bytes; a set without layers takes
// 9.
constexpr int64_t kGlyphBytes = 4 + 4;
// The least bytes of an exchange set head (cursive and side bytes) and of a layer
// (a location's name length and count, the entry count).
constexpr int64_t kExchangeSetHeadBytes = 1 + 1;
// A layer with an unnamed, empty location and no entries still takes these 12 bytes.
constexpr int64_t kExchangeLayerBytes = 4 + 4 + 4;

// Records carry coordinates as 32-bit integers but anchors take 16 bits. -32768 and 32767 pass,
// 32768 throws, so the cast at the end never cuts a value short.
int16_t ExchangeCoordinate(int32_t aValue)
{
    if (aValue < INT16_MIN || aValue > INT16_MAX)
        throw EReadError(QStringLiteral("The anchor coordinate %1 does not fit 16 bits").arg(aValue));
    return int16_t(aValue);
}
} // namespace

// The cursive class has no id of its own in the record: -1 stands for it and for a set without a
// class. ReadSet consumes the same fields in the same order, so the two must change together.
void TGlyphAnchors::WriteSet(TStream& aStream, const TVarAnchorSet& aSet) const
{
    TStreamHelper h(aStream);
    const TAnchorClass* anchorClass = aSet.AnchorClass();
    h.WriteInteger(!anchorClass || anchorClass->IsCursive() ? -1 : anchorClass->Id());
    h.WriteByte(aSet.Mark() ? 1 : 0);
    aSet.AnchorsLayers().SaveToProjectStream(aStream);
}

void TGlyphAnchors::WriteSets(TStream& aStream, const TAnchorContainer& aContainer) const
{
    TStreamHelper(aStream).WriteInteger(aContainer.VarAnchorSetList().Count());
    for (const auto& set : aContainer.VarAnchorSetList())
        WriteSet(aStream, *set);
}

// The layers are loaded into whatever set ForceAnchorSet returns for this glyph, class and side.
// Class ids are resolved against the present classes, so those must be in place before any set is
// read.
TVarAnchorSet* TGlyphAnchors::ReadSet(TStream& aStream, TGlyphContainer* aGlyph)
{
    TStreamHelper h(aStream);
    TAnchorClass* anchorClass = ClassById(h.ReadInteger());
    const bool mark = h.ReadByte() != 0;
    TVarAnchorSet* set = ForceAnchorSet(aGlyph, anchorClass, mark);
    set->AnchorsLayers().LoadFromStreamZX14(aStream);
    return set;
}

// Glyphs are recorded by index alone, so the font must have the same glyph order at loading as at
// saving.
TGlyphContainer* TGlyphAnchors::ReadGlyph(TStream& aStream) const
{
    return fFeatureSet->Owner()->Items(TStreamHelper(aStream).ReadInteger());
}

// Fills in a count that was unknown when the record was begun, which needs a stream that can seek.
// With the placeholder at 100 and the end at 340, four bytes at 100 are overwritten and the
// position returns to 340, so later writes still append.
void TGlyphAnchors::PatchCount(TStream& aStream, int64_t aCountAt, int32_t aCount)
{
    const int64_t end = aStream.Position();
    aStream.SetPosition(aCountAt);
    TStreamHelper(aStream).WriteInteger(aCount);
    aStream.SetPosition(end);
}

void TGlyphAnchors::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& container : *this) {
        // A container without a glyph is written too, with index -1, so that the number of entries
        // agrees with the count above.
        h.WriteInteger(container->Glyph() ? container->Glyph()->GlyphIndex() : -1);
        WriteSets(aStream, *container);
    }
}

// The common reader for the project record and the glyph undo record, which share one layout. It
// does not clear the store; the caller decides whether the record replaces or adds.
void TGlyphAnchors::ReadGlyphs(TStream& aStream)
{
    TStreamHelper h(aStream);
    const int32_t count = h.ReadCount(kGlyphBytes);
    for (int32_t i = 0; i < count; ++i) {
        TGlyphContainer* glyph = ReadGlyph(aStream);
        // Made before the sets are read, so that a glyph recorded with no sets still gets its
        // container back.
        ForceByGlyph(glyph);
        const int32_t sets = h.ReadCount(kSetBytes);
        for (int32_t k = 0; k < sets; ++k)
            ReadSet(aStream, glyph);
    }
}

void TGlyphAnchors::LoadFromStreamZX14(TStream& aStream)
{
    // A project record describes the whole store, so what was there before goes first.
    // LoadFromUndoStream leaves this out, because its record holds only some of the glyphs.
    Clear();
    ReadGlyphs(aStream);
}

// Takes a snapshot of just the glyphs marked as pending deletion, so it has to run while that
// state is set and the containers still exist. How many qualify is known only after the walk,
// hence the zero that PatchCount replaces.
void TGlyphAnchors::SaveToUndoStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const int64_t countAt = aStream.Position();
    h.WriteInteger(0);
    int32_t count = 0;
    for (const auto& container : *this) {
        const TGlyphContainer* glyph = container->Glyph();
        if (!glyph || !glyph->States().Contains(gsDeletePending))
            continue;
        h.WriteInteger(glyph->GlyphIndex());
        WriteSets(aStream, *container);
        ++count;
    }
    PatchCount(aStream, countAt, count);
}

void TGlyphAnchors::LoadFromUndoStream(TStream& aStream) { ReadGlyphs(aStream); }

// Unlike the glyph snapshot this record is flat: each set is preceded by its own glyph index, and
// a glyph with two affected sets appears twice. The count is therefore of sets, not glyphs.
void TGlyphAnchors::SaveToUndoStreamMasters(TStream& aStream) const
{
    TStreamHelper h(aStream);
    const int64_t countAt = aStream.Position();
    h.WriteInteger(0);
    int32_t count = 0;
    for (const auto& container : *this)
        for (const auto& set : container->VarAnchorSetList()) {
            // One master marked for deletion is enough to record the set, and it is then written
            // with its layers as a whole, not just the marked one.
            if (set->AnchorsLayers().ContainsMasterMarkedForDeletion() == drNone)
                continue;
            h.WriteInteger(container->Glyph() ? container->Glyph()->GlyphIndex() : -1);
            WriteSet(aStream, *set);
            ++count;
        }
    PatchCount(aStream, countAt, count);
}

void TGlyphAnchors::LoadFromUndoStreamMasters(TStream& aStream)
{
    // The smallest item is a glyph index and a set without layers, 4 + 9 = 13 bytes.
    const int32_t count = TStreamHelper(aStream).ReadCount(4 + kSetBytes);
    for (int32_t i = 0; i < count; ++i)
        ReadSet(aStream, ReadGlyph(aStream));
}

// ---------------------------------------------------------------------------
// Glyph exchange records

void TGlyphAnchors::WriteSetHead(TStream& aStream, const TVarAnchorSet& aSet) const
{
    TStreamHelper h(aStream);
    // Exchange records name the class where project records use its id, since an id has meaning
    // only within one font. Cursive sets, and sets without a class, are told by the flag and carry
    // no name.
    const bool cursive = !aSet.AnchorClass() || aSet.AnchorClass()->IsCursive();
    h.WriteByte(cursive ? 1 : 0);
    if (!cursive)
        h.WriteString(aSet.AnchorClass()->Name());
    h.WriteByte(aSet.Mark() ? 1 : 0);
}

TVarAnchorSet* TGlyphAnchors::ReadSetHead(TStream& aStream, TGlyphContainer* aGlyph)
{
    TStreamHelper h(aStream);
    // The flag is read first and decides whether a name follows; reading a string after a cursive
    // flag would put the stream out of step. ForceClass lets a record bring in a class by its
    // name.
    TAnchorClass* anchorClass = h.ReadByte() != 0 ? CursiveClass() : fClasses->ForceClass(h.ReadString());
    const bool mark = h.ReadByte() != 0;
    return ForceAnchorSet(aGlyph, anchorClass, mark);
}

// A NULL anchor is kept as a single zero byte so that the entries after it keep their component
// index. Present, NULL, present takes 4 + 9 + 1 + 9 = 23 bytes.
void TGlyphAnchors::WriteEntries(TStream& aStream, const TOTGPOSAnchorList& aAnchors)
{
    TStreamHelper h(aStream);
    h.WriteInteger(aAnchors.Count());
    for (const auto& anchor : aAnchors) {
        const bool present = !anchor->IsNULL();
        h.WriteByte(present ? 1 : 0);
        if (present) {
            h.WriteInteger(anchor->XCoord());
            h.WriteInteger(anchor->YCoord());
        }
    }
}

void TGlyphAnchors::ReadEntries(TStream& aStream, TOTGPOSAnchorList& aAnchors)
{
    TStreamHelper h(aStream);
    // One byte is the least an entry can take, which is the case of a NULL one.
    const int32_t count = h.ReadCount(1);
    for (int32_t i = 0; i < count; ++i) {
        if (h.ReadByte() == 0)
            continue;  // a NULL entry only once a later one is made
        // Both coordinates are read and checked before the anchor is made, so a value out of range
        // throws without leaving a half-filled entry. Entries read earlier stay in the list.
        const int16_t x = ExchangeCoordinate(h.ReadInteger());
        const int16_t y = ExchangeCoordinate(h.ReadInteger());
        TOTGPOSAnchor* anchor = aAnchors.ForceAnchor(i);
        anchor->SetXCoord(x);
        anchor->SetYCoord(y);
    }
}

// Writes the sets with their layers for use in another font. A glyph without a container is
// written as zero sets, so the reader always finds a count.
void TGlyphAnchors::SaveToUniversalStream(TStream& aStream, const TGlyphContainer* aGlyph) const
{
    TStreamHelper h(aStream);
    const TAnchorContainer* container = ByGlyph(aGlyph);
    if (!container) {
        h.WriteInteger(0);
        return;
    }
    const TVariationAxes& axes = fFeatureSet->Owner()->VariationAxes();
    h.WriteInteger(container->VarAnchorSetList().Count());
    for (const auto& set : container->VarAnchorSetList()) {
        WriteSetHead(aStream, *set);
        h.WriteInteger(set->AnchorsLayers().Count());
        for (const auto& layer : set->AnchorsLayers()) {
            // A layer is identified by its master's place on the variation axes and not by an
            // index, so that the reading font can match it to a master of its own.
            TDSLocation location;
            axes.SetLocation(location, *layer->Master());
            location.SaveToStream(aStream);
            WriteEntries(aStream, layer->Anchors());
        }
    }
}

void TGlyphAnchors::LoadFromUniversalStream(TStream& aStream, TGlyphContainer* aGlyph)
{
    // The record replaces the glyph's anchors entirely. With zero sets the glyph is left without a
    // container, just as SaveToUniversalStream found it.
    DeleteByGlyph(aGlyph);
    TStreamHelper h(aStream);
    const int32_t sets = h.ReadCount(kExchangeSetHeadBytes + 4);
    if (sets == 0)
        return;
    ForceByGlyph(aGlyph);
    for (int32_t k = 0; k < sets; ++k) {
        TVarAnchorSet* set = ReadSetHead(aStream, aGlyph);
        const int32_t layers = h.ReadCount(kExchangeLayerBytes);
        for (int32_t i = 0; i < layers; ++i) {
            TDSLocation location;
            location.LoadFromStream(aStream);
            // Masters are found by location, so reading anchors may also add a master to the font,
            // not only change the glyph.
            TFontMaster* master = FontMasters().ForceByLocation(location, false);
            ReadEntries(aStream, set->AnchorsLayers().ForceMaster(master, false)->Anchors());
        }
    }
}

// The single-layer form has neither a layer count nor locations: each set head is followed
// directly by one entry list, taken at aLayer. Only LoadFromUniversalStreamInstance reads this
// layout.
void TGlyphAnchors::SaveToUniversalStreamInstance(TStream& aStream, const TGlyphContainer* aGlyph,
                                                  const TBaseLayer& aLayer) const
{
    TStreamHelper h(aStream);
    const TAnchorContainer* container = ByGlyph(aGlyph);
    if (!container) {
        h.WriteInteger(0);
        return;
    }
    h.WriteInteger(container->VarAnchorSetList().Count());
    for (const auto& set : container->VarAnchorSetList()) {
        WriteSetHead(aStream, *set);
        WriteEntries(aStream, set->AnchorsLayers().InstanceNeededEx(&aLayer)->Layer()->Anchors());
    }
}

void TGlyphAnchors::LoadFromUniversalStreamInstance(TStream& aStream, TGlyphContainer* aGlyph, TFontMaster* aMaster)
{
    if (TAnchorContainer* container = ByGlyph(aGlyph)) {
        // Only this master's anchors give way to the record; the other masters keep theirs. The
        // container pointer is not used after compaction, and the sets below are looked up again
        // through the glyph.
        container->VarAnchorSetList().DeleteLayer(aMaster);
        CompactContainer(container);
    }
    TStreamHelper h(aStream);
    // Here the 4 bytes added to the set head are the entry count, whereas in
    // LoadFromUniversalStream they are the layer count.
    const int32_t sets = h.ReadCount(kExchangeSetHeadBytes + 4);
    for (int32_t k = 0; k < sets; ++k) {
        TVarAnchorSet* set = ReadSetHead(aStream, aGlyph);
        ReadEntries(aStream, set->AnchorsLayers().ForceMaster(aMaster, false)->Anchors());
    }
}

} // namespace vellumite
