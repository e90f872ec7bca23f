/*
 * Converts ligature carets between the GDEF ligature caret list and the anchors of the class
 * "caret". Writing collects the glyphs that have such anchors, queues a coverage, a LigGlyph per
 * ligature and its CaretValues on a table optimizer, and shares equal tables. Reading walks the
 * same tree from the list down, gives all layers of a glyph the default coordinate, and then moves
 * the carets of single masters by their deltas.
 */
#include "lookups/gdef_ligature_carets.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_anchors.h"
#include "lookups/coverage_table.h"
#include "lookups/gpos_anchor_tables.h"
#include "lookups/table_optimizer.h"
#include "platform/read_error.h"
#include "variations/item_variation_store.h"
#include "variations/variation_source_memo.h"

namespace vellumite {

namespace {

// Reader and writer find the carets by this name, so both must use the same one.
const QString kCaretClass = QStringLiteral("caret");

// CaretValue format 3: the coordinate and its VariationIndex table as the child.
class TTableOptimizerCaretFmt3 : public TTableOptimizerRecursive {
public:
    TTableOptimizerCaretFmt3() : TTableOptimizerRecursive(false) {}
    const char* ClassName() const override { return "TTableOptimizerCaretFmt3"; }
    void WriteTable(TStream& aStream) override
    {
        TStreamByteWriter w(aStream);
        w.U16(uint16_t{3});
        w.I16(fCoord);
        WriteChildOffset(aStream, fVariation, ofuint16);
    }
    bool SameEx(const TTableOptimizerBase& aEntry) const override
    {
        if (typeid(aEntry) != typeid(*this)) return false;
        const auto& other = static_cast<const TTableOptimizerCaretFmt3&>(aEntry);
        // Compares the variation bytes and not fVariation, because the child is queued only after
        // the search for an equal caret.
        return other.fCoord == fCoord && other.fBytes == fBytes;
    }

    int16_t fCoord = 0;
    QByteArray fBytes;
    // Stays null in a caret that uses an equal one.
    TTableOptimizerBase* fVariation = nullptr;
};

// LigGlyph: caretCount, then one CaretValue offset per caret (children).
class TTableOptimizerLigatureGlyph : public TTableOptimizerRecursive {
public:
    TTableOptimizerLigatureGlyph() : TTableOptimizerRecursive(true) {}
    const char* ClassName() const override { return "TTableOptimizerLigatureGlyph"; }
    void WriteTable(TStream& aStream) override
    {
        TStreamByteWriter(aStream).U16(fCarets.size(), "caretCount");
        for (TTableOptimizerBase* caret : fCarets) WriteChildOffset(aStream, caret, ofuint16);
    }
    bool SameEx(const TTableOptimizerBase& aEntry) const override
    {
        // Judged by the anchors, since fCarets is still empty when an equal LigGlyph is searched
        // for. The type test comes first because the cast relies on it.
        return typeid(aEntry) == typeid(*this) &&
               static_cast<const TTableOptimizerLigatureGlyph&>(aEntry).fVarAnchorSet->AnchorsLayers().SameEx(
                   fVarAnchorSet->AnchorsLayers());
    }

