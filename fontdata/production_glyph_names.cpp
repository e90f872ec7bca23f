#include "fontdata/production_glyph_names.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_names.h"
#include "fontdata/opentype_script_tags.h"

namespace vellumite {

namespace {

struct TFixedName {
    int32_t cp;
    const char* name;
};

const TFixedName kSpecialNames[] = {
    {0x002D, "hyphenminus"},
    {0x0294, "glottalstopcaseless"},
    {0xA7AE, "ismallcapitalafrican"},
    {0x1F48D, "diamondring"},
    {0x033D, "xabovecomb"},
    {0x200C, "zwnj"},
    {0x200D, "zwj"},
    {0x1ECA0, "indicsiyaqlakhmark"},
    {0x1F313, "firstquartermoonsymbol"},
    {0x1F317, "lastquartermoonsymbol"},
    {0x1F6BC, "babysymbol"},
    {0x00A0, "nbspace"},
    {0x0307, "dotaccentcomb"},
    {0x0326, "commaaccentcomb"},
    {0x1E9E, "Germandbls"},
    {0x2120, "servicemark"},
    {0x0149, "napostrophe"},
    {0x201F, "quotedblreversed"},
    {0x2122, "trademark"},
    {0x212E, "estimated"},
    {0x2183, "Onehundredreversedromannumeral"},
    {0x00AB, "guillemetleft"},
    {0x00BB, "guillemetright"},
};

const int32_t kStrokeToBar[] = {0x0126, 0x0127, 0x0166, 0x0167, 0x0180, 0x0197, 0x01B5, 0x01B6, 0x01BB, 0x01E4,
                                0x01E5, 0x0243, 0x0248, 0x0249, 0x024C, 0x024D, 0x024E, 0x024F, 0x025F, 0x0268,
                                0x1D7C, 0x1D7D, 0x1D7F, 0x2C63, 0xA740, 0xA741, 0xA764, 0xA765, 0xA798, 0xA799};

const int32_t kStrokeToSlash[] = {0x00D8, 0x00F8, 0x0141, 0x0142, 0x01FE, 0x01FF, 0x023A,
                                  0x023B, 0x023C, 0x0246, 0x0247, 0x1E9C, 0x2C65, 0xA742,
                                  0xA743, 0xA758, 0xA759, 0xA75E, 0xA75F, 0xA7B8, 0xA7B9};

const TFixedName kStrokeWhole[] = {{0x0110, "Dcroat"}, {0x0111, "dcroat"},    {0x023E, "Tslash"},
                                   {0x2C66, "tslash"}, {0xA744, "Kbarslash"}, {0xA745, "kbarslash"}};

const char* const kDescriptiveWords[] = {
    "TURNED",     "INSULAR",      "SMALL",       "SHORT",         "REVERSED",   "INVERTED", "DOTLESS",
    "CLOSED",     "OPEN",         "BOTTOM",      "TOP",           "BARRED",     "IOTATED",  "IOTIFIED",
    "BIG",        "SQUAT",        "STRETCHED",   "LITTLE",        "DOTTED",     "DIAERESIZED", "SIDEWAYS",
    "TONE",       "BOLD",         "SANS-SERIF",  "BLACK-LETTER",  "DOUBLE-STRUCK", "ITALIC", "FRAKTUR",
    "MONOSPACE",  "MONOGRAPH",    "BROAD",       "MONOCULAR",     "MULTIOCULAR", "SOFT",    "HARD",
    "LABIAL",     "UKRAINIAN",    "BYELORUSSIAN-UKRAINIAN", "NEUTRAL", "BLENDED", "SCRIPT",  "MATHEMATICAL",
    "AFRICAN"};

template <size_t N> bool IsOneOf(const QString& w, const char* const (&list)[N])
{
    for (const char* s : list)
        if (w == QLatin1String(s))
            return true;
    return false;
}

bool IsOneOf(const QString& w, std::initializer_list<const char*> list)
{
    for (const char* s : list)
        if (w == QLatin1String(s))
            return true;
    return false;
}

template <size_t N> bool Contains(const int32_t (&list)[N], int32_t v)
{
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

QStringList SplitWords(const QString& name)
{
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString RemoveBlanksAndHyphens(QString s)
{
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('-'));
    return s;
}

bool CategoryOf(int32_t cp, TGeneralCategory category)
{
    if (cp <= 0 || !GlobalUnicodeNames)
        return false;
    const TUnicodeMapping* m = GlobalUnicodeNames->GetUnicodeCodePointInfo(cp);
    return m && m->GeneralCategory == category;
}

bool IsLetterCategory(TGeneralCategory c)
{
    return c >= gcUppercaseLetter && c <= gcOtherLetter;
}

// Deletes whole-word occurrences of the script name from the character name.
void RemoveScriptName(QString& name, const QString& s)
{
    qsizetype p = 0;
    while (true) {
        const qsizetype found = name.indexOf(s, p);
        if (found < 0)
            return;
        const bool startOk = found == 0 || name[found - 1] == QLatin1Char(' ');
        const qsizetype after = found + s.size();
        const bool endOk = after == name.size() || name[after] == QLatin1Char(' ');
        if (startOk && endOk) {
            name.remove(name.indexOf(s), s.size());
            p = found;
        } else {
            p = found + 1;
        }
    }
}

} // namespace

QString CapitalizeFirstLetter(const QString& text)
{
    if (text.isEmpty())
        return text;
    const char16_t c = text[0].unicode();
    if (c < u'a' || c > u'z')
        return text;
    QString r = text;
    r[0] = QChar(static_cast<char16_t>(c - 32));
    return r;
}

QString SpecialProductionGlyphName(int32_t codePoint)
{
    for (const TFixedName& f : kSpecialNames)
        if (f.cp == codePoint)
            return QLatin1String(f.name);
    return QString();
}

QString FixStrokeGlyphName(const QString& name, const TUnicodeMapping& mapping)
{
    const int32_t cp = mapping.UnicodeValue;
    for (const TFixedName& f : kStrokeWhole)
        if (f.cp == cp)
            return QLatin1String(f.name);
    QString r = name;
    if (Contains(kStrokeToBar, cp))
        r.replace(QLatin1String("stroke"), QLatin1String("bar"));
    else if (Contains(kStrokeToSlash, cp))
        r.replace(QLatin1String("stroke"), QLatin1String("slash"));
    return r;
}

QString ProductionGlyphName(const TUnicodeMapping& mapping)
{
    const int32_t cp = mapping.UnicodeValue;
    const QString special = SpecialProductionGlyphName(cp);
    if (!special.isEmpty())
        return special;
    if ((cp >= 0 && cp <= 0xFF) || (cp >= 0x2000 && cp <= 0x206F))
        return GlobalAdobeGlyphList ? GlobalAdobeGlyphList->GetGlyphName(cp) : QString();
    return GlyphNameFromUnicodeName(mapping);
}

QString GlyphNameFromUnicodeName(const TUnicodeMapping& mapping)
{
    QString name = mapping.UnicodeName;
    const int32_t cp = mapping.UnicodeValue;
    const TGeneralCategory cat = mapping.GeneralCategory;
    const TDecompositionType dt = mapping.DecompositionType;

    // Control characters and range bounds.
    if (name.contains(QLatin1Char('>')))
        return QString();

    // Pictographs.
    if (cp >= 0x1F300 && cp <= 0x1F6FF) {
        QStringList words = SplitWords(name);
        if (words.size() > 1 && words.last() == QLatin1String("SYMBOL"))
            words.removeLast();
        QString r = RemoveBlanksAndHyphens(words.join(QLatin1Char(' ')).toLower());
        r.replace(QLatin1String("earthglobe"), QLatin1String("globe"));
        r.replace(QLatin1String("emojimodifierfitzpatricktype"), QLatin1String("em"));
        return r;
    }

    // Modifier letters and symbols.
    bool modifier = false;
    if (cat == gcModifierLetter || cat == gcModifierSymbol)
        modifier = (cp >= 0x02B0 && cp <= 0x02FF) || name.contains(QLatin1String("MODIFIER LETTER")) ||
                   (dt != dtSuperscript && dt != dtSubscript);

    // Script.
    TTag t = SCRIPT_NONE;
    QString s;
    if (GlobalUnicodeScripts)
        if (const TUnicodeScript* block = GlobalUnicodeScripts->GetScriptBlock(cp)) {
            t = block->Script;
            s = block->Name.toUpper();
        }
    if (t == TTag("kana"))
        s.clear();
    QString scriptSuffix;
    if (t == SCRIPT_NONE || t == SCRIPT_COMMON || t == SCRIPT_INHERITED || t == SCRIPT_UNTAGGED) {
        if (s == QLatin1String("COMMON")) {
            s.clear();
            t = TTag("DFLT");
        } else if (s == QLatin1String("INHERITED")) {
            s.clear();
        }
        if (!s.isEmpty())
            scriptSuffix = RemoveBlanksAndHyphens(s.toLower());
        if (s == QLatin1String("CANADIAN ABORIGINAL"))
            s = QStringLiteral("CANADIAN");
    } else if (t == TTag("DFLT") || t == TTag("latn")) {
        // no script suffix
    } else {
        scriptSuffix = ScriptTagToTrimmedString(t);
        if (s == QLatin1String("EGYPTIAN HIEROGLYPHS"))
            s = QStringLiteral("EGYPTIAN HIEROGLYPH");
        else if (s == QLatin1String("ANATOLIAN HIEROGLYPHS"))
            s = QStringLiteral("ANATOLIAN HIEROGLYPH");
    }
    auto isTag = [&](const char* tag) { return t == TTag::Padded(tag); };

    // State.
    QString r, q;
    int m = cat == gcUppercaseLetter ? 2 : 0;
    bool smallCapital = false;
    auto flush = [&] {
        r += q;
        q.clear();
    };

    // Script-name removal.
    if (!s.isEmpty())
        RemoveScriptName(name, s);

    // Word rules.
    bool letterWords = !(cat == gcConnectorPunctuation || cat == gcOtherPunctuation || cat == gcSpaceSeparator ||
                         (cat == gcOtherSymbol && dt == dtNone));
    if (cp >= 0x1F100 && cp <= 0x1F1FF)
        letterWords = true;
    const bool enclosed = (cp >= 0x2460 && cp <= 0x24FF) || (cp >= 0x2700 && cp <= 0x27BF) ||
                          (cp >= 0x3200 && cp <= 0x32FF) || (cp >= 0x1F100 && cp <= 0x1F1FF);
    const bool numberCategory = cat == gcDecimalNumber || cat == gcLetterNumber || cat == gcOtherNumber;
    const bool markOrSymbol =
        cat == gcNonspacingMark || cat == gcSpacingMark || cat == gcEnclosingMark || cat == gcOtherSymbol;
    const bool mark = cat == gcNonspacingMark || cat == gcSpacingMark || cat == gcEnclosingMark;

    const QStringList words = SplitWords(name);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString w = words[i];
        const QString p = i > 0 ? words[i - 1] : QString();
        const QString x = i + 1 < words.size() ? words[i + 1] : QString();
        bool skip = false;

        if (w == QLatin1String("WITH") && cat != gcMathSymbol && cat != gcOtherSymbol) {
            skip = true;
            m = 0;
            flush();
        }
        if (w == QLatin1String("-A"))
            w = QStringLiteral("Alow");
        if (IsOneOf(w, {"SUPERSCRIPT", "SUBSCRIPT", "SYLLABICS"}))
            skip = true;
        if (numberCategory && IsOneOf(w, {"DINGBAT", "NUMBER"}))
            skip = true;
        if (w == QLatin1String("MARK") && !enclosed && cat != gcNonspacingMark && cat != gcOtherPunctuation &&
            cat != gcCurrencySymbol && cat != gcFormat)
            skip = true;
        if (letterWords) {
            if (w == QLatin1String("SMALL")) {
                if (x == QLatin1String("LETTER") || x == QLatin1String("LIGATURE")) {
                    skip = true;
                    m = 1;
                }
                if (p != QLatin1String("LETTER") && x == QLatin1String("SCRIPT")) {
                    skip = true;
                    m = 1;
                }
                if (IsOneOf(p, {"SCRIPT", "BOLD", "ITALIC", "DOUBLE-STRUCK"})) {
                    skip = true;
                    m = 1;
                }
                if (x == QLatin1String("CAPITAL")) {
                    skip = true;
                    m = 3;
                    smallCapital = true;
                }
            }
            if (w == QLatin1String("CAPITAL")) {
                if (cat == gcUppercaseLetter)
                    skip = true;
                if (p == QLatin1String("SMALL"))
                    skip = true;
                if (p == QLatin1String("SCRIPT")) {
                    skip = true;
                    m = 2;
                }
                if (IsOneOf(p, {"LETTER", "BLACK-LETTER", "DOUBLE-STRUCK"})) {
                    skip = true;
                    m = 2;
                }
                if (x == QLatin1String("LETTER")) {
                    skip = true;
                    m = 2;
                }
            }
            if (w == QLatin1String("LETTER"))
                skip = true;
            if ((isTag("geor") || isTag("limb")) && IsOneOf(w, {"SMALL", "CAPITAL", "LETTER"}))
                q += w.toLower();
            if (w == QLatin1String("AND") && cat != gcMathSymbol && p != QLatin1String("LETTER")) {
                skip = true;
                flush();
            }
            if (w == QLatin1String("DIGIT"))
                skip = true;
            if (!enclosed &&
                IsOneOf(w, {"ACCENT", "POINT", "PUNCTUATION", "MODIFIER", "LIGATURE", "CHARACTER", "SYLLABLE"}))
                skip = true;
        }
        if (cat == gcLetterNumber) {
            if (w == QLatin1String("SMALL"))
                skip = true;
            if (w == QLatin1String("ROMAN")) {
                skip = true;
                q += QLatin1String("roman");
            }
            if (w == QLatin1String("NUMERAL") && p == QLatin1String("ROMAN")) {
                skip = true;
                q += QLatin1String("numeral");
                if (mapping.DecompositionMapping1 > 0 && CategoryOf(mapping.DecompositionMapping1, gcUppercaseLetter))
                    m = 2;
            }
        }
        if (enclosed) {
            if (w == QLatin1String("LATIN"))
                skip = true;
            if (IsOneOf(w, {"CIRCLED", "SQUARED", "CROSSED", "PARENTHESIZED", "DOUBLE", "NEGATIVE", "ITALIC",
                            "TORTOISE", "SHELL", "BRACKETED"})) {
                skip = true;
                q += w.toLower();
            }
        }
        if (isTag("bhks") || isTag("brah")) {
            if (IsOneOf(w, {"DIGIT", "NUMBER"}))
                q += w.toLower();
        } else if (cat == gcFormat) {
            skip = false;
        }
        if (isTag("hebr") && w == QLatin1String("ACCENT"))
            skip = false;

        if (skip)
            continue;
        QString v = w.toLower();
        if (m == 0) {
            if (r.isEmpty() && isTag("grek") && cat == gcUppercaseLetter)
                v = CapitalizeFirstLetter(v);
        } else if (m == 2) {
            if (r.isEmpty())
                v = CapitalizeFirstLetter(v);
            if (v.size() == 2) {
                if (isTag("latn") ||
                    (mapping.DecompositionMapping2 > 0 && CategoryOf(mapping.DecompositionMapping2, gcUppercaseLetter)))
                    v = v.toUpper();
            }
        }
        if (markOrSymbol) {
            if (mark) {
                if (IsOneOf(w, {"COMBINING", "LATIN"}))
                    skip = true;
                if (w == QLatin1String("ABOVE") && mapping.CanonicalCombiningClass == 230)
                    skip = true;
            }
            if (IsOneOf(w, {"SHORT", "LONG", "OVERLONG"})) {
                skip = true;
                q += v.toLower();
            }
        } else if (letterWords) {
            const bool letter = IsLetterCategory(cat);
            if (isTag("geor") && letter && w == QLatin1String("MTAVRULI")) {
                skip = true;
                q += v.toLower();
            }
            if (isTag("DFLT") || isTag("latn") || isTag("grek") || isTag("cyrl") || isTag("syrc")) {
                if (cat == gcMathSymbol && w == QLatin1String("SCRIPT")) {
                    skip = true;
                    q += v.toLower();
                }
                if (letter || cat == gcModifierLetter || cat == gcOtherNumber) {
                    if (IsOneOf(w, kDescriptiveWords)) {
                        skip = true;
                        q += v.toLower();
                    }
                    if (w == QLatin1String("HALF") && IsOneOf(p, {"LETTER", "TOP", "BOTTOM"})) {
                        skip = true;
                        q += v.toLower();
                    }
                    if (w == QLatin1String("FULLWIDTH") && IsOneOf(x, {"SMALL", "CAPITAL"})) {
                        skip = true;
                        q += v.toLower();
                    }
                }
            }
        }
        if (!skip) {
            r += v;
            m = 1;
        }
    }

