/*
 * Static helpers that find the program's identity, its folders and data files, handle files, and
 * pass raw bytes to and from the settings store. The path helpers at the top work on "/" as the
 * separator and are shared by the rest. Data files are looked for in the settings folder first,
 * then beside the program, then beside the sibling font editor, whose place is read from the
 * settings store. File operations come in a raising form and in forms that answer false, retry or
 * fall back, the latter built on the former.
 */
#include "foundation/system_utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <sys/stat.h>

#include "foundation/file_version.h"
#include "platform/datetime.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/streams.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {

const QString kProductName = QStringLiteral("Vellumite");
const QString kSettingsSubFolder = QStringLiteral("Ostrel-Hub/Vellumite/8.0");
// The executable name of the font editor's previous major version.
const QString kTessalineOldExe = QStringLiteral("TessaLine6.exe");

// An empty folder stays empty: adding the delimiter would turn "no folder" into the root folder
// "/".
QString WithDelimiter(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

// Joins a folder, a sub-folder (may be empty) and a file name.
QString Combine(const QString& base, const QString& folder, const QString& file) {
    // "/a", "b" and "c.txt" give "/a/b/c.txt". With an empty file name the result is the folder
    // with its trailing "/", which GetDataPath relies on.
    QString path = WithDelimiter(base);
    if (!folder.isEmpty()) path = WithDelimiter(path + folder);
    return path + file;
}

// The folder part of a path with its trailing "/" (empty when there is none).
QString ExtractFilePath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Without a slash the index is -1, so the cut starts at 0 and the whole path is the name.
QString ExtractFileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The extension with its dot, from the last dot of the file name part.
QString ExtractFileExt(const QString& path) {
    // Searching the name part alone keeps a dot in a folder from counting: "/a.b/c" has no
    // extension. A name such as ".profile" is all extension.
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

[[noreturn]] void RaiseInOut(const QString& message, const QString& path) {
    throw EInOutError(SafeFormat("%s (%s)", {message, path}));
}

// Moves a file: a rename within one file system, else a copy and a delete.
void MoveFile(const QString& from, const QString& to) {
    QFile file(from);
    // QFile::rename refuses to overwrite an existing file, so callers must clear the target name
    // first, or this raises.
    if (!file.rename(to)) RaiseInOut(file.errorString(), from);
}

// Answers `source` when it lies on the file system of `target`'s folder; otherwise
// copies it to a new file in that folder, deletes it (ignoring failure) and answers the
// copy. A failed copy leaves nothing behind and raises.
QString BesideTarget(const QString& source, const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    struct stat from{}, to{};
    // When either place cannot be examined the source is answered unchanged, and the later move
    // reports the actual error.
    if (::stat(QFile::encodeName(source).constData(), &from) != 0 ||
        ::stat(QFile::encodeName(folder).constData(), &to) != 0 || from.st_dev == to.st_dev)
        return source;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) RaiseInOut(in.errorString(), source);
    // Created in the target's own folder, so that the following rename stays within one file
    // system.
    QTemporaryFile copy(folder + QStringLiteral("/.vel.XXXXXX.tmp"));
    if (!copy.open()) RaiseInOut(copy.errorString(), target);
    const QByteArray bytes = in.readAll();
    // The flush brings out a late write error while automatic removal is still on, so the partial
    // copy disappears with this object.
    if (copy.write(bytes) != bytes.size() || !copy.flush()) RaiseInOut(copy.errorString(), target);
    // From here on the copy outlives this object and belongs to the caller.
    copy.setAutoRemove(false);
    copy.close();
    in.close();
    QFile::remove(source);
    return copy.fileName();
}

// The two lists run in parallel: exeNames[i] belongs to keys[i], so both need the same length. The
// first key with a non-empty "Path" wins, and whether the executable exists there is not tested.
QString SiblingExe(const QStringList& keys, const QStringList& exeNames) {
    QString found;
    for (int i = 0; i < keys.size() && found.isEmpty(); ++i) {
        const QString path = TSettingsStore::ReadString(TRootKey::HKEY_LOCAL_MACHINE, keys[i], QStringLiteral("Path"));
        if (!path.isEmpty()) found = WithDelimiter(path) + exeNames[i];
    }
    if (found.isEmpty()) return QString();
    return QFileInfo(found).absoluteFilePath();
}

} // namespace

// ---- identity --------------------------------------------------------------

QString TSystemUtils::AppFileName() { return ExecutableFile(); }

QString TSystemUtils::ModuleFileName() { return ExecutableFile(); }

QString TSystemUtils::AppPath() { return ExtractFilePath(AppFileName()); }

QString TSystemUtils::AppName() { return kProductName; }

