/*
 * Translates between code points and glyph names with the global lists, and reads code points out
 * of names of the "uni" and "u" forms. A list that has not been created counts as one without
 * entries, so the look-ups then give an empty name or -1. GlyphNameToCodepoints does the main
 * work, and GlyphNameToCodepoint narrows its result to a single value.
 */
#include "fontdata/glyph_names_of_code_points.h"

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "platform/strutils.h"

namespace vellumite {

QString AdobeGlyphListName(int32_t cp)
{
    return GlobalAdobeGlyphList ? GlobalAdobeGlyphList->GetGlyphName(cp) : QString();
}

int32_t AdobeGlyphListCodepoint(const QString& Name)
{
    return GlobalAdobeGlyphList ? GlobalAdobeGlyphList->GetUnicodeValueBasic(Name) : -1;
}

QString LegacyToNewGlyphName(const QString& Name)
{
    return GlobalLegacyGlyphNames ? GlobalLegacyGlyphNames->GetNewGlyphName(Name) : QString();
}

QString DefaultGlyphName(int32_t cp)
{
    if (cp == 0)
        return QStringLiteral(".null");
    if (cp == 9 || cp == 10 || cp == 13)
        return QStringLiteral("nonmarkingreturn");
    return GlobalNewGlyphNames ? GlobalNewGlyphNames->GetGlyphName(cp) : QString();
}

QString GlyphNameForCodepoint(int32_t cp, const QString& Fallback)
{
    // Without the list even code point 0 gives Fallback, whereas DefaultGlyphName still answers
    // ".null".
    if (!GlobalNewGlyphNames)
        return Fallback;
    if (cp == 0)
        return QStringLiteral(".null");
    if (cp == 9 || cp == 10 || cp == 13)
        return QStringLiteral("nonmarkingreturn");
    if (!Fallback.isEmpty()) {
        const QString name = GlobalNewGlyphNames->GetGlyphName(cp);
        return name.isEmpty() ? Fallback : name;
    }
    return GlobalNewGlyphNames->GetGlyphNameEx(cp);
}

bool GlyphNameToCodepoints(const QString& Name, TIntegerList& List)
{
    List.Clear();
    const QString name = Trim(Name);
    // The lists are asked before the spelling is examined, so a listed name that merely begins
    // with "u" or "uni" is not taken for hexadecimal digits.
    int32_t cp = AdobeGlyphListCodepoint(name);
    if (IsValidCodepoint(cp)) {
        List.Add(cp);
        return true;
    }
    if (GlobalNewGlyphNames) {
        cp = GlobalNewGlyphNames->GetUnicodeValueBasic(name);
        if (IsValidCodepoint(cp)) {
            List.Add(cp);
            return true;
        }
    }
    if (name.startsWith(QLatin1String("uni"))) {
        const QString rest = name.mid(3);
        // Digits come in groups of four, one per code point: uni00410301 gives 0x41 and 0x301.
        // When a later group is bad, List keeps the earlier ones, so callers must go by the
        // result.
        if (rest.isEmpty() || rest.size() % 4 != 0)
            return false;
        for (qsizetype i = 0; i < rest.size(); i += 4) {
            cp = HexToIntDef(rest.mid(i, 4), -1);
            if (!IsValidCodepoint(cp))
                return false;
            List.Add(cp);
        }
        return List.Count() > 0;
    }
    // The length allows "u" with four to six digits. Names that begin with "uni" have already
    // returned above.
    if (name.startsWith(QLatin1Char('u')) && name.size() >= 5 && name.size() <= 7) {
        cp = HexToIntDef(name.mid(1), -1);
        if (IsValidCodepoint(cp)) {
            List.Add(cp);
            return true;
        }
        return false;
    }
    return false;
}

int32_t GlyphNameToCodepoint(const QString& Name)
{
    TIntegerList list;
    // A name that stands for a sequence, such as uni00410301, has no single code point and gives
    // -1.
    if (GlyphNameToCodepoints(Name, list) && list.Count() == 1)
        return list[0];
    return -1;
}

} // namespace vellumite
