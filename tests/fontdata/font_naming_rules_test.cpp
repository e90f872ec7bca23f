// The names a font's name table is built from: family, style-map, typographic, full,
// unique, version and PostScript names, placeholders and the file and display names.
#include <gtest/gtest.h>

#include <QDateTime>
#include <set>

#include "fontdata/font_data_types.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/font_naming.h"
#include "fontdata/named_instance.h"
#include "foundation/system_utils.h"
#include "platform/datetime.h"
#include "support/qstring_printer.h"

using namespace vellumite;

namespace {

constexpr int32_t kGerman = 1031;
constexpr int32_t kFrench = 1036;

// A font's name lists: family and style in the default instance, revision 1.0,
// modified at noon (UTC) on 14 December 2026.
struct TNamedFont {
    // Members are initialized in the order of declaration, so gm and d must stay above names,
    // which is built from them. Later changes to gm and d are seen by names.
    TGlobalMetrics gm;
    TVarInstance d;
    TFontNameLists names{gm, d};

    TNamedFont(const QString& aFamily, const QString& aStyle, int32_t aWeight = 400) {
        // An empty argument leaves the list without any entry, which is how a test gets a font
        // with no family or style name at all.
        if (!aFamily.isEmpty()) gm.FontName().SetDefaultName(aFamily);
        if (!aStyle.isEmpty()) d.StyleName().SetDefaultName(aStyle);
        d.SetWeightClass(aWeight);
        // The revision is 16.16 fixed point: the high half 0x0001 is the 1 and the low half is the
        // fraction, here zero.
        gm.SetFontRevision(0x00010000);
        gm.SetModified(DateTimeToLongDateTime(EncodeDateTime(2026, 12, 14, 12, 0, 0, 0)));
    }
    // The second flag is true to work from the font's own family and style; with false a static
    // export takes the typographic names instead. The third asks for the extended names, among
    // them PostScript and version; without it those two stay empty.
    void Build(bool aAsVariable = false) { names.AutoCalcNaming(aAsVariable, true, true); }
};

// The end of a version string. It starts with the semicolon that closes the date, so a caller
// whose date text already has one must cut off the first character.
QString Tail() { return QStringLiteral(";") + TSystemUtils::AppName() + " " + TSystemUtils::AppVersion() + " 64-bit"; }

} // namespace

// A plain style fits the family as it is, so no typographic names are written. The unique name is
// the full name, a colon and the version without its date.
TEST(FontNaming, BoldAtWeight700IsPlain) {
    TNamedFont f("Scribble", "Bold", 700);
    f.Build();
    EXPECT_EQ(f.d.NameFontFamily().DefaultName(), "Scribble");
    EXPECT_EQ(f.d.NameFontSubfamily().DefaultName(), "Bold");
    EXPECT_EQ(f.d.NameTypographicFamily().Count(), 0);
    EXPECT_EQ(f.d.NameTypographicSubfamily().Count(), 0);
    EXPECT_EQ(f.d.NameFullFontName().DefaultName(), "Scribble Bold");
    EXPECT_EQ(f.d.NamePostScript().DefaultName(), "Scribble-Bold");
    EXPECT_EQ(f.d.NameUniqueFontID().DefaultName(), "Scribble Bold:Version 1.000");
    EXPECT_EQ(f.d.NameVersion().DefaultName(), "Version 1.000;December 14, 2026" + Tail());
}

// The word Bold counts as plain only with a matching weight. At 400 it moves into the family name,
// the style falls back to Regular, and the typographic pair keeps the real split of Scribble and
// Bold.
TEST(FontNaming, BoldAtWeight400IsNotPlain) {
    TNamedFont f("Scribble", "Bold", 400);
    f.Build();
    EXPECT_EQ(f.d.NameFontFamily().DefaultName(), "Scribble Bold");
    EXPECT_EQ(f.d.NameFontSubfamily().DefaultName(), "Regular");
    EXPECT_EQ(f.d.NameTypographicFamily().DefaultName(), "Scribble");
    EXPECT_EQ(f.d.NameTypographicSubfamily().DefaultName(), "Bold");
}

