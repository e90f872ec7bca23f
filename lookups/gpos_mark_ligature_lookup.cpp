/*
 * Reads and writes the base side of mark-to-ligature subtables, where a covered glyph has a table
 * of its own with a row of anchor offsets per component. Reading puts the anchors into the feature
 * set's anchor store and may raise a glyph's component count. Writing goes back to that store and
 * queues one child table per glyph in the optimizer. A node is queued first, compared next, and
 * given anchor children only when no equal node is found.
 */
#include "lookups/gpos_mark_ligature_lookup.h"

#include <algorithm>
#include <typeinfo>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class.h"
#include "lookups/coverage_table.h"
#include "lookups/gpos_anchor_tables.h"
#include "lookups/gpos_subtable_reading.h"

namespace vellumite {

namespace {

// A LigatureAttach: componentCount, then per component one anchor offset per anchor
// class (children, none where the ligature has no anchor).
class TTableOptimizerLigatureAttach : public TTableOptimizerRecursive {
public:
    TTableOptimizerLigatureAttach() : TTableOptimizerRecursive(true) {}
    const char* ClassName() const override { return "TTableOptimizerLigatureAttach"; }
    void WriteTable(TStream& aStream) override
    {
        TStreamByteWriter(aStream).U16(fComponentCount, "componentCount");
        for (size_t i = 0; i < fAnchors.size(); ++i) WriteChildOffset(aStream, fAnchors[i], ofuint16);
    }
    // fAnchors is left out of the comparison because it is still empty when WriteBaseArray calls
    // FindSame. The anchor sets it would be built from are compared instead.
    bool SameEx(const TTableOptimizerBase& aEntry) const override
    {
        if (typeid(aEntry) != typeid(*this)) return false;
        const auto& other = static_cast<const TTableOptimizerLigatureAttach&>(aEntry);
        return other.fComponentCount == fComponentCount && other.fInternalList.SameEx(fInternalList);
    }
    bool HasSameKey() const override { return true; }
    // Of what SameEx compares: the component count and, set by set, whether it is there,
    // then each layer's anchors (a NULL anchor by that alone, as Matches takes it).
    uint64_t SameKey() const override
    {
        uint64_t key = SameKeyMix(typeid(*this).hash_code(), static_cast<uint32_t>(fComponentCount));
        key = SameKeyMix(key, static_cast<uint32_t>(fInternalList.Count()));
        for (const TVarAnchorSet* set : fInternalList) {
            if (!set) {
                key = SameKeyMix(key, 0xFFFFFFFFull);
                continue;
            }
            const TVarAnchorLayers& layers = set->AnchorsLayers();
            key = SameKeyMix(key, static_cast<uint32_t>(layers.Count()));
            for (const auto& layer : layers) {
                key = SameKeyMix(key, static_cast<uint32_t>(layer->Anchors().Count()));
                // Example: x 100 and y -50 pack as 0xFFCE0064, since the casts to uint16_t keep a
                // negative coordinate from spilling into the contour-point bits. Bits 48 and 49
                // keep a NULL anchor and a contour point of 0 apart from a plain anchor at 0,0.
                for (const auto& anchor : layer->Anchors())
                    key = SameKeyMix(key, anchor->IsNULL()
                                              ? 1ull << 48
                                              : uint64_t(uint16_t(anchor->XCoord())) |
                                                    uint64_t(uint16_t(anchor->YCoord())) << 16 |
                                                    uint64_t(anchor->ContourPoint()) << 32 |
                                                    uint64_t(anchor->HasContourPoint()) << 49);
            }
        }
        return key;
    }

