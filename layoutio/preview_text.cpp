/*
 * Appends glyph records to the end of a glyph run, from escaped text, plain strings or sample
 * items. The parser calls back into a small target object, characters are looked up in the run's
 * font, and what is found, or glyph 0 in its place, ends in the long AddGlyph overload. That
 * overload compares the new glyph with the run's last segment only, so the order of calls decides
 * where segments begin. The returned pointers refer to records that the segments own.
 */
#include "layoutio/preview_text.h"

#include <memory>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "font/glyph_definitions.h"
#include "fontdata/font_data_types.h"
#include "fontdata/preview_text_syntax.h"
#include "fontdata/unicode_categories.h"
#include "layout/smart_text.h"
#include "layoutio/glyph_run.h"

namespace vellumite {

namespace {

const TTag kLatn("latn");

// Hands the escapes of preview text to the run.
class TRunTarget : public TPreviewTextTarget {
public:
    TRunTarget(TPreviewText& aText, const TFontContainer& aFont, TGlyphContainer* aActiveGlyph, TBaseLayer* aLayer)
        : fText(aText), fFont(aFont), fActiveGlyph(aActiveGlyph), fLayer(aLayer)
    {
    }
    void PreviewChar(int32_t aCodePoint) override { fText.AddChar(aCodePoint, nullptr, fLayer); }
    void PreviewActiveGlyph() override
    {
        if (fActiveGlyph)
            fText.AddGlyph(fActiveGlyph, fLayer);
        else
            fText.AddPlaceholder(nullptr, -1, fLayer);
    }
    // An encoded glyph is recorded under its first code point, so that script and direction follow
    // as for a typed character; an unencoded one gets -1. A name that yields no glyph adds nothing
    // and answers false.
    bool PreviewGlyphName(const QString& aName) override
    {
        TGlyphContainer* glyph = nullptr;
        if (!GlyphFromDefinition(fFont, aName, glyph) || !glyph) return false;
        if (glyph->MapCount() > 0)
            fText.AddChar(glyph->CodePointList().Items(0), nullptr, fLayer);
        else
            fText.AddGlyph(glyph, nullptr, -1, true, fLayer);
        return true;
    }
    void PreviewFeatureSettings(const QString& aSettings) override { fText.AddFeatureSettings(aSettings); }

private:
    TPreviewText& fText;
    const TFontContainer& fFont;
    TGlyphContainer* fActiveGlyph;
    TBaseLayer* fLayer;
};

} // namespace

void TPreviewText::AddText(const QString& aText, TGlyphContainer* aActiveGlyph, TBaseLayer* aLayer)
{
    TRunTarget target(*this, *fRun.Font(), aActiveGlyph, aLayer);
    ParsePreviewText(aText, target);
}

void TPreviewText::AddString(const QString& aText, TBaseLayer* aLayer)
{
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const char16_t c = aText.at(i).unicode();
        if (c == u'\r' && i + 1 < aText.size() && aText.at(i + 1) == u'\n') continue;
        // Characters above 0xFFFF take two UTF-16 units: 0xD83D 0xDE00 is passed on once as
        // 0x1F600, and the extra step of i skips the second unit. An unpaired half is passed on as
        // it is.
        if (QChar::isHighSurrogate(c) && i + 1 < aText.size() && QChar::isLowSurrogate(aText.at(i + 1).unicode())) {
            AddChar(static_cast<int32_t>(QChar::surrogateToUcs4(c, aText.at(i + 1).unicode())), nullptr, aLayer);
            ++i;
            continue;
        }
        AddChar(c, nullptr, aLayer);
    }
}

