// What a glyph derives from its code points, its name and its components: the
// OpenType glyph class and ligature component count, marks, its script, the
// production name written into exported fonts, the composite formula, and the SVG
// document of its colour layers.
#include "font/glyph_classification.h"

#include <QStringList>

#include "font/color_glyphs.h"
#include "font/glyph_container.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/opentype_script_tags.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "glyph/glyph_anchor_store.h"
#include "glyph/outline_elements.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// Composites are acyclic in a sound font; a damaged one stops here.
constexpr int kMaxNameDepth = 32;

// Covers the private use area of the basic plane only; U+F0000 does not count and can still get a
// name such as uF0000.
bool IsPrivateUse(int32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Returns false for a negative code point or while the names table is absent; aCategory may then
// be unset, so test the result before reading it.
bool GeneralCategoryOf(int32_t aCodepoint, TGeneralCategory& aCategory)
{
    if (aCodepoint < 0 || !GlobalUnicodeNames) return false;
    return GlobalUnicodeNames->GeneralCategoryOf(aCodepoint, aCategory);
}

// SCRIPT_NONE also stands for a glyph without a code point or an absent script table, and callers
// go on to other sources when they get it.
TTag ScriptOf(int32_t aCodepoint)
{
    if (aCodepoint < 0 || !GlobalUnicodeScripts) return SCRIPT_NONE;
    return GlobalUnicodeScripts->GetScript(aCodepoint);
}

// At least four upper-case hex digits of the value's 32-bit pattern.
QString Hex4(int32_t c) { return IntToHex(static_cast<uint32_t>(c), 4); }

// The glyphs of the main outline's components, in component order.
std::vector<TGlyphContainer*> ComponentGlyphs(const TGlyphContainer& aGlyph)
{
    std::vector<TGlyphContainer*> glyphs;
    TOutlineBase* main = aGlyph.MainOutline();
    if (!main) return glyphs;
    TOutlineComponents& components = main->Elements().OutlineComponents();
    // A component whose glyph is missing or of another type stays in the result as a null pointer,
    // which keeps indexes equal to component positions. Callers must test each entry.
    for (int32_t i = 0; i < components.Count(); ++i)
        glyphs.push_back(dynamic_cast<TGlyphContainer*>(components[i]->fGlyph));
    return glyphs;
}

// Returns null without a font, for an empty name, or when the glyph found is of another type.
TGlyphContainer* GlyphNamed(const TGlyphContainer& aGlyph, const QString& aName)
{
    TCustomMetricsFont* font = aGlyph.FontContainer();
    if (!font || aName.isEmpty()) return nullptr;
    return dynamic_cast<TGlyphContainer*>(font->GlyphByName(aName));
}

// Declared ahead because the two functions call each other: a composite's name needs the names of
// its unmapped components.
QString ReleaseNameOf(const TGlyphContainer& aGlyph, int aDepth);

// Builds two candidates side by side. Components U+0041 and U+0301 give u0041_u0301 and
// uni00410301; both have 11 characters and the tie goes to the uni form. That form needs at least
// two components, each with a usable code point up to U+FFFF, since its digits are read in groups
// of four.
QString CompositeReleaseName(const TGlyphContainer& aGlyph, int aDepth)
{
    const std::vector<TGlyphContainer*> members = ComponentGlyphs(aGlyph);
    if (members.empty()) return QString();
    QStringList joined;
    QString uni = QStringLiteral("uni");
    bool uniHolds = members.size() > 1;
    for (TGlyphContainer* g : members) {
        const int32_t c = g ? g->PreferredCodePoint() : -1;
        if (IsValidCodePoint(c) && !IsPrivateUse(c)) {
            joined << QStringLiteral("u") + Hex4(c);
            if (c <= 0xFFFF)
                uni += Hex4(c);
            else
                uniHolds = false;
        } else {
            // A component with no usable code point contributes its own release name, less the
            // suffix. The depth grows here, which is what ends the recursion if components form a
            // cycle.
            const QString name = g ? ReleaseNameOf(*g, aDepth + 1) : QString();
            joined << TComplexGlyphName(name).GlyphNameWithoutSuffix();
            uniHolds = false;
        }
    }
    const QString j = joined.join(QLatin1Char('_'));
    QString result = uniHolds && uni.size() <= j.size() ? uni : j;
    // A lone component U+0041 gives u0041.alt, so the composite does not end up with the bare name
    // formed from its component's code point.
    if (members.size() == 1) result += QStringLiteral(".alt");
    return result;
}

// The name of an unmapped glyph built from the code points of its ligature parts.
QString LigatureReleaseName(const TGlyphContainer& aGlyph)
{
    const TComplexGlyphName name(aGlyph.Name());
    QString r;
    bool allValid = true;
    bool inRun = false;
    const auto append = [&r](const QString& aPart) {
        if (!r.isEmpty()) r += QLatin1Char('_');
        r += aPart;
    };
    // Parts with short listed names stand alone, while neighbouring parts written as four digits
    // share one uni prefix. Parts U+0915, U+0937 and U+0066 give uni09150937_f.
    for (int i = 0; i < name.Ligatures().size(); ++i) {
        const QString withScript = name.LigatureWithoutSuffix(i);
        TGlyphContainer* g = GlyphNamed(aGlyph, withScript);
        // The code point of an existing glyph comes first; failing that, the part's name is looked
        // up as it stands with its script, and last the bare part.
        int32_t c = g ? g->PreferredCodePoint() : -1;
        if (!IsValidCodePoint(c)) c = GlyphNameToCodepoint(withScript);
        if (!IsValidCodePoint(c)) c = GlyphNameToCodepoint(name.Ligatures()[i]);
        // One part without a usable code point voids the whole name, because a name made from the
        // remaining parts would describe a different ligature.
        if (!IsValidCodePoint(c) || IsPrivateUse(c)) {
            allValid = false;
            continue;
        }
        const QString listed = AdobeGlyphListName(c);
        // A longer listed name gives way to digits: eacute has six characters, so U+00E9 is
        // written as uni00E9.
        if (!listed.isEmpty() && listed.size() <= 5) {
            append(listed);
            inRun = false;
        } else if (c > 0xFFFF) {
            append(QStringLiteral("u") + Hex4(c));
            inRun = false;
        } else {
            if (!inRun) {
                append(QStringLiteral("uni"));
                inRun = true;
            }
            r += Hex4(c);
        }
    }
    if (!allValid || r.isEmpty()) return QString();
    const QString suffixes = name.GetSuffixes();
    return suffixes.isEmpty() ? r : r + QLatin1Char('.') + suffixes;
}

// Tries the code point or the ligature parts first, then the components, and last a cleaned form
// of the glyph's own name. An empty string from one step means that the next one has to answer; a
// mapped private use glyph therefore goes on to its components.
QString ReleaseNameOf(const TGlyphContainer& aGlyph, int aDepth)
{
    QString result;
    if (aGlyph.IsMapped())
        result = CodePointReleaseName(aGlyph.PreferredCodePoint());
    else
        result = LigatureReleaseName(aGlyph);
    if (result.isEmpty() && aDepth < kMaxNameDepth) {
        const QString composite = CompositeReleaseName(aGlyph, aDepth);
        // The composite name replaces a glyph's own name only when it is shorter. An empty
        // composite passes this test as well, and the line below then falls back to the own name.
        if (aGlyph.Name().isEmpty() || composite.size() < aGlyph.Name().size()) result = composite;
    }
    if (result.isEmpty()) result = MakeValidGlyphName(aGlyph.Name());
    return result;
}

// The colour of one layer as an SVG attribute named aName.
QString ColorAttribute(const TGlyphContainer& aGlyph, const QString& aName, int32_t aEntry, bool aIncludeCPAL,
                       int32_t aPaletteIndex)
{
    // The text colour is answered before the checks below, so a layer using it needs neither a
    // font nor a valid palette.
    if (aEntry == kForegroundPaletteEntry) return Format(QStringLiteral("%s=\"currentColor\""), {aName});
    TCustomMetricsFont* font = aGlyph.FontContainer();
    if (!font || !font->ValidPaletteIndex(aPaletteIndex))
        throw EArgumentOutOfRangeException(Format(QStringLiteral("Argument out of range (%d)"), {aPaletteIndex}));
    if (!font->ValidPaletteId(aEntry))
        throw EArgumentOutOfRangeException(Format(QStringLiteral("Argument out of range (%d)"), {aEntry}));
    // The colour is packed as alpha, red, green, blue from the highest byte down.
    const TAlphaColor color = font->PaletteColor(aPaletteIndex, aEntry);
    const uint32_t a = (color >> 24) & 0xFF, red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF,
                   blue = color & 0xFF;
    // With aIncludeCPAL the palette colour is only the fallback of a CSS variable. Entry 2 with
    // colour FF102030 gives fill="var(--color2, #102030)", or fill="#102030" without it.
    QString s = aIncludeCPAL
                    ? Format(QStringLiteral("%s=\"var(--color%d, #%.2x%.2x%.2x)\""), {aName, aEntry, red, green, blue})
                    : Format(QStringLiteral("%s=\"#%.2x%.2x%.2x\""), {aName, red, green, blue});
    // The hex colour has no alpha digits, so transparency needs its own attribute: alpha 128 adds
    // fill-opacity="0.50196078".
    if (a != 255) s += Format(QStringLiteral(" %s-opacity=\"%.8f\""), {aName, static_cast<double>(a) / 255.0});
    return s;
}

} // namespace

