#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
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
    QDir dir(folder);
    if (dir.exists()) return true;
    // Parents are made the usual way; the folder itself is private to the user.
    const QString parent = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    if (!QDir().mkpath(parent)) return false;
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QDir(folder).exists();
    return true;
}

} // namespace vellumite
