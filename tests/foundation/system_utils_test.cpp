/*
 * Covers the helpers for file names, versions, folders, data file lookup, file replacement and
 * deletion, registry values and launching of external files. Tests that depend on folders create a
 * TFolderSandbox first, and the settings, fonts and registry paths they expect lie inside it.
 * Registry values live in ini files there, one for the machine and one for the user, so a test can
 * set up an installed program by writing a key. Pauses and message dialogs are caught by handlers,
 * which lets retries and error texts be checked without a user.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "foundation/file_version.h"
#include "foundation/message_dialogs.h"
#include "foundation/system_utils.h"
#include "platform/datetime.h"
#include "platform/streams.h"
#include "sandbox.h"
#include "support/file_size_limit.h"

using namespace vellumite;

namespace {

// Creates missing parent folders and replaces existing content. A failed ASSERT_TRUE leaves only
// this helper, not the calling test.
void Touch(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(SystemUtils, GetValidFileName) {
    // Forbidden and control characters are dropped, not replaced, and trimming must come after
    // that: " ? name ? " trimmed first would still end as " name ". When nothing remains, the
    // result is "file".
    struct {
        QString in, out;
    } cases[] = {
        {" a:b?~c ", "abc"},
        {"???", "file"},
        {"", "file"},
        {"  \t ", "file"},
        {"x\"*/:<>?\\|~y", "xy"},
        {QString("a") + QChar(7) + "b" + QChar(31), "ab"},
        {" ? name ? ", "name"},
        {"Vellumite", "Vellumite"},
    };
    for (auto& c : cases) EXPECT_EQ(TSystemUtils::GetValidFileName(c.in), c.out) << c.in.toStdString();
}

TEST(SystemUtils, ForceUniqueFileNameCounts) {
    TFolderSandbox box;
    const QString font = box.Path("out/My Font.ttf");
    EXPECT_EQ(TSystemUtils::ForceUniqueFileName(font), font);
    Touch(font);
    // The number goes before the extension and counts up from 1 until a free name is found. The
    // call only proposes a name; the test has to create each file before the next number is due.
    EXPECT_EQ(TSystemUtils::ForceUniqueFileName(font), box.Path("out/My Font(1).ttf"));
    Touch(box.Path("out/My Font(1).ttf"));
    EXPECT_EQ(TSystemUtils::ForceUniqueFileName(font), box.Path("out/My Font(2).ttf"));
    Touch(box.Path("out/noext"));
    // With no extension the number goes at the very end.
    EXPECT_EQ(TSystemUtils::ForceUniqueFileName(box.Path("out/noext")), box.Path("out/noext(1)"));
}

TEST(SystemUtils, AppNameVersion) {
    // A minor version of 0 is left out.
    EXPECT_EQ(TSystemUtils::FormatNameVersion("Vellumite", 8, 0), "Vellumite 8");
    EXPECT_EQ(TSystemUtils::FormatNameVersion("Vellumite", 8, 1), "Vellumite 8.1");
    EXPECT_EQ(TSystemUtils::AppName(), "Vellumite");
    EXPECT_EQ(TSystemUtils::AppNameVersion(), "Vellumite 8");
    EXPECT_EQ(TSystemUtils::AppVersion(), "8.0.0.0");
    // The starting values differ from the expected ones, so a parameter that is never written
    // would show.
    uint32_t major = 0, minor = 9, build = 9;
    TSystemUtils::AppVersion(major, minor, build);
    EXPECT_EQ(major, 8u);
    EXPECT_EQ(minor, 0u);
}

TEST(SystemUtils, FileVersionParts) {
    TFileVersionInfo info;
    info.FileVersion = "8.1.2.345";
    SplitFileVersion(info);
    EXPECT_EQ(info.FileVersionWithoutBuild, "8.1.2");
    EXPECT_EQ(info.FileBuildVersion, "345");
    info.FileVersion = "8.0.0.7";
    SplitFileVersion(info);
    // A third part of 0 is dropped as well, giving 8.0 and not 8.0.0, while the zero in second
    // place stays.
    EXPECT_EQ(info.FileVersionWithoutBuild, "8.0");
    EXPECT_EQ(FileVersionInfo().FullProductName, "Vellumite 8.0.0.0");
}

TEST(SystemUtils, ModuleHashIsTheProgramsMd5) {
    const QString hash = TSystemUtils::ModuleHash();
    // An MD5 is 16 bytes, hence 32 hex digits. The value changes with every build of the program,
    // so only its form is checked.
    ASSERT_EQ(hash.size(), 32);
    EXPECT_EQ(hash, hash.toLower());
    EXPECT_TRUE(QFileInfo(TSystemUtils::AppFileName()).isFile());
    // Callers append names directly, as the search order test below does, so the closing slash is
    // part of the contract.
    EXPECT_TRUE(TSystemUtils::AppPath().endsWith('/'));
}

