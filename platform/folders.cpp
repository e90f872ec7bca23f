#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellumite {

namespace {
QString Clean(const QString& path) {
    if (path.isEmpty()) return path;
    return QDir::cleanPath(path);
}
} // namespace

QString UserConfigFolder() { return Clean(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)); }

QString UserDataFolder() { return Clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)); }

QString UserStateFolder() {
    // Qt 6.4 has no state location; the XDG rule: $XDG_STATE_HOME when it is an
    // absolute path, else ~/.local/state.
    const QString env = qEnvironmentVariable("XDG_STATE_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return Clean(env);
    const QString home = QDir::homePath();
    if (home.isEmpty()) return QString();
    return Clean(home + "/.local/state");
}

QString DocumentsFolder() { return Clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); }

QString UserFontsFolder() {
    const QString data = UserDataFolder();
    return data.isEmpty() ? QString() : data + "/fonts";
}

QString TempFolder() { return Clean(QDir::tempPath()); }

QString ExecutableFile() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool ForcePrivateFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileInfo info(folder);
    // A folder made earlier with wider rights is closed to others again.
    if (info.isDir()) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (info.permissions() & others) QFile::setPermissions(folder, ownerOnly);
        return true;
    }
    // Parents are made the usual way; the folder itself is private to the user.
    const QString parent = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    if (!QDir().mkpath(parent)) return false;
    if (!QDir().mkdir(folder, ownerOnly))
        return QDir(folder).exists();
    return true;
}

} // namespace vellumite
