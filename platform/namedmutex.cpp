#include "platform/namedmutex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vellumite {

QString TNamedMutex::LockFileName(const QString& aName) {
    // The user's runtime folder when the session has one, else the temporary folder.
    QString folder;
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QString safe = aName;
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
    return QDir(folder).filePath(safe + QStringLiteral(".lock"));
}

TNamedMutex::TNamedMutex(const QString& aName) : fFileName(LockFileName(aName)) {
    const QByteArray path = QFile::encodeName(fFileName);
    // Never through a link planted in a shared temporary folder.
    const int handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0) return;
    // Another holder (another instance, or another holder in this process) keeps it.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return;
    }
    fHandle = handle;
    fOwned = true;
    // The holder's process number, for whoever looks at the file.
    const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    if (::ftruncate(handle, 0) == 0) {
        const ssize_t written = ::pwrite(handle, pid.constData(), static_cast<size_t>(pid.size()), 0);
        (void)written;
    }
}

TNamedMutex::~TNamedMutex() { Close(); }

void TNamedMutex::Close() {
    if (fHandle >= 0) {
        // The file goes before the lock is released: a later instance makes a new one.
        ::unlink(QFile::encodeName(fFileName).constData());
        ::close(fHandle);
    }
    fHandle = -1;
    fOwned = false;
}

} // namespace vellumite
