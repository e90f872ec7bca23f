#pragma once
// TObjectEx: the common base of the engine's and the services' classes, and the
// standard way to raise an error.
//
// Class operations in C++
// -----------------------
// The object base's hooks are class-level operations: they can be asked of a class
// without an object (the singleton facades do that) and of an object, where they
// dispatch through the object's class. C++ has no virtual static functions, so each
// hook has two forms:
//
//   * a virtual const member (`ErrorClass()`, `GetLogTag()`, ...) for dispatch
//     through an object; `RaiseError(...)` called inside a member function uses it;
//   * a static member of the same class with the prefix "Class"
//     (`ClassErrorClass()`, `ClassLogTag()`) for calls on a class itself. A derived
//     class's static member hides the base's, so `TThreadEx::ClassErrorClass()` is
//     the worker's class and `TObjectEx::ClassErrorClass()` the base's.
//
// A class that names its own exception class writes VELLUMITE_ERROR_CLASS(EMyError)
// in its body; a class with its own log tag writes VELLUMITE_LOG_TAG("Name"). From a
// static member function (a "class method") raise with
// `RaiseErrorOf<ThisClass>(text)`, which uses ThisClass::ClassErrorClass().
//
// Exception class references
// --------------------------
// TExceptionClass is a value that names an exception class: TExceptionClass::Of<E>()
// for any E derived from Exception. It can raise a new exception of that class with
// a message (`Raise`), make one without raising (`Make`), tell its name (`Name`) and
// test whether a caught exception is of that class or derived from it (`IsClassOf`).
//
// The formatted variants take the platform's argument list (TVarRec, platform/format.h).

#include <QString>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <typeinfo>

#include "platform/exception.h"
#include "platform/format.h"

namespace vellumite {

// A reference to an exception class derived from Exception.
class TExceptionClass {
public:
    template <class E>
    static TExceptionClass Of() {
        static_assert(std::is_base_of_v<Exception, E>, "an exception class derives from Exception");
        return TExceptionClass(&RaiseImpl<E>, &MakeImpl<E>, &IsImpl<E>, &typeid(E));
    }

    // Raises a new exception of this class with `message`.
    [[noreturn]] void Raise(const QString& message) const {
        fRaise(message);
        std::terminate();  // not reached: fRaise always raises
    }
    // A new exception of this class, not raised.
    std::exception_ptr Make(const QString& message) const { return fMake(message); }
    // True when `e` is of this class or of a class derived from it.
    bool IsClassOf(const std::exception& e) const { return fIs(e); }
    // The class name as reports print it ("EThreadExException").
    QString Name() const;

    friend bool operator==(const TExceptionClass& a, const TExceptionClass& b) { return *a.fType == *b.fType; }

private:
    using TRaise = void (*)(const QString&);
    using TMake = std::exception_ptr (*)(const QString&);
    using TIs = bool (*)(const std::exception&);

    TExceptionClass(TRaise raise, TMake make, TIs is, const std::type_info* type)
        : fRaise(raise), fMake(make), fIs(is), fType(type) {}

    template <class E>
    [[noreturn]] static void RaiseImpl(const QString& message) {
        throw E(message);
    }
    template <class E>
    static std::exception_ptr MakeImpl(const QString& message) {
        return std::make_exception_ptr(E(message));
    }
    template <class E>
    static bool IsImpl(const std::exception& e) {
        return dynamic_cast<const E*>(&e) != nullptr;
    }

    TRaise fRaise;
    TMake fMake;
    TIs fIs;
    const std::type_info* fType;
};

// The class name of `type` without namespaces ("TThreadEx").
QString ClassNameOf(const std::type_info& type);

// Declares the class's exception class in both forms (see the top of this file).
#define VELLUMITE_ERROR_CLASS(E)                                                          \
    static ::vellumite::TExceptionClass ClassErrorClass() {                               \
        return ::vellumite::TExceptionClass::Of<E>();                                     \
    }                                                                                     \
    ::vellumite::TExceptionClass ErrorClass() const override { return ClassErrorClass(); }

// Declares the class's own log tag, registered once under `name`.
#define VELLUMITE_LOG_TAG(name)                                                           \
    static uint32_t ClassLogTag() {                                                       \
        static const uint32_t tag = ::vellumite::TObjectEx::RegisterTag(QStringLiteral(name)); \
        return tag;                                                                       \
    }                                                                                     \
    uint32_t GetLogTag() const override { return ClassLogTag(); }

class TObjectEx {
public:
    TObjectEx() = default;
    virtual ~TObjectEx() = default;
    TObjectEx(const TObjectEx&) = default;
    TObjectEx& operator=(const TObjectEx&) = default;

    // The class name without namespaces, as reports and thread names use it.
    QString ClassName() const { return ClassNameOf(typeid(*this)); }

    // --- Class operations, in the order the base introduces them. ---

