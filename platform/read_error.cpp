/*
 * Throws the readers' shared error with its one fixed message.
 */
#include "platform/read_error.h"

#include "platform/exception.h"

namespace vellumite {

void RaiseStreamReadError() { throw EReadError(QStringLiteral("Stream read error")); }

} // namespace vellumite
