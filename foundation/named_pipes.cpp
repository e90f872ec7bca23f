/*
 * Runs asynchronous reads and writes on one end of a pipe, over a socket descriptor. ReadNP or
 * WriteNP takes a direction's status from idle or ready to busy, and the matching Update call
 * collects the result and makes it ready again; a failure leaves it in ssError. The caller starts
 * an operation, waits for its completion event and calls Update before starting the next in that
 * direction. Both directions share the descriptor, the error text and the thread that first used
 * them.
 */
#include "foundation/named_pipes.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/threads.h"

namespace vellumite {

namespace {
// Allocates, retrying up to ten more times with a 100 ms pause.
void* AllocateWithRetry(void* old, size_t size) {
    for (int attempt = 0; attempt <= 10; ++attempt) {
        // Zero bytes become one, as malloc(0) may answer null, which would pass for a lack of
        // memory. A failed realloc leaves the old block intact, so the next attempt can use it
        // again.
        void* p = old ? std::realloc(old, size ? size : 1) : std::malloc(size ? size : 1);
        if (p) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw EOutOfMemory(QStringLiteral("Out of memory"));
}
} // namespace

// ---- TNamedPipeRWStatus ----------------------------------------------------------

TNamedPipeRWStatus::TNamedPipeRWStatus() {
    fOpCompleted = std::make_unique<TFdEvent>(ClassName() + QStringLiteral(".fOpCompleted@") +
                                              QString::number(reinterpret_cast<quintptr>(this)));
}

TNamedPipeRWStatus::~TNamedPipeRWStatus() {
    if (fOwnsBuffer) std::free(fBuffer);
}

void TNamedPipeRWStatus::SetBuffer(void* aBuffer, uint32_t aBufferSize, bool aOwnsBuffer) {
    if (!aBuffer) throw Exception(SafeFormat("Buffer (SetBuffer) is nil while expecting %d bytes!", {aBufferSize}));
    // The same pointer set again is kept, since freeing it would leave fBuffer dangling.
    if (fOwnsBuffer && fBuffer != aBuffer) std::free(fBuffer);
    fBuffer = aBuffer;
    fBufferSize = aBufferSize;
    fOwnsBuffer = aOwnsBuffer;
}

// aBufferSize comes in as the expected size, used only in the error text, and goes out as the
// buffer's size. After a read that is the requested size; BytesTransferred tells how much is
// filled. Take ownership only after UpdateReadResult, because a pending read still receives into
// this buffer.
void TNamedPipeRWStatus::GetBuffer(void*& aBuffer, uint32_t& aBufferSize, bool aTakeOwnership) {
    if (!fBuffer) throw Exception(SafeFormat("Buffer (GetBuffer) is nil while expecting %d bytes!", {aBufferSize}));
    aBuffer = fBuffer;
    aBufferSize = fBufferSize;
    if (aTakeOwnership) {
        fBuffer = nullptr;
        fBufferSize = 0;
        fOwnsBuffer = false;
    }
}

// ---- TNamedPipeSocket ------------------------------------------------------------

TNamedPipeSocket::TNamedPipeSocket()
    : fReadStatus(std::make_unique<TNamedPipeRWStatus>()), fWriteStatus(std::make_unique<TNamedPipeRWStatus>()) {}

TNamedPipeSocket::~TNamedPipeSocket() {
    if (Connected()) {
        LogError(QStringLiteral("Socket has not been disconnected yet!"));
        Disconnect();
    }
}

// The first read or write binds the socket to its thread; later ones from another thread raise. A
// status in ssBusy or ssError is refused too.
void TNamedPipeSocket::CheckUse(TNamedPipeRWStatus& aStatus, const char* aBusyText) {
    if (!Connected()) RaiseErrorAs(QStringLiteral("Not connected"), TExceptionClass::Of<ENamedPipeNotConnected>());
    if (aStatus.fStatus != ssIdle && aStatus.fStatus != ssReady) RaiseError(QString::fromLatin1(aBusyText));
    const uint32_t me = GetCurrentThreadId();
    if (fActiveThreadId != 0)
        CheckCondition(fActiveThreadId == me,
                       QStringLiteral("Read and write operations can only be done from the same thread context"));
    else
        fActiveThreadId = me;
}

// Text, code and status are set before the event and the handler, so whoever is woken sees the
// final state. fOnError runs inside the failing call, before it returns.
void TNamedPipeSocket::Fail(TNamedPipeRWStatus& aStatus, int aError) {
    fSocketError = SysErrorMessage(aError);
    aStatus.fErrorCode = uint32_t(aError);
    aStatus.fErrorMsg = fSocketError;
    aStatus.fStatus = ssError;
    aStatus.fOpCompleted->Disarm();
    aStatus.fOpCompleted->SetEvent();
    if (fOnError) fOnError(this);
}

// Tries to receive at once and arms the event only if nothing is waiting. With 100 bytes waiting
// and aSize 4096, fReadDone becomes 100 and the event is set; UpdateReadResult then reports 100
// transferred.
void TNamedPipeSocket::ReadNP(uint32_t aSize) {
    CheckUse(*fReadStatus, "Read: Socket is not idle or ready");
    TNamedPipeRWStatus& status = *fReadStatus;
    status.fStatus = ssBusy;
    status.fBytesRequested = aSize;
    status.fBytesTransferred = 0;
    status.SetBuffer(AllocateWithRetry(nullptr, aSize), aSize, true);
    status.fOpCompleted->ResetEvent();
    fReadDone = -1;
    fReadPending = false;
    const ssize_t n = ::recv(fHandle, status.fBuffer, aSize, MSG_DONTWAIT);
    if (n > 0) {
        fReadDone = n;
        status.fOpCompleted->SetEvent();
    } else if (n == 0) {
        Fail(status, EPIPE);  // the other end was closed
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Pending: the completion event fires when data arrives.
        fReadPending = true;
        status.fOpCompleted->Arm(fHandle);
    } else {
        Fail(status, errno);
    }
}

void TNamedPipeSocket::UpdateReadResult() {
    TNamedPipeRWStatus& status = *fReadStatus;
    if (status.fStatus == ssError) {
        status.fResult = false;
        return;
    }
    if (status.fStatus != ssBusy) RaiseError("UpdateReadResult: Socket is not in busy state!");
    status.fOpCompleted->Disarm();
    // For a pending read the bytes are taken only here. Called before the event, this recv finds
    // nothing and the read fails with EAGAIN.
    if (fReadPending) {
        fReadPending = false;
        const ssize_t n = ::recv(fHandle, status.fBuffer, status.fBytesRequested, MSG_DONTWAIT);
        if (n > 0) {
            fReadDone = n;
        } else {
            const int error = n == 0 ? EPIPE : errno;
            Fail(status, error);
            // Fail has signalled the event, but this caller already gets the failure as the
            // result, so no later wait should wake for it.
            status.fOpCompleted->ResetEvent();
            status.fResult = false;
            return;
        }
    }
    status.fResult = fReadDone >= 0;
    status.fBytesTransferred = fReadDone >= 0 ? uint32_t(fReadDone) : 0;
    status.fStatus = ssReady;
}

void TNamedPipeSocket::WriteNP(const void* aBuffer, uint32_t aSize) {
    CheckUse(*fWriteStatus, "Write: Socket is not idle or ready");
    TNamedPipeRWStatus& status = *fWriteStatus;
    status.fStatus = ssBusy;
    status.fBytesRequested = aSize;
    status.SetBuffer(const_cast<void*>(aBuffer), aSize, false);
    status.fOpCompleted->ResetEvent();
    fWriteDone = -1;
    // Written at once (blocking until the pipe takes it); the completion is signalled.
    uint32_t written = 0;
    while (written < aSize) {
        // A send may take only part: of 10000 bytes with 4096 taken, the next starts at offset
        // 4096 and asks for 5904. MSG_NOSIGNAL turns a closed other end into an EPIPE error
        // instead of a SIGPIPE that could end the process.
        const ssize_t n = ::send(fHandle, static_cast<const char*>(aBuffer) + written, aSize - written, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR)) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (n < 0) {
            const int error = errno;
            LogFatal(QStringLiteral("Synchronous WRITE event failed with error %d %s"), {error, SysErrorMessage(error)});
            Fail(status, error);
            return;
        }
        written += uint32_t(n);
    }
    fWriteDone = written;
    status.fOpCompleted->SetEvent();
}

void TNamedPipeSocket::UpdateWriteResult() {
    TNamedPipeRWStatus& status = *fWriteStatus;
    if (status.fStatus == ssError) {
        status.fResult = false;
        return;
    }
    if (status.fStatus != ssBusy) RaiseError("UpdateWriteResult: Socket is not in busy state!");
    status.fResult = fWriteDone >= 0;
    status.fBytesTransferred = fWriteDone >= 0 ? uint32_t(fWriteDone) : 0;
    status.fStatus = ssReady;
}

void TNamedPipeSocket::Disconnect() {
    CheckCondition(Connected(), QStringLiteral("Socket is already disconnected"));
    if (fActiveThreadId != 0)
        CheckCondition(fActiveThreadId == GetCurrentThreadId(),
                       QStringLiteral("Only the calling thread (R/W) can disconnect, see MSDN: CancelIO"));
    // Disarmed before closing, so the event does not keep watching a descriptor number the system
    // may reuse.
    fReadStatus->fOpCompleted->Disarm();
    CloseFd(fHandle);
    fReadPending = false;
}

// ---- TNamedPipeClientSocket --------------------------------------------------------

TNamedPipeClientSocket::TNamedPipeClientSocket() : fConfig(std::make_unique<TNamedPipeConfig>()) {}

bool TNamedPipeClientSocket::Connect(const QString& aName) {
    if (Connected()) RaiseError(".Connect: Already connected");
    if (aName.isEmpty() || aName.contains(QLatin1Char('\\')))
        RaiseError(QStringLiteral(".Connect: Invalid pipe name \"") + aName + QLatin1Char('"'));
    fPipeName = QStringLiteral("\\\\.\\pipe\\") + aName;
    const uint32_t access = fConfig->Access();
    if (access < 1 || access > 3) return false;
    fHandle = NamedPipes::OpenClient(aName);
    if (fHandle < 0) return false;
    // Only the access of the configuration limits the end: a read-only or write-only
    // end shuts the other direction.
    if (access == 1) ::shutdown(fHandle, SHUT_WR);
    if (access == 2) ::shutdown(fHandle, SHUT_RD);
    // A byte stream has no message read mode to switch to; message boundaries are
    // not kept by these pipes.
    return true;
}

} // namespace vellumite
