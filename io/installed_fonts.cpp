#include "io/installed_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/installedfonts.h"

namespace vellumite {

const char* const kFontAlreadyInstalledText =
    "The font '%s' is already installed. To install a new version, first remove the old version.";
const char* const kFontInstalledText = "Font '%s' successfully installed.";
const char* const kFontNotInstalledText = "Could not install font '%s'. Reason: %s.";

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

bool FindInstalledFontFile(const QString& aFullName, QString& aFileName) {
    aFileName.clear();
    QStringList files;
    if (!InstalledFontFilesOfFullName(aFullName, files))
        throw Exception(QStringLiteral("The list of installed fonts could not be read from fontconfig. "
                                       "Contact your system administrator."));
    if (files.isEmpty()) return false;
    for (QString& file : files) file = CleanPath(file);
    std::sort(files.begin(), files.end());
    aFileName = files.first();
    return true;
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
    QFile source(aFileName);
    if (!source.open(QIODevice::ReadOnly)) {
        aReason = QStringLiteral("The font file %1 cannot be read (%2)").arg(aFileName, source.errorString());
        return false;
    }
    const QString folder = UserFontsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        aReason = QStringLiteral("The font folder %1 cannot be created").arg(folder);
        return false;
    }

    const QString fileName = InstallFontFileName(aFullName, QLatin1Char('.') + QFileInfo(aFileName).suffix());
    const QString base = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    const QString ext = fileName.mid(base.size());
    QFile target;
    for (int attempt = 0;; ++attempt) {
        if (attempt >= kMaxNameTries) {
            aReason = QStringLiteral("No free file name for %1 in %2").arg(fileName, folder);
            return false;
        }
        const QString name = attempt == 0 ? fileName : base + QStringLiteral("(%1)").arg(attempt) + ext;
        target.setFileName(folder + QLatin1Char('/') + name);
        // Created exclusively: a file (or link) of that name is never written through.
        if (target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        if (!QFileInfo(target.fileName()).exists() && !QFileInfo(target.fileName()).isSymLink()) {
            aReason = QStringLiteral("The file %1 cannot be created (%2)").arg(target.fileName(), target.errorString());
            return false;
        }
    }

    bool ok = true;
    while (ok) {
        const QByteArray chunk = source.read(kCopyChunk);
        if (chunk.isEmpty()) {
            ok = source.error() == QFileDevice::NoError && source.atEnd();
            break;
        }
        ok = target.write(chunk) == chunk.size();
    }
    ok = ok && target.flush();
    if (!ok) {
        aReason = source.error() != QFileDevice::NoError
                      ? QStringLiteral("The font file %1 cannot be read (%2)").arg(aFileName, source.errorString())
                      : QStringLiteral("The file %1 cannot be written (%2)").arg(target.fileName(), target.errorString());
        target.close();
        target.remove();
        return false;
    }
    target.close();
    aInstalledFile = target.fileName();
    // A folder fontconfig has not cached yet is scanned by the next program that
    // looks, so a failed refresh does not undo the installation.
    RefreshFontFolder(folder);
    return true;
}

} // namespace vellumite
