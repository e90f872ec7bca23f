/*
 * Reads, writes, applies and regroups glyph-for-glyph substitution rules. Reading turns a font
 * subtable into rules over the feature set's shared glyph classes. Writing goes the other way: the
 * rules are flattened into sorted glyph pairs, from which the format is chosen. Shaping uses
 * neither form but a per-glyph table built from the rules, so that a glyph finds its rule with one
 * lookup. The remaining methods walk the rule list to pass flags, glyph types, code points or name
 * hints between the paired glyphs, or to fold runs of rules into class rules.
 */
#include "lookups/gsub_single.h"

#include <memory>

#include "font/font_container.h"
#include "font/glyph_renaming.h"
#include "fontdata/integer_list.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_table.h"
#include "layout/shaping_segment.h"
#include "lookups/subtable_heads.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kSingleShortRead("Single substitution subtable");

// The first input and output class of a rule; false when it lacks one.
bool FirstClasses(const TGSUBSimpleItem& aItem, const TGlyphClass*& aInput, const TGlyphClass*& aOutput)
{
    // Both outputs are set only when each side has a class entry. An entry may still be a null
    // pointer, hence the last test, and the classes found may hold no glyphs, so callers check the
    // counts themselves.
    if (aItem.Input().IsEmpty() || aItem.Output().IsEmpty()) return false;
    aInput = aItem.Input().Items(0);
    aOutput = aItem.Output().Items(0);
    return aInput && aOutput;
}

// A class of the feature set with these glyphs: an equal class there, or this one added
// and named from the prefix.
TGlyphClass* AdoptClass(TGlyphClassList& aClasses, std::unique_ptr<TGlyphClass> aClass, const QString& aPrefix)
{
    TGlyphClass* result = nullptr;
    // The raw pointer is taken before the move and tells afterwards whether the list took this
    // class or answered with an equal one. Only a class that was taken gets a new name; an
    // existing one keeps its own.
    TGlyphClass* added = aClass.get();
    if (aClasses.ForceByClass(std::move(aClass), result) && result == added) aClasses.CreateUniqueAutoClassName(*result, aPrefix);
    return result;
}

} // namespace

void TGSUBSingleLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    ReadGSUBSubTable(aStream, kSingleShortRead, "Single substitution subtable", [&](TGSUBSubTableBytes& aBytes) {
        TByteCursor& c = aBytes.Cursor();
        TOpenTypeFeatureSet& set = *FeatureSet();
        TFontContainer& font = *set.FontContainer();
        TGlyphClassList& classes = set.GlyphClasses();
        TSingleSubstHead head;
        ReadRecord(head, c);
        // The format is checked before the coverage is loaded, so an unknown one adds no rules.
        if (!head.Known()) throw EOTLFTableReaderException(QStringLiteral("Unknown Single Substitution Table format"));
        const uint16_t coverageOffset = static_cast<uint16_t>(head.coverageOffset);
        TOpenTypeCoverageTable coverage(&set);
        if (head.format == 1) {
            const int16_t delta = head.deltaGlyphID;
            aBytes.LoadCoverage(coverageOffset, coverage);
            // One or two covered glyphs become separate glyph rules; from three on, a single class
            // rule is made.
            if (coverage.Count() < 3) {
                for (uint16_t g : coverage) {
                    // The delta is added modulo 65536.
                    const int32_t out = static_cast<uint16_t>(g + delta);
                    if (font.ValidGlyphId(g) && font.ValidGlyphId(out))
                        AddRule({classes.ForceByGlyphId(g)}, {classes.ForceByGlyphId(out)});
                    else
                        set.NoteUnheld();
                }
                return;
            }
            auto input = std::make_unique<TGlyphClass>(&set, gcsFont);
            auto output = std::make_unique<TGlyphClass>(&set, gcsFont);
            // Both classes are filled in step, so an input glyph and its replacement share a
            // position. The cast wraps the sum: glyph 65530 with delta 10 gives 4.
            for (uint16_t g : coverage) {
                input->AddGlyphByID(g);
                output->AddGlyphByID(static_cast<uint16_t>(g + delta));
            }
            TGlyphClass* in = AdoptClass(classes, std::move(input), QStringLiteral("SubstClass"));
            TGlyphClass* out = AdoptClass(classes, std::move(output), QStringLiteral("SubstClass"));
            AddRule({in}, {out});
            return;
        }
        const std::vector<int64_t>& substitutes = head.substituteGlyphIDs;
        aBytes.LoadCoverage(coverageOffset, coverage);
        // Covered glyphs beyond the substitute array have no replacement.
        const int32_t n = std::min<int32_t>(coverage.Count(), static_cast<int32_t>(substitutes.size()));
        // Substitute i belongs to the glyph with coverage index i. With 5 covered glyphs and 3
        // substitutes only the first 3 are read.
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t g = coverage[i];
            const uint16_t out = static_cast<uint16_t>(substitutes[static_cast<size_t>(i)]);
            if (font.ValidGlyphId(g) && font.ValidGlyphId(out))
                AddRule({classes.ForceByGlyphId(g)}, {classes.ForceByGlyphId(out)});
            else
                set.NoteUnheld();
        }
    });
}

