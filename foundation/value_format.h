#pragma once
// The program-wide display format of code points and numbers: decimal, or
// hexadecimal with the prefix "$", with "0x" or without a prefix. The format starts
// as "$" and nothing in the program changes it.

#include <QString>
#include <cstdint>

namespace vellumite {

enum class TValueFormat { vfDecimal = 0, vfHexDollar = 1, vfHex0x = 2, vfHexPlain = 3 };
using enum TValueFormat;

TValueFormat GetValueFormat();
// For tests of the other formats; the program keeps the starting format.
void SetValueFormat(TValueFormat aFormat);

bool IsHexValueFormat();
// "$", "0x", or empty.
QString GetValueFormatPrefix();

// Decimal, or the prefix and upper-case hexadecimal of at least 2 digits below 256
// and at least 4 digits from 256 on (65 → "$41", 256 → "$0100", 128512 → "$1F600").
QString CodePointToText(int32_t aCodePoint);
// "a-b" when a < b, else a alone.
QString CodePointRangeToText(int32_t a, int32_t b);
// Decimal; empty for a negative value.
QString NonNegativeIntToStr(int64_t aValue);
// "0.#####" when precise, else "0.##", with "." whatever the locale.
QString FloatToValueText(double aValue, bool aPrecise);
// The same with the user's decimal separator.
QString FloatToLocalValueText(double aValue, bool aPrecise);
// Trims the text; without a prefix in the plain hexadecimal format it is read as
// hexadecimal. Decimal, "$…" and "0x…" are read; −1 when empty or malformed.
int32_t TextToCodePoint(const QString& aText);

// The "0.###…" pattern with `aMaxDecimals` optional decimals and decimal separator
// `aSeparator` (rounded half away from zero; "-0" becomes "0").
QString FormatOptionalDecimals(double aValue, int aMaxDecimals, QChar aSeparator);

} // namespace vellumite
