/*
 * Turns stored ligature tables into rules and back, and applies the rules to a run of glyphs.
 * Loading makes one rule per reachable ligature and sorts the list; shaping finds the rules the
 * current glyph can start and takes the first that matches, so the list order is part of the
 * meaning. Before a font write, PrepareForFontSave has BreakItem split class rules into single
 * combinations, and SaveToFontStream then groups the results by first glyph. Breaking numbers the
 * combinations through ForEachCombination, while ApplyToRun computes the number itself, so the two
 * must keep the same digit order.
 */
#include "lookups/gsub_ligature.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "font/glyph_renaming.h"
#include "fontdata/byte_writer.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_table.h"
#include "layout/shaping_segment.h"
#include "lookups/subtable_heads.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kLigatureShortRead("Ligature substitution subtable");

// The product of the component classes' glyph counts, saturated at INT32_MAX.
int64_t Combinations(const TGSUBSimpleItem& aItem)
{
    // Without this an empty input would give the empty product 1, and ForEachCombination would
    // visit once with no glyphs, although the writer reads component 0 of each entry.
    if (aItem.Input().IsEmpty()) return 0;
    int64_t product = 1;
    // Capping at every step, not just at the end, keeps the 64-bit product from overflowing
    // however many classes follow. A missing or empty class makes the product 0, and it stays 0.
    for (const TGlyphClass* c : aItem.Input()) product = std::min<int64_t>(product * (c ? c->Count() : 0), INT32_MAX);
    return product;
}

// Calls aVisit(glyphs, number) for every combination of the component glyphs, the first
// component varying slowest.
template <typename F> void ForEachCombination(const TGSUBSimpleItem& aItem, F&& aVisit)
{
    const TGlyphClassReferenceList& input = aItem.Input();
    // Past this test every class is present and holds at least one glyph, so the starting picks of
    // 0 are valid.
    if (Combinations(aItem) == 0) return;
    std::vector<int32_t> pick(static_cast<size_t>(input.Count()), 0);
    std::vector<TGlyphContainer*> glyphs(pick.size());
    // The counter is 32 bits wide and the loop has no limit of its own; both callers compare the
    // number of combinations with kMaxCombinations first.
    for (int32_t number = 0;; ++number) {
        for (int32_t p = 0; p < input.Count(); ++p)
            glyphs[static_cast<size_t>(p)] = input.Items(p)->Glyphs().Items(pick[static_cast<size_t>(p)]);
        aVisit(glyphs, number);
        // Counts like an odometer: the last position advances, and one that reaches its class
        // count returns to 0 and carries to the left. Classes of 2 and 3 glyphs give the picks 00,
        // 01, 02, 10, 11, 12, numbered 0 to 5.
        int32_t p = input.Count() - 1;
        while (p >= 0 && ++pick[static_cast<size_t>(p)] == input.Items(p)->Count()) pick[static_cast<size_t>(p--)] = 0;
        // A carry out of the first position means that every combination has been visited.
        if (p < 0) return;
    }
}

// The most combinations a rule is broken into or written as.
constexpr int64_t kMaxCombinations = 1 << 20;

} // namespace

void TGSUBLigatureLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    ReadGSUBSubTable(aStream, kLigatureShortRead, "Ligature substitution subtable", [&](TGSUBSubTableBytes& aBytes) {
        TGlyphClassList& classes = FeatureSet()->GlyphClasses();
        TOpenTypeCoverageTable coverage(FeatureSet());
        std::vector<int64_t> offsets;
        aBytes.ReadCoveredOffsets("ReadSubTableLigature: Only SubstFormat 1 is supported!",
                                  "Expecting coverage table to be the same size as number of Ligature Sets", coverage,
                                  offsets);
        // Entry i of the coverage and entry i of offsets describe the same set, which is why their
        // counts have to agree.
        for (int32_t i = 0; i < coverage.Count(); ++i) {
            TGlyphClass* first = classes.ForceByGlyphId(coverage[i]);
            const int64_t setStart = offsets[static_cast<size_t>(i)];
            TByteCursor set = aBytes.At(setStart);
            const uint16_t ligatures = set.U16();
            set.CheckRange(ligatures, 2);
            aBytes.Spend(ligatures + 1);
            // A shaper takes the first ligature of the set that matches, and the model
            // keeps a set's ligatures longest first. A ligature whose components begin
            // with all of an earlier one's is never reached (the earlier one always
            // matches first); kept, it would come first and be chosen instead. It is
            // left out, so that the set shapes as it did: the trie holds the component
            // sequences read so far, after the first glyph.
            std::vector<std::map<uint16_t, int32_t>> next(1);
            // ends[n] tells that a kept ligature stops at trie node n. Node 0 stands for the first
            // glyph alone, so a kept ligature of one component sets ends[0] and shadows the rest
            // of the set.
            std::vector<bool> ends(1, false);
            std::vector<uint16_t> rest;
            for (int32_t l = 0; l < ligatures; ++l) {
                TByteCursor ligature = aBytes.At(setStart + set.U16());
                const uint16_t glyph = ligature.U16();
                const uint16_t components = ligature.U16();
                // The count includes the first glyph, which the coverage supplies: a count of 3
                // leaves two ids to read. A count of 0 would make the sizes below negative.
                if (components == 0) continue;
                ligature.CheckRange(components - 1, 2);
                aBytes.Spend(components);
                rest.resize(components - 1);
                for (uint16_t& id : rest) id = ligature.U16();
                size_t node = 0;
                bool reached = !ends[0];
                // If {5, 6} is read first, it makes nodes 1 and 2 and sets ends[2]. A later {5, 6,
                // 7} stops at node 2 and is dropped, as is a second {5, 6}; a later {5} stops at
                // node 1, which is not an end, and is kept.
                for (size_t k = 0; k < rest.size() && reached; ++k) {
                    // next.size() is taken before the vector grows, so it is the index of the node
                    // appended just below. next and ends must grow together.
                    auto [at, added] = next[node].try_emplace(rest[k], int32_t(next.size()));
                    if (added) {
                        next.emplace_back();
                        ends.push_back(false);
                    }
                    node = size_t(at->second);
                    reached = !ends[node];
                }
                if (!reached) continue;
                ends[node] = true;
                auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
                rule->Output().AddReference(classes.ForceByGlyphId(glyph));
                rule->Input().AddReference(first);
                for (uint16_t id : rest) rule->Input().AddReference(classes.ForceByGlyphId(id));
                Items().Add(std::move(rule));
            }
        }
    });
    // The rules were added set by set in file order. ApplyToRun takes the first match, so it
    // depends on this sort to try longer sequences before shorter ones.
    SortItems();
}

void TGSUBLigatureLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    // One entry per combination; the sort keeps the rule order for one first glyph.
    struct TEntry {
        std::vector<TGlyphContainer*> Components;
        TGlyphContainer* Output;
    };
    std::vector<TEntry> flat;
    for (const TGSUBSimpleItem* item : Items()) {
        // Rules without a usable output glyph are left out. A rule with an empty input or an empty
        // component class gets past this test but adds nothing, because it has 0 combinations.
        if (item->HasMissingClass() || item->Output().IsEmpty() || item->Output().Items(0)->Count() == 0) continue;
        // The limit holds for the total over all rules and is tested before a rule is expanded, so
        // the entries of a rule that goes over it are not built.
        if (flat.size() + Combinations(*item) > kMaxCombinations)
            RaiseError(QStringLiteral("Ligature substitution subtable holds too many combinations"));
        // Every combination is written with the same output glyph. A rule with one output glyph
        // per combination therefore has to be broken by PrepareForFontSave before it gets here.
        TGlyphContainer* output = item->Output().Items(0)->PrimaryGlyph();
        ForEachCombination(*item, [&](const std::vector<TGlyphContainer*>& aGlyphs, int32_t) {
            flat.push_back({aGlyphs, output});
        });
    }
    // Only the first glyph is compared. An unstable sort could move a short sequence ahead of a
    // longer one that begins with it, and the longer one would then never be chosen.
    std::stable_sort(flat.begin(), flat.end(), [](const TEntry& a, const TEntry& b) {
        return a.Components[0]->GlyphIndex() < b.Components[0]->GlyphIndex();
    });
    TOpenTypeCoverageTable coverage(FeatureSet());
    // Equal first glyphs are neighbours after the sort, so comparing with the last coverage entry
    // is enough to list each glyph index once, in rising order.
    for (const TEntry& e : flat)
        if (coverage.Count() == 0 || coverage[coverage.Count() - 1] != e.Components[0]->GlyphIndex())
            coverage.Add(static_cast<uint16_t>(e.Components[0]->GlyphIndex()));
    // The offset fields are addressed as this position plus their place in the head, before the
    // head itself is written. The offsets are sized first for that reason, and the head has to
    // land exactly here at the end.
    const int64_t subtableStart = aStream.Position();
    TCoveredOffsetsHead head;
    head.countName = "ligatureSetCount";
    head.offsets.resize(static_cast<size_t>(coverage.Count()));
    head.coverageOffset = aOptimizer->OptStoreCoverage(
        aStream, subtableStart + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    // Each pass handles one run of entries with the same first glyph, so set advances in step with
    // the coverage entries. The run is found by glyph object and the coverage by glyph index; the
    // two agree as long as one index means one object.
    for (size_t start = 0, set = 0; start < flat.size(); ++set) {
        size_t end = start;
        std::vector<QByteArray> ligatures;
        for (; end < flat.size() && flat[end].Components[0] == flat[start].Components[0]; ++end) {
            QByteArray table;
            TByteArrayWriter w(table);
            w.U16(flat[end].Output->GlyphIndex(), "ligatureGlyph");
            w.U16(flat[end].Components.size(), "componentCount");
            // The first component is left out because the coverage already names it, but
            // componentCount includes it: three components give a count of 3 and two ids.
            for (size_t k = 1; k < flat[end].Components.size(); ++k) w.U16(flat[end].Components[k]->GlyphIndex(), "componentGlyphIDs");
            ligatures.push_back(table);
        }
        head.offsets[set] = QueueTableOfOffsets(
            aStream, *aOptimizer, subtableStart + FieldPosition(head, head.offsets[set]), ligatures);
        start = end;
    }
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
}

