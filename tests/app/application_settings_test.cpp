#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "app/application_settings.h"
#include "app_test_support.h"
#include "platform/datetime.h"

using namespace vellumite;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// 2024-03-05 14:07:09.123 local time.
const TDateTime kNow = EncodeDateTime(2024, 3, 5, 14, 7, 9, 123);

// Every key of the file in order, with the default's JSON text (the clock stands at kNow).
const std::pair<const char*, const char*> kDefaults[] = {
    {"FirstRun", "true"},
    {"FirstRunDate", "\"2024-03-05T00:00:00.000\""},
    {"RunCounter", "0"},
    {"NumberOfGeneratedFonts", "0"},
    {"NumberOfStoredFonts", "0"},
    {"OptionsOnStartupShowWelcome", "true"},
    {"WarnBeforeReplacePage", "true"},
    {"WarnInformLoad", "true"},
    {"WarnBeforeTemplatePageTooSmall", "true"},
    {"WarnAboutMissingPages", "true"},
    {"WarnBeforeEmptyTemplateChange", "true"},
    {"OpenDialogInitialDirNamingField", "\"\""},
    {"LastKnownFolderSaveTemplateEmpty", "\"\""},
    {"LastKnownFolderSaveTemplateCompleted", "\"\""},
    {"LastKnownFolderSaveFont", "\"\""},
    {"LastKnownFolderTemplateEditor", "\"\""},
    {"PreviewFontSize", "18"},
    {"PreviewTemplateEmptyZoom", "100"},
    {"PreviewTemplateEmptyZoomState", "0"},
    {"PreviewTemplateCompletedZoom", "100"},
    {"PreviewTemplateCompletedZoomState", "0"},
    {"TemplatePrintMarginTop", "1.0"},
    {"TemplatePrintMarginBottom", "1.0"},
    {"TemplatePrintMarginLeft", "0.75"},
    {"TemplatePrintMarginRight", "0.75"},
    {"TemplateTitle", "\"Vellumite - www.ostrel-hub.example\""},
    {"TemplateSubtitle", "\"Add a personal touch to your computer\""},
    {"TemplateHeaderFont", "\"\""},
    {"TemplateCaptionFormat", "1"},
    {"TemplateGuideLineAscenderInclude", "false"},
    {"TemplateGuideLineAscenderColor", "10092543"},
    {"TemplateGuideLinexHeightInclude", "false"},
    {"TemplateGuideLinexHeightColor", "10092543"},
    {"TemplateGuideLineBaselineInclude", "false"},
    {"TemplateGuideLineBaselineColor", "10092543"},
    {"TemplateGuideLineDescenderInclude", "false"},
    {"TemplateGuideLineDescenderColor", "10092543"},
    {"PrintGuideLinesPage", "false"},
    {"PrintFirstTime", "true"},
    {"IncludePredefinedMiacriticalMarks", "true"},
    {"IncludeAutoHinting", "false"},
    {"AutoMetricsOpticalFactor", "25"},
    {"AutoMetricsOpticalFigures", "0"},
    {"AutoMetricsOpticalPreview", "\"Preview Text\""},
    {"FontEmbeddingItemIndex", "1"},
    {"FontCopyright", "\"Copyright \xC2\xA9 <year>. All Rights Reserved.\""},
    {"FontTrademark", "\"\""},
    {"FontDesigner", "\"\""},
    {"FontDesignerLink", "\"\""},
    {"FontLicenseAgreement", "\"\""},
    {"FontLicenseAgreementLink", "\"\""},
    {"SampleText", "\"\""},
    {"TemplateLogoFilename", "\"\""},
    {"LastTemplateUsed", "0"},
    {"Language", "\"none\""},
    {"MeasurementUnit", "0"},
    {"FontGenerationScale", "100.0"},
    {"FontGenerateThreshold", "0"},
    {"FontGenerateFilter", "1"},
    {"FontGenerateAdvanced", "false"},
    {"FontGenerateStyle", "0"},
    {"MakerWebSite", "\"https://www.ostrel-hub.example/\""},
    {"UpdateCheckInterval", "7"},
};

QByteArray DefaultsText() {
    QByteArray text("\xEF\xBB\xBF{\n");
    const size_t n = std::size(kDefaults);
    for (size_t i = 0; i < n; ++i)
        text += QByteArray("    \"") + kDefaults[i].first + "\": " + kDefaults[i].second + (i + 1 < n ? ",\n" : "\n");
    return text + "}\n";
}