// The style is divided: Semibold goes to the family and Italic, which a style map can express,
// stays as the style. The full name still uses the undivided style, and the PostScript name drops
// the space inside it.
TEST(FontNaming, SemiboldItalicAt600) {
    TNamedFont f("Scribble", "Semibold Italic", 600);
    f.Build();
    EXPECT_EQ(f.d.NameFontFamily().DefaultName(), "Scribble Semibold");
    EXPECT_EQ(f.d.NameFontSubfamily().DefaultName(), "Italic");
    EXPECT_EQ(f.d.NameTypographicFamily().DefaultName(), "Scribble");
    EXPECT_EQ(f.d.NameTypographicSubfamily().DefaultName(), "Semibold Italic");
    EXPECT_EQ(f.d.NameFullFontName().DefaultName(), "Scribble Semibold Italic");
    EXPECT_EQ(f.d.NamePostScript().DefaultName(), "Scribble-SemiboldItalic");
}

// Each row gives a style and weight, the expected style-map family and style, and whether
// typographic names appear. Bold Italic at 400 loses just its Bold to the family and keeps Italic.
// Regular at 700 stays plain, so a heavy weight alone does not move anything into the family.
TEST(FontNaming, PlainStylesTable) {
    struct Case {
        const char* style;
        int32_t weight;
        const char* smFamily;
        const char* smStyle;
        bool typographic;
    } cases[] = {
        {"Regular", 400, "Scribble", "Regular", false},
        {"Italic", 400, "Scribble", "Italic", false},
        {"Bold Italic", 700, "Scribble", "Bold Italic", false},
        {"Bold Italic", 400, "Scribble Bold", "Italic", true},
        {"Light", 300, "Scribble Light", "Regular", true},
        {"Regular", 700, "Scribble", "Regular", false},
    };
    // Every row gets a new font, since names written by one build would otherwise be present in
    // the next.
    for (const Case& c : cases) {
        TNamedFont f("Scribble", c.style, c.weight);
        f.Build();
        EXPECT_EQ(f.d.NameFontFamily().DefaultName(), c.smFamily) << c.style << " " << c.weight;
        EXPECT_EQ(f.d.NameFontSubfamily().DefaultName(), c.smStyle) << c.style << " " << c.weight;
        EXPECT_EQ(f.d.NameTypographicFamily().Count() > 0, c.typographic) << c.style << " " << c.weight;
    }
}

TEST(FontNaming, RegularStaysOutOfFullAndPostScriptNames) {
    TNamedFont f("Scribble", "Regular");
    f.Build();
    EXPECT_EQ(f.d.NameFullFontName().DefaultName(), "Scribble");
    EXPECT_EQ(f.d.NameUniqueFontID().DefaultName(), "Scribble:Version 1.000");
    EXPECT_EQ(f.d.NamePostScript().DefaultName(), "Scribble");
    // An empty style is left out of the composed names, as is Regular in exactly this spelling:
    // another case or a trailing blank makes it an ordinary style word.
    EXPECT_TRUE(TFontNameLists::ExcludeSubfamily("", true));
    EXPECT_TRUE(TFontNameLists::ExcludeSubfamily("Regular", false));
    EXPECT_FALSE(TFontNameLists::ExcludeSubfamily("regular", false));
    EXPECT_FALSE(TFontNameLists::ExcludeSubfamily("Regular ", false));
}

TEST(FontNaming, EmptyFamilyAndStyleGetDefaults) {
    TNamedFont f("", "");
    // The display name already falls back to Font before a build, while the build writes the
    // defaults into the lists themselves.
    EXPECT_EQ(f.names.DisplayName(false), "Font");
    f.Build();
    EXPECT_EQ(f.gm.FontName().DefaultName(), "Font");
    EXPECT_EQ(f.d.StyleName().DefaultName(), "Regular");
    EXPECT_EQ(f.d.NamePostScript().DefaultName(), "Font");
    // Names made of blanks count as empty and get the same defaults.
    TNamedFont blank("   ", " ");
    blank.Build();
    EXPECT_EQ(blank.gm.FontName().DefaultName(), "Font");
    EXPECT_EQ(blank.d.StyleName().DefaultName(), "Regular");
}

TEST(FontNaming, WithoutExtendedNamesOnlyMissingFullAndUniqueNamesAreFilled) {
    TNamedFont f("Scribble", "Bold", 700);
    // A full name that is already there survives this mode. The unique name below is still
    // composed from family and style, giving Scribble Bold and not Kept.
    f.d.NameFullFontName().SetDefaultName("Kept");
    f.names.AutoCalcNaming(false, true, false);
    EXPECT_EQ(f.d.NameFullFontName().DefaultName(), "Kept");
    EXPECT_EQ(f.d.NameUniqueFontID().DefaultName(), "Scribble Bold:Version 1.000");
    EXPECT_EQ(f.d.NamePostScript().Count(), 0);
    EXPECT_EQ(f.d.NameVersion().Count(), 0);
}