    // The log tag. One cached number ("Default") serves every class that does not
    // declare its own tag.
    virtual uint32_t GetLogTag() const { return ClassLogTag(); }
    static uint32_t ClassLogTag();
    uint32_t LogTag() const { return GetLogTag(); }
    // Registers `aName` with the log client (creating it on first use) and returns
    // its number: 1000 plus its position in the tag list.
    static uint32_t RegLogTag(const QString& aName) { return RegisterTag(aName); }

    // The logging hooks record nothing.
    static void LogException(const QString&) {}
    static void LogMessage(const QString&) {}
    static void LogMessage(const QString&, std::span<const TVarRec>) {}
    static void LogMessage(const QString&, std::initializer_list<TVarRec>) {}
    static void LogError(const QString&) {}
    static void LogError(const QString&, std::initializer_list<TVarRec>) {}
    static void LogFatal(const QString&) {}
    static void LogFatal(const QString&, std::initializer_list<TVarRec>) {}
    static void LogWarning(const QString&) {}
    static void LogWarning(const QString&, std::initializer_list<TVarRec>) {}
    // Passes both on to the log collector, which records nothing.
    static void LogCommand(const QString& aString, uint32_t aTag);
    static void LogMessageFmt(const QString&, std::initializer_list<TVarRec>) {}

    // Assertion hooks: hand back the condition, raise and record nothing; the
    // arguments are not formatted.
    static bool CheckCondition(bool aCondition, const QString&) { return aCondition; }
    static bool CheckConditionFmt(bool aCondition, const QString&, std::initializer_list<TVarRec>) {
        return aCondition;
    }

    // The exception class this class raises: Exception here.
    virtual TExceptionClass ErrorClass() const { return ClassErrorClass(); }
    static TExceptionClass ClassErrorClass() { return TExceptionClass::Of<Exception>(); }

    // --- Root-object overrides. ---

    // Objects of this family have no value equality: false for every argument, the
    // object itself included.
    virtual bool Equals(const TObjectEx* other) const;
    // No text form: an empty string.
    virtual QString ToString() const;

    // --- Raising. ---

    // Raises an exception of ErrorClass() (dispatched on the object's class).
    [[noreturn]] void RaiseError(const QString& aError) const;
    // The message is built with SafeFormat, which never raises.
    [[noreturn]] void RaiseError(const QString& aFormat, std::initializer_list<TVarRec> aArgs) const;
    [[noreturn]] void RaiseError(const QString& aFormat, std::span<const TVarRec> aArgs) const;

    // The same on a class: raises C::ClassErrorClass().
    template <class C>
    [[noreturn]] static void RaiseErrorOf(const QString& aError) {
        C::ClassErrorClass().Raise(aError);
    }
    template <class C>
    [[noreturn]] static void RaiseErrorOf(const QString& aFormat, std::initializer_list<TVarRec> aArgs) {
        C::ClassErrorClass().Raise(SafeFormat(aFormat, aArgs));
    }

    // Raises `aClass` with the class name, "." and the message; the text also goes
    // to LogError.
    [[noreturn]] void RaiseErrorAs(const QString& aMessage, TExceptionClass aClass) const;

    // Does nothing; classes call it on entry and exit of operations.
    void CheckValidInstance() const {}

    // Tag registration behind GetLogTag (see log_client.h).
    static uint32_t RegisterTag(const QString& aName);
};

// The exception classes of the runtime core.
VELLUMITE_DECLARE_EXCEPTION(ESynchronizedException, Exception);
VELLUMITE_DECLARE_EXCEPTION(EThreadExException, Exception);
VELLUMITE_DECLARE_EXCEPTION(EProgressThreadAborted, Exception);
VELLUMITE_DECLARE_EXCEPTION(ENamedPipeSocketException, Exception);
VELLUMITE_DECLARE_EXCEPTION(ENamedPipeNotConnected, ENamedPipeSocketException);

// The crash-report platform as the runtime core reaches it. The exception handler
// installs its entry points at start-up (SetHandlers); until then every call does
// nothing. All entry points may be called from any thread.
class TCrashReportHooks {
public:
    using TStoreInfoProc = void (*)(const QString& aName, const QString& aValue);
    using TStoreExceptionProc = void (*)(const QString& aText);
    using THandleContinuableProc = void (*)(const std::exception_ptr& aError);

    struct THandlers {
        TStoreInfoProc storeInfo = nullptr;
        TStoreExceptionProc storeException = nullptr;
        THandleContinuableProc handleContinuable = nullptr;
    };

    static void SetHandlers(TStoreInfoProc aStoreInfo, TStoreExceptionProc aStoreException,
                            THandleContinuableProc aHandleContinuable);
    static void SetHandlers(const THandlers& aHandlers) {
        SetHandlers(aHandlers.storeInfo, aHandlers.storeException, aHandlers.handleContinuable);
    }
    // The installed entry points (so a test can put them back).
    static THandlers Handlers();

    // Stores a context pair that the next report prints.
    static void StoreInfo(const QString& aName, const QString& aValue);
    // Writes an error report carrying `aText`.
    static void StoreException(const QString& aText);
    // Hands a caught exception to the crash-report handling as continuable: it is
    // reported and dropped.
    static void HandleContinuable(const std::exception_ptr& aError);
};

} // namespace vellumite
