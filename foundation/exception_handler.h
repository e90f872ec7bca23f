#pragma once
// TExceptionHandler: the program's crash and error reporting. Every failure the
// process meets is written as an error report: a UTF-16 text file in the user's
// private error folder describing the computer, the program, the error, all threads,
// the context pairs stored by the program and the lock-tracking items. At most ten
// reports are written a run, none when the program runs more than 100 days after
// its build date. All operations are static; the state is process-wide.
//
// Loading the engine installs nothing: the program's start-up calls Install, which
// puts in the terminate handler, the crash-report entry points of foundation/exceptions.h
// and the application's exception event. An exception that escapes is reported and told
// on stderr ("Fatal error: ..." and the report's file name), and the process ends with 1.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/datetime.h"

namespace vellumite {

// A context pair printed in every report.
class TInfoObject {
public:
    TInfoObject(QString aName, QString aValue);
    const QString& Name() const { return fName; }
    const QString& Value() const { return fValue; }
    // Stores the value, sets Modified to now and counts the change.
    void SetValue(const QString& aValue);
    TDateTime Created() const { return fCreated; }
    TDateTime Modified() const { return fModified; }
    uint32_t Counter() const { return fCounter; }

private:
    QString fName, fValue;
    TDateTime fCreated, fModified;
    uint32_t fCounter = 1;
};

// A lock taken on a shared resource.
class TDBLockItem {
public:
    TDBLockItem(QString aName, bool aFullAccess);
    const QString& Name() const { return fName; }
    QString CreatedToString() const;
    QString DeletedToString() const;
    uint32_t ThreadId() const { return fThreadId; }
    bool CanBeDeleted() const;
    bool MarkedForDeletion() const { return fMarkedForDeletion; }
    bool FullAccess() const { return fFullAccess; }
    void MarkForDeletion();

private:
    QString fName;
    uint32_t fThreadId;
    TDateTime fCreated, fDeleted = 0;
    bool fMarkedForDeletion = false;
    TDateTime fDeleteAfter = 0;
    bool fFullAccess;
};

// A tracked operation.
class TTrackItem {
public:
    explicit TTrackItem(QString aName);
    const QString& Name() const { return fName; }
    void AddLockInfo(const QString& aInfo);
    QString CreatedToString() const;
    QString TouchedToString() const;
    uint32_t ThreadId() const { return fThreadId; }
    bool CanBeDeleted() const;
    bool MarkedForDeletion() const { return fMarkedForDeletion; }
    bool MarkedForFailed() const { return fMarkedForFailed; }
    bool IsInLock() const { return fIsInLock; }
    void InLock() { fIsInLock = true; }
    void MarkForDeletion();
    void MarkFailed();

private:
    QString fName;
    uint32_t fThreadId;
    TDateTime fCreated, fTouched = 0;
    bool fMarkedForDeletion = false, fMarkedForFailed = false;
    TDateTime fDeleteAfter = 0;
    bool fIsInLock = false;
};

// The report sources printed in the "Source" line.
enum TReportSource : int {
    rsStoreException = 1,
    rsUnhandled = 3,
    rsApplication = 4,
    rsSevere = 5,
    rsFrozen = 6,
};

class TExceptionHandler {
public:
    TExceptionHandler() = delete;

    static void StoreInfo(const QString& aName, const QString& aValue);
    static void StoreInfoAlways(const QString& aName, const QString& aValue);
    // Writes a report with source 1 (silently).
    static void StoreException(const QString& aMessage);
    // Writes a report with source 6.
    static void StoreFrozenException(const QString& aMessage);
    // Shows the message in an error box when called on the main thread with its id.
    static void ShowError(const QString& aMessage, uint32_t aThreadID);
    static void BeginDBLock(const QString& aName, bool aWrite);
    static bool EndDBLock(const QString& aName);
    // Installs the process-wide handlers; the program's start-up calls it first thing.
    static void Install();
    // Installs the handlers again.
    static void ReInit();
    // Raises when the application's exception event is no longer ours.
    static void CheckCorrectExceptionHandlers();

    // The application's exception event: the main loop hands every exception that
    // reaches it here (the application installs its loop's hook to call it).
    using TApplicationExceptionEvent = void (*)(const std::exception& aError);
    static TApplicationExceptionEvent ApplicationOnException();
    static void SetApplicationOnException(TApplicationExceptionEvent aEvent);
    // Writes a report with source 4, then shows the error box.
    static void ApplicationExceptionHandler(const std::exception& aError);

    // A caught exception handed over by a background loop: reported and dropped;
    // shown (one at a time) when it happened on the main thread.
    static void PackExceptionHandler(const std::exception_ptr& aError);
    // Shows `aText` in an error dialog on the main thread unless one is showing.
    static void ShowMessageAsync(const QString& aText);

    // Lines describing the active form and control, supplied by the application.
    using TFormInfoProvider = std::function<void(QStringList& aLines)>;
    static void SetFormInfoProvider(TFormInfoProvider aProvider);

    // The folder of the reports: the user's state folder, "Ostrel-Hub/Errors/".
    static QString ErrorFolder();
    // The file-safe program name, or "Report" when it is empty.
    static QString ReportBaseName(const QString& aAppName);
    static uint32_t ErrorCount();
    static TDateTime StartDate();
    static TDateTime BuildDate();

    // For tests and embedders: the run's start and build dates, and a fresh run
    // (error count 0, no pairs, no lock items).
    static void SetRunDates(TDateTime aStartDate, TDateTime aBuildDate);
    static void ResetRun();

    // The text of an exception as reports print it.
    static QString DescribeException(const std::exception_ptr& aError);
};

} // namespace vellumite
