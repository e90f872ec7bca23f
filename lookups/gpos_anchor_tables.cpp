/*
 * Moves anchors between the layout model's anchor store and binary GPOS anchor tables. For
 * writing, MakeAnchorNode turns the default master's anchor into an optimizer node,
 * OptStoreAnchorEx or QueueAnchorChild queues it, and SettleFormat3 then shares it or gives it its
 * VariationIndex children. For reading, ReadAnchorTable puts the plain coordinates into the layers
 * the set already has, and ForEachVariationMaster then supplies the deltas for the masters of the
 * regions. Both directions use the font's item variation store: writing adds rows to it, so it
 * changes while subtables are written, and reading a format-3 anchor in a variable font needs it
 * filled beforehand.
 */
#include "lookups/gpos_anchor_tables.h"

#include <cmath>
#include <memory>
#include <typeinfo>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_anchors.h"
#include "platform/read_error.h"
#include "variations/anchor_layer_interpolator.h"
#include "variations/item_variation_store.h"
#include "variations/variation_source_memo.h"

namespace vellumite {

namespace {

// The DeltaFormat value that makes a device table a VariationIndex table, whose first two words
// are then an outer and an inner index instead of a size range.
constexpr uint16_t kVariationIndexFormat = 0x8000;

// Takes 64 bits so that a coordinate plus a 32-bit delta cannot overflow before the clamp. 32760 +
// 20 gives 32767 here, where a bare cast would wrap to -32756.
int16_t ClampCoordinate(int64_t aValue)
{
    return static_cast<int16_t>(std::clamp<int64_t>(aValue, -32768, 32767));
}

// The node of the anchor, not queued: a plain format-1 table or a format-3 node; none
// when the glyph has no valid anchor there.
std::unique_ptr<TTableOptimizerBase> MakeAnchorNode(TOpenTypeFeatureSet& aSet, const TGlyphContainer* aGlyph,
                                                    const TAnchorClass* aClass, bool aMark, int32_t aIndex)
{
    if (!aGlyph || !aClass) return nullptr;
    TVarAnchorSet* set = aSet.Anchors().FindAnchorSet(aGlyph, aClass, aMark);
    if (!set) return nullptr;
    TVarAnchorLayers& layers = set->AnchorsLayers();
    const auto* layer = layers.DefaultMaster();
    // The default master decides whether there is a table at all: an anchor that stands only in
    // another master's layer is not written.
    if (!layer) return nullptr;
    const TOTGPOSAnchor* anchor = layer->Content().FindAnchor(aIndex);
    if (!TOTGPOSAnchor::IsValid(anchor)) return nullptr;
    TFontContainer& font = *aSet.FontContainer();
    QByteArray varX, varY;
    if (font.IsVariable()) {
        TItemVariationStore& store = font.ItemVariationStore();
        // Declared ahead of the deltas and kept alive through both calls below, since the
        // reference they use may lie in it.
        TVariationSourceMemo own;
        const TAnchorSetDeltas& deltas = TVariationSourceMemo::OpenOr(store, own).AnchorDeltas(&font.VariationAxes(), layers);
        varX = StoreCoordinateVariation(deltas, aIndex, false, store);
        varY = StoreCoordinateVariation(deltas, aIndex, true, store);
    }
    // In a font without axes both are still empty, so format 3 arises only in a variable font. One
    // moving coordinate is enough for it, and format 3 has no field for a contour point.
    if (varX.isEmpty() && varY.isEmpty()) {
        // Format 1, XCoordinate, YCoordinate (format 2 with the contour point after them):
        // made at once (fonts have thousands).
        const auto x = static_cast<uint16_t>(anchor->XCoord()), y = static_cast<uint16_t>(anchor->YCoord());
        const uint16_t point = anchor->ContourPoint();
        const bool withPoint = anchor->HasContourPoint();
        // Big-endian words. The casts to uint16_t above let a negative coordinate split into its
        // two's complement bytes: -2 becomes 0xFFFE, written as FF FE.
        const char bytes[8] = {0, static_cast<char>(withPoint ? 2 : 1), static_cast<char>(x >> 8), static_cast<char>(x),
                               static_cast<char>(y >> 8), static_cast<char>(y), static_cast<char>(point >> 8),
                               static_cast<char>(point)};
        auto node = std::make_unique<TTableOptimizerBase>();
        // Without a contour point the last two bytes of the array are cut off, which leaves the
        // six bytes of format 1. The byte array copies them, so the local buffer may go.
        node->fStream = QByteArray(bytes, withPoint ? 8 : 6);
        return node;
    }
    auto node = std::make_unique<TTableOptimizerAnchorFmt3>();
    node->fXCoord = anchor->XCoord();
    node->fYCoord = anchor->YCoord();
    node->fBytesX = varX;
    node->fBytesY = varY;
    return node;
}

TTableOptimizerBase* QueueVariationChild(TTableOptimizer& aOptimizer, const QByteArray& aBytes)
{
    // A coordinate that does not move has no bytes and so no child; the null pointer stays in the
    // parent's field.
    if (aBytes.isEmpty()) return nullptr;
    auto node = std::make_unique<TTableOptimizerBase>();
    node->fStream = aBytes;
    return aOptimizer.QueueChild(std::move(node), ofuint16);
}

// A queued format-3 node shares an equal one queued before, else gets its children.
void SettleFormat3(TTableOptimizer& aOptimizer, TTableOptimizerBase* aNode)
{
    // Plain nodes of format 1 or 2 have no children and are left as they were queued.
    auto* fmt3 = dynamic_cast<TTableOptimizerAnchorFmt3*>(aNode);
    if (!fmt3) return;
    // Looked up before any child is queued, so a duplicate brings no VariationIndex children of
    // its own. This works because SameEx compares the stored bytes and not the child nodes.
    if (TTableOptimizerRecursive* same = aOptimizer.FindSame(*fmt3)) {
        fmt3->SetUse(same);
        return;
    }
    fmt3->fVariationX = QueueVariationChild(aOptimizer, fmt3->fBytesX);
    fmt3->fVariationY = QueueVariationChild(aOptimizer, fmt3->fBytesY);
}

} // namespace

QByteArray StoreCoordinateVariation(const TAnchorSetDeltas& aDeltas, int32_t aIndex, bool aY,
                                    TItemVariationStore& aStore)
{
    // Most anchors vary in one coordinate: the other is answered before the scratch row
    // is made.
    bool varies = false;
    for (size_t h = 0; h < aDeltas.Regions.size() && !varies; ++h)
        varies = aDeltas.Delta(h, aIndex, aY) != 0;
    if (!varies) return {};
    // A table of a single row serves as the carrier: deltas of 0, 15 and -4 over three regions
    // become the row 15, -4 with the indexes of the second and third region.
    TItemVariationDataSubtable scratch;
    TDeltaSet* deltas = scratch.AddDeltaSet();
    for (size_t h = 0; h < aDeltas.Regions.size(); ++h) {
        const int32_t value = aDeltas.Delta(h, aIndex, aY);
        if (value == 0) continue;
        // The region index and its delta are added as a pair, so that position k in one list
        // belongs to position k in the other. Skipping a zero in just one of them would shift the
        // rest onto wrong regions.
        scratch.RegionIndexes.Add(aStore.ForceRegion(*aDeltas.Regions[h]));
        deltas->Add(value);
    }
    TVarValueRecord record;
    // The record receives the place of the row in the font's store, which is what the bytes below
    // refer to.
    MergeVariationOnce(aStore, scratch, record);
    QByteArray bytes;
    bytes.reserve(6);
    TByteArrayWriter w(bytes);
    w.U16(record.deltaSetOuterIndex);
    w.U16(record.deltaSetInnerIndex);
    // Outer index 1 and inner index 5 give the bytes 00 01 00 05 80 00.
    w.U16(kVariationIndexFormat);
    return bytes;
}

bool DeviceHeld(TByteCursor aDevice, bool aVariable)
{
    // Passes the two words ahead of DeltaFormat. The cursor is a copy, so the caller's position
    // does not move.
    aDevice.Skip(4);
    const uint16_t deltaFormat = aDevice.U16();
    // Formats 1 to 3 give false, 0x8000 gives the value of aVariable, and a format outside these,
    // such as 0, counts as held.
    return !(deltaFormat >= 1 && deltaFormat <= 3) && (deltaFormat != kVariationIndexFormat || aVariable);
}

// The index is filled even when the answer is false, and then holds the leading words of some
// other device table; use it only after true.
bool ReadVariationIndex(TByteCursor aDevice, TVarValueRecord& aIndex)
{
    aIndex.deltaSetOuterIndex = aDevice.U16();
    aIndex.deltaSetInnerIndex = aDevice.U16();
    return aDevice.U16() == kVariationIndexFormat;
}

void ForEachVariationMaster(TOpenTypeFeatureSet& aSet, const std::vector<TVarValueRecord>& aIndexes,
                            TWorkBudget& aBudget,
                            const std::function<void(TFontMaster*, const std::vector<int32_t>&)>& aApply)
{
    TFontContainer& font = *aSet.FontContainer();
    const TItemVariationStore& variations = font.ItemVariationStore();
    TVarTupleRefs tuples;
    // The tuples of all the indexes are gathered before any master is visited, so aApply gets the
    // deltas of both coordinates in one call. Without indexes there is nothing to visit.
    for (const TVarValueRecord& index : aIndexes) variations.ApplicableTuples(index.deltaSetOuterIndex, tuples);
    // One buffer serves all the calls and is overwritten for the next tuple; aApply must not keep
    // a reference to it.
    std::vector<int32_t> deltas(aIndexes.size());
    for (const TVarTuple* tuple : tuples) {
        // Spent before the master is made, so that a font with very many regions stops here
        // instead of growing the master list first.
        if (!aBudget.Spend())
            throw EReadError(QStringLiteral("The variations of a layout table need more masters than the data allows"));
        for (size_t k = 0; k < aIndexes.size(); ++k)
            deltas[k] = variations.GetDelta(*tuple, aIndexes[k].deltaSetOuterIndex, aIndexes[k].deltaSetInnerIndex);
        TVarTuple location(*tuple);
        aApply(font.FontMasters()->ForceMaster(location, false), deltas);
    }
}

TOTGPOSAnchorList& ForceMasterAnchors(TVarAnchorSet& aSet, TFontMaster* aMaster)
{
    TVarAnchorLayers& layers = aSet.AnchorsLayers();
    if (auto* layer = layers.FindByLayer(aMaster)) return layer->Content();
    const auto* defaultLayer = layers.DefaultMaster();
    auto* layer = layers.ForceMaster(aMaster, false);
    // The copy gives the new layer the set's other components as well. Without it the layer would
    // hold just the anchor the caller forces next.
    if (defaultLayer) layer->Content().Assign(defaultLayer->Content());
    return layer->Content();
}

void TTableOptimizerAnchorFmt3::WriteTable(TStream& aStream)
{
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{3});
    w.I16(fXCoord);
    w.I16(fYCoord);
    // The children must have been settled before this runs; a null one stands for a coordinate
    // that does not move.
    WriteChildOffset(aStream, fVariationX, ofuint16);
    WriteChildOffset(aStream, fVariationY, ofuint16);
}