TEST(SystemUtils, SettingsFolderKeepsTheProductPath) {
    TFolderSandbox box;
    EXPECT_EQ(TSystemUtils::GetSettingsFolder(), box.Path("config/Ostrel-Hub/Vellumite/8.0"));
    EXPECT_EQ(TSystemUtils::FontsFolderEx(), box.Path("data/fonts"));
    EXPECT_EQ(TSystemUtils::GetPublicPath(), box.Path("state"));
}

TEST(SystemUtils, DataPathSearchOrder) {
    TFolderSandbox box;
    // One search place is the program's real folder, so the name must not match any data file
    // there. From here on places are filled from the lowest rank to the highest and earlier files
    // stay, so each new answer proves precedence.
    const QString name = "search-order-test.dat";
    QString path;
    // Nowhere: false, the last candidate named.
    EXPECT_FALSE(TSystemUtils::GetBestDataPath("Unicode", name, path));

    // Beside the font editor (found through the machine's settings store).
    QSettings machine(box.Path("sysconfig/Ostrel-Hub/registry.ini"), QSettings::IniFormat);
    machine.setValue("SOFTWARE/Ostrel-Hub/Tessaline/Path", box.Path("editor"));
    // Puts the key on disk before the lookup that depends on it.
    machine.sync();
    EXPECT_EQ(TSystemUtils::GetTessalineExeFileName(), box.Path("editor/Tessaline.exe"));
    Touch(box.Path("editor/Unicode/" + name));
    EXPECT_TRUE(TSystemUtils::GetBestDataPath("Unicode", name, path));
    EXPECT_EQ(path, box.Path("editor/Unicode/" + name));

    // Beside the program wins over the editor.
    const QString besideProgram = TSystemUtils::AppPath() + "Unicode/" + name;
    Touch(besideProgram);
    EXPECT_TRUE(TSystemUtils::GetBestDataPath("Unicode", name, path));
    EXPECT_EQ(path, besideProgram);

    // The settings folder wins over both.
    Touch(box.Path("config/Ostrel-Hub/Vellumite/8.0/Unicode/" + name));
    EXPECT_TRUE(TSystemUtils::GetBestDataPath("Unicode", name, path));
    EXPECT_EQ(path, box.Path("config/Ostrel-Hub/Vellumite/8.0/Unicode/" + name));
    // The source search skips the settings folder.
    EXPECT_TRUE(TSystemUtils::GetBestSourceDataPath("Unicode", name, path));
    // The copy in the settings folder still exists, so this answer shows it was passed over.
    EXPECT_EQ(path, besideProgram);
    // A leftover here would make the "nowhere" check fail on the next run. rmdir removes only an
    // empty folder, so one with other data in it survives.
    QFile::remove(besideProgram);
    QDir().rmdir(TSystemUtils::AppPath() + "Unicode");
}

TEST(SystemUtils, TessalineFallsBackThroughItsKeys) {
    TFolderSandbox box;
    // With no key set the answer is an empty string, not an error.
    EXPECT_EQ(TSystemUtils::GetTessalineExeFileName(), QString());
    QSettings machine(box.Path("sysconfig/Ostrel-Hub/registry.ini"), QSettings::IniFormat);
    machine.setValue("SOFTWARE/Ostrel-Hub/Tessa Line/Settings/Path", "/opt/old");
    machine.sync();
    // The oldest key also implies an older program name, so the name depends on which key matched.
    EXPECT_EQ(TSystemUtils::GetTessalineExeFileName(), "/opt/old/TessaLine6.exe");
    machine.setValue("SOFTWARE/Ostrel-Hub/Tessaline/Settings/Path", "/opt/new");
    machine.sync();
    // The old key is still set, so this shows the newer one is asked first.
    EXPECT_EQ(TSystemUtils::GetTessalineExeFileName(), "/opt/new/Tessaline.exe");
    machine.setValue("SOFTWARE/Ostrel-Hub/Corvessa/Path", "/opt/corvessa");
    machine.sync();
    EXPECT_EQ(TSystemUtils::GetCorvessaExeFileName(), "/opt/corvessa/Corvessa.exe");
}