    // Finishing.
    flush();
    r.remove(QLatin1Char('-'));
    // Nothing left of the name (YI SYLLABLE YI loses its only word with the script
    // name): no name rather than a bare suffix such as "-yi".
    if (r.isEmpty())
        return QString();
    if (modifier) {
        r += QLatin1String("mod");
    } else {
        if (smallCapital)
            r += QLatin1String("smallcapital");
        if (dt == dtSuperscript)
            r += QLatin1String("superior");
        else if (dt == dtSubscript)
            r += QLatin1String("inferior");
    }
    if (cat == gcNonspacingMark)
        r += QLatin1String("comb");
    if (!scriptSuffix.isEmpty())
        r += QLatin1Char('-') + scriptSuffix;

    // Positional forms.
    const struct {
        TDecompositionType type;
        const char* suffix;
        const char* words;
    } positional[] = {{dtInitial, ".init", "initialform"},
                      {dtMedial, ".medi", "medialform"},
                      {dtFinal, ".fina", "finalform"},
                      {dtIsolated, ".isol", "isolatedform"}};
    for (const auto& pf : positional)
        if (dt == pf.type) {
            r += QLatin1String(pf.suffix);
            r.remove(QLatin1String(pf.words));
        }

    // Fixes.
    r = FixStrokeGlyphName(r, mapping);
    r.remove(QLatin1String("vulgarfraction"));
    if (cat != gcNonspacingMark) {
        r.replace(QLatin1String("dotabove"), QLatin1String("dotaccent"));
        r.replace(QLatin1String("commabelow"), QLatin1String("commaaccent"));
        r.replace(QLatin1String("ringabove"), QLatin1String("ring"));
    }
    static const char* const kReplacements[][2] = {
        {"strokeoverlay", "stroke"},     {"solidusoverlay", "solidus"},     {"diaeresis", "dieresis"},
        {"smalltilde", "tilde"},         {"plussign", "plus"},              {"minussign", "minus"},
        {"equalssign", "equal"},         {"leftparenthesis", "parenleft"},  {"rightparenthesis", "parenright"},
        {"variationselector", "vs"}};
    for (const auto& rep : kReplacements)
        r.replace(QLatin1String(rep[0]), QLatin1String(rep[1]));
    return r;
}

void AddProductionGlyphNames(const TUnicodeNames& aNames, TGlyphNames& aList)
{
    QSet<QString> given;
    for (int i = 0; i < aList.Count(); ++i)
        given.insert(aList.Items(i)->GlyphName);
    for (int i = 0; i < aNames.Count(); ++i) {
        const TUnicodeMapping& m = *aNames.Items(i);
        const QString name = ProductionGlyphName(m);
        if (name.isEmpty() || given.contains(name))
            continue;
        given.insert(name);
        aList.AddName(m.UnicodeValue, name);
    }
}

} // namespace vellumite
