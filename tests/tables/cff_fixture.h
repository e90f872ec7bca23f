#pragma once
// Helpers of the CFF tests: bytes from hex and the message of the error a call raises.
#include <QByteArray>
#include <QString>

#include "platform/exception.h"

namespace vellumite::cff {

inline QByteArray Hex(const char* aHex) { return QByteArray::fromHex(aHex); }

// The message of the engine exception aCall raises; "(no error)" when it raises none.
template <typename F>
QString ErrorOf(F&& aCall)
{
    try {
        aCall();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace vellumite::cff
