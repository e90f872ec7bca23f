#pragma once
// Local message pipes named in the form "\\<server>\pipe\<name>". Only the machine
// itself (server ".") is reachable; the pipe lives as a local socket named <name>.

#include <QByteArray>
#include <QString>

namespace vellumite {

class TLocalPipe {
public:
    // The local socket name of a pipe path, or empty when the path names another
    // machine or is malformed.
    static QString SocketName(const QString& aPipePath);

    // Connects within `aWaitMs`, writes `aRequest`, reads one answer of at most
    // `aMaxAnswer` bytes within `aTimeoutMs`. False on any failure.
    static bool Transact(const QString& aPipePath, const QByteArray& aRequest, QByteArray& aAnswer,
                         int aMaxAnswer, int aWaitMs, int aTimeoutMs);
};

} // namespace vellumite