int32_t TGSUBLigatureLookupSub::GetFullItemCount() const
{
    // Each term can be as large as INT32_MAX, so the sum is kept in 64 bits and capped only on
    // return.
    int64_t count = 0;
    for (const TGSUBSimpleItem* item : Items()) count += Combinations(*item);
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

int32_t TGSUBLigatureLookupSub::GetMaxContext() const
{
    int32_t most = 0;
    for (const TGSUBSimpleItem* item : Items()) most = std::max(most, item->Input().Count());
    return most;
}

namespace {

// Per glyph the rules whose first input class holds it, in list order, as (glyph, rule)
// entries: the key of the table of the rules each glyph can start.
std::vector<std::pair<const TGlyphContainer*, int32_t>> FirstGlyphsOf(const TGSUBSimpleList& aItems)
{
    std::vector<std::pair<const TGlyphContainer*, int32_t>> firsts;
    for (int32_t r = 0; r < aItems.Count(); ++r) {
        const TGSUBSimpleItem& item = *aItems.Items(r);
        const TGlyphClass* start = item.Input().Count() > 0 ? item.Input().Items(0) : nullptr;
        // A rule without a first class cannot start anywhere. Skipping it does not shift the
        // others, since r is the position in the list and not a running count.
        if (!start) continue;
        for (const TGlyphContainer* glyph : start->Glyphs()) firsts.emplace_back(glyph, r);
    }
    return firsts;
}

// Asked once per application of the lookup; made again only when the layout model was
// edited since aMemo kept it.
const TGlyphNumberLists& LigaturesOf(const TGSUBLigatureLookupSub& aSub, TShapingMemo& aMemo,
                                     TCustomScriptSegment& aScriptSegment)
{
    // The table holds list positions, which ApplyToRun uses as indexes into Items(). One that
    // outlived a change of the list would point at the wrong rules.
    return aScriptSegment.KeptShapingTableOf<TGlyphNumberLists>(
        &aSub, aMemo, [&] { return std::make_shared<const TGlyphNumberLists>(FirstGlyphsOf(aSub.Items())); });
}

} // namespace

bool TGSUBLigatureLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    if (aScriptSegment.AtBreakPoint()) return false;
    const TAbstractFeatureSetLookup* lookup = Parent();
    const uint16_t flags = lookup ? lookup->Flags() : 0;
    const TGlyphClass* filter = lookup ? lookup->FilterClass() : nullptr;
    // A glyph counts as part of an earlier ligature only when both its ligature and its component
    // number are at least 1.
    const int32_t firstLigature = aScriptSegment.LigatureIndex(aIndex);
    const int32_t firstComponent = aScriptSegment.ComponentIndex(aIndex);
    const bool firstInLigature = firstLigature >= 1 && firstComponent >= 1;
    // Only rules whose first class holds the glyph here can match.
    const TGlyphNumberLists::TSpan found = LigaturesOf(*this, fRulesByFirstGlyph, aScriptSegment).Find(aScriptSegment.GetGlyph(aIndex));
    // The glyphs a rule takes in; the one array serves every call (nothing here shapes
    // again before it is read).
    thread_local std::vector<int32_t> components;
    for (const int32_t r : found) {
        const TGSUBSimpleItem& item = *Items().Items(r);
        const int32_t c = item.Input().Count();
        // The length test is a cheap first rejection: glyphs skipped between components can only
        // make a match reach further, so a rule that does not fit without gaps cannot fit at all.
        if (item.HasMissingClass() || !aScriptSegment.ValidInputCount(c) || aIndex + c > aScriptSegment.GlyphCount())
            continue;
        components.assign(1, aIndex);
        bool conflict = false;
        while (static_cast<int32_t>(components.size()) < c) {
            // The search goes on from the last component found and passes over what the lookup's
            // flags and filter class exclude. A negative result leaves the list short, and the
            // rule is then rejected below.
            const int32_t next = aScriptSegment.GetNextCompGlyph(components.back(), flags, filter);
            if (next < 0) break;
            const int32_t ligature = aScriptSegment.LigatureIndex(next);
            const int32_t component = aScriptSegment.ComponentIndex(next);
            // A first glyph outside a ligature may not be joined with one that sits on a component
            // of some other ligature. A first glyph on a component accepts only glyphs of the same
            // ligature and component: after ligature 2, component 1, a glyph at ligature 2,
            // component 2 is a conflict.
            if (!firstInLigature ? (ligature > 0 && component > 0 && ligature != firstLigature)
                                 : (ligature != firstLigature || component != firstComponent)) {
                conflict = true;
                break;
            }
            components.push_back(next);
        }
        if (conflict || static_cast<int32_t>(components.size()) < c) continue;
        // Builds the combination number digit by digit, as ForEachCombination counts it. Positions
        // 1 and 2 in classes of 2 and 3 glyphs give 1, then 1 * 3 + 2 = 5, out of a product of 6.
        // A failed position of -1 spoils the number, but the loop then ends and the rule is passed
        // over.
        int64_t number = 0;
        int64_t product = 1;
        bool match = true;
        bool allMarks = true;
        for (int32_t p = 0; p < c && match; ++p) {
            const TGlyphClass* cls = item.Input().Items(p);
            const int32_t at = components[static_cast<size_t>(p)];
            const int32_t position = cls->Glyphs().IndexOf(aScriptSegment.GetGlyph(at));
            match = position >= 0 && aScriptSegment.IncludeGSUB(at);
            number = number * cls->Count() + position;
            product *= cls->Count();
            allMarks = allMarks && aScriptSegment.ActsAsMark(at);
        }
        if (!match || item.Output().IsEmpty() || item.Output().Items(0)->Count() == 0) continue;
        const TGlyphClass* output = item.Output().Items(0);
        TGlyphContainer* glyph = output->PrimaryGlyph();
        // A single output glyph serves every combination without a warning. Otherwise the number
        // picks the glyph only if the class size equals the product; on a mismatch the primary
        // glyph is still substituted, and the warning needs an observer.
        if (output->Count() != 1 && output->Count() != product) {
            if (TShapingObserver* observer = aScriptSegment.Observer())
                observer->StoreWarning(
                    QStringLiteral("Ligature number of input and output items mismatch; using first output glyph"));
        } else if (output->Count() != 1)
            glyph = output->Glyphs().Items(static_cast<int32_t>(number));
        aScriptSegment.StoreSubstitutionLigature(aIndex, item, components, allMarks, glyph);
        return true;
    }
    return false;
}