    TVarAnchorSet* fVarAnchorSet = nullptr;  // not owned
    std::vector<TTableOptimizerBase*> fCarets;
};

TTableOptimizerBase* QueueCaret(TTableOptimizer& aOptimizer, TFontContainer& aFont, TVarAnchorSet& aSet,
                                const TOTGPOSAnchor* aAnchor, int32_t aIndex)
{
    // An invalid anchor is still written, at x 0, so that caretCount and the positions of the
    // later carets hold.
    const int16_t x = TOTGPOSAnchor::IsValid(aAnchor) ? aAnchor->XCoord() : 0;
    QByteArray variation;
    if (TOTGPOSAnchor::IsValid(aAnchor) && aFont.IsVariable()) {
        // Must stay in scope as long as deltas, which may refer into it.
        TVariationSourceMemo own;
        TItemVariationStore& store = aFont.ItemVariationStore();
        const TAnchorSetDeltas& deltas =
            TVariationSourceMemo::OpenOr(store, own).AnchorDeltas(&aFont.VariationAxes(), aSet.AnchorsLayers());
        variation = StoreCoordinateVariation(deltas, aIndex, false, store);
    }
    // Without variation data the caret is a plain format 1 or 2 table. A CaretValue has one format
    // only, so a contour point is written just in this case.
    if (variation.isEmpty()) {
        auto node = std::make_unique<TTableOptimizerBase>();
        TByteArrayWriter w(node->fStream);
        if (TOTGPOSAnchor::IsValid(aAnchor) && aAnchor->HasContourPoint()) {
            w.U16(uint16_t{2});
            w.U16(aAnchor->ContourPoint());
        } else {
            w.U16(uint16_t{1});
            w.I16(x);
        }
        return aOptimizer.QueueChild(std::move(node), ofuint16);
    }
    auto node = std::make_unique<TTableOptimizerCaretFmt3>();
    node->fCoord = x;
    node->fBytes = variation;
    auto* caret = static_cast<TTableOptimizerCaretFmt3*>(aOptimizer.QueueChild(std::move(node), ofuint16));
    // Searched before the variation table is queued: a caret that shares another one then adds no
    // child of its own.
    if (TTableOptimizerRecursive* same = aOptimizer.FindSame(*caret)) {
        caret->SetUse(same);
    } else {
        auto table = std::make_unique<TTableOptimizerBase>();
        table->fStream = variation;
        caret->fVariation = aOptimizer.QueueChild(std::move(table), ofuint16);
    }
    return caret;
}

} // namespace

QByteArray WriteLigatureCaretList(TOpenTypeFeatureSet& aSet)
{
    TAnchorClass* caretClass = aSet.AnchorClasses().FindClass(kCaretClass);
    if (!caretClass) return {};
    TFontContainer& font = *aSet.FontContainer();
    TGlyphAnchors& store = aSet.Anchors();
    // Coverage and LigGlyph offsets are both written from this vector, in its order, because the
    // coverage index of a glyph selects its offset.
    std::vector<std::pair<TGlyphContainer*, TVarAnchorSet*>> ligatures;
    // A font's list without ligatures is written as it came: empty.
    for (TGlyphContainer* g : font)
        if (TVarAnchorSet* set = store.FindAnchorSetBase(g, caretClass)) ligatures.emplace_back(g, set);
    TMemoryStream stream;
    TTableOptimizer optimizer(&stream, 0);
    TOpenTypeCoverageTable coverage(&aSet);
    for (const auto& [glyph, set] : ligatures) coverage.Add(glyph->GlyphIndex());
    TStreamByteWriter w(stream);
    w.U16(optimizer.OptStoreCoverage(stream, 0, ofuint16, coverage), "coverageOffset");
    w.U16(ligatures.size(), "ligGlyphCount");
    for (const auto& [glyph, set] : ligatures) {
        auto node = std::make_unique<TTableOptimizerLigatureGlyph>();
        node->fVarAnchorSet = set;
        // Queued before the placeholder is written, while the stream still stands at the offset
        // field: after the 4 header bytes the first field is at 4, the second at 6.
        auto* ligGlyph = static_cast<TTableOptimizerLigatureGlyph*>(
            optimizer.Queue(stream, stream.Position(), ofuint16, std::move(node)));
        if (TTableOptimizerRecursive* same = optimizer.FindSame(*ligGlyph)) {
            ligGlyph->SetUse(same);
        } else if (const auto* layer = set->AnchorsLayers().DefaultMaster()) {
            // Only the default master decides how many carets there are; without that layer the
            // LigGlyph has a count of 0. The index i also picks the caret's deltas.
            const TOTGPOSAnchorList& carets = layer->Content();
            for (int32_t i = 0; i < carets.Count(); ++i)
                ligGlyph->fCarets.push_back(QueueCaret(optimizer, font, *set, carets.Items(i), i));
        }
        w.U16(TTableOptimizer::Placeholder(ofuint16), "ligGlyphOffset");
    }
    // The header holds placeholders until this call resolves the queued tables, so the bytes may
    // be taken only afterwards.
    optimizer.ProcessAll(stream);
    return stream.Bytes();
}

void ReadLigatureCaretList(TByteCursor aList, TOpenTypeFeatureSet& aSet, TWorkBudget& aBudget)
{
    // Offsets in the list count from its first byte, so this cursor stays there while c moves on.
    const TByteCursor list = aList.From(aList.Position());
    TByteCursor c = list;
    const uint16_t coverageOffset = c.U16();
    const uint16_t count = c.U16();
    TOpenTypeCoverageTable coverage(&aSet);
    TByteCursor coverageAt = list.From(coverageOffset);
    coverage.LoadFromCursor(coverageAt, aBudget);
    TFontContainer& font = *aSet.FontContainer();
    TGlyphAnchors& store = aSet.Anchors();
    TAnchorClass* caretClass = aSet.AnchorClasses().ForceClass(kCaretClass);
    // The two counts may disagree: 5 offsets with 3 covered glyphs give 3 ligatures.
    const int32_t n = std::min<int32_t>(count, coverage.Count());
    c.CheckRange(n, 2);
    for (int32_t i = 0; i < n; ++i) {
        // The offset is consumed even if the glyph is skipped below, which keeps the offsets in
        // step with the coverage.
        const TByteCursor ligGlyph = list.From(c.U16());
        const int32_t id = coverage[i];
        if (id < 0 || id >= font.GlyphCount()) continue;
        TGlyphContainer* glyph = font.Items(id);
        TByteCursor carets = ligGlyph;
        const uint16_t caretCount = carets.U16();
        carets.CheckRange(caretCount, 2);
        for (int32_t k = 0; k < caretCount; ++k) {
            // Charged per caret, because several offsets may lead to the same bytes and the
            // table's size alone does not bound the work.
            if (!aBudget.Spend()) throw EReadError(QStringLiteral("The ligature carets need more work than their size allows"));
            // Caret offsets count from the LigGlyph table, unlike the device offset further down,
            // which counts from the CaretValue.
            const TByteCursor value = ligGlyph.From(carets.U16());
            TByteCursor v = value;
            const uint16_t format = v.U16();
            // Format 2 names a contour point alone: the caret keeps it, at x 0.
            const int16_t x = format == 2 ? 0 : v.I16();
            const bool withPoint = format == 2;
            const uint16_t point = withPoint ? v.U16() : 0;
            const auto place = [&](TOTGPOSAnchor* aAnchor) {
                aAnchor->SetXCoord(x);
                if (withPoint) aAnchor->SetContourPoint(point);
            };
            // Creates the anchor and with it the set, which is why the next line may dereference
            // the result of its search.
            place(store.ForceAnchor(glyph, caretClass, false, k));
            TVarAnchorSet& set = *store.FindAnchorSetBase(glyph, caretClass);
            // Every layer starts from the default coordinate, so a master that the deltas below do
            // not reach keeps x.
            for (const auto& layer : set.AnchorsLayers()) place(layer->Content().ForceAnchor(k));
            TVarValueRecord index;
            if (format != 3) continue;
            const uint16_t deviceOffset = v.U16();
            // Noted before the next line can leave the loop; the caret itself keeps its default x
            // either way.
            if (deviceOffset != 0 && !DeviceHeld(value.From(deviceOffset), font.IsVariable())) aSet.NoteUnheld();
            if (!font.IsVariable() || deviceOffset == 0 || !ReadVariationIndex(value.From(deviceOffset), index)) continue;
            ForEachVariationMaster(aSet, {index}, aBudget, [&](TFontMaster* aMaster, const std::vector<int32_t>& aDeltas) {
                // One index was passed, so its delta is element 0. The sum is formed in 64 bits
                // and limited to the coordinate range: x 32000 with delta 1000 gives 32767, not a
                // wrapped negative value.
                ForceMasterAnchors(set, aMaster).ForceAnchor(k)->SetXCoord(
                    static_cast<int16_t>(std::clamp<int64_t>(int64_t(x) + aDeltas[0], -32768, 32767)));
            });
        }
    }
}

} // namespace vellumite
