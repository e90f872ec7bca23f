// The OpenType tag registries: every script, feature and language row, judged where a peer
// knows the same data (fontTools for the Unicode script names, HarfBuzz for the language tags).

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "fontdata/opentype_feature_tags.h"
#include "fontdata/opentype_language_tags.h"
#include "fontdata/opentype_script_tags.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

// The size is checked separately because TryStrToTag pads short text: "yi" without its two blanks
// would be accepted there, but a registry row has to spell out all four bytes.
bool IsValidRegistryTag(const char* text) {
    TTag tag;
    return QByteArray(text).size() == 4 && TryStrToTag(QString::fromLatin1(text), tag);
}

// The feature short-name rule, written out here a second time: no parenthesised part,
// runs of characters other than ASCII letters and digits dropped, words capitalised.
QString FeatureShortNameByRule(QString description) {
    // The parenthesised part has to go first; once the text is split at the brackets, its words
    // could not be told from the rest.
    description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)")));
    QString result;
    // Only the first letter of a word is changed, the rest keeps its case: "Stylistic Set 7"
    // becomes "StylisticSet7".
    for (const QString& word : description.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                 Qt::SkipEmptyParts))
        result += word.left(1).toUpper() + word.mid(1);
    return result;
}

} // namespace

TEST(OpenTypeRegistry, EveryScriptRow) {
    ASSERT_EQ(ScriptRegistryCount(), 174);
    QSet<QString> seen;
    for (int32_t i = 0; i < ScriptRegistryCount(); ++i) {
        const TOpenTypeScriptDesc& row = ScriptRegistryRow(i);
        SCOPED_TRACE(row.Tag);
        EXPECT_TRUE(IsValidRegistryTag(row.Tag));
        EXPECT_TRUE(IsKnownScriptTag(TTag(row.Tag)));
        const QString description = QString::fromUtf16(row.Description);
        EXPECT_FALSE(description.isEmpty());
        // The first row of a tag answers for it ('kana' stands for Hiragana and Katakana).
        if (!seen.contains(QString::fromLatin1(row.Tag))) {
            EXPECT_EQ(ScriptTagToDescription(TTag(row.Tag)), description);
        }
        // The tag is recorded only after the check above; recorded earlier, every row would count
        // as seen and no description would be compared.
        seen.insert(QString::fromLatin1(row.Tag));
        // A short name is an identifier.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"))
                        .match(ScriptRegistryShortName(i)).hasMatch()) << ScriptRegistryShortName(i).toStdString();
    }
    // One fewer than the rows, because 'kana' has two of them.
    EXPECT_EQ(seen.size(), 173);
    EXPECT_EQ(ScriptTagToDescription("kana"), "Hiragana");
    EXPECT_EQ(ScriptTagToDescription("xxxx"), "Unknown");
    EXPECT_EQ(ScriptTagToTrimmedString("yi  "), "yi");
    // Short names are fetched by row, so this finds the first row with the tag; an unknown tag
    // gives an empty name, which fails the comparison.
    auto shortNameOf = [](const char* tag) {
        for (int32_t i = 0; i < ScriptRegistryCount(); ++i)
            if (TTag(ScriptRegistryRow(i).Tag) == TTag(tag)) return ScriptRegistryShortName(i);
        return QString();
    };
    EXPECT_EQ(shortNameOf("bng2"), "BengaliV2");
    EXPECT_EQ(shortNameOf("phag"), "PhagsPa");
    EXPECT_EQ(shortNameOf("nko "), "NKo");
    EXPECT_EQ(shortNameOf("nshu"), "Nushu");
    EXPECT_EQ(shortNameOf("mand"), "MandaicMandaean");
}