bool TGSUBLigatureLookupSub::GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const
{
    for (const TGSUBSimpleItem* item : Items()) {
        const TGlyphClass* start = item->Input().Count() > 0 ? item->Input().Items(0) : nullptr;
        // A glyph that starts several rules is added once for each of them; duplicates are not
        // removed here.
        if (start) aReach.Glyphs.insert(aReach.Glyphs.end(), start->Glyphs().begin(), start->Glyphs().end());
    }
    return true;
}

bool TGSUBLigatureLookupSub::GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData)
{
    bool found = false;
    for (const TGSUBSimpleItem* item : Items()) {
        if (item->Input().IsEmpty() || item->Output().IsEmpty() || item->HasMissingClass()) continue;
        const TGlyphClass* output = item->Output().Items(0);
        // Only the primary glyph of an output class can get a name from its rule; the other glyphs
        // of the class find nothing here.
        if (output->Count() == 0 || output->PrimaryGlyph() != aGlyphNameData.Glyph) continue;
        if (std::any_of(item->Input().begin(), item->Input().end(), [](const TGlyphClass* c) { return c->Count() == 0; }))
            continue;
        found = true;
        // Every matching rule adds a candidate of its own, with the primary glyph standing in for
        // each component class.
        TGNDSubst* candidate = aGlyphNameData.AddFromLigature();
        for (const TGlyphClass* c : item->Input()) candidate->Glyphs->Add(c->PrimaryGlyph());
    }
    return found;
}

