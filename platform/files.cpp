/*
 * Checks, creates, copies and removes files, and reports failure of these steps as a false result
 * rather than an exception. Setting default permissions relies on the process mask read from the
 * system, and its outcome is not reported. No state is kept between calls.
 */
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace vellumite {

bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool CreateFileExclusive(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL with O_CREAT makes the check and the creation one step, so two processes cannot both
    // get the name.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool CopyFileNew(const QString& source, const QString& target)
{
    return QFile::copy(source, target);
}

bool RemoveFile(const QString& path)
{
    if (!QFileInfo::exists(path)) return true;
    return QFile::remove(path);
}

uint32_t ProcessUmask()
{
    // umask() cannot be read without being set, which would race with other threads:
    // the kernel tells it in the process status.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is in octal, so "0022" must be read as 18, not 22.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return value;
                break;
            }
    }
    return 022;
}

void GiveDefaultFilePermissions(const QString& path)
{
    // A mask of 022 gives 0644, and 077 gives 0600.
    const uint32_t mode = 0666 & ~ProcessUmask();
    QFileDevice::Permissions permissions;
    if (mode & 0400) permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200) permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0040) permissions |= QFileDevice::ReadGroup;
    if (mode & 0020) permissions |= QFileDevice::WriteGroup;
    if (mode & 0004) permissions |= QFileDevice::ReadOther;
    if (mode & 0002) permissions |= QFileDevice::WriteOther;
    QFile::setPermissions(path, permissions);
}

QString ChangeFileExtension(const QString& path, const QString& aExtension)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // For ".hidden" the suffix has 6 characters and the name 7, so the dot is a leading one and
    // nothing is cut.
    if (suffix.isEmpty() || info.fileName().size() == suffix.size() + 1) return path + aExtension;
    return path.left(path.size() - suffix.size() - 1) + aExtension;
}

} // namespace vellumite
