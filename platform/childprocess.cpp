/*
 * Runs a program through QProcess on descriptors supplied by the caller and tracks it by a process
 * descriptor where the system offers one. Start launches the child and then opens that descriptor,
 * which Kill prefers over the process id. WaitForEnd lets QProcess collect the exit, after which
 * ExitCode can answer. Destroying the object kills a child that is still running.
 */
#include "platform/childprocess.h"

#include <QProcess>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/pipes.h"

namespace vellumite {

namespace {
int PidFdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return int(fd);
#else
    return -1;
#endif
}
} // namespace

TChildProcess::TChildProcess() = default;

TChildProcess::~TChildProcess() {
    if (fProcess && fProcess->state() != QProcess::NotRunning) {
        Kill();
        // Gives QProcess up to five seconds to reap the killed child. The descriptor is closed
        // afterwards because Kill signals through it.
        fProcess->waitForFinished(5000);
    }
    if (fPidFd >= 0) ::close(fPidFd);
}

bool TChildProcess::Start(const QString& aProgram, const QStringList& aArguments, const QString& aWorkDir,
                          int aStdIn, int aStdOut, int aStdErr, int& aError, QString& aErrorText) {
    fProcess = std::make_unique<QProcess>();
    fProcess->setProgram(aProgram);
    fProcess->setArguments(aArguments);
    fProcess->setWorkingDirectory(aWorkDir);
    // The three standard handles are set up below; QProcess makes no pipes.
    fProcess->setInputChannelMode(QProcess::ForwardedInputChannel);
    fProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    fProcess->setChildProcessModifier([aStdIn, aStdOut, aStdErr] {
        // In the child, before the program runs: only async-signal-safe calls.
        ::dup2(aStdIn, 0);
        ::dup2(aStdOut, 1);
        ::dup2(aStdErr, 2);
        // Nothing else is inherited.
        if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
            // Fallback when close_range fails. Descriptors are marked rather than closed because
            // QProcess still needs its own pipe to report a failed exec.
            for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    });
    fProcess->start();
    if (!fProcess->waitForStarted(-1)) {
        // The process class names the failed system call and the system's text
        // ("execvp: Exec format error"); the error number is the one with that text.
        aError = 0;
        aErrorText = fProcess->errorString();
        const qsizetype colon = aErrorText.indexOf(QStringLiteral(": "));
        const QString systemText = colon < 0 ? aErrorText : aErrorText.mid(colon + 2);
        // Looks the number up by its text: "Exec format error" matches error 8 on Linux. Without a
        // match the error stays 0 and the full QProcess text is kept.
        for (int error = 1; error < 256; ++error)
            if (SysErrorMessage(error) == systemText) {
                aError = error;
                aErrorText = systemText;
                break;
            }
        return false;
    }
    fPidFd = PidFdOpen(pid_t(fProcess->processId()));
    return true;
}

void TChildProcess::Kill() {
    if (fPidFd >= 0) {
#ifdef SYS_pidfd_send_signal
        ::syscall(SYS_pidfd_send_signal, fPidFd, SIGKILL, nullptr, 0);
        return;
#endif
    }
    if (fProcess) {
        const qint64 pid = fProcess->processId();
        // QProcess reports id 0 when nothing is running, and kill with 0 would signal the caller's
        // whole process group.
        if (pid > 0) ::kill(pid_t(pid), SIGKILL);
    }
}

bool TChildProcess::WaitForEnd(int aTimeoutMs) {
    // A child that was never started counts as ended.
    if (!fProcess) return true;
    if (fProcess->state() == QProcess::NotRunning) return true;
    return fProcess->waitForFinished(aTimeoutMs);
}

bool TChildProcess::ExitCode(uint32_t& aCode) const {
    if (!fProcess || fProcess->state() != QProcess::NotRunning) return false;
    // For a crash on Unix, exitCode holds the signal number, so SIGKILL (9) gives 137.
    if (fProcess->exitStatus() == QProcess::CrashExit)
        aCode = 128u + uint32_t(fProcess->exitCode());
    else
        aCode = uint32_t(fProcess->exitCode());
    return true;
}

} // namespace vellumite
