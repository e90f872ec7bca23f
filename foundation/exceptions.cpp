/*
 * Supplies class names, log tags, raising and crash-report forwarding for the classes built on
 * TObjectEx. An object's raise asks the virtual ErrorClass(), so code in a base class throws the
 * exception type of the derived one. Tags and log commands are handed to TLogCollector. Crash
 * reports go through three process-wide function pointers that SetHandlers replaces, and a null
 * pointer turns its call into a no-op.
 */
#include "foundation/exceptions.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "foundation/log_client.h"

namespace vellumite {

QString ClassNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    // The raw type name stands in when demangling fails, so the cut below still has text to work
    // on.
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
    // Drop template arguments' namespaces last: cut at the last "::" outside "<...>".
    int depth = 0;
    int cut = -1;
    // Separators inside template arguments are skipped by counting angle brackets. For
    // "vellumite::TThreadEx" the colons are at 9 and 10, so cut is 10 and the result starts at 11:
    // "TThreadEx".
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'<') ++depth;
        else if (c == u'>') --depth;
        else if (depth == 0 && c == u':' && i + 1 < name.size() && name.at(i + 1) == u':') cut = i + 1;
    }
    return cut >= 0 ? name.mid(cut + 1) : name;
}

QString TExceptionClass::Name() const { return ClassNameOf(*fType); }

namespace {
// The log tag of every class that does not declare its own. 0 until registered.
std::atomic<uint32_t> gDefaultLogTag{0};
} // namespace

uint32_t TObjectEx::ClassLogTag() {
    uint32_t tag = gDefaultLogTag.load();
    if (tag == 0) {
        tag = RegLogTag(QStringLiteral("Default"));
        gDefaultLogTag.store(tag);
    }
    return tag;
}

uint32_t TObjectEx::RegisterTag(const QString& aName) { return TLogCollector::RegLogTag(aName); }

void TObjectEx::LogCommand(const QString& aString, uint32_t aTag) { TLogCollector::LogCommand(aString, aTag); }

bool TObjectEx::Equals(const TObjectEx*) const {
    // CheckCondition only hands its condition back, so control goes on to the return and the
    // caller gets false, not an exception.
    CheckCondition(false, QStringLiteral("TObjectEx.Equals -> This is probably not what you are looking for!"));
    return false;
}

QString TObjectEx::ToString() const {
    CheckCondition(false, QStringLiteral("TObjectEx.ToString -> This is probably not what you are looking for!"));
    return QString();
}

void TObjectEx::RaiseError(const QString& aError) const { ErrorClass().Raise(aError); }

void TObjectEx::RaiseError(const QString& aFormat, std::initializer_list<TVarRec> aArgs) const {
    ErrorClass().Raise(SafeFormat(aFormat, aArgs));
}

void TObjectEx::RaiseError(const QString& aFormat, std::span<const TVarRec> aArgs) const {
    ErrorClass().Raise(SafeFormat(aFormat, aArgs));
}

// ErrorClass() is not consulted here; the caller picks the class. With "failed" on a
// TGarbageCollectorInstance the text is "TGarbageCollectorInstance.failed".
void TObjectEx::RaiseErrorAs(const QString& aMessage, TExceptionClass aClass) const {
    const QString text = ClassName() + u'.' + aMessage;
    LogError(text);
    aClass.Raise(text);
}

// A report that fails itself is dropped: reporting must never end the code that
// reports.
namespace {
std::atomic<TCrashReportHooks::TStoreInfoProc> gStoreInfo{nullptr};
std::atomic<TCrashReportHooks::TStoreExceptionProc> gStoreException{nullptr};
std::atomic<TCrashReportHooks::THandleContinuableProc> gHandleContinuable{nullptr};
} // namespace

void TCrashReportHooks::SetHandlers(TStoreInfoProc aStoreInfo, TStoreExceptionProc aStoreException,
                                    THandleContinuableProc aHandleContinuable) {
    // Each pointer is atomic by itself, but the three are not replaced as one set.
    gStoreInfo = aStoreInfo;
    gStoreException = aStoreException;
    gHandleContinuable = aHandleContinuable;
}

TCrashReportHooks::THandlers TCrashReportHooks::Handlers() {
    return THandlers{gStoreInfo.load(), gStoreException.load(), gHandleContinuable.load()};
}

void TCrashReportHooks::StoreInfo(const QString& aName, const QString& aValue) {
    // One load serves both the test and the call, so a handler replaced in between cannot turn the
    // call into one through null.
    if (auto proc = gStoreInfo.load()) {
        try {
            proc(aName, aValue);
        } catch (...) {
        }
    }
}

void TCrashReportHooks::StoreException(const QString& aText) {
    if (auto proc = gStoreException.load()) {
        try {
            proc(aText);
        } catch (...) {
        }
    }
}

void TCrashReportHooks::HandleContinuable(const std::exception_ptr& aError) {
    if (auto proc = gHandleContinuable.load()) {
        try {
            proc(aError);
        } catch (...) {
        }
    }
}

} // namespace vellumite
