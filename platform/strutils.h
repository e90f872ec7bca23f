#pragma once
// Small text helpers with the runtime's rules: Trim removes every character up to
// and including the blank (controls too) and nothing else; the number readers take
// the text as it stands (no blanks skipped at the end) and give a default instead
// of raising.

#include <QString>
#include <cstdint>
#include <vector>

namespace vellumite {

QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Splits text into fields at aDelimiter as the runtime's delimited text does: a field
// that starts with '"' runs to the closing quote ("" stands for one quote); with
// aStrict only the delimiter separates, otherwise blanks and control characters
// separate too and are skipped around fields. A delimiter at the very end gives one
// more, empty field; an empty text gives none.
std::vector<QString> SplitDelimitedText(const QString& aText, QChar aDelimiter, bool aStrict);

// A hexadecimal number of one to eight digits (the text a "$" would be put in front
// of); the value wraps to 32 bits. `def` for anything else.
int32_t HexToIntDef(const QString& s, int32_t def);

// A decimal number with an optional sign, in the 32-bit range; `def` otherwise.
int32_t DecToIntDef(const QString& s, int32_t def);

// The runtime's integer parser (TryStrToInt, platform/strtoint.h) with `def` for a
// text that is no number.
int32_t StrToIntDef(const QString& s, int32_t def);

// The text with the letters A-Z turned into a-z; other characters stay.
QString LowerCaseAscii(const QString& s);
// Equal when the letters A-Z and a-z compare without regard to case (other characters
// exactly), as the runtime's SameText does.
bool SameText(const QString& a, const QString& b);

// The desktop's logical order of two texts, as file managers sort names: runs of the
// digits 0-9 compare by their numeric value ("a2" before "a10"), other characters by
// their case-folded form, so "Ab" and "ab" are equal here. Negative, 0 or positive.
int32_t CompareTextLogical(const QString& a, const QString& b);

} // namespace vellumite
