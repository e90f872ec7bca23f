/*
 * Turns bytes into text and text into lines. ReadTextFileLines opens the file and hands it to
 * ReadTextLines, which decodes everything at once and then splits it.
 */
#include "platform/textlines.h"

#include "platform/codepages.h"

namespace vellumite {

QString DecodeText(const QByteArray& bytes, TTextDefaultEncoding encoding) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, n - 3);
    // The code units are taken over as they stand; the division drops an odd last byte.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return QString(reinterpret_cast<const QChar*>(bytes.constData() + 2), (n - 2) / 2);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QString text((n - 2) / 2, Qt::Uninitialized);
        // The high byte comes first here, so each pair is put together by hand: 00 41 becomes
        // 0x0041, "A".
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(static_cast<char16_t>((b[2 + 2 * i] << 8) | b[3 + 2 * i]));
        return text;
    }
    if (encoding == TTextDefaultEncoding::Utf8) return QString::fromUtf8(bytes);
    return AnsiToUnicode(bytes);
}

QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
            start = i + 1;
        }
    }
    // Only text after the last break is added, so "a\n" gives one line and empty text none.
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QStringList ReadTextLines(TStream& stream, TTextDefaultEncoding encoding) {
    return SplitTextLines(DecodeText(stream.ReadBytes(-1), encoding));
}

QStringList ReadTextFileLines(const QString& fileName, TTextDefaultEncoding encoding) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return ReadTextLines(file, encoding);
}

} // namespace vellumite
