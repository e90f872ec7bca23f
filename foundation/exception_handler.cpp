/*
 * Gathers details about the computer, the program and its threads and writes them to a report file
 * when an error is handled or stored. The crash hooks, the terminate handler and the application
 * handler all end in WriteReport, which builds the sections as a list of lines and saves them.
 * Context from StoreInfo and BeginDBLock appears only in reports written after it was stored. One
 * TState holds everything shared, and its recursive ReportLock guards the lists, the error count
 * and the pending message. Install has to run before uncaught exceptions and hook calls arrive
 * here.
 */
#include "foundation/exception_handler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/message_dialogs.h"
#include "foundation/system_utils.h"
#include "foundation/byte_counts.h"
#include "foundation/thread_registry.h"
#include "foundation/exceptions.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/mainthread.h"
#include "platform/systeminfo.h"
#include "platform/threads.h"

namespace vellumite {

namespace {

// Counted per process run, or since the last ResetRun: the tenth error still gets a report and the
// eleventh does not.
constexpr uint32_t kMaxReportsPerRun = 10;
// In days, the unit of TDateTime. A program started exactly 100 days after its build date still
// writes reports; one started later writes none.
constexpr double kMaxDaysAfterBuild = 100;
const QString kDateFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
const QString kDateFormatMs = QStringLiteral("yyyy-mm-dd hh:nn:ss:zzz");
const QString kCRLF = QStringLiteral("\r\n");

QString FormatDate(TDateTime d) { return FormatDateTime(kDateFormat, d); }

TDateTime ProgramBuildDate() {
    // The program file's time stamp stands for the link time.
    const QFileInfo info(ExecutableFile());
    // Without a file to ask, the current time makes the program count as newly built, so the age
    // limit in WriteReport does not suppress its reports.
    if (!info.exists()) return Now();
    return QDateTimeToDateTime(info.lastModified());
}

struct TState {
    // Recursive because callbacks that run while a report is being built may store information on
    // the same thread.
    std::recursive_mutex ReportLock;
    uint32_t ErrorCount = 0;
    // Taken when State is first called, which may be later than the real start of the process.
    TDateTime StartDate = Now();
    TDateTime BuildDate = ProgramBuildDate();
    std::vector<std::unique_ptr<TInfoObject>> Infos;
    std::vector<std::unique_ptr<TDBLockItem>> DBLocks;
    std::vector<std::unique_ptr<TTrackItem>> Tracks;
    std::terminate_handler PreviousTerminate = nullptr;
    TExceptionHandler::TApplicationExceptionEvent OnException = nullptr;
    TExceptionHandler::TFormInfoProvider FormInfo;
    QString PendingMessage;
    std::atomic<int32_t> ShownMessages{0};
    std::atomic<bool> ErrorBoxesOff{false};
};

void InstallHandlers(TState& s);

TState& State() {
    // Allocated once and never freed, so errors raised while static objects are being destroyed
    // still find it. The queued function in ShowMessageAsync relies on this too, as it keeps a
    // reference to the state.
    static TState* state = new TState();
    return *state;
}

bool ApplicationTerminating() {
    return QCoreApplication::instance() && QCoreApplication::closingDown();
}

QString ApplicationState() {
    if (!QCoreApplication::instance()) return QStringLiteral("-");
    return QCoreApplication::closingDown() ? QStringLiteral("Terminated") : QStringLiteral("Running");
}

QString LanguageLine(const QString& label, const TLanguageInfo& info) {
    return label + QString::number(info.Id) + QStringLiteral(" - ") + info.EnglishName;
}

void AddComputerSection(QStringList& lines) {
    lines << QStringLiteral("- Computer and Operating System -");
    uint64_t total = 0, available = 0;
    // The file system of the user's home stands for drive C.
    DiskSpace(QDir::homePath(), total, available);
    lines << QStringLiteral("Total Disk C : ") + BytesToText(total);
    lines << QStringLiteral("Free Disk C  : ") + BytesToText(available);
    lines << QStringLiteral("Up Time      : ") + QString::number(SystemUptimeSeconds()) + QStringLiteral(" seconds");
    const TLanguageInfo sys = SystemUILanguage(), user = UserUILanguage();
    if (sys == user) {
        lines << LanguageLine(QStringLiteral("Language     : "), sys);
    } else {
        lines << LanguageLine(QStringLiteral("Language Sys : "), sys);
        lines << LanguageLine(QStringLiteral("Language User: "), user);
    }
    const std::vector<TMonitorInfo> monitors = Monitors();
    lines << QStringLiteral("Monitors     : ") + QString::number(monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i)
        lines << QStringLiteral("Monitor ") + QString::number(i) +
                     (monitors[i].Primary ? QStringLiteral(" [Primary]") : QString()) +
                     QStringLiteral("- PixelsPerInch ") + QString::number(monitors[i].PixelsPerInch);
}

void AddApplicationSection(TState& s, QStringList& lines) {
    lines << QString() << QStringLiteral("- Application -");
    const QString name = TSystemUtils::AppName();
    lines << QStringLiteral("Name         : ") + (name.isEmpty() ? QStringLiteral("-") : name) +
                 QStringLiteral(" (64-bit)");
    const QString version = TSystemUtils::AppVersion();
    lines << QStringLiteral("Version      : ") + (version.isEmpty() ? QStringLiteral("-") : version);
    lines << QStringLiteral("Path         : ") + TSystemUtils::AppFileName();
    lines << QStringLiteral("Module Path  : ") + TSystemUtils::ModuleFileName();
    lines << QStringLiteral("Hash         : ") + TSystemUtils::ModuleHash();
    const QStringList args = CommandLineArguments();
    if (!args.isEmpty()) {
        lines << QStringLiteral("ParamCount   : ") + QString::number(args.size());
        lines << QStringLiteral("Param 1      : ") + args.first();
    }
    lines << QStringLiteral("Build date   : ") + FormatDate(s.BuildDate);
    lines << QStringLiteral("State        : ") + ApplicationState();
    lines << QStringLiteral("Start Date   : ") + FormatDate(s.StartDate);
    // Dates count in days, so the difference is multiplied by the seconds of a day: half a day
    // gives 43,200. The fraction of a second is cut off.
    const int64_t upSeconds = static_cast<int64_t>((Now() - s.StartDate) * kSecsPerDay);
    lines << QStringLiteral("Up Time      : ") + QString::number(upSeconds) + QStringLiteral(" seconds");
    if (s.FormInfo) {
        QStringList formLines;
        // The provider is outside code that runs with ReportLock held, so it must not wait for a
        // thread that needs this lock. If it raises, the lines it had already added are kept and
        // the report goes on.
        try {
            s.FormInfo(formLines);
        } catch (...) {
        }
        lines << formLines;
    }
    if (DebuggerPresent()) lines << QStringLiteral("Debugger     : True");
}

void AddErrorSection(TState& s, QStringList& lines, int source, const QString& message, const QString& stack) {
    lines << QString() << QStringLiteral("- Error -");
    lines << QStringLiteral("Date         : ") + FormatDate(Now());
    // No exception address is known on this platform.
    lines << QStringLiteral("Address      : ") + IntToHex(0, 16);
    lines << QStringLiteral("Source       : ") + QString::number(source);
    threading::TThreadObject thread;
    if (threading::TThreadList::GetCurrentThreadObject(thread))
        lines << QStringLiteral("Thread       : ") + thread.ThreadName + QLatin1Char(' ') + IntToHex(thread.ThreadId, 8);
    lines << QStringLiteral("Error Count  : ") + QString::number(s.ErrorCount);
    lines << QString() << QStringLiteral("- Message -") << message << QString();
    // WriteReport puts a 22-character label and a line end before the stack, 24 characters in all.
    // The section therefore appears only when the stack text itself exceeds 40 characters; the
    // marker for a failed capture, 8 characters, is left out.
    if (stack.size() > 64) lines << QStringLiteral("Additional Call Stack Information:") << stack;
    lines << QString() << QStringLiteral("- Threads -");
    threading::TThreadList::Output(lines);
}

void AddInfoSections(TState& s, QStringList& lines) {
    lines << QString() << QStringLiteral("- Info -");
    for (const auto& info : s.Infos) {
        QString line = info->Name() + QStringLiteral(": ") + info->Value() + QStringLiteral(" (") +
                       FormatDate(info->Created());
        if (info->Counter() >= 2)
            line += QStringLiteral(" - [") + QString::number(info->Counter()) + QStringLiteral("] - ") +
                    FormatDate(info->Modified());
        lines << line + QLatin1Char(')');
    }
    if (!s.DBLocks.empty()) {
        lines << QString() << QStringLiteral("- DBLock Items -");
        // Walks backwards so that the newest lock comes first. Released locks that have not been
        // purged yet are listed as well, with the time of their release.
        for (auto it = s.DBLocks.rbegin(); it != s.DBLocks.rend(); ++it) {
            const TDBLockItem& item = **it;
            QString line = IntToHex(item.ThreadId(), 8) + QStringLiteral(" : ") + item.Name() + QStringLiteral(" (") +
                           item.CreatedToString() + QLatin1Char(')') +
                           (item.FullAccess() ? QStringLiteral(" W - ") : QStringLiteral(" R - "));
            line += item.MarkedForDeletion()
                        ? QStringLiteral(" [Marked For Deletion] since ") + item.DeletedToString()
                        : QStringLiteral(" [Active]");
            lines << line;
        }
    }
    if (!s.Tracks.empty()) {
        lines << QString() << QStringLiteral("- Track Items -");
        for (const auto& track : s.Tracks) {
            QString line = IntToHex(track->ThreadId(), 8) + QStringLiteral(" : ") + track->Name() +
                           QStringLiteral(" (") + track->CreatedToString() + QLatin1Char(')');
            // The failed mark is tested first and hides a deletion mark on the same item.
            if (track->MarkedForFailed())
                line += QStringLiteral(" [Marked For Failed!!!] since ") + track->TouchedToString();
            else if (track->MarkedForDeletion())
                line += QStringLiteral(" [Marked For Deletion] since ") + track->TouchedToString();
            else
                line += QStringLiteral(" [Active]");
            line += track->IsInLock() ? QStringLiteral(" [InLock]") : QStringLiteral(" [OutsideLock]");
            lines << line;
        }
    }
}

// Saves the lines as UTF-16 little-endian with a byte-order mark and CR LF line
// ends, into a new file readable only by the user.
bool SaveReport(const QString& fileName, const QStringList& lines) {
    // The two bytes are the byte-order mark. Each UTF-16 unit then goes out low byte first, so "A"
    // becomes 41 00, and a character outside the basic plane is written as its two surrogates in
    // order.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        const QString text = line + kCRLF;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            bytes.append(char(u & 0xFF));
            bytes.append(char(u >> 8));
        }
    }
    QFile file(fileName);
    // NewOnly makes the open fail if the file has appeared since WriteReport checked the name, so
    // an existing report is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok;
}