TEST(SystemUtils, GetDataPathCreatesTheFolder) {
    TFolderSandbox box;
    QString path;
    // The last argument tells whether the file itself must exist. With false the call succeeds on
    // the folder alone, which it creates if needed.
    EXPECT_TRUE(TSystemUtils::GetDataPath("Templates", "t.dat", path, false));
    EXPECT_EQ(path, box.Path("config/Ostrel-Hub/Vellumite/8.0/Templates/t.dat"));
    EXPECT_TRUE(QFileInfo(box.Path("config/Ostrel-Hub/Vellumite/8.0/Templates")).isDir());
    EXPECT_FALSE(TSystemUtils::GetDataPath("Templates", "t.dat", path, true));
    // Relies on path still naming the file after the refused call above.
    Touch(path);
    EXPECT_TRUE(TSystemUtils::GetDataPath("Templates", "t.dat", path, true));
}

TEST(SystemUtils, FontsFolderNames) {
    TFolderSandbox box;
    const QString fonts = box.Path("data/fonts");
    EXPECT_EQ(TSystemUtils::IncludeFontsFolder("a.ttf"), fonts + "/a.ttf");
    // A name that already has a folder is only trimmed.
    EXPECT_EQ(TSystemUtils::IncludeFontsFolder("/x/a.ttf "), "/x/a.ttf");
    // A blank name stays empty; prefixing it would yield the fonts folder itself.
    EXPECT_EQ(TSystemUtils::IncludeFontsFolder("   "), "");
    EXPECT_EQ(TSystemUtils::ExcludeFontsFolder(fonts + "/a.ttf"), "a.ttf");
    EXPECT_EQ(TSystemUtils::ExcludeFontsFolder("/x/a.ttf"), "/x/a.ttf");
    EXPECT_TRUE(TSystemUtils::IsFontsFolder(fonts));
    EXPECT_TRUE(TSystemUtils::IsFontsFolder(fonts + "/"));
    EXPECT_FALSE(TSystemUtils::IsFontsFolder(box.Path("data")));
    EXPECT_EQ(TSystemUtils::FontsFolderPath("b.otf"), fonts + "/b.otf");
}

TEST(SystemUtils, ExtractFileNameFromURL) {
    EXPECT_EQ(TSystemUtils::ExtractFileNameFromURL("setup.exe"), "setup.exe");
    // Everything after the last slash is kept, including the query, so the result is not always a
    // plain file name.
    EXPECT_EQ(TSystemUtils::ExtractFileNameFromURL("https://h/d/setup.exe?x=1"), "setup.exe?x=1");
    EXPECT_EQ(TSystemUtils::ExtractFileNameFromURL("https://h/d/"), "");
}

