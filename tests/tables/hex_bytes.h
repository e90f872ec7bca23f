#pragma once
// Bytes from hex digits, as the table tests write their expected records.
#include <QByteArray>

namespace vellumite {

inline QByteArray Hex(const char* aHex) { return QByteArray::fromHex(aHex); }

} // namespace vellumite