// Gives every field a value other than its default, each field a different one.
void ChangeEveryField(TAppSettings& s) {
    int i = 0;
    for (const TSettingField& f : s.Fields()) {
        ++i;
        switch (f.Type) {
        case TSettingType::stBool: *static_cast<bool*>(f.Value) = !*static_cast<bool*>(f.Value); break;
        case TSettingType::stInt: *static_cast<int32_t*>(f.Value) = i % 2 ? -1000 - i : 2147483000 + i; break;
        case TSettingType::stColor: *static_cast<int32_t*>(f.Value) = 0x00010203 * i; break;
        case TSettingType::stDouble: *static_cast<double*>(f.Value) = i + 0.1; break;
        case TSettingType::stText:
            *static_cast<QString*>(f.Value) =
                QString::fromUtf8("\"quoted\"\\ line\nnext\ttab \x01 \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E #") +
                QString::number(i);
            break;
        case TSettingType::stDateTime: *static_cast<TDateTime*>(f.Value) = EncodeDateTime(2031, 12, 31, 23, 59, 58, 999); break;
        }
    }
}

// Field values as text, for comparing two objects field by field.
QStringList Values(TAppSettings& s) {
    QStringList out;
    for (const TSettingField& f : s.Fields()) {
        QString v;
        switch (f.Type) {
        case TSettingType::stBool: v = *static_cast<bool*>(f.Value) ? "true" : "false"; break;
        case TSettingType::stInt:
        case TSettingType::stColor: v = QString::number(*static_cast<int32_t*>(f.Value)); break;
        case TSettingType::stDouble: v = QString::number(*static_cast<double*>(f.Value), 'g', 17); break;
        case TSettingType::stText: v = *static_cast<QString*>(f.Value); break;
        case TSettingType::stDateTime:
            v = FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", *static_cast<TDateTime*>(f.Value));
            break;
        }
        out << QString::fromLatin1(f.Name) + "=" + v;
    }
    return out;
}

} // namespace

TEST(AppSettings, DefaultsAreWrittenAsEveryKeyInDeclarationOrder) {
    TPrivateUserFolders home;
    TScopedClock clock([] { return kNow; });
    TAppSettings settings;
    EXPECT_EQ(settings.Fields().size(), 63u);
    ASSERT_TRUE(settings.SaveToFile());  // the folder does not exist yet: it is made
    EXPECT_EQ(TAppSettings::SettingsFileName(), home.SettingsFolder() + "/settings.json");
    EXPECT_EQ(ReadAll(home.SettingsFolder() + "/settings.json"), DefaultsText());
}

TEST(AppSettings, EveryFieldRoundTripsWithItsType) {
    TPrivateUserFolders home;
    TAppSettings written;
    ChangeEveryField(written);
    ASSERT_TRUE(written.SaveToFile());
    TAppSettings read;
    read.LoadFromFile();
    EXPECT_EQ(read.LoadProblem(), "");
    EXPECT_EQ(Values(read), Values(written));
    // The date to the millisecond, and the text of the file as it stands.
    EXPECT_EQ(read.FirstRunDate, written.FirstRunDate);
    EXPECT_TRUE(ReadAll(TAppSettings::SettingsFileName()).contains("\"FirstRunDate\": \"2031-12-31T23:59:58.999\""));
    EXPECT_TRUE(ReadAll(TAppSettings::SettingsFileName()).contains("\"TemplatePrintMarginTop\": 22.1,"));
}

TEST(AppSettings, AFileWithSomeKeysKeepsTheDefaultsOfTheOthers) {
    TPrivateUserFolders home;
    const QString kept = home.Path() + "/gone/fonts";  // does not exist, and stays so
    for (const QByteArray& prefix : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        SCOPED_TRACE(prefix.isEmpty() ? "without a byte-order mark" : "with a byte-order mark");
        WriteAll(home.SettingsFolder() + "/settings.json",
                 prefix + "{ \"RunCounter\": 5, \"Language\": \"de\", \"UpdateCheckInterval\": -3,\n"
                          "  \"LastKnownFolderSaveFont\": \"" + kept.toUtf8() + "\",\n"
                          "  \"LastKnownFolderTemplateEditor\": \"\", \"NoSuchKey\": 12,\n"
                          "  \"FirstRunDate\": \"2020-02-29T08:09:10.011\" }");
        TAppSettings s;
        s.LoadFromFile();
        EXPECT_EQ(s.LoadProblem(), "");
        EXPECT_EQ(s.RunCounter, 5);
        EXPECT_EQ(s.Language, "de");
        EXPECT_EQ(s.UpdateCheckInterval, -3);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", s.FirstRunDate), "2020-02-29 08:09:10.011");
        EXPECT_EQ(s.PreviewFontSize, 18);
        EXPECT_EQ(s.TemplatePrintMarginLeft, 0.75);
        EXPECT_TRUE(s.WarnInformLoad);
        // Empty or absent folder keys become the personal fonts folder, which is made;
        // a folder that no longer exists is kept as it stands.
        EXPECT_EQ(s.LastKnownFolderSaveFont, kept);
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_EQ(s.LastKnownFolderTemplateEditor, home.PersonalFontsFolder());
        EXPECT_EQ(s.OpenDialogInitialDirNamingField, home.PersonalFontsFolder());
        EXPECT_EQ(s.LastKnownFolderSaveTemplateEmpty, home.PersonalFontsFolder());
        EXPECT_EQ(s.LastKnownFolderSaveTemplateCompleted, home.PersonalFontsFolder());
        EXPECT_TRUE(QFileInfo(home.PersonalFontsFolder()).isDir());
    }
}

