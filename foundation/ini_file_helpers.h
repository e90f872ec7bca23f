#pragma once
// Writes a 64-bit integer to any ini file.

#include <cstdint>

#include "platform/inifiles.h"

namespace vellumite {

struct TCustomIniFileHelper {
    static void WriteInt64(TCustomIniFile& aIniFile, const QString& Section, const QString& Ident, int64_t Value) {
        aIniFile.WriteString(Section, Ident, QString::number(Value));
    }
};

} // namespace vellumite