// Pairs are added to what the list already holds; it is not cleared first. Rules are walked from
// the front because AddUnique keeps the first pair of an input glyph. The closing sort gives the
// ascending glyph order in which SaveToFontStream fills the coverage and the substitute array.
void TGSUBSingleLookupSub::GetFlatList(TFlatItemList& aList) const
{
    for (const TGSUBSimpleItem* item : Items()) {
        const TGlyphClass* in = nullptr;
        const TGlyphClass* out = nullptr;
        if (!FirstClasses(*item, in, out)) continue;
        const int32_t n = in->Count();
        const int32_t m = out->Count();
        if (n == 0 || m == 0) continue;
        for (int32_t i = 0; i < n; ++i)
            aList.AddUnique(in->Glyphs().Items(i), out->Glyphs().Items(n == m && m > 1 ? i : 0));
    }
    aList.SortByGlyphId();
}

// Only the input side is examined, so a rule without an output class counts here although
// GetFlatList skips it.
bool TGSUBSingleLookupSub::IncludesGlyph(const TGlyphContainer* aGlyph) const
{
    for (const TGSUBSimpleItem* item : Items())
        if (!item->Input().IsEmpty() && item->Input().Items(0) && item->Input().Items(0)->Glyphs().IndexOf(aGlyph) >= 0)
            return true;
    return false;
}

void TGSUBSingleLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    TFlatItemList flat;
    GetFlatList(flat);
    TOpenTypeCoverageTable coverage(FeatureSet());
    bool sameDelta = true;
    // The difference is taken in 16 bits, so replacing 5 by 3 gives 65534, which is stored as -2
    // and wraps back to 3 when read.
    const auto delta = [](const TFlatListItem& p) { return uint16_t(p.Right->GlyphIndex() - p.Left->GlyphIndex()); };
    for (const TFlatListItem& pair : flat) {
        // The coverage and the format 2 substitutes are both filled from the same sorted pairs;
        // their order must stay the same, since a reader matches them by index.
        coverage.Add(static_cast<uint16_t>(pair.Left->GlyphIndex()));
        if (delta(pair) != delta(flat.Items(0))) sameDelta = false;
    }
    const int64_t start = aStream.Position();
    TSingleSubstHead head;
    // An empty list also comes here and is written with delta 0 and an empty coverage.
    if (flat.Count() < 2 || sameDelta) {
        // The delta is added modulo 65536.
        head.deltaGlyphID = static_cast<int16_t>(flat.Count() > 0 ? delta(flat.Items(0)) : 0);
    } else {
        head.format = 2;
        for (const TFlatListItem& pair : flat) head.substituteGlyphIDs.push_back(pair.Right->GlyphIndex());
    }
    // The coverage is queued before the record is written, because the record must already contain
    // the value returned here. The position passed is where the offset field will land, counted
    // from the subtable's start.
    head.coverageOffset =
        aOptimizer->OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
}

int32_t TGSUBSingleLookupSub::GetFullItemCount() const
{
    // A glyph that stands in the input of several rules is counted once for each of them.
    int32_t count = 0;
    for (const TGSUBSimpleItem* item : Items())
        if (!item->Input().IsEmpty() && item->Input().Items(0)) count += item->Input().Items(0)->Count();
    return count;
}

namespace {

// Per glyph the rule that substitutes it (the last such rule in the list) and the glyph's
// position in that rule's input class. Made once per application of the lookup.
struct TSinglesByGlyph {
    // Rule is an index into the rule list, so a table is valid only as long as the rules keep
    // their places.
    struct TPlace {
        int32_t Rule;
        int32_t Position;
    };
    TGlyphTable<TPlace> ByGlyph;

