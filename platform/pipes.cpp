/*
 * Builds waits and in-process pipes on file descriptors. An event is an eventfd counter, so
 * WaitForMultiple can poll it together with pipe ends and armed descriptors. The named pipes are
 * socket pairs: CreateServer hands out one end and leaves the other in a table guarded by one
 * mutex, until OpenClient takes it or Remove closes it.
 */
#include "platform/pipes.h"

#include <QHash>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/datetime.h"

namespace vellumite {

QString SysErrorMessage(int aError) {
    char buffer[256];
    // This strerror_r may return a fixed text and leave the buffer untouched, so its result is
    // what counts.
    const char* text = strerror_r(aError, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

TFdEvent::TFdEvent(QString aName) : fFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), fName(std::move(aName)) {}

TFdEvent::~TFdEvent() {
    if (fFd >= 0) ::close(fFd);
}

void TFdEvent::SetEvent() {
    const uint64_t one = 1;
    // The counter adds up sets and one read empties it, so several sets before a wait are reported
    // once.
    if (fFd >= 0) [[maybe_unused]] auto n = ::write(fFd, &one, sizeof one);
}

void TFdEvent::ResetEvent() {
    uint64_t value = 0;
    if (fFd >= 0) [[maybe_unused]] auto n = ::read(fFd, &value, sizeof value);
}

bool TFdEvent::WaitFor(uint32_t aTimeoutMs) { return WaitForMultiple({{this, -1}}, aTimeoutMs) == 0; }

int WaitForMultiple(const std::vector<TWaitObject>& aObjects, uint32_t aTimeoutMs) {
    const uint64_t start = TickCount64();
    for (;;) {
        // Per object: the event's descriptor and, when armed, the armed descriptor.
        std::vector<pollfd> fds;
        // One object can give two descriptors, so owner[k] tells which object fds[k] came from.
        std::vector<int> owner;
        for (size_t i = 0; i < aObjects.size(); ++i) {
            const TWaitObject& o = aObjects[i];
            if (o.Event) {
                fds.push_back({o.Event->Fd(), POLLIN, 0});
                owner.push_back(int(i));
                if (o.Event->ArmedFd() >= 0) {
                    fds.push_back({o.Event->ArmedFd(), POLLIN, 0});
                    owner.push_back(int(i));
                }
            } else if (o.Fd >= 0) {
                fds.push_back({o.Fd, POLLIN, 0});
                owner.push_back(int(i));
            }
        }
        int timeout = -1;
        if (aTimeoutMs != 0xFFFFFFFFu) {
            // The time left is worked out afresh on each pass, so an interrupted poll does not
            // restart the timeout: after 30 of 100 ms, 70 remain.
            const uint64_t elapsed = TickCount64() - start;
            timeout = elapsed >= aTimeoutMs ? 0 : int(aTimeoutMs - elapsed);
        }
        const int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (n == 0) return kWaitTimeout;
        int best = -1;
        for (size_t k = 0; k < fds.size(); ++k)
            if (fds[k].revents != 0 && (best < 0 || owner[k] < best)) best = owner[k];
        if (best < 0) continue;
        const TWaitObject& o = aObjects[size_t(best)];
        if (o.Event) {
            // Only the one woken waiter sees an auto-reset event.
            uint64_t value = 0;
            const bool fromEvent = ::read(o.Event->Fd(), &value, sizeof value) == sizeof value;
            // An armed event is reported even when its counter was zero, since the armed
            // descriptor may have ended the wait; that descriptor's data stays unread.
            if (!fromEvent && o.Event->ArmedFd() < 0) continue;  // another waiter took it
        }
        return best;
    }
}

namespace NamedPipes {
namespace {
std::mutex gLock;
QHash<QString, int>& Waiting() {
    static QHash<QString, int> waiting;
    return waiting;
}
} // namespace

int CreateServer(const QString& aName, int& aError) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        aError = errno;
        return -1;
    }
    std::lock_guard<std::mutex> guard(gLock);
    if (Waiting().contains(aName)) {
        ::close(ends[0]);
        ::close(ends[1]);
        aError = EEXIST;
        return -1;
    }
    Waiting().insert(aName, ends[1]);
    return ends[0];
}

int OpenClient(const QString& aName) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Waiting().find(aName);
    if (it == Waiting().end()) return -1;
    const int fd = it.value();
    // Taking the entry out passes the descriptor to the caller and frees the name for a new
    // server.
    Waiting().erase(it);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}
void Remove(const QString& aName) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Waiting().find(aName);
    if (it == Waiting().end()) return;
    ::close(it.value());
    Waiting().erase(it);
}
} // namespace NamedPipes

// Either end of a socket pair can read and write; on failure both arguments keep their values.
bool CreateAnonymousPipe(int& aReadEnd, int& aWriteEnd) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    aReadEnd = ends[0];
    aWriteEnd = ends[1];
    return true;
}

void CloseFd(int& aFd) {
    if (aFd >= 0) ::close(aFd);
    // With -1 stored, a second call does nothing and cannot close a number since reused.
    aFd = -1;
}

} // namespace vellumite
