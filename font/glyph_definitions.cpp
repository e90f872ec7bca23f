/*
 * Turns glyph texts and definition lines into glyphs, and counts the definition lines that fail a
 * check. When no glyph bears a text as its name, lookup falls back on the code point the text can
 * be read as, and the components of a definition are resolved the same way. Building parses the
 * line, inserts or fetches the glyph, then hands it over for its outline, class and width.
 * Checking works on text alone and asks a callback about names, so it needs a font only where the
 * callback is bound to one.
 */
#include "font/glyph_definitions.h"

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/font_data_types.h"
#include "fontdata/glyph_name_ranges.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "platform/strtoint.h"
#include "platform/strutils.h"

namespace vellumite {

int32_t GlyphTextCodepoint(const QString& aText)
{
    const QString t = Trim(aText);
    int32_t c = GlyphNameToCodepoint(t);
    if (c >= 0)
        return c;
    c = AdobeGlyphListCodepoint(t);
    if (c >= 0)
        return c;
    if (TryStrToInt(t, c) && c >= 0)
        return c;
    // Seven characters are the prefix plus four digits: "uni0041" gives 0x41, which is 65. Text
    // that is not hexadecimal yields the default -1 and falls through to the next form.
    if (t.startsWith(QLatin1String("uni")) && t.size() == 7) {
        c = HexToIntDef(t.mid(3), -1);
        if (c >= 0)
            return c;
    }
    // One letter plus four to six digits, so "u1F600" gives 0x1F600. A seven-character text
    // starting with "uni" can get here too, but its rest, "ni...", is not hexadecimal and ends in
    // -1.
    if (t.startsWith(QLatin1Char('u')) && t.size() >= 5 && t.size() <= 7) {
        c = HexToIntDef(t.mid(1), -1);
        if (c >= 0)
            return c;
    }
    return -1;
}

bool GlyphFromDefinition(const TCustomFontContainer& aFont, const QString& aText, TGlyphContainer*& aGlyph)
{
    aGlyph = nullptr;
    const QString t = Trim(aText);
    if (t.isEmpty())
        return false;
    // The cast also gives nullptr for a glyph of another container class, in which case the code
    // point is still tried.
    aGlyph = dynamic_cast<TGlyphContainer*>(aFont.GlyphByName(t));
    if (aGlyph)
        return true;
    const int32_t c = GlyphTextCodepoint(t);
    TCustomGlyphContainer* mapped = nullptr;
    // The validity check keeps -1 and surrogates such as 0xD800, both possible results of
    // GlyphTextCodepoint, away from the mapping lookup.
    if (IsValidCodepoint(c) && aFont.GlyphByCodepoint(c, mapped))
        aGlyph = dynamic_cast<TGlyphContainer*>(mapped);
    return aGlyph != nullptr;
}

void BuildGlyphFromDefinition(TGlyphContainer& aGlyph, const TLigatureDefinition& aDefinition, int32_t aUnitsPerEm)
{
    if (TGlyphLayerMaster* layer = aGlyph.Layers().DefaultMaster()) {
        TOutlineBase* outline = layer->Outline();
        // Clearing comes before the font is asked for, so a glyph that belongs to no font ends up
        // without components.
        outline->Elements().ClearComponents();
        if (const TCustomFontContainer* font = aGlyph.FontContainer()) {
            for (const QString& text : aDefinition.Components()) {
                TGlyphContainer* member = nullptr;
                if (GlyphFromDefinition(*font, text, member))
                    outline->AddGlyphMember(member);
            }
        }
        aGlyph.SetOTType2BasedOnCompositeMembers();
        aGlyph.DoPositionGlyphMembers();
    }
    TOutlineBase* main = aGlyph.MainOutline();
    if (!main)
        return;
    const TGlyphType type = main->Elements().GlyphType();
    // A glyph that has components stops here and keeps the class and metrics it got from them; the
    // rest is for glyphs without any.
    if (type == gtComposite || type == gtHybrid)
        return;
    aGlyph.InitOTTypeCalc(true);
    const TGlyphOpenTypeType used = aGlyph.OTTypeUsed();
    // Only these two classes get the default width; a glyph classed as anything else, such as a
    // mark, keeps the advance width it has.
    if (used == gotBase || used == gotLigature)
        if (TOutlineMetrics* metrics = aGlyph.DefaultMetrics())
            metrics->InitAW(DefinitionAdvanceWidth(aUnitsPerEm));
}

void DoAddGlyphByDefinition(TFontContainer& aFont, const QString& aDefinition, int32_t aIndex, bool aNew)
{
    const TLigatureDefinition definition(aDefinition);
    TGlyphContainer* glyph = nullptr;
    if (aNew) {
        glyph = aFont.InsertGlyph(aIndex);
        glyph->SetName(definition.GlyphName());
        glyph->SetAutoAttach(!definition.Components().isEmpty());
        // Without a global name list the code point is -1, which fails the test below, so the
        // glyph keeps the name from the definition and stays unmapped.
        const int32_t c = GlobalNewGlyphNames ? GlobalNewGlyphNames->GetUnicodeValue(glyph->Name()) : -1;
        if (IsValidCodepoint(c) && aFont.GlyphIndexByCodepoint(c) < 0) {
            glyph->SetName(GlyphNameForCodepoint(c, glyph->Name()));
            aFont.AddCharacter(c, aIndex);
        }
    } else {
        glyph = aFont.Items(aIndex);
    }
    BuildGlyphFromDefinition(*glyph, definition, aFont.GlobalMetrics().UnitsPerEm());
}

int32_t CheckGlyphDefinitions(const TCustomFontContainer& aFont, QStringList& aStrings, bool aKeepMissing, bool aRanges)
{
    return CountFailingDefinitions(aStrings, aKeepMissing, aRanges,
                                   [&aFont](const QString& aName) { return aFont.GlyphByName(aName) != nullptr; });
}

bool HasDependancy(const TCustomFontContainer& aFont, int32_t GlyphIndex)
{
    for (int32_t i = 0; i < aFont.GlyphCount(); ++i)
        if (auto* glyph = dynamic_cast<TGlyphContainer*>(aFont.GetGlyph(i)); glyph && glyph->Layers().UsesGlyph(GlyphIndex))
            return true;
    return false;
}

int32_t DefinitionAdvanceWidth(int32_t aUnitsPerEm)
{
    // 1000 units per em give 800; 2048 give 1638.4, rounded to 1638.
    return static_cast<int32_t>(RoundValue(aUnitsPerEm * 0.8));
}

namespace {

bool IsNamelessDefinition(const QString& aEntry)
{
    // One leading quote is skipped, so a quoted "=x" still counts as nameless. Blank text, or a
    // quote alone, is no definition and does not count.
    QString entry = Trim(aEntry);
    if (entry.startsWith(QLatin1Char('"')))
        entry = Trim(entry.mid(1));
    return !entry.isEmpty() && TLigatureDefinition(entry).GlyphName().isEmpty();
}

// Definitions without a glyph name ("=x"). The expansion drops them, so they are
// counted in the text as written: per line, or per entry where entries are separated
// by blanks, commas and line breaks.
int32_t CountNamelessDefinitions(const QStringList& aStrings, bool aRanges)
{
    int32_t count = 0;
    for (const QString& line : aStrings) {
        if (!aRanges) {
            count += IsNamelessDefinition(line) ? 1 : 0;
            continue;
        }
        QString text = line;
        // Separators become blanks in a copy, leaving the caller's lines intact. "A=x,=y" splits
        // into "A=x" and "=y" and adds 1.
        for (QChar& ch : text)
            if (ch.unicode() == 8 || ch.unicode() == 10 || ch.unicode() == 13 || ch == QLatin1Char(','))
                ch = QLatin1Char(' ');
        for (const QString& entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            count += IsNamelessDefinition(entry) ? 1 : 0;
    }
    return count;
}

} // namespace

int32_t CountFailingDefinitions(QStringList& aStrings, bool aKeepMissing, bool aRanges,
                                const std::function<bool(const QString&)>& aNamesGlyph)
{
    // This must run before the parsing below, which drops nameless entries and may lead to
    // aStrings being rewritten.
    int32_t result = CountNamelessDefinitions(aStrings, aRanges);
    QStringList entries;
    if (!ParseGlyphNameRanges(aStrings, entries, aRanges)) {
        const QString compact = JoinGlyphNameRanges(entries);
        // An empty result gives an empty list, not a list holding one empty line.
        aStrings = compact.isEmpty() ? QStringList() : QStringList{compact};
    }
    for (const QString& entry : entries) {
        const TLigatureDefinition definition(entry);
        // Nameless entries are passed over because they are already in the count. With
        // aKeepMissing false a name that is found counts, with true one that is not found.
        if (!definition.GlyphName().isEmpty() && aNamesGlyph(definition.GlyphName()) != aKeepMissing)
            ++result;
    }
    return result;
}

} // namespace vellumite