TEST(FontNaming, StaticExportTakesTheTypographicNames) {
    TNamedFont f("Scribble", "Regular");
    f.d.NameTypographicFamily().SetDefaultName("Scribble Pro");
    f.d.NameTypographicSubfamily().SetDefaultName("Condensed");
    // With the second flag false and no variable export, the typographic pair feeds the full and
    // PostScript names, but the font's own family name is not overwritten.
    f.names.AutoCalcNaming(false, false, true);
    EXPECT_EQ(f.gm.FontName().DefaultName(), "Scribble");
    EXPECT_EQ(f.d.NameFullFontName().DefaultName(), "Scribble Pro Condensed");
    EXPECT_EQ(f.d.NamePostScript().DefaultName(), "ScribblePro-Condensed");
    // A variable export keeps the font's own names.
    TNamedFont v("Scribble", "Regular");
    v.d.NameTypographicFamily().SetDefaultName("Scribble Pro");
    v.d.NameTypographicSubfamily().SetDefaultName("Condensed");
    v.names.AutoCalcNaming(true, false, true);
    EXPECT_EQ(v.d.NameFullFontName().DefaultName(), "Scribble");
}

TEST(FontNaming, VariableExportNamesEveryInstance) {
    TGlobalMetrics gm;
    TVarInstance d, bold, light;
    // The hyphen in a PostScript name separates family from style, so one inside the family is
    // removed: My-Font and Bold Italic give MyFont-BoldItalic.
    gm.FontName().SetDefaultName("My-Font");
    d.StyleName().SetDefaultName("Regular");
    bold.StyleName().SetDefaultName("Bold Italic");
    light.StyleName().SetDefaultName(" Light ");
    // An older entry in another language, which the build must clear: the count of 1 below leaves
    // room for the default entry alone.
    light.NamePostScript().ForceName(kGerman, "Alt");
    // The list of instances includes the default one, and each instance gets its own PostScript
    // name from the shared family and its own style, trimmed of outer blanks.
    TFontNameLists names(gm, d, {&d, &bold, &light});
    names.AutoCalcNaming(true, true, true);
    EXPECT_EQ(d.NamePostScript().DefaultName(), "MyFont");
    EXPECT_EQ(bold.NamePostScript().DefaultName(), "MyFont-BoldItalic");
    EXPECT_EQ(light.NamePostScript().DefaultName(), "MyFont-Light");
    EXPECT_EQ(light.NamePostScript().Count(), 1);
}

TEST(FontNaming, LanguagesOfTheNames) {
    TNamedFont f("Scribble", "Bold", 700);
    f.gm.FontName().ForceName(kGerman, "Scribble");
    f.d.StyleName().ForceName(kGerman, "Bold");
    f.gm.FontName().ForceName(kFrench, "Griffonnage");
    f.d.StyleName().ForceName(kFrench, "Gras");
    f.Build();
    // A localized full name equal to the default one is not kept.
    EXPECT_EQ(f.d.NameFullFontName().FindName(kGerman), nullptr);
    EXPECT_EQ(f.d.NameFullFontName().NameByLanguage(kFrench), "Griffonnage Gras");
    // These three names carry a default entry only, although family and style exist in three
    // languages.
    EXPECT_EQ(f.d.NamePostScript().Count(), 1);
    EXPECT_EQ(f.d.NameUniqueFontID().Count(), 1);
    EXPECT_EQ(f.d.NameVersion().Count(), 1);
    // Other languages keep their style word whole; the style is plain, so no
    // typographic names in any language.
    EXPECT_EQ(f.d.NameFontFamily().NameByLanguage(kFrench), "Griffonnage");
    EXPECT_EQ(f.d.NameFontSubfamily().NameByLanguage(kFrench), "Gras");
    EXPECT_EQ(f.d.NameTypographicFamily().Count(), 0);
}

