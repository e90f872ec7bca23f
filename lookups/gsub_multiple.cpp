/*
 * Turns one glyph into a sequence, in the model and in the stored table. Loading makes one rule
 * per covered glyph; shaping searches the rules from the last to the first and hands the glyph's
 * position in the input class to the segment. Saving first breaks class rules through BreakItem,
 * which changes the model itself, and then flattens what is left into one sequence per input
 * glyph, using the same position to choose from each output class.
 */
#include "lookups/gsub_multiple.h"

#include <algorithm>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/shaping_segment.h"
#include "lookups/subtable_heads.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kMultipleShortRead("Multiple substitution subtable");

} // namespace

void TGSUBMultipleLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    ReadGSUBSubTable(aStream, kMultipleShortRead, "Multiple substitution subtable", [&](TGSUBSubTableBytes& aBytes) {
        TGlyphClassList& classes = FeatureSet()->GlyphClasses();
        TOpenTypeCoverageTable coverage(FeatureSet());
        std::vector<int64_t> offsets;
        aBytes.ReadCoveredOffsets("ReadSubTableMultiple: Only SubstFormat 1 is supported!",
                                  "Expecting coverage table to be the same size as number of Sequences", coverage, offsets);
        for (int32_t i = 0; i < coverage.Count(); ++i) {
            auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
            rule->Input().AddReference(classes.ForceByGlyphId(coverage[i]));
            for (uint16_t g : aBytes.ReadGlyphArray(offsets[static_cast<size_t>(i)]))
                rule->Output().AddReference(classes.ForceByGlyphId(g));
            Items().Add(std::move(rule));
        }
    });
}

void TGSUBMultipleLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    // Breaking goes from the end because BreakItem puts several rules in the place of one, which
    // would shift the indexes still to be visited if it ran forwards.
    for (int32_t i = Items().Count() - 1; i >= 0; --i) BreakItem(i);
    // Every input glyph with its rule and its position in the rule's input class.
    struct TEntry {
        TGlyphContainer* Left;
        const TGSUBSimpleItem* Item;
        int32_t Position;
    };
    std::vector<TEntry> flat;
    for (const TGSUBSimpleItem* item : Items()) {
        if (item->Input().IsEmpty() || item->HasMissingClass()) continue;
        const TGlyphClass* input = item->Input().Items(0);
        for (int32_t j = 0; j < input->Count(); ++j) flat.push_back({input->Glyphs().Items(j), item, j});
    }
    // Sorting by glyph index puts the coverage in rising order. From here on flat[i], coverage
    // entry i and offsets[i] belong together, so none of them may be reordered alone.
    std::stable_sort(flat.begin(), flat.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Left->GlyphIndex() < b.Left->GlyphIndex(); });
    TOpenTypeCoverageTable coverage(FeatureSet());
    for (const TEntry& e : flat) coverage.Add(static_cast<uint16_t>(e.Left->GlyphIndex()));
    const int64_t start = aStream.Position();
    TCoveredOffsetsHead head;
    head.countName = "sequenceCount";
    // The offsets are sized before any field is addressed, since the positions passed on below
    // refer to a head that is written last.
    head.offsets.resize(flat.size());
    head.coverageOffset =
        aOptimizer->OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    for (size_t i = 0; i < flat.size(); ++i) {
        const TEntry& e = flat[i];
        QByteArray sequence;
        TByteArrayWriter w(sequence);
        w.U16(e.Item->Output().Count(), "glyphCount");
        // For position 2 of the input class, an output class of three glyphs gives its glyph 2 and
        // a class of one glyph gives its glyph 0. An empty output class still takes up a place in
        // the sequence, as glyph id 0, so that the ids match glyphCount.
        for (const TGlyphClass* c : e.Item->Output())
            w.U16(c->Count() == 0 ? 0 : c->Glyphs().Items(e.Position < c->Count() ? e.Position : 0)->GlyphIndex(),
                  "substituteGlyphIDs");
        head.offsets[i] =
            aOptimizer->OptStoreTable(aStream, start + FieldPosition(head, head.offsets[i]), ofuint16, sequence);
    }
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
}

