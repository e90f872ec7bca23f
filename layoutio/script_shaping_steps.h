#pragma once
// The character-level work a script segment receives before and during its features:
// mirroring of right-to-left characters, decomposition of the Thai and Lao AM vowels,
// a dotted circle before each mark that cannot stand on its base, normalisation of
// base-and-mark clusters to the characters the font has (a precomposed letter the font
// lacks decomposed, marks in canonical order, composed where the font has the composite),
// glyph-class warnings, and the gate that lets 'init', 'medi', 'fina' and 'isol' act
// only where a glyph has that form. Every change is written to the segment's trace.

#include <cstdint>

#include "fontdata/opentype_tag.h"
#include "layoutio/glyph_run.h"

namespace vellumite {

class TGlyphContainer;

class TScriptShapingSteps : public TScriptLevelSteps {
public:
    // MirrorCharacters, CheckInvalidCombiningMarks, NormalizeClusters.
    void ScriptShapeOpenType(TScriptSegment& aSegment) override;
    void ValidateGlyphType(TScriptSegment& aSegment) override;
    bool DoProcess(TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex) override;
    // Every feature but the positional ones ('init', 'medi', 'fina', 'isol').
    bool ProcessesEveryIndex(const TScriptSegment& aSegment, const TTag& aFeatureTag) const override;

    static void MirrorCharacters(TScriptSegment& aSegment);
    // DecomposeSaraAm, then the mark check of the segment's script (not in the run's
    // all-instances mode).
    static void CheckInvalidCombiningMarks(TScriptSegment& aSegment);
    static void DecomposeSaraAm(TScriptSegment& aSegment);
    // A record for U+25CC (glyph 0 when the font has none) at aIndex.
    static void InsertDottedCircle(TScriptSegment& aSegment, int32_t aIndex);
    // aIndex lies in the segment and its record takes part in substitution and has
    // character data of a category other than Mn (of category Mn).
    static bool IsNonMarkCharAt(const TScriptSegment& aSegment, int32_t aIndex);
    static bool IsMarkCharAt(const TScriptSegment& aSegment, int32_t aIndex);
    // Each base with character data and the marks (Mn) after it: every character of a
    // cluster with marks, and a character alone that the font lacks, is decomposed into
    // characters the font has; the marks are put in canonical order (and the Arabic
    // ones reordered); each mark then composes with the character before it where the
    // font has the composite and no mark of the same or a higher class stands between
    // (canonical composition, its exclusions kept). A cluster whose result the font
    // cannot show wholly stays as it is; otherwise its records are replaced by records
    // for the new glyphs (no code point or character data; they stand for the cluster's
    // first character). Not in Hebrew segments.
    static void NormalizeClusters(TScriptSegment& aSegment);
    // 0 none, 1 isol, 2 init, 3 medi, 4 fina.
    static int32_t GetJoiningForm(const TScriptSegment& aSegment, int32_t aIndex);
    static bool GetLatinWordForm(const TScriptSegment& aSegment, const TTag& aFeatureTag, int32_t aIndex);
};

} // namespace vellumite
