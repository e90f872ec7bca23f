#pragma once
// The escape syntax of preview text, its feature settings, and the rule that decides
// whether a glyph joins the last script segment of a run or starts a new one.
//
// Preview text is plain Unicode text in which "/" escapes:
//   "/" + name        the glyph the name defines (a glyph name or a code point form);
//                     a "\" right after the name is consumed with it
//   "/?"              the glyph being edited (a placeholder when there is none)
//   "//"              the character "/"
//   "/newline"        a line break; a blank right after it is consumed
//   "/otsettings..."  feature settings (below); a blank right after them is consumed
// A name is a run of the characters U+0021..U+007E other than "/", "?" and "\";
// control characters U+0001..U+001F inside a name are skipped; any other character
// (U+0000, a blank, "/", "?", "\", U+007F and above) ends it. A "/" whose name
// defines no glyph is the character "/", and the name is read again as plain text.
//
// Feature settings: an optional "=" (the settings replace the current selection),
// then tokens, each "+" (on) or "-" (off) and a feature tag of one to four characters
// or the word "normalize" (switches the script-level shaping steps on).

#include <QString>
#include <cstdint>

#include "fontdata/opentype_feature_tags.h"
#include "fontdata/opentype_tag.h"

namespace vellumite {

// The pseudo feature tag that switches the script-level shaping steps on.
constexpr TTag FEATURE_NORMALIZE = TTag::FromValue(0x01010101);

// What the parser hands on, in text order.
class TPreviewTextTarget {
public:
    virtual ~TPreviewTextTarget() = default;
    // A character (never 0); a line break is code point 10.
    virtual void PreviewChar(int32_t aCodePoint) = 0;
    // "/?": the glyph being edited, or a placeholder.
    virtual void PreviewActiveGlyph() = 0;
    // "/" + name: adds the glyph when the name defines one and answers whether it did.
    virtual bool PreviewGlyphName(const QString& aName) = 0;
    // "/otsettings" + settings: the text after "otsettings".
    virtual void PreviewFeatureSettings(const QString& aSettings) = 0;
};

// Parses the text (surrogate pairs joined; an unpaired surrogate stands for itself).
void ParsePreviewText(const QString& aText, TPreviewTextTarget& aTarget);

// Reads settings into the three values a settings-only segment keeps. Tags that are
// not valid are ignored; each list keeps a tag once.
void ParseFeatureSettings(const QString& aSettings, bool& aClearCurrentFeatureTags,
                          TOpenTypeFeatureTagRecList& aInclude, TOpenTypeFeatureTagRecList& aExclude);

// The direction class a glyph brings into segmentation: the bidi class of the code
// point's character data (0 when there is none), with the digits 0..9 counted as L.
uint8_t PreviewBidiClass(int32_t aCodePoint);
// The script of the code point in the program's script table (none without a table).
TTag PreviewScript(int32_t aCodePoint);

// What segmentation needs of the run's last segment.
struct TPreviewSegmentState {
    bool LayerMatches = true;
    bool FeatureTagsOnly = false;
    TTag Script;
    uint8_t BidiClass = 0;
    bool EndsWithNewLine = false;
};

enum class TSegmentJoin : uint8_t {
    sjNewSegment,
    sjJoin,
    // Joins after the segment, whose script is neutral, takes the glyph's script and
    // bidi class.
    sjJoinAndAdopt
};

// Whether the last segment takes a glyph of script aScript and bidi class aBidiClass.
TSegmentJoin SegmentTakesGlyph(const TPreviewSegmentState& aSegment, const TTag& aScript, uint8_t aBidiClass);

} // namespace vellumite
