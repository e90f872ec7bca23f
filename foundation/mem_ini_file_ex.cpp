/*
 * Passes writes on to the in-memory ini file and calls the change handler unless an update bracket
 * is open.
 */
#include "foundation/mem_ini_file_ex.h"

namespace vellumite {

void TMemIniFileEx::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    TMemIniFile::WriteString(Section, Ident, Value);
    // The comparison is case-sensitive, so a write to "Temp" is announced.
    if (Section != QLatin1String("temp")) Changed();
}

void TMemIniFileEx::DoChange() {
    if (fOnChange) fOnChange(this);
}

void TMemIniFileEx::BeginUpdate() { ++fUpdateCount; }

void TMemIniFileEx::EndUpdate() {
    --fUpdateCount;
    // Announces when the outermost bracket closes, even if nothing was written inside it.
    Changed();
}

void TMemIniFileEx::EndUpdateNoNotify() { --fUpdateCount; }

void TMemIniFileEx::Changed() {
    if (fUpdateCount == 0) DoChange();
}

} // namespace vellumite
