#pragma once
// One end of a named byte pipe as an object with asynchronous reads and writes,
// each direction with its own completion event and status, so that a thread can
// wait for pipe data together with other events. Pipes are the process-local
// duplex pipes of platform/pipes.h; the console-program runner reads its child's
// output through a TNamedPipeClientSocket.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/exceptions.h"
#include "platform/pipes.h"

namespace vellumite {

enum class TPipeMode : int32_t { pmMessage = 0, pmByte = 1 };
enum class TPipeBlockingMode : int32_t { pbmBlocking = 0, pbmNonBlocking = 1 };
enum class TPipeOpMode : int32_t { pomAsynchronous = 0, pomSynchronous = 1 };
enum class TNamedPipeSocketStatus : int32_t { ssIdle = 0, ssReady = 1, ssBusy = 2, ssError = 3 };
using enum TPipeMode;
using enum TPipeBlockingMode;
using enum TPipeOpMode;
using enum TNamedPipeSocketStatus;

class TNamedPipeConfig {
public:
    virtual ~TNamedPipeConfig() = default;
    void Assign(const TNamedPipeConfig& aSource) { *this = aSource; }

    uint32_t Access() const { return fAccess; }  // 1 read, 2 write, 3 both
    void SetAccess(uint32_t v) { fAccess = v; }
    TPipeBlockingMode BlockMode() const { return fBlockMode; }
    void SetBlockMode(TPipeBlockingMode v) { fBlockMode = v; }
    uint32_t DefaultWait() const { return fDefaultWait; }
    void SetDefaultWait(uint32_t v) { fDefaultWait = v; }
    TPipeOpMode OpMode() const { return fOpMode; }
    void SetOpMode(TPipeOpMode v) { fOpMode = v; }
    TPipeMode ReadMode() const { return fReadMode; }
    void SetReadMode(TPipeMode v) { fReadMode = v; }
    uint32_t ReadSize() const { return fReadSize; }
    void SetReadSize(uint32_t v) { fReadSize = v; }
    TPipeMode WriteMode() const { return fWriteMode; }
    void SetWriteMode(TPipeMode v) { fWriteMode = v; }
    uint32_t WriteSize() const { return fWriteSize; }
    void SetWriteSize(uint32_t v) { fWriteSize = v; }

private:
    uint32_t fAccess = 3;
    TPipeBlockingMode fBlockMode = pbmBlocking;
    uint32_t fDefaultWait = 0;
    TPipeOpMode fOpMode = pomAsynchronous;
    TPipeMode fReadMode = pmMessage;
    uint32_t fReadSize = 0;
    TPipeMode fWriteMode = pmMessage;
    uint32_t fWriteSize = 0;
};

// The state of one direction.
class TNamedPipeRWStatus : public TObjectEx {
public:
    TNamedPipeRWStatus();
    ~TNamedPipeRWStatus() override;

    // Uses `aBuffer` (malloc'ed when owned); raises "Buffer (SetBuffer) is nil while
    // expecting %d bytes!" without one.
    void SetBuffer(void* aBuffer, uint32_t aBufferSize, bool aOwnsBuffer);
    // Hands the buffer out; with ownership the status forgets it. Raises
    // "Buffer (GetBuffer) is nil while expecting %d bytes!" without one.
    void GetBuffer(void*& aBuffer, uint32_t& aBufferSize, bool aTakeOwnership);

    bool AsyncRequest() const { return fAsyncRequest; }
    void SetAsyncRequest(bool v) { fAsyncRequest = v; }
    uint32_t BytesRequested() const { return fBytesRequested; }
    void SetBytesRequested(uint32_t v) { fBytesRequested = v; }
    uint32_t BytesTransferred() const { return fBytesTransferred; }
    void SetBytesTransferred(uint32_t v) { fBytesTransferred = v; }
    bool Result() const { return fResult; }
    void SetResult(bool v) { fResult = v; }
    TNamedPipeSocketStatus Status() const { return fStatus; }
    void SetStatus(TNamedPipeSocketStatus v) { fStatus = v; }
    uint32_t ErrorCode() const { return fErrorCode; }
    const QString& ErrorMsg() const { return fErrorMsg; }
    TFdEvent& OpCompleted() { return *fOpCompleted; }

private:
    friend class TNamedPipeSocket;
    bool fAsyncRequest = false;
    void* fBuffer = nullptr;
    uint32_t fBufferSize = 0;
    bool fOwnsBuffer = false;
    uint32_t fBytesRequested = 0;
    uint32_t fBytesTransferred = 0;
    uint32_t fErrorCode = 0;
    QString fErrorMsg;
    std::unique_ptr<TFdEvent> fOpCompleted;
    bool fResult = false;
    TNamedPipeSocketStatus fStatus = ssIdle;
};

class TNamedPipeSocket;
using TNamedPipeSocketEvent = std::function<void(TNamedPipeSocket* aSocket)>;

class TNamedPipeSocket : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(ENamedPipeSocketException)
    VELLUMITE_LOG_TAG("PipeSocket")

    TNamedPipeSocket();
    ~TNamedPipeSocket() override;

    bool Connected() const { return fHandle >= 0; }
    void Disconnect();
    // Starts an asynchronous read of up to `aSize` bytes; the read status's
    // OpCompleted event tells when UpdateReadResult can fetch it.
    void ReadNP(uint32_t aSize);
    // Starts an asynchronous write of the caller's buffer (not copied).
    void WriteNP(const void* aBuffer, uint32_t aSize);
    void UpdateReadResult();
    void UpdateWriteResult();

    TNamedPipeRWStatus& ReadStatus() { return *fReadStatus; }
    TNamedPipeRWStatus& WriteStatus() { return *fWriteStatus; }
    const QString& SocketError() const { return fSocketError; }
    const TNamedPipeSocketEvent& OnError() const { return fOnError; }
    void SetOnError(TNamedPipeSocketEvent v) { fOnError = std::move(v); }

protected:
    void CheckUse(TNamedPipeRWStatus& aStatus, const char* aBusyText);
    // Ends an operation in ssError with the system's text and wakes waiters.
    void Fail(TNamedPipeRWStatus& aStatus, int aError);

    int fHandle = -1;
    std::unique_ptr<TNamedPipeRWStatus> fReadStatus;
    std::unique_ptr<TNamedPipeRWStatus> fWriteStatus;
    TNamedPipeSocketEvent fOnError;
    QString fSocketError;
    uint32_t fActiveThreadId = 0;

private:
    // A read that found no data yet; it completes in UpdateReadResult.
    bool fReadPending = false;
    int64_t fReadDone = -1;  // bytes a completed read took
    int64_t fWriteDone = -1;
};

class TNamedPipeClientSocket : public TNamedPipeSocket {
public:
    TNamedPipeClientSocket();
    // Connects to the pipe `aName`; false when no such pipe waits for a client.
    bool Connect(const QString& aName);
    TNamedPipeConfig& Config() { return *fConfig; }
    const QString& PipeName() const { return fPipeName; }

private:
    QString fPipeName;
    std::unique_ptr<TNamedPipeConfig> fConfig;
};

} // namespace vellumite
