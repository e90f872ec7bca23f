#include "platform/namedmutex.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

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

TNamedMutex::TNamedMutex(const QString& aName)
    : fFileName(LockFileName(aName)), fLock(std::make_unique<QLockFile>(fFileName)) {
    // A lock left by a crashed instance is taken over.
    fOwned = fLock->tryLock(0);
}

TNamedMutex::~TNamedMutex() { Close(); }

void TNamedMutex::Close() {
    if (fLock && fOwned) fLock->unlock();
    fOwned = false;
    fLock.reset();
}

} // namespace vellumite