// The file name of the report written, empty when none was.
QString WriteReport(int source, const QString& message) {
    TState& s = State();
    try {
        if (s.StartDate > s.BuildDate + kMaxDaysAfterBuild) return {};
        // Held until the file is written, so reports come out one at a time and the lists do not
        // change under the sections that read them. Other threads that store context wait
        // meanwhile.
        std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
        // Counts before the limit is tested, so errors whose report is dropped still show in
        // ErrorCount.
        ++s.ErrorCount;
        if (s.ErrorCount > kMaxReportsPerRun) return {};
        QString stack;
        try {
            // A failure while walking the stack must not cost the whole report, so it is caught
            // separately and replaced by a marker.
            stack = CurrentCallStack();
        } catch (...) {
            stack = QStringLiteral("*Failed*");
        }
        stack = QStringLiteral("GetCallStackMadExcept:") + kCRLF + stack;

        QStringList lines;
        AddComputerSection(lines);
        AddApplicationSection(s, lines);
        AddErrorSection(s, lines, source, message, stack);
        AddInfoSections(s, lines);

        const QString folder = TExceptionHandler::ErrorFolder();
        // ErrorFolder is empty when no public path is known; the report is then given up without
        // an error.
        if (folder.isEmpty() || !ForcePrivateFolder(folder)) return {};
        const QString base = TExceptionHandler::ReportBaseName(TSystemUtils::AppName());
        // A name taken within the same millisecond waits for the next one; the wait
        // is bounded so a stopped clock cannot hang the writer.
        for (int attempt = 0; attempt < 2000; ++attempt) {
            const QString fileName = folder + base + QLatin1Char(' ') +
                                     FormatDateTime(QStringLiteral("yyyymmdd hhnnss zzz"), Now()) +
                                     QStringLiteral(".dat");
            if (QFileInfo::exists(fileName)) {
                // With 2000 attempts of at least 500 microseconds, the wait lasts at least one
                // second before the report is given up.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            return SaveReport(fileName, lines) ? fileName : QString();
        }
    } catch (...) {
        // A report that cannot be written is lost; reporting never raises.
    }
    return {};
}

// A fatal error is also told on stderr, so a program without a window (a test, a
// command run from a terminal) shows why it ended.
void EchoFatalError(const QString& message, const QString& reportFile) {
    QByteArray text = "Fatal error: " + message.toUtf8() + "\n";
    if (!reportFile.isEmpty()) text += "Error report written to " + reportFile.toUtf8() + "\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    // The process ends through _Exit, which does not have to flush the C streams, so the text is
    // pushed out here.
    std::fflush(stderr);
}

[[noreturn]] void UnhandledExceptionHandler() {
    TState& s = State();
    // Restored first: should this handler itself end in std::terminate, control goes to the
    // earlier handler instead of coming back here.
    std::set_terminate(s.PreviousTerminate);
    try {
        QString text;
        // std::terminate can also be called with no exception in flight, and DescribeException
        // yields no text for types outside the two families it knows. Both cases fall through to
        // the fixed message.
        if (std::exception_ptr error = std::current_exception())
            text = TExceptionHandler::DescribeException(error).left(1024);
        if (text.isEmpty()) text = QStringLiteral("Error without message.");
        // WriteReport runs before the echo because its result, the file name, is an argument of
        // it.
        EchoFatalError(text, WriteReport(rsUnhandled, text));
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Severe error: ") + QString::fromUtf8(e.what());
        EchoFatalError(text, WriteReport(rsSevere, text));
    } catch (...) {
        const QString text = QStringLiteral("Severe error: ");
        EchoFatalError(text, WriteReport(rsSevere, text));
    }
    // Ends at once with exit code 1, without running static destructors or atexit functions, which
    // might depend on the state that just failed.
    std::_Exit(1);
}

// These three plain functions give the hooks addresses to call and pass their arguments on to the
// handler class.
void CrashStoreInfo(const QString& aName, const QString& aValue) { TExceptionHandler::StoreInfo(aName, aValue); }
void CrashStoreException(const QString& aText) { TExceptionHandler::StoreException(aText); }
void CrashHandleContinuable(const std::exception_ptr& aError) { TExceptionHandler::PackExceptionHandler(aError); }

void InstallHandlers(TState& s) {
    TCrashReportHooks::SetHandlers(&CrashStoreInfo, &CrashStoreException, &CrashHandleContinuable);
    const std::terminate_handler previous = std::set_terminate(&UnhandledExceptionHandler);
    // On a repeated call the previous handler is this very function. Saving it would make
    // UnhandledExceptionHandler restore itself, so the one saved earlier is kept.
    if (previous != &UnhandledExceptionHandler) s.PreviousTerminate = previous;
    s.OnException = &TExceptionHandler::ApplicationExceptionHandler;
}

} // namespace