// The fraction is rounded to thousandths but held at 999. For 0x0083 it is 131 * 1000 / 65536 =
// 1.9989, which rounds to 002. For 0xFFFF it is 999.98, which would round up to 1000 and spill
// into a fourth digit, so the text stays 1.999.
TEST(FontNaming, VersionTextOfTheRevision) {
    EXPECT_EQ(FontRevisionText(0x00010000), "1.000");
    EXPECT_EQ(FontRevisionText(0x00018000), "1.500");
    EXPECT_EQ(FontRevisionText(0x0001FFFF), "1.999");
    EXPECT_EQ(FontRevisionText(0x00020083), "2.002");
    EXPECT_EQ(FontRevisionText(0x000A0042), "10.001");
    TNamedFont f("Scribble", "Regular");
    f.gm.SetFontRevision(0x00018000);
    f.gm.SetModified(DateTimeToLongDateTime(EncodeDateTime(2024, 2, 29, 12, 0, 0, 0)));
    f.Build();
    EXPECT_EQ(f.d.NameVersion().DefaultName(), "Version 1.500;February 29, 2024" + Tail());
    EXPECT_EQ(f.d.NameUniqueFontID().DefaultName(), "Scribble:Version 1.500");
    // No modification date counts as its first moment, 1904-01-01 00:00 UTC, which is
    // the last day of 1903 in zones west of Greenwich.
    const QDate first = QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime().date();
    const QString day = first.year() == 1904 ? "January 1, 1904;" : "December 31, 1903;";
    EXPECT_EQ(FontVersionString(0x00010000, 0), "Version 1.000;" + day + Tail().mid(1));
    // A negative date is treated like a missing one. So is a date too far ahead: counted in
    // seconds from 1904, the value in the next check is the start of the year 10000.
    EXPECT_EQ(FontVersionString(0x00010000, -5), FontVersionString(0x00010000, 0));
    EXPECT_EQ(FontVersionString(0x00010000, 255485145600), FontVersionString(0x00010000, 0));
}

TEST(FontNaming, PlaceholdersAreExpandedWithoutRegardToCase) {
    // Fixes the current time while this test runs. The year 2031 differs from the font's 2026
    // modification date, so the results show that <year> comes from the clock.
    TScopedClock clock([] { return EncodeDateTime(2031, 6, 1, 12, 0, 0, 0); });
    TNamedFont f("Scribble", "Bold");
    f.gm.NameCopyright().SetDefaultName(QString::fromUtf8("© <year> <FAMILY>"));
    // The localized style falls back to the default name here, since the style has no other entry,
    // and so both placeholders give Bold.
    f.gm.NameTrademark().SetDefaultName("<Copyright>, <Style> / <STYLE LOCALIZED>");
    // The German text takes the German family name set on the next line. A placeholder that is not
    // known stays in the text as written.
    f.gm.NameDescription().ForceName(kGerman, "<family localized>|<Family Localized>|<unknown>");
    f.gm.FontName().ForceName(kGerman, "Gekritzel");
    // GetSingleNameOutput returns the expanded text and leaves the lists alone;
    // ReplaceNameVariables below writes the expansion back into them.
    const TSingleName copyright(kDefaultNameLanguage, QString::fromUtf8("© <year> <FAMILY>"));
    EXPECT_EQ(f.names.GetSingleNameOutput(nullptr, copyright), QString::fromUtf8("© 2031 Scribble"));
    f.names.ReplaceNameVariables();
    EXPECT_EQ(f.gm.NameCopyright().DefaultName(), QString::fromUtf8("© 2031 Scribble"));
    // The copyright (name ID 0) is expanded before the trademark (ID 7) takes it.
    EXPECT_EQ(f.gm.NameTrademark().DefaultName(), QString::fromUtf8("© 2031 Scribble, Bold / Bold"));
    EXPECT_EQ(f.gm.NameDescription().NameByLanguage(kGerman), "Gekritzel|Gekritzel|<unknown>");
    // Instance placeholders need an instance.
    const TSingleName style(kDefaultNameLanguage, "<Style>-<Family>");
    EXPECT_EQ(f.names.GetSingleNameOutput(nullptr, style), "<Style>-Scribble");
    EXPECT_EQ(f.names.GetSingleNameOutput(&f.d, style), "Bold-Scribble");
    // A known placeholder whose name is empty expands to nothing, unlike an unknown one or an
    // instance placeholder without an instance, which both stay visible.
    const TSingleName missing(kDefaultNameLanguage, "[<Vendor URL>]");
    EXPECT_EQ(f.names.GetSingleNameOutput(&f.d, missing), "[]");
}

TEST(FontNaming, EarlierValuesAreNotExpandedAgain) {
    TNamedFont f("<Copyright>", "Regular");
    f.gm.NameCopyright().SetDefaultName("<Family>");
    const TSingleName text(kDefaultNameLanguage, "<Family>");
    // <Family> inserts "<Copyright>", which the later placeholder expands to
    // "<Family>"; that is not expanded again.
    EXPECT_EQ(f.names.GetSingleNameOutput(nullptr, text), "<Family>");
}