TEST(OpenTypeRegistry, ScriptTagsFromUnicodeNamesAgreeWithFontTools) {
    // Every Unicode script fontTools knows, by its Scripts.txt name, with fontTools' tags
    // (an Indic script's version-2 tag first).
    QString out;
    // Zyyy, Zinh and Zzzz stand for common, inherited and unknown characters, not for scripts, and
    // are left out. Blanks inside tags are printed as underscores so that each line can be split
    // at its blanks.
    ASSERT_TRUE(RunPython(QStringLiteral(
        "from fontTools.unicodedata import Scripts, ot_tags_from_script\n"
        "for code, name in sorted(Scripts.NAMES.items()):\n"
        "    if code in ('Zyyy', 'Zinh', 'Zzzz'): continue\n"
        "    print(name, ' '.join(t.replace(' ', '_') for t in ot_tags_from_script(code)))\n"), out))
        << out.toStdString();
    int both = 0, indic = 0;
    QStringList untagged, unknown;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        const QString name = fields[0];
        QStringList theirs = fields.mid(1);
        // Only the tags get their blanks back; the underscores in a name such as Old_Italic belong
        // to it.
        for (QString& t : theirs) t.replace(u'_', u' ');
        const TTag ours = ScriptTagFromUnicodeScriptName(name);
        SCOPED_TRACE(name.toStdString());
        // Two different misses: SCRIPT_UNTAGGED is a script the registry knows but has no single
        // tag for, SCRIPT_NONE a name it does not know at all. Both skip the comparison and are
        // judged after the loop.
        if (ours == SCRIPT_UNTAGGED) { untagged << name; continue; }
        if (ours == SCRIPT_NONE) { unknown << name; continue; }
        ++both;
        EXPECT_TRUE(theirs.contains(ours.ToQString())) << ours.ToQString().toStdString();
        // More than one tag from fontTools means a script with a newer and an older tag, the newer
        // one first. For Bengali 'bng2' is expected; Oriya must give the last one, 'orya'.
        if (theirs.size() > 1) {
            ++indic;
            // The version-2 tag, except for the old name of Odia, which keeps its old tag.
            EXPECT_EQ(ours.ToQString(), name == "Oriya" ? theirs.last() : theirs.first());
        }
    }
    // Keeps the test from passing on little or no output, when the loop would compare next to
    // nothing.
    EXPECT_GE(both, 150);
    EXPECT_EQ(indic, 10);
    EXPECT_EQ(untagged, (QStringList{"Canadian_Aboriginal", "Cuneiform"}));
    // Scripts that have no row here are the ones the registry gained after it was taken.
    for (const QString& name : unknown) EXPECT_FALSE(IsKnownScriptTag(TTag::Padded(TTag(name.left(4).toLower()))));
    // Leaves room for a fontTools that knows a few newer scripts, but not for a lookup that fails
    // widely.
    EXPECT_LE(unknown.size(), 5) << unknown.join(u' ').toStdString();
    // Special names and the neutral values.
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Common"), SCRIPT_COMMON);
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Inherited"), SCRIPT_INHERITED);
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Old_Italic"), TTag("ital"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Bengali"), TTag("bng2"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Oriya"), TTag("orya"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Klingon"), SCRIPT_NONE);
}

TEST(OpenTypeRegistry, ScriptClassification) {
    // A neutral value gives way to a real script, and two different real scripts make
    // SCRIPT_MIXED. Between neutral values the stronger one stays: common over inherited,
    // inherited over none.
    EXPECT_EQ(CombineScripts(SCRIPT_COMMON, "latn"), TTag("latn"));
    EXPECT_EQ(CombineScripts("latn", "cyrl"), SCRIPT_MIXED);
    EXPECT_EQ(CombineScripts(SCRIPT_INHERITED, SCRIPT_COMMON), SCRIPT_COMMON);
    EXPECT_EQ(CombineScripts(SCRIPT_NONE, SCRIPT_INHERITED), SCRIPT_INHERITED);
    EXPECT_TRUE(IsNeutralScript(SCRIPT_NONE));
    EXPECT_TRUE(IsNeutralScript(SCRIPT_INHERITED));
    // Untagged text does belong to a script, so it must not give way to its neighbours as common
    // characters do.
    EXPECT_FALSE(IsNeutralScript(SCRIPT_UNTAGGED));
    EXPECT_FALSE(IsNeutralScript("latn"));
    int rtl = 0;
    for (int32_t i = 0; i < ScriptRegistryCount(); ++i) rtl += IsRightToLeftScript(TTag(ScriptRegistryRow(i).Tag));
    EXPECT_EQ(rtl, 8);
    EXPECT_TRUE(IsRightToLeftScript("nko "));
    // Direction 0 accepts left-to-right scripts only, 1 right-to-left only, and 2 both.
    for (int32_t direction : {0, 1, 2}) {
        EXPECT_EQ(ScriptMatchesDirection("arab", direction), direction != 0);
        EXPECT_EQ(ScriptMatchesDirection("latn", direction), direction != 1);
    }
}

