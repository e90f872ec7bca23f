#pragma once
// Numbers in the user's locale settings (decimal and group separators).

#include <QString>

namespace vellumite {

// Fixed-point notation with `decimals` decimals and the locale's decimal separator.
QString FloatToStrFixedLocal(double value, int decimals);
// The locale's decimal separator.
QChar LocaleDecimalSeparator();

} // namespace vellumite
