#pragma once
// What the lookups of the layout model ask of the run of glyphs they are applied to:
// one script segment of a text being shaped. The preview shaper's script segment
// implements it; the lookups see nothing else of the shaper.

#include <cstdint>

#include "fontdata/opentype_tag.h"

namespace vellumite {

class TAbstractFeatureSetLookupSub;

class TCustomScriptSegment {
public:
    virtual ~TCustomScriptSegment() = default;

    // The shaping time of the text the segment belongs to is spent.
    virtual bool GetOutOfTime() const = 0;
    // Walk forward (false) or backward (true: reverse chaining lookups).
    virtual void SetRunMode(bool aBackward) = 0;
    // The run index to the first glyph, or to the last one when walking backward.
    virtual void ResetRunIndex() = 0;
    // The run index lies inside the segment.
    virtual bool Running() const = 0;
    virtual int32_t RunIndex() const = 0;
    // One glyph on in the walking direction.
    virtual void NextRunIndex() = 0;
    // Whether a lookup of the feature applies at the index (the positional features
    // 'init', 'medi', 'fina' and 'isol' only where the glyph has that form).
    virtual bool DoProcess(const TTag& aFeatureTag, int32_t aIndex) = 0;
    // After a right-to-left cursive lookup: aligns the cursive chains of the segment.
    virtual void AlignCursive() = 0;

    // The trace: the tag of the feature being applied (TTag() when none) and the
    // subtable being tried.
    virtual TTag GetCurrentFeatureTag() const = 0;
    virtual void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSubTable) = 0;
};

} // namespace vellumite
