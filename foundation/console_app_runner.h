#pragma once
// TThreadedConsoleAppRunner: runs an external console program as a child process on
// a worker thread, collects what it writes to its standard output and error through
// a named pipe, can feed its standard input, and reports the exit code and an error
// text when the program ends. The program gets its arguments as a list (no shell)
// and inherits no handle but its three pipes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/named_pipes.h"
#include "foundation/thread_ex.h"
#include "platform/childprocess.h"
#include "platform/pipes.h"

namespace vellumite {

enum class TConsoleAppState : int32_t { casNotRunning = 0, casFailed = 1, casRunning = 2, casEnded = 3 };
using enum TConsoleAppState;

// The child process as an object that can be waited for together with events.
class TExtProcess {
public:
    explicit TExtProcess(TChildProcess* aProcess) : fProcess(aProcess) {}
    int WaitFd() const { return fProcess->WaitFd(); }

private:
    TChildProcess* fProcess;
};

class TThreadedConsoleAppRunner : public TThreadEx {
public:
    static constexpr uint32_t kNoExitCode = 4294967295u;
    static constexpr uint32_t kTerminatedExitCode = 4294967294u;

    TThreadedConsoleAppRunner();
    ~TThreadedConsoleAppRunner() override;

    const QString& FileName() const { return fFileName; }
    void SetFileName(const QString& v) { fFileName = v; }
    bool LineBreaks() const { return fLineBreaks; }
    void SetLineBreaks(bool v) { fLineBreaks = v; }
    const QStringList& Parameters() const { return fParameters; }
    void SetParameters(const QStringList& v) { fParameters = v; }
    QStringList& ParametersRef() { return fParameters; }
    TConsoleAppState AppState() const { return fAppState.load(); }
    QString LastError() const;
    uint32_t ExitCode() const { return fExitCode.load(); }
    const QString& PipeName() const { return fPipeName; }

    // Writes the bytes to the child's standard input, synchronously.
    void Write(const QByteArray& aText);

protected:
    void SignalTerminate() override;
    void Execute() override;

    // A chunk of output (empty here).
    virtual void DoOutput(const QByteArray& aText) {}
    virtual void SetLastError(const QString& aText);
    virtual void SetLastErrorFmt(const QString& aFormat, std::initializer_list<TVarRec> aArgs);
    // Called once when the run is over (empty here).
    virtual void AppTerminated(uint32_t aExitCode, const QString& aError) {}

private:
    void PreparePipes();
    void Run();
    void CleanUp();

    std::atomic<uint32_t> fExitCode{kNoExitCode};
    QString fFileName;
    bool fLineBreaks = false;
    QStringList fParameters;
    std::unique_ptr<TChildProcess> fProcessInfo;
    int fReadPipeRx = -1, fReadPipeTx = -1;
    std::atomic<TConsoleAppState> fAppState{casNotRunning};
    std::unique_ptr<TFdEvent> fTermEvent;
    std::vector<TWaitObject> fEventList;
    std::mutex fWriteBuffLock;
    QString fPipeName;
    std::unique_ptr<TNamedPipeClientSocket> fWritePipe;
    int fWritePipeTx = -1;
    mutable std::mutex fLastErrorLock;
    QString fLastError;
    QString fMessage;
    std::unique_ptr<TExtProcess> fExtProcess;
    // Guards the child while another thread may kill it.
    std::mutex fProcessLock;
    std::atomic<bool> fCancelled{false};
    std::atomic<int> fInputFd{-1};
};

} // namespace vellumite