QString TSystemUtils::AppVersion() {
    const TFixedFileVersion v = ProgramFileVersion();
    // Four zeros mean that no version is recorded, so a fixed text stands in. The overload below
    // falls back to 8, 0 and 0 on the same condition.
    if (v.Major == 0 && v.Minor == 0 && v.Release == 0 && v.Build == 0) return QStringLiteral("8.0");
    return SafeFormat("%d.%d.%d.%d", {v.Major, v.Minor, v.Release, v.Build});
}

void TSystemUtils::AppVersion(uint32_t& aMajor, uint32_t& aMinor, uint32_t& aBuild) {
    const TFixedFileVersion v = ProgramFileVersion();
    if (v.Major == 0 && v.Minor == 0 && v.Release == 0 && v.Build == 0) {
        aMajor = 8;
        aMinor = 0;
        aBuild = 0;
        return;
    }
    aMajor = v.Major;
    aMinor = v.Minor;
    aBuild = v.Build;
}

// A minor version of 0 is dropped: 8 and 0 give "Vellumite 8", while 8 and 1 give "Vellumite 8.1".
QString TSystemUtils::FormatNameVersion(const QString& aName, uint32_t aMajor, uint32_t aMinor) {
    if (aMinor != 0) return SafeFormat("%s %d.%d", {aName, aMajor, aMinor});
    return SafeFormat("%s %d", {aName, aMajor});
}

QString TSystemUtils::AppNameVersion() {
    uint32_t major = 0, minor = 0, build = 0;
    AppVersion(major, minor, build);
    return FormatNameVersion(AppName(), major, minor);
}

// The file is fed to the hash from the open device instead of being loaded whole. The result is 32
// lowercase hex digits, or empty when the file cannot be opened or read.
QString TSystemUtils::ModuleHash() {
    QFile file(ModuleFileName());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool TSystemUtils::GetFileVersionEx(const QString& AFileName, uint32_t& AMajor, uint32_t& AMinor,
                                    uint32_t& ARelease, uint32_t& ABuild) {
    // Only the program itself carries a version block.
    if (AFileName.isEmpty()) return false;
    // Canonical paths resolve symbolic links and "..", so another route to the program's file
    // matches too. On a false result the four numbers are left as the caller had them.
    if (QFileInfo(AFileName).canonicalFilePath() != QFileInfo(ModuleFileName()).canonicalFilePath()) return false;
    const TFixedFileVersion v = ProgramFileVersion();
    AMajor = v.Major;
    AMinor = v.Minor;
    ARelease = v.Release;
    ABuild = v.Build;
    return true;
}

// ---- folders ---------------------------------------------------------------

QString TSystemUtils::GetUserAppDataFolder() { return UserConfigFolder(); }

QString TSystemUtils::GetProductDataFolder() {
    const QString base = GetUserAppDataFolder();
    // Without this test an empty base would yield a relative path, and the settings would land
    // under the current directory.
    return base.isEmpty() ? QString() : Combine(base, QString(), kSettingsSubFolder);
}

QString TSystemUtils::GetSettingsFolder() { return GetProductDataFolder(); }

// The error reports live in the user's own state folder, which other users cannot read.
QString TSystemUtils::GetPublicPath() { return UserStateFolder(); }

QString TSystemUtils::PersonalFontsFolder() {
    const QString docs = DocumentsFolder();
    return docs.isEmpty() ? QString() : Combine(docs, QString(), QStringLiteral("Fonts"));
}

QString TSystemUtils::GetWindowsDirectory() { return QString(); }

QString TSystemUtils::GetSystemDirectory() { return QString(); }

QString TSystemUtils::FontsFolderEx() { return UserFontsFolder(); }

QString TSystemUtils::FontsFolderPath(const QString& aFileName) {
    return Combine(FontsFolderEx(), QString(), aFileName);
}

QString TSystemUtils::IncludeFontsFolder(const QString& aValue) {
    // The trimmed copy only decides whether a prefix is needed. A blank or absolute value gets
    // none and merely loses its trailing blanks, so a blank one ends up empty.
    const QString trimmed = Trim(aValue);
    QString result = aValue;
    if (!trimmed.isEmpty() && !QDir::isAbsolutePath(trimmed)) result = WithDelimiter(FontsFolderEx()) + aValue;
    return TrimRight(result);
}

QString TSystemUtils::ExcludeFontsFolder(const QString& aValue) {
    // Only a file directly in the fonts folder is shortened to its name; one in a sub-folder keeps
    // its full path, because the folder parts must be equal.
    if (ExtractFilePath(aValue).compare(WithDelimiter(FontsFolderEx()), Qt::CaseInsensitive) == 0)
        return ExtractFileName(aValue);
    return aValue;
}

bool TSystemUtils::IsFontsFolder(const QString& aFolder) {
    const QString fonts = FontsFolderEx();
    // Without a fonts folder, an empty aFolder would otherwise compare equal to it.
    if (fonts.isEmpty()) return false;
    // Both sides get their trailing "/", so a folder matches whether or not it was given with one.
    return WithDelimiter(aFolder).compare(WithDelimiter(fonts), Qt::CaseInsensitive) == 0;
}

// ---- data files --------------------------------------------------------------

bool TSystemUtils::GetBestDataPath(const QString& aFolder, const QString& aFileName, QString& aPath) {
    // A file in the user's settings folder takes precedence over the one of the same name beside
    // the program.
    const QString settings = GetSettingsFolder();
    if (!settings.isEmpty()) {
        aPath = Combine(settings, aFolder, aFileName);
        if (QFileInfo(aPath).isFile()) return true;
    }
    return GetBestSourceDataPath(aFolder, aFileName, aPath);
}

bool TSystemUtils::GetBestSourceDataPath(const QString& aFolder, const QString& aFileName, QString& aPath) {
    // aPath is overwritten with each place tried, so after a false result it holds the last
    // candidate and not a usable file.
    aPath = Combine(AppPath(), aFolder, aFileName);
    if (QFileInfo(aPath).isFile()) return true;
    const QString editor = GetTessalineExeFileName();
    if (editor.isEmpty()) return false;
    aPath = Combine(ExtractFilePath(editor), aFolder, aFileName);
    return QFileInfo(aPath).isFile();
}

bool TSystemUtils::GetDataPath(const QString& aFolder, const QString& aFileName, QString& aPath, bool aCheck) {
    const QString settings = GetSettingsFolder();
    const QString folder = settings.isEmpty() ? QString() : Combine(settings, aFolder, QString());
    // The folder is created on demand, so a caller may write to aPath at once. With aCheck off,
    // true means only that the folder is there, not the file.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        aPath.clear();
        return false;
    }
    aPath = folder + aFileName;
    return aCheck ? QFileInfo(aPath).isFile() : true;
}