// Surrogates, U+D800 to U+DFFF, are excluded because they are halves of UTF-16 pairs and not
// characters.
bool IsValidCodePoint(int32_t aCodepoint)
{
    return aCodepoint >= 0 && aCodepoint <= 0x10FFFF && !(aCodepoint >= 0xD800 && aCodepoint <= 0xDFFF);
}

// Only nonspacing marks and letters give a class; digits, punctuation and symbols stay unassigned,
// which lets callers look at names or anchors instead.
TGlyphOpenTypeType OTTypeOfCodePoint(int32_t aCodepoint)
{
    TGeneralCategory category;
    if (!GeneralCategoryOf(aCodepoint, category)) return gotUnassigned;
    switch (category) {
    case gcNonspacingMark: return gotMark;
    case gcUppercaseLetter:
    case gcLowercaseLetter:
    case gcTitlecaseLetter:
    case gcModifierLetter:
    case gcOtherLetter: return gotBase;
    default: return gotUnassigned;
    }
}

// U+0041 becomes A from the glyph list; an unlisted U+1F600 becomes u1F600. Surrogates, private
// use and out-of-range values give an empty string, which ReleaseNameOf takes as a sign to try the
// components.
QString CodePointReleaseName(int32_t aCodepoint)
{
    if (aCodepoint < 0 || (aCodepoint > 0xD7FF && aCodepoint < 0xE000) || aCodepoint > 0x10FFFF ||
        IsPrivateUse(aCodepoint))
        return QString();
    const QString listed = AdobeGlyphListName(aCodepoint);
    if (!listed.isEmpty()) return listed;
    if (aCodepoint <= 0xFFFF) return QStringLiteral("uni") + Hex4(aCodepoint);
    return QStringLiteral("u") + Hex4(aCodepoint);
}

