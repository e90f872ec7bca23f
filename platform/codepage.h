#pragma once
// Conversion between Unicode text and the legacy Windows code pages, by code-page
// number, through glibc iconv. Code page 0 is the system ANSI code page
// (Windows-1252).

#include <QByteArray>
#include <QString>

namespace vellumite {

// The iconv charset that stands for a Windows code page; empty for one we do not know.
QByteArray IconvCharsetOfCodePage(int codePage);

// Bytes of a code page to text. With `failOnInvalid` a byte sequence the code page
// does not define makes the conversion fail; without it such a byte becomes U+FFFD.
// Returns false on failure (unknown code page, invalid bytes), leaving `text` empty.
bool MultiByteToUnicode(int codePage, const QByteArray& bytes, QString& text,
                        bool failOnInvalid = true);

// Text to bytes of a code page. A character the code page cannot represent becomes
// its default character "?", and `usedDefaultChar` (when given) tells whether that
// happened. Returns false for an unknown code page, leaving `bytes` empty.
bool UnicodeToMultiByte(int codePage, const QString& text, QByteArray& bytes,
                        bool* usedDefaultChar = nullptr);

} // namespace vellumite
