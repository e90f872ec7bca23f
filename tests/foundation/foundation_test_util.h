#pragma once
// Helpers shared by the runtime-core tests.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/exceptions.h"

namespace vellumite::test {

// How long a test waits for a worker thread at most: a bound against hanging, never a
// claim about speed (a wait ends as soon as the worker does).
constexpr uint32_t kWorkerWaitBoundMs = 60000;

// The message of the Exception `f` raises, or "<nothing raised>".
inline QString MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

// Records what reaches the crash-report hooks while it lives, then puts the
// previous entry points back.
class TCrashReportRecorder {
public:
    TCrashReportRecorder() : fPrevious(TCrashReportHooks::Handlers()) {
        std::lock_guard<std::mutex> guard(Lock());
        Infos().clear();
        Reports().clear();
        Continuables().clear();
        TCrashReportHooks::SetHandlers(&StoreInfo, &StoreException, &HandleContinuable);
    }
    ~TCrashReportRecorder() { TCrashReportHooks::SetHandlers(fPrevious); }

    QStringList InfosSeen() const { return Copy(Infos()); }
    QStringList ReportsSeen() const { return Copy(Reports()); }
    QStringList ContinuablesSeen() const { return Copy(Continuables()); }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static QStringList& Infos() {
        static QStringList list;
        return list;
    }
    static QStringList& Reports() {
        static QStringList list;
        return list;
    }
    static QStringList& Continuables() {
        static QStringList list;
        return list;
    }
    static QStringList Copy(const QStringList& list) {
        std::lock_guard<std::mutex> guard(Lock());
        return list;
    }
    static void StoreInfo(const QString& name, const QString& value) {
        std::lock_guard<std::mutex> guard(Lock());
        Infos().append(name + QStringLiteral(" = ") + value);
    }
    static void StoreException(const QString& text) {
        std::lock_guard<std::mutex> guard(Lock());
        Reports().append(text);
    }
    static void HandleContinuable(const std::exception_ptr& error) {
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            text = QString::fromUtf8(e.ClassName()) + QStringLiteral(": ") + e.Message();
        } catch (...) {
            text = QStringLiteral("?");
        }
        std::lock_guard<std::mutex> guard(Lock());
        Continuables().append(text);
    }
    TCrashReportHooks::THandlers fPrevious;
};

} // namespace vellumite::test