// --- the glyph's class ------------------------------------------------------

TGlyphOpenTypeType TGlyphContainer::OTTypeUsed() const { return fOTType == gotAuto ? fOTTypeCalc : fOTType; }

// Never returns less than 1. A count set by hand applies only to a class set by hand, and the
// calculated count only while the class is automatic and calculated as ligature.
int32_t TGlyphContainer::LigaCompCountUsed() const
{
    if (fOTType == gotLigature) return fLigaCompCount > 0 ? fLigaCompCount : 1;
    if (fOTType == gotAuto && fOTTypeCalc == gotLigature && fLigaCompCountCalc > 0) return fLigaCompCountCalc;
    return 1;
}

// The calculated count is reset even when the class is kept. A glyph named a.alt whose code point
// gives no class copies the calculated class that its base holds at that moment, so the base has
// to be initialised first.
void TGlyphContainer::InitOTTypeCalc(bool aRecalcOTType)
{
    fLigaCompCountCalc = 0;
    if (!aRecalcOTType) return;
    TGlyphOpenTypeType c = OTTypeOfCodePoint(FirstCodePoint());
    // Only a name with a dot has a suffix: the others are not taken apart.
    if (QString base; c == gotUnassigned && fName.contains(u'.') && SuffixedGlyphNameBase(fName, base))
        if (TGlyphContainer* glyph = GlyphNamed(base)) c = glyph->fOTTypeCalc;
    // Mark anchors decide only for an unmapped glyph; a mapped digit that carries them stays
    // unassigned.
    if (c != gotUnassigned)
        fOTTypeCalc = c;
    else if (!IsMapped() && GlyphHasMarkAnchors(fFontContainer ? fFontContainer->GlyphAnchors() : nullptr, this))
        fOTTypeCalc = gotMark;
    else
        fOTTypeCalc = gotUnassigned;
}

