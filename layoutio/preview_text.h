#pragma once
// Fills a glyph run from preview text (fontdata/preview_text_syntax.h), plain strings,
// single characters and glyphs, and sample texts with a cursor. Every glyph goes
// through AddGlyph, which starts a new script segment on a change of layer, script or
// direction, after a line break and after a settings-only segment. Characters the font
// has no glyph for become placeholders (glyph 0) and are listed once each among the
// run's missing characters; a line break is a placeholder with code point 10.

#include <QString>
#include <cstdint>

namespace vellumite {

class TBaseLayer;
class TGlyphContainer;
class TGlyphPositioning;
class TGlyphRun;
class TSmartChar;
class TSmartText;

class TPreviewText {
public:
    explicit TPreviewText(TGlyphRun& aRun) : fRun(aRun) {}

    // Text with the escape syntax; aActiveGlyph is what "/?" shows (nullptr: a placeholder).
    void AddText(const QString& aText, TGlyphContainer* aActiveGlyph, TBaseLayer* aLayer);
    // Every character through AddChar; a carriage return right before a line feed is dropped.
    void AddString(const QString& aText, TBaseLayer* aLayer);
    // One character (a tab is a blank, a line feed a line break); the record made.
    TGlyphPositioning* AddChar(int32_t aCodePoint, TSmartChar* aSmartChar, TBaseLayer* aLayer);
    // The glyph by its first code point (-1 for an unencoded glyph), substitution allowed.
    TGlyphPositioning* AddGlyph(TGlyphContainer* aGlyph, TBaseLayer* aLayer);
    TGlyphPositioning* AddGlyph(TGlyphContainer* aGlyph, TSmartChar* aSmartChar, int32_t aCodePoint,
                                bool aAllowSubstitution, TBaseLayer* aLayer);
    // Glyph 0 for the character, substitution not allowed; nullptr for a font without glyphs.
    TGlyphPositioning* AddPlaceholder(TSmartChar* aSmartChar, int32_t aCodePoint, TBaseLayer* aLayer);
    // A settings-only segment ("=liga+kern-smcp+normalize").
    void AddFeatureSettings(const QString& aSettings);
    // Every item of a sample text; the record of the cursor's item, or nullptr.
    TGlyphPositioning* AddSmartText(const TSmartText& aText, TBaseLayer* aLayer);

private:
    // The glyph of a character and the code point to record (a symbol font's own code).
    TGlyphContainer* GlyphOfChar(int32_t& aCodePoint) const;

    TGlyphRun& fRun;
};

} // namespace vellumite
