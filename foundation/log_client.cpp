#include "foundation/log_client.h"

#include "foundation/unit_initializer.h"
#include "platform/datetime.h"
#include "platform/threads.h"

namespace vellumite {

TLogClient::TLogClient()
    : fPipeClient(std::make_unique<TPipeClient>(QString(), QStringLiteral("QZ_LogServer_1"))),
      fEventObject(std::make_unique<TEvent>(false, false)) {
    fFrequency = QueryPerformanceFrequency();
    fIsHighResolution = fFrequency > 0;
    if (!fIsHighResolution) fFrequency = 1000;
    fStart = fIsHighResolution ? QueryPerformanceCounter() : static_cast<int64_t>(TickCount64());
    fActive = true;
    LogString(QStringLiteral("TLogClient Created"), 0);
    fThread = std::thread([this] { Execute(); });
}

TLogClient::~TLogClient() {
    LogString(QStringLiteral("TLogClient Gotta go now..."), 0);
    fTerminated = true;
    fEventObject->SetEvent();
    if (fThread.joinable()) fThread.join();
    fActive = false;
}

void TLogClient::Execute() {
    SetCurrentThreadName(QStringLiteral("TLogClient"));
    // The standard tags and the start lines are announced to the log, which records
    // nothing.
    static const struct {
        const char* name;
        int tag;
    } kTags[] = {{"Info", 0},          {"Console", 600},  {"FontIssue", 100},   {"Warning", 6666},
                 {"Error", 9999},      {"Fatal", 8877},   {"Performance", 200}, {"Garbage", 210},
                 {"Thread", 300},      {"SQLite", 400},   {"Progress", 500},    {"Object", 700},
                 {"Order", 800},       {"Communication", 2500}, {"Important", 2900}, {"Objects", 1234}};
    for (const auto& t : kTags)
        LogCommand(SafeFormat(QStringLiteral("Tag=%d:") + QString::fromLatin1(t.name), {t.tag}), 0);
    // The start lines (program title and start time, file name, name and version)
    // would follow here; they are not composed because nothing records them, and
    // composing them would touch the application object from this thread, which may
    // outlive it at program exit.
    try {
        Flush();
        for (;;) {
            fEventObject->WaitFor(TEvent::INFINITE);
            Flush();
            if (fTerminated) break;
        }
    } catch (...) {
        // A failure ends the loop; the client goes on without a thread.
    }
}

void TLogClient::Flush() {
    TNamedPipeObjectList batch;
    {
        std::lock_guard<std::mutex> guard(fCriticalSection);
        batch.swap(fLogMessages);
    }
    for (auto& record : batch) Send(*record);
}

void TLogClient::Send(TNamedPipeObject& aRecord) {
    // Without a connection signature (nothing ever sets one) the record is dropped
    // unsent, so the pipe is never opened.
    if (fLogSignature == 0) return;
    aRecord.ConnectID = fLogSignature;
    fPipeClient->SendMessage(aRecord);
}

uint32_t TLogClient::LogRegTag(const QString& aName) {
    std::lock_guard<std::mutex> guard(fTagLock);
    for (int i = 0; i < fRegLogTags.size(); ++i)
        if (fRegLogTags.at(i).compare(aName, Qt::CaseInsensitive) == 0) return 1000u + static_cast<uint32_t>(i);
    const uint32_t tag = 1000u + static_cast<uint32_t>(fRegLogTags.size());
    fRegLogTags.append(aName);
    LogCommand(SafeFormat(QStringLiteral("Tag=%d:%s"), {tag, aName}), 0);
    return tag;
}

void TLogClient::SetActive(bool aValue) {
    fActive = aValue;
    if (!aValue) {
        std::lock_guard<std::mutex> guard(fCriticalSection);
        fLogMessages.clear();
    }
    LogString(QStringLiteral("Set TLogClient.Active to ") + (aValue ? QStringLiteral("True") : QStringLiteral("False")),
              0);
}

int TLogClient::QueuedCount() {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    return static_cast<int>(fLogMessages.size());
}

void TLogCollector::LogFatal(const QString& aString) { TCrashReportHooks::StoreException(aString); }

namespace {
// Priority 0: the log client is the last service to stop.
const bool gRegistered = TUnitInitializer::RegisterService<0, nullptr, &TLogCollector::FreeInstance>();
} // namespace

} // namespace vellumite