TEST(AppSettings, AValueThatDoesNotFitItsFieldKeepsTheDefault) {
    TPrivateUserFolders home;
    WriteAll(home.SettingsFolder() + "/settings.json",
             "{\"RunCounter\": \"5\", \"FirstRun\": 0, \"PreviewFontSize\": 12.5, \"LastTemplateUsed\": 3000000000,"
             " \"FirstRunDate\": \"2020-02-30T00:00:00.000\", \"TemplatePrintMarginTop\": \"2\","
             " \"Language\": null, \"TemplateCaptionFormat\": 0, \"FontGenerationScale\": 80}");
    TScopedClock clock([] { return kNow; });
    TAppSettings s;
    s.LoadFromFile();
    EXPECT_EQ(s.LoadProblem(), "");
    EXPECT_EQ(s.RunCounter, 0);
    EXPECT_TRUE(s.FirstRun);
    EXPECT_EQ(s.PreviewFontSize, 18);
    EXPECT_EQ(s.LastTemplateUsed, 0);
    EXPECT_EQ(s.FirstRunDate, EncodeDate(2024, 3, 5));
    EXPECT_EQ(s.TemplatePrintMarginTop, 1.0);
    EXPECT_EQ(s.Language, "none");
    // Values that fit are taken: an integral number for a Double too.
    EXPECT_EQ(s.TemplateCaptionFormat, 0);
    EXPECT_EQ(s.FontGenerationScale, 80.0);
}

// A file that cannot be read as settings is kept aside, the defaults are used, the
// user is told once, and the next save writes a good file.
TEST(AppSettings, ABadFileIsMovedAsideAndTheDefaultsUsed) {
    TPrivateUserFolders home;
    TAppSettings good;
    good.RunCounter = 41;
    ASSERT_TRUE(good.SaveToFile());
    const QString file = TAppSettings::SettingsFileName();
    const QByteArray whole = ReadAll(file);
    const QByteArray cases[] = {
        whole.left(whole.size() / 2),            // cut short in the middle
        whole.left(whole.size() - 3),            // cut short just before the end
        QByteArray(),                            // empty
        QByteArray("\xEF\xBB\xBF"),              // a byte-order mark alone
        QByteArray("[1, 2, 3]"),                 // JSON, but no object
        QByteArray("{\"RunCounter\": 5,}"),      // a trailing comma
        QByteArray("\xFF\xFE{\0\"\0", 6),        // UTF-16
    };
    int n = 0;
    for (const QByteArray& bad : cases) {
        SCOPED_TRACE(n);
        WriteAll(file, bad);
        TAppSettings s;
        s.LoadFromFile();
        EXPECT_EQ(s.RunCounter, 0);
        EXPECT_EQ(s.LastKnownFolderSaveFont, home.PersonalFontsFolder());
        const QString aside = file + (n == 0 ? QString(".bad") : ".bad" + QString::number(n + 1));
        EXPECT_EQ(ReadAll(aside), bad);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_TRUE(s.LoadProblem().contains(aside)) << s.LoadProblem().toStdString();
        // Saving writes a good file; it loads without a word.
        ASSERT_TRUE(s.SaveToFile());
        TAppSettings again;
        again.LoadFromFile();
        EXPECT_EQ(again.LoadProblem(), "");
        ++n;
    }
}

TEST(AppSettings, AWriteKilledBeforeTheRenameLeavesTheOldFileWhole) {
    TPrivateUserFolders home;
    TAppSettings s;
    s.RunCounter = 7;
    ASSERT_TRUE(s.SaveToFile());
    const QString file = TAppSettings::SettingsFileName();
    const QByteArray before = ReadAll(file);
    s.RunCounter = 8;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The write is killed after the new text is complete in the temporary file and
        // before it replaces the old one.
        TBaseAppSettings::SetBeforeReplaceHook([](const QString&) { raise(SIGKILL); });
        s.SaveToFile();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadAll(file), before);
    // The torn temporary file is left beside it, holding the new text.
    const QStringList temps = QDir(home.SettingsFolder()).entryList({"settings.json.*"}, QDir::Files);
    ASSERT_EQ(temps.size(), 1);
    EXPECT_TRUE(ReadAll(home.SettingsFolder() + "/" + temps[0]).contains("\"RunCounter\": 8,"));
    TAppSettings read;
    read.LoadFromFile();
    EXPECT_EQ(read.RunCounter, 7);
}