// ---- context pairs and lock items ---------------------------------------------

TInfoObject::TInfoObject(QString aName, QString aValue)
    : fName(std::move(aName)), fValue(std::move(aValue)), fCreated(Now()), fModified(fCreated) {}

void TInfoObject::SetValue(const QString& aValue) {
    fValue = aValue;
    fModified = Now();
    ++fCounter;
}

TDBLockItem::TDBLockItem(QString aName, bool aFullAccess)
    : fName(std::move(aName)), fThreadId(GetCurrentThreadId()), fCreated(Now()), fFullAccess(aFullAccess) {}

QString TDBLockItem::CreatedToString() const { return FormatDateTime(kDateFormatMs, fCreated); }
QString TDBLockItem::DeletedToString() const { return FormatDateTime(kDateFormatMs, fDeleted); }
bool TDBLockItem::CanBeDeleted() const { return fMarkedForDeletion && Now() > fDeleteAfter; }

void TDBLockItem::MarkForDeletion() {
    fDeleted = Now();
    fMarkedForDeletion = true;
    // The item stays listed for 1000 milliseconds after its release, so a report written just
    // afterwards still shows the lock. The division turns milliseconds into the day fraction that
    // TDateTime uses.
    fDeleteAfter = fDeleted + 1000.0 / kMSecsPerDay;
}

