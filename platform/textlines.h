#pragma once
// Reading a text file or stream as a list of lines, the way a string list loads:
// a byte-order mark (UTF-8, UTF-16 LE or BE) selects the encoding, otherwise the
// given default applies; lines end at CR, LF or CR LF, and a line break at the end
// adds no empty line.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/streams.h"

namespace vellumite {

enum class TTextDefaultEncoding { Ansi, Utf8 };

// Decodes bytes to text (see above) without splitting.
QString DecodeText(const QByteArray& bytes, TTextDefaultEncoding encoding);

// Splits text into lines at CR, LF and CR LF.
QStringList SplitTextLines(const QString& text);

// Reads the rest of the stream from its position and splits it into lines.
QStringList ReadTextLines(TStream& stream,
                          TTextDefaultEncoding encoding = TTextDefaultEncoding::Ansi);

// Reads a whole file; raises EFOpenError when it cannot be opened.
QStringList ReadTextFileLines(const QString& fileName,
                              TTextDefaultEncoding encoding = TTextDefaultEncoding::Ansi);

} // namespace vellumite
