/*
 * Orders glyphs either by comparing one property directly or by the recommended order, which turns
 * each glyph into a text key whose plain comparison gives its place. For the direct orders
 * SortGlyphs fills one record per glyph and CompareGlyphSortRecords ranks the records. For the
 * recommended order TRecommendedGlyphOrder builds keys from code points or, for unmapped glyphs,
 * from the parts of the name, stores them as sort names, and rewrites those of colour layers
 * between two sorts. Ties and fallbacks read glyph indexes, so these are updated before sorting
 * and reported as changed after it.
 */
#include "font/glyph_order.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "font/color_glyphs.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "fontdata/character_selection.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/opentype_script_tags.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "foundation/update_scope.h"
#include "glyph/layer_kinds.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// Takes 64 bits so that callers can subtract two 32-bit values without overflow, for example
// 2147483647 - (-1).
int32_t Sign(int64_t aValue) { return aValue < 0 ? -1 : (aValue > 0 ? 1 : 0); }

// The padding to six digits makes text order equal numeric order: 0x41 gives "000041", which sorts
// before "00010F". Six digits hold every code point up to 10FFFF, and a negative value counts as
// 0.
QString Hex6(int64_t aValue) { return IntToHex(static_cast<uint64_t>(std::max<int64_t>(aValue, 0)), 6); }

QString CharacterText(int32_t aCodepoint) { return CodepointToDisplayText(aCodepoint, false); }

// Looks at all mappings of the glyph, so a code point counts even if it is not the first or
// preferred one.
bool MapsCodepoint(const TGlyphContainer& aGlyph, int32_t aCodepoint)
{
    const TCodePointList& list = aGlyph.CodePointList();
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Items(i) == aCodepoint) return true;
    return false;
}

TGlyphType DefaultGlyphType(const TGlyphContainer& aGlyph)
{
    const TGlyphLayerMaster* master = aGlyph.Layers().DefaultMaster();
    return master ? master->Outline()->GlyphType() : gtEmpty;
}

// ---- the numbers of the recommended order

struct TCodeRange {
    // A code point in First .. Last has the value FirstValue + (code point - First) * Step. With
    // {0x3248, 0x324F, 10, 10}, 0x324A gives 10 + 2 * 10 = 30.
    int32_t First;
    int32_t Last;
    int32_t FirstValue;
    int32_t Step;
};

struct TNumberGroup {
    // Goes into the key between the suffix and the value, so its number decides the order of the
    // groups.
    const char* Text;
    std::vector<TCodeRange> Ranges;
};

// The value of aCodepoint in one of the ranges, or -1.
int32_t RangeValue(const std::vector<TCodeRange>& aRanges, int32_t aCodepoint)
{
    for (const TCodeRange& r : aRanges)
        if (aCodepoint >= r.First && aCodepoint <= r.Last) return r.FirstValue + (aCodepoint - r.First) * r.Step;
    return -1;
}

const std::vector<TCodeRange>& SuperscriptDigits()
{
    // Unicode scatters these digits, so sorting by code point would put 2 and 3 before 1 and 0;
    // the values restore 0 to 9. 0x00B3 gives 2 + 1 = 3.
    static const std::vector<TCodeRange> ranges = {
        {0x2070, 0x2070, 0, 1}, {0x00B9, 0x00B9, 1, 1}, {0x00B2, 0x00B3, 2, 1}, {0x2074, 0x2079, 4, 1}};
    return ranges;
}

const std::vector<TCodeRange>& VulgarFractions()
{
    // The thousands group the fractions by denominator and the remainder orders them within the
    // group: two thirds (0x2154) has 3002 and comes before three quarters (0x00BE) with 4003.
    static const std::vector<TCodeRange> ranges = {
        {0x215F, 0x215F, 1000, 1}, {0x00BD, 0x00BD, 2000, 1}, {0x2189, 0x2189, 3000, 1},
        {0x2153, 0x2154, 3001, 1}, {0x00BC, 0x00BC, 4001, 1}, {0x00BE, 0x00BE, 4003, 1},
        {0x2155, 0x2158, 5001, 1}, {0x2159, 0x2159, 6001, 1}, {0x215A, 0x215A, 6005, 1},
        {0x2150, 0x2150, 7001, 1}, {0x215B, 0x215E, 8001, 1}, {0x2151, 0x2151, 9001, 1},
        {0x2152, 0x2152, 10001, 1}};
    return ranges;
}