TTrackItem::TTrackItem(QString aName) : fName(std::move(aName)), fThreadId(GetCurrentThreadId()), fCreated(Now()) {}

// The newest information goes in front: name "A" with info "B" becomes "B --<> A".
void TTrackItem::AddLockInfo(const QString& aInfo) { fName = aInfo + QStringLiteral(" --<> ") + fName; }
QString TTrackItem::CreatedToString() const { return FormatDateTime(kDateFormatMs, fCreated); }
QString TTrackItem::TouchedToString() const { return FormatDateTime(kDateFormatMs, fTouched); }
bool TTrackItem::CanBeDeleted() const { return fMarkedForDeletion && Now() > fDeleteAfter; }

void TTrackItem::MarkForDeletion() {
    fTouched = Now();
    fMarkedForDeletion = true;
    // Kept for 50 milliseconds if the item is inside a lock at this moment, otherwise for 200.
    fDeleteAfter = fTouched + (fIsInLock ? 50.0 : 200.0) / kMSecsPerDay;
}

// Sets no deletion mark, so a failed item does not become deletable through this call.
void TTrackItem::MarkFailed() {
    fTouched = Now();
    fMarkedForFailed = true;
}

// ---- the handler ----------------------------------------------------------------

void TExceptionHandler::StoreInfo(const QString& aName, const QString& aValue) {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    // The name is compared with regard to case, and the first match is updated in place, so the
    // item keeps its position and creation time. Further entries of the same name, added by
    // StoreInfoAlways, stay as they are.
    for (auto& info : s.Infos)
        if (info->Name() == aName) {
            info->SetValue(aValue);
            return;
        }
    s.Infos.push_back(std::make_unique<TInfoObject>(aName, aValue));
}