int32_t TGSUBMultipleLookupSub::GetFullItemCount() const
{
    int32_t count = 0;
    // Missing classes are passed over here, so a rule that is neither written nor applied can
    // still add to the count.
    for (const TGSUBSimpleItem* item : Items())
        for (const TGlyphClass* c : item->Input())
            if (c) count += c->Count();
    return count;
}

bool TGSUBMultipleLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    if (aScriptSegment.AtBreakPoint() || !aScriptSegment.IncludeGSUB(aIndex)) return false;
    const TGlyphContainer* glyph = aScriptSegment.GetGlyph(aIndex);
    for (int32_t r = Items().Count() - 1; r >= 0; --r) {
        const TGSUBSimpleItem& item = *Items().Items(r);
        if (item.Input().IsEmpty() || item.HasMissingClass()) continue;
        // The position is needed as well as the match, because it decides which glyph each output
        // class gives. The search stops at the first rule found, so a later rule in the list hides
        // an earlier one for the same glyph.
        const int32_t p = item.Input().Items(0)->Glyphs().IndexOf(glyph);
        if (p < 0) continue;
        aScriptSegment.StoreSubstitutionMultiple(aIndex, item, p);
        return true;
    }
    return false;
}

int32_t TGSUBMultipleLookupSub::MarkGlyphFlags()
{
    int32_t changed = 0;
    for (const TGSUBSimpleItem* item : Items()) {
        if (item->Input().IsEmpty() || item->HasMissingClass()) continue;
        // Any input glyph in use keeps every glyph the rule can put out.
        const bool used = std::all_of(item->Input().begin(), item->Input().end(),
                                      [](const TGlyphClass* c) { return c->AnyGlyphUsed(); });
        if (!used) continue;
        for (TGlyphClass* c : item->Output()) changed += c->MarkGlyphFlagsAll(gfOTLFGSUB);
    }
    return changed;
}

void TGSUBMultipleLookupSub::BreakItem(int32_t aIndex)
{
    const TGSUBSimpleItem* item = Items().Items(aIndex);
    if (item->Input().Count() != 1 || item->HasMissingClass()) return;
    const TGlyphClass* input = item->Input().Items(0);
    const int32_t n = input->Count();
    if (n < 2) return;
    // Looks for the one output class with several glyphs. A second such class ends the attempt and
    // leaves the rule whole.
    int32_t multi = -1;
    for (int32_t p = 0; p < item->Output().Count(); ++p) {
        if (item->Output().Items(p)->Count() <= 1) continue;
        if (multi >= 0) return;
        multi = p;
    }
    // With no such class every input glyph gives the same sequence, so the class rule can stay.
    // With 3 input glyphs and an output class of 2 there is no one-to-one pairing, and the rule
    // stays as well.
    if (multi < 0 || item->Output().Items(multi)->Count() != n) return;
    // The input and output classes are still read below, so the extracted rule is held until the
    // new ones are in place.
    std::unique_ptr<TGSUBSimpleItem> old = Items().Extract(aIndex);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TFastGlyphIdScope fast(classes);
    // Counting down while inserting at aIndex leaves the rules in input order: for n = 3 the
    // insertions are 2, 1, 0 and the list reads 0, 1, 2.
    for (int32_t k = n - 1; k >= 0; --k) {
        auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        rule->Input().AddReference(classes.ForceByGlyphId(input->Glyphs().Items(k)->GlyphIndex()));
        for (int32_t p = 0; p < old->Output().Count(); ++p) {
            const TGlyphClass* c = old->Output().Items(p);
            if (c->Count() == 0) continue;
            rule->Output().AddReference(classes.ForceByGlyphId(c->Glyphs().Items(p == multi ? k : 0)->GlyphIndex()));
        }
        Items().Insert(aIndex, std::move(rule));
    }
}

} // namespace vellumite