// aCodePoint goes in and out: for a symbol font a code below 0xF000 is converted first, and stays
// converted even when the font then has no glyph for it. Callers that still need the typed
// character pass a copy, as AddChar does. Codes of 0 or less find no glyph.
TGlyphContainer* TPreviewText::GlyphOfChar(int32_t& aCodePoint) const
{
    TFontContainer& font = *fRun.Font();
    if (font.IsSymbol() && aCodePoint < 0xF000) {
        const int32_t code = UnicodeToSymbolCode(aCodePoint);
        if (code < 0) return nullptr;
        aCodePoint = code;
    }
    TGlyphContainer* glyph = nullptr;
    if (aCodePoint <= 0 || !font.GlyphByCodepoint(aCodePoint, glyph)) return nullptr;
    return glyph;
}

TGlyphPositioning* TPreviewText::AddChar(int32_t aCodePoint, TSmartChar* aSmartChar, TBaseLayer* aLayer)
{
    if (aCodePoint == 9) aCodePoint = 32;
    // Tested before the glyph lookup, so a line feed is a placeholder even in a font that maps
    // code 10, and it is not listed as missing.
    if (aCodePoint == 10) return AddPlaceholder(aSmartChar, 10, aLayer);
    int32_t code = aCodePoint;
    if (TGlyphContainer* glyph = GlyphOfChar(code)) return AddGlyph(glyph, aSmartChar, code, true, aLayer);
    fRun.AddMissingChar(aCodePoint);
    return AddPlaceholder(aSmartChar, aCodePoint, aLayer);
}

TGlyphPositioning* TPreviewText::AddGlyph(TGlyphContainer* aGlyph, TBaseLayer* aLayer)
{
    return AddGlyph(aGlyph, nullptr, aGlyph && aGlyph->MapCount() > 0 ? aGlyph->CodePointList().Items(0) : -1, true,
                    aLayer);
}

TGlyphPositioning* TPreviewText::AddGlyph(TGlyphContainer* aGlyph, TSmartChar* aSmartChar, int32_t aCodePoint,
                                          bool aAllowSubstitution, TBaseLayer* aLayer)
{
    // Script and direction follow from the code point, not from the glyph, so one glyph can fall
    // into different segments under different codes.
    const uint8_t bidi = PreviewBidiClass(aCodePoint);
    const TTag script = PreviewScript(aCodePoint);
    TScriptSegment* segment = fRun.Count() > 0 ? fRun.Items(fRun.Count() - 1) : nullptr;
    TSegmentJoin join = TSegmentJoin::sjNewSegment;
    if (segment) {
        const TPreviewSegmentState state{segment->Layer() == aLayer, segment->fFeatureTagsOnly, segment->Script(),
                                         segment->BidiClass(), segment->EndsWithNewLine()};
        join = SegmentTakesGlyph(state, script, bidi);
    }
    if (join == TSegmentJoin::sjJoinAndAdopt) segment->UpdateScriptAndDirection(script, bidi);
    if (join == TSegmentJoin::sjNewSegment) {
        TScriptSegment* previous = segment;
        // Two blanks at the end of a right-to-left segment, followed by a Latin letter, leave that
        // segment and stand before the letter in the new one. The loop below stops at the first
        // record that is not a blank, a line break (code 10) included, and can leave previous
        // empty.
        segment = fRun.AddSegment(script, bidi, aLayer);
        // Blanks before a left-to-right run travel with it (the last one first).
        if (bidi == bcLeftToRight && previous)
            while (previous->Count() > 0 && previous->Items(previous->Count() - 1)->fOriginalCodepoint == 32)
                segment->AddGlyphPositioning(previous->Extract(previous->Count() - 1));
    }
    auto record = std::make_unique<TGlyphPositioning>(segment, aGlyph, aLayer, aSmartChar, aCodePoint);
    record->IncludeGSUB = aAllowSubstitution;
    record->fBidiClass = bidi;
    // The address is taken before the move hands ownership to the segment; record is empty
    // afterwards.
    TGlyphPositioning* result = record.get();
    segment->AddGlyphPositioning(std::move(record));
    return result;
}