void TExceptionHandler::StoreInfoAlways(const QString& aName, const QString& aValue) {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    // Adds an entry even when the name exists, which keeps the whole series of values. The list
    // grows until ResetRun clears it.
    s.Infos.push_back(std::make_unique<TInfoObject>(aName, aValue));
}

void TExceptionHandler::StoreException(const QString& aMessage) { WriteReport(rsStoreException, aMessage); }

void TExceptionHandler::StoreFrozenException(const QString& aMessage) { WriteReport(rsFrozen, aMessage); }

void TExceptionHandler::ShowError(const QString& aMessage, uint32_t aThreadID) {
    if (State().ErrorBoxesOff.load()) return;
    // The box appears only when the calling thread is the main thread and also the one named by
    // the argument; otherwise the message is dropped without a trace.
    if (aThreadID != GetCurrentThreadId() || !TMainThreadQueue::IsMainThread()) return;
    ShowMessageDlg(aMessage, TMsgDlgType::mtError, mbOK, 0);
}

// Records the lock for reports and does no locking on behalf of the caller. It has to be paired
// with EndDBLock on the same thread, because the thread id is part of the match.
void TExceptionHandler::BeginDBLock(const QString& aName, bool aWrite) {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    s.DBLocks.push_back(std::make_unique<TDBLockItem>(aName, aWrite));
}

// Marks the newest unreleased entry of this thread with the given name and returns false when
// there is none. With "A", "B", "A" held, ending "A" marks the third entry and leaves the first
// active.
bool TExceptionHandler::EndDBLock(const QString& aName) {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    const uint32_t me = GetCurrentThreadId();
    bool marked = false;
    // Runs from the end so that erasing an entry does not shift those still to be visited. The
    // same pass removes expired entries of other threads too; no timer does this, so a released
    // lock can stay listed well beyond its second.
    for (size_t i = s.DBLocks.size(); i-- > 0;) {
        TDBLockItem& item = *s.DBLocks[i];
        if (!marked && item.ThreadId() == me && !item.MarkedForDeletion()) {
            if (item.Name() == aName) {
                item.MarkForDeletion();
                marked = true;
            }
            continue;
        }
        if (item.CanBeDeleted()) s.DBLocks.erase(s.DBLocks.begin() + std::ptrdiff_t(i));
    }
    return marked;
}

void TExceptionHandler::Install() { InstallHandlers(State()); }

void TExceptionHandler::ReInit() { InstallHandlers(State()); }

void TExceptionHandler::CheckCorrectExceptionHandlers() {
    if (State().OnException != &TExceptionHandler::ApplicationExceptionHandler)
        throw Exception(QStringLiteral("Application.OnException is not set correclty for our ExceptionHandler!"));
}

TExceptionHandler::TApplicationExceptionEvent TExceptionHandler::ApplicationOnException() {
    return State().OnException;
}

void TExceptionHandler::SetApplicationOnException(TApplicationExceptionEvent aEvent) { State().OnException = aEvent; }

