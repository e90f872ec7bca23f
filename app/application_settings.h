#pragma once
// The application's settings: every user choice and remembered piece of state of the
// program, one JSON key per field in "settings.json" in the settings folder
// ($XDG_CONFIG_HOME/Ostrel-Hub/Vellumite/8.0).
//
// The file is UTF-8 with a byte-order mark (one without is read too), one object
// whose keys follow the declaration order of the fields. Reading takes every key
// that names a field and whose value fits the field's type; others are ignored, and
// fields without a key keep their defaults.
//
// Nothing is lost to a bad file or a torn write: a file that is not a JSON object
// (cut short, damaged, too large) is moved aside as "settings.json.bad" (or
// "settings.json.bad2", ...), the defaults are used and LoadProblem() says so once;
// a save writes a temporary file in the same folder and renames it over the old one,
// so a crash mid-write leaves the previous file whole. A file that cannot be read or
// moved aside is never overwritten in that run.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/colors.h"
#include "platform/datetime.h"

namespace vellumite {

// How a field is kept in the file: Bool as true/false, Int (32-bit signed) and Color
// (a window-system colour) as integral numbers, Double as a number, Text as a
// string, DateTime as the local time "yyyy-mm-ddThh:nn:ss.zzz".
enum class TSettingType { stBool, stInt, stDouble, stText, stColor, stDateTime };

struct TSettingField {
    const char* Name;
    TSettingType Type;
    void* Value;  // bool, int32_t, double, QString, TColor or TDateTime
};

class TBaseAppSettings {
public:
    TBaseAppSettings();
    virtual ~TBaseAppSettings();
    TBaseAppSettings(const TBaseAppSettings&) = delete;
    TBaseAppSettings& operator=(const TBaseAppSettings&) = delete;

    // Days between two automatic update checks; 0 or less switches the check off.
    int32_t UpdateCheckInterval = 7;

    // Reads the settings file into the object, then AfterLoad; never raises.
    void LoadFromFile();
    // BeforeSave, then writes the object to the settings file; never raises. False
    // when the file was not written (SaveProblem() says why).
    bool SaveToFile();
    // Saves when the fields differ from what the file held when it was last read or
    // written; true when nothing needed saving or the save succeeded.
    bool SaveIfChanged();
    // From now on, on this (the main) thread's event loop, a change of any field is
    // written within aIntervalMs, and once more when the session ends (logout) or the
    // application quits: a crash or a logout loses at most the last moments' changes.
    void SaveWhenChanged(int aIntervalMs = 2000);

    // The settings folder and the full name of the file in it.
    static QString SettingsFolder();
    static QString SettingsFileName();

    // What went wrong in the last load, in words for the user (empty when nothing):
    // a bad file moved aside, or a file that could not be read.
    const QString& LoadProblem() const { return fLoadProblem; }
    // Why the last save did not write the file (empty when it did).
    const QString& SaveProblem() const { return fSaveProblem; }

    // Every field in file order: the class's own first, then its ancestors'.
    std::vector<TSettingField> Fields();
    // The JSON text of the fields (UTF-8, with the byte-order mark), and reading it:
    // false when the text is not one JSON object (nothing is assigned then).
    QByteArray ToJson();
    bool AssignJson(const QByteArray& aJson);

    // Test hook: called after the temporary file is complete and before it replaces
    // the settings file, with the temporary file's name.
    static void SetBeforeReplaceHook(std::function<void(const QString&)> aHook);

protected:
    virtual void AfterLoad() {}
    virtual void BeforeSave() {}
    // The fields of this class, appended in declaration order; a derived class adds
    // its own, then calls its base.
    virtual void AddFields(std::vector<TSettingField>& aFields);
    // An empty folder field becomes `aDefaultFolder`, which is created with its missing
    // parents; when that fails the field stays empty. A non-empty field is kept.
    static void ForceDefaultFolder(QString& aFolder, const QString& aDefaultFolder);

private:
    // Moves a file that cannot be read as settings aside; false when it had to stay.
    bool MoveAside(const QString& aFileName, const QString& aReason);

    QString fLoadProblem;
    QString fSaveProblem;
    // The file on disk could be neither read nor moved aside: saving leaves it alone.
    bool fProtectFile = false;
    // The fields as last read from or written to the file.
    QByteArray fStoredJson;
    // The watch that SaveWhenChanged starts (a QTimer and its connections).
    struct TChangeWatch;
    std::unique_ptr<TChangeWatch> fChangeWatch;
};

class TAppSettings : public TBaseAppSettings {
public:
    TAppSettings();

