#include "platform/numeric.h"

namespace vellumite {

void RaiseInvalidOp() { throw EInvalidOp(QStringLiteral("Invalid floating point operation")); }

} // namespace vellumite
