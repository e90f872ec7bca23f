#pragma once
// Tidies a layout model at the moments of its life when a font table would otherwise
// carry items without effect: after a font file was read, after a font was compiled,
// before the model is split into its GSUB and GPOS halves, before the tables are
// written, and in a general clean-up. The feature set makes one for each of its
// preparation steps (which bracket the first four; the general clean-up has none).
//
// The passes remove what has no effect (empty lookups, features, language systems and
// scripts, unreferenced items, useless feature variations, and the language systems and
// features tagged 'z' + digit or 'z' + 'z'/digit + two digits, which font compilers use
// as placeholders), merge features of one tag with the same lookups, merge anchor
// classes whose anchors agree and name anchor classes after the marks that use them.
// Every deletion goes through the feature set so that references go too.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "foundation/exceptions.h"

namespace vellumite {

class TAbstractFeatureSetLookupSub;
class TAnchorClass;
class TGlyphContainer;
class TOpenTypeFeatureSet;
class TVarAnchorSet;
class TVarAnchorSetList;

// The glyphs that the mark attachment subtables give an anchor of each class to (or look
// for one of it on, and find none): a base side and a mark side per class.
struct TAnchorClassReach {
    std::unordered_map<const TAnchorClass*, std::array<std::unordered_set<const TGlyphContainer*>, 2>> Glyphs;
    void Add(const TAnchorClass* aClass, bool aMark, const TGlyphContainer* aGlyph)
    {
        Glyphs[aClass][aMark].insert(aGlyph);
    }
};

// What one subtable adds to the reach (nothing unless it attaches marks). The folder
// that defines the mark attachment subtables installs it; until then the reach is empty.
using TAnchorClassReachOf = void (*)(const TAbstractFeatureSetLookupSub& aSubTable, TAnchorClassReach& aReach);
void SetAnchorClassReachOf(TAnchorClassReachOf aReachOf);

// 'z', then a digit or 'z', then two digits ('z001', 'zz42'; not 'Z123' or 'z12a').
bool IsNumberedZTag(const TTag& aTag);

class TOpenTypeFeatureSetOptimizer : public TObjectEx {
public:
    // aFeatureSet: not owned.
    explicit TOpenTypeFeatureSetOptimizer(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }

    // Placeholder tags, empty lookups, features, languages and scripts, duplicate
    // features, variations, anchor-class merging and naming, generated names, then the
    // classes nothing uses and the empty ones.
    void OptimizeAfterFontLoad();
    // The same without the empty languages and scripts; the anchors are compacted
    // instead of merged.
    void OptimizeAfterFontCompile();
    // Reverse chaining lookups keep their substitutions in table form, duplicate
    // features merged, everything unreferenced deleted.
    void OptimizeBeforeSplit();
    void OptimizeForSave();
    // DeleteUnreferenced.
    void OptimizeGeneric();

    // --- the passes ---
    void DeleteNumberedZTags();
    void DeleteEmptyLookups();
    // Features without lookups, except those a feature variation names and, while the
    // optical-size parameters hold content, those of the optical-size group ('size').
    void DeleteEmptyFeatures();
    void DeleteEmptyLanguages();
    void DeleteEmptyScripts();
    void DeleteEmptySubTables();
    void OptimizeLookups();
    void DeleteUnreferencedFeatures();
    void DeleteUselessVariations();
    // Features and lookups no script and no variation reaches, then the empty items the
    // lookups' own optimisation leaves, then the glyph classes nothing refers to.
    void DeleteUnreferenced();
    // Of two features with the same tag and lookups, the later one in list order goes;
    // its language systems use the earlier one.
    void OptimizeDuplicateFeatures();
    void PrepareVariations();
    void CompactAnchors();
    void StoreReverseChainingLookups();
    void MergeAnchorClasses();
    // Whether aMerged's anchors may become aKept's: on every glyph that has both on one
    // side their default-master anchors agree, and they share at least a tenth of the
    // glyphs that have aKept on one side; and no subtable of one class reaches a glyph
    // that has an anchor of the other class alone on that side (merged, the glyph would
    // take an attachment that it did not have there). On yes the anchor store moves them
    // over.
    bool CanMergeAnchorClasses(TAnchorClass* aKept, TAnchorClass* aMerged);

private:
    // One set of a class in the anchor store: the glyph's set list, the set, its side.
    struct TClassSet {
        const TVarAnchorSetList* List;
        const TVarAnchorSet* Set;
        bool Mark;
    };
    // The sets of aClass, in the store's order (glyphs, then bases before marks).
    std::vector<TClassSet> SetsOfClass(const TAnchorClass* aClass) const;
    // CanMergeAnchorClasses with aKept's sets found beforehand: the merging pass asks
    // about one kept class against every earlier class, and nothing changes until one
    // merges.
    bool CanMergeInto(const std::vector<TClassSet>& aKeptSets, TAnchorClass* aKept, TAnchorClass* aMerged,
                      const TAnchorClassReach& aReach);
    // What every lookup's subtables reach, class by class.
    TAnchorClassReach ReachOfClasses() const;
    // Whether a glyph that aTo's subtables reach on one side has an anchor of aFrom there
    // and none of aTo.
    bool GainsAnchors(const TAnchorClassReach& aReach, const TAnchorClass* aFrom, const TAnchorClass* aTo) const;
    // Whether the glyph mapped to one of the code points has a mark-side anchor of the
    // class (component 0, default master).
    bool MarkUsesClass(const std::vector<int32_t>& aCodePoints, const TAnchorClass* aClass) const;
    // aClass takes the name unless another class holds it already.
    void NameClass(TAnchorClass* aClass, const char* aName);
    // Runs aPass inside an update bracket of the feature set.
    template <typename F> void InBracket(F aPass);

    TOpenTypeFeatureSet* fFeatureSet;
};

} // namespace vellumite
