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

namespace vellumite {

namespace {

constexpr uint16_t kVariationIndexFormat = 0x8000;

int16_t ClampCoordinate(int64_t aValue)
{
    return static_cast<int16_t>(std::clamp<int64_t>(aValue, -32768, 32767));
}

// A VariationIndex table for the coordinate's deltas over the regions it moves in;
// empty when it moves nowhere.
QByteArray StoreCoordinateVariation(const TAnchorLayerInterpolator& aInterpolator, int32_t aIndex, bool aY,
                                    TItemVariationStore& aStore)
{
    TItemVariationDataSubtable scratch;
    TDeltaSet* deltas = scratch.AddDeltaSet();
    for (const auto& header : aInterpolator.AnchorVariationHeaders()) {
        const TCoordinatePoint delta = header->GetSingleDelta(aIndex);
        const int32_t value = static_cast<int32_t>(std::nearbyint(aY ? delta.Y : delta.X));
        if (value == 0) continue;
        scratch.RegionIndexes.Add(aStore.ForceRegion(*header));
        deltas->Add(value);
    }
    if (scratch.RegionIndexes.Count() == 0) return {};
    TVarValueRecord record;
    aStore.MergeVariation(scratch, record);
    QByteArray bytes;
    TByteArrayWriter w(bytes);
    w.U16(record.deltaSetOuterIndex);
    w.U16(record.deltaSetInnerIndex);
    w.U16(kVariationIndexFormat);
    return bytes;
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
    if (!layer) return nullptr;
    const TOTGPOSAnchor* anchor = layer->Content().FindAnchor(aIndex);
    if (!TOTGPOSAnchor::IsValid(anchor)) return nullptr;
    TFontContainer& font = *aSet.FontContainer();
    QByteArray varX, varY;
    if (font.IsVariable()) {
        TAnchorLayerInterpolator interpolator(&font.VariationAxes(), layers);
        interpolator.Prepare();
        varX = StoreCoordinateVariation(interpolator, aIndex, false, font.ItemVariationStore());
        varY = StoreCoordinateVariation(interpolator, aIndex, true, font.ItemVariationStore());
    }
    if (varX.isEmpty() && varY.isEmpty()) {
        auto node = std::make_unique<TTableOptimizerBase>();
        TByteArrayWriter w(node->fStream);
        w.U16(uint16_t{1});
        w.I16(anchor->XCoord());
        w.I16(anchor->YCoord());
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
    if (aBytes.isEmpty()) return nullptr;
    auto node = std::make_unique<TTableOptimizerBase>();
    node->fStream = aBytes;
    return aOptimizer.QueueChild(std::move(node), ofuint16);
}

// A queued format-3 node shares an equal one queued before, else gets its children.
void SettleFormat3(TTableOptimizer& aOptimizer, TTableOptimizerBase* aNode)
{
    auto* fmt3 = dynamic_cast<TTableOptimizerAnchorFmt3*>(aNode);
    if (!fmt3) return;
    if (TTableOptimizerRecursive* same = aOptimizer.FindSame(*fmt3)) {
        fmt3->SetUse(same);
        return;
    }
    fmt3->fVariationX = QueueVariationChild(aOptimizer, fmt3->fBytesX);
    fmt3->fVariationY = QueueVariationChild(aOptimizer, fmt3->fBytesY);
}

} // namespace

void TTableOptimizerAnchorFmt3::WriteTable(TStream& aStream)
{
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{3});
    w.I16(fXCoord);
    w.I16(fYCoord);
    WriteChildOffset(aStream, fVariationX, ofuint16);
    WriteChildOffset(aStream, fVariationY, ofuint16);
}

bool TTableOptimizerAnchorFmt3::SameEx(const TTableOptimizerBase& aEntry) const
{
    if (typeid(aEntry) != typeid(*this)) return false;
    const auto& other = static_cast<const TTableOptimizerAnchorFmt3&>(aEntry);
    return other.fXCoord == fXCoord && other.fYCoord == fYCoord && other.fBytesX == fBytesX &&
           other.fBytesY == fBytesY;
}

void ReadAnchorTable(TByteCursor aAnchor, TOpenTypeFeatureSet& aSet, TGlyphContainer* aGlyph, TAnchorClass* aClass,
                     bool aMark, int32_t aComponentIndex, TWorkBudget& aBudget)
{
    const TByteCursor start = aAnchor.From(aAnchor.Position());
    TByteCursor c = start;
    const uint16_t format = c.U16();
    const int16_t x = c.I16();
    const int16_t y = c.I16();
    if (!aBudget.Spend()) throw EReadError(QStringLiteral("The anchors of a GPOS subtable need more work than its size allows"));
    TGlyphAnchors& store = aSet.Anchors();
    TOTGPOSAnchor* anchor = store.ForceAnchor(aGlyph, aClass, aMark, aComponentIndex);
    anchor->SetXCoord(x);
    anchor->SetYCoord(y);
    // Format 2's contour point is not kept; other formats keep the coordinates alone.
    TFontContainer& font = *aSet.FontContainer();
    if (format != 3 || !font.IsVariable()) return;
    const uint16_t offsets[2] = {c.U16(), c.U16()};
    const TItemVariationStore& variations = font.ItemVariationStore();
    bool used[2] = {false, false};
    uint16_t outer[2] = {0, 0}, inner[2] = {0, 0};
    TVarTupleRefs tuples;
    for (int k = 0; k < 2; ++k) {
        if (offsets[k] == 0) continue;
        TByteCursor device = start.From(offsets[k]);
        outer[k] = device.U16();
        inner[k] = device.U16();
        if (device.U16() != kVariationIndexFormat) continue;
        used[k] = true;
        variations.ApplicableTuples(outer[k], tuples);
    }
    for (const TVarTuple* tuple : tuples) {
        if (!aBudget.Spend())
            throw EReadError(QStringLiteral("The variations of a GPOS anchor need more masters than the data allows"));
        const int64_t dx = used[0] ? variations.GetDelta(*tuple, outer[0], inner[0]) : 0;
        const int64_t dy = used[1] ? variations.GetDelta(*tuple, outer[1], inner[1]) : 0;
        TVarTuple location(*tuple);
        TFontMaster* master = store.FontMasters().ForceMaster(location, false);
        TOTGPOSAnchor* varied = store.ForceAnchor(aGlyph, aClass, aMark, aComponentIndex, master);
        varied->SetXCoord(ClampCoordinate(x + dx));
        varied->SetYCoord(ClampCoordinate(y + dy));
    }
}

uint32_t OptStoreAnchorEx(TTableOptimizer& aOptimizer, TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                          TOpenTypeFeatureSet& aSet, const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                          bool aMark, int32_t aIndex)
{
    std::unique_ptr<TTableOptimizerBase> node = MakeAnchorNode(aSet, aGlyph, aClass, aMark, aIndex);
    if (!node) return 0;
    SettleFormat3(aOptimizer, aOptimizer.Queue(aStream, aPosition, aOffsetFormat, std::move(node)));
    return TTableOptimizer::Placeholder(aOffsetFormat);
}

TTableOptimizerBase* QueueAnchorChild(TTableOptimizer& aOptimizer, TOpenTypeFeatureSet& aSet,
                                      const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                                      int32_t aIndex)
{
    std::unique_ptr<TTableOptimizerBase> node = MakeAnchorNode(aSet, aGlyph, aClass, aMark, aIndex);
    if (!node) return nullptr;
    TTableOptimizerBase* queued = aOptimizer.QueueChild(std::move(node), ofuint16);
    SettleFormat3(aOptimizer, queued);
    return queued;
}

} // namespace vellumite
