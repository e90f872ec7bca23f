/*
 * Checks how export options get their values: first the plain options object, then the reader that
 * fills it from an ini section while it is being constructed. The ini tests put keys into a
 * TMemIniFile, name a section and compare the resulting fields. Two sets of defaults exist, since
 * the reader with an empty ini settles on other values than the plain object does. Keys come from
 * two places, the section passed in and the shared "options" section that holds the automatic
 * calculations.
 */
#include <gtest/gtest.h>

#include "tables/export_options.h"

namespace vellumite {
namespace {

TEST(ExportOptions, DefaultsWithoutSettings)
{
    TCustomTTFExportOptions o;
    EXPECT_EQ(o.IncludeHinting, tsvDefault);
    EXPECT_TRUE(o.AutoCalcs.Empty());
    EXPECT_EQ(o.ComponentAction, comNoChange);
    EXPECT_EQ(o.ExportOption, eoAll);
    EXPECT_TRUE(o.ExcludeLegacyFontData);
    EXPECT_FALSE(o.ExcludeDSIG);
    EXPECT_EQ(o.ExistingFiles, efaRenameExisting);
    EXPECT_EQ(o.FileExtension(), ".ttf");
    // The extension is worked out from ExportAsCFF at the time of the call, so changing the field
    // later is enough to change it.
    o.ExportAsCFF = true;
    EXPECT_EQ(o.FileExtension(), ".otf");
}

TEST(ExportOptions, EmptyIni)
{
    TMemIniFile ini;
    TIniFileTTFExportOptions o(ini, "options.ttf");
    EXPECT_EQ(o.ExportVar, evVariable);
    // Differs from the plain object, which has comNoChange here and tsvDefault for the hinting.
    EXPECT_EQ(o.ComponentAction, comDecomposeScaled);
    EXPECT_EQ(o.IncludeHinting, tsvNever);
    EXPECT_EQ(o.ColorFormat, cfNone);
    // 15 is 1 + 2 + 4 + 8: the four lowest flags are on without any key and the flag worth 16 is
    // off.
    EXPECT_EQ(o.AutoCalcs.Raw(), 15u);
    EXPECT_FALSE(o.ExportAsCFF);
    EXPECT_EQ(o.WOFFVersions, 0);
    EXPECT_EQ(o.Folder, "");
}

TEST(ExportOptions, Keys)
{
    TMemIniFile ini;
    // Holds three sections, so a reader that looked in the wrong one would pick up a visibly
    // different value.
    ini.SetStrings({"[options.woff]", "instances=3", "outlinefmt=1", "components=4", "contours=1", "psnames=2",
                    "opencontours=3", "path=/tmp/out", "files=2", "versions=2", "[options]", "automodified=0",
                    "autometrics=1", "[options.ttf]", "hinting=1", "color=4"});
    TIniFileTTFExportOptions w(ini, "options.woff");
    EXPECT_EQ(w.ExportVar, evSingleInstance);
    EXPECT_TRUE(w.ExportAsCFF);
    EXPECT_EQ(w.FileExtension(), ".otf");
    EXPECT_EQ(w.ComponentAction, comDecomposeAll);
    EXPECT_EQ(w.ContourAction, conRemoveOverlap);
    EXPECT_EQ(w.IncludeGlyphNames, gnsProduction);
    EXPECT_EQ(w.OpenContours, ocDoubleStroke);
    EXPECT_EQ(w.Folder, "/tmp/out");
    EXPECT_EQ(w.ExistingFiles, efaSkip);
    EXPECT_EQ(w.WOFFVersions, 2);
    // eacModified off, eacMetrics on.
    EXPECT_EQ(w.AutoCalcs.Raw(), 2u + 4u + 8u + 16u);
    EXPECT_EQ(w.IncludeHinting, tsvNever);  // the ttf section's keys are not read
    // A second reader on the same ini sees hinting and colour from its own section, yet gets the
    // same automatic calculations as the first.
    TIniFileTTFExportOptions t(ini, "options.ttf");
    EXPECT_EQ(t.IncludeHinting, tsvAlways);
    EXPECT_EQ(t.ColorFormat, cfBoth);
    EXPECT_EQ(t.AutoCalcs.Raw(), 2u + 4u + 8u + 16u);  // the shared section
}

// Hinting and colour accept unlisted numbers through a fallback: hinting 7 becomes tsvDefault,
// which is not the tsvNever of a missing key, while colour 9 becomes cfNone.
TEST(ExportOptions, ValueMaps)
{
    struct Case { const char* key; int value; int expected; };
    for (const Case& c : {Case{"hinting", 0, tsvNever}, Case{"hinting", 1, tsvAlways}, Case{"hinting", 2, tsvDefault},
                          Case{"hinting", 7, tsvDefault}, Case{"color", 1, cfCOLR}, Case{"color", 2, cfSVG},
                          Case{"color", 3, cfSVGCPAL}, Case{"color", 4, cfBoth}, Case{"color", 9, cfNone}}) {
        TMemIniFile ini;
        ini.WriteInteger("s", c.key, c.value);
        TIniFileTTFExportOptions o(ini, "s");
        // The key chooses which field to look at; both enums become int so that one table of cases
        // serves the two. Going through std::string compares the text instead of the pointers.
        EXPECT_EQ(std::string(c.key) == "hinting" ? static_cast<int>(o.IncludeHinting) : static_cast<int>(o.ColorFormat),
                  c.expected)
            << c.key << "=" << c.value;
    }
    TMemIniFile two;
    two.WriteInteger("s", "outlinefmt", 2);
    // With 2 the outlines stay TrueType, so the key is not simply tested for being non-zero.
    EXPECT_EQ(TIniFileTTFExportOptions(two, "s").FileExtension(), ".ttf");
}

TEST(ExportOptions, OutOfRangeIntegersKeepTheDefault)
{
    struct Case { const char* key; int value; };
    // Apart from the -1, these lie one past the largest value accepted for their key, as with
    // components, where 4 works and 5 does not.
    for (const Case& c : {Case{"instances", 4}, Case{"instances", -1}, Case{"components", 5}, Case{"contours", 2},
                          Case{"psnames", 3}, Case{"opencontours", 4}, Case{"files", 4}, Case{"versions", 3}}) {
        TMemIniFile ini;
        ini.WriteInteger("s", c.key, c.value);
        TIniFileTTFExportOptions o(ini, "s");
        // The seven fields are checked for every case, so a bad number must neither reach its own
        // field nor disturb another.
        EXPECT_EQ(o.ExportVar, evVariable) << c.key;
        EXPECT_EQ(o.ComponentAction, comDecomposeScaled) << c.key;
        EXPECT_EQ(o.ContourAction, conNoChange) << c.key;
        EXPECT_EQ(o.IncludeGlyphNames, gnsNone) << c.key;
        EXPECT_EQ(o.OpenContours, ocClose) << c.key;
        EXPECT_EQ(o.ExistingFiles, efaRenameExisting) << c.key;
        EXPECT_EQ(o.WOFFVersions, 0) << c.key;
    }
    // The last value of each range is still taken.
    TMemIniFile ini;
    ini.WriteInteger("s", "files", 3);
    EXPECT_EQ(TIniFileTTFExportOptions(ini, "s").ExistingFiles, efaForceUnique);
}

} // namespace
} // namespace vellumite
