/*
 * Reads, writes and applies substitutions that offer a choice of alternates for a glyph. In the
 * model a rule has one input class, whose glyphs all share the rule's output classes, and the
 * position of an output class is the alternate number. Loading makes one rule per covered glyph;
 * saving flattens the rules back to one alternate set per input glyph, in glyph order. Shaping and
 * glyph marking work on the rules directly.
 */
#include "lookups/gsub_alternate.h"

#include <algorithm>

#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/shaping_segment.h"
#include "lookups/subtable_heads.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kAlternateShortRead("Alternate substitution subtable");

} // namespace

void TGSUBAlternateLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    ReadGSUBSubTable(aStream, kAlternateShortRead, "Alternate substitution subtable", [&](TGSUBSubTableBytes& aBytes) {
        TGlyphClassList& classes = FeatureSet()->GlyphClasses();
        TOpenTypeCoverageTable coverage(FeatureSet());
        std::vector<int64_t> offsets;
        aBytes.ReadCoveredOffsets("ReadSubTableAlternate: Only SubstFormat 1 is supported!",
                                  "Expecting coverage table to be the same size as number of Alternate Sets", coverage,
                                  offsets);
        for (int32_t i = 0; i < coverage.Count(); ++i) {
            const std::vector<uint16_t> glyphs = aBytes.ReadGlyphArray(offsets[static_cast<size_t>(i)]);
            // A covered glyph with an empty set gets no rule, so it is not in the coverage when
            // the lookup is saved again.
            if (glyphs.empty()) continue;
            auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
            rule->SetFlags(TGSUBSimpleItemFlags({sifMarkedAsAlternate}));
            rule->Input().AddReference(classes.ForceByGlyphId(coverage[i]));
            // Each alternate becomes an output class of its own, in file order, because ApplyToRun
            // selects by class position.
            for (uint16_t g : glyphs) rule->Output().AddReference(classes.ForceByGlyphId(g));
            Items().Add(std::move(rule));
        }
    });
}

void TGSUBAlternateLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    // One alternate set to be written: a single input glyph and the rule it came from. Several
    // entries may point at the same rule, and neither pointer is owned.
    struct TEntry {
        TGlyphContainer* Left;
        const TGSUBSimpleItem* Item;
    };
    std::vector<TEntry> flat;
    for (const TGSUBSimpleItem* item : Items()) {
        if (item->Input().IsEmpty() || item->HasMissingClass()) continue;
        for (TGlyphContainer* g : item->Input().Items(0)->Glyphs()) flat.push_back({g, item});
    }
    // Coverage lists glyphs in ascending index order and the set at position i belongs to the
    // covered glyph at i, so both are built from this one sorted list. Input glyphs 40 and 12 are
    // written as 12, 40, with their sets in the same order.
    std::stable_sort(flat.begin(), flat.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Left->GlyphIndex() < b.Left->GlyphIndex(); });
    TOpenTypeCoverageTable coverage(FeatureSet());
    for (const TEntry& e : flat) coverage.Add(static_cast<uint16_t>(e.Left->GlyphIndex()));
    // Taken before anything is written: the head goes out last, so the places of its offset fields
    // are worked out from this position.
    const int64_t start = aStream.Position();
    TCoveredOffsetsHead head;
    head.countName = "alternateSetCount";
    // Sized before the loop, which needs the place of each element within the head.
    head.offsets.resize(flat.size());
    head.coverageOffset =
        aOptimizer->OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    for (size_t i = 0; i < flat.size(); ++i) {
        const TEntry& e = flat[i];
        QByteArray set;
        TByteArrayWriter w(set);
        // The set is a flat run of the glyphs of all output classes, so the count is of glyphs and
        // not of classes: classes of 1 and 3 glyphs give 4.
        w.U16(e.Item->Output().GetTotalGlyphCount(), "glyphCount");
        for (const TGlyphClass* c : e.Item->Output())
            for (const TGlyphContainer* g : c->Glyphs()) w.U16(g->GlyphIndex(), "alternateGlyphIDs");
        head.offsets[i] = aOptimizer->OptStoreTable(aStream, start + FieldPosition(head, head.offsets[i]), ofuint16, set);
    }
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
}

// Counts input glyphs rather than rules, so a rule on a class of three glyphs adds 3. Rules with
// no input class, or a null one, add nothing.
int32_t TGSUBAlternateLookupSub::GetFullItemCount() const
{
    int32_t count = 0;
    for (const TGSUBSimpleItem* item : Items())
        if (!item->Input().IsEmpty() && item->Input().Items(0)) count += item->Input().Items(0)->Count();
    return count;
}

bool TGSUBAlternateLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex)
{
    if (aScriptSegment.AtBreakPoint() || !aScriptSegment.IncludeGSUB(aIndex)) return false;
    TGlyphContainer* glyph = aScriptSegment.GetGlyph(aIndex);
    int32_t alternate = aAlternateIndex;
    // Goes from last to first, so where several rules hold the glyph, the last one in the list
    // that can supply the alternate wins.
    for (int32_t r = Items().Count() - 1; r >= 0; --r) {
        const TGSUBSimpleItem& item = *Items().Items(r);
        if (item.HasMissingClass() || !aScriptSegment.ValidInputCountExact(item.Input().Count())) continue;
        if (item.Input().Items(0)->Glyphs().IndexOf(glyph) < 0) continue;
        // A random choice, kept for the rules tried after this one.
        if (alternate == -1) alternate = aScriptSegment.RandomAlternate(item.Output().Count());
        // A number outside this rule's range does not end the search: alternate 3 in a rule with
        // three output classes (0 to 2) is passed on to the rules before it.
        if (alternate < 0 || alternate >= item.Output().Count()) continue;
        const TGlyphClass* selected = item.Output().Items(alternate);
        if (selected->Count() == 0) continue;
        // Whatever the size of the selected class, only its primary glyph is substituted.
        aScriptSegment.StoreSubstitutionSingle(aIndex, item, glyph, selected->PrimaryGlyph());
        return true;
    }
    return false;
}

// Returns the sum of what the marking calls report. The rules are visited once, in list order, so
// an earlier rule is not looked at again in the same call if a later one brings its input into
// use.
int32_t TGSUBAlternateLookupSub::MarkGlyphFlags()
{
    int32_t changed = 0;
    for (const TGSUBSimpleItem* item : Items()) {
        if (item->Input().IsEmpty() || item->HasMissingClass()) continue;
        // Any input glyph in use keeps every alternate: the rule offers them all to it.
        if (!item->Input().Items(0)->AnyGlyphUsed()) continue;
        for (TGlyphClass* c : item->Output()) changed += c->MarkGlyphFlagsAll(gfOTLFGSUB);
    }
    return changed;
}

} // namespace vellumite
