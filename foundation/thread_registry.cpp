/*
 * Records the threads of the process in one mutex-guarded list behind the global pointer
 * gRegistry. Each static method that uses the list loads the pointer, gives up when it is null,
 * and then holds fSection while it reads or changes entries. State updates go to the newest entry
 * with the given thread id. Entries stay until shutdown, so Output can also list threads that have
 * ended, and lookups hand out copies instead of pointers into the list.
 */
#include "foundation/thread_registry.h"

#include <QLocale>
#include <atomic>

#include "platform/format.h"
#include "platform/threads.h"

namespace vellumite {

QString ThreadExWaitStateName(TThreadExWaitState aState) {
    switch (aState) {
    case wsInitializing: return QStringLiteral("Initializing");
    case wsTerminating: return QStringLiteral("Terminating");
    case wsTerminated: return QStringLiteral("Terminated");
    case wsBlocked: return QStringLiteral("Blocked");
    case wsRunning: return QStringLiteral("Running");
    case wsSleeping: return QStringLiteral("Sleeping");
    case wsFinished: return QStringLiteral("Finished");
    }
    // Reached only for a value outside the enumeration, which prints as an empty name.
    return QString();
}

namespace threading {

namespace {
std::atomic<TThreadList*> gRegistry{nullptr};

// The registry keeps texts of its own: a text shared with the calling thread would
// be freed by whichever thread drops it last.
QString OwnCopy(const QString& aText) {
    QString copy = aText;
    // The assignment above merely shares the text's buffer; detach gives the copy a buffer of its
    // own.
    copy.detach();
    return copy;
}

// Program start-up creates the registry with the main thread's entry; shutdown
// detaches and frees it.
struct TRegistryUnit {
    TRegistryUnit() {
        // The pointer must be set before AddThread runs, because AddThread returns without adding
        // anything while gRegistry is null.
        gRegistry = new TThreadList;
        TThreadList::AddThread(nullptr, GetCurrentThreadId(), QStringLiteral("MainVCL"));
    }
    // The exchange clears the pointer before the list is freed, so a call that loads it afterwards
    // finds null and returns.
    ~TRegistryUnit() { delete gRegistry.exchange(nullptr); }
} gRegistryUnit;

// "yyyy-mm-dd hh:nn:ss:zzz" with the user's time separator in place of ":".
QChar LocaleTimeSeparator() {
    // Takes the first character of the short time format that is neither a letter nor a space:
    // "HH:mm" gives ":", and "HH.mm" gives ".".
    for (const QChar c : QLocale().timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace()) return c;
    return u':';
}

QString StampText(TDateTime aValue) {
    // Worked out once, on the first stamp; a later change of locale does not affect the output.
    static const QChar separator = LocaleTimeSeparator();
    QString text = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss:zzz"), aValue);
    // Only colons are replaced, so the date keeps its dashes: with "." as separator, 14:05:09:123
    // becomes 14.05.09.123.
    text.replace(u':', separator);
    return text;
}
} // namespace

TThreadList::TThreadList() = default;
TThreadList::~TThreadList() = default;

TThreadObject* TThreadList::FindLast(uint32_t aThreadId) {
    // Searches from the back because the system may reuse the id of an ended thread, whose old
    // entry is still listed; the newest entry is the one that counts. The caller must hold
    // fSection, and the returned pointer may be used only while it does.
    for (auto it = fThreads.rbegin(); it != fThreads.rend(); ++it)
        if ((*it)->ThreadId == aThreadId) return it->get();
    return nullptr;
}

void TThreadList::AddThread(const void* aThread, uint32_t aThreadId, const QString& aThreadName) {
    TThreadList* self = gRegistry.load();
    if (!self) return;
    std::lock_guard<std::mutex> guard(self->fSection);
    // A thread object that already has an entry in a state other than wsTerminated is not added
    // again, whatever id or name is passed. After termination the same pointer gets a new entry
    // and the old one stays. The main thread's entry has a null pointer, so another call with null
    // is ignored until that entry is terminated.
    for (auto it = self->fThreads.rbegin(); it != self->fThreads.rend(); ++it)
        if ((*it)->Thread == aThread && (*it)->ThreadState != wsTerminated) return;
    auto entry = std::make_unique<TThreadObject>();
    entry->Thread = aThread;
    entry->ThreadId = aThreadId;
    entry->ThreadName = OwnCopy(aThreadName);
    entry->ThreadState = wsInitializing;
    entry->LastStateChange = Now();
    self->fThreads.push_back(std::move(entry));
}

void TThreadList::SetThreadState(uint32_t aThreadId, TThreadExWaitState aThreadState, const QString& aInfo) {
    TThreadList* self = gRegistry.load();
    if (!self) return;
    std::lock_guard<std::mutex> guard(self->fSection);
    // An id without an entry is ignored; no entry is created for it.
    if (TThreadObject* entry = self->FindLast(aThreadId)) {
        entry->ThreadState = aThreadState;
        entry->ThreadStateInfo = OwnCopy(aInfo);
        entry->LastStateChange = Now();
    }
}

void TThreadList::SetThreadWaitState(bool aBlocked, const QString& aInfo) {
    TThreadList* self = gRegistry.load();
    if (!self) return;
    std::lock_guard<std::mutex> guard(self->fSection);
    // Blocking has its own flag, text and time, apart from ThreadState, so a thread can be shown
    // as running and blocked at once. It can be set only for the calling thread.
    if (TThreadObject* entry = self->FindLast(GetCurrentThreadId())) {
        entry->ThreadBlocked = aBlocked;
        entry->ThreadBlockedInfo = OwnCopy(aInfo);
        entry->LastBlockedChange = Now();
    }
}

bool TThreadList::GetThreadObject(uint32_t aThreadId, TThreadObject& aObject) {
    TThreadList* self = gRegistry.load();
    if (!self) return false;
    std::lock_guard<std::mutex> guard(self->fSection);
    TThreadObject* entry = self->FindLast(aThreadId);
    if (!entry) return false;
    // The assignment copies the fields but shares the text buffers with the entry, so the three
    // texts are then replaced by separate copies, all while the lock is held.
    aObject = *entry;
    aObject.ThreadName = OwnCopy(entry->ThreadName);
    aObject.ThreadStateInfo = OwnCopy(entry->ThreadStateInfo);
    aObject.ThreadBlockedInfo = OwnCopy(entry->ThreadBlockedInfo);
    return true;
}

bool TThreadList::GetCurrentThreadObject(TThreadObject& aObject) {
    return GetThreadObject(GetCurrentThreadId(), aObject);
}

void TThreadList::Output(QStringList& aStringList) {
    TThreadList* self = gRegistry.load();
    if (!self) return;
    std::lock_guard<std::mutex> guard(self->fSection);
    for (const auto& entry : self->fThreads) {
        // A line reads like "0000001F : MainVCL - Running (since stamp) : info"; the last part is
        // empty when no state text was given.
        QString line = IntToHex(entry->ThreadId, 8) + QStringLiteral(" : ") + entry->ThreadName +
                       QStringLiteral(" - ") + ThreadExWaitStateName(entry->ThreadState) +
                       QStringLiteral(" (since ") + StampText(entry->LastStateChange) + QStringLiteral(") : ") +
                       entry->ThreadStateInfo;
        if (entry->ThreadBlocked)
            line += QStringLiteral(" - Blocked (since ") + StampText(entry->LastBlockedChange) +
                    QStringLiteral(") : ") + entry->ThreadBlockedInfo;
        aStringList.append(line);
    }
}

int TThreadList::Count() {
    TThreadList* self = gRegistry.load();
    if (!self) return 0;
    std::lock_guard<std::mutex> guard(self->fSection);
    // Counts entries, not live threads: terminated ones are included.
    return static_cast<int>(self->fThreads.size());
}

} // namespace threading
} // namespace vellumite