    // The run counter the settings file holds, read without changing anything (0 when
    // there is no file or it cannot be read, as loading it would leave the field).
    static int32_t StoredRunCounter();

    bool FirstRun = true;
    TDateTime FirstRunDate = 0;
    int32_t RunCounter = 0;
    int32_t NumberOfGeneratedFonts = 0;
    int32_t NumberOfStoredFonts = 0;
    bool OptionsOnStartupShowWelcome = true;
    bool WarnBeforeReplacePage = true;
    bool WarnInformLoad = true;
    bool WarnBeforeTemplatePageTooSmall = true;
    bool WarnAboutMissingPages = true;
    bool WarnBeforeEmptyTemplateChange = true;
    QString OpenDialogInitialDirNamingField;
    QString LastKnownFolderSaveTemplateEmpty;
    QString LastKnownFolderSaveTemplateCompleted;
    QString LastKnownFolderSaveFont;
    QString LastKnownFolderTemplateEditor;
    int32_t PreviewFontSize = 18;
    int32_t PreviewTemplateEmptyZoom = 100;
    int32_t PreviewTemplateEmptyZoomState = 0;
    int32_t PreviewTemplateCompletedZoom = 100;
    int32_t PreviewTemplateCompletedZoomState = 0;
    double TemplatePrintMarginTop = 1.0;
    double TemplatePrintMarginBottom = 1.0;
    double TemplatePrintMarginLeft = 0.75;
    double TemplatePrintMarginRight = 0.75;
    QString TemplateTitle;
    QString TemplateSubtitle;
    QString TemplateHeaderFont;
    int32_t TemplateCaptionFormat = 1;
    bool TemplateGuideLineAscenderInclude = false;
    TColor TemplateGuideLineAscenderColor = 0x0099FFFF;
    bool TemplateGuideLinexHeightInclude = false;
    TColor TemplateGuideLinexHeightColor = 0x0099FFFF;
    bool TemplateGuideLineBaselineInclude = false;
    TColor TemplateGuideLineBaselineColor = 0x0099FFFF;
    bool TemplateGuideLineDescenderInclude = false;
    TColor TemplateGuideLineDescenderColor = 0x0099FFFF;
    bool PrintGuideLinesPage = false;
    bool PrintFirstTime = true;
    bool IncludePredefinedMiacriticalMarks = true;
    bool IncludeAutoHinting = false;
    int32_t AutoMetricsOpticalFactor = 25;
    int32_t AutoMetricsOpticalFigures = 0;
    QString AutoMetricsOpticalPreview;
    int32_t FontEmbeddingItemIndex = 1;
    QString FontCopyright;
    QString FontTrademark;
    QString FontDesigner;
    QString FontDesignerLink;
    QString FontLicenseAgreement;
    QString FontLicenseAgreementLink;
    QString SampleText;
    QString TemplateLogoFilename;
    int32_t LastTemplateUsed = 0;
    QString Language;
    int32_t MeasurementUnit = 0;
    double FontGenerationScale = 100.0;
    int32_t FontGenerateThreshold = 0;
    int32_t FontGenerateFilter = 1;
    bool FontGenerateAdvanced = false;
    int32_t FontGenerateStyle = 0;
    // The maker's web site (kDefaultMakerWebSite unless the file names another).
    QString MakerWebSite;

protected:
    // The five folder fields fall back to the personal fonts folder.
    void AfterLoad() override;
    void AddFields(std::vector<TSettingField>& aFields) override;
};

// The settings of the running program, for the dialogs that read and change them: the
// main window owns them and points this at them while it lives (null otherwise). Never
// deleted through this pointer.
extern TAppSettings* AppSettings;

// The maker's web site of the running program's settings (the default without settings
// or with an empty field), always ending in "/", and the pages on it the program links
// to. The About dialog, the welcome page, the printed pages and the fonts made all
// take their address from here.
QString MakerSiteAddress(const TAppSettings* aSettings = AppSettings);
// The site's host name ("www.ostrel-hub.example"), as the pages and the fonts name it.
QString MakerSiteDomain();
QString MakerSupportPage();
QString MakerFaqPage();
QString MakerForumPage();
// The host name of a web address (the text itself when it has none).
QString WebDomainOf(const QString& aAddress);
// The template pages' default title: "Vellumite - " and the site's host name.
QString DefaultTemplateTitle(const QString& aWebSite);

} // namespace vellumite