TGlyphPositioning* TPreviewText::AddPlaceholder(TSmartChar* aSmartChar, int32_t aCodePoint, TBaseLayer* aLayer)
{
    TFontContainer& font = *fRun.Font();
    if (font.GlyphCount() == 0) return nullptr;
    return AddGlyph(font.Items(0), aSmartChar, aCodePoint, false, aLayer);
}

void TPreviewText::AddFeatureSettings(const QString& aSettings)
{
    // Read before AddSegment makes the new segment the last one. Settings have no characters to
    // derive script and direction from, so they take those of the segment before, or Latin
    // left-to-right in an empty run.
    const TScriptSegment* last = fRun.Count() > 0 ? fRun.Items(fRun.Count() - 1) : nullptr;
    TScriptSegment* segment = fRun.AddSegment(last ? last->Script() : kLatn, last ? last->BidiClass() : uint8_t(bcLeftToRight),
                                              fRun.Font()->LayerInstance().Layer());
    segment->fFeatureTagsOnly = true;
    TOpenTypeFeatureTagRecList include, exclude;
    ParseFeatureSettings(aSettings, segment->fClearCurrentFeatureTags, include, exclude);
    for (int32_t i = 0; i < include.Count(); ++i) segment->fFeatureTagsInclude.push_back(include.Items(i));
    for (int32_t i = 0; i < exclude.Count(); ++i) segment->fFeatureTagsExclude.push_back(exclude.Items(i));
}

TGlyphPositioning* TPreviewText::AddSmartText(const TSmartText& aText, TBaseLayer* aLayer)
{
    const TSmartChar* cursorChar = aText.CurrentChar();
    // A placeholder item shows what the cursor stands on: with the cursor on A, the items A,
    // placeholder, B give A, A, B. When the cursor itself is on a placeholder there is nothing to
    // copy, and glyph 0 is shown.
    const bool cursorOnCharacter = cursorChar && cursorChar->CharType() != ctPlaceholder;
    // One item shown for aPreview; nullptr when it added nothing.
    auto addItem = [&](const TSmartChar& aItem, TSmartChar* aPreview, bool aAllowSubstitution) -> TGlyphPositioning* {
        switch (aItem.CharType()) {
        case ctChar: {
            int32_t code = aItem.CodePoint();
            if (TGlyphContainer* glyph = GlyphOfChar(code))
                return AddGlyph(glyph, aPreview, aItem.CodePoint(), aAllowSubstitution, aLayer);
            // Nothing is added here; the fallback in the loop below supplies glyph 0 with code -1,
            // whereas AddChar would record the character's code.
            fRun.AddMissingChar(aItem.CodePoint());
            return nullptr;
        }
        case ctGlyph: {
            TGlyphContainer* glyph = nullptr;
            if (!GlyphFromDefinition(*fRun.Font(), aItem.GlyphName(), glyph) || !glyph) return nullptr;
            return AddGlyph(glyph, aPreview, glyph->PreferredCodePoint(), aAllowSubstitution, aLayer);
        }
        case ctNewline: return AddChar(10, aPreview, aLayer);
        default: return nullptr;
        }
    };
    TGlyphPositioning* current = nullptr;
    for (int32_t i = 0; i < aText.Count(); ++i) {
        TSmartChar* item = aText.Items(i);
        const bool isCurrent = i == aText.Current();
        TGlyphPositioning* record = nullptr;
        if (item->CharType() == ctPlaceholder) {
            if (!isCurrent && cursorOnCharacter) record = addItem(*cursorChar, item, true);
        } else {
            record = addItem(*item, item, !isCurrent);
        }
        if (!record) record = AddPlaceholder(item, -1, aLayer);
        // record is still nullptr here only for a font without glyphs, since the fallback above
        // covers the other failures.
        if (isCurrent && record) {
            record->fIsCurrent = true;
            current = record;
        }
    }
    return current;
}

} // namespace vellumite