TGlyphOpenTypeType TGlyphContainer::OTTypeComplex() const
{
    // Only these three explicit classes are final; an explicit unassigned is worked out below just
    // like automatic.
    if (fOTType == gotBase || fOTType == gotLigature || fOTType == gotMark) return fOTType;
    TGlyphOpenTypeType c = OTTypeOfCodePoint(FirstCodePoint());
    if (c != gotUnassigned) return c;
    const TComplexGlyphName name(fName);
    if (name.Ligatures().size() <= 1) return c;
    // A ligature's parts are single names, so this goes one level deep.
    if (TGlyphContainer* g = GlyphNamed(name.LigatureWithSuffix(0)); g && g != this) c = g->OTTypeComplex();
    // This lookup comes last, so its answer replaces the one from the name with its suffix.
    // Comparing with this keeps a glyph from asking itself without end.
    if (TGlyphContainer* g = GlyphNamed(name.LigatureWithoutSuffix(0)); g && g != this) c = g->OTTypeComplex();
    return c;
}

// Classifies a composite by its base components. Three plain bases give base, then ligature with
// 2, then 3; a base followed by a mark stays base. A glyph without components keeps its settings.
void TGlyphContainer::SetOTType2BasedOnCompositeMembers()
{
    const std::vector<TGlyphContainer*> members = ComponentGlyphs(*this);
    if (members.empty()) return;
    SetOTType(gotAuto);
    SetLigaCompCount(0);
    for (size_t i = 0; i < members.size(); ++i) {
        TGlyphContainer* g = members[i];
        if (!g || g == this || g->OTTypeComplex() != gotBase) continue;
        // Only a base in first position starts the chain. If the first component is a mark or is
        // missing, the later branches find neither base nor ligature, and the class stays
        // automatic with count 0.
        if (i == 0) {
            SetOTType(gotBase);
        } else if (fOTType == gotBase) {
            SetOTType(gotLigature);
            SetLigaCompCount(2);
        } else if (fOTType == gotLigature) {
            // A component that itself counts as several adds all of them; anything below 2 adds
            // one.
            const int32_t used = g->LigaCompCountUsed();
            SetLigaCompCount(fLigaCompCount + (used < 2 ? 1 : used));
        }
    }
}

bool TGlyphContainer::IsMark() const
{
    const int32_t c = FirstCodePoint();
    TGeneralCategory category;
    return c > 0 && GeneralCategoryOf(c, category) && category == gcNonspacingMark;
}

bool TGlyphContainer::IsMarkEx() const { return OTTypeUsed() == gotMark || IsMark(); }

// Modifier symbols, such as the spacing circumflex U+005E, count here although they get no mark
// class from their code point.
bool TGlyphContainer::IsMarkOrModifer() const
{
    if (OTTypeUsed() == gotMark) return true;
    TGeneralCategory category;
    return GeneralCategoryOf(PreferredCodePoint(), category) &&
           (category == gcNonspacingMark || category == gcModifierSymbol);
}

// The widest of the mark tests: anchors count here for mapped glyphs too, unlike in
// InitOTTypeCalc.
bool TGlyphContainer::GlyphIsMark(const TGlyphContainer& aGlyph)
{
    if (aGlyph.OTTypeUsed() == gotMark) return true;
    const TCustomMetricsFont* font = aGlyph.FontContainer();
    if (GlyphHasMarkAnchors(font ? font->GlyphAnchors() : nullptr, &aGlyph)) return true;
    return aGlyph.IsMarkOrModifer();
}

// --- script -------------------------------------------------------------------

TTag TGlyphContainer::GetScriptEnum()
{
    // A computed script is never SCRIPT_NONE, so that value also means "not yet".
    if (!fCodepoints.Changed() && !fNameChanged && !(fScriptEnum == SCRIPT_NONE)) return fScriptEnum;
    // Both change flags are cleared so that the next call can answer from fScriptEnum until the
    // name or the code points change again.
    fCodepoints.ResetChanges();
    fNameChanged = false;
    TTag s = ScriptOf(PreferredCodePoint());
    // Without a script from its own code point, the glyph takes one combined from its ligature
    // parts; a part with no glyph in the font enters as SCRIPT_UNTAGGED.
    if (s == SCRIPT_NONE) {
        const TComplexGlyphName name(fName);
        for (int i = 0; i < name.Ligatures().size(); ++i) {
            TGlyphContainer* g = GlyphNamed(name.LigatureWithoutSuffix(i));
            s = CombineScripts(s, g ? ScriptOf(g->PreferredCodePoint()) : SCRIPT_UNTAGGED);
        }
    }
    // Storing SCRIPT_NONE would make each call compute the script again.
    if (s == SCRIPT_NONE) s = SCRIPT_UNTAGGED;
    fScriptEnum = s;
    return s;
}