const std::vector<TNumberGroup>& NumberGroups()
{
    // Ranges of one group join into a single run of values. In the first group 0x2473 is 20,
    // 0x3251 continues with 21, 0x325F is 35 and 0x32B1 continues with 36.
    static const std::vector<TNumberGroup> groups = {
        {"-1-num-40-", {{0x24EA, 0x24EA, 0, 1}, {0x2460, 0x2473, 1, 1}, {0x3251, 0x325F, 21, 1}, {0x32B1, 0x32BF, 36, 1}}},
        {"-1-num-42-", {{0x24FF, 0x24FF, 0, 1}, {0x2776, 0x277F, 1, 1}, {0x24EB, 0x24F4, 11, 1}}},
        {"-1-num-44-", {{0x1F10B, 0x1F10B, 0, 1}, {0x2780, 0x2789, 1, 1}}},
        {"-1-num-46-", {{0x1F10C, 0x1F10C, 0, 1}, {0x278A, 0x2793, 1, 1}}},
        {"-1-num-48-", {{0x24F5, 0x24FE, 1, 1}}},
        {"-1-num-50-", {{0x2474, 0x2487, 1, 1}}},
        {"-1-num-52-", {{0x2488, 0x249B, 1, 1}}},
        {"-1-num-54-", {{0x3248, 0x324F, 10, 10}}}};
    return groups;
}

QString NumberKey(int32_t aCodepoint, const QString& q)
{
    // The leading number sets the order: ASCII digits 30, superscripts 31, subscripts 32,
    // fractions 35, other numbers 38. The suffix part q stands before the value, so digits that
    // share a suffix stay together. 0x32B1 without a suffix becomes "38--0-1-num-40-000024", as 36
    // is 24 in hexadecimal.
    if (aCodepoint >= 0x30 && aCodepoint <= 0x39) return "30-" + q + "-1-num-10-" + Hex6(aCodepoint);
    if (const int32_t v = RangeValue(SuperscriptDigits(), aCodepoint); v >= 0) return "31-" + q + "-1-num-20-" + Hex6(v);
    if (aCodepoint >= 0x2080 && aCodepoint <= 0x2089) return "32-" + q + "-1-num-22-" + Hex6(aCodepoint - 0x2080);
    if (const int32_t v = RangeValue(VulgarFractions(), aCodepoint); v >= 0) return "35-" + q + "-1-num-30-" + Hex6(v);
    const QString k = "38-" + q;
    for (const TNumberGroup& group : NumberGroups())
        if (const int32_t v = RangeValue(group.Ranges, aCodepoint); v >= 0)
            return k + QLatin1String(group.Text) + Hex6(v);
    // Numbers outside the tables follow the listed groups, in code point order.
    return k + "-1-num-90-" + Hex6(aCodepoint);
}

QString CategoryCode(TGeneralCategory aCategory)
{
    switch (aCategory) {
    case gcUppercaseLetter: return QStringLiteral("10");
    case gcLowercaseLetter: return QStringLiteral("11");
    case gcTitlecaseLetter: return QStringLiteral("12");
    case gcOtherLetter: return QStringLiteral("13");
    case gcModifierLetter: return QStringLiteral("15");
    case gcModifierSymbol: return QStringLiteral("16");
    case gcDecimalNumber: return QStringLiteral("20");
    case gcLetterNumber: return QStringLiteral("21");
    case gcOtherNumber: return QStringLiteral("22");
    // Starts at 30, so the remaining categories sort after the letter and number codes above.
    default: return QString::number(static_cast<int>(aCategory) + 30);
    }
}

QString ScriptKey(int32_t aCodepoint)
{
    const TTag t = GlobalUnicodeScripts ? GlobalUnicodeScripts->GetScript(aCodepoint) : SCRIPT_NONE;
    if (!IsKnownScriptTag(t)) return QStringLiteral("60-dunno");
    const TTag tag = TTag::Padded(t);
    // These codes share one scale with the other key prefixes: Latin (20) comes before marks (25,
    // 26), modifiers (28, 29) and numbers (30 to 38), the other named scripts after them. Further
    // scripts share 70 and are ordered by tag, behind the unknown ones at 60.
    const char* code = "70";
    if (tag == TTag("latn")) code = "20";
    else if (tag == TTag("cyrl")) code = "40";
    else if (tag == TTag("grek")) code = "42";
    else if (tag == TTag("hebr")) code = "44";
    else if (tag == TTag("arab")) code = "46";
    return QLatin1String(code) + QLatin1Char('-') + tag.ToQString();
}

