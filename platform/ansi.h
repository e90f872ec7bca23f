#pragma once
// The system ANSI code page of the program (Windows-1252) to and from UTF-16.

#include <QByteArray>
#include <QString>

namespace vellumite {

// Every byte maps to one UTF-16 code unit; the five bytes the code page leaves
// undefined map to the same C1 control code unit.
QChar AnsiCharToUnicode(unsigned char c);
QString AnsiToUnicode(const QByteArray& bytes);
// Characters the code page cannot hold become "?".
QByteArray UnicodeToAnsi(const QString& text);

} // namespace vellumite
