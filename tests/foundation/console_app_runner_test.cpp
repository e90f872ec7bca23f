/*
 * Runs small shell scripts through the console runner and checks what it reports: output, exit
 * code, error text and state. A recording subclass stores each report under a lock and wakes the
 * test, so the tests wait for events and not for fixed times. The later socket tests drive the
 * client end of a named pipe by hand, where every read or write is started, waited for and then
 * settled by an update call. The last test joins both sides: a blocked write must not keep the
 * runner from finishing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <future>
#include <thread>
#include <unistd.h>

#include "foundation/console_app_runner.h"
#include "foundation/named_pipes.h"
#include "sandbox.h"
#include "support/script_file.h"

using namespace vellumite;

namespace {

// How long a test waits for a child at most: a bound against hanging, never a
// claim about speed. Every wait ends as soon as what it waits for happened.
constexpr auto kWaitBound = std::chrono::seconds(60);
constexpr uint32_t kWaitBoundMs = 60000;

// Records what the runner reports and wakes the test at each report.
class TRecordingRunner final : public TThreadedConsoleAppRunner {
public:
    // The thread must be over before this body returns. It calls the overrides below, which use
    // the lock and strings that are destroyed right afterwards.
    ~TRecordingRunner() override {
        Terminate();
        WaitFor();
    }
    QByteArray Output() {
        std::lock_guard<std::mutex> guard(fLock);
        return fOutput;
    }
    int Ends() const { return fEnds.load(); }
    uint32_t EndCode() const { return fEndCode.load(); }
    QString EndText() {
        std::lock_guard<std::mutex> guard(fLock);
        return fEndText;
    }
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(fLock);
        // The condition is tested before sleeping, so an end reported before this call is not
        // missed. False means the time ran out.
        return fChanged.wait_for(lock, kWaitBound, [&] { return fEnds > 0; });
    }
    // Waits until the output holds aText.
    bool WaitForOutput(const QByteArray& aText) {
        std::unique_lock<std::mutex> lock(fLock);
        // Searches all the output so far, so a text that arrives split over two reports is still
        // found.
        return fChanged.wait_for(lock, kWaitBound, [&] { return fOutput.contains(aText); });
    }

protected:
    void DoOutput(const QByteArray& aText) override {
        std::lock_guard<std::mutex> guard(fLock);
        fOutput += aText;
        fChanged.notify_all();
    }
    void AppTerminated(uint32_t aExitCode, const QString& aError) override {
        std::lock_guard<std::mutex> guard(fLock);
        fEndText = aError;
        fEndCode = aExitCode;
        // Counted after the text and code are stored and under the same lock, so a test woken by
        // fEnds > 0 reads a complete report.
        ++fEnds;
        fChanged.notify_all();
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    QByteArray fOutput;
    QString fEndText;
    std::atomic<int> fEnds{0};
    std::atomic<uint32_t> fEndCode{0};
};

// Each test gets its own sandbox folder, so script names can repeat between tests.
class ConsoleRunnerTest : public ::testing::Test {
protected:
    // An executable script in the sandbox.
    QString Script(const QString& name, const QByteArray& body) { return WriteScriptFile(box.Path(name), body); }
    TFolderSandbox box;
};

} // namespace

TEST_F(ConsoleRunnerTest, MissingProgramIsNotFound) {
    TRecordingRunner runner;
    runner.SetFileName(box.Path("tools/ttfautohint"));
    runner.Start();
    ASSERT_TRUE(runner.WaitForEnd());
    // WaitForEnd returns as soon as the report arrives, when the thread may still be running.
    // Waiting for the thread itself comes before its final state is read.
    runner.WaitFor();
    EXPECT_EQ(runner.Ends(), 1);
    // This is -1 as an unsigned 32-bit number, the code reported when the program could not be
    // started.
    EXPECT_EQ(runner.EndCode(), 4294967295u);
    EXPECT_EQ(runner.EndText(), "ttfautohint not found");
    EXPECT_EQ(runner.LastError(), "ttfautohint not found");
    EXPECT_EQ(runner.AppState(), casFailed);
}

TEST_F(ConsoleRunnerTest, ProgramsThatCannotStartNameTheCause) {
    // Written as a script first to get the execute permission. Opening it again for writing
    // empties it but keeps its permissions, so the start fails on the content and not on access.
    const QString garbage = Script("garbage.bin", "");
    {
        // The block closes the file before the run; Linux refuses to execute a file that is still
        // open for writing.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02 not a program");  // no interpreter line, no executable header
    }
    const QString plain = Script("plain.sh", "echo hi\n");
    // Without any execute bit the start is refused, even for root.
    QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    struct {
        QString file, error;
    } cases[] = {
        {garbage, "garbage.bin: Exec format error"},
        {plain, "(13) Permission denied"},
        {box.Path("no/folder/tool"), "tool not found"},
    };
    for (const auto& c : cases) {
        TRecordingRunner runner;
        runner.SetFileName(c.file);
        runner.Start();
        ASSERT_TRUE(runner.WaitForEnd()) << c.file.toStdString();
        EXPECT_EQ(runner.EndText(), c.error);
        EXPECT_EQ(runner.EndCode(), 4294967295u);
        EXPECT_EQ(runner.AppState(), casFailed);
    }
}

TEST_F(ConsoleRunnerTest, FailingProgramReportsItsExitCode) {
    TRecordingRunner runner;
    runner.SetFileName(Script("fail.sh", "exit 3\n"));
    runner.Start();
    ASSERT_TRUE(runner.WaitForEnd());
    EXPECT_EQ(runner.EndCode(), 3u);
    // The message names ttfautohint.exe whatever program ran, here fail.sh. It is used when the
    // failing child printed nothing; a child that printed gets the end of its output as the error
    // text.
    EXPECT_EQ(runner.EndText(), "ttfautohint.exe terminated with errorcode 3");
    EXPECT_EQ(runner.AppState(), casRunning);  // the state is not changed when the child ends

    TRecordingRunner ok;
    ok.SetFileName(Script("ok.sh", "echo fine\n"));
    ok.Start();
    ASSERT_TRUE(ok.WaitForEnd());
    EXPECT_EQ(ok.EndCode(), 0u);
    // Exit code 0 leaves the error text empty although the child printed something.
    EXPECT_EQ(ok.EndText(), "");
    EXPECT_EQ(ok.Output(), "fine\n");
}

TEST_F(ConsoleRunnerTest, ParametersWithBlanksArriveWhole) {
    TRecordingRunner runner;
    runner.SetFileName(Script("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"));
    // No shell may take part in passing these: quotes stay, the command substitution is plain
    // text, and the empty parameter still arrives as one of five.
    runner.SetParameters({"a b", "c", "say \"hi\"", "$(touch x)", ""});
    runner.Start();
    ASSERT_TRUE(runner.WaitForEnd());
    EXPECT_EQ(runner.Output(), "[a b]\n[c]\n[say \"hi\"]\n[$(touch x)]\n[]\n");
    EXPECT_FALSE(QFile::exists(box.Path("x")));
}

TEST_F(ConsoleRunnerTest, OutputAndErrorsAreDeliveredInOrder) {
    TRecordingRunner runner;
    runner.SetFileName(Script("out.sh", "echo one; echo two >&2; i=0; while [ $i -lt 3000 ]; do printf a; i=$((i+1)); done; "
                                        "echo; echo last; exit 7\n"));
    runner.Start();
    ASSERT_TRUE(runner.WaitForEnd());
    const QByteArray out = runner.Output();
    // The lines from standard error must appear between those from standard output, so both have
    // to reach the runner in one stream. The whole is 8 + 3000 + 1 + 5 = 3014 bytes, well over the
    // 1024 kept for the error text.
    EXPECT_EQ(out, "one\ntwo\n" + QByteArray(3000, 'a') + "\nlast\n");
    EXPECT_EQ(runner.EndCode(), 7u);
    // The error text is what was collected after the last clearing (at most 1024).
    const QString error = runner.EndText();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LE(error.size(), 1024);
    EXPECT_TRUE(QString::fromLatin1(out).endsWith(error));
}

TEST_F(ConsoleRunnerTest, WriteFeedsStandardInput) {
    TRecordingRunner runner;
    runner.SetFileName(Script("echo.sh", "echo ready; read line; echo \"got $line\"\n"));
    runner.Start();
    ASSERT_TRUE(runner.WaitForOutput("ready\n"));
    EXPECT_EQ(runner.AppState(), casRunning);
    // The line feed is needed: the script's read returns at the end of a line.
    runner.Write("hello\n");
    ASSERT_TRUE(runner.WaitForEnd());
    EXPECT_EQ(runner.Output(), "ready\ngot hello\n");
}

TEST_F(ConsoleRunnerTest, TerminateEndsTheChildAndReportsCancelled) {
    TRecordingRunner runner;
    // The child prints its process ID, then becomes a long sleep.
    runner.SetFileName(Script("sleep.sh", "echo $$; exec sleep 600\n"));
    runner.Start();
    // Waiting for the line feed ensures that the number is complete. The exec keeps the process
    // ID, so the printed one is also that of the sleep.
    ASSERT_TRUE(runner.WaitForOutput("\n"));
    bool isNumber = false;
    const pid_t child = static_cast<pid_t>(runner.Output().trimmed().toLongLong(&isNumber));
    ASSERT_TRUE(isNumber && child > 0) << runner.Output().constData();
    // Signal 0 sends nothing and just tests whether the process exists.
    ASSERT_EQ(::kill(child, 0), 0);  // running
    runner.Terminate();
    ASSERT_TRUE(runner.WaitFor(kWaitBoundMs));
    // The child was ended and collected, not left to sleep on.
    errno = 0;
    // A child that was killed but not collected would still be found by its ID, so ESRCH proves
    // both steps.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(runner.Ends(), 1);
    // One less than the code for a failed start, so a cancelled run can be told from it.
    EXPECT_EQ(runner.EndCode(), 4294967294u);
    EXPECT_EQ(runner.EndText(), "Cancelled");
}

TEST_F(ConsoleRunnerTest, ChildInheritsOnlyItsPipes) {
    const QString secret = box.Path("secret-handle");
    // Opened without O_CLOEXEC, so a plain fork and exec would hand it down and the child's
    // listing would show its path.
    const int fd = ::open(secret.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);  // inheritable
    ASSERT_GE(fd, 0);
    TRecordingRunner runner;
    runner.SetFileName(Script("fds.sh", "ls -l /proc/$$/fd\n"));
    runner.Start();
    ASSERT_TRUE(runner.WaitForEnd());
    ::close(fd);
    const QByteArray out = runner.Output();
    EXPECT_FALSE(out.contains("secret-handle")) << out.constData();
    EXPECT_TRUE(out.contains(" 0 -> socket:")) << out.constData();
    EXPECT_TRUE(out.contains(" 1 -> socket:")) << out.constData();
}

TEST(NamedPipeSocket, ConnectChecksTheName) {
    TNamedPipeClientSocket socket;
    // Turns the outcome into text, so a call that does not throw fails the comparison with "no
    // error".
    auto error = [&](const QString& name) {
        try {
            socket.Connect(name);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString("no error");
    };
    EXPECT_EQ(error("a\\b"), ".Connect: Invalid pipe name \"a\\b\"");
    EXPECT_EQ(error(""), ".Connect: Invalid pipe name \"\"");
    // A valid name that nobody serves is an ordinary false, not an exception.
    EXPECT_FALSE(socket.Connect("no-such-pipe"));
    EXPECT_FALSE(socket.Connected());
    try {
        socket.ReadNP(10);
        FAIL();
    } catch (const ENamedPipeNotConnected& e) {
        EXPECT_EQ(e.Message(), "TNamedPipeClientSocket.Not connected");
    }
}

TEST(NamedPipeSocket, ReadsWritesAndBrokenPipe) {
    int error = 0;
    int server = NamedPipes::CreateServer("test-pipe", error);
    // The test reads and writes this descriptor directly as the server's end; there is no separate
    // accept step.
    ASSERT_GE(server, 0);
    TNamedPipeClientSocket socket;
    ASSERT_TRUE(socket.Connect("test-pipe"));
    EXPECT_EQ(socket.PipeName(), "\\\\.\\pipe\\test-pipe");
    EXPECT_FALSE(TNamedPipeClientSocket().Connect("test-pipe"));  // one client only
    try {
        socket.Connect("test-pipe");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), ".Connect: Already connected");
    }

    // Starts the read and returns at once. The status stays busy until UpdateReadResult is called,
    // and a second read before that is refused.
    socket.ReadNP(16);
    EXPECT_EQ(socket.ReadStatus().Status(), ssBusy);
    try {
        socket.ReadNP(16);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Read: Socket is not idle or ready");
    }
    EXPECT_FALSE(socket.ReadStatus().OpCompleted().WaitFor(0));  // nothing was written yet
    ASSERT_EQ(::write(server, "hello", 5), 5);
    EXPECT_TRUE(socket.ReadStatus().OpCompleted().WaitFor(kWaitBoundMs));
    // Takes over the result of the finished operation and moves the status from busy to ready. It
    // must be called once per read, after the wait; a repeat throws.
    socket.UpdateReadResult();
    EXPECT_TRUE(socket.ReadStatus().Result());
    EXPECT_EQ(socket.ReadStatus().BytesTransferred(), 5u);
    EXPECT_EQ(socket.ReadStatus().Status(), ssReady);
    try {
        socket.UpdateReadResult();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "UpdateReadResult: Socket is not in busy state!");
    }
    void* buffer = nullptr;
    uint32_t size = 0;
    // Passing true hands the buffer to the caller, who frees it, and the status holds none
    // afterwards. The size is the 16 bytes asked for, so the count of valid bytes, 5, comes from
    // BytesTransferred.
    socket.ReadStatus().GetBuffer(buffer, size, true);
    EXPECT_EQ(QByteArray(static_cast<char*>(buffer), 5), "hello");
    EXPECT_EQ(size, 16u);
    std::free(buffer);
    try {
        socket.ReadStatus().GetBuffer(buffer, size, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Buffer (GetBuffer) is nil while expecting 16 bytes!");
    }

    socket.WriteNP("back", 4);
    EXPECT_TRUE(socket.WriteStatus().OpCompleted().WaitFor(kWaitBoundMs));
    socket.UpdateWriteResult();
    EXPECT_EQ(socket.WriteStatus().BytesTransferred(), 4u);
    char reply[4];
    ASSERT_EQ(::read(server, reply, 4), 4);

    // The other end goes away: the read ends in an error with the system's text.
    socket.ReadNP(16);
    ::close(server);
    EXPECT_TRUE(socket.ReadStatus().OpCompleted().WaitFor(kWaitBoundMs));
    socket.UpdateReadResult();
    EXPECT_FALSE(socket.ReadStatus().Result());
    EXPECT_EQ(socket.ReadStatus().Status(), ssError);
    EXPECT_EQ(socket.SocketError(), "Broken pipe");
    socket.Disconnect();
    EXPECT_FALSE(socket.Connected());
}

TEST_F(ConsoleRunnerTest, WriteToAChildThatStopsReadingNeverBlocksTheEnd) {
    // The child never reads its input and ends on its own; a large write from
    // another thread must give up instead of holding the runner's clean-up.
    TRecordingRunner runner;
    // The child takes the first bytes of the write (so the write is under way and,
    // at 16 MiB, blocked on the full pipe), then waits on a FIFO that the test opens
    // to let it end.
    const QByteArray fifo = box.Path("gate").toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    runner.SetFileName(Script("deaf.sh", "echo up; head -c 1 > /dev/null; echo reading; read line < '" + fifo +
                                             "'; exit 0\n"));
    runner.Start();
    ASSERT_TRUE(runner.WaitForOutput("up\n"));
    std::promise<void> done;
    std::future<void> written = done.get_future();
    std::thread writer([&] {
        // 16 << 20 is 16,777,216 bytes, far more than the child takes.
        runner.Write(QByteArray(16 << 20, 'x'));
        done.set_value();
    });
    ASSERT_TRUE(runner.WaitForOutput("reading\n"));
    {
        // Opening a FIFO for writing blocks until a reader has it open, so it doesn't matter
        // whether the test or the child gets there first.
        const int gate = ::open(fifo.constData(), O_WRONLY);
        ASSERT_GE(gate, 0);
        ASSERT_EQ(::write(gate, "\n", 1), 1);
        ::close(gate);
    }
    // Checked before the writer is joined, so the runner has to finish without the test's help.
    EXPECT_TRUE(runner.WaitFor(kWaitBoundMs));
    EXPECT_TRUE(runner.Finished());
    // A thread can't be joined with a time limit, so the promise shows within a bound that Write
    // has returned.
    EXPECT_EQ(written.wait_for(kWaitBound), std::future_status::ready);
    writer.join();
    EXPECT_EQ(runner.EndCode(), 0u);
}
