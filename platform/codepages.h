#pragma once
// Conversions between Unicode and the legacy code pages, in place of the system's
// code-page services. The system ANSI code page is Windows-1252, converted with a
// table of our own (bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 controls of
// the same value, as the system does); every other code page goes through glibc
// iconv ("CP932", "CP1250", ...; 708 is ISO-8859-6 and 10000 Mac OS Roman).

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace vellumite {

constexpr int32_t kAnsiCodePage = 1252;

// The character of one byte of the ANSI code page (every byte has one).
char16_t AnsiByteToUnicode(uint8_t b);
// The ANSI byte of a character, -1 when the code page has none for it.
int32_t UnicodeToAnsiByte(char32_t c);
// Whole texts. Characters without a byte take a best-fit byte (the base letter of a
// decomposable character, else "?"); `usedDefault` tells whether that happened.
QString AnsiToUnicode(const QByteArray& bytes);
QByteArray UnicodeToAnsi(const QString& text, bool* usedDefault = nullptr);

// True when the code page can be converted here.
bool IsCodePageAvailable(int32_t codePage);
// Bytes of a code page to Unicode; a byte sequence the code page does not define
// becomes U+FFFD and sets `invalid`. An unknown code page gives an empty text and
// sets `invalid`.
QString CodePageToUnicode(int32_t codePage, const QByteArray& bytes, bool* invalid = nullptr);
// Unicode to the bytes of a code page; a character the code page lacks becomes "?"
// and sets `invalid`.
QByteArray UnicodeToCodePage(int32_t codePage, const QString& text, bool* invalid = nullptr);

} // namespace vellumite
