/*
 * Answers questions about OpenType feature tags from a constant table and maintains ordered lists
 * of such tags. Lookups that need a row go through FindRow, which builds a sorted index of the
 * table on first use and searches it by tag value, while grouping and numbering look at the tag's
 * characters alone. Text becomes a tag through TryStrToTag, which checks it and pads it to four
 * characters; that padding lets a short tag match its blank-filled form. The list methods build on
 * these: bulk additions walk the table in its own order, and SaveToString and LoadFromString share
 * one comma-separated text form with quoted items. No set-up call is needed before a lookup.
 */
#include "fontdata/opentype_feature_tags.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vellumite {

namespace {

// The registry in table order: tag, description, short name, deprecated.
// The short name is the description without a parenthesised part, every run of
// characters other than letters and digits removed and each word starting upper-case.
const TOpenTypeFeatureDesc kFeatureRows[] = {
    {"aalt", u"Access All Alternates", u"AccessAllAlternates", false},
    {"abvf", u"Above-base Forms", u"AboveBaseForms", false},
    {"abvm", u"Above-base Mark Positioning", u"AboveBaseMarkPositioning", false},
    {"abvs", u"Above-base Substitutions", u"AboveBaseSubstitutions", false},
    {"afrc", u"Alternative Fractions", u"AlternativeFractions", false},
    {"akhn", u"Akhand", u"Akhand", false},
    {"blwf", u"Below-base Forms", u"BelowBaseForms", false},
    {"blwm", u"Below-base Mark Positioning", u"BelowBaseMarkPositioning", false},
    {"blws", u"Below-base Substitutions", u"BelowBaseSubstitutions", false},
    {"calt", u"Contextual Alternates", u"ContextualAlternates", false},
    {"case", u"Case-Sensitive Forms", u"CaseSensitiveForms", false},
    {"ccmp", u"Glyph Composition / Decomposition", u"GlyphCompositionDecomposition", false},
    {"cfar", u"Conjunct Form After Ro", u"ConjunctFormAfterRo", false},
    {"chws", u"Contextual Half-width Spacing", u"ContextualHalfWidthSpacing", false},
    {"cjct", u"Conjunct Forms", u"ConjunctForms", false},
    {"clig", u"Contextual Ligatures", u"ContextualLigatures", false},
    {"cpct", u"Centered CJK Punctuation", u"CenteredCJKPunctuation", false},
    {"cpsp", u"Capital Spacing", u"CapitalSpacing", false},
    {"cswh", u"Contextual Swash", u"ContextualSwash", false},
    {"curs", u"Cursive Positioning", u"CursivePositioning", false},
    {"cv01", u"Character Variants 01", u"CharacterVariants01", false},
    {"cv02", u"Character Variants 02", u"CharacterVariants02", false},
    {"cv03", u"Character Variants 03", u"CharacterVariants03", false},
    {"cv04", u"Character Variants 04", u"CharacterVariants04", false},
    {"cv05", u"Character Variants 05", u"CharacterVariants05", false},
    {"cv06", u"Character Variants 06", u"CharacterVariants06", false},
    {"cv07", u"Character Variants 07", u"CharacterVariants07", false},
    {"cv08", u"Character Variants 08", u"CharacterVariants08", false},
    {"cv09", u"Character Variants 09", u"CharacterVariants09", false},
    {"cv10", u"Character Variants 10", u"CharacterVariants10", false},
    {"cv11", u"Character Variants 11", u"CharacterVariants11", false},
    {"cv12", u"Character Variants 12", u"CharacterVariants12", false},
    {"cv13", u"Character Variants 13", u"CharacterVariants13", false},
    {"cv14", u"Character Variants 14", u"CharacterVariants14", false},
    {"cv15", u"Character Variants 15", u"CharacterVariants15", false},
    {"cv16", u"Character Variants 16", u"CharacterVariants16", false},
    {"cv17", u"Character Variants 17", u"CharacterVariants17", false},
    {"cv18", u"Character Variants 18", u"CharacterVariants18", false},
    {"cv19", u"Character Variants 19", u"CharacterVariants19", false},
    {"cv20", u"Character Variants 20", u"CharacterVariants20", false},
    {"cv21", u"Character Variants 21", u"CharacterVariants21", false},
    {"cv22", u"Character Variants 22", u"CharacterVariants22", false},
    {"cv23", u"Character Variants 23", u"CharacterVariants23", false},
    {"cv24", u"Character Variants 24", u"CharacterVariants24", false},
    {"cv25", u"Character Variants 25", u"CharacterVariants25", false},
    {"cv26", u"Character Variants 26", u"CharacterVariants26", false},
    {"cv27", u"Character Variants 27", u"CharacterVariants27", false},
    {"cv28", u"Character Variants 28", u"CharacterVariants28", false},
    {"cv29", u"Character Variants 29", u"CharacterVariants29", false},
    {"cv30", u"Character Variants 30", u"CharacterVariants30", false},
    {"cv31", u"Character Variants 31", u"CharacterVariants31", false},
    {"cv32", u"Character Variants 32", u"CharacterVariants32", false},
    {"cv33", u"Character Variants 33", u"CharacterVariants33", false},
    {"cv34", u"Character Variants 34", u"CharacterVariants34", false},
    {"cv35", u"Character Variants 35", u"CharacterVariants35", false},
    {"cv36", u"Character Variants 36", u"CharacterVariants36", false},
    {"cv37", u"Character Variants 37", u"CharacterVariants37", false},
    {"cv38", u"Character Variants 38", u"CharacterVariants38", false},
    {"cv39", u"Character Variants 39", u"CharacterVariants39", false},
    {"cv40", u"Character Variants 40", u"CharacterVariants40", false},
    {"cv41", u"Character Variants 41", u"CharacterVariants41", false},
    {"cv42", u"Character Variants 42", u"CharacterVariants42", false},
    {"cv43", u"Character Variants 43", u"CharacterVariants43", false},
    {"cv44", u"Character Variants 44", u"CharacterVariants44", false},
    {"cv45", u"Character Variants 45", u"CharacterVariants45", false},
    {"cv46", u"Character Variants 46", u"CharacterVariants46", false},
    {"cv47", u"Character Variants 47", u"CharacterVariants47", false},
    {"cv48", u"Character Variants 48", u"CharacterVariants48", false},
    {"cv49", u"Character Variants 49", u"CharacterVariants49", false},
    {"cv50", u"Character Variants 50", u"CharacterVariants50", false},
    {"cv51", u"Character Variants 51", u"CharacterVariants51", false},
    {"cv52", u"Character Variants 52", u"CharacterVariants52", false},
    {"cv53", u"Character Variants 53", u"CharacterVariants53", false},
    {"cv54", u"Character Variants 54", u"CharacterVariants54", false},
    {"cv55", u"Character Variants 55", u"CharacterVariants55", false},
    {"cv56", u"Character Variants 56", u"CharacterVariants56", false},
    {"cv57", u"Character Variants 57", u"CharacterVariants57", false},
    {"cv58", u"Character Variants 58", u"CharacterVariants58", false},
    {"cv59", u"Character Variants 59", u"CharacterVariants59", false},
    {"cv60", u"Character Variants 60", u"CharacterVariants60", false},
    {"cv61", u"Character Variants 61", u"CharacterVariants61", false},
    {"cv62", u"Character Variants 62", u"CharacterVariants62", false},
    {"cv63", u"Character Variants 63", u"CharacterVariants63", false},
    {"cv64", u"Character Variants 64", u"CharacterVariants64", false},
    {"cv65", u"Character Variants 65", u"CharacterVariants65", false},
    {"cv66", u"Character Variants 66", u"CharacterVariants66", false},
    {"cv67", u"Character Variants 67", u"CharacterVariants67", false},
    {"cv68", u"Character Variants 68", u"CharacterVariants68", false},
    {"cv69", u"Character Variants 69", u"CharacterVariants69", false},
    {"cv70", u"Character Variants 70", u"CharacterVariants70", false},
    {"cv71", u"Character Variants 71", u"CharacterVariants71", false},
    {"cv72", u"Character Variants 72", u"CharacterVariants72", false},
    {"cv73", u"Character Variants 73", u"CharacterVariants73", false},
    {"cv74", u"Character Variants 74", u"CharacterVariants74", false},
    {"cv75", u"Character Variants 75", u"CharacterVariants75", false},
    {"cv76", u"Character Variants 76", u"CharacterVariants76", false},
    {"cv77", u"Character Variants 77", u"CharacterVariants77", false},
    {"cv78", u"Character Variants 78", u"CharacterVariants78", false},
    {"cv79", u"Character Variants 79", u"CharacterVariants79", false},
    {"cv80", u"Character Variants 80", u"CharacterVariants80", false},
    {"cv81", u"Character Variants 81", u"CharacterVariants81", false},
    {"cv82", u"Character Variants 82", u"CharacterVariants82", false},
    {"cv83", u"Character Variants 83", u"CharacterVariants83", false},
    {"cv84", u"Character Variants 84", u"CharacterVariants84", false},
    {"cv85", u"Character Variants 85", u"CharacterVariants85", false},
    {"cv86", u"Character Variants 86", u"CharacterVariants86", false},
    {"cv87", u"Character Variants 87", u"CharacterVariants87", false},
    {"cv88", u"Character Variants 88", u"CharacterVariants88", false},
    {"cv89", u"Character Variants 89", u"CharacterVariants89", false},
    {"cv90", u"Character Variants 90", u"CharacterVariants90", false},
    {"cv91", u"Character Variants 91", u"CharacterVariants91", false},
    {"cv92", u"Character Variants 92", u"CharacterVariants92", false},
    {"cv93", u"Character Variants 93", u"CharacterVariants93", false},
    {"cv94", u"Character Variants 94", u"CharacterVariants94", false},
    {"cv95", u"Character Variants 95", u"CharacterVariants95", false},
    {"cv96", u"Character Variants 96", u"CharacterVariants96", false},
    {"cv97", u"Character Variants 97", u"CharacterVariants97", false},
    {"cv98", u"Character Variants 98", u"CharacterVariants98", false},
    {"cv99", u"Character Variants 99", u"CharacterVariants99", false},
    {"c2pc", u"Petite Capitals From Capitals", u"PetiteCapitalsFromCapitals", false},
    {"c2sc", u"Small Capitals From Capitals", u"SmallCapitalsFromCapitals", false},
    {"dist", u"Distances", u"Distances", false},
    {"dlig", u"Discretionary Ligatures", u"DiscretionaryLigatures", false},
    {"dnom", u"Denominators", u"Denominators", false},
    {"dtls", u"Dotless Forms", u"DotlessForms", false},
    {"expt", u"Expert Forms", u"ExpertForms", false},
    {"falt", u"Final Glyph on Line Alternates", u"FinalGlyphOnLineAlternates", false},
    {"fin2", u"Terminal Forms #2", u"TerminalForms2", false},
    {"fin3", u"Terminal Forms #3", u"TerminalForms3", false},
    {"fina", u"Terminal Forms", u"TerminalForms", false},
    {"flac", u"Flattened accent forms", u"FlattenedAccentForms", false},
    {"frac", u"Fractions", u"Fractions", false},
    {"fwid", u"Full Widths", u"FullWidths", false},
    {"half", u"Half Forms", u"HalfForms", false},
    {"haln", u"Halant Forms", u"HalantForms", false},
    {"halt", u"Alternate Half Widths", u"AlternateHalfWidths", false},
    {"hist", u"Historical Forms", u"HistoricalForms", false},
    {"hkna", u"Horizontal Kana Alternates", u"HorizontalKanaAlternates", false},
    {"hlig", u"Historical Ligatures", u"HistoricalLigatures", false},
    {"hngl", u"Hangul", u"Hangul", false},
    {"hojo", u"Hojo Kanji Forms (JIS X 0212-1990 Kanji Forms)", u"HojoKanjiForms", false},
    {"hwid", u"Half Widths", u"HalfWidths", false},
    {"init", u"Initial Forms", u"InitialForms", false},
    {"isol", u"Isolated Forms", u"IsolatedForms", false},
    {"ital", u"Italics", u"Italics", false},
    {"jalt", u"Justification Alternates", u"JustificationAlternates", false},
    {"jp78", u"JIS78 Forms", u"JIS78Forms", false},
    {"jp83", u"JIS83 Forms", u"JIS83Forms", false},
    {"jp90", u"JIS90 Forms", u"JIS90Forms", false},
    {"jp04", u"JIS2004 Forms", u"JIS2004Forms", false},
    {"kern", u"Kerning", u"Kerning", false},
    {"lfbd", u"Left Bounds", u"LeftBounds", false},
    {"liga", u"Standard Ligatures", u"StandardLigatures", false},
    {"ljmo", u"Leading Jamo Forms", u"LeadingJamoForms", false},
    {"lnum", u"Lining Figures", u"LiningFigures", false},
    {"locl", u"Localized Forms", u"LocalizedForms", false},
    {"ltra", u"Left-to-right alternates", u"LeftToRightAlternates", false},
    {"ltrm", u"Left-to-right mirrored forms", u"LeftToRightMirroredForms", false},
    {"mark", u"Mark Positioning", u"MarkPositioning", false},
    {"med2", u"Medial Forms #2", u"MedialForms2", false},
    {"medi", u"Medial Forms", u"MedialForms", false},
    {"mgrk", u"Mathematical Greek", u"MathematicalGreek", false},
    {"mkmk", u"Mark to Mark Positioning", u"MarkToMarkPositioning", false},
    {"mset", u"Mark Positioning via Substitution", u"MarkPositioningViaSubstitution", false},
    {"nalt", u"Alternate Annotation Forms", u"AlternateAnnotationForms", false},
    {"nlck", u"NLC Kanji Forms", u"NLCKanjiForms", false},
    {"nukt", u"Nukta Forms", u"NuktaForms", false},
    {"numr", u"Numerators", u"Numerators", false},
    {"onum", u"Oldstyle Figures", u"OldstyleFigures", false},
    {"opbd", u"Optical Bounds", u"OpticalBounds", false},
    {"ordn", u"Ordinals", u"Ordinals", false},
    {"ornm", u"Ornaments", u"Ornaments", false},
    {"palt", u"Proportional Alternate Widths", u"ProportionalAlternateWidths", false},
    {"pcap", u"Petite Capitals", u"PetiteCapitals", false},
    {"pkna", u"Proportional Kana", u"ProportionalKana", false},
    {"pnum", u"Proportional Figures", u"ProportionalFigures", false},
    {"pref", u"Pre-Base Forms", u"PreBaseForms", false},
    {"pres", u"Pre-base Substitutions", u"PreBaseSubstitutions", false},
    {"pstf", u"Post-base Forms", u"PostBaseForms", false},
    {"psts", u"Post-base Substitutions", u"PostBaseSubstitutions", false},
    {"pwid", u"Proportional Widths", u"ProportionalWidths", false},
    {"qwid", u"Quarter Widths", u"QuarterWidths", false},
    {"rand", u"Randomize", u"Randomize", false},
    {"rclt", u"Required Contextual Alternates", u"RequiredContextualAlternates", false},
    {"rkrf", u"Rakar Forms", u"RakarForms", false},
    {"rlig", u"Required Ligatures", u"RequiredLigatures", false},
    {"rphf", u"Reph Forms", u"RephForms", false},
    {"rtbd", u"Right Bounds", u"RightBounds", false},
    {"rtla", u"Right-to-left alternates", u"RightToLeftAlternates", false},
    {"rtlm", u"Right-to-left mirrored forms", u"RightToLeftMirroredForms", false},
    {"ruby", u"Ruby Notation Forms", u"RubyNotationForms", false},
    {"rvrn", u"Required Variation Alternates", u"RequiredVariationAlternates", false},
    {"salt", u"Stylistic Alternates", u"StylisticAlternates", false},
    {"sinf", u"Scientific Inferiors", u"ScientificInferiors", false},
    {"size", u"Optical size", u"OpticalSize", false},
    {"smcp", u"Small Capitals", u"SmallCapitals", false},
    {"smpl", u"Simplified Forms", u"SimplifiedForms", false},
    {"ss01", u"Stylistic Set 1", u"StylisticSet1", false},
    {"ss02", u"Stylistic Set 2", u"StylisticSet2", false},
    {"ss03", u"Stylistic Set 3", u"StylisticSet3", false},
    {"ss04", u"Stylistic Set 4", u"StylisticSet4", false},
    {"ss05", u"Stylistic Set 5", u"StylisticSet5", false},
    {"ss06", u"Stylistic Set 6", u"StylisticSet6", false},
    {"ss07", u"Stylistic Set 7", u"StylisticSet7", false},
    {"ss08", u"Stylistic Set 8", u"StylisticSet8", false},
    {"ss09", u"Stylistic Set 9", u"StylisticSet9", false},
    {"ss10", u"Stylistic Set 10", u"StylisticSet10", false},
    {"ss11", u"Stylistic Set 11", u"StylisticSet11", false},
    {"ss12", u"Stylistic Set 12", u"StylisticSet12", false},
    {"ss13", u"Stylistic Set 13", u"StylisticSet13", false},
    {"ss14", u"Stylistic Set 14", u"StylisticSet14", false},
    {"ss15", u"Stylistic Set 15", u"StylisticSet15", false},
    {"ss16", u"Stylistic Set 16", u"StylisticSet16", false},
    {"ss17", u"Stylistic Set 17", u"StylisticSet17", false},
    {"ss18", u"Stylistic Set 18", u"StylisticSet18", false},
    {"ss19", u"Stylistic Set 19", u"StylisticSet19", false},
    {"ss20", u"Stylistic Set 20", u"StylisticSet20", false},
    {"ssty", u"Math script style alternates", u"MathScriptStyleAlternates", false},
    {"stch", u"Stretching Glyph Decomposition", u"StretchingGlyphDecomposition", false},
    {"subs", u"Subscript", u"Subscript", false},
    {"sups", u"Superscript", u"Superscript", false},
    {"swsh", u"Swash", u"Swash", false},
    {"titl", u"Titling", u"Titling", false},
    {"tjmo", u"Trailing Jamo Forms", u"TrailingJamoForms", false},
    {"tnam", u"Traditional Name Forms", u"TraditionalNameForms", false},
    {"tnum", u"Tabular Figures", u"TabularFigures", false},
    {"trad", u"Traditional Forms", u"TraditionalForms", false},
    {"twid", u"Third Widths", u"ThirdWidths", false},
    {"unic", u"Unicase", u"Unicase", false},
    {"valt", u"Alternate Vertical Metrics", u"AlternateVerticalMetrics", false},
    {"vatu", u"Vattu Variants", u"VattuVariants", false},
    {"vchw", u"Vertical Contextual Half-width Spacing", u"VerticalContextualHalfWidthSpacing", false},
    {"vert", u"Vertical Writing", u"VerticalWriting", false},
    {"vhal", u"Alternate Vertical Half Metrics", u"AlternateVerticalHalfMetrics", false},
    {"vjmo", u"Vowel Jamo Forms", u"VowelJamoForms", false},
    {"vkna", u"Vertical Kana Alternates", u"VerticalKanaAlternates", false},
    {"vkrn", u"Vertical Kerning", u"VerticalKerning", false},
    {"vpal", u"Proportional Alternate Vertical Metrics", u"ProportionalAlternateVerticalMetrics", false},
    {"vrt2", u"Vertical Alternates and Rotation", u"VerticalAlternatesAndRotation", false},
    {"vrtr", u"Vertical Alternates for Rotation", u"VerticalAlternatesForRotation", false},
    {"zero", u"Slashed Zero", u"SlashedZero", false},
    {"crcy", u"Currency", u"Currency", true},
    {"dpng", u"Diphthongs", u"Diphthongs", true},
    {"jajp", u"Japanese Forms", u"JapaneseForms", true},
    {"kokr", u"Korean Forms", u"KoreanForms", true},
    {"vivn", u"Vietnamese Forms", u"VietnameseForms", true},
    {"zhcn", u"Simplified Chinese Forms", u"SimplifiedChineseForms", true},
    {"zhtw", u"Traditional Chinese Forms", u"TraditionalChineseForms", true},
    {"trak", u"Trak", u"Trak", true},
    {"vrot", u"Vrot", u"Vrot", true},
};

// Read only by IsDefaultFeatureTag, so the order here has no effect on a list. A tag put here also
// needs a row in kFeatureRows, because AddDefaultFeatures walks that table and would otherwise not
// add it. Write each tag with its full four characters, since it is compared without padding.
const char* const kDefaultFeatures[] = {
    "abvf", "abvm", "abvs", "blwm", "blws", "calt", "ccmp", "clig",
    "cpsp", "curs", "fin2", "fin3", "fina", "haln", "init", "isol",
    "kern", "liga", "ljmo", "locl", "mark", "med2", "medi", "mkmk",
    "opbd", "palt", "pres", "psts", "rlig", "size", "tjmo", "vjmo",
};

// Returns a pointer into kFeatureRows, which lives as long as the program, so callers may hold it
// and must not free it. Null means that the tag is not registered, and every caller tests for
// that. The index is a function-local static: it is built once, on the first call, and C++ guards
// that initialisation between threads.
const TOpenTypeFeatureDesc* FindRow(const TTag& tag) {
    // The rows by the value of their four-character tag (of equal tags the first row).
    static const std::vector<std::pair<uint32_t, const TOpenTypeFeatureDesc*>> byValue = [] {
        // Each pair holds the tag's numeric value as the search key and the address of its row.
        std::vector<std::pair<uint32_t, const TOpenTypeFeatureDesc*>> rows;
        // The loop variable must stay a reference: with a copy, the stored address would point at
        // a temporary object and not at the table row. The length test in the body leaves out a
        // row whose tag has not exactly four characters, because the search value is built from a
        // padded tag.
        for (const TOpenTypeFeatureDesc& row : kFeatureRows)
            if (TTag(row.Feature).Length == 4) rows.emplace_back(TTag(row.Feature).Value(), &row);
        // The table is not in tag order ('c2pc' follows 'cv99', 'crcy' follows 'zero'), so the
        // binary search needs this sort. It is stable and compares the values only, so rows with
        // equal tags keep their table order and the search meets the first of them.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return rows;
    }();
    // The argument may be shorter than four characters. Padding brings it to the form that the
    // index keys have.
    const uint32_t value = TTag::Padded(tag).Value();
    // Finds the first entry whose value is not below the wanted one. The comparison here must
    // order by the same value as the sort above.
    const auto it = std::lower_bound(byValue.begin(), byValue.end(), value,
                                     [](const auto& row, uint32_t v) { return row.first < v; });
    // The search can stop at the end or on a larger tag when the wanted one is absent, so both
    // cases are tested, the end first because it must not be dereferenced.
    return it != byValue.end() && it->first == value ? it->second : nullptr;
}

// Takes a raw tag byte and compares it with the ASCII range, so the result does not depend on the
// locale.
bool IsAsciiDigit(uint8_t c) { return c >= '0' && c <= '9'; }

} // namespace

