#include "platform/localpipe.h"

#include <QLocalSocket>

namespace vellumite {

QString TLocalPipe::SocketName(const QString& aPipePath) {
    static const QString prefix = QStringLiteral("\\\\.\\pipe\\");
    if (!aPipePath.startsWith(prefix)) return QString();
    const QString name = aPipePath.mid(prefix.size());
    if (name.isEmpty() || name.contains(u'\\') || name.contains(u'/')) return QString();
    return name;
}

bool TLocalPipe::Transact(const QString& aPipePath, const QByteArray& aRequest, QByteArray& aAnswer,
                          int aMaxAnswer, int aWaitMs, int aTimeoutMs) {
    aAnswer.clear();
    const QString name = SocketName(aPipePath);
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(aWaitMs)) return false;
    socket.write(aRequest);
    if (!socket.waitForBytesWritten(aTimeoutMs)) return false;
    if (!socket.waitForReadyRead(aTimeoutMs)) return false;
    aAnswer = socket.read(aMaxAnswer);
    socket.disconnectFromServer();
    return !aAnswer.isEmpty();
}

} // namespace vellumite