    explicit TSinglesByGlyph(const TGSUBSimpleList& aItems)
    {
        for (int32_t r = aItems.Count() - 1; r >= 0; --r) {
            const TGlyphClass* in = nullptr;
            const TGlyphClass* out = nullptr;
            // Rules without an output glyph are left out here, which lets ApplyToRun take output
            // glyph 0 without a check.
            if (!FirstClasses(*aItems.Items(r), in, out) || out->Count() == 0) continue;
            for (int32_t p = 0; p < in->Count(); ++p) ByGlyph.Insert(in->Glyphs().Items(p), TPlace{r, p});
        }
    }
};

const TSinglesByGlyph& SinglesOf(const TGSUBSingleLookupSub& aSub, TCustomScriptSegment& aScriptSegment)
{
    return aScriptSegment.KeptShapingTableOf<TSinglesByGlyph>(
        &aSub, aSub.ShapingMemo(), [&] { return std::make_shared<const TSinglesByGlyph>(aSub.Items()); });
}

} // namespace

bool TGSUBSingleLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    if (aScriptSegment.AtBreakPoint() || !aScriptSegment.IncludeGSUB(aIndex)) return false;
    const TSinglesByGlyph& singles = SinglesOf(*this, aScriptSegment);
    TGlyphContainer* glyph = aScriptSegment.GetGlyph(aIndex);
    const TSinglesByGlyph::TPlace* found = singles.ByGlyph.Find(glyph);
    if (!found) return false;
    const TGSUBSimpleItem& item = *Items().Items(found->Rule);
    const TGlyphClass* in = nullptr;
    const TGlyphClass* out = nullptr;
    // The result needs no test: the table holds only rules for which FirstClasses succeeded.
    FirstClasses(item, in, out);
    const int32_t p = found->Position;
    // With three input and two output glyphs, positions 0, 1 and 2 give outputs 0, 1 and 0.
    TGlyphContainer* output = out->Glyphs().Items(out->Count() > 1 && p < out->Count() ? p : 0);
    aScriptSegment.StoreSubstitutionSingle(aIndex, item, glyph, output);
    return true;
}

bool TGSUBSingleLookupSub::GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const
{
    for (const TGSUBSimpleItem* item : Items()) {
        const TGlyphClass* in = nullptr;
        const TGlyphClass* out = nullptr;
        if (FirstClasses(*item, in, out)) aReach.Glyphs.insert(aReach.Glyphs.end(), in->Glyphs().begin(), in->Glyphs().end());
    }
    // The glyphs gathered are the complete reach; with no usable rule nothing is added.
    return true;
}

bool TGSUBSingleLookupSub::GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData)
{
    bool found = false;
    for (const TGSUBSimpleItem* item : Items()) {
        const TGlyphClass* in = nullptr;
        const TGlyphClass* out = nullptr;
        if (!FirstClasses(*item, in, out)) continue;
        // The search runs backwards, from the output glyph to the input glyph at the same
        // position. For inputs A and B with the single output X, only A is reported for X.
        const int32_t p = out->Glyphs().IndexOf(aGlyphNameData.Glyph);
        if (p < 0 || p >= in->Count()) continue;
        found = true;
        aGlyphNameData.AddFromSingle()->Glyphs->Add(in->Glyphs().Items(p));
    }
    return found;
}

int32_t TGSUBSingleLookupSub::MarkGlyphFlags()
{
    int32_t changed = 0;
    for (const TGSUBSimpleItem* item : Items()) {
        const TGlyphClass* in = nullptr;
        const TGlyphClass* out = nullptr;
        if (!FirstClasses(*item, in, out)) continue;
        // PrimaryGlyph is used below on both classes, so empty ones are skipped first.
        if (in->Count() == 0 || out->Count() == 0) continue;
        auto* target = const_cast<TGlyphClass*>(out);
        // Each input glyph that shaping reaches keeps the glyph it becomes, paired as
        // ApplyToRun pairs them: an export keeps every glyph the cmap leads to.
        for (int32_t p = 0; p < in->Count(); ++p)
            if (in->Glyphs().Items(p)->IsAccessible())
                changed += target->MarkGlyphFlagAt(gfOTLFGSUB, out->Count() > 1 && p < out->Count() ? p : 0);
        // The replacement inherits the base type unless it is already used as a ligature. The
        // ligature test comes second, so a ligature input has the last word and also passes on its
        // component count.
        if (out->PrimaryGlyph()->OTTypeUsed() != gotLigature && in->PrimaryGlyph()->OTTypeCalc() == gotBase)
            target->SetOTTypeCalc(gotBase, 0);
        if (in->PrimaryGlyph()->OTTypeUsed() == gotLigature)
            target->SetOTTypeCalc(gotLigature, in->PrimaryGlyph()->LigaCompCountUsed());
    }
    return changed;
}

