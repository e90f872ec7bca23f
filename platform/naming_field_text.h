#pragma once
// The text of a naming-field file (a font's copyright, trademark, designer or license
// text kept apart): read in the encoding its byte-order mark names, written as UTF-8
// with a mark, and its line breaks made CR LF.

#include <QByteArray>
#include <QString>

namespace vellumite {

// The largest naming-field file read; a font's naming field holds far less.
inline constexpr qint64 kMaxNamingFieldFileSize = 1 << 20;

// The text of a naming-field file: UTF-8, UTF-16 LE or BE by the byte-order mark,
// else the system code page (Windows-1252, in which every byte is a character).
// Line breaks stay as they are in the file.
QString NamingFieldTextOfBytes(const QByteArray& aBytes);
// The lines of the text, each ended by CR LF, as UTF-8 after a byte-order mark.
QByteArray NamingFieldBytesOfText(const QString& aText);

// The text with every line break (CR LF, a lone CR, a lone LF) made CR LF.
QString FixLineBreaks(const QString& aText);
// "Fix Line Breaks" is offered when it would change the text.
bool FixLineBreaksEnabled(const QString& aText);

} // namespace vellumite