TEST(OpenTypeRegistry, EveryFeatureRowAndTheShortNameRule) {
    ASSERT_EQ(FeatureRegistryCount(), 250);
    int deprecated = 0, defaults = 0;
    QSet<QString> tags;
    for (int32_t i = 0; i < FeatureRegistryCount(); ++i) {
        const TOpenTypeFeatureDesc& row = FeatureRegistryRow(i);
        const TTag tag(row.Feature);
        SCOPED_TRACE(row.Feature);
        EXPECT_TRUE(IsValidRegistryTag(row.Feature));
        tags.insert(QString::fromLatin1(row.Feature));
        const QString description = QString::fromUtf16(row.Description);
        // The short name is stored in the row, not computed, so an edited description needs its
        // short name edited by the same rule.
        EXPECT_EQ(QString::fromUtf16(row.ShortName), FeatureShortNameByRule(description));
        EXPECT_TRUE(IsKnownFeatureTag(tag));
        EXPECT_EQ(IsDeprecatedFeatureTag(tag), row.Deprecated);
        // Rows hold the plain texts; the lookups add the deprecation mark, " (Deprecated)" to the
        // description and "_Deprecated" to the short name.
        EXPECT_EQ(FeatureTagToDescription(tag), description + (row.Deprecated ? " (Deprecated)" : ""));
        EXPECT_EQ(FeatureTagToShortName(tag),
                  QString::fromUtf16(row.ShortName) + (row.Deprecated ? "_Deprecated" : ""));
        deprecated += row.Deprecated;
        defaults += IsDefaultFeatureTag(tag);
        // Deprecated rows stand last.
        if (i < 241) {
            EXPECT_FALSE(row.Deprecated);
        }
    }
    EXPECT_EQ(tags.size(), 250);
    EXPECT_EQ(deprecated, 9);
    EXPECT_EQ(defaults, 32);
    EXPECT_EQ(FeatureTagToShortName("ccmp"), "GlyphCompositionDecomposition");
    EXPECT_EQ(FeatureTagToShortName("fin2"), "TerminalForms2");
    EXPECT_EQ(FeatureTagToShortName("hojo"), "HojoKanjiForms");
    // The number keeps its leading zero for character variants but loses it for stylistic sets.
    EXPECT_EQ(FeatureTagToDescription("cv07"), "Character Variants 07");
    EXPECT_EQ(FeatureTagToDescription("ss07"), "Stylistic Set 7");
    EXPECT_EQ(FeatureTagToDescription("vrot"), "Vrot (Deprecated)");
    // Both tags lie just outside their ranges, which run from cv01 to cv99 and from ss01 to ss20.
    EXPECT_FALSE(IsKnownFeatureTag("cv00"));
    EXPECT_FALSE(IsKnownFeatureTag("ss21"));
    // The control character is shown as an underscore, while the trailing blank is kept. The
    // closing 0 ends the array as a C string for the tag's constructor.
    const char unknown[5] = {'x', 'y', '\x01', ' ', 0};
    EXPECT_EQ(FeatureTagToDescription(TTag(unknown)), "Unknown_xy_ ");
    EXPECT_EQ(FeatureTagToShortName("zzzz"), "Unknown_zzzz");
    EXPECT_EQ(FeatureTagToTrimmedString("ab  "), "ab");
    EXPECT_TRUE(IsDefaultFeatureTag("kern"));
    EXPECT_FALSE(IsDefaultFeatureTag("smcp"));
}

TEST(OpenTypeRegistry, FeatureParamGroupsAndIndexes) {
    EXPECT_EQ(FeatureParamGroup("size"), fpgOpticalSize);
    EXPECT_EQ(FeatureParamGroup("ss05"), fpgStylisticSet);
    EXPECT_EQ(FeatureParamGroup("cv12"), fpgCharacterVariants);
    // The prefix is not enough: both characters after it must be digits, which neither 'ssty' nor
    // 'cv1a' has.
    EXPECT_EQ(FeatureParamGroup("ssty"), fpgUndefined);
    EXPECT_EQ(FeatureParamGroup("cv1a"), fpgUndefined);
    EXPECT_EQ(TagIndex("ss05"), 5);
    EXPECT_EQ(TagIndex("cv12"), 12);
    EXPECT_EQ(TagIndex("kern"), -1);
}

