#pragma once
// The root of the program's exception hierarchy. Every error the program raises
// carries one user-facing text.

#include <QString>
#include <QByteArray>
#include <exception>

namespace vellumite {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : fMessage(std::move(message)), fUtf8(fMessage.toUtf8()) {}
    ~Exception() override = default;

    const QString& Message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

    // The class name as the program's own reports print it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    QString fMessage;
    QByteArray fUtf8;
};

// Declares an exception class `Name` derived from `Base` with the same constructor.
#define VELLUMITE_DECLARE_EXCEPTION(Name, Base)                                 \
    class Name : public Base {                                                  \
    public:                                                                     \
        using Base::Base;                                                       \
        const char* ClassName() const noexcept override { return #Name; }       \
    }

VELLUMITE_DECLARE_EXCEPTION(EConvertError, Exception);
VELLUMITE_DECLARE_EXCEPTION(EStreamError, Exception);
VELLUMITE_DECLARE_EXCEPTION(EReadError, EStreamError);
VELLUMITE_DECLARE_EXCEPTION(EWriteError, EStreamError);
VELLUMITE_DECLARE_EXCEPTION(EFOpenError, EStreamError);
VELLUMITE_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VELLUMITE_DECLARE_EXCEPTION(EListError, Exception);
VELLUMITE_DECLARE_EXCEPTION(EArgumentException, Exception);
VELLUMITE_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
VELLUMITE_DECLARE_EXCEPTION(EOutOfMemory, Exception);
// File-system failures: the system's message and the path.
VELLUMITE_DECLARE_EXCEPTION(EInOutError, Exception);
VELLUMITE_DECLARE_EXCEPTION(EFileNotFoundException, Exception);

} // namespace vellumite