// ---- sibling products ----------------------------------------------------------

QString TSystemUtils::GetTessalineExeFileName() {
    // The order of the keys is the order of preference; the older executable name pairs with the
    // last key alone.
    return SiblingExe({QStringLiteral("\\SOFTWARE\\Ostrel-Hub\\Tessaline"),
                       QStringLiteral("\\SOFTWARE\\Ostrel-Hub\\Tessaline\\Settings"),
                       QStringLiteral("\\SOFTWARE\\Ostrel-Hub\\Tessa Line\\Settings")},
                      {QStringLiteral("Tessaline.exe"), QStringLiteral("Tessaline.exe"), kTessalineOldExe});
}

QString TSystemUtils::GetCorvessaExeFileName() {
    return SiblingExe({QStringLiteral("\\SOFTWARE\\Ostrel-Hub\\Corvessa"),
                       QStringLiteral("\\SOFTWARE\\Ostrel-Hub\\Corvessa\\Settings")},
                      {QStringLiteral("Corvessa.exe"), QStringLiteral("Corvessa.exe")});
}

// ---- files -------------------------------------------------------------------

QString TSystemUtils::GetValidFileName(const QString& aFileName) {
    static const QString kInvalid = QStringLiteral("\"*/:<>?\\|~");
    QString result;
    const QString trimmed = Trim(aFileName);
    result.reserve(trimmed.size());
    for (QChar c : trimmed) {
        // Forbidden characters are dropped and not replaced: "a/b:c?.txt" becomes "abc.txt".
        if (c.unicode() < 32 || kInvalid.contains(c)) continue;
        result.append(c);
    }
    // Dropping characters can expose new blanks at the ends, as in "? a", hence the second trim. A
    // name with nothing left, such as "***", becomes "file".
    result = Trim(result);
    return result.isEmpty() ? QStringLiteral("file") : result;
}

int64_t TSystemUtils::GetFileSize(const QString& aFileName) {
    QFileInfo info(aFileName);
    // -1 tells a missing file from an empty one, whose size is 0.
    if (aFileName.isEmpty() || !info.exists()) return -1;
    return info.size();
}