bool TTableOptimizerAnchorFmt3::SameEx(const TTableOptimizerBase& aEntry) const
{
    // The exact type test is what makes the static_cast below valid.
    if (typeid(aEntry) != typeid(*this)) return false;
    const auto& other = static_cast<const TTableOptimizerAnchorFmt3&>(aEntry);
    return other.fXCoord == fXCoord && other.fYCoord == fYCoord && other.fBytesX == fBytesX &&
           other.fBytesY == fBytesY;
}

uint64_t TTableOptimizerAnchorFmt3::SameKey() const
{
    // Mixes the same fields that SameEx compares, so equal nodes get equal keys; a field added to
    // one belongs in the other too. The type's hash code may differ between program runs, so the
    // key is not for storing.
    uint64_t key = SameKeyMix(typeid(*this).hash_code(), static_cast<uint16_t>(fXCoord));
    key = SameKeyMix(key, static_cast<uint16_t>(fYCoord));
    key = SameKeyMix(key, SameKeyOfBytes(fBytesX));
    return SameKeyMix(key, SameKeyOfBytes(fBytesY));
}

void ReadAnchorTable(TByteCursor aAnchor, TOpenTypeFeatureSet& aSet, TGlyphContainer* aGlyph, TAnchorClass* aClass,
                     bool aMark, int32_t aComponentIndex, TWorkBudget& aBudget)
{
    // Device offsets count from the start of the anchor table, so this cursor keeps that origin
    // while c moves on through the fields.
    const TByteCursor start = aAnchor.From(aAnchor.Position());
    TByteCursor c = start;
    const uint16_t format = c.U16();
    const int16_t x = c.I16();
    const int16_t y = c.I16();
    if (!aBudget.Spend()) throw EReadError(QStringLiteral("The anchors of a GPOS subtable need more work than its size allows"));
    const bool withPoint = format == 2;
    const uint16_t point = withPoint ? c.U16() : 0;
    TGlyphAnchors& store = aSet.Anchors();
    // Must come before the FindAnchorSet below, whose result is dereferenced without a test:
    // forcing the anchor is what makes sure the set exists.
    TOTGPOSAnchor* anchor = store.ForceAnchor(aGlyph, aClass, aMark, aComponentIndex);
    // Coordinates without variations hold at every master the set has a layer for; the
    // contour point of format 2 goes with them. Other formats keep the coordinates alone.
    const auto place = [&](TOTGPOSAnchor* aAnchor) {
        aAnchor->SetXCoord(x);
        aAnchor->SetYCoord(y);
        if (withPoint)
            aAnchor->SetContourPoint(point);
        else
            aAnchor->ClearContourPoint();
    };
    place(anchor);
    TVarAnchorSet& set = *store.FindAnchorSet(aGlyph, aClass, aMark);
    // Layers may already exist from another component. If component 0 varied and made a layer for
    // a bold master, a format-1 component 1 needs its coordinates in that layer too.
    for (const auto& layer : set.AnchorsLayers()) place(layer->Content().ForceAnchor(aComponentIndex));
    TFontContainer& font = *aSet.FontContainer();
    if (format != 3) return;
    // A braced list is evaluated from left to right, so the X device offset is read first and the
    // Y one second.
    const uint16_t offsets[2] = {c.U16(), c.U16()};
    // Runs before the test for a variable font, so a device table in a static font is noted as
    // well. An offset of 0 means no table.
    for (const uint16_t offset : offsets)
        if (offset != 0 && !DeviceHeld(start.From(offset), font.IsVariable())) aSet.NoteUnheld();
    if (!font.IsVariable()) return;
    std::vector<TVarValueRecord> indexes;
    // Says which coordinate indexes[k] moves, 0 for x and 1 for y. It is needed because skipped
    // tables leave no gap: when just y varies, indexes has one entry and this holds a single 1.
    std::vector<int> coordinate;
    for (int k = 0; k < 2; ++k) {
        TVarValueRecord index;
        if (offsets[k] == 0 || !ReadVariationIndex(start.From(offsets[k]), index)) continue;
        indexes.push_back(index);
        coordinate.push_back(k);
    }
    // Each master of the tables' regions: the default coordinates plus the deltas.
    ForEachVariationMaster(aSet, indexes, aBudget, [&](TFontMaster* aMaster, const std::vector<int32_t>& aDeltas) {
        TOTGPOSAnchor* varied = ForceMasterAnchors(set, aMaster).ForceAnchor(aComponentIndex);
        // Both start at the default, so a coordinate without an index keeps it: x 100, y 40 and an
        // x delta of 15 give 115, 40 in this master.
        varied->SetXCoord(x);
        varied->SetYCoord(y);
        for (size_t k = 0; k < aDeltas.size(); ++k) {
            if (coordinate[k] == 0)
                varied->SetXCoord(ClampCoordinate(int64_t(x) + aDeltas[k]));
            else
                varied->SetYCoord(ClampCoordinate(int64_t(y) + aDeltas[k]));
        }
    });
}