// The replacement lies on another file system than the target (a temporary folder in
// memory): the target gives way only once the replacement is whole beside it.
TEST(SystemUtils, ReplacingAcrossFileSystemsLosesNothing) {
    TFolderSandbox box;
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/vellumite-test-XXXXXX"));
    struct stat here{}, there{};
    // Differing device numbers prove two file systems. On a single one a rename would do, and the
    // copying this test is about would never run.
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(box.Path("")).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    const QString target = box.Path("out/font.woff"), source = elsewhere.filePath("new.tmp");
    // Well above the 64 byte limit set below, so the copy breaks off part way.
    const QByteArray newer(4096, 'n');
    // Hidden files are listed too, so a leftover partial copy with a leading dot would be noticed.
    const auto folderHolds = [&] { return QDir(box.Path("out")).entryList(QDir::Files | QDir::Hidden); };

    Touch(target, "old");
    Touch(source, newer);
    {
        // Every write past 64 bytes fails, as on a full disk: the target is kept.
        const TFileSizeLimit limit(64);
        // The limit holds for this block only; the second replacement below needs it gone.
        ASSERT_TRUE(limit.Set());
        EXPECT_THROW(TSystemUtils::ReplaceFileEx(source, target), EInOutError);
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    // The failed attempt has also cleared away its partial copy.
    EXPECT_EQ(folderHolds(), QStringList{QStringLiteral("font.woff")});
    EXPECT_TRUE(QFileInfo::exists(source));

    // The same call now succeeds and removes the source, so it acts as a move.
    TSystemUtils::ReplaceFileEx(source, target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), newer);
    EXPECT_EQ(folderHolds(), QStringList{QStringLiteral("font.woff")});
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST(SystemUtils, FilesDeleteReplaceAndSize) {
    TFolderSandbox box;
    const QString a = box.Path("a.txt"), b = box.Path("b.txt");
    // -1 stands for a missing file, which keeps it apart from an empty one of size 0.
    EXPECT_EQ(TSystemUtils::GetFileSize(a), -1);
    Touch(a, "hello");
    EXPECT_EQ(TSystemUtils::GetFileSize(a), 5);
    Touch(b, "old");
    TSystemUtils::ReplaceFile(a, b);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(TSystemUtils::GetFileSize(b), 5);
    // The first replacement consumed the source, so there is nothing left to move.
    EXPECT_THROW(TSystemUtils::ReplaceFileEx(a, b), EFileNotFoundException);
    Touch(a, "newer!");
    TSystemUtils::ReplaceFileEx(a, b);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(TSystemUtils::GetFileSize(b), 6);
    EXPECT_TRUE(TSystemUtils::TryDeleteFile(b));
    // TryDeleteFile reports a missing file as false, where DeleteFile raises.
    EXPECT_FALSE(TSystemUtils::TryDeleteFile(b));
    EXPECT_THROW(TSystemUtils::DeleteFile(b), EInOutError);
    QString temp;
    ASSERT_TRUE(TSystemUtils::TryGetTempFileName(temp));
    // Size 0 and not -1: asking for a temporary name also creates the file, and the caller has to
    // delete it.
    EXPECT_EQ(TSystemUtils::GetFileSize(temp), 0);
    TSystemUtils::DeleteFileEx(temp);
    EXPECT_FALSE(QFileInfo::exists(temp));
}

// Five tries with growing pauses between them, then the error of a last one.
TEST(SystemUtils, DeleteFileExRetriesThenRaises) {
    TFolderSandbox box;
    std::vector<uint32_t> pauses;
    {
        // Receives the length of each pause in the order requested; together they come to 1500 ms.
        TScopedPause recorded([&](uint32_t ms) { pauses.push_back(ms); });
        EXPECT_THROW(TSystemUtils::DeleteFileEx(box.Path("never-there")), EInOutError);
    }
    // Each failed try adds 100 ms to the pause, and the list ends at 500 because the last attempt
    // raises instead of pausing.
    EXPECT_EQ(pauses, (std::vector<uint32_t>{100, 200, 300, 400, 500}));

    // A file that can be deleted goes at the first try, without a pause.
    const QString file = box.Path("there");
    {
        // The inner block closes the file before it is deleted.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    pauses.clear();
    {
        TScopedPause recorded([&](uint32_t ms) { pauses.push_back(ms); });
        TSystemUtils::DeleteFileEx(file);
    }
    EXPECT_TRUE(pauses.empty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(SystemUtils, RegValuesRoundTrip) {
    TFolderSandbox box;
    TMemoryStream in;
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end.
    in.WriteBuffer(QByteArray("\x00\x01\xFFzz", 5));
    // The whole stream must be stored, not just the two bytes after position 3.
    in.SetPosition(3);
    TSystemUtils::SetRegValue(TRootKey::HKEY_CURRENT_USER, "Software\\Ostrel-Hub\\Vellumite\\8.0\\Position",
                              "Main Window", in);
    TMemoryStream out;
    // Old content must be replaced: appending would give ten bytes instead of five.
    out.WriteBuffer(QByteArray("stale"));
    ASSERT_TRUE(TSystemUtils::GetRegValue(TRootKey::HKEY_CURRENT_USER,
                                          "Software\\Ostrel-Hub\\Vellumite\\8.0\\Position", "Main Window", out));
    out.SetPosition(0);
    EXPECT_EQ(out.ReadBytes(-1), QByteArray("\x00\x01\xFFzz", 5));
    // A missing value returns false and also empties the stream, so no earlier data is mistaken
    // for the result.
    EXPECT_FALSE(TSystemUtils::GetRegValue(TRootKey::HKEY_CURRENT_USER, "Software\\Nothing", "x", out));
    EXPECT_EQ(out.Size(), 0);
    EXPECT_TRUE(QFileInfo::exists(box.Path("config/Ostrel-Hub/registry.ini")));
}

TEST(SystemUtils, LaunchExternalReportsAMissingFile) {
    QStringList shown;
    // Stands in for the dialog and answers OK, so the test never waits for a user.
    auto previous = SetMessageDlgHandler([&](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
        EXPECT_EQ(type, TMsgDlgType::mtError);
        EXPECT_EQ(buttons, TMsgDlgButtons(mbOK));
        shown << text;
        return int(mrOk);
    });
    TSystemUtils::LaunchExternal("/no/such/manual.pdf", "user manual");
    TSystemUtils::LaunchExternal("/no/such/tool");
    // The handler refers to the local list, so it must not stay installed after this test ends.
    SetMessageDlgHandler(previous);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "Can not open user manual. File not found. /no/such/manual.pdf");
    // Without a description the text falls back to "external application".
    EXPECT_EQ(shown[1], "Can not open external application. File not found. /no/such/tool");
}
