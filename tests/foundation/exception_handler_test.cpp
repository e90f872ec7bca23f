/*
 * Runs the exception handler for real inside a sandbox folder and judges it by the report files it
 * leaves behind. The handler keeps its state in static members, so the fixture resets the run and
 * its dates around each test and freezes the clock, which makes file names and dates predictable.
 * A typical test feeds in infos, locks or exceptions, finds the new .dat file and decodes it to
 * lines. The assertions then look for a section title and check the lines at fixed distances below
 * it, so the order of lines within a section is part of what is tested.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>

#include "foundation/thread_ex.h"
#include "foundation/exception_handler.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/mainthread.h"
#include "foundation/message_dialogs.h"
#include "foundation/exceptions.h"
#include <thread>
#include "sandbox.h"

using namespace vellumite;

namespace {

// The 123 milliseconds matter: they show up as the last part of a report's file name, while dates
// inside a report stop at seconds.
const TDateTime kNoon = EncodeDateTime(2026, 12, 14, 9, 30, 0, 123);

// The handler's counters and dates outlive a test object, so SetUp and TearDown both reset them;
// otherwise the ten-report limit would carry over from one test to the next.
class ExceptionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the program's start-up does; loading the engine installs nothing.
        TExceptionHandler::Install();
        // A TDateTime counts days, so the build date set below, kNoon - 10, is 2026-12-04
        // 09:30:00, well inside the 100 days in which reports are written.
        fClock.emplace([] { return kNoon; });
        TExceptionHandler::ResetRun();
        TExceptionHandler::SetRunDates(kNoon, kNoon - 10);
    }
    void TearDown() override {
        // The frozen clock goes first, so that the Now() calls below give the real time again.
        fClock.reset();
        TExceptionHandler::ResetRun();
        TExceptionHandler::SetRunDates(Now(), Now());
    }
    // Optional, so that the replacement can start in SetUp and end in TearDown rather than with
    // the object's own lifetime.
    std::optional<TScopedClock> fClock;
    QString Folder() const { return box.Path("state/Ostrel-Hub/Errors"); }
    // The date and time in the names run from year to millisecond, so for one base name sorting by
    // name is sorting by time and last() is the newest report.
    QStringList Reports() const {
        return QDir(Folder()).entryList({"*.dat"}, QDir::Files, QDir::Name);
    }
    // The lines of a report file, checking its encoding on the way.
    QStringList ReadReport(const QString& name) const {
        QFile f(Folder() + "/" + name);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
        EXPECT_EQ(bytes.size() % 2, 0);
        // Two bytes per character, less one for the byte order mark: a file of 10 bytes holds 4
        // characters. The loop below fills each of them, so the text may start uninitialized.
        QString text(bytes.size() / 2 - 1, Qt::Uninitialized);
        // The low byte comes first: after FF FE, the bytes 41 00 give 0x0041, an A. The casts to
        // uint8_t keep a byte of 0x80 or more from being sign-extended into the other half.
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(uint8_t(bytes[2 + 2 * i]) | (uint8_t(bytes[3 + 2 * i]) << 8)));
        EXPECT_TRUE(text.endsWith("\r\n"));
        // Finds a line feed that follows something other than a carriage return.
        EXPECT_FALSE(text.contains(QRegularExpression("[^\\r]\\n")));
        // Without the last line end removed, split would add an empty line at the end.
        text.chop(2);
        return text.split("\r\n");
    }
    TFolderSandbox box;
};

// Compares whole lines exactly and gives -1 when there is no such line, so callers check the
// result before using it as an index.
int IndexOf(const QStringList& lines, const QString& line) { return int(lines.indexOf(line)); }

} // namespace

// Walks through one complete report. The info is stored before the exception because a report
// contains what has been collected up to then.
TEST_F(ExceptionHandlerTest, ReportNameEncodingAndSections) {
    TExceptionHandler::StoreInfo("Vellumite", "Initialize");
    TExceptionHandler::StoreException("Something broke");
    ASSERT_EQ(Reports(), QStringList({"Vellumite 20261214 093000 123.dat"}));
    // The report can hold private details, so neither the folder nor the file may be readable by
    // group or others.
    EXPECT_EQ(QFileInfo(Folder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFileInfo(Folder() + "/" + Reports()[0]).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QStringList lines = ReadReport(Reports()[0]);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "- Computer and Operating System -");
    EXPECT_TRUE(lines[1].startsWith("Total Disk C : "));
    EXPECT_TRUE(lines[2].startsWith("Free Disk C  : "));
    EXPECT_TRUE(lines[3].startsWith("Up Time      : ") && lines[3].endsWith(" seconds"));
    // The sections in order, each after an empty line.
    int previous = 0;
    // A missing section gives -1, which fails the ASSERT before lines[at - 1] is read. Starting
    // from 0 also means that no section here may be the first line.
    for (const char* section : {"- Application -", "- Error -", "- Message -", "- Threads -", "- Info -"}) {
        const int at = IndexOf(lines, section);
        ASSERT_GT(at, previous) << section;
        EXPECT_EQ(lines[at - 1], "") << section;
        previous = at;
    }
    const int app = IndexOf(lines, "- Application -");
    EXPECT_EQ(lines[app + 1], "Name         : Vellumite (64-bit)");
    EXPECT_EQ(lines[app + 2], "Version      : 8.0.0.0");
    EXPECT_TRUE(lines[app + 3].startsWith("Path         : /"));
    EXPECT_TRUE(lines[app + 4].startsWith("Module Path  : /"));
    EXPECT_TRUE(QRegularExpression("^Hash         : [0-9a-f]{32}$").match(lines[app + 5]).hasMatch());
    EXPECT_TRUE(lines.contains("Start Date   : 2026-12-14 09:30:00"));
    EXPECT_TRUE(lines.contains("Build date   : 2026-12-04 09:30:00"));
    EXPECT_TRUE(lines.contains("State        : -") || lines.contains("State        : Running"));
    const int error = IndexOf(lines, "- Error -");
    EXPECT_EQ(lines[error + 1], "Date         : 2026-12-14 09:30:00");
    // Reported by its text alone, the error brings no address, and the field is filled with zeros.
    EXPECT_EQ(lines[error + 2], "Address      : 0000000000000000");
    // The source number tells which way an error came in: 1 for StoreException, 3 for an escaping
    // exception, 4 for the application event and 6 for a frozen program, as the tests below show.
    EXPECT_EQ(lines[error + 3], "Source       : 1");
    EXPECT_TRUE(lines.contains("Error Count  : 1"));
    const int message = IndexOf(lines, "- Message -");
    EXPECT_EQ(lines[message + 1], "Something broke");
    EXPECT_EQ(lines[message + 2], "");
    const int info = IndexOf(lines, "- Info -");
    EXPECT_EQ(lines[info + 1], "Vellumite: Initialize (2026-12-14 09:30:00)");
    // With no items to list, these sections are left out entirely, title included.
    EXPECT_EQ(IndexOf(lines, "- DBLock Items -"), -1);
    EXPECT_EQ(IndexOf(lines, "- Track Items -"), -1);
}

// The folder exists beforehand with wide permissions, so this covers tightening an old folder
// rather than creating a new one.
TEST_F(ExceptionHandlerTest, AnOpenErrorFolderIsClosedToOthers) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    QFile::setPermissions(Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
    TExceptionHandler::StoreException("into an old folder");
    ASSERT_EQ(Reports().size(), 1);
    EXPECT_EQ(QFileInfo(Folder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther),
              0);
}

// Storing the same name again updates its line: the latest value, the first date, the count in
// brackets and the last date. Three calls for Page thus give 3 as the value and [3] as the count.
TEST_F(ExceptionHandlerTest, RepeatedPairsCountAndFrozenSource) {
    TExceptionHandler::StoreInfo("Page", "1");
    // Two seconds as a fraction of a day; it replaces the fixture's clock until the end of the
    // test.
    TScopedClock later([] { return kNoon + 2.0 / kSecsPerDay; });
    TExceptionHandler::StoreInfo("Page", "2");
    TExceptionHandler::StoreInfo("Page", "3");
    TExceptionHandler::StoreInfo("page", "other");  // names compare exactly
    // Starts a new line although one for Page exists, so the merged line above keeps its count of
    // 3.
    TExceptionHandler::StoreInfoAlways("Page", "again");
    TExceptionHandler::StoreFrozenException("frozen");
    const QStringList lines = ReadReport(Reports().value(0));
    const int info = IndexOf(lines, "- Info -");
    ASSERT_GT(info, 0);
    EXPECT_EQ(lines[info + 1], "Page: 3 (2026-12-14 09:30:00 - [3] - 2026-12-14 09:30:02)");
    EXPECT_EQ(lines[info + 2], "page: other (2026-12-14 09:30:02)");
    EXPECT_EQ(lines[info + 3], "Page: again (2026-12-14 09:30:02)");
    EXPECT_TRUE(lines.contains("Source       : 6"));
}

TEST_F(ExceptionHandlerTest, AtMostTenReportsARun) {
    // Declared before the clock that refers to it, so it is still there when the clock goes away.
    std::atomic<int> calls{0};
    // Every report gets its own millisecond.
    TScopedClock ticking([&] { return kNoon + double(calls++) / kMSecsPerDay; });
    for (int i = 0; i < 11; ++i) TExceptionHandler::StoreException(QString("error %1").arg(i));
    const QStringList reports = Reports();
    ASSERT_EQ(reports.size(), 10);
    // The eleventh error is counted although no file is written for it.
    EXPECT_EQ(TExceptionHandler::ErrorCount(), 11u);
    const QStringList last = ReadReport(reports.last());
    // Errors are numbered from 0 here, so the tenth and last file carries "error 9" with a count
    // of 10.
    EXPECT_TRUE(last.contains("Error Count  : 10"));
    EXPECT_TRUE(last.contains("error 9"));
}

// The first report takes the name ending in 123. The second can get 124 only by reading the clock
// again until it moves, which here happens at the hundredth reading.
TEST_F(ExceptionHandlerTest, SameMillisecondWaitsForTheNext) {
    TExceptionHandler::StoreException("first");
    std::atomic<int> calls{0};
    // The clock stands still for a while, then moves on by one millisecond.
    TScopedClock stalling([&] { return ++calls < 100 ? kNoon : kNoon + 1 / kMSecsPerDay; });
    TExceptionHandler::StoreException("second");
    EXPECT_EQ(Reports(), QStringList({"Vellumite 20261214 093000 123.dat", "Vellumite 20261214 093000 124.dat"}));
}

// The limit includes day 100: a build 101 days old writes nothing and does not even count the
// error, while one exactly 100 days old still reports.
TEST_F(ExceptionHandlerTest, NoReportsLongAfterTheBuild) {
    TExceptionHandler::SetRunDates(kNoon, kNoon - 101);
    TExceptionHandler::StoreException("late");
    EXPECT_TRUE(Reports().isEmpty());
    EXPECT_EQ(TExceptionHandler::ErrorCount(), 0u);
    TExceptionHandler::SetRunDates(kNoon, kNoon - 100);
    TExceptionHandler::StoreException("in time");
    EXPECT_EQ(Reports().size(), 1);
}

// Characters not fit for a file name are dropped, not replaced, and an empty name falls back to a
// fixed one.
TEST_F(ExceptionHandlerTest, ReportBaseName) {
    EXPECT_EQ(TExceptionHandler::ReportBaseName(""), "Report");
    EXPECT_EQ(TExceptionHandler::ReportBaseName("Vellumite"), "Vellumite");
    EXPECT_EQ(TExceptionHandler::ReportBaseName("Vel:lumite?"), "Vellumite");
}

// The flag given to BeginDBLock appears as W for true and R for false. Ending a lock marks the
// item instead of removing it at once, so fonts is still listed, below the newer templates.
TEST_F(ExceptionHandlerTest, DBLockItemsNewestFirst) {
    TExceptionHandler::BeginDBLock("fonts", true);
    TExceptionHandler::BeginDBLock("templates", false);
    // An unknown name is answered with false and leaves the two open locks alone.
    EXPECT_FALSE(TExceptionHandler::EndDBLock("missing"));
    EXPECT_TRUE(TExceptionHandler::EndDBLock("fonts"));
    TExceptionHandler::StoreException("locks");
    const QStringList lines = ReadReport(Reports().value(0));
    const int at = IndexOf(lines, "- DBLock Items -");
    ASSERT_GT(at, 0);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8} : templates \\(2026-12-14 09:30:00:123\\) R -  \\[Active\\]$")
                    .match(lines[at + 1]).hasMatch())
        << lines[at + 1].toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8} : fonts \\(2026-12-14 09:30:00:123\\) W -  \\[Marked For "
                                   "Deletion\\] since 2026-12-14 09:30:00:123$")
                    .match(lines[at + 2]).hasMatch())
        << lines[at + 2].toStdString();
    // Ended more than a second ago: purged as a later call passes it.
    TScopedClock later([] { return kNoon + 2.0 / kSecsPerDay; });
    EXPECT_TRUE(TExceptionHandler::EndDBLock("templates"));
}

TEST_F(ExceptionHandlerTest, ApplicationEventIsOurs) {
    EXPECT_NO_THROW(TExceptionHandler::CheckCorrectExceptionHandlers());
    TExceptionHandler::SetApplicationOnException(nullptr);
    try {
        TExceptionHandler::CheckCorrectExceptionHandlers();
        FAIL();
    } catch (const Exception& e) {
        // Compared letter for letter, so the handler's text and this one must change together.
        EXPECT_EQ(e.Message(), "Application.OnException is not set correclty for our ExceptionHandler!");
    }
    TExceptionHandler::ReInit();
    EXPECT_NO_THROW(TExceptionHandler::CheckCorrectExceptionHandlers());
    // Calls the event directly, as the application would on an unhandled exception.
    TExceptionHandler::ApplicationOnException()(EConvertError("bad value"));
    const QStringList lines = ReadReport(Reports().value(0));
    EXPECT_TRUE(lines.contains("Source       : 4"));
    const int message = IndexOf(lines, "- Message -");
    EXPECT_EQ(lines[message + 1], "Exception EConvertError");
    EXPECT_EQ(lines[message + 2], "bad value at address 00000000");
}

TEST_F(ExceptionHandlerTest, ContinuableExceptionsAreReportedAndShownOnce) {
    QStringList shown;
    // Stands in for the message box, so the test records the text and needs nobody to press a
    // button.
    auto previous = SetMessageDlgHandler([&](const QString& text, TMsgDlgType, TMsgDlgButtons, int) {
        shown << text;
        return int(mrOk);
    });
    TCrashReportHooks::HandleContinuable(std::make_exception_ptr(EConvertError("lost value")));
    // The message is shown through the main thread's queue; until the queue is processed here,
    // nothing has been recorded.
    TMainThreadQueue::ProcessPending();
    // Put back before the first assertion, so that a failing ASSERT cannot leave a handler behind
    // that refers to the local list.
    SetMessageDlgHandler(previous);
    EXPECT_EQ(shown, QStringList({"lost value"}));
    const QStringList lines = ReadReport(Reports().value(0));
    const int message = IndexOf(lines, "- Message -");
    ASSERT_GT(message, 0);
    EXPECT_EQ(lines[message + 1], "Exception EConvertError in module Vellumite at 0000000000000000.");
    EXPECT_EQ(lines[message + 2], "lost value");
}

TEST_F(ExceptionHandlerTest, EscapingExceptionIsReportedAndEndsTheProcess) {
    // Forked without re-running the program, so the child writes into this sandbox.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    // An exception that leaves a thread's function ends in std::terminate. The handler has to
    // write its report there and end the process with exit code 1, not by the signal of an abort.
    EXPECT_EXIT(
        {
            TExceptionHandler::ReInit();
            std::thread([] { throw EConvertError("escaped"); }).join();
        },
        ::testing::ExitedWithCode(1), "");
    // The flag is global to the test program, so later tests would otherwise inherit the style.
    GTEST_FLAG_SET(death_test_style, style);
    // The child's counters are gone with it; the file is what the parent can check.
    ASSERT_EQ(Reports().size(), 1);
    const QStringList lines = ReadReport(Reports()[0]);
    EXPECT_TRUE(lines.contains("Source       : 3"));
    EXPECT_TRUE(lines.contains("escaped"));
}

namespace {

// Reports from its own thread.
class TReportingWorker final : public TThreadEx {
public:
    TReportingWorker() : TThreadEx(QStringLiteral("TReportingWorker"), true, false) {}
    // The thread must have ended before this class's part of the object is destroyed, since it
    // runs the Execute defined here.
    ~TReportingWorker() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override { TExceptionHandler::StoreException("from a worker"); }
};

} // namespace

TEST_F(ExceptionHandlerTest, EveryLabelIsThirteenWideAndTheWorkerIsNamed) {
    auto worker = TThreadEx::New<TReportingWorker>();
    worker->Start();
    // The report is complete once Execute has returned, so the file is read only after the wait.
    ASSERT_TRUE(worker->WaitFor(20000));
    const QStringList lines = ReadReport(Reports().value(0));
    const int message = IndexOf(lines, "- Message -");
    ASSERT_GT(message, 0);
    // Up to the message every line is a section title, empty, a monitor line, or
    // a label padded to 13 characters followed by ": ".
    const QRegularExpression labelled("^[A-Za-z0-9 ]{13}: ");
    QStringList labels;
    for (int i = 0; i < message; ++i) {
        const QString& line = lines[i];
        // These lines have no label and would fail the pattern below.
        if (line.isEmpty() || (line.startsWith("- ") && line.endsWith(" -")) || line.startsWith("Monitor ")) continue;
        EXPECT_TRUE(labelled.match(line).hasMatch()) << line.toStdString();
        labels << line.left(13).trimmed();
    }
    for (const char* label : {"Total Disk C", "Free Disk C", "Up Time", "Monitors", "Name", "Version", "Path",
                              "Module Path", "Hash", "Build date", "State", "Start Date", "Date", "Address", "Source",
                              "Thread", "Error Count"})
        EXPECT_TRUE(labels.contains(label)) << label;
    // Either one line for the language or a pair for system and user is accepted, as this depends
    // on the machine.
    EXPECT_TRUE(labels.contains("Language") || (labels.contains("Language Sys") && labels.contains("Language User")));
    EXPECT_EQ(labels.count("Up Time"), 2);  // the system's, then the program's
    // An absent line gives an empty string, which fails the match below instead of reading past
    // the list.
    const QString thread = lines.filter(QRegularExpression("^Thread       : ")).value(0);
    EXPECT_TRUE(QRegularExpression("^Thread       : TReportingWorker\\.@\\d+ [0-9A-F]{8}$").match(thread).hasMatch())
        << thread.toStdString();
}