uint32_t OptStoreAnchorEx(TTableOptimizer& aOptimizer, TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                          TOpenTypeFeatureSet& aSet, const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                          bool aMark, int32_t aIndex)
{
    std::unique_ptr<TTableOptimizerBase> node = MakeAnchorNode(aSet, aGlyph, aClass, aMark, aIndex);
    if (!node) return 0;
    // The node is queued first because SettleFormat3 hangs the children on a node the optimizer
    // already holds.
    SettleFormat3(aOptimizer, aOptimizer.Queue(aStream, aPosition, aOffsetFormat, std::move(node)));
    return TTableOptimizer::Placeholder(aOffsetFormat);
}

TTableOptimizerBase* QueueAnchorChild(TTableOptimizer& aOptimizer, TOpenTypeFeatureSet& aSet,
                                      const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                                      int32_t aIndex)
{
    std::unique_ptr<TTableOptimizerBase> node = MakeAnchorNode(aSet, aGlyph, aClass, aMark, aIndex);
    if (!node) return nullptr;
    // The optimizer takes the node over; the caller gets a plain pointer to keep for writing its
    // offset field. That node may stand for an equal one queued earlier.
    TTableOptimizerBase* queued = aOptimizer.QueueChild(std::move(node), ofuint16);
    SettleFormat3(aOptimizer, queued);
    return queued;
}

} // namespace vellumite
