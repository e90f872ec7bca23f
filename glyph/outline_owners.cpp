/*
 * Supplies the fallback behaviour of glyph and font containers that do not override it. The glyph
 * answers are derived from other virtual getters, so a class that overrides those getters gets
 * matching results here. The font side behaves as a font with no code point map: lookups find
 * nothing, while attempts to change the map raise EListError.
 */
#include "glyph/outline_owners.h"

#include "fontdata/font_data_types.h"
#include "glyph/layer_stack.h"
#include "platform/format.h"

namespace vellumite {

void TCustomGlyphContainer::CollectMasters(TFontMasterReferenceList& aFontMasters) const {
    const TGlyphLayers* layers = GlyphLayers();
    if (!layers) return;
    for (int32_t i = 0; i < layers->Count(); ++i)
        if (TFontMaster* master = layers->Items(i)->Master()) aFontMasters.AddUnique(master);
}

std::vector<int32_t> TCustomGlyphContainer::CodePoints() const {
    const int32_t codePoint = GetPreferredCodePoint();
    // A negative code point means unmapped, so the list comes back empty instead of holding -1.
    if (codePoint < 0) return {};
    return {codePoint};
}

TGlyphDrawMode TCustomGlyphContainer::ModeNormalized(TGlyphDrawMode aMode) const {
    if (aMode != gdmColorIfAvailable) return aMode;
    if (ColorGlyphCount() > 0) return gdmColorCOLR;
    if (!ColorSVGDocument().isEmpty()) return gdmColorSVG;
    return gdmMonochrome;
}

namespace {
[[noreturn]] void NoCodePointMap()
{
    throw EListError(QStringLiteral("The font keeps no code point map"));
}
} // namespace

void TCustomFontContainer::AddCharacter(int32_t, int32_t) { NoCodePointMap(); }

void TCustomFontContainer::DeleteByGlyph(TCustomGlyphContainer*) { NoCodePointMap(); }

void TCustomFontContainer::DeleteCharactersByCodepoint(const TIntegerList&) { NoCodePointMap(); }

bool TCustomFontContainer::GlyphByCodepoint(int32_t, TCustomGlyphContainer*& aGlyph) const
{
    // Cleared before failing, so a caller that ignores the result is not left with an old pointer.
    aGlyph = nullptr;
    return false;
}

bool TCustomFontContainer::CharacterIsIncomplete(int32_t) const { return false; }

bool TCustomFontContainer::CharacterMissingOutlines(int32_t) const { return false; }

QString TCustomFontContainer::ForceUniqueGlyphName(TCustomGlyphContainer* aGlyph, const QString& aName) const
{
    TCustomGlyphContainer* other = GlyphByName(aName);
    if (!other || other == aGlyph) return aName;
    QString base = aName;
    int32_t number = 0;
    if (!SplitNumberSuffix(aName, base, number) || number <= 0) {
        // The split may have written to both variables before it was turned down, so they are put
        // back: a taken "A" then tries "A.001", "A.002" and so on.
        base = aName;
        number = 0;
    }
    QString candidate;
    do {
        ++number;
        candidate = Format(QStringLiteral("%s.%.3d"), {base, number});
    } while (GlyphByName(candidate));
    return candidate;
}

} // namespace vellumite
