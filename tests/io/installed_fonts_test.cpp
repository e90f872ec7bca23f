/*
 * Checks how a font file gets installed, found by its full name, recognised as the program's own
 * and replaced, together with the names such files receive and the list model that describes
 * installed fonts. The fixture tests make probe fonts with chosen names inside a private
 * fontconfig world, act on them and compare the returned path, the bytes, the folder and
 * fontconfig's own listing. Installing takes a free name and overwrites nothing; replacing goes
 * over old files, but only if all of them count as the program's own. Of the tests without the
 * fixture, one reads the machine's DejaVu fonts and the others need no font file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "fontdata/installed_font_list.h"
#include "io/installed_fonts.h"
#include "io/private_fontconfig.h"
#include "io/probe_font.h"
#include "platform/exception.h"
#include "support/qstring_printer.h"

using namespace vellumite;

namespace {

// The system test needs the DejaVu fonts at exactly this place and fails without them.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// fontconfig sees only the sandbox (see private_fontconfig.h).
class InstalledFontsTest : public ::testing::Test {
protected:
    // Makes the folder and a font in it and returns the path, even if making the font failed,
    // which is only recorded. The family and the full name are given separately so that two
    // different fonts can share one full name.
    QString MakeFont(const QString& aFolder, const QString& aFileName, const QString& aFamily, const QString& aFull) {
        QDir().mkpath(aFolder);
        const QString path = aFolder + "/" + aFileName;
        QString error;
        EXPECT_TRUE(vellumite::testing::MakeProbeFont(path, aFamily, aFull, 500, error)) << error.toStdString();
        return path;
    }
    // One entry for each installed file, written as its path, a bar and the full name.
    static QStringList FcList() { return vellumite::testing::TPrivateFontconfig::FcList(); }
    QString UserFonts() const { return fBox.UserFonts(); }

    // Belongs to the fixture, so each test starts with font folders of its own.
    vellumite::testing::TPrivateFontconfig fBox;
};

} // namespace

TEST_F(InstalledFontsTest, InstallCopiesIntoTheUserFontFolderAndFontconfigKnowsIt) {
    // The folder "out" is not one that fontconfig scans, so the source itself must not count as
    // installed further down.
    const QString source = MakeFont(fBox.Path("out"), "probe.ttf", "Vellumite Probe", "Vellumite Probe Regular");
    QString installed, reason;
    ASSERT_TRUE(InstallFontFile(source, "Vellumite Probe Regular", installed, reason)) << reason.toStdString();
    // The new name comes from the full name passed in, not from the source's probe.ttf; only the
    // extension matches.
    EXPECT_EQ(installed, UserFonts() + "/Vellumite Probe Regular.ttf");
    QFile a(source), b(installed);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_TRUE(QFileInfo::exists(source));  // copied, not moved

    EXPECT_EQ(FcList(), QStringList{installed + "|Vellumite Probe Regular"});
    EXPECT_TRUE(IsFontFileInstalled(installed));
    EXPECT_FALSE(IsFontFileInstalled(source));
    QString found;
    ASSERT_TRUE(FindInstalledFontFile("Vellumite Probe Regular", found));
    EXPECT_EQ(found, installed);  // the path as it is, capitals and all
    ASSERT_TRUE(FindInstalledFontFile("vellumite probe regular", found));  // names ignore case
    EXPECT_EQ(found, installed);
    EXPECT_FALSE(FindInstalledFontFile("Vellumite Probe", found));  // the family is no full name
    // The variable still held the path of the last hit, so a failed search has to clear it.
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(InstalledFontsTest, InstallingAgainNeverReplacesAnInstalledFile) {
    const QString first = MakeFont(fBox.Path("one"), "probe.ttf", "Vellumite Probe", "Vellumite Probe Regular");
    // Another family under the same full name: the two files differ in content, yet both want the
    // same file name.
    const QString second = MakeFont(fBox.Path("two"), "probe.ttf", "Vellumite Other", "Vellumite Probe Regular");
    QString installed1, installed2, reason;
    ASSERT_TRUE(InstallFontFile(first, "Vellumite Probe Regular", installed1, reason));
    ASSERT_TRUE(InstallFontFile(second, "Vellumite Probe Regular", installed2, reason));
    // The plain name is taken, so the second file gets a number in brackets directly before the
    // extension.
    EXPECT_EQ(installed2, UserFonts() + "/Vellumite Probe Regular(1).ttf");
    // The first installed file must still equal its own source, which shows that the second
    // install did not write over it.
    QFile a(first), b(installed1);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // The listing comes in path order, so the numbered file stands first here as well.
    EXPECT_EQ(FcList(), (QStringList{installed2 + "|Vellumite Probe Regular", installed1 + "|Vellumite Probe Regular"}));
    // Two files of one full name: the first in path order ("(" before ".").
    QString found;
    ASSERT_TRUE(FindInstalledFontFile("Vellumite Probe Regular", found));
    EXPECT_EQ(found, installed2);
}

TEST_F(InstalledFontsTest, ALinkOrALeftoverLinkInTheFontFolderIsNeverWrittenThrough) {
    const QString source = MakeFont(fBox.Path("out"), "probe.ttf", "Vellumite Probe", "Vellumite Probe Regular");
    QDir().mkpath(UserFonts());
    const QString victim = fBox.Path("victim.txt");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    // On Unix this makes a symbolic link, here under the very name the install will want. Opening
    // that name for writing would change victim.txt.
    ASSERT_TRUE(QFile::link(victim, UserFonts() + "/Vellumite Probe Regular.ttf"));
    QString installed, reason;
    ASSERT_TRUE(InstallFontFile(source, "Vellumite Probe Regular", installed, reason)) << reason.toStdString();
    // A link counts as a taken name, so the install moves on to the next number.
    EXPECT_EQ(installed, UserFonts() + "/Vellumite Probe Regular(1).ttf");
    // The target of the link must still hold what was written before the install.
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep");
}

TEST_F(InstalledFontsTest, AFailedInstallSaysWhyAndLeavesNothing) {
    QString installed, reason;
    // The source does not exist, so the install fails before there is anything to keep.
    EXPECT_FALSE(InstallFontFile(fBox.Path("missing.ttf"), "Vellumite Probe Regular", installed, reason));
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_TRUE(reason.contains(fBox.Path("missing.ttf"))) << reason.toStdString();
    // Also true if the font folder was never made, since a missing folder lists as empty.
    EXPECT_TRUE(QDir(UserFonts()).entryList(QDir::Files).isEmpty());
}

TEST_F(InstalledFontsTest, InstalledFilesCompareAsTheFileSystemDoes) {
    // Placed in a scanned folder without any install, so a font counts as installed by where it
    // lies and not by how it got there.
    const QString system = MakeFont(fBox.Path("system"), "Probe.ttf", "Vellumite Probe", "Vellumite Probe Regular");
    EXPECT_TRUE(IsFontFileInstalled(system));
    // Dots and doubled slashes are resolved before comparing, so this is the same file as above.
    EXPECT_TRUE(IsFontFileInstalled(fBox.Path("system/./../system//Probe.ttf")));
    // Another file of the same name in other letters is another file.
    EXPECT_FALSE(IsFontFileInstalled(fBox.Path("system/probe.ttf")));
    // The folder's letters count as well, which supposes a file system that tells capitals from
    // small letters.
    EXPECT_FALSE(IsFontFileInstalled(fBox.Path("System/Probe.ttf")));
    // A link to an installed file reaches that file.
    ASSERT_TRUE(QFile::link(system, fBox.Path("link.ttf")));
    EXPECT_TRUE(IsFontFileInstalled(fBox.Path("link.ttf")));
    // An empty path is no file, and the answer is simply false.
    EXPECT_FALSE(IsFontFileInstalled(QString()));

    // The link stands beside the scanned folder and not in it, so only the real file is expected
    // in the list, with its path unchanged.
    TRegistryFontFileNames names;
    names.ReadAll();
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names.Strings(0), system);
}

TEST_F(InstalledFontsTest, OnlyPlainFilesInTheUserFolderUnderTheInstalledNameCountAsOurOwn) {
    const QString full = "Vellumite Probe Regular";
    const QString source = MakeFont(fBox.Path("out"), "probe.ttf", "Vellumite Probe", full);
    QString installed, reason;
    ASSERT_TRUE(InstallFontFile(source, full, installed, reason)) << reason.toStdString();
    // Each file is a true copy of the font, so only its name can decide whether it counts as our
    // own.
    for (const char* name : {"Vellumite Probe Regular(1).ttf", "vellumite probe regular.OTF", "Probe.ttf",
                             "Vellumite Probe Regular(x).ttf", "Vellumite Probe Regular().ttf",
                             "Vellumite Probe Regular.woff", "Vellumite Probe Regular (2).ttf"})
        ASSERT_TRUE(QFile::copy(source, UserFonts() + "/" + name)) << name;
    QDir().mkpath(UserFonts() + "/sub");
    ASSERT_TRUE(QFile::copy(source, UserFonts() + "/sub/Vellumite Probe Regular.ttf"));
    // The number (2) would fit the pattern, so this entry fails only for being a link.
    ASSERT_TRUE(QFile::link(installed, UserFonts() + "/Vellumite Probe Regular(2).ttf"));
    // The right name in the wrong folder: a font in the system folder is never our own.
    ASSERT_TRUE(QFile::copy(source, fBox.SystemFonts() + "/Vellumite Probe Regular.ttf"));
    // What passes is the full name in any letter case, then optionally a number in brackets, then
    // .ttf or .otf. Letters in the brackets, empty brackets, a space before them or .woff each
    // break one part of that. A path through "sub/.." still passes because it leads back to the
    // user folder, and (3) fails because no such file exists.
    const struct {
        QString file;
        bool own;
    } cases[] = {
        {installed, true},
        {UserFonts() + "/Vellumite Probe Regular(1).ttf", true},
        {UserFonts() + "/vellumite probe regular.OTF", true},
        {UserFonts() + "/sub/../Vellumite Probe Regular.ttf", true},
        // Another name, another folder, a link, nothing there.
        {UserFonts() + "/Probe.ttf", false},
        {UserFonts() + "/Vellumite Probe Regular(x).ttf", false},
        {UserFonts() + "/Vellumite Probe Regular().ttf", false},
        {UserFonts() + "/Vellumite Probe Regular.woff", false},
        {UserFonts() + "/Vellumite Probe Regular (2).ttf", false},
        {UserFonts() + "/sub/Vellumite Probe Regular.ttf", false},
        {UserFonts() + "/Vellumite Probe Regular(2).ttf", false},
        {fBox.SystemFonts() + "/Vellumite Probe Regular.ttf", false},
        {UserFonts() + "/Vellumite Probe Regular(3).ttf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOwnInstalledFontFile(c.file, full), c.own) << c.file.toStdString();
    // The name is the full name's.
    EXPECT_FALSE(IsOwnInstalledFontFile(installed, "Vellumite Probe Bold"));
}

TEST_F(InstalledFontsTest, ReplacingLeavesOnlyTheNewFileUnderTheInstalledName) {
    const QString full = "Vellumite Probe Regular";
    const QString one = MakeFont(fBox.Path("one"), "probe.ttf", "Vellumite Probe", full);
    // An OpenType extension, while the installed files will be .ttf, so the replacement cannot
    // simply move over one of them.
    const QString two = MakeFont(fBox.Path("two"), "probe.otf", "Vellumite Other", full);
    const auto bytes = [](const QString& aFile) {
        QFile f(aFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QString first, second, reason;
    ASSERT_TRUE(InstallFontFile(one, full, first, reason));
    // The same source goes in twice, which leaves the plain name and the one with (1). In path
    // order the numbered one comes first.
    ASSERT_TRUE(InstallFontFile(one, full, second, reason));
    ASSERT_EQ(FindInstalledFontFiles(full), (QStringList{second, first}));

    // Two old copies: the new file takes the name of the first of its extension, the
    // other goes, and fontconfig knows only the new one.
    QString replaced;
    ASSERT_TRUE(ReplaceFontFile(two, full, {second, first}, replaced, reason)) << reason.toStdString();
    // Neither old file ends in .otf, so the new one gets the plain name with its own extension and
    // both old files go.
    EXPECT_EQ(replaced, UserFonts() + "/Vellumite Probe Regular.otf");
    EXPECT_EQ(bytes(replaced), bytes(two));
    // Hidden files are listed too, so a temporary file left under a dotted name would be seen.
    EXPECT_EQ(QDir(UserFonts()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vellumite Probe Regular.otf"});
    EXPECT_EQ(FcList(), QStringList{replaced + "|" + full});

    // Of the same extension: moved over it in place.
    ASSERT_TRUE(ReplaceFontFile(fBox.Path("two/probe.otf"), full, {replaced}, second, reason)) << reason.toStdString();
    // The old and the new file have the same name here, so the old one must not be removed after
    // the move.
    EXPECT_EQ(second, replaced);
    EXPECT_EQ(QDir(UserFonts()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vellumite Probe Regular.otf"});

    // A failure, or a file not ours among them, leaves every file as it was.
    const QByteArray before = bytes(replaced);
    EXPECT_FALSE(ReplaceFontFile(fBox.Path("missing.ttf"), full, {replaced}, second, reason));
    EXPECT_TRUE(reason.contains(fBox.Path("missing.ttf"))) << reason.toStdString();
    const QString theirs = MakeFont(fBox.SystemFonts(), "Theirs.ttf", "Vellumite Probe", full);
    // Our own file comes first in the list and the foreign one second, so every entry has to be
    // checked before the first is changed.
    EXPECT_FALSE(ReplaceFontFile(one, full, {replaced, theirs}, second, reason));
    EXPECT_EQ(reason, "The installed file " + theirs + " was not installed by Vellumite");
    // The variable held a path from the earlier replacement; a failure must clear it.
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(bytes(replaced), before);
    EXPECT_TRUE(QFileInfo::exists(theirs));
    EXPECT_EQ(QDir(UserFonts()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vellumite Probe Regular.otf"});
}

// Runs without the fixture, so it asks the machine's own fontconfig. In one process with the tests
// above, it relies on their private world being gone by then.
TEST(InstalledFontsSystem, TheSystemsFontsAreInstalled) {
    ASSERT_TRUE(QFileInfo::exists(kDejaVuSans));
    EXPECT_TRUE(IsFontFileInstalled(kDejaVuSans));
    EXPECT_FALSE(IsFontFileInstalled("/usr/share/fonts/truetype/dejavu/dejavusans.ttf"));
    EXPECT_FALSE(IsFontFileInstalled("/usr/share/fonts/truetype/dejavu/DejaVuSans.TTF"));
    QString found;
    // Each style is a file of its own, so the full name has to lead to the bold file and not to
    // the regular one of the same family.
    ASSERT_TRUE(FindInstalledFontFile("DejaVu Sans Bold", found));
    EXPECT_EQ(found, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

TEST(InstallFontFileName, NamesHoldNoPathAndNoControlCharacters) {
    // Path separators and control characters are dropped, not replaced, and dots and blanks at the
    // start go too. So "../../.config/autostart/x" first loses its slashes, then its five leading
    // dots, and becomes "configautostartx". If nothing is left, the name is "font". The extension
    // is put in small letters, and one that is neither .ttf nor .otf turns into .ttf. The literal
    // with \x01 is split because the B after it would otherwise be read as part of the hex number.
    struct TCase {
        QString full, ext, expected;
    } cases[] = {
        {"Vellumite Probe Regular", ".ttf", "Vellumite Probe Regular.ttf"},
        {"Vellumite Probe", ".OTF", "Vellumite Probe.otf"},
        {"Vellumite Probe", ".exe", "Vellumite Probe.ttf"},
        {"Vellumite Probe", "", "Vellumite Probe.ttf"},
        {"../../.config/autostart/x", ".ttf", "configautostartx.ttf"},
        {"..", ".ttf", "font.ttf"},
        {"", ".otf", "font.otf"},
        {" .hidden", ".ttf", "hidden.ttf"},
        {QString("A\x01" "B\nC") + QChar(0x7F) + QChar(0x85) + "D", ".ttf", "ABCD.ttf"},
        {"a\\b:c*d?e\"f<g>h|i", ".ttf", "abcdefghi.ttf"},
        {"Ünïcode Fönt", ".ttf", "Ünïcode Fönt.ttf"},
    };
    for (const TCase& c : cases) EXPECT_EQ(InstallFontFileName(c.full, c.ext), c.expected) << c.full.toStdString();
    // The limit is in UTF-8 bytes and includes the four of ".ttf", which leaves 200 for the name
    // itself.
    EXPECT_LE(InstallFontFileName(QString(300, QChar('x')), ".ttf").toUtf8().size(), 204);
    // Cut to length between characters, never inside one written with two UTF-16 units.
    QString wide;
    // This character takes two UTF-16 units and four UTF-8 bytes, so 150 of them make 600 bytes,
    // far over the limit.
    for (int i = 0; i < 150; ++i) wide += QString::fromUcs4(U"\U0001D538");
    // Without the "a", 50 characters fill the 200 bytes exactly. With it, 49 of them make 197
    // bytes and one more would make 201, so a cut at a fixed length would fall inside a character.
    for (const QString& full : {wide, QStringLiteral("a") + wide}) {
        const QString name = InstallFontFileName(full, ".ttf");
        EXPECT_LE(name.toUtf8().size(), 204);
        EXPECT_TRUE(name.isValidUtf16()) << full.size();
        // Half a surrogate pair does not survive the trip through UTF-8, so a bad cut would change
        // the string.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
        EXPECT_TRUE(name.endsWith(QString::fromUcs4(U"\U0001D538") + ".ttf"));
    }
}

TEST(InstalledFontList, TypeTextsAndSortKeys) {
    // The sort text ranks the types by letter. A variable font adds a V, so "AV" sorts after "A"
    // and still before "B". The error and multiple master types share the "H" of the unknown type,
    // though multiple master has a text of its own.
    struct TCase {
        TFontDataType type;
        const char* text;
        const char* sort;
    } cases[] = {
        {fdtUnknown, "Unknown type", "H"},
        {fdtRaster, "Raster", "F"},
        {fdtVector, "Vector", "G"},
        {fdtPostScript, "PostScript Type 1", "E"},
        {fdtTrueTypeCollectionTT, "OpenType Collection TT", "D"},
        {fdtTrueTypeCollectionCFF, "OpenType Collection CFF", "D"},
        {fdtTrueType, "TrueType", "C"},
        {fdtOpenTypeTT, "OpenType TT", "A"},
        {fdtOpenTypeTTVar, "OpenType TT (VAR)", "AV"},
        {fdtOpenTypeCFF, "OpenType CFF", "B"},
        {fdtOpenTypeCFFVar, "OpenType CFF (VAR)", "BV"},
        {fdtError, "Unknown type", "H"},
        {fdtPostScriptMM, "Multiple master", "H"},
    };
    for (const TCase& c : cases) {
        TBaseFontItem item;
        item.FVFontType = c.type;
        EXPECT_EQ(item.FontTypeToString(), c.text) << int(c.type);
        EXPECT_EQ(item.FontTypeToSortString(), c.sort) << int(c.type);
    }
}

TEST(InstalledFontList, FindSimilarMatchesEveryFieldAndTheFileExactly) {
    TInstalledFonts fonts;
    // Returns the index the list gave the item, counted from 0. The list takes ownership, so tests
    // reach the item through Items afterwards.
    auto add = [&](const QString& family, int32_t weight, bool regular, bool italic, const QString& file) {
        auto item = std::make_unique<TFontItem>();
        item->FontFamilyName = family;
        item->Weight = weight;
        item->Regular = regular;
        item->Italic = italic;
        item->FileName = file;
        item->Selected = true;
        return fonts.Add(std::move(item));
    };
    // The items differ from one another in single points: the style flags, the letters of the
    // family or the file. A match that skipped one of them would return the wrong item.
    add("Probe", 400, true, false, "/f/a.ttf");
    add("Probe", 700, false, false, "/f/b.ttf");
    add("Probe", 700, false, true, "/f/b.ttf");
    add("probe", 700, false, false, "/f/b.ttf");
    const int target = add("Probe", 700, false, false, "/f/c.ttf");

    TBaseFontItem wanted;
    // Regular and Italic are left alone and must start out false, or the first search would find
    // nothing.
    wanted.FontFamilyName = "Probe";
    wanted.Weight = 700;
    wanted.Style = "Bold";  // not compared
    EXPECT_EQ(fonts.FindSimilar("/f/c.ttf", wanted), fonts.Items(target));
    // Items 1, 2 and 3 share this file; 2 is italic and 3 has its family in small letters, so only
    // 1 fits.
    EXPECT_EQ(fonts.FindSimilar("/f/b.ttf", wanted), fonts.Items(1));
    // File names are compared with their case, so /f/C.ttf is not /f/c.ttf.
    EXPECT_EQ(fonts.FindSimilar("/f/C.ttf", wanted), nullptr);
    wanted.Italic = true;
    EXPECT_EQ(fonts.FindSimilar("/f/b.ttf", wanted), fonts.Items(2));
    // No item is both regular and italic, so nothing matches and the result is null.
    wanted.Regular = true;
    EXPECT_EQ(fonts.FindSimilar("/f/b.ttf", wanted), nullptr);

    EXPECT_EQ(fonts.GetSafeItem(-1), nullptr);
    // Count is one past the last index, so it is already out of range and gives null like a
    // negative one.
    EXPECT_EQ(fonts.GetSafeItem(fonts.Count()), nullptr);
    EXPECT_EQ(fonts.GetSafeItem(0), fonts.Items(0));
    fonts.ClearSelection();
    for (const auto& item : fonts) EXPECT_FALSE(item->Selected);

    // Assign copies the description of the font but leaves the target's file name as it was.
    TFontItem copy;
    copy.FileName = "/keep.ttf";
    copy.Assign(*fonts.Items(2));
    EXPECT_EQ(copy.FontFamilyName, "Probe");
    EXPECT_EQ(copy.Weight, 700);
    EXPECT_TRUE(copy.Italic);
    EXPECT_FALSE(copy.Regular);
    EXPECT_EQ(copy.FileName, "/keep.ttf");
    // Two calls must give the same object: there is one shared list.
    EXPECT_EQ(&InstalledFonts(), &InstalledFonts());
    // Nothing may have filled the shared list before this point, so a test that reads fonts into
    // it in the same process would break this check.
    EXPECT_EQ(InstalledFonts().Count(), 0);
}
