#pragma once
// Shaping one script segment with the layout model's own features: the script and
// language system are chosen for the segment, the script-level steps prepare it, and the
// lookups of the selected features are applied in a fixed order, either in stages by
// feature tag (layout mode: GSUB pass, then GPOS pass) or simply in lookup-list order.
// Applying one lookup is the lookup's own business (ApplyToRunFull); every feature,
// lookup and feature variation taken is reported to the segment's trace. In either order
// the feature variations of the segment's location (its layer, else the default master)
// give their features' lookups in place of the features they replace, per table.
//
// The pseudo tag FEATURE_NORMALIZE (fontdata/preview_text_syntax.h) among the selected
// features runs the script-level steps even without layout mode.
//
// Stages (each bracket one stage; a lookup is applied at most once per pass, at the first
// stage whose tags select it, and inside a stage in lookup-list order):
//   GSUB only: ['rvrn']; then ['ltrm'], ['ltra'] (left to right) or ['rtlm'], ['rtla'].
//   'latn' segments: one stage of locl ccmp calt clig liga rclt rlig rand abvm blwm mark
//   mkmk curs dist kern; other scripts: the stages of the complex scripts (see .cpp).
//   Last: the features selected for the text that no stage named.
// A stage applies its features whenever the language system has them; the selected
// tags decide only the features that no stage names. A language system's required
// feature is applied as if selected, even when the selection switches its tag off.
//
// The run's work budget bounds the shaping (layoutio/glyph_run.h): once it is spent no
// lookup does anything more, the segment keeps what was done and the trace says where
// shaping stopped.

#include <cstdint>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "fontdata/preview_text_syntax.h"
#include "layout/lookup_lists.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TFontMaster;
class TGlyphContainer;
class TOpenTypeFeature;
class TOpenTypeFeatureExList;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureSet;
class TScriptSegment;

class TFeatureSetShaper {
public:
    explicit TFeatureSetShaper(TOpenTypeFeatureSet& aFeatureSet) : fFeatureSet(aFeatureSet) {}

    // Chooses the script (the first with the segment's tag and a default language
    // system, else 'DFLT' with its default language system, else none) and shapes.
    // aFeatureTags may be changed by the segment's own feature settings.
    void ApplyToRun(TScriptSegment& aSegment, std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex,
                    bool aLayoutMode);
    // The whole shaping of one segment with the given script and language system
    // (either may be none).
    void ApplyToRunSL(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                      TScriptSegment& aSegment, std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex,
                      bool aLayoutMode);
    // The script ApplyToRun takes for a segment script tag, and its language system.
    void ChooseScript(const TTag& aSegmentScript, const TOpenTypeFeatureScript*& aScript,
                      const TOpenTypeFeatureLanguage*& aLanguage) const;

private:
    void ApplyLanguage(const TOpenTypeFeatureLanguage& aLanguage, TScriptSegment& aSegment,
                       std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex, bool aLayoutMode);
    void ApplyStagedPasses(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                           const std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex);
    void ApplyFeatureVariations(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment, TLookupType aTable);
    void ApplyFeatureStages(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment, TLookupType aTable,
                            int32_t aAlternateIndex);
    // aSelection: aTags are the tags selected for the text (not a stage's), so the
    // language system's required feature applies as well.
    void ApplyRemainingFeatures(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment, TLookupType aTable,
                                const std::vector<TTag>& aTags, int32_t aAlternateIndex, bool aSelection = false);
    void ApplyInLookupOrder(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                            const std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex);
    // The first record whose source feature's tag is in aTags (or, with aSelection, that
    // is the language system's required feature) and whose lookups hold aLookup applies
    // it; false when there is none.
    bool ApplyByFirstRecord(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                            TAbstractFeatureSetLookup* aLookup, const std::vector<TTag>& aTags,
                            int32_t aAlternateIndex, bool aSelection);

    TOpenTypeFeatureSet& fFeatureSet;
    // The lookups not yet applied in this pass, in lookup-list order.
    std::vector<TAbstractFeatureSetLookup*> fPending;
    // The required feature of the language system being applied: it applies whatever
    // the selected tags say, in the pass of the selected features.
    const TOpenTypeFeature* fRequired = nullptr;
};

// The kerning automatic attachment spaces two base glyphs of a composite with, installed
// for every anchor store (TGlyphAnchors::SetDefaultPairKerning): a run of aFirst and
// aSecond at aMaster (each by its first code point), prepared (its work budget), the
// feature 'kern' alone applied to it in lookup-list order; the first glyph's
// advance and placement adjustment. False when the two glyphs do not form one segment
// of two glyphs (different scripts, a substitution) or belong to no font.
bool ShapePairKerning(TGlyphContainer& aFirst, TGlyphContainer& aSecond, TFontMaster& aMaster, int16_t& aXAdvance,
                      int16_t& aXPlacement);

} // namespace vellumite