bool TGlyphContainer::UsedWithScript(const TTag& aScript) const
{
    const int32_t p = PreferredCodePoint();
    if (p < 0) return false;
    if (ScriptOf(p) == aScript) return true;
    // These two blocks hold combining diacritics that Latin, Cyrillic and Greek share, so their
    // own script value does not settle the matter.
    if ((aScript == TTag("latn") || aScript == TTag("cyrl") || aScript == TTag("grek")) &&
        ((p >= 0x0300 && p <= 0x036F) || (p >= 0x1AB0 && p <= 0x1AFF)))
        return true;
    struct Block { TTag script; int32_t first, last; };
    // Accepts characters by block when their script value differs from the one asked for: U+060C,
    // a comma, passes for arab whatever ScriptOf reports.
    static const Block blocks[] = {
        {TTag("cyrl"), 0x0400, 0x052F}, {TTag("hebr"), 0x0590, 0x05FF}, {TTag("arab"), 0x0600, 0x06FF},
        {TTag("syrc"), 0x0700, 0x074F}, {TTag("thaa"), 0x0780, 0x07BF}, {TTag("nko "), 0x07C0, 0x07FF},
        {TTag("samr"), 0x0800, 0x083F},
    };
    for (const Block& b : blocks)
        if (b.script == aScript && p >= b.first && p <= b.last) return true;
    return false;
}

// --- names ----------------------------------------------------------------------

QString TGlyphContainer::ReleaseName() const { return ReleaseNameOf(*this, 0); }

// A missing component leaves an empty place, so the number of plus signs still shows the component
// count: A, missing, C gives A++C.
QString TGlyphContainer::ToFormula() const
{
    QStringList names;
    for (TGlyphContainer* g : ComponentGlyphs(*this)) names << (g ? g->Name() : QString());
    return names.join(QLatin1Char('+'));
}

// --- colour -----------------------------------------------------------------------

void TGlyphContainer::ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine, int32_t aStrokeWidth,
                                       int32_t aColorPaletteIndex)
{
    // The old document is cleared first, so a glyph that has lost its layers does not keep a stale
    // picture; no stream is made just to be cleared.
    if (TMemoryStream* svg = SVGIfMade()) svg->Clear();
    if (ColorGlyphCount() > 0) {
        QStringList lines;
        // Font outlines have y pointing up and SVG has it pointing down, hence the flip around all
        // layers.
        lines << QStringLiteral("<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">"
                                "<g transform=\"scale(1,-1)\">");
        const QString name = aSingleLine ? QStringLiteral("stroke") : QStringLiteral("fill");
        for (int32_t i = 0; i < ColorGlyphCount(); ++i) {
            const TColorGlyph* layer = ColorLayers()->Items(i);
            // Raises for an invalid palette or entry, even if the layer has no outline. The lines
            // are written only after the loop, so a failure leaves the document empty and not half
            // written.
            const QString color =
                ColorAttribute(*this, name, layer->PaletteEntryIndex(), aIncludeCPAL, aColorPaletteIndex);
            // In single-line mode the path is drawn as a pen stroke, and fill="none" is needed
            // because SVG fills paths in black by default.
            const QString attributes =
                aSingleLine ? QStringLiteral("fill=\"none\" ") + color +
                                  Format(QStringLiteral(" stroke-width=\"%d\" stroke-linecap=\"round\" "
                                                        "stroke-linejoin=\"round\""),
                                         {aStrokeWidth})
                            : color;
            TOutlineBase* outline = layer->Glyph() ? layer->Glyph()->MainOutline() : nullptr;
            if (outline) lines << outline->ToPath(aSingleLine, attributes);
        }
        lines << QStringLiteral("</g></svg>");
        for (const QString& line : lines) {
            const QByteArray bytes = line.toUtf8() + "\r\n";
            ColorSVGDocumentStream().WriteBuffer(bytes);
        }
    }
    // Reached without layers too, since clearing the old document is itself a change.
    ColorChanged();
}

} // namespace vellumite