    int32_t fComponentCount = 0;
    // The ligature's base-side anchor set of each anchor class (none where it has none).
    TVarAnchorSetRefList fInternalList;
    // Component by component, class by class.
    std::vector<TTableOptimizerBase*> fAnchors;
};

} // namespace

void TGPOSMarkToLigatureLookupSub::ReadBaseArray(TGPOSSubtableBytes& aBytes, int64_t aOffset,
                                                 const TOpenTypeCoverageTable& aCoverage,
                                                 const std::vector<TAnchorClass*>& aAnchorClasses)
{
    TByteCursor c = aBytes.At(aOffset);
    const uint16_t ligatureCount = c.U16();
    if (ligatureCount != aCoverage.Count())
        RaiseError(QStringLiteral("Invalid GPOS table: LigatureCount does not match CoverageCount"));
    c.CheckRange(ligatureCount, 2);
    const int32_t classCount = static_cast<int32_t>(aAnchorClasses.size());
    // AddBases calls the lambda once per covered glyph in coverage order, and each call takes the
    // next offset from the shared cursor c. Any other order would give a glyph the table of
    // another one.
    AddBases(aCoverage, [&](int32_t, TGlyphContainer* aGlyph) {
        // Two starting points are added up: with the array at 40, a ligature offset of 10 puts the
        // table at 50, and an anchor offset of 14 in it puts the anchor at 64.
        const int64_t attachAt = aOffset + c.U16();
        TByteCursor attach = aBytes.At(attachAt);
        const uint16_t componentCount = attach.U16();
        // The whole offset matrix is checked before the glyph's component count is changed; 3
        // components and 2 classes need 12 bytes.
        attach.CheckRange(int64_t(componentCount) * classCount, 2);
        if (aGlyph->LigaCompCount() < componentCount) aGlyph->SetLigaCompCount(componentCount);
        for (int32_t component = 0; component < componentCount; ++component)
            for (int32_t k = 0; k < classCount; ++k) {
                const uint16_t offset = attach.U16();
                if (offset != 0) ReadAnchor(aBytes, attachAt + offset, aGlyph, aAnchorClasses[k], false, component);
            }
    });
}

void TGPOSMarkToLigatureLookupSub::WriteBaseArray(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer,
                                                  const std::vector<TGlyphContainer*>& aGlyphs,
                                                  const std::vector<TAnchorClass*>& aAnchorClasses)
{
    TGlyphAnchors& store = FeatureSet()->Anchors();
    TStreamByteWriter w(aStream);
    w.U16(aGlyphs.size(), "ligatureCount");
    for (TGlyphContainer* g : aGlyphs) {
        auto node = std::make_unique<TTableOptimizerLigatureAttach>();
        // The components in use; more when the store holds anchors of later components
        // (a glyph not typed as a ligature keeps what was read for it).
        node->fComponentCount = g->LigaCompCountUsed();
        // With 2 components in use and a class whose anchor list holds 3, the table gets 3 rows,
        // so the third component's anchor is still written.
        for (const TAnchorClass* a : aAnchorClasses)
            if (const TOTGPOSAnchorList* anchors = store.FindBaseAnchors(g, a))
                node->fComponentCount = std::max(node->fComponentCount, anchors->Count());
        // Absent sets are added too, as null, so that position k in the list belongs to class k in
        // both tables compared.
        for (const TAnchorClass* a : aAnchorClasses) node->fInternalList.Add(store.FindAnchorSetBase(g, a));
        // The queued position is that of the offset word written at the end of this pass, so
        // nothing may be written to aStream in between.
        auto* attach = static_cast<TTableOptimizerLigatureAttach*>(
            aOptimizer.Queue(aStream, aStream.Position(), ofuint16, std::move(node)));
        if (TTableOptimizerRecursive* same = aOptimizer.FindSame(*attach))
            attach->SetUse(same);
        else
            for (int32_t component = 0; component < attach->fComponentCount; ++component)
                for (const TAnchorClass* a : aAnchorClasses)
                    attach->fAnchors.push_back(QueueAnchorChild(aOptimizer, *FeatureSet(), g, a, false, component));
        w.U16(TTableOptimizer::Placeholder(ofuint16), "ligatureAttachOffset");
    }
}

void TGPOSMarkToLigatureLookupSub::ReferenceAnchors()
{
    TGlyphAnchors& store = FeatureSet()->Anchors();
    for (const auto& pair : Pairs()) {
        // Anchors are referenced per component on the ligature side, while a mark has a single
        // anchor, at component 0.
        for (const TGlyphClass* c : Bases())
            for (const TGlyphContainer* g : c->Glyphs())
                for (int32_t component = 0; component < g->LigaCompCountUsed(); ++component)
                    store.ReferenceAnchor(g, pair->AnchorClass(), false, component);
        if (pair->MarkClass())
            for (const TGlyphContainer* g : pair->MarkClass()->Glyphs())
                store.ReferenceAnchor(g, pair->AnchorClass(), true, 0);
    }
}

} // namespace vellumite
