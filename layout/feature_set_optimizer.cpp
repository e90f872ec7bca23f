/*
 * Runs clean-up passes over a font's layout model: it deletes empty, unreferenced and specially
 * tagged items, folds duplicate features together, and merges and names anchor classes. The entry
 * points differ in which passes they run and in what order; the passes keep their results in the
 * feature set itself, so each one sees what the earlier ones left. Most entry points hold an
 * update scope on the set around their whole sequence. Merging anchor classes also asks a
 * separately registered function which glyphs the lookup subtables reach through each class.
 */
#include "layout/feature_set_optimizer.h"

#include <atomic>
#include <vector>

#include "font/font_container.h"
#include "fontdata/anchor_class_list.h"
#include "fontdata/opentype_feature_tags.h"
#include "foundation/update_scope.h"
#include "layout/feature_set.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/lookup_subtables.h"
#include "layout/scripts.h"

namespace vellumite {

namespace {

bool IsDigit(uint8_t aChar) { return aChar >= '0' && aChar <= '9'; }

// The default-master anchors of two sets of one glyph are the same (both missing counts).
bool DefaultAnchorsMatch(const TVarAnchorSet& aFirst, const TVarAnchorSet& aSecond)
{
    const TVarAnchorLayerPrimary* first = aFirst.AnchorsLayers().DefaultMaster();
    const TVarAnchorLayerPrimary* second = aSecond.AnchorsLayers().DefaultMaster();
    // When either layer is missing, the pointers compare equal only if both are null, so Matches
    // below has two real layers.
    if (!first || !second) return first == second;
    return first->Anchors().Matches(second->Anchors());
}

// Names given by the marks that use a class; each later row that matches wins.
struct TMarkName {
    // One of these carrying a mark anchor of the class is enough for the row to match.
    std::vector<int32_t> CodePoints;
    const char* Name;
};
const TMarkName kMarkNames[] = {
    {{0x0326}, "bottom"},
    {{0x031B}, "horn"},
    {{0x0327}, "cedilla"},
    {{0x0328}, "ogonek"},
    {{0x0315}, "caronslovak"},
    {{0x0309}, "hook"},
    {{0x0338}, "center"},
    {{0x0335}, "stroke"},
    {{0x0653, 0x0654}, "top-arab"},
    {{0x064D, 0x0650, 0x0655, 0x0656}, "bottom-arab"},
    {{0x05BF}, "top-hebr"},
    {{0x05B9, 0x05BA, 0x05C2}, "topleft-hebr"},
    {{0x05C1}, "topright-hebr"},
    {{0x05BC}, "center-hebr"},
    {{0x05B0}, "bottom-hebr"},
    {{0x0B82, 0x0BCD}, "top-tml2"},
    {{0x10EAB, 0x10EAC}, "top-yezi"},
};

} // namespace

bool IsNumberedZTag(const TTag& aTag)
{
    const TTag tag = TTag::Padded(aTag);
    // "z012" and "zz07" pass; "zero" fails at its second character, which is neither a digit nor
    // another z.
    return tag.Chars[0] == 'z' && (IsDigit(tag.Chars[1]) || tag.Chars[1] == 'z') && IsDigit(tag.Chars[2]) &&
           IsDigit(tag.Chars[3]);
}

template <typename F> void TOpenTypeFeatureSetOptimizer::InBracket(F aPass)
{
    // The scope object lasts until aPass returns or throws. Passes that open a bracket of their
    // own nest inside the one of the entry point calling them.
    const TUpdateScope update(*fFeatureSet);
    aPass();
}

// --- entry points ----------------------------------------------------------------------

void TOpenTypeFeatureSetOptimizer::OptimizeAfterFontLoad()
{
    // Deletion climbs from the bottom: a feature can become empty once its lookups are gone, a
    // language once its features are, and a script once its languages are. Anchor classes are
    // merged before the pretty names are made and the glyph classes are cleaned.
    InBracket([&] {
        DeleteNumberedZTags();
        DeleteEmptyLookups();
        DeleteEmptyFeatures();
        DeleteEmptyLanguages();
        DeleteEmptyScripts();
        OptimizeDuplicateFeatures();
        PrepareVariations();
        MergeAnchorClasses();
        fFeatureSet->CreatePrettyNamesEx(false, false);
        fFeatureSet->GlyphClasses().CleanClasses({gcfSingleOnly, gcfEmpty});
        fFeatureSet->DeleteEmptyGlyphClasses();
    });
}

void TOpenTypeFeatureSetOptimizer::OptimizeAfterFontCompile()
{
    // Unlike the sequence after loading, this one runs no pass for empty languages or scripts, and
    // it compacts the anchors without merging their classes.
    InBracket([&] {
        DeleteNumberedZTags();
        DeleteEmptyLookups();
        DeleteEmptyFeatures();
        OptimizeDuplicateFeatures();
        PrepareVariations();
        CompactAnchors();
        fFeatureSet->CreatePrettyNamesEx(false, false);
        fFeatureSet->GlyphClasses().CleanClasses({gcfSingleOnly, gcfEmpty});
        fFeatureSet->DeleteEmptyGlyphClasses();
    });
}

void TOpenTypeFeatureSetOptimizer::OptimizeBeforeSplit()
{
    InBracket([&] {
        // Comes first, while the lookups that DeleteUnreferenced may remove are still in the set.
        StoreReverseChainingLookups();
        OptimizeDuplicateFeatures();
        DeleteUnreferenced();
    });
}

void TOpenTypeFeatureSetOptimizer::OptimizeForSave()
{
    InBracket([&] {
        DeleteEmptyFeatures();
        DeleteUnreferencedFeatures();
        OptimizeDuplicateFeatures();
    });
}

void TOpenTypeFeatureSetOptimizer::OptimizeGeneric() { DeleteUnreferenced(); }

// --- passes ----------------------------------------------------------------------------

void TOpenTypeFeatureSetOptimizer::DeleteNumberedZTags()
{
    InBracket([&] {
        for (TOpenTypeFeatureScript* script : fFeatureSet->Scripts()) {
            TOpenTypeFeatureLanguageList& languages = script->Languages();
            // Counts down so that a deletion shifts only entries already visited.
            for (int32_t i = languages.Count() - 1; i >= 0; --i)
                if (IsNumberedZTag(languages[i]->Tag())) fFeatureSet->DeleteLanguage(languages[i]);
        }
        TOpenTypeFeatureList& features = fFeatureSet->Features();
        // The bound is tested again at each step, so the index stays valid even if one deletion
        // shortened the list by more than one entry.
        for (int32_t i = features.Count() - 1; i >= 0; --i)
            if (i < features.Count() && IsNumberedZTag(features[i]->Tag())) fFeatureSet->DeleteFeature(features[i]);
    });
}

void TOpenTypeFeatureSetOptimizer::DeleteEmptyLookups() { fFeatureSet->Lookups().DeleteEmptyLookups(); }

void TOpenTypeFeatureSetOptimizer::DeleteEmptyFeatures()
{
    InBracket([&] {
        // The optical size feature carries parameters and normally no lookups, so having none does
        // not make it empty while those parameters hold content.
        const bool keepSize = fFeatureSet->FeatureParams().OTLFFeatureParamOpticalSize().IncludesContent();
        TOpenTypeFeatureList& features = fFeatureSet->Features();
        for (int32_t i = features.Count() - 1; i >= 0; --i) {
            if (i >= features.Count()) continue;
            TOpenTypeFeature* feature = features[i];
            // A feature without lookups of its own still matters when a variation record uses it.
            if (!feature->Lookups().IsEmpty() || fFeatureSet->Variations().FeatureInUse(feature)) continue;
            if (keepSize && FeatureParamGroup(feature->Tag()) == fpgOpticalSize) continue;
            fFeatureSet->DeleteFeature(feature);
        }
    });
}

void TOpenTypeFeatureSetOptimizer::DeleteEmptyLanguages() { fFeatureSet->Scripts().DeleteEmptyLanguages(); }

void TOpenTypeFeatureSetOptimizer::DeleteEmptyScripts() { fFeatureSet->Scripts().DeleteEmptyScripts(); }

void TOpenTypeFeatureSetOptimizer::DeleteEmptySubTables() { fFeatureSet->Lookups().DeleteEmptySubTables(); }

void TOpenTypeFeatureSetOptimizer::OptimizeLookups() { fFeatureSet->Optimize(); }

void TOpenTypeFeatureSetOptimizer::DeleteUnreferencedFeatures()
{
    // RefCount holds only what the last counting pass found, so it has to be refreshed before it
    // decides a deletion.
    fFeatureSet->UpdateReferenceCounters();
    TOpenTypeFeatureList& features = fFeatureSet->Features();
    for (int32_t i = features.Count() - 1; i >= 0; --i)
        if (i < features.Count() && features[i]->RefCount() == 0) fFeatureSet->DeleteFeature(features[i]);
}

void TOpenTypeFeatureSetOptimizer::DeleteUselessVariations()
{
    TOpenTypeFeatureVariationList& variations = fFeatureSet->Variations();
    for (int32_t i = variations.Count() - 1; i >= 0; --i)
        if (variations[i]->Substitutions().Useless()) variations.Delete(i);
}

void TOpenTypeFeatureSetOptimizer::DeleteUnreferenced()
{
    TOpenTypeFeatureSet& set = *fFeatureSet;
    // Both loops below work from this one count; it is not taken again between their deletions.
    set.UpdateReferenceCounters();
    TOpenTypeFeatureList& features = set.Features();
    for (int32_t i = features.Count() - 1; i >= 0; --i) {
        TOpenTypeFeature* feature = features[i];
        if (feature->RefCount() != 0) continue;
        // The variation records let go of the feature before it leaves the list, so that none
        // still refers to it.
        set.Variations().DeleteFeature(feature);
        features.Delete(i);
    }
    TFeatureSetLookupList& lookups = set.Lookups();
    for (int32_t i = lookups.Count() - 1; i >= 0; --i) {
        if (i >= lookups.Count() || lookups[i]->RefCount() != 0) continue;
        FeatureSetDebugLog(QStringLiteral("Deleting unreferenced lookup ") + lookups[i]->Name());
        // Nothing the counts see refers to it; deleting through the set also drops any
        // reference they do not see, so none is left pointing at a freed lookup.
        set.DeleteLookup(lookups[i]);
    }
    // Order matters: removing subtables can leave a lookup empty, and useless variations must go
    // before the empty features, because DeleteEmptyFeatures keeps a feature that a variation
    // still uses. Languages then go before scripts for the same reason as after loading.
    DeleteEmptySubTables();
    OptimizeLookups();
    DeleteEmptyLookups();
    DeleteUselessVariations();
    DeleteEmptyFeatures();
    DeleteEmptyLanguages();
    DeleteEmptyScripts();
    // The GDEF class lists and other classes' sub-classes count as users too: a mark
    // attachment class is named by its position, which a deletion would shift.
    set.GlyphClasses().CleanClasses({});
}

void TOpenTypeFeatureSetOptimizer::OptimizeDuplicateFeatures()
{
    InBracket([&] {
        TOpenTypeFeatureList& features = fFeatureSet->Features();
        // Each feature is compared with those before it, nearest first, so index 0 needs no turn.
        // If features 0, 2 and 5 are equal, 5 is merged into 2 and later 2 into 0, which leaves
        // the earliest.
        for (int32_t i = features.Count() - 1; i >= 1; --i) {
            if (i >= features.Count()) continue;
            TOpenTypeFeature* later = features[i];
            for (int32_t j = i - 1; j >= 0; --j) {
                TOpenTypeFeature* earlier = features[j];
                // Equal features still stay apart when the variation records cannot take one for
                // the other.
                if (!later->Matches(*earlier) || !fFeatureSet->Variations().CanReplaceFeature(later, earlier)) continue;
                FeatureSetDebugLog(QStringLiteral("Merging duplicate feature ") + later->Name() +
                                   QStringLiteral(" into ") + earlier->Name());
                // Users are pointed at the earlier feature before the later one is deleted; the
                // other way round they would lose it.
                fFeatureSet->ReplaceFeature(later, earlier);
                fFeatureSet->DeleteFeature(later);
                // The later feature is gone, so it must not be compared any further.
                break;
            }
        }
    });
}

void TOpenTypeFeatureSetOptimizer::PrepareVariations() { fFeatureSet->Variations().PrepareForFontSave(); }

void TOpenTypeFeatureSetOptimizer::CompactAnchors() { fFeatureSet->Anchors().CompactAll(); }

void TOpenTypeFeatureSetOptimizer::StoreReverseChainingLookups()
{
    // No lookup type is tested here; the call goes to each lookup in the set.
    for (TAbstractFeatureSetLookup* lookup : fFeatureSet->Lookups()) lookup->SaveToInternalStream();
}

// --- anchor classes --------------------------------------------------------------------

bool TOpenTypeFeatureSetOptimizer::MarkUsesClass(const std::vector<int32_t>& aCodePoints,
                                                 const TAnchorClass* aClass) const
{
    TFontContainer* font = fFeatureSet->FontContainer();
    if (!font) return false;
    for (const int32_t codePoint : aCodePoints) {
        TGlyphContainer* glyph = nullptr;
        // A code point the font lacks is passed over, and the first glyph with a matching anchor
        // settles the answer.
        if (font->GlyphByCodepoint(codePoint, glyph) && glyph &&
            fFeatureSet->Anchors().FindAnchor(glyph, aClass, true, 0))
            return true;
    }
    return false;
}

std::vector<TOpenTypeFeatureSetOptimizer::TClassSet>
TOpenTypeFeatureSetOptimizer::SetsOfClass(const TAnchorClass* aClass) const
{
    std::vector<TClassSet> result;
    for (const auto& container : fFeatureSet->Anchors()) {
        const TVarAnchorSetList& sets = container->VarAnchorSetList();
        // A glyph can hold the class as a base and as a mark, and then gives two entries. They
        // point into the anchor store, so the result must not be used after the store changes.
        for (const bool mark : {false, true})
            if (const TVarAnchorSet* set = sets.FindAnchorSet(aClass, mark)) result.push_back({&sets, set, mark});
    }
    return result;
}

bool TOpenTypeFeatureSetOptimizer::CanMergeAnchorClasses(TAnchorClass* aKept, TAnchorClass* aMerged)
{
    // A true answer is more than a test: CanMergeInto has by then already moved the glyph anchors
    // of aMerged to aKept.
    return CanMergeInto(SetsOfClass(aKept), aKept, aMerged, ReachOfClasses());
}

namespace {

std::atomic<TAnchorClassReachOf>& ReachOf()
{
    // Being local to the function, the pointer is constructed on first use, so a registration made
    // during static initialization in another source file finds it ready. It stays null until
    // something registers.
    static std::atomic<TAnchorClassReachOf> reachOf{nullptr};
    return reachOf;
}

} // namespace

void SetAnchorClassReachOf(TAnchorClassReachOf aReachOf) { ReachOf().store(aReachOf); }

TAnchorClassReach TOpenTypeFeatureSetOptimizer::ReachOfClasses() const
{
    TAnchorClassReach reach;
    const TAnchorClassReachOf reachOf = ReachOf().load();
    // With nothing registered the reach is empty, GainsAnchors finds no glyph to object to, and
    // the anchors alone decide a merge.
    if (!reachOf) return reach;
    for (const TAbstractFeatureSetLookup* lookup : fFeatureSet->Lookups())
        for (const auto& sub : lookup->SubTables()) reachOf(*sub, reach);
    return reach;
}

bool TOpenTypeFeatureSetOptimizer::GainsAnchors(const TAnchorClassReach& aReach, const TAnchorClass* aFrom,
                                                const TAnchorClass* aTo) const
{
    const auto reached = aReach.Glyphs.find(aTo);
    if (reached == aReach.Glyphs.end()) return false;
    const TGlyphAnchors& store = fFeatureSet->Anchors();
    // Say a subtable reaches a base through aTo, but the base has an anchor only of aFrom. Once
    // the classes are one, that subtable would find an anchor and attach a mark where it did not
    // before, so the answer is true. Bases and marks are tested separately.
    for (const bool mark : {false, true})
        for (const TGlyphContainer* glyph : reached->second[mark])
            if (store.FindAnchorSet(glyph, aFrom, mark) && !store.FindAnchorSet(glyph, aTo, mark)) return true;
    return false;
}

bool TOpenTypeFeatureSetOptimizer::CanMergeInto(const std::vector<TClassSet>& aKeptSets, TAnchorClass* aKept,
                                                TAnchorClass* aMerged, const TAnchorClassReach& aReach)
{
    const TAnchorClass* cursive = fFeatureSet->AnchorClasses().EntryExitClass();
    // The entry and exit class of cursive attachment is never merged, on either side.
    if (aKept == aMerged || aKept == cursive || aMerged == cursive) return false;
    int32_t basesKept = 0, basesMatching = 0, marksKept = 0, marksMatching = 0;
    for (const TClassSet& kept : aKeptSets) {
        // Counted before the search for a partner, since these totals are what the matching glyphs
        // are measured against.
        ++(kept.Mark ? marksKept : basesKept);
        const TVarAnchorSet* merged = kept.List->FindAnchorSet(aMerged, kept.Mark);
        if (!merged) continue;
        // A single glyph whose anchors differ between the classes forbids the merge, however many
        // others agree.
        if (!DefaultAnchorsMatch(*kept.Set, *merged)) return false;
        ++(kept.Mark ? marksMatching : basesMatching);
    }
    if (basesMatching == 0 && marksMatching == 0) return false;
    // A side without glyphs of aKept shares nothing: it must not let the other side's
    // single shared glyph pass as a tenth.
    const auto shares = [](int32_t aMatching, int32_t aKept) {
        // With 12 bases in aKept, 2 matching ones suffice (2 >= 1.2); with 30 marks, 2 do not (2 <
        // 3). One side reaching a tenth is enough.
        return aKept > 0 && double(aMatching) >= 0.1 * double(aKept);
    };
    if (!shares(basesMatching, basesKept) && !shares(marksMatching, marksKept)) return false;
    // A glyph that a subtable of one class reaches with no anchor of it (a base the
    // subtable leaves unattached) must not take the other class's anchor there.
    if (GainsAnchors(aReach, aKept, aMerged) || GainsAnchors(aReach, aMerged, aKept)) return false;
    // Changes the anchor store only after the last test has passed, so a refusal leaves the model
    // untouched.
    fFeatureSet->Anchors().ReplaceAnchorClass(aMerged, aKept);
    return true;
}

void TOpenTypeFeatureSetOptimizer::NameClass(TAnchorClass* aClass, const char* aName)
{
    // Copies of the model find anchor classes by name: two classes of one name would
    // become one, and one lookup would take the other's anchors.
    const TAnchorClass* holder = fFeatureSet->AnchorClasses().FindClass(QLatin1String(aName));
    // When another class holds the name, aClass quietly keeps its own; of several candidates the
    // first to ask gets it.
    if (!holder || holder == aClass) aClass->SetName(QLatin1String(aName));
}

void TOpenTypeFeatureSetOptimizer::MergeAnchorClasses()
{
    CompactAnchors();
    TAnchorClassList& classes = fFeatureSet->AnchorClasses();
    // Collected once, because it walks the subtables of every lookup, and then kept up to date by
    // hand at each merge.
    TAnchorClassReach reach = ReachOfClasses();
    // A merge deletes an entry below i, so the kept class moves down one place and gets another
    // turn. With A, B, C, D, merging B into D leaves A, C, D, and the next i, 2, is D again.
    for (int32_t i = classes.Count() - 1; i >= 1; --i) {
        if (i >= classes.Count()) continue;
        TAnchorClass* kept = classes[i];
        // Stays valid through the inner loop because a refused merge changes nothing and a
        // successful one ends the loop.
        const std::vector<TClassSet> keptSets = SetsOfClass(kept);
        for (int32_t j = i - 1; j >= 0; --j) {
            TAnchorClass* merged = classes[j];
            if (!CanMergeInto(keptSets, kept, merged, reach)) continue;
            // The glyph anchors have already moved in CanMergeInto; this call replaces the class
            // in the set as a whole and has to precede its deletion.
            fFeatureSet->ReplaceAnchorClass(merged, kept);
            // The subtables of the merged class now reach through the kept one.
            if (const auto from = reach.Glyphs.find(merged); from != reach.Glyphs.end()) {
                // Taken out and erased before the kept class is looked up, since that lookup may
                // insert an entry and disturb the iterator. It also leaves no key for a class
                // about to be deleted.
                auto sides = std::move(from->second);
                reach.Glyphs.erase(from);
                for (const bool mark : {false, true})
                    reach.Glyphs[kept][mark].insert(sides[mark].begin(), sides[mark].end());
            }
            // The kept class now has the marks of both, so the acute (0x0301) and dot below
            // (0x0323) are tried again. If both use it, "bottom" is asked for last and wins if
            // free.
            if (MarkUsesClass({0x0301}, kept)) NameClass(kept, "top");
            if (MarkUsesClass({0x0323}, kept)) NameClass(kept, "bottom");
            fFeatureSet->DeleteAnchorClass(merged);
            break;
        }
    }
    // Repeats the naming with more marks, and also covers the classes that took part in no merge.
    for (TAnchorClass* anchorClass : classes) {
        if (MarkUsesClass({0x0301, 0x030C, 0x030F, 0x0312}, anchorClass)) NameClass(anchorClass, "top");
        if (MarkUsesClass({0x0323, 0x0347, 0x035F}, anchorClass)) NameClass(anchorClass, "bottom");
    }
    for (TAnchorClass* anchorClass : classes) {
        // These two names are settled by now; a more specific row of the table must not replace
        // them.
        if (anchorClass->Name() == QLatin1String("top") || anchorClass->Name() == QLatin1String("bottom")) continue;
        const char* name = nullptr;
        // There is no early exit, so the last matching row counts: a class used by both 0x0327 and
        // 0x0328 is offered "ogonek", not "cedilla".
        for (const TMarkName& row : kMarkNames)
            if (MarkUsesClass(row.CodePoints, anchorClass)) name = row.Name;
        if (name) NameClass(anchorClass, name);
    }
}

} // namespace vellumite
