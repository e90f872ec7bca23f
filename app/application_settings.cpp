/*
 * Describes each setting as a name, a type and a pointer to the member, and uses that list both to
 * write the JSON text and to read it back. LoadFromFile passes the file through AssignJson, lets
 * AfterLoad fill the gaps and keeps the resulting text in fStoredJson. SaveIfChanged compares a
 * fresh text with that copy and calls SaveToFile only when they differ; a timer, quitting and
 * logout can trigger it. fProtectFile, set by a failed load, blocks saves until the next load
 * clears it, so loading has to come before saving.
 */
#include "app/application_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

#include "app/desktop_identity.h"
#include "foundation/system_utils.h"
#include "platform/format.h"

namespace vellumite {

TAppSettings* AppSettings = nullptr;

namespace {

const QString kSettingsFile = QStringLiteral("settings.json");
// A settings file is a few kilobytes; anything this large is not one.
constexpr qint64 kMaxSettingsFileSize = 16 * 1024 * 1024;
// Bad files moved aside are numbered up to this; the last name is then reused.
constexpr int kMaxBadFiles = 100;
// Used as a zero-terminated string, so three bytes are compared and written; AssignJson removes
// the same three.
const char kBom[] = "\xEF\xBB\xBF";

// One hook for all settings objects, created on first use. It is returned by reference so that the
// setter can assign to it.
std::function<void(const QString&)>& BeforeReplaceHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// ---- writing ------------------------------------------------------------------

void AppendJsonString(QByteArray& out, const QString& text) {
    out += '"';
    for (const char c : text.toUtf8()) {
        // Bytes of a multi-byte character are 0x80 or more and would be negative where char is
        // signed. Without the cast, the 0xC3 that starts "é" would pass the control character test
        // below; as 195 it is copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The shortest text that reads back as the same double, with a decimal point, so the
// file shows which values are fractional. A value JSON cannot hold is written as null
// (read back: the default).
void AppendJsonDouble(QByteArray& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is a point on every system. It writes no
    // terminator, which is why the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, static_cast<int>(result.ptr - buffer));
    // 100 becomes "100.0" and 0.75 stays as it is. A text with an exponent, such as "1e+23", is
    // left alone because ".0" after it would not be a number.
    if (!text.contains('.') && !text.contains('e') && !text.contains('E')) text += ".0";
    out += text;
}

// ParseSettingDate reads by fixed positions, so this layout and that function must change
// together: the date fills 0 to 9, "T" stands at 10, the seconds start at 17 and the milliseconds
// at 20.
QString FormatSettingDate(TDateTime value) {
    return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss.zzz"), value);
}

// ---- reading ------------------------------------------------------------------

bool ReadInt32(const QJsonValue& value, int32_t& out) {
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    // 7.0 is accepted, 7.5 and 2147483648 are not. The range is tested before the cast because
    // converting a double that does not fit is undefined; a double holds every 32-bit integer
    // exactly, so the limits compare exactly.
    if (d != std::trunc(d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(d);
    return true;
}

// "yyyy-mm-ddThh:nn:ss.zzz"; the time, the seconds and the milliseconds may be left
// out. False for anything else or for a date that does not exist.
bool ParseSettingDate(const QString& text, TDateTime& out) {
    // Reads exactly `count` ASCII digits from `pos`; a sign, a blank or the end of the text makes
    // it fail. "07" gives 7.
    auto digits = [&](int pos, int count, int& value) {
        if (pos + count > text.size()) return false;
        value = 0;
        for (int i = pos; i < pos + count; ++i) {
            const QChar c = text[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
            value = value * 10 + (c.unicode() - '0');
        }
        return true;
    };
    // False past the end of the text, so the optional parts can be tested without a length check
    // first.
    auto at = [&](int pos, char c) { return pos < text.size() && text[pos] == QLatin1Char(c); };
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (!digits(0, 4, y) || !at(4, '-') || !digits(5, 2, mo) || !at(7, '-') || !digits(8, 2, d)) return false;
    // `pos` is the end of what has been accepted so far: 10 after the date, then 16, 19 and 23 as
    // the optional parts are found.
    int pos = 10;
    if (at(pos, 'T')) {
        if (!digits(11, 2, h) || !at(13, ':') || !digits(14, 2, mi)) return false;
        pos = 16;
        if (at(pos, ':')) {
            if (!digits(17, 2, s)) return false;
            pos = 19;
            if (at(pos, '.')) {
                if (!digits(20, 3, ms)) return false;
                pos = 23;
            }
        }
    }
    // Anything left over refuses the whole text. "2024-03-05T14:07" ends at 16 and passes; with a
    // blank instead of the "T", pos stays 10 while the size is 16.
    if (pos != text.size()) return false;
    // The calendar check refuses 29 February 2023. Milliseconds need no test, as three digits
    // cannot exceed 999.
    if (!QDate::isValid(y, mo, d) || h > 23 || mi > 59 || s > 59) return false;
    out = EncodeDateTime(y, mo, d, h, mi, s, ms);
    return true;
}

// Assigns the JSON value to the field when it fits the field's type.
void AssignField(const TSettingField& field, const QJsonValue& value) {
    // The type tag alone decides how the untyped pointer is used, so it must match the member it
    // points to. A value of the wrong JSON type leaves the member as it was.
    switch (field.Type) {
    case TSettingType::stBool:
        if (value.isBool()) *static_cast<bool*>(field.Value) = value.toBool();
        break;
    case TSettingType::stInt:
    // Colours go through the same 32-bit path as integers, here and in ToJson.
    case TSettingType::stColor: {
        int32_t v;
        if (ReadInt32(value, v)) *static_cast<int32_t*>(field.Value) = v;
        break;
    }
    case TSettingType::stDouble:
        if (value.isDouble()) *static_cast<double*>(field.Value) = value.toDouble();
        break;
    case TSettingType::stText:
        if (value.isString()) *static_cast<QString*>(field.Value) = value.toString();
        break;
    case TSettingType::stDateTime: {
        // Parsed into a local first, so a refused date never touches the field.
        TDateTime v;
        if (value.isString() && ParseSettingDate(value.toString(), v)) *static_cast<TDateTime*>(field.Value) = v;
        break;
    }
    }
}

} // namespace

// ---- TBaseAppSettings -----------------------------------------------------------

struct TBaseAppSettings::TChangeWatch {
    QTimer Timer;
    QMetaObject::Connection Quit;
    QMetaObject::Connection Logout;
    // The timer's connection ends with the timer, but these two hang on the application object,
    // which can outlive the settings. Their lambdas hold a pointer to the settings and must not be
    // called afterwards. Disconnecting an empty connection, as Logout is without a GUI
    // application, does nothing.
    ~TChangeWatch() {
        QObject::disconnect(Quit);
        QObject::disconnect(Logout);
    }
};

TBaseAppSettings::TBaseAppSettings() = default;

// Defined here because destroying fChangeWatch needs the complete TChangeWatch. It stops the watch
// but does not save.
TBaseAppSettings::~TBaseAppSettings() = default;

// Compares the whole JSON text, so any field in the list counts without a changed flag. Before the
// first load or save fStoredJson is empty and the texts differ. A failed save leaves fStoredJson
// alone, so the next timer tick tries again.
bool TBaseAppSettings::SaveIfChanged() {
    try {
        // Runs before the comparison so that what it changes is noticed. SaveToFile calls it
        // again, so an override must bear being run twice for one save.
        BeforeSave();
        if (ToJson() == fStoredJson) return true;
    } catch (const std::exception& e) {
        fSaveProblem = Format(QStringLiteral("The settings could not be saved to \"%s\": %s."),
                              {SettingsFileName(), QString::fromUtf8(e.what())});
        return false;
    }
    return SaveToFile();
}

void TBaseAppSettings::SaveWhenChanged(int aIntervalMs) {
    // Without an application object there is no signal to connect to, and the call has no effect.
    if (!QCoreApplication::instance()) return;
    // Replacing the old watch destroys its timer and connections, so a second call changes the
    // interval instead of saving twice.
    fChangeWatch = std::make_unique<TChangeWatch>();
    // An interval of 0 would make the timer fire on every pass of the event loop and build the
    // JSON text each time.
    fChangeWatch->Timer.setInterval(std::max(1, aIntervalMs));
    QObject::connect(&fChangeWatch->Timer, &QTimer::timeout, [this] { SaveIfChanged(); });
    fChangeWatch->Quit =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [this] { SaveIfChanged(); });
    // Only a GUI application reports the end of the session; in a console program the timer and
    // aboutToQuit remain.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        fChangeWatch->Logout = QObject::connect(gui, &QGuiApplication::commitDataRequest,
                                                [this](QSessionManager&) { SaveIfChanged(); });
    fChangeWatch->Timer.start();
}

// Applies to every settings object. An empty function removes the hook, since SaveToFile tests it
// before the call.
void TBaseAppSettings::SetBeforeReplaceHook(std::function<void(const QString&)> aHook) {
    BeforeReplaceHook() = std::move(aHook);
}

QString TBaseAppSettings::SettingsFolder() { return TSystemUtils::GetSettingsFolder(); }

// Empty when there is no settings folder. LoadFromFile then keeps the defaults without a message,
// while SaveToFile fails with one.
QString TBaseAppSettings::SettingsFileName() {
    const QString folder = SettingsFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kSettingsFile;
}

void TBaseAppSettings::AddFields(std::vector<TSettingField>& aFields) {
    aFields.push_back({"UpdateCheckInterval", TSettingType::stInt, &UpdateCheckInterval});
}

// Built anew on each call through the virtual AddFields, so the derived class's fields are
// included. The entries point into this object and must not outlive it.
std::vector<TSettingField> TBaseAppSettings::Fields() {
    std::vector<TSettingField> fields;
    AddFields(fields);
    return fields;
}

// Written by hand because QJsonObject would sort the keys and lose the declaration order. Equal
// fields must give equal bytes, as SaveIfChanged compares this text.
QByteArray TBaseAppSettings::ToJson() {
    QByteArray out(kBom);
    out += "{\n";
    const std::vector<TSettingField> fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const TSettingField& f = fields[i];
        out += "    ";
        AppendJsonString(out, QString::fromLatin1(f.Name));
        out += ": ";
        switch (f.Type) {
        case TSettingType::stBool: out += *static_cast<bool*>(f.Value) ? "true" : "false"; break;
        case TSettingType::stInt:
        case TSettingType::stColor: out += QByteArray::number(*static_cast<int32_t*>(f.Value)); break;
        case TSettingType::stDouble: AppendJsonDouble(out, *static_cast<double*>(f.Value)); break;
        case TSettingType::stText: AppendJsonString(out, *static_cast<QString*>(f.Value)); break;
        case TSettingType::stDateTime: AppendJsonString(out, FormatSettingDate(*static_cast<TDateTime*>(f.Value))); break;
        }
        // JSON allows no comma after the last entry.
        out += i + 1 < fields.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}

bool TBaseAppSettings::AssignJson(const QByteArray& aJson) {
    QByteArray text = aJson;
    if (text.startsWith(kBom)) text.remove(0, 3);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Tested before the first assignment, so a damaged text or a top-level array changes no field.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    // Walks the fields rather than the keys, so unknown keys are never looked at. A field without
    // a key keeps its current value, which is the default only if nothing has changed it since
    // construction.
    for (const TSettingField& field : Fields()) {
        const auto it = object.constFind(QLatin1String(field.Name));
        if (it != object.constEnd()) AssignField(field, *it);
    }
    return true;
}

bool TBaseAppSettings::MoveAside(const QString& aFileName, const QString& aReason) {
    QString target = aFileName + QStringLiteral(".bad");
    // Each pass tests the name made by the one before. With ".bad" and ".bad2" taken, n = 2 gives
    // ".bad2", n = 3 gives ".bad3", which is free, and the loop stops. The last name tried is
    // ".bad100".
    for (int n = 2; QFileInfo::exists(target) && n <= kMaxBadFiles; ++n)
        target = aFileName + QStringLiteral(".bad") + QString::number(n);
    // The new name when every numbered one is taken: the last is replaced.
    if (QFileInfo::exists(target)) QFile::remove(target);
    // QFile::rename does not overwrite an existing file, so the target has to be gone by now.
    // After success fProtectFile stays false and the next save may create a new settings file.
    if (QFile::rename(aFileName, target)) {
        fLoadProblem = Format(QStringLiteral("The settings file \"%s\" could not be read (%s). It was kept as \"%s\", "
                                             "and Vellumite starts with its default settings."),
                              {aFileName, aReason, target});
        return true;
    }
    // The unreadable file still has its name, and a save would replace it; the flag makes
    // SaveToFile refuse.
    fProtectFile = true;
    fLoadProblem = Format(QStringLiteral("The settings file \"%s\" could not be read (%s), nor be put aside. "
                                         "Vellumite starts with its default settings and will not change the file."),
                          {aFileName, aReason});
    return false;
}

void TBaseAppSettings::LoadFromFile() {
    // Both are reset so that a repeated load is judged on its own result.
    fLoadProblem.clear();
    fProtectFile = false;
    const QString fileName = SettingsFileName();
    try {
        QFile file(fileName);
        // A missing file is the normal first start: the defaults stay and no problem is reported.
        if (!fileName.isEmpty() && file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) {
                // A file that cannot be opened may be perfectly good, so it is not moved aside,
                // only protected from saves.
                fProtectFile = true;
                fLoadProblem = Format(QStringLiteral("The settings file \"%s\" could not be opened (%s). Vellumite "
                                                     "starts with its default settings and will not change the file."),
                                      {fileName, file.errorString()});
            } else if (file.size() > kMaxSettingsFileSize) {
                // The size is checked before reading, so an oversized file is never taken into
                // memory. It is closed before it is renamed.
                file.close();
                MoveAside(fileName, QStringLiteral("it is far too large"));
            } else {
                const QByteArray text = file.readAll();
                file.close();
                if (!AssignJson(text)) MoveAside(fileName, QStringLiteral("it is not a complete settings file"));
            }
        }
        // Also runs when no file was read, so the derived values are filled in on a first start
        // and after a bad file.
        AfterLoad();
        // Taken after AfterLoad, so the folders and title it fills in do not count as changes.
        // After a start without a file, SaveIfChanged therefore writes nothing until some field
        // differs.
        fStoredJson = ToJson();
    } catch (const std::exception& e) {
        // Whatever was read stays; the file itself is left as it is.
        fProtectFile = true;
        fLoadProblem = Format(QStringLiteral("The settings file \"%s\" could not be read (%s). Vellumite starts "
                                             "with its default settings and will not change the file."),
                              {fileName, QString::fromUtf8(e.what())});
    }
}

bool TBaseAppSettings::SaveToFile() {
    // Cleared first, so that an empty text after the call means the file was written.
    fSaveProblem.clear();
    try {
        const QString fileName = SettingsFileName();
        if (fileName.isEmpty()) {
            fSaveProblem = QStringLiteral("The settings could not be saved: there is no settings folder.");
            return false;
        }
        if (fProtectFile) {
            fSaveProblem = Format(QStringLiteral("The settings were not saved, so that \"%s\" stays as it is."),
                                  {fileName});
            return false;
        }
        const QString folder = SettingsFolder();
        // An existing settings file proves that its folder exists. mkpath also succeeds when the
        // folder is already there.
        if (!QFileInfo::exists(fileName) && !QDir().mkpath(folder)) {
            fSaveProblem = Format(QStringLiteral("The settings could not be saved: the folder \"%s\" could not be "
                                                 "created."),
                                  {folder});
            return false;
        }
        // Must come before ToJson, or what it changes would miss this save.
        BeforeSave();
        const QByteArray json = ToJson();
        // Placed beside the settings file because a rename works only within one file system. The
        // X's are replaced to give a unique name, so two saves at the same time do not share a
        // temporary file.
        QTemporaryFile temp(fileName + QStringLiteral(".XXXXXX"));
        // Every early return or exception below then deletes the temporary file.
        temp.setAutoRemove(true);
        if (!temp.open()) {
            fSaveProblem = Format(QStringLiteral("The settings could not be saved in the folder \"%s\": %s."),
                                  {folder, temp.errorString()});
            return false;
        }
        // The order matters: flush hands Qt's buffer to the system, and fsync forces that data to
        // disk. Without both before the rename, a power cut could leave the final name on an empty
        // or partial file.
        if (temp.write(json) != json.size() || !temp.flush() || ::fsync(temp.handle()) != 0) {
            fSaveProblem = Format(QStringLiteral("The settings could not be saved to \"%s\": %s."),
                                  {fileName, temp.errorString()});
            return false;
        }
        temp.close();
        // An exception from the hook ends in the catch below: the temporary file is removed and
        // the old settings file is untouched.
        if (BeforeReplaceHook()) BeforeReplaceHook()(temp.fileName());
        // rename() replaces the old file in one step: a reader sees the old file or
        // the new one, never a part.
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(fileName).constData()) !=
            0) {
            fSaveProblem = Format(QStringLiteral("The settings could not be saved to \"%s\"."), {fileName});
            return false;
        }
        // The file now bears its final name, so the object has nothing left to delete.
        temp.setAutoRemove(false);
        // Set only after the rename, so a failed save is still seen as a difference. It holds the
        // bytes actually written.
        fStoredJson = json;
        return true;
    } catch (const std::exception& e) {
        // A message set before the exception is more exact and is kept.
        if (fSaveProblem.isEmpty())
            fSaveProblem = Format(QStringLiteral("The settings could not be saved to \"%s\": %s."),
                                  {SettingsFileName(), QString::fromUtf8(e.what())});
        return false;
    }
}

// A folder already named is not checked for existence. The field is cleared when the default is
// empty or cannot be created, so it never names a folder that could not be made.
void TBaseAppSettings::ForceDefaultFolder(QString& aFolder, const QString& aDefaultFolder) {
    if (!aFolder.isEmpty()) return;
    aFolder = aDefaultFolder;
    if (aFolder.isEmpty() || !QDir().mkpath(aFolder)) aFolder.clear();
}

// ---- TAppSettings ----------------------------------------------------------------

TAppSettings::TAppSettings()
    : FirstRunDate(Date()),
      TemplateTitle(DefaultTemplateTitle(kDefaultMakerWebSite)),
      TemplateSubtitle(QStringLiteral("Add a personal touch to your computer")),
      AutoMetricsOpticalPreview(QStringLiteral("Preview Text")),
      FontCopyright(QStringLiteral("Copyright \u00A9 <year>. All Rights Reserved.")),
      Language(QStringLiteral("none")),
      MakerWebSite(kDefaultMakerWebSite) {}

// Parses the file into a temporary object and skips LoadFromFile, so no bad file is moved aside,
// AfterLoad creates no folder and the running settings stay as they are.
int32_t TAppSettings::StoredRunCounter() {
    const QString fileName = SettingsFileName();
    if (fileName.isEmpty()) return 0;
    QFile file(fileName);
    // A missing file has size 0 and passes the first test; opening it then fails and gives 0.
    if (file.size() > kMaxSettingsFileSize || !file.open(QIODevice::ReadOnly)) return 0;
    TAppSettings stored;
    return stored.AssignJson(file.readAll()) ? stored.RunCounter : 0;
}

// Needs the file's values in place: a folder read from it must win over the fonts folder, and the
// title is built from the site read from it. A title that matches neither known default counts as
// the user's own and is kept.
void TAppSettings::AfterLoad() {
    const QString fonts = TSystemUtils::PersonalFontsFolder();
    ForceDefaultFolder(OpenDialogInitialDirNamingField, fonts);
    ForceDefaultFolder(LastKnownFolderSaveTemplateEmpty, fonts);
    ForceDefaultFolder(LastKnownFolderSaveTemplateCompleted, fonts);
    ForceDefaultFolder(LastKnownFolderSaveFont, fonts);
    ForceDefaultFolder(LastKnownFolderTemplateEditor, fonts);
    // A title never edited (today's default, or the one of earlier versions) follows
    // the site's address.
    if (TemplateTitle == DefaultTemplateTitle(kDefaultMakerWebSite) ||
        TemplateTitle == QLatin1String("Vellumite - www.ostrel-hub.com"))
        TemplateTitle = DefaultTemplateTitle(MakerWebSite.trimmed().isEmpty() ? kDefaultMakerWebSite : MakerWebSite);
}

// A new setting needs a line here besides its member; without one it is neither saved nor loaded.
// The order of the lines is the order of the keys in the file.
void TAppSettings::AddFields(std::vector<TSettingField>& f) {
    using T = TSettingType;
// Takes the key from the member's own name, so the two cannot drift apart, but renaming a member
// also renames its key and orphans the stored value. The type is not checked against the member: a
// wrong one would make AssignField write through the wrong pointer type.
#define VELLUMITE_SETTING(name, type) f.push_back({#name, T::type, &name})
    VELLUMITE_SETTING(FirstRun, stBool);
    VELLUMITE_SETTING(FirstRunDate, stDateTime);
    VELLUMITE_SETTING(RunCounter, stInt);
    VELLUMITE_SETTING(NumberOfGeneratedFonts, stInt);
    VELLUMITE_SETTING(NumberOfStoredFonts, stInt);
    VELLUMITE_SETTING(OptionsOnStartupShowWelcome, stBool);
    VELLUMITE_SETTING(WarnBeforeReplacePage, stBool);
    VELLUMITE_SETTING(WarnInformLoad, stBool);
    VELLUMITE_SETTING(WarnBeforeTemplatePageTooSmall, stBool);
    VELLUMITE_SETTING(WarnAboutMissingPages, stBool);
    VELLUMITE_SETTING(WarnBeforeEmptyTemplateChange, stBool);
    // AfterLoad fills these five folders when they are empty.
    VELLUMITE_SETTING(OpenDialogInitialDirNamingField, stText);
    VELLUMITE_SETTING(LastKnownFolderSaveTemplateEmpty, stText);
    VELLUMITE_SETTING(LastKnownFolderSaveTemplateCompleted, stText);
    VELLUMITE_SETTING(LastKnownFolderSaveFont, stText);
    VELLUMITE_SETTING(LastKnownFolderTemplateEditor, stText);
    VELLUMITE_SETTING(PreviewFontSize, stInt);
    VELLUMITE_SETTING(PreviewTemplateEmptyZoom, stInt);
    VELLUMITE_SETTING(PreviewTemplateEmptyZoomState, stInt);
    VELLUMITE_SETTING(PreviewTemplateCompletedZoom, stInt);
    VELLUMITE_SETTING(PreviewTemplateCompletedZoomState, stInt);
    VELLUMITE_SETTING(TemplatePrintMarginTop, stDouble);
    VELLUMITE_SETTING(TemplatePrintMarginBottom, stDouble);
    VELLUMITE_SETTING(TemplatePrintMarginLeft, stDouble);
    VELLUMITE_SETTING(TemplatePrintMarginRight, stDouble);
    VELLUMITE_SETTING(TemplateTitle, stText);
    VELLUMITE_SETTING(TemplateSubtitle, stText);
    VELLUMITE_SETTING(TemplateHeaderFont, stText);
    VELLUMITE_SETTING(TemplateCaptionFormat, stInt);
    VELLUMITE_SETTING(TemplateGuideLineAscenderInclude, stBool);
    // Stored as a decimal number: the default 0x0099FFFF appears in the file as 10092543.
    VELLUMITE_SETTING(TemplateGuideLineAscenderColor, stColor);
    VELLUMITE_SETTING(TemplateGuideLinexHeightInclude, stBool);
    VELLUMITE_SETTING(TemplateGuideLinexHeightColor, stColor);
    VELLUMITE_SETTING(TemplateGuideLineBaselineInclude, stBool);
    VELLUMITE_SETTING(TemplateGuideLineBaselineColor, stColor);
    VELLUMITE_SETTING(TemplateGuideLineDescenderInclude, stBool);
    VELLUMITE_SETTING(TemplateGuideLineDescenderColor, stColor);
    VELLUMITE_SETTING(PrintGuideLinesPage, stBool);
    VELLUMITE_SETTING(PrintFirstTime, stBool);
    // This spelling is the key in existing files; changing it would leave their value unread.
    VELLUMITE_SETTING(IncludePredefinedMiacriticalMarks, stBool);
    VELLUMITE_SETTING(IncludeAutoHinting, stBool);
    VELLUMITE_SETTING(AutoMetricsOpticalFactor, stInt);
    VELLUMITE_SETTING(AutoMetricsOpticalFigures, stInt);
    VELLUMITE_SETTING(AutoMetricsOpticalPreview, stText);
    VELLUMITE_SETTING(FontEmbeddingItemIndex, stInt);
    VELLUMITE_SETTING(FontCopyright, stText);
    VELLUMITE_SETTING(FontTrademark, stText);
    VELLUMITE_SETTING(FontDesigner, stText);
    VELLUMITE_SETTING(FontDesignerLink, stText);
    VELLUMITE_SETTING(FontLicenseAgreement, stText);
    VELLUMITE_SETTING(FontLicenseAgreementLink, stText);
    VELLUMITE_SETTING(SampleText, stText);
    VELLUMITE_SETTING(TemplateLogoFilename, stText);
    VELLUMITE_SETTING(LastTemplateUsed, stInt);
    VELLUMITE_SETTING(Language, stText);
    VELLUMITE_SETTING(MeasurementUnit, stInt);
    VELLUMITE_SETTING(FontGenerationScale, stDouble);
    VELLUMITE_SETTING(FontGenerateThreshold, stInt);
    VELLUMITE_SETTING(FontGenerateFilter, stInt);
    VELLUMITE_SETTING(FontGenerateAdvanced, stBool);
    VELLUMITE_SETTING(FontGenerateStyle, stInt);
    VELLUMITE_SETTING(MakerWebSite, stText);
#undef VELLUMITE_SETTING
    // Adds the inherited fields last. Without this call UpdateCheckInterval would be neither saved
    // nor loaded.
    TBaseAppSettings::AddFields(f);
}

// ---- the maker's addresses --------------------------------------------------------------

QString MakerSiteAddress(const TAppSettings* aSettings) {
    // Null settings and a blank field both lead to the default site.
    QString site = aSettings ? aSettings->MakerWebSite.trimmed() : QString();
    if (site.isEmpty()) site = kDefaultMakerWebSite;
    // The page functions below append their path directly and rely on this slash.
    if (!site.endsWith(QLatin1Char('/'))) site += QLatin1Char('/');
    return site;
}

QString MakerSiteDomain() { return WebDomainOf(MakerSiteAddress()); }

QString MakerSupportPage() { return MakerSiteAddress() + QStringLiteral("vellumite/support/"); }

QString MakerFaqPage() { return MakerSiteAddress() + QStringLiteral("vellumite/faq/"); }

QString MakerForumPage() { return MakerSiteAddress() + QStringLiteral("forum/"); }

// QUrl finds a host only in an address with a scheme; a bare host name is read as a path and comes
// back trimmed but otherwise unchanged. With a scheme, the port and the path are dropped.
QString WebDomainOf(const QString& aAddress) {
    const QString host = QUrl(aAddress.trimmed()).host();
    return host.isEmpty() ? aAddress.trimmed() : host;
}

// AfterLoad recognises an unedited title by comparing it with this text. If the wording changes,
// the former default has to be added to that comparison, or stored titles would pass for edited
// ones.
QString DefaultTemplateTitle(const QString& aWebSite) { return QStringLiteral("Vellumite - ") + WebDomainOf(aWebSite); }

} // namespace vellumite
