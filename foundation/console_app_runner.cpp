/*
 * Runs one child program from a worker thread and follows it until it ends or is cancelled.
 * Execute calls Run, which creates the pipes, starts the child, then waits on three things at
 * once: the end of the child, a request to stop, and a finished read of its output. CleanUp
 * follows on success and on failure. Write and SignalTerminate may come from other threads, so the
 * input descriptor and the child object are each released under a lock.
 */
#include "foundation/console_app_runner.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/socket.h>

#include "foundation/random_utils.h"
#include "platform/codepages.h"

namespace vellumite {

namespace {
constexpr uint32_t kReadSize = 2048;
// Counted in characters of decoded output. Text kept for an error message is thrown away once it
// grows beyond this.
constexpr qsizetype kMaxMessage = 1024;
constexpr int kTerminateWaitMs = 5000;

QString NewPipeName() {
    TGUID guid;
    CreateRandomGUID(guid);
    return guid.ToString();
}
} // namespace

TThreadedConsoleAppRunner::TThreadedConsoleAppRunner()
    : TThreadEx(QStringLiteral("TThreadedConsoleAppRunner"), true, false),
      fPipeName(NewPipeName()),
      fWritePipe(std::make_unique<TNamedPipeClientSocket>()) {
    // The object's address in the name keeps the events of several live runners apart.
    fTermEvent = std::make_unique<TFdEvent>(QStringLiteral("TThreadedConsoleAppRunner.fTermEvent@") +
                                            QString::number(reinterpret_cast<quintptr>(this)));
}

TThreadedConsoleAppRunner::~TThreadedConsoleAppRunner() {
    // The thread uses the members of this object, so it must have ended before they are destroyed.
    Terminate();
    WaitFor();
}

QString TThreadedConsoleAppRunner::LastError() const {
    std::lock_guard<std::mutex> guard(fLastErrorLock);
    return fLastError;
}

void TThreadedConsoleAppRunner::SetLastError(const QString& aText) {
    std::lock_guard<std::mutex> guard(fLastErrorLock);
    fLastError = aText;
}

void TThreadedConsoleAppRunner::SetLastErrorFmt(const QString& aFormat, std::initializer_list<TVarRec> aArgs) {
    SetLastError(SafeFormat(aFormat, aArgs));
}

// Does nothing before the pipes exist or after CleanUp. The lock is held for the whole text, so
// two writers do not mix and the descriptor is not closed halfway. A send may take part of the
// bytes, hence the loop; MSG_NOSIGNAL turns a closed reader into an error return instead of a
// SIGPIPE, and the rest of the text is then dropped.
void TThreadedConsoleAppRunner::Write(const QByteArray& aText) {
    std::lock_guard<std::mutex> guard(fWriteBuffLock);
    const int fd = fInputFd.load();
    if (fd < 0) return;
    qsizetype written = 0;
    while (written < aText.size()) {
        const ssize_t n = ::send(fd, aText.constData() + written, size_t(aText.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += n;
    }
}

// The event wakes the wait in Run. The lock keeps CleanUp from freeing the child between the test
// and Kill, and fCancelled is set first so that Run, on seeing the child end, reports a
// cancellation.
void TThreadedConsoleAppRunner::SignalTerminate() {
    fTermEvent->SetEvent();
    std::lock_guard<std::mutex> guard(fProcessLock);
    if (AppState() == casRunning && fProcessInfo) {
        fCancelled = true;
        fProcessInfo->Kill();
    }
}

void TThreadedConsoleAppRunner::PreparePipes() {
    int error = 0;
    fWritePipeTx = NamedPipes::CreateServer(fPipeName, error);
    if (fWritePipeTx < 0) RaiseError("(%d) %s", {error, SysErrorMessage(error)});
    fWritePipe->Config().SetAccess(3);
    fWritePipe->Config().SetReadMode(pmByte);
    fWritePipe->Config().SetBlockMode(pbmNonBlocking);
    fWritePipe->Connect(fPipeName);
    if (!CreateAnonymousPipe(fReadPipeRx, fReadPipeTx)) RaiseError("(%d) %s", {errno, SysErrorMessage(errno)});
    // The child only reads its input; the runner only writes it.
    ::shutdown(fReadPipeRx, SHUT_WR);
    ::shutdown(fReadPipeTx, SHUT_RD);
    // Set last, because this is what opens Write: from here on text can be sent, even before the
    // child is running.
    fInputFd = fReadPipeTx;
}

void TThreadedConsoleAppRunner::Execute() {
    try {
        Run();
    } catch (...) {
        CleanUp();
        throw;
    }
    CleanUp();
}

void TThreadedConsoleAppRunner::Run() {
    PreparePipes();
    // Stands until the child has started, so each early way out leaves the state at casFailed.
    fAppState = casFailed;

    const QFileInfo program(fFileName);
    const QString bareName = program.fileName();
    bool started = false;
    if (fFileName.isEmpty() || !program.exists() || !QFileInfo(program.absolutePath()).isDir()) {
        SetLastErrorFmt("%s not found", {bareName});
    } else if (!program.isFile() || !program.isExecutable()) {
        SetLastErrorFmt("(%d) %s", {EACCES, SysErrorMessage(EACCES)});
    } else {
        auto process = std::make_unique<TChildProcess>();
        int error = 0;
        QString errorText;
        // The child gets the program's folder as its working directory, and the same pipe end
        // serves for both its output and its error text.
        if (process->Start(program.absoluteFilePath(), fParameters, program.absolutePath(), fReadPipeRx, fWritePipeTx,
                           fWritePipeTx, error, errorText)) {
            // The child and the running state are published together, so SignalTerminate sees both
            // or neither.
            std::lock_guard<std::mutex> guard(fProcessLock);
            fProcessInfo = std::move(process);
            fAppState = casRunning;
            started = true;
        } else if (error == ENOENT || error == ENOTDIR) {
            SetLastErrorFmt("%s not found", {bareName});
        } else if (error == ENOEXEC) {
            // Not a program this system can run: the system's text names the file.
            SetLastErrorFmt("%s: %s", {bareName, errorText});
        } else {
            SetLastErrorFmt("(%d) %s", {error, errorText});
        }
    }
    if (!started) {
        Terminate();
        AppTerminated(kNoExitCode, LastError());
        return;
    }

    fExtProcess = std::make_unique<TExtProcess>(fProcessInfo.get());
    TFdEvent& readCompleted = fWritePipe->ReadStatus().OpCompleted();
    // The order matters: the tests on the index below take 0 as the end of the child, 1 as the
    // request to stop and 2 as a completed read.
    fEventList = {{nullptr, fExtProcess->WaitFd()}, {fTermEvent.get(), -1}, {&readCompleted, -1}};
    // One read has to be under way before the wait, otherwise the third event would have nothing
    // to report.
    fWritePipe->ReadNP(kReadSize);

    auto takeOutput = [this] {
        void* buffer = nullptr;
        uint32_t size = 0;
        fWritePipe->ReadStatus().GetBuffer(buffer, size, false);
        const QByteArray text(static_cast<const char*>(buffer), qsizetype(fWritePipe->ReadStatus().BytesTransferred()));
        // DoOutput gets the raw bytes, while fMessage gathers decoded text. After chunks of 600,
        // 600 and 100 characters only the last 100 remain, since 1200 exceeds the limit and clears
        // the text.
        fMessage += AnsiToUnicode(text);
        if (fMessage.size() > kMaxMessage) fMessage.clear();
        DoOutput(text);
    };

    bool processEnded = false;
    for (;;) {
        if (Terminated()) {
            // Asked to stop while the child was being started.
            fCancelled = true;
            fProcessInfo->Kill();
            break;
        }
        // Without a process descriptor the end is noticed by polling.
        const uint32_t timeout = fExtProcess->WaitFd() >= 0 ? 0xFFFFFFFFu : 50u;
        const int index = WaitForMultiple(fEventList, timeout);
        if (index == kWaitFailed) break;
        if (index == 0 || (index == kWaitTimeout && fProcessInfo->WaitForEnd(0))) {
            processEnded = true;
            break;
        }
        if (index == kWaitTimeout) continue;
        if (index == 1) {
            fCancelled = true;
            fProcessInfo->Kill();
            // Leaving here keeps processEnded false, so output still in the pipe is not collected
            // after a cancellation.
            if (fProcessInfo->WaitForEnd(kTerminateWaitMs)) break;
            RaiseError("Failed to terminate process (timeout)");
        }
        fWritePipe->UpdateReadResult();
        if (!fWritePipe->ReadStatus().Result()) continue;  // the read failed: wait for the end
        takeOutput();
        fWritePipe->ReadNP(kReadSize);
    }

    // What the program wrote just before it ended is still in the pipe.
    if (processEnded && fWritePipe->ReadStatus().Status() == ssBusy) {
        // This side holds its own copy of the writing end until CleanUp, so the loop cannot count
        // on an end of file. The bound of 4096 reads of 2048 bytes, 8 MiB, stops it even if
        // another process keeps writing.
        for (int guard = 0; guard < 4096; ++guard) {
            fWritePipe->UpdateReadResult();
            if (!fWritePipe->ReadStatus().Result() || fWritePipe->ReadStatus().BytesTransferred() == 0) break;
            takeOutput();
            fWritePipe->ReadNP(kReadSize);
            if (fWritePipe->ReadStatus().Status() == ssBusy && fWritePipe->ReadStatus().OpCompleted().ArmedFd() >= 0)
                break;  // nothing more is waiting
        }
    }

    fProcessInfo->WaitForEnd(kTerminateWaitMs);
    uint32_t code = 0;
    if (fCancelled) {
        // A cancelled program did not succeed, whatever its exit code says.
        fExitCode = kTerminatedExitCode;
        SetLastError(QStringLiteral("Cancelled"));
    } else if (fProcessInfo->ExitCode(code)) {
        fExitCode = code;
        // An error text that was set earlier wins; after that comes the program's own output, and
        // the general text last.
        if (code != 0 && LastError().isEmpty()) {
            if (!fMessage.isEmpty())
                SetLastError(fMessage);
            else
                SetLastErrorFmt("ttfautohint.exe terminated with errorcode %d", {int32_t(code)});
        }
    } else {
        SetLastErrorFmt("(%d) %s", {ETIMEDOUT, SysErrorMessage(ETIMEDOUT)});
    }
    AppTerminated(fExitCode, LastError());
}

// Also runs when PreparePipes stopped partway, so a pipe may not be connected or a descriptor may
// still be -1.
void TThreadedConsoleAppRunner::CleanUp() {
    Terminate();
    if (fWritePipe->Connected()) fWritePipe->Disconnect();
    // A Write blocked on a child that no longer reads gives up (EPIPE) here, so it
    // releases the lock the descriptors are closed under.
    if (fReadPipeTx >= 0) ::shutdown(fReadPipeTx, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> guard(fWriteBuffLock);
        fInputFd = -1;
        CloseFd(fReadPipeRx);
        CloseFd(fReadPipeTx);
    }
    CloseFd(fWritePipeTx);
    NamedPipes::Remove(fPipeName);
    // fExtProcess holds a plain pointer to the child object, so it goes before the object itself.
    fExtProcess.reset();
    std::lock_guard<std::mutex> guard(fProcessLock);
    fProcessInfo.reset();
}

} // namespace vellumite
