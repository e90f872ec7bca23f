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

} // namespace vellumite
