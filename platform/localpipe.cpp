#include "platform/localpipe.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A pipe is a Unix domain socket in the temporary folder, where a local socket server of
// that name listens. It is spoken to through the system's sockets directly, so that
// programs which never log load no network library.

namespace vellumite {

namespace {

using TClock = std::chrono::steady_clock;

class TSocketHandle {
public:
    explicit TSocketHandle(int aFd) : fFd(aFd) {}
    ~TSocketHandle() {
        if (fFd >= 0) ::close(fFd);
    }
    TSocketHandle(const TSocketHandle&) = delete;
    TSocketHandle& operator=(const TSocketHandle&) = delete;
    int Fd() const { return fFd; }

private:
    int fFd;
};

// Waits until the socket is ready for aEvents (or has an error or hang-up to report)
// before aDeadline; false when the time ran out.
bool WaitUntil(int aFd, short aEvents, TClock::time_point aDeadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(aDeadline - TClock::now()).count();
        pollfd entry{aFd, aEvents, 0};
        const int n = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left, 0)));
        if (n > 0) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

TClock::time_point After(int aMs) { return TClock::now() + std::chrono::milliseconds(std::max(aMs, 0)); }

bool Connect(int aFd, const sockaddr_un& aAddress, int aWaitMs) {
    const TClock::time_point deadline = After(aWaitMs);
    for (;;) {
        if (::connect(aFd, reinterpret_cast<const sockaddr*>(&aAddress), sizeof(aAddress)) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) {
            if (!WaitUntil(aFd, POLLOUT, deadline)) return false;
            int error = 0;
            socklen_t size = sizeof(error);
            return ::getsockopt(aFd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        // The server's queue is full: try again a little later, within the wait.
        if (errno != EAGAIN || TClock::now() >= deadline) return false;
        ::poll(nullptr, 0, 10);
    }
}

bool WriteAll(int aFd, const QByteArray& aBytes, int aTimeoutMs) {
    const TClock::time_point deadline = After(aTimeoutMs);
    const char* p = aBytes.constData();
    qsizetype left = aBytes.size();
    while (left > 0) {
        const ssize_t n = ::send(aFd, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitUntil(aFd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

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
    if (name.isEmpty() || aMaxAnswer <= 0) return false;
    const QByteArray path = QFile::encodeName(QDir::tempPath() + u'/' + name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const TSocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.Fd() < 0) return false;
    if (!Connect(socket.Fd(), address, aWaitMs)) return false;
    if (!WriteAll(socket.Fd(), aRequest, aTimeoutMs)) return false;
    // One answer: what has arrived once the first bytes are there, at most aMaxAnswer.
    const TClock::time_point deadline = After(aTimeoutMs);
    QByteArray answer(aMaxAnswer, Qt::Uninitialized);
    for (;;) {
        if (!WaitUntil(socket.Fd(), POLLIN, deadline)) return false;
        const ssize_t n = ::recv(socket.Fd(), answer.data(), static_cast<size_t>(aMaxAnswer), 0);
        if (n > 0) {
            answer.truncate(n);
            aAnswer = answer;
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return false;
    }
}

} // namespace vellumite