int32_t TGSUBLigatureLookupSub::MarkGlyphFlags()
{
    int32_t changed = 0;
    for (const TGSUBSimpleItem* item : Items()) {
        if (item->Input().IsEmpty() || item->Output().IsEmpty() || item->HasMissingClass()) continue;
        TGlyphClass* output = item->Output().Items(0);
        if (output->Count() == 0) continue;
        if (std::any_of(item->Input().begin(), item->Input().end(), [](const TGlyphClass* c) { return c->Count() == 0; }))
            continue;
        // A ligature is kept when every component can be in use; a component class of
        // several glyphs counts when any of them is.
        bool used = true;
        int32_t bases = 0;
        int32_t marks = 0;
        for (const TGlyphClass* c : item->Input()) {
            // The type is judged by the primary glyph alone, while use is judged by the whole
            // class. A ligature among the components counts as one base.
            const TGlyphContainer* g = c->PrimaryGlyph();
            used = used && c->AnyGlyphUsed();
            const TGlyphOpenTypeType type = g->OTTypeUsed();
            if (type == gotBase || type == gotLigature) ++bases;
            if (type == gotMark) ++marks;
        }
        if (used) changed += output->MarkGlyphFlagsAll(gfOTLFGSUB);
        // The types are set even when the rule is not in use, and they do not add to the returned
        // count. The order matters: one base and one mark call for mark first and base after it,
        // while two bases end with ligature and the count 2. The middle test keeps a one-base rule
        // from turning a calculated ligature into a base.
        if (marks > 0) output->SetOTTypeCalc(gotMark, 0);
        if (output->PrimaryGlyph()->OTTypeCalc() != gotLigature && bases == 1) output->SetOTTypeCalc(gotBase, 0);
        if (bases > 1) output->SetOTTypeCalc(gotLigature, bases);
    }
    return changed;
}

void TGSUBLigatureLookupSub::PrepareForFontSave()
{
    // Going backwards keeps the remaining indexes valid, because breaking rule i moves only the
    // rules after it. Numbering comes next so that it takes in the new rules.
    for (int32_t i = Items().Count() - 1; i >= 0; --i) BreakItem(i);
    Items().NumberItems();
    Items().PrepareForFontSave();
}

void TGSUBLigatureLookupSub::BreakItem(int32_t aIndex)
{
    const TGSUBSimpleItem* item = Items().Items(aIndex);
    if (item->HasMissingClass() || item->Output().IsEmpty()) return;
    const int64_t combinations = Combinations(*item);
    // A single combination needs no breaking. A rule above the limit stays whole, and
    // SaveToFontStream raises an error when it meets it.
    if (combinations < 2 || combinations > kMaxCombinations) return;
    const TGlyphClass* output = item->Output().Items(0);
    if (output->Count() == 0) return;
    // The extracted rule is held until the end of the method because its classes are still read
    // while the new rules are made.
    std::unique_ptr<TGSUBSimpleItem> old = Items().Extract(aIndex);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TFastGlyphIdScope fast(classes);
    ForEachCombination(*old, [&](const std::vector<TGlyphContainer*>& aGlyphs, int32_t aNumber) {
        auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        for (TGlyphContainer* g : aGlyphs) rule->Input().AddReference(classes.ForceByGlyphId(g->GlyphIndex()));
        // With 2 * 3 = 6 combinations and 6 output glyphs, combination 5 takes glyph 5; with 4
        // output glyphs all six take glyph 0, the same choice of case as in ApplyToRun.
        rule->Output().AddReference(
            classes.ForceByGlyphId(output->Glyphs().Items(output->Count() == combinations ? aNumber : 0)->GlyphIndex()));
        // Each insertion at aIndex pushes the earlier ones up by one, which leaves them reversed;
        // the rules before aIndex do not move.
        Items().Insert(aIndex, std::move(rule));
    });
}

} // namespace vellumite