TEST(FontNaming, NameListsByNameID) {
    TNamedFont f("Scribble", "Bold");
    // IDs 16 and 17 lead to the font's own family and style, not to the typographic lists that a
    // build fills.
    EXPECT_EQ(f.names.GetSingleNameListByNameID(16), &f.gm.FontName());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(17), &f.d.StyleName());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(1), &f.d.NameFontFamily());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(2), &f.d.NameFontSubfamily());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(6), &f.d.NamePostScript());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(13), &f.gm.NameLicense());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(14), &f.gm.NameLicenseURL());
    EXPECT_EQ(f.names.GetSingleNameListByNameID(25), &f.gm.NameVarPostScriptPrefix());
    for (int32_t id : {15, 26, -1, 256}) EXPECT_EQ(f.names.GetSingleNameListByNameID(id), nullptr) << id;
    // Every list of IDs 0..25 is a different one.
    std::set<TSingleNameList*> lists;
    for (int32_t id = 0; id <= 25; ++id)
        if (TSingleNameList* list = f.names.GetSingleNameListByNameID(id)) lists.insert(list);
    // IDs 0 to 25 are 26 numbers, and 15 has no list, which leaves 25. The set drops repeated
    // pointers, so two IDs sharing a list would make it smaller.
    EXPECT_EQ(lists.size(), 25u);

    f.names.ForceNamingRecord(kGerman, 9, "Entwerferin");
    EXPECT_EQ(f.gm.NameDesigner().NameByLanguage(kGerman), "Entwerferin");
    // An ID without a list is ignored when writing, and when copying from it the target keeps what
    // it had.
    f.names.ForceNamingRecord(kGerman, 15, "nowhere");
    TSingleNameList copy;
    copy.ForceName(kFrench, "stays");
    f.names.AssignNameValuesByID(copy, 15);
    EXPECT_EQ(copy.NameByLanguage(kFrench), "stays");
    // Copying from a list that exists replaces the whole target, so the French entry is gone
    // afterwards.
    f.names.AssignNameValuesByID(copy, 16);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.DefaultName(), "Scribble");
}

TEST(FontNaming, TestNameFileNameAndDisplayName) {
    TNamedFont f("My-Font (Alt)", "Regular");
    // The file name loses hyphens, blanks and brackets from the family but keeps Regular, which
    // the PostScript name would leave out.
    EXPECT_EQ(f.names.CalcFileName(), "MyFontAlt-Regular");
    EXPECT_EQ(f.names.DisplayName(false), "My-Font (Alt)");
    TNamedFont g(" Scribble ", "Bold");
    EXPECT_EQ(g.names.DisplayName(false), "Scribble Bold");
    // The flag asks for the family alone; outer blanks are trimmed either way.
    EXPECT_EQ(g.names.DisplayName(true), "Scribble");
    // The test name replaces the family, full and PostScript names alike, with no style added.
    g.names.SetFontTestName("Probe");
    EXPECT_EQ(g.gm.FontName().DefaultName(), "Probe");
    EXPECT_EQ(g.d.NameFullFontName().DefaultName(), "Probe");
    EXPECT_EQ(g.d.NamePostScript().DefaultName(), "Probe");
}

TEST(FontNaming, FixFontNamesAfterImport) {
    TGlobalMetrics gm;
    TVarInstance d;
    d.NameFontFamily().SetDefaultName("Scribble");
    d.NameFontSubfamily().SetDefaultName("Bold");
    d.NameFontSubfamily().ForceName(kGerman, "Fett");
    TFontNameLists names(gm, d);
    // With no family of its own, the font takes over the style-map family and style in every
    // language they have. The source lists are emptied, so the same names are not held twice.
    names.FixFontNames();
    EXPECT_EQ(gm.FontName().DefaultName(), "Scribble");
    EXPECT_EQ(d.NameFontFamily().Count(), 0);
    EXPECT_EQ(d.StyleName().NameByLanguage(kGerman), "Fett");
    EXPECT_EQ(d.NameFontSubfamily().Count(), 0);

    // A family of its own keeps a different style-map family.
    TGlobalMetrics gm2;
    TVarInstance d2;
    gm2.FontName().SetDefaultName("Scribble");
    d2.NameFontFamily().SetDefaultName("Scribble Light");
    TFontNameLists names2(gm2, d2);
    // Scribble Light differs from the font's own family, so it holds information that clearing
    // would lose.
    names2.FixFontNames();
    EXPECT_EQ(d2.NameFontFamily().DefaultName(), "Scribble Light");
}
