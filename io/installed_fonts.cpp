#include "io/installed_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/installedfonts.h"

namespace vellumite {

const char* const kFontAlreadyInstalledText =
    "The font '%s' is already installed. To install a new version, first remove the old version.";
const char* const kFontInstalledText = "Font '%s' successfully installed.";
const char* const kFontNotInstalledText = "Could not install font '%s'. Reason: %s.";
const char* const kFontInstalledByOthersText =
    "The font '%s' is already installed as %s, which Vellumite did not install, so it is not replaced. To install "
    "this font, remove that one first or generate this one under another font name.";

namespace {

// Copies are made in pieces of this size.
constexpr qint64 kCopyChunk = 1 << 16;
// How many "name(n)" variants are tried before giving up on a free name.
constexpr int kMaxNameTries = 1000;

QString CleanPath(const QString& aPath) { return QDir::cleanPath(QFileInfo(aPath).absoluteFilePath()); }

bool SameFile(const struct stat& a, const QString& aPath) {
    struct stat b {};
    if (::stat(QFile::encodeName(aPath).constData(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Opens aTarget as a new file in aFolder under the first of the names aNameOf(0),
// aNameOf(1), ... that is free. Created exclusively: a file (or link) of that name is
// never written through.
bool CreateFreeFile(QFile& aTarget, const QString& aFolder, const std::function<QString(int)>& aNameOf,
                    QString& aReason) {
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        aTarget.setFileName(aFolder + QLatin1Char('/') + aNameOf(attempt));
        if (aTarget.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
        if (!QFileInfo(aTarget.fileName()).exists() && !QFileInfo(aTarget.fileName()).isSymLink()) {
            aReason = QStringLiteral("The file %1 cannot be created (%2)").arg(aTarget.fileName(), aTarget.errorString());
            return false;
        }
    }
    aReason = QStringLiteral("No free file name for %1 in %2").arg(aNameOf(0), aFolder);
    return false;
}

// Copies the open aSource into the open aTarget and closes aTarget; on failure
// aTarget is removed and aReason says why.
bool CopyInto(QFile& aSource, QFile& aTarget, QString& aReason) {
    bool ok = true;
    while (ok) {
        const QByteArray chunk = aSource.read(kCopyChunk);
        if (chunk.isEmpty()) {
            ok = aSource.error() == QFileDevice::NoError && aSource.atEnd();
            break;
        }
        ok = aTarget.write(chunk) == chunk.size();
    }
    ok = ok && aTarget.flush();
    if (!ok) {
        aReason = aSource.error() != QFileDevice::NoError
                      ? QStringLiteral("The font file %1 cannot be read (%2)").arg(aSource.fileName(), aSource.errorString())
                      : QStringLiteral("The file %1 cannot be written (%2)").arg(aTarget.fileName(), aTarget.errorString());
        aTarget.close();
        aTarget.remove();
        return false;
    }
    aTarget.close();
    return true;
}

// The font file aFileName opened for reading, and the user's font folder made; false
// with aReason when either fails.
bool OpenSourceAndFolder(QFile& aSource, const QString& aFileName, QString& aFolder, QString& aReason) {
    aSource.setFileName(aFileName);
    if (!aSource.open(QIODevice::ReadOnly)) {
        aReason = QStringLiteral("The font file %1 cannot be read (%2)").arg(aFileName, aSource.errorString());
        return false;
    }
    aFolder = UserFontsFolder();
    if (aFolder.isEmpty() || !QDir().mkpath(aFolder)) {
        aReason = QStringLiteral("The font folder %1 cannot be created").arg(aFolder);
        return false;
    }
    return true;
}

// aName without its extension when that is one InstallFontFileName gives, and
// without a "(n)" the installation adds for a taken name.
QString InstalledNameBase(const QString& aName) {
    const int dot = aName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    const QString ext = aName.mid(dot).toLower();
    if (ext != QLatin1String(".ttf") && ext != QLatin1String(".otf")) return QString();
    QString base = aName.left(dot);
    if (base.endsWith(QLatin1Char(')'))) {
        const int open = base.lastIndexOf(QLatin1Char('('));
        const QString digits = open < 0 ? QString() : base.mid(open + 1, base.size() - open - 2);
        if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            base.truncate(open);
    }
    return base;
}

} // namespace

void TRegistryFontFileNames::ReadAll() {
    fFiles.clear();
    QStringList files;
    if (!InstalledFontFiles(files)) return;
    for (const QString& file : files) fFiles.append(CleanPath(file));
    std::sort(fFiles.begin(), fFiles.end());
    fFiles.erase(std::unique(fFiles.begin(), fFiles.end()), fFiles.end());
}

bool TRegistryFontFileNames::Contains(const QString& aFileName) const {
    if (aFileName.isEmpty()) return false;
    const QString path = CleanPath(aFileName);
    if (std::binary_search(fFiles.begin(), fFiles.end(), path)) return true;
    // Another way to the same file (a link, a linked folder).
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0) return false;
    return std::any_of(fFiles.begin(), fFiles.end(), [&](const QString& file) { return SameFile(target, file); });
}

bool IsFontFileInstalled(const QString& aFileName) {
    TRegistryFontFileNames names;
    names.ReadAll();
    return names.Contains(aFileName);
}

QStringList FindInstalledFontFiles(const QString& aFullName) {
    QStringList files;
    if (!InstalledFontFilesOfFullName(aFullName, files))
        throw Exception(QStringLiteral("The list of installed fonts could not be read from fontconfig. "
                                       "Contact your system administrator."));
    for (QString& file : files) file = CleanPath(file);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

bool FindInstalledFontFile(const QString& aFullName, QString& aFileName) {
    aFileName = FindInstalledFontFiles(aFullName).value(0);
    return !aFileName.isEmpty();
}

QString InstallFontFileName(const QString& aFullName, const QString& aExtension) {
    QString name;
    name.reserve(aFullName.size());
    for (const QChar c : aFullName) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || (u >= 0x80 && u < 0xA0)) continue;  // control characters
        if (u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' || u == '"' || u == '<' || u == '>' ||
            u == '|')
            continue;
        name.append(c);
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.'))) name = name.mid(1).trimmed();
    if (name.isEmpty()) name = QStringLiteral("font");
    // Room for "(n)" and the extension within the usual 255-byte limit.
    // A character written with two UTF-16 units goes as a whole.
    while (name.toUtf8().size() > 200) name.chop(name.size() > 1 && name.back().isLowSurrogate() ? 2 : 1);
    const QString ext = aExtension.toLower();
    const bool known = ext == QLatin1String(".ttf") || ext == QLatin1String(".otf");
    return name + (known ? ext : QStringLiteral(".ttf"));
}

bool InstallFontFile(const QString& aFileName, const QString& aFullName, QString& aInstalledFile, QString& aReason) {
    aInstalledFile.clear();
    aReason.clear();
    QFile source;
    QString folder;
    if (!OpenSourceAndFolder(source, aFileName, folder, aReason)) return false;
    const QString fileName = InstallFontFileName(aFullName, QLatin1Char('.') + QFileInfo(aFileName).suffix());
    const QString base = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    const QString ext = fileName.mid(base.size());
    QFile target;
    const auto nameOf = [&](int aAttempt) {
        return aAttempt == 0 ? fileName : base + QStringLiteral("(%1)").arg(aAttempt) + ext;
    };
    if (!CreateFreeFile(target, folder, nameOf, aReason) || !CopyInto(source, target, aReason)) return false;
    aInstalledFile = target.fileName();
    // A folder fontconfig has not cached yet is scanned by the next program that
    // looks, so a failed refresh does not undo the installation.
    RefreshFontFolder(folder);
    return true;
}

bool IsOwnInstalledFontFile(const QString& aFileName, const QString& aFullName) {
    const QFileInfo file(CleanPath(aFileName));
    struct stat status {};
    if (::lstat(QFile::encodeName(file.filePath()).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const QString folder = QFileInfo(UserFontsFolder()).canonicalFilePath();
    if (folder.isEmpty() || QFileInfo(file.path()).canonicalFilePath() != folder) return false;
    const QString installed = InstallFontFileName(aFullName, QStringLiteral(".ttf"));
    const QString base = InstalledNameBase(file.fileName());
    return !base.isEmpty() && base.compare(installed.left(installed.size() - 4), Qt::CaseInsensitive) == 0;
}

bool ReplaceFontFile(const QString& aFileName, const QString& aFullName, const QStringList& aReplaced,
                     QString& aInstalledFile, QString& aReason) {
    aInstalledFile.clear();
    aReason.clear();
    if (aReplaced.isEmpty()) return InstallFontFile(aFileName, aFullName, aInstalledFile, aReason);
    QStringList replaced;
    for (const QString& file : aReplaced) {
        if (!IsOwnInstalledFontFile(file, aFullName)) {
            aReason = QStringLiteral("The installed file %1 was not installed by Vellumite").arg(file);
            return false;
        }
        replaced << CleanPath(file);
    }
    replaced.removeDuplicates();
    QFile source;
    QString folder;
    if (!OpenSourceAndFolder(source, aFileName, folder, aReason)) return false;

    // The new file takes the name an installation gives it when an old one has that
    // name, else the name of the first old one of its extension, else (all of them of
    // another extension) that name anew.
    const QString installedName = InstallFontFileName(aFullName, QLatin1Char('.') + QFileInfo(aFileName).suffix());
    const QString ext = QFileInfo(installedName).suffix();
    const QString plain = QFileInfo(replaced.first()).path() + QLatin1Char('/') + installedName;
    auto kept = std::find(replaced.begin(), replaced.end(), plain);
    if (kept == replaced.end())
        kept = std::find_if(replaced.begin(), replaced.end(),
                            [&](const QString& aFile) { return QFileInfo(aFile).suffix().toLower() == ext; });
    const QString target = kept != replaced.end() ? *kept : plain;

    // The copy is made under a hidden name beside the old files, so that moving it
    // over the kept one replaces that in one step.
    QFile staged;
    const QString stagedBase = QStringLiteral(".vellumite-install-") + QString::number(::getpid());
    const auto nameOf = [&](int aAttempt) { return stagedBase + QStringLiteral("-%1.").arg(aAttempt) + ext; };
    if (!CreateFreeFile(staged, QFileInfo(target).path(), nameOf, aReason) || !CopyInto(source, staged, aReason))
        return false;
    const QByteArray stagedName = QFile::encodeName(staged.fileName());
    const auto removeOld = [&](const QString& aFile) {
        if (::unlink(QFile::encodeName(aFile).constData()) == 0 || errno == ENOENT) return true;
        aReason = QStringLiteral("The old font file %1 cannot be removed (%2)").arg(aFile, ErrnoText());
        return false;
    };
    // Every old file but one goes first; the last is replaced by the copy in one step
    // (or, under another extension, removed once the copy has its name), so that a
    // failure leaves an old version installed.
    const QString last = kept != replaced.end() ? target : replaced.first();
    for (const QString& file : replaced) {
        if (file != last && !removeOld(file)) {
            staged.remove();
            return false;
        }
    }
    const QByteArray targetName = QFile::encodeName(target);
    if (target == last) {
        if (std::rename(stagedName.constData(), targetName.constData()) != 0) {
            aReason = QStringLiteral("The file %1 cannot be replaced (%2)").arg(target, ErrnoText());
            staged.remove();
            return false;
        }
    } else {
        // A link fails where a file of that name is there already: nobody's file is
        // written over.
        const bool linked = ::link(stagedName.constData(), targetName.constData()) == 0;
        if (!linked) aReason = QStringLiteral("The file %1 cannot be created (%2)").arg(target, ErrnoText());
        staged.remove();
        if (!linked) return false;
        if (!removeOld(last)) {
            QFile::remove(target);
            return false;
        }
    }
    aInstalledFile = target;
    RefreshFontFolder(folder);
    return true;
}

} // namespace vellumite