// Checks the form only; whether the tag is registered plays no part, so "abcd" passes.
bool IsValidTagString(const QString& text) {
    // The length is taken before trimming: "yi  " with its two blanks passes, while "kern" with
    // one blank after it has five characters and fails. Trimming serves only to refuse an empty or
    // all-blank text.
    if (text.size() > 4 || text.trimmed().isEmpty()) return false;
    // Blanks inside or in front of the text are allowed here, because 0x20 belongs to the range. A
    // tab passes the trimming test when other characters stand beside it, and is refused by this
    // loop.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

// The check comes before the assignment, so a caller's tag keeps its old value on failure. A short
// text is accepted and filled up: "yi" gives 'yi  '.
bool TryStrToTag(const QString& text, TTag& tag) {
    if (!IsValidTagString(text)) return false;
    // Every character is ASCII, so the 8-bit code page keeps it as it is.
    tag = TTag::Padded(TTag(text));
    return true;
}

// Follows the same rule as TryStrToTag and does not consult the registry, so a well-formed but
// unregistered tag is accepted. Use IsKnownFeatureTag to ask for registration.
bool TryStrToFeatureTag(const QString& text, TTag& tag) { return TryStrToTag(text, tag); }

QString TagToTrimmedString(const TTag& tag) {
    // Padding first makes a short tag and its blank-filled form give the same text. Only blanks at
    // the end are cut: a leading blank stays, and a tag of four blanks ends as an empty text.
    QString text = TTag::Padded(tag).ToQString();
    while (text.endsWith(u' ')) text.chop(1);
    return text;
}

// Makes a tag byte fit for display in the description of an unknown tag.
QChar SafeTagChar(uint8_t b) {
    // The byte is used directly as a code point up to U+00FF, so 0xE9 becomes U+00E9. The gap from
    // 0x7F to 0xA0 covers the delete character, the C1 controls and the no-break space, which
    // would be invisible in a text.
    if ((b >= 0x20 && b <= 0x7E) || b >= 0xA1) return QChar(char16_t(b));
    return QChar(u'_');
}

// Looks the row up once and builds the text from it, so a known tag gives a readable phrase and an
// unknown one still gives a non-empty text.
QString FeatureTagToDescription(const TTag& tag) {
    if (const TOpenTypeFeatureDesc* row = FindRow(tag)) {
        QString text = QString::fromUtf16(row->Description);
        // The mark is added here and is not part of the table text: 'crcy' gives "Currency
        // (Deprecated)".
        if (row->Deprecated) text += QStringLiteral(" (Deprecated)");
        return text;
    }
    // An unregistered tag keeps its full width here, trailing blanks included, so 'zz' gives
    // "Unknown_zz" followed by two blanks. FeatureTagToShortName trims them.
    QString text = QStringLiteral("Unknown_");
    const TTag padded = TTag::Padded(tag);
    // Goes byte by byte so that a control byte shows as an underscore and the text still has four
    // characters after the prefix.
    for (uint8_t c : padded.Chars) text += SafeTagChar(c);
    return text;
}

// Works like FeatureTagToDescription but takes the identifier-like column, so its suffix is joined
// with an underscore and has no blank or parenthesis.
QString FeatureTagToShortName(const TTag& tag) {
    if (const TOpenTypeFeatureDesc* row = FindRow(tag)) {
        QString text = QString::fromUtf16(row->ShortName);
        // For example, 'vrot' gives "Vrot_Deprecated".
        if (row->Deprecated) text += QStringLiteral("_Deprecated");
        return text;
    }
    // The tag's own characters are used after trimming, without SafeTagChar: 'zz' gives
    // "Unknown_zz".
    return QStringLiteral("Unknown_") + FeatureTagToTrimmedString(tag);
}

QString FeatureTagToTrimmedString(const TTag& tag) { return TagToTrimmedString(tag); }

// Deprecated features have rows too, so they count as known.
bool IsKnownFeatureTag(const TTag& tag) { return FindRow(tag) != nullptr; }

// False has two meanings, a current feature or a tag without a row. A caller that must tell them
// apart also needs IsKnownFeatureTag.
bool IsDeprecatedFeatureTag(const TTag& tag) {
    const TOpenTypeFeatureDesc* row = FindRow(tag);
    // The null test has to come first, since FindRow gives null for an unregistered tag.
    return row && row->Deprecated;
}

bool IsDefaultFeatureTag(const TTag& tag) {
    // Padded once, outside the scan, so that a short tag can equal one of the four-character
    // entries.
    const TTag padded = TTag::Padded(tag);
    return std::any_of(std::begin(kDefaultFeatures), std::end(kDefaultFeatures),
                       [&](const char* t) { return TTag(t) == padded; });
}

// Decides by the tag's characters and not by the registry, so 'ss21' falls in the stylistic set
// group although the table ends at 'ss20'.
TFeatureParamGroup FeatureParamGroup(const TTag& tag) {
    const TTag t = TTag::Padded(tag);
    if (t == TTag("size")) return fpgOpticalSize;
    // Padding guarantees that positions 2 and 3 can be read. A blank there is no digit, so 'ss1'
    // padded to 'ss1 ' belongs to no group.
    const bool digits = IsAsciiDigit(t.Chars[2]) && IsAsciiDigit(t.Chars[3]);
    if (digits && t.Chars[0] == 's' && t.Chars[1] == 's') return fpgStylisticSet;
    if (digits && t.Chars[0] == 'c' && t.Chars[1] == 'v') return fpgCharacterVariants;
    return fpgUndefined;
}

// The first two characters are not looked at, so 'jp78' gives 78 just as 'cv78' does. To get a
// number only for stylistic sets and character variants, test FeatureParamGroup first.
int32_t TagIndex(const TTag& tag) {
    const TTag t = TTag::Padded(tag);
    // Both characters must be digits: 'fin2' gives -1 because its third character is 'n'. As
    // results run from 0 to 99, -1 cannot be mistaken for a number.
    if (!IsAsciiDigit(t.Chars[2]) || !IsAsciiDigit(t.Chars[3])) return -1;
    // For 'ss12' this is 1 * 10 + 2 = 12, and for 'cv07' it is 0 * 10 + 7 = 7.
    return (t.Chars[2] - '0') * 10 + (t.Chars[3] - '0');
}

// Taken from the array's size, so it follows when rows are added or removed.
int32_t FeatureRegistryCount() { return static_cast<int32_t>(std::size(kFeatureRows)); }

// The reference points into the constant table and stays valid for the whole run.
const TOpenTypeFeatureDesc& FeatureRegistryRow(int32_t index) {
    // Valid indexes run from 0 to the count minus one. The signed parameter makes the test for
    // negative values necessary.
    if (index < 0 || index >= FeatureRegistryCount())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return kFeatureRows[index];
}

// Keeps the list free of duplicates only for what comes in through this method; the plain Add that
// LoadFromString and Assign use has no such test.
bool TOpenTypeFeatureTagRecList::AddFeature(const TTag& tag) {
    // The padded form is used both for the search and for storing, so adding 'yi' after 'yi  ' is
    // recognised as a repeat.
    const TTag padded = TTag::Padded(tag);
    if (Contains(padded)) return false;
    Add(padded);
    return true;
}

// False can mean that the tag is malformed or that the list already holds it; the result does not
// tell which.
bool TOpenTypeFeatureTagRecList::AddFeatureByValue(const TTag& tag) {
    TTag checked;
    // Sends the tag through its text form to reuse the rule for typed text. A tag of four blanks
    // or one with a control character is refused here and does not reach the list.
    if (!TryStrToTag(TTag::Padded(tag).ToQString(), checked)) return false;
    return AddFeature(checked);
}

bool TOpenTypeFeatureTagRecList::RemoveFeature(const TTag& tag) {
    // Stored tags are padded, so the search key must be padded as well. When a loaded list holds a
    // tag twice, one call removes the first copy and leaves the second.
    const int32_t i = IndexOf(TTag::Padded(tag));
    if (i < 0) return false;
    Delete(i);
    return true;
}

// The comparison returns a negative, zero or positive number, as QString::compare does. Tags that
// differ only in case, such as 'KERN' and 'kern', compare as equal, so do not rely on this
// comparison for their relative order.
void TOpenTypeFeatureTagRecList::SortByTag() {
    Sort([](const TTag& a, const TTag& b) {
        return a.ToQString().compare(b.ToQString(), Qt::CaseInsensitive);
    });
}

// Does not clear the list. Tags already present keep their place, and the missing ones are
// appended in registry order, so a second call changes nothing.
void TOpenTypeFeatureTagRecList::AddDefaultFeatures() {
    for (const TOpenTypeFeatureDesc& row : kFeatureRows)
        if (IsDefaultFeatureTag(TTag(row.Feature))) AddFeature(TTag(row.Feature));
}

// Both tags are also in the default set, so after AddDefaultFeatures this call adds nothing. Tags
// already in the list are not moved.
void TOpenTypeFeatureTagRecList::AddKernFeature() {
    AddFeature(TTag("kern"));
    AddFeature(TTag("palt"));
}

// Takes deprecated features as well, and they come last because their rows end the table. The list
// is not cleared first.
void TOpenTypeFeatureTagRecList::AddAllKnownFeatures() {
    for (const TOpenTypeFeatureDesc& row : kFeatureRows) AddFeature(TTag(row.Feature));
}

// Writes the form that LoadFromString reads, in list order. An empty list gives an empty text,
// which loads as an empty list again.
QString TOpenTypeFeatureTagRecList::SaveToString() const {
    QString text;
    for (int32_t i = 0; i < Count(); ++i) {
        if (i > 0) text += u',';
        QString item = Items(i).ToQString();
        // A padded tag holds blanks, and LoadFromString ends an unquoted item at a blank, so 'yi
        // ' must be quoted to keep its text whole. A quote inside the tag is doubled, which the
        // reader turns back into one. Tags such as 'kern' are written bare.
        if (item.contains(u' ') || item.contains(u',') || item.contains(u'"'))
            item = u'"' + item.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        text += item;
    }
    return text;
}

// A small scanner that moves one position through the text and accepts both quoted and bare items.
// Malformed items are dropped without an error, so the list can end up shorter than the text
// suggests.
void TOpenTypeFeatureTagRecList::LoadFromString(const QString& text) {
    // The old contents go before anything is read, so a text without a valid item leaves the list
    // empty.
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Treats every character up to U+0020 as a blank, so tabs and line breaks separate items too.
    auto skipBlanks = [&] { while (i < n && text[i].unicode() <= u' ') ++i; };
    skipBlanks();
    // Each pass reads one item and then at most one comma. For the text kern "yi  ",,ss01 the
    // passes read kern, the quoted item, an empty item between the commas, and ss01, which leaves
    // three tags. Each pass moves forward: it takes a quote, at least one character or, for an
    // empty item, the comma.
    while (i < n) {
        QString item;
        // A quote opens a quoted item only as its first character; further on in a bare item it is
        // an ordinary character.
        if (text[i] == u'"') {
            ++i;
            // If the closing quote is missing, the loop stops at the end of the text and what was
            // collected is still tried as a tag.
            while (i < n) {
                if (text[i] == u'"') {
                    // Two quotes in a row stand for one quote in the item, the reverse of the
                    // doubling in SaveToString. The bounds test must come before the look at the
                    // next character.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    // A single quote closes the item and is stepped over, so that the comma test
                    // below sees what follows it.
                    ++i;
                    break;
                }
                // Between quotes, blanks and commas belong to the item.
                item += text[i++];
            }
        } else {
            while (i < n && text[i].unicode() > u' ' && text[i] != u',') item += text[i++];
        }
        TTag tag;
        // An empty item or one longer than four characters fails here and is skipped, while a
        // short one is padded. Add is used rather than AddFeature, so the list repeats what the
        // text repeats.
        if (TryStrToTag(item, tag)) Add(tag);
        // Blanks may stand on either side of a comma. If no comma follows, the next pass simply
        // starts at the next item, which is how a blank alone separates.
        skipBlanks();
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
        }
    }
}

// Copies with Add, so the order and any duplicates of the source are kept, which AddFeature would
// not do.
void TOpenTypeFeatureTagRecList::Assign(const TOpenTypeFeatureTagRecList& source) {
    Clear();
    for (const TTag& tag : source) Add(tag);
}

// Forms a union: existing tags keep their places and new ones follow in the other list's order.
// With 'kern', 'liga' here and 'liga', 'ss01' in the other list, the result is 'kern', 'liga',
// 'ss01'.
void TOpenTypeFeatureTagRecList::DoInclude(const TOpenTypeFeatureTagRecList& other) {
    for (const TTag& tag : other) AddFeature(tag);
}

// Removes one occurrence for each entry of the other list, and tags that are not here are passed
// over. From 'kern', 'kern', 'liga', excluding a single 'kern' leaves 'kern', 'liga'.
void TOpenTypeFeatureTagRecList::DoExclude(const TOpenTypeFeatureTagRecList& other) {
    for (const TTag& tag : other) RemoveFeature(tag);
}

} // namespace vellumite
