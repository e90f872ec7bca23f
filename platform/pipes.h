#pragma once
// Pipes and waits of our own in place of the system's named pipes and kernel
// waits: events that can be waited for together with pipe ends and processes,
// and duplex byte pipes that are found by a name within the process.

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vellumite {

// The system's text for an error number.
QString SysErrorMessage(int aError);

// An auto-reset event over an event file descriptor. An event may be "armed" with
// a file descriptor: while armed, that descriptor becoming readable also counts as
// the event being signalled (an asynchronous read whose data has arrived).
class TFdEvent {
public:
    explicit TFdEvent(QString aName = QString());
    ~TFdEvent();
    TFdEvent(const TFdEvent&) = delete;
    TFdEvent& operator=(const TFdEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Waits up to aTimeoutMs (0xFFFFFFFF: no limit); true when signalled.
    bool WaitFor(uint32_t aTimeoutMs);
    void Arm(int aFd) { fArmed.store(aFd); }
    void Disarm() { fArmed.store(-1); }
    int ArmedFd() const { return fArmed.load(); }
    int Fd() const { return fFd; }
    const QString& Name() const { return fName; }

private:
    int fFd;
    std::atomic<int> fArmed{-1};
    QString fName;
};

// One object of a multiple wait: an event, or a descriptor that becomes readable
// (a process descriptor becomes readable when the process ends).
struct TWaitObject {
    TFdEvent* Event = nullptr;
    int Fd = -1;
};

constexpr int kWaitTimeout = -1;
constexpr int kWaitFailed = -2;

// Waits until one of the objects is signalled and returns the lowest such index;
// an event reported so is reset. kWaitTimeout or kWaitFailed otherwise.
int WaitForMultiple(const std::vector<TWaitObject>& aObjects, uint32_t aTimeoutMs);

// Duplex byte pipes known by name inside the process: the server end is created
// under a name, a client opens the other end once. Both ends are close-on-exec.
namespace NamedPipes {
// The server end, or -1 (with `aError`) when the pipe cannot be made or the name is
// taken.
int CreateServer(const QString& aName, int& aError);
// The client end (non-blocking), or -1 when no pipe of that name waits for a client.
int OpenClient(const QString& aName);
// Closes the waiting client end of a pipe nobody opened.
void Remove(const QString& aName);
} // namespace NamedPipes

// A duplex byte pipe without a name (both ends close-on-exec).
bool CreateAnonymousPipe(int& aReadEnd, int& aWriteEnd);

// Closes a descriptor and sets it to -1.
void CloseFd(int& aFd);

} // namespace vellumite