// The base letter a canonical decomposition names, and the character's own name.
QString DecompositionKey(int32_t aCodepoint, const TUnicodeMapping& aEntry)
{
    if (aEntry.DecompositionType != dtCanonical) return aCodepoint < 0x10000 ? "-" + CharacterText(aCodepoint) : QString();
    const int32_t m = aEntry.DecompositionMapping1;
    // A decomposition that starts with a space or control character names no base letter, so
    // nothing is added to the key.
    if (m <= 0x20) return QString();
    int32_t base = m;
    // Follows one further level: U+01D5 decomposes to U+00DC and that to U+0055, so it is filed
    // under U. GlobalUnicodeNames needs no test here, because the caller obtained aEntry from it.
    if (const TUnicodeMapping* inner = GlobalUnicodeNames->GetUnicodeCodePointInfo(m))
        if (inner->DecompositionType == dtCanonical && inner->DecompositionMapping1 > 0x20)
            base = inner->DecompositionMapping1;
    return "-" + CharacterText(base) + "-" + DefaultGlyphName(aCodepoint);
}

bool NamedSpecial(const QString& aName, const char* const* aNames)
{
    // aNames must end with a null pointer, which stops the loop.
    for (; *aNames; ++aNames)
        if (aName.compare(QLatin1String(*aNames), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The direct orders

int32_t SpecialGlyphRank(const TGlyphContainer& aGlyph)
{
    static const char* const notdef[] = {".notdef", nullptr};
    static const char* const null[] = {".null", "null", nullptr};
    static const char* const cr[] = {"nonmarkingreturn", nullptr};
    static const char* const space[] = {"space", nullptr};
    const QString& name = aGlyph.Name();
    // Names are tested before mappings and position: glyph 0 called ".null" has rank 1, not 0.
    // Only an unmapped glyph 0 gets rank 0 by position, and -1 means an ordinary glyph.
    if (NamedSpecial(name, notdef)) return 0;
    if (NamedSpecial(name, null)) return 1;
    if (NamedSpecial(name, cr)) return 2;
    if (NamedSpecial(name, space)) return 3;
    if (aGlyph.MapCount() == 0 && aGlyph.GlyphIndex() == 0) return 0;
    if (MapsCodepoint(aGlyph, 0x0000)) return 1;
    if (MapsCodepoint(aGlyph, 0x000D)) return 2;
    return -1;
}

TGlyphSortRecord MakeGlyphSortRecord(const TGlyphContainer& aGlyph)
{
    TGlyphSortRecord r;
    // The constness is dropped because SortGlyphs writes this pointer back into the font's list of
    // glyphs.
    r.Glyph = const_cast<TGlyphContainer*>(&aGlyph);
    r.GlyphIndex = aGlyph.GlyphIndex();
    r.SpecialRank = SpecialGlyphRank(aGlyph);
    r.FirstCodePoint = aGlyph.FirstCodePoint();
    r.ReorderIndex = aGlyph.GlyphReorderIndex();
    r.GlyphType = DefaultGlyphType(aGlyph);
    r.Name = aGlyph.Name();
    r.ValidCharacter = IsValidCodepoint(r.FirstCodePoint);
    if (r.ValidCharacter) {
        r.CaselessCharacter = CharacterText(r.FirstCodePoint);
        // Folds only ASCII letters, so "a" and "A" become equal while accented letters keep their
        // case.
        for (QChar& c : r.CaselessCharacter)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 0x20);
    }
    return r;
}

int32_t CompareSpecial(const TGlyphSortRecord& a, const TGlyphSortRecord& b, bool& aDecided)
{
    // The result counts only when aDecided is true. It turns false just when neither glyph is
    // special, and the caller then compares by its own criterion.
    aDecided = true;
    if (a.Glyph == b.Glyph) return 0;
    const bool aSpecial = a.SpecialRank >= 0;
    const bool bSpecial = b.SpecialRank >= 0;
    if (!aSpecial && !bSpecial) {
        aDecided = false;
        return 0;
    }
    if (!aSpecial) return 1;
    if (!bSpecial) return -1;
    if (a.SpecialRank != b.SpecialRank) return Sign(int64_t(a.SpecialRank) - b.SpecialRank);
    return Sign(int64_t(a.GlyphIndex) - b.GlyphIndex);
}

int32_t CompareNames(const TGlyphSortRecord& a, const TGlyphSortRecord& b)
{
    // Named glyphs come before unnamed ones; equal names, and two empty ones, fall back to the
    // glyph index.
    const bool aNamed = !a.Name.isEmpty();
    const bool bNamed = !b.Name.isEmpty();
    if (aNamed && bNamed) {
        if (const int c = a.Name.compare(b.Name, Qt::CaseSensitive); c != 0) return Sign(c);
    } else if (aNamed != bNamed) {
        return aNamed ? -1 : 1;
    }
    return Sign(int64_t(a.GlyphIndex) - b.GlyphIndex);
}

int32_t CompareGlyphSortRecords(TGlyphSortBy aSortBy, const TGlyphSortRecord& a, const TGlyphSortRecord& b)
{
    // Tested before the special glyphs, so a reorder index can move even .notdef away from the
    // front.
    if (aSortBy == gsbGlyphReorderIndex) return Sign(int64_t(a.ReorderIndex) - b.ReorderIndex);
    bool decided = false;
    const int32_t special = CompareSpecial(a, b, decided);
    if (decided) return special;
    switch (aSortBy) {
    case gsbCodepoint: {
        const bool aMapped = a.FirstCodePoint >= 0;
        const bool bMapped = b.FirstCodePoint >= 0;
        // Unmapped glyphs follow all mapped ones, among themselves by index.
        if (aMapped != bMapped) return aMapped ? -1 : 1;
        if (aMapped && a.FirstCodePoint != b.FirstCodePoint) return Sign(int64_t(a.FirstCodePoint) - b.FirstCodePoint);
        return Sign(int64_t(a.GlyphIndex) - b.GlyphIndex);
    }
    case gsbGlyphType:
        if (a.GlyphType != b.GlyphType) return Sign(int64_t(a.GlyphType) - b.GlyphType);
        return CompareNames(a, b);
    case gsbAlphanumeric:
        // Characters first, equal when they differ only in the case of a..z; glyphs
        // without a valid character after them, by index. Decided the same whichever
        // glyph comes first.
        if (a.ValidCharacter && b.ValidCharacter) return Sign(a.CaselessCharacter.compare(b.CaselessCharacter));
        if (a.ValidCharacter != b.ValidCharacter) return a.ValidCharacter ? -1 : 1;
        return Sign(int64_t(a.GlyphIndex) - b.GlyphIndex);
    case gsbName:
    // gsbRecommended has no case of its own and would compare by name here; its real order comes
    // from the sort names in SortGlyphs.
    default:
        return CompareNames(a, b);
    }
}

int32_t CompareGlyphs(TGlyphSortBy aSortBy, const TGlyphContainer& a, const TGlyphContainer& b)
{
    // Builds two records for each call, which suits a single comparison; a sort should prepare its
    // records once, as SortGlyphs does.
    return CompareGlyphSortRecords(aSortBy, MakeGlyphSortRecord(a), MakeGlyphSortRecord(b));
}

// ---------------------------------------------------------------------------
// The recommended order

QString GetSpecialGlyphSortKey(const QString& aGlyphName)
{
    // The prefix "10-" sorts before the other prefixes, which start at "20". An empty result means
    // that the name is not special.
    if (aGlyphName == QLatin1String(".notdef")) return QStringLiteral("10-1");
    if (aGlyphName == QLatin1String(".null") || aGlyphName == QLatin1String("null") ||
        aGlyphName == QLatin1String("NULL"))
        return QStringLiteral("10-2");
    if (aGlyphName == QLatin1String("nonmarkingreturn") || aGlyphName == QLatin1String("CR"))
        return QStringLiteral("10-3");
    return QString();
}

QString GetGlyphSortSuffix(const TGlyphContainer& aGlyph)
{
    // The glyph index keeps two sort names from being equal even when glyphs share a name: glyph
    // 36 called "A" ends in "A-36_".
    return aGlyph.Name() + QLatin1Char('-') + QString::number(aGlyph.GlyphIndex()) + QLatin1Char('_');
}

QString GetRecommendedSortKey(int32_t aCodepoint, const TGlyphContainer& aGlyph, const QString& aSuffix, bool aMulti)
{
    const int32_t p = aCodepoint;
    // "-0" marks a glyph without a suffix. With one, "-1" or "-2" follows it, so parts of a
    // ligature sort after single glyphs with the same suffix.
    const QString q = aSuffix.isEmpty() ? QStringLiteral("-0") : aSuffix + (aMulti ? "-2" : "-1");

    QString k = GetSpecialGlyphSortKey(aGlyph.Name());
    // The space replaces even a key found by name, whereas a mark gets its key only when neither
    // the name nor the space has supplied one.
    if (p == 0x20) k = "10-4-" + q;
    if (k.isEmpty() && aGlyph.OTTypeUsed() == gotMark) k = "25-mark-" + q + "-" + Hex6(p);
    if (!k.isEmpty()) return k;

    k = ScriptKey(p);
    const TUnicodeMapping* u = GlobalUnicodeNames ? GlobalUnicodeNames->GetUnicodeCodePointInfo(p) : nullptr;
    if (!u) return k + "-85";
    // For U+00C9 without a suffix this makes "20-latn-10--0", and the decomposition adds
    // "-E-Eacute". Category and suffix stand before the letter, so plain capitals come first, then
    // capitals with suffixes, then lowercase letters.
    k += "-" + CategoryCode(u->GeneralCategory) + "-" + q;
    switch (u->GeneralCategory) {
    // Modifiers and numbers return a key without the script, which gathers them in one block for
    // the whole font.
    case gcModifierLetter: return "28-mod-" + q + "-" + Hex6(p);
    case gcModifierSymbol: return "29-mod-" + q + "-" + Hex6(p);
    case gcUppercaseLetter:
    case gcLowercaseLetter:
    case gcTitlecaseLetter:
    case gcOtherLetter: return k + DecompositionKey(p, *u);
    case gcDecimalNumber:
    case gcLetterNumber:
    case gcOtherNumber: return NumberKey(p, q);
    default: return k + "-2-cp-" + Hex6(p);
    }
}

TRecommendedGlyphOrder::TRecommendedGlyphOrder(TFontContainer& aFont) : fFont(aFont), fNames(aFont.GlyphNames())
{
    // The window stays open as long as the object lives, so no glyph may be renamed meanwhile; the
    // destructor closes it, also when an exception ends the sort.
    fNames.BeginFastGlyphNameSearch();
}

TRecommendedGlyphOrder::~TRecommendedGlyphOrder() { fNames.EndFastGlyphNameSearch(); }

QString TRecommendedGlyphOrder::GetRecommendedGlyphKey(const TGlyphContainer& aGlyph)
{
    const TComplexGlyphName name(aGlyph.Name());
    const QString s = name.GetSuffixes();
    // A mapped glyph is placed by its code point, and its name supplies only the suffixes.
    if (const int32_t p = aGlyph.PreferredCodePoint(); p >= 0) return GetRecommendedSortKey(p, aGlyph, s, false);

    QString k;
    const int components = static_cast<int>(name.Ligatures().size());
    const bool multi = components > 1;
    const bool capitals = name.HasCapSuffix();
    for (int i = 0; i < components; ++i) {
        QString c = name.LigatureWithoutSuffix(i);
        c.replace(QLatin1String("idotaccent"), QLatin1String("i"));
        TGlyphContainer* component = nullptr;
        if (fNames.GlyphByName(c, component)) {
            int32_t p = component->PreferredCodePoint();
            if (p >= 0) {
                // Files capital variants with the capitals: a component mapped to 0x61 is keyed as
                // 0x41.
                if (capitals && GlobalUnicodeNames)
                    if (const TUnicodeMapping* u = GlobalUnicodeNames->GetUnicodeCodePointInfo(p))
                        if (u->UppercaseMapping > 0) p = u->UppercaseMapping;
                // "-2-" opens each further part. A plain f continues with "-1-" from
                // RecommendedSortName, so f_i, whose key goes on with "-2-", lands right behind
                // the f glyphs.
                if (i > 0) k += QLatin1String("-2-");
                k += GetRecommendedSortKey(p, *component, s, multi);
            }
        }
        // An unresolved first part sends the glyph to the "90-" block near the end, ordered by
        // index. An unresolved later part is just left out of the key.
        if (k.isEmpty()) k = "90-" + Hex6(aGlyph.GlyphIndex());
    }
    // The key is still empty here only if the name has no parts at all.
    if (!k.isEmpty()) return k;
    if (aGlyph.OTTypeUsed() == gotMark) return "26-mark-" + Hex6(aGlyph.GlyphIndex());
    k = GetSpecialGlyphSortKey(aGlyph.Name());
    if (!k.isEmpty()) return k;
    return "90-" + Hex6(aGlyph.GlyphIndex());
}

QString TRecommendedGlyphOrder::RecommendedSortName(const TGlyphContainer& aGlyph)
{
    return GetRecommendedGlyphKey(aGlyph) + "-1-" + GetGlyphSortSuffix(aGlyph);
}

void TRecommendedGlyphOrder::BuildRecommendedSortNames()
{
    // Old sort names are dropped for all glyphs first, so none from an earlier order remains if
    // building a key fails halfway.
    for (TGlyphContainer* g : fFont) g->SetSortName(QString());
    for (TGlyphContainer* g : fFont) g->SetSortName(RecommendedSortName(*g));
}

void TRecommendedGlyphOrder::BuildColorLayerSortNames()
{
    for (TGlyphContainer* g : fFont) {
        if (g->ColorGlyphCount() == 0) continue;
        TColorGlyphs& layers = g->ColorGlyphs();
        const TComplexGlyphName name(g->Name());
        TGlyphContainer* base = g;
        if (!name.Ligatures().isEmpty()) {
            TGlyphContainer* found = nullptr;
            // A ligature's layers are filed under its first component if that exists in the font;
            // otherwise the glyph itself is the base.
            if (fNames.GlyphByName(name.LigatureWithoutSuffix(0), found)) base = found;
        }
        if (base->ColorGlyphCount() == 0) continue;
        // "-3-" places the layers behind the base ("-1-") and its ligatures ("-2-").
        const QString key = GetRecommendedGlyphKey(*base) + "-3-";
        for (int32_t i = 0; i < layers.Count(); ++i) {
            TGlyphContainer* layer = layers.Items(i)->Glyph();
            // Mapped layers keep the place their code point gives them. A layer shared by several
            // glyphs ends with the key written last.
            if (layer && layer != g && layer->PreferredCodePoint() < 0)
                layer->SetSortName(key + GetGlyphSortSuffix(*layer));
        }
    }
}

// ---------------------------------------------------------------------------
// The document's order

void TFontContainer::InitGlyphReordering()
{
    for (TGlyphContainer* g : *this)
        g->SetGlyphReorderIndex(static_cast<int32_t>(
            std::min<int64_t>(int64_t(g->GlyphIndex()) + kGlyphReorderIndexBase, INT32_MAX)));
}

void TFontContainer::SortGlyphs(TGlyphSortBy aSortBy)
{
    const TUpdateScope update(*this, true);
    // Must come before any key or record is built, since both read glyph indexes.
    UpdateIndexes();
    std::vector<TGlyphContainer*>& items = RawItems();
    if (aSortBy == gsbRecommended) {
        const auto bySortName = [](const TGlyphContainer* a, const TGlyphContainer* b) {
            return a->SortName() < b->SortName();
        };
        TRecommendedGlyphOrder order(*this);
        order.BuildRecommendedSortNames();
        std::stable_sort(items.begin(), items.end(), bySortName);
        order.BuildColorLayerSortNames();
        // The second sort is needed because the colour pass has replaced sort names after the
        // first one.
        std::stable_sort(items.begin(), items.end(), bySortName);
    } else {
        std::vector<TGlyphSortRecord> records;
        records.reserve(items.size());
        for (const TGlyphContainer* g : items) records.push_back(MakeGlyphSortRecord(*g));
        // Stability matters: the alphanumeric order calls "a" and "A" equal, and such glyphs keep
        // their previous sequence.
        std::stable_sort(records.begin(), records.end(), [aSortBy](const auto& a, const auto& b) {
            return CompareGlyphSortRecords(aSortBy, a, b) < 0;
        });
        // The records hold each glyph once, so this only permutes the list; no glyph is lost or
        // doubled.
        for (size_t i = 0; i < records.size(); ++i) items[i] = records[i].Glyph;
    }
    GlyphIndexesChanged();
}

} // namespace vellumite
