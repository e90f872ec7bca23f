/*
 * Checks how the font and Unicode tables are loaded into the global pointers, and which source
 * wins. Creating the module sets the pointers, InitFontData fills the tables, and destroying the
 * module resets the pointers to null. A file in the settings folder comes before one beside the
 * program, and carried copies serve when neither exists. Each test opens a folder sandbox before
 * it creates the module, so the module is destroyed first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fontdata/adobe_glyph_list.h"
#include "fontdata/code_page_ranges.h"
#include "fontdata/font_vendors.h"
#include "fontdata/global_data_module.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/unicode_blocks.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_planes.h"
#include "foundation/system_utils.h"
#include "foundation/sandbox.h"
#include "fontdata/opentype_script_tags.h"

using namespace vellumite;

namespace {

// Creates missing parent folders, which names such as Unicode/UnicodeData.txt need. A failed
// ASSERT leaves just this function, so the calling test goes on without the file.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file beside the program for the life of a test.
class TProgramFolderFile {
public:
    TProgramFolderFile(const QString& name, const QByteArray& bytes)
        : fPath(TSystemUtils::AppPath() + name) {
        WriteFile(fPath, bytes);
    }
    // Removing the file here also covers a test that returns early, so later tests do not find it
    // beside the program.
    ~TProgramFolderFile() { QFile::remove(fPath); }

private:
    QString fPath;
};

QString SettingsFile(const QString& name) { return TSystemUtils::GetSettingsFolder() + "/" + name; }

} // namespace

TEST(FontDataLoading, EmptyDataFolderUsesTheCarriedCopies) {
    TFolderSandbox sandbox;
    {
        // The inner block ends the module's life early, so that the reset of the global pointers
        // can be checked after it.
        TdmGlobalNon module;
        EXPECT_EQ(dmGlobalNon, &module);
        ASSERT_NE(GlobalUnicodeNames, nullptr);
        EXPECT_EQ(GlobalUnicodeNames->Count(), 0);  // created empty
        EXPECT_EQ(GlobalCodePagesResource, &module.qzkrgiCodepages);
        module.InitFontData();

        EXPECT_GT(GlobalUnicodeNames->Count(), 30000);
        EXPECT_EQ(GlobalUnicodeNames->GetUnicode(0), "<control> [NULL]");
        EXPECT_EQ(GlobalUnicodeBlocks->Items(0)->Size, 95);
        EXPECT_EQ(GlobalUnicodePlanes->Count(), 7);
        EXPECT_EQ(GlobalUnicodeScripts->GetScript(0x41), TTag("latn"));
        EXPECT_EQ(GlobalArabicShaping->GetArabicShapingEntry(0x628), OTJTDualJoining);
        uint64_t mirror = 0;
        // Exists hands back the mirrored character through its second argument: the opening
        // bracket 0x28 gives the closing one, 0x29.
        EXPECT_TRUE(GlobalUnicodeOMPL->Exists(0x28, mirror));
        EXPECT_EQ(mirror, 0x29u);
        EXPECT_EQ(GlobalFontVendors->Count(), 8);
        EXPECT_GT(GlobalAdobeGlyphList->Count(), 500);
        EXPECT_EQ(GlobalAdobeGlyphList->GetGlyphName(0x41), "A");
        EXPECT_TRUE(GlobalAdobeGlyphList->SortedByCodepoint());
        EXPECT_GT(GlobalLegacyGlyphNames->Count(), 0);
        EXPECT_GT(GlobalNewGlyphNames->Count(), 10000);
        EXPECT_TRUE(GlobalNewGlyphNames->SortedByCodepoint());
        EXPECT_FALSE(IsUnknownCodepoint(0x41));
        EXPECT_TRUE(IsUnknownCodepoint(0x0378));
    }
    EXPECT_EQ(dmGlobalNon, nullptr);
    EXPECT_EQ(GlobalUnicodeNames, nullptr);
    EXPECT_EQ(GlobalUnicodeBlocks, nullptr);
    EXPECT_EQ(GlobalFontVendors, nullptr);
    EXPECT_EQ(GlobalNewGlyphNames, nullptr);
    EXPECT_EQ(GlobalCodePagesResource, nullptr);
}

TEST(FontDataLoading, SettingsFolderWinsOverProgramFolder) {
    TFolderSandbox sandbox;
    TProgramFolderFile beside("vendor.dat", "BESI Beside The Program\n");
    TdmGlobalNon module;
    module.InitFontData();
    EXPECT_EQ(GlobalFontVendors->GetVendor("BESI"), "Beside The Program");

    WriteFile(SettingsFile("vendor.dat"), "SETT Settings Folder\n");
    // Loading again must refill the existing object, so that pointers taken earlier stay valid.
    TFontVendors* vendors = GlobalFontVendors;
    module.InitFontData();
    EXPECT_EQ(GlobalFontVendors, vendors);
    EXPECT_EQ(GlobalFontVendors->GetVendor("SETT"), "Settings Folder");
    EXPECT_EQ(GlobalFontVendors->IndexOf("BESI"), -1);
    // One more than the 8 vendors of a load without files: SETT is added, and BESI from the
    // earlier load is gone.
    EXPECT_EQ(GlobalFontVendors->Count(), 9);
}

TEST(FontDataLoading, DataFolderFilesComeFirst) {
    TFolderSandbox sandbox;
    WriteFile(SettingsFile("Unicode/UnicodeData.txt"),
              "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
              "0042;LATIN CAPITAL LETTER B;Lu;0;L;;;;;N;;;;0062;\n");
    // This file names 0x42 only. The lookup of 0x41 below still finds A, so the file's entries are
    // merged over other names and do not replace the whole list.
    WriteFile(SettingsFile("glyphnamesnew.dat"), "0042;Bee\n");
    TdmGlobalNon module;
    module.InitFontData();
    EXPECT_EQ(GlobalUnicodeNames->Count(), 2);
    // The carried blocks are counted against the character table in use.
    EXPECT_EQ(GlobalUnicodeBlocks->Items(0)->Size, 2);
    EXPECT_EQ(GlobalNewGlyphNames->GetGlyphName(0x41), "A");
    EXPECT_EQ(GlobalNewGlyphNames->GetGlyphName(0x42), "Bee");
    EXPECT_TRUE(GlobalNewGlyphNames->SortedByCodepoint());
    // Compares each neighbouring pair instead of relying on the sorted flag alone. Equal
    // codepoints are allowed, since one character may have several names.
    for (int i = 1; i < GlobalNewGlyphNames->Count(); ++i)
        EXPECT_LE(GlobalNewGlyphNames->Items(i - 1)->Codepoint, GlobalNewGlyphNames->Items(i)->Codepoint);
}