TEST(OpenTypeRegistry, EveryLanguageRowIsOneHarfBuzzKnows) {
    ASSERT_EQ(LanguageRegistryCount(), 634);
    QStringList tags;
    for (int32_t i = 0; i < LanguageRegistryCount(); ++i) {
        const TOpenTypeLanguageDesc& row = LanguageRegistryRow(i);
        SCOPED_TRACE(row.Tag);
        EXPECT_TRUE(IsValidRegistryTag(row.Tag));
        const QString description = QString::fromUtf16(row.Description);
        EXPECT_FALSE(description.isEmpty());
        // Unlike feature descriptions, language descriptions carry no parenthesised part.
        EXPECT_FALSE(description.contains(u'(')) << description.toStdString();
        EXPECT_TRUE(IsKnownLanguageTag(TTag(row.Tag)));
        EXPECT_EQ(LanguageTagToDescription(TTag(row.Tag)), description);
        tags << QString::fromLatin1(row.Tag);
    }
    // 'DIV ' stands twice (Divehi).
    EXPECT_EQ(tags.count("DIV "), 2);
    // 634 rows with 'DIV ' repeated once leaves 633 different tags.
    EXPECT_EQ(QSet<QString>(tags.begin(), tags.end()).size(), 633);
    // HarfBuzz maps every registered tag to a BCP 47 language ("ach-x-hbot-..." where it
    // keeps the tag beside the language); a tag it does not know comes back as a bare
    // private-use tag "x-hbot-...". Four-letter tags and tags ending in a digit are the
    // ones its fallback cannot guess from the letters.
    tags << QStringLiteral("ZZZZ") << QStringLiteral("ABA9");
    // Tags are joined with a bar because many end in blanks, and those blanks are part of the
    // 32-bit number HarfBuzz is asked about. The script prints one line per tag: the tag with
    // underscores for blanks, then the language or nothing.
    const QString out = PythonOutput(QStringLiteral(
        "import ctypes, sys\n"
        "hb = ctypes.CDLL('libharfbuzz.so.0')\n"
        "hb.hb_ot_tag_to_language.restype = ctypes.c_void_p\n"
        "hb.hb_ot_tag_to_language.argtypes = [ctypes.c_uint32]\n"
        "hb.hb_language_to_string.restype = ctypes.c_char_p\n"
        "hb.hb_language_to_string.argtypes = [ctypes.c_void_p]\n"
        "for line in sys.stdin.read().split('|'):\n"
        "    s = hb.hb_language_to_string(hb.hb_ot_tag_to_language(int.from_bytes(line.encode('latin-1'), 'big')))\n"
        "    print(line.replace(' ', '_'), (s or b'').decode())\n"),
        tags.join(u'|'));
    // An empty answer counts as unknown too. Only answers that start with the private-use mark are
    // caught, so "ach-x-hbot-..." still passes as a known language.
    QStringList unknownToHarfBuzz;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        if (line.section(u' ', 1).isEmpty() || line.section(u' ', 1).startsWith(QStringLiteral("x-hbot")))
            unknownToHarfBuzz << line.section(u' ', 0, 0);
    // The two invented tags must turn up here; if they did not, the check could not tell known
    // tags from unknown ones.
    EXPECT_EQ(unknownToHarfBuzz, (QStringList{"ZZZZ", "ABA9"}));
    // 634 rows and the two invented tags: every tag sent has had its line back.
    EXPECT_EQ(out.count(u'\n'), 636);
}

TEST(OpenTypeRegistry, LanguageTextsAndCaseRepair) {
    EXPECT_EQ(LanguageTagToDescription("DEU "), "German");
    EXPECT_EQ(LanguageTagToDescription("QQQ "), "Unknown");
    EXPECT_EQ(LanguageTagToTrimmedString(DEFAULT_LANGUAGE_TAG), "DFLT");
    EXPECT_EQ(LanguageTagToTrimmedString("HO  "), "HO");
    TTag fixed;
    // The result is true only if the case had to be changed and the changed tag is registered, so
    // the correct "DEU " below gives false.
    EXPECT_TRUE(TryFixLanguageTagCase("deu ", fixed));
    EXPECT_EQ(fixed, TTag("DEU "));
    EXPECT_FALSE(TryFixLanguageTagCase("DEU ", fixed));
    EXPECT_TRUE(TryFixLanguageTagCase("zhtm", fixed));
    EXPECT_EQ(fixed, TTag("ZHTM"));
    EXPECT_TRUE(TryFixLanguageTagCase("Ho  ", fixed));
    // Upper case, but no registered tag.
    EXPECT_FALSE(TryFixLanguageTagCase("qqq ", fixed));
    // The output receives the upper-case tag even when the result is false, so callers must go by
    // the result.
    EXPECT_EQ(fixed, TTag("QQQ "));
}