void TExceptionHandler::ApplicationExceptionHandler(const std::exception& aError) {
    const auto* own = dynamic_cast<const Exception*>(&aError);
    const QString className = ClassNameOf(typeid(aError));
    const QString message = own ? own->Message() : QString::fromUtf8(aError.what());
    // The report is written before the box opens, so it exists even if the program is ended while
    // the box is showing.
    WriteReport(rsApplication, QStringLiteral("Exception ") + className + kCRLF + message +
                                   QStringLiteral(" at address ") + IntToHex(0, 8));
    ShowMessageDlg(message, TMsgDlgType::mtError, mbOK, 0);
}

void TExceptionHandler::PackExceptionHandler(const std::exception_ptr& aError) {
    // A null pointer would be invalid to rethrow, and during shutdown there is no longer a place
    // to show a box.
    if (!aError || ApplicationTerminating()) return;
    const QString text = DescribeException(aError);
    StoreException(text);
    if (TMainThreadQueue::IsMainThread()) {
        // The report gets the full description, while the user sees the bare message of an
        // Exception. Rethrowing is the way to reach the object behind an exception_ptr; for other
        // types the full description stays.
        QString message = text;
        try {
            std::rethrow_exception(aError);
        } catch (const Exception& e) {
            message = e.Message();
        } catch (...) {
        }
        ShowMessageAsync(message);
    }
}

void TExceptionHandler::ShowMessageAsync(const QString& aText) {
    TState& s = State();
    if (s.ErrorBoxesOff.load()) return;
    {
        std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
        // There is room for one text only: if two messages arrive before the main thread gets to
        // them, both queued calls find the second one.
        s.PendingMessage = aText;
    }
    TMainThreadQueue::Queue([&s] {
        if (ApplicationTerminating()) return;
        QString text;
        {
            std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
            // Copied under the lock and shown after its release, so an open box does not stop
            // other threads from writing reports.
            text = s.PendingMessage;
        }
        // While a box is open its event loop may run the next queued call. That call raises the
        // counter to 2, shows nothing and lowers it to 1 again, so boxes do not pile up.
        if (++s.ShownMessages == 1) ShowMessageDlg(text, TMsgDlgType::mtError, mbOK, 0);
        --s.ShownMessages;
    });
}

void TExceptionHandler::SetFormInfoProvider(TFormInfoProvider aProvider) {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    s.FormInfo = std::move(aProvider);
}

QString TExceptionHandler::ErrorFolder() {
    const QString base = TSystemUtils::GetPublicPath();
    if (base.isEmpty()) return QString();
    // The closing slash is needed, because WriteReport appends the file name directly.
    return base + QStringLiteral("/Ostrel-Hub/Errors/");
}

QString TExceptionHandler::ReportBaseName(const QString& aAppName) {
    // A blank program name would give a file name that starts with a space, so a fixed word takes
    // its place.
    if (aAppName.trimmed().isEmpty()) return QStringLiteral("Report");
    return TSystemUtils::GetValidFileName(aAppName);
}

uint32_t TExceptionHandler::ErrorCount() {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    return s.ErrorCount;
}

TDateTime TExceptionHandler::StartDate() { return State().StartDate; }
TDateTime TExceptionHandler::BuildDate() { return State().BuildDate; }

// Also shifts the age limit, since WriteReport compares these two dates before doing anything
// else.
void TExceptionHandler::SetRunDates(TDateTime aStartDate, TDateTime aBuildDate) {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    s.StartDate = aStartDate;
    s.BuildDate = aBuildDate;
}

// Opens a fresh allowance of reports and forgets the stored context. The run dates, the form
// provider and the installed handlers stay.
void TExceptionHandler::ResetRun() {
    TState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.ReportLock);
    s.ErrorCount = 0;
    s.Infos.clear();
    s.DBLocks.clear();
    s.Tracks.clear();
}

// The pointer must not be null; both callers in this file test that first. The result is empty for
// a thrown type that is neither an Exception nor a std::exception, such as an int.
QString TExceptionHandler::DescribeException(const std::exception_ptr& aError) {
    try {
        std::rethrow_exception(aError);
    } catch (const Exception& e) {
        return SafeFormat("Exception %s in module %s at %s.\r\n%s",
                          {ClassNameOf(typeid(e)), TSystemUtils::AppName(), IntToHex(0, 16), e.Message()});
    } catch (const std::exception& e) {
        return SafeFormat("Exception %s in module %s at %s.\r\n%s",
                          {ClassNameOf(typeid(e)), TSystemUtils::AppName(), IntToHex(0, 16), QString::fromUtf8(e.what())});
    } catch (...) {
        return QString();
    }
}

} // namespace vellumite
