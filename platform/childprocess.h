#pragma once
// A child process started through QProcess with an argument list (never a shell):
// its standard input, output and error are descriptors the caller gives, and it
// inherits no other descriptor. The process descriptor becomes readable when the
// child ends, so it can be waited for together with events.

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace vellumite {

class TChildProcess {
public:
    TChildProcess();
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts `aProgram` in `aWorkDir`. False with `aError` (the system error number,
    // or 0 when none is known) and `aErrorText` (the system's text) when it could not
    // be started.
    bool Start(const QString& aProgram, const QStringList& aArguments, const QString& aWorkDir, int aStdIn,
               int aStdOut, int aStdErr, int& aError, QString& aErrorText);
    // The descriptor that becomes readable when the child ends (-1 when unknown).
    int WaitFd() const { return fPidFd; }
    // Kills the child (safe from any thread while the child has not been reaped).
    void Kill();
    // Waits up to aTimeoutMs for the end; true when it ended.
    bool WaitForEnd(int aTimeoutMs);
    // After the end: the exit code, or 128 + the signal that ended the child; false
    // when the code could not be fetched.
    bool ExitCode(uint32_t& aCode) const;

private:
    std::unique_ptr<QProcess> fProcess;
    int fPidFd = -1;
};

} // namespace vellumite