void TGSUBSingleLookupSub::MoveCodepoints()
{
    TFontContainer& font = *FeatureSet()->FontContainer();
    for (const TGSUBSimpleItem* item : Items()) {
        const TGlyphClass* in = nullptr;
        const TGlyphClass* out = nullptr;
        if (!FirstClasses(*item, in, out) || out->Count() == 0) continue;
        for (int32_t i = 0; i < in->Count(); ++i) {
            TGlyphContainer* source = in->Glyphs().Items(i);
            TGlyphContainer* target = out->Glyphs().Items(i < out->Count() ? i : 0);
            // The code points are copied first, because clearing the source would lose them.
            TIntegerList codepoints;
            for (int32_t cp : source->CodePoints()) codepoints.Add(cp);
            if (codepoints.Count() == 0) continue;
            source->ClearCodePoints();
            font.AddCharacters(codepoints, target->GlyphIndex());
        }
    }
}

// Replaces the rules aStart to aEnd, both included, by one class rule at aStart. Each must have a
// first input and output class with a glyph, which MergeRuns ensures.
void TGSUBSingleLookupSub::MergeRun(int32_t aStart, int32_t aEnd)
{
    TOpenTypeFeatureSet& set = *FeatureSet();
    auto input = std::make_unique<TGlyphClass>(&set, gcsAuto);
    auto output = std::make_unique<TGlyphClass>(&set, gcsAuto);
    for (int32_t i = aStart; i <= aEnd; ++i) {
        const TGSUBSimpleItem* item = Items().Items(i);
        input->Glyphs().Add(item->Input().Items(0)->PrimaryGlyph());
        output->Glyphs().Add(item->Output().Items(0)->PrimaryGlyph());
    }
    // The glyphs have been collected by now; deleting from the end keeps the remaining indexes
    // valid.
    for (int32_t i = aEnd; i >= aStart; --i) Items().Delete(i);
    TGlyphClassList& classes = set.GlyphClasses();
    TGlyphClass* in = AdoptClass(classes, std::move(input), QStringLiteral("SingleClass"));
    TGlyphClass* out = AdoptClass(classes, std::move(output), QStringLiteral("SingleClass"));
    auto rule = std::make_unique<TGSUBSimpleItem>(&set);
    rule->Input().AddReference(in);
    rule->Output().AddReference(out);
    Items().Insert(aStart, std::move(rule));
}

// Walks from the last rule to the first, so a merge shrinks only the part already visited and the
// indexes still to come stay right. Rules must be in ascending glyph order for a run to be seen.
void TGSUBSingleLookupSub::MergeRuns()
{
    const int32_t n = Items().Count();
    if (n < 3) return;
    auto glyphs = [&](int32_t i, int32_t& aIn, int32_t& aOut) {
        const TGlyphClass* in = nullptr;
        const TGlyphClass* out = nullptr;
        const TGSUBSimpleItem& item = *Items().Items(i);
        // A rule that is no glyph pair never continues a run.
        aIn = aOut = -2;
        if (FirstClasses(item, in, out) && in->Count() > 0 && out->Count() > 0) {
            aIn = in->PrimaryGlyphIndex();
            aOut = out->PrimaryGlyphIndex();
        }
    };
    int32_t in = 0;
    int32_t out = 0;
    glyphs(n - 1, in, out);
    int32_t runEnd = n - 1;
    // Going backwards, the next rule of a run must have both indexes one lower: after 7 to 22, 6
    // to 21 is expected.
    int32_t expectIn = in - 1;
    int32_t expectOut = out - 1;
    for (int32_t i = n - 2; i >= 0; --i) {
        glyphs(i, in, out);
        // The test for a non-negative index matters after glyph 0, where -1 is expected, and after
        // an unusable rule, where -3 is.
        if (in >= 0 && in == expectIn && out == expectOut) {
            --expectIn;
            --expectOut;
            continue;
        }
        // Rule i broke the run, which therefore covers i + 1 to runEnd and is runEnd - i rules
        // long. Rule i then starts the next run.
        if (runEnd - i >= 3) MergeRun(i + 1, runEnd);
        runEnd = i;
        expectIn = in - 1;
        expectOut = out - 1;
    }
    // The run that reaches the front of the list is never broken in the loop, so it is handled
    // here. Rules 5, 6, 7 to 20, 21, 22 leave runEnd at 2, a length of 3, and are merged.
    if (runEnd + 1 >= 3) MergeRun(0, runEnd);
}

} // namespace vellumite