QString TSystemUtils::ForceUniqueFileName(const QString& aFileName) {
    if (!QFileInfo::exists(aFileName)) return aFileName;
    const QString folder = ExtractFilePath(aFileName);
    const QString ext = ExtractFileExt(aFileName);
    const QString name = ExtractFileName(aFileName);
    // The counter goes before the extension: when "a.ttf" exists, "a(1).ttf" is tried, then
    // "a(2).ttf", until a name is free.
    const QString base = name.left(name.size() - ext.size());
    for (uint64_t counter = 1;; ++counter) {
        const QString candidate = folder + base + QLatin1Char('(') + QString::number(counter) + QLatin1Char(')') + ext;
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

bool TSystemUtils::TryGetTempFileName(QString& aFileName) {
    QTemporaryFile file(TempFolder() + QStringLiteral("/vel.XXXXXX.tmp"));
    // The file is really created and stays on disk, which keeps the name taken; the caller has to
    // delete it.
    file.setAutoRemove(false);
    if (!file.open()) {
        aFileName.clear();
        return false;
    }
    aFileName = file.fileName();
    return true;
}

QString TSystemUtils::ExtractFileNameFromURL(const QString& aURL) {
    // A query stays part of the name, so "files/a.zip?x=1" gives "a.zip?x=1". An address ending in
    // "/" gives an empty name.
    const qsizetype slash = aURL.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? aURL : aURL.mid(slash + 1);
}

void TSystemUtils::DeleteFile(const QString& aPath) {
    QFile file(aPath);
    if (!file.remove()) {
        // The error text is taken before the existence test, and a missing file gets a fixed
        // wording instead of it.
        QString message = file.errorString();
        if (!QFileInfo::exists(aPath)) message = QStringLiteral("The system cannot find the file specified");
        RaiseInOut(message, aPath);
    }
}

bool TSystemUtils::TryDeleteFile(const QString& aPath) {
    try {
        DeleteFile(aPath);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void TSystemUtils::DeleteFileEx(const QString& aPath) {
    // The waits grow from 100 to 500, 1500 in all over five tries. A missing file counts as a
    // failure too and goes through every wait.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (TryDeleteFile(aPath)) return;
        Pause(static_cast<uint32_t>(100 * attempt));
    }
    // The last try is the raising form, so the caller learns the reason.
    DeleteFile(aPath);
}

void TSystemUtils::ReplaceFile(const QString& aFrom, const QString& aTo) {
    if (QFileInfo::exists(aTo)) DeleteFile(aTo);
    MoveFile(aFrom, aTo);
}

void TSystemUtils::ReplaceFileEx(const QString& aFrom, const QString& aTo) {
    if (!QFileInfo::exists(aFrom))
        throw EFileNotFoundException(SafeFormat("%s (%s)", {QStringLiteral("The specified file was not found"), aFrom}));
    // The target is given up below before its replacement takes its name: that must then
    // be a rename, which cannot fail half way, so a source on another file system is
    // first copied whole into the target's folder.
    const QString from = BesideTarget(aFrom, aTo);
    // Failure is tolerated here because the existence tests that follow, not the results of the
    // calls, choose the next step.
    if (QFileInfo::exists(aTo)) TryDeleteFile(aTo);
    if (QFileInfo::exists(aTo)) {
        // The random name lies in the target's own folder, so giving up the old file is a rename
        // within one file system.
        const QString aside = ExtractFilePath(aTo) + QUuid::createUuid().toString(QUuid::Id128).toUpper();
        QFile::rename(aTo, aside);
    }
    if (QFileInfo::exists(aTo)) {
        // Reached when the target could be neither deleted nor renamed but may still be writable.
        QFile target(aTo);
        // Overwrite in place: open the existing file for writing and copy the bytes.
        QFile source(from);
        // The source is opened first, so one that cannot be opened raises before the target is
        // truncated.
        if (!source.open(QIODevice::ReadOnly)) RaiseInOut(source.errorString(), from);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) RaiseInOut(target.errorString(), aTo);
        const QByteArray bytes = source.readAll();
        if (target.write(bytes) != bytes.size()) RaiseInOut(target.errorString(), aTo);
        target.close();
        source.close();
        QFile::remove(from);
    } else {
        try {
            MoveFile(from, aTo);
        } catch (...) {
            if (from != aFrom) QFile::remove(from);
            throw;
        }
    }
}

// ---- settings store ----------------------------------------------------------

bool TSystemUtils::GetRegValue(TRootKey aRootKey, const QString& aBaseRegKey, const QString& aRegName,
                               TMemoryStream& aRegValue) {
    // Emptied before the lookup, so a missing value leaves an empty stream and not the caller's
    // old bytes.
    aRegValue.SetSize(0);
    auto value = TSettingsStore::ReadValue(aRootKey, aBaseRegKey, aRegName);
    if (!value) return false;
    const QByteArray bytes = value->toByteArray();
    aRegValue.WriteBuffer(bytes);
    return true;
}

void TSystemUtils::SetRegValue(TRootKey aRootKey, const QString& aBaseRegKey, const QString& aRegName,
                               TMemoryStream& aRegValue) {
    // The value is taken from the first byte, wherever the caller left the position.
    aRegValue.SetPosition(0);
    const QByteArray bytes = aRegValue.ReadBytes(-1);
    TSettingsStore::WriteValue(aRootKey, aBaseRegKey, aRegName, bytes);
}

} // namespace vellumite