TEST(OpenTypeRegistry, TagTexts) {
    TTag tag;
    EXPECT_TRUE(TryStrToTag("ab", tag));
    EXPECT_EQ(tag, TTag("ab  "));
    // Refused in turn: too long, empty, nothing but blanks, and a character outside ASCII. The
    // output keeps its old value each time.
    for (const QString& bad : {QString("abcde"), QString(""), QString("    "), QString("a\u00E9")}) {
        TTag untouched("kern");
        EXPECT_FALSE(TryStrToTag(bad, untouched)) << bad.toStdString();
        EXPECT_EQ(untouched, TTag("kern"));
    }
    // A leading blank is kept and counts as one of the four characters; only the end is padded.
    EXPECT_TRUE(TryStrToFeatureTag(" ab", tag));
    EXPECT_EQ(tag, TTag(" ab "));
    // Characters at the edges of the printable ranges: 0x1F, 0x7F and the no-break space 0xA0 are
    // replaced, 0xA1 is kept.
    EXPECT_EQ(SafeTagChar(0x41), QChar(u'A'));
    EXPECT_EQ(SafeTagChar(0x7F), QChar(u'_'));
    EXPECT_EQ(SafeTagChar(0xA0), QChar(u'_'));
    EXPECT_EQ(SafeTagChar(0xA1), QChar(0xA1));
    EXPECT_EQ(SafeTagChar(0x1F), QChar(u'_'));
}

TEST(OpenTypeRegistry, FeatureTagLists) {
    TOpenTypeFeatureTagRecList list;
    list.AddKernFeature();
    EXPECT_EQ(list.SaveToString(), "kern,palt");
    // Adding the pair again changes nothing, since both tags are already in the list.
    list.AddKernFeature();
    EXPECT_EQ(list.Count(), 2);
    const char control[5] = {'k', '\x02', 'r', 'n', 0};
    EXPECT_FALSE(list.AddFeatureByValue(TTag(control)));
    // The tag is padded to "lao " and then quoted in the text, because a bare blank would be read
    // as a separator and lost on loading.
    EXPECT_TRUE(list.AddFeatureByValue("lao"));
    EXPECT_EQ(list.SaveToString(), "kern,palt,\"lao \"");

    TOpenTypeFeatureTagRecList loaded;
    loaded.LoadFromString(list.SaveToString());
    EXPECT_EQ(loaded.ToArray(), list.ToArray());
    // Blanks separate outside quotes; invalid items are dropped, duplicates kept.
    loaded.LoadFromString(" liga  smcp,,toolong,\"a,b\" liga");
    EXPECT_EQ(loaded.SaveToString(), "liga,smcp,\"a,b \",liga");

    TOpenTypeFeatureTagRecList sorted;
    sorted.LoadFromString("smcp,KERN,aalt,Liga");
    // This order ignores case. Comparing the tags themselves would put KERN and Liga before aalt,
    // as capitals have the smaller values.
    sorted.SortByTag();
    EXPECT_EQ(sorted.SaveToString(), "aalt,KERN,Liga,smcp");

    TOpenTypeFeatureTagRecList defaults;
    defaults.AddDefaultFeatures();
    EXPECT_EQ(defaults.Count(), 32);
    EXPECT_EQ(defaults.First(), TTag("abvf"));
    TOpenTypeFeatureTagRecList all;
    all.AddAllKnownFeatures();
    EXPECT_EQ(all.Count(), 250);
    all.DoExclude(defaults);
    // 250 less 32: each default feature was in the full list and has been taken out.
    EXPECT_EQ(all.Count(), 218);
    // 'kern' is a default feature and went with DoExclude, so there is nothing left to remove.
    EXPECT_FALSE(all.RemoveFeature("kern"));
    all.DoInclude(defaults);
    EXPECT_EQ(all.Count(), 250);
    // DoInclude appends what is missing instead of restoring the old places, so the list now ends
    // with a default feature.
    EXPECT_EQ(all.Last(), TTag("vjmo"));
    TOpenTypeFeatureTagRecList copy;
    copy.AddFeature("zero");
    // Assign replaces the contents, so 'zero' must not survive.
    copy.Assign(list);
    EXPECT_EQ(copy.ToArray(), list.ToArray());
}