TEST(AppSettings, AFolderThatCannotBeMadeIsToldInWords) {
    TPrivateUserFolders home;
    // The configuration folder is a file: no settings folder can be made in it.
    WriteAll(home.ConfigFolder(), "not a folder");
    TAppSettings s;
    EXPECT_FALSE(s.SaveToFile());
    EXPECT_TRUE(s.SaveProblem().contains(home.SettingsFolder())) << s.SaveProblem().toStdString();
    EXPECT_EQ(ReadAll(home.ConfigFolder()), "not a folder");
}

TEST(AppSettings, AFileThatCannotBeReadIsNeverReplaced) {
    TPrivateUserFolders home;
    // A folder where the file should be cannot be read as a file.
    const QString file = home.SettingsFolder() + "/settings.json";
    WriteAll(file + "/inside", "kept");
    TAppSettings s;
    s.LoadFromFile();
    EXPECT_NE(s.LoadProblem(), "");
    EXPECT_FALSE(s.SaveToFile());
    EXPECT_NE(s.SaveProblem(), "");
    EXPECT_EQ(ReadAll(file + "/inside"), "kept");
}

// The run counter read ahead of the settings, read only: what loading gives, and a
// file that loading moves aside stays where it is until then.
TEST(AppSettings, TheStoredRunCounterIsReadWithoutTouchingTheFile) {
    TPrivateUserFolders home;
    EXPECT_EQ(TAppSettings::StoredRunCounter(), 0);  // no file yet
    TAppSettings saved;
    saved.RunCounter = 9;
    ASSERT_TRUE(saved.SaveToFile());
    EXPECT_EQ(TAppSettings::StoredRunCounter(), 9);
    const QString file = TAppSettings::SettingsFileName();
    const QByteArray cases[] = {QByteArray("{\"RunCounter\": 5,}"), QByteArray("{\"RunCounter\": \"5\"}"),
                                QByteArray("\xEF\xBB\xBF{\"RunCounter\": 12}")};
    const int32_t expected[] = {0, 0, 12};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WriteAll(file, cases[i]);
        EXPECT_EQ(TAppSettings::StoredRunCounter(), expected[i]);
        EXPECT_EQ(ReadAll(file), cases[i]);
        TAppSettings loaded;
        loaded.LoadFromFile();
        EXPECT_EQ(loaded.RunCounter, expected[i]);
    }
}

// Settings watched for changes are written within the interval of a change, through a
// temporary file renamed over the old one, and not at all while nothing changes: a
// crash or a logout afterwards loses nothing.
TEST(AppSettings, AChangeIsWrittenWhileTheProgramRunsAndNothingElse) {
    TPrivateUserFolders home;
    std::unique_ptr<QCoreApplication> app;
    int argc = 1;
    char name[] = "test_app";
    char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList replaced;
    TBaseAppSettings::SetBeforeReplaceHook([&](const QString& aTemp) { replaced << aTemp; });
    struct TNoHookAfterwards {
        ~TNoHookAfterwards() { TBaseAppSettings::SetBeforeReplaceHook(nullptr); }
    } noHook;
    const auto runFor = [](int aMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < aMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const QString file = TAppSettings::SettingsFileName();
    {
        TAppSettings s;
        s.RunCounter = 3;
        ASSERT_TRUE(s.SaveToFile());
    }
    replaced.clear();

    TAppSettings s;
    s.LoadFromFile();
    s.SaveWhenChanged(20);
    runFor(200);
    EXPECT_EQ(replaced.size(), 0);  // nothing changed: nothing written
    s.RunCounter = 4;
    s.WarnBeforeReplacePage = false;
    for (int waited = 0; replaced.isEmpty() && waited < 5000; waited += 20) runFor(20);
    ASSERT_EQ(replaced.size(), 1);
    // The temporary file lay in the settings folder and was renamed over the file.
    EXPECT_EQ(QFileInfo(replaced[0]).absolutePath(), QFileInfo(file).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(replaced[0]));
    EXPECT_EQ(QDir(home.SettingsFolder()).entryList(QDir::Files), QStringList({"settings.json"}));
    TAppSettings read;
    read.LoadFromFile();
    EXPECT_EQ(read.RunCounter, 4);
    EXPECT_FALSE(read.WarnBeforeReplacePage);
    runFor(200);
    EXPECT_EQ(replaced.size(), 1);  // written once per change
    EXPECT_TRUE(s.SaveIfChanged());
    EXPECT_EQ(replaced.size(), 1);
}
