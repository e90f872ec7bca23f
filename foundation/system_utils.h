#pragma once
// TSystemUtils: what the program asks about itself and its surroundings: name,
// version and fingerprint, the settings folder and the data-file search path, the
// system folders, the sibling products, launching files and pages, file replacement
// and deletion with retries, unique and valid file names, and binary values of the
// settings store. Paths use "/" and folders returned with a trailing delimiter end
// in "/".

#include <QString>
#include <cstdint>

#include "platform/settingsstore.h"

namespace vellumite {

class TMemoryStream;

class TSystemUtils {
public:
    TSystemUtils() = delete;

    // --- identity of the program ---
    static QString AppFileName();
    static QString ModuleFileName();
    static QString AppPath();  // with a trailing "/"
    static QString AppName();
    static QString AppVersion();
    static void AppVersion(uint32_t& aMajor, uint32_t& aMinor, uint32_t& aBuild);
    static QString AppNameVersion();
    // "%s %d.%d" when aMinor is not 0, else "%s %d".
    static QString FormatNameVersion(const QString& aName, uint32_t aMajor, uint32_t aMinor);
    static QString ModuleHash();
    static bool GetFileVersionEx(const QString& AFileName, uint32_t& AMajor, uint32_t& AMinor,
                                 uint32_t& ARelease, uint32_t& ABuild);

    // --- folders (empty when the system cannot tell) ---
    static QString GetUserAppDataFolder();
    static QString GetProductDataFolder();
    static QString GetSettingsFolder();
    // The folder of reports and state shared by the program's parts: the user's
    // state folder (see the note in the source).
    static QString GetPublicPath();
    static QString PersonalFontsFolder();
    static QString GetWindowsDirectory();
    static QString GetSystemDirectory();
    static QString FontsFolderEx();
    static QString FontsFolderPath(const QString& aFileName);
    static QString IncludeFontsFolder(const QString& aValue);
    static QString ExcludeFontsFolder(const QString& aValue);
    static bool IsFontsFolder(const QString& aFolder);

    // --- data files ---
    static bool GetBestDataPath(const QString& aFolder, const QString& aFileName, QString& aPath);
    static bool GetBestSourceDataPath(const QString& aFolder, const QString& aFileName, QString& aPath);
    static bool GetDataPath(const QString& aFolder, const QString& aFileName, QString& aPath, bool aCheck);

    // --- sibling products ---
    static QString GetTessalineExeFileName();
    static QString GetCorvessaExeFileName();
    static void LaunchCorvessa();

    // --- launching ---
    static bool LaunchFile(const QString& aFilePath, const QString& aParams = QString());
    static void LaunchExternal(const QString& aFileName, const QString& aTitle = QStringLiteral("external application"));
    // The folder of the user manual, with a trailing "/": "help" beside the program (a
    // build folder) or share/vellumite/help above it (an installed program); empty when
    // neither holds the manual's first page.
    static QString HelpFolder();
    // Opens the manual's PDF with the desktop's viewer; a message says when it cannot.
    static void OpenUserManualPDF();
    static void LaunchCharMap();
    static void LaunchWindowsFontsFolder();

    // --- files ---
    static QString GetValidFileName(const QString& aFileName);
    static int64_t GetFileSize(const QString& aFileName);
    static QString ForceUniqueFileName(const QString& aFileName);
    static bool TryGetTempFileName(QString& aFileName);
    static QString ExtractFileNameFromURL(const QString& aURL);
    static void DeleteFile(const QString& aPath);
    static bool TryDeleteFile(const QString& aPath);
    static void DeleteFileEx(const QString& aPath);
    static void ReplaceFile(const QString& aFrom, const QString& aTo);
    static void ReplaceFileEx(const QString& aFrom, const QString& aTo);

    // --- settings store ---
    static bool GetRegValue(TRootKey aRootKey, const QString& aBaseRegKey, const QString& aRegName,
                            TMemoryStream& aRegValue);
    static void SetRegValue(TRootKey aRootKey, const QString& aBaseRegKey, const QString& aRegName,
                            TMemoryStream& aRegValue);
};

} // namespace vellumite
