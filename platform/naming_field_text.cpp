/*
 * Turns the bytes of a naming-field file into text and back, and makes line breaks uniform. What
 * is written starts with the UTF-8 mark, so reading it back never falls to the default encoding.
 */
#include "platform/naming_field_text.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include "platform/textlines.h"

namespace vellumite {

QString NamingFieldTextOfBytes(const QByteArray& aBytes) {
    // After the UTF-8 mark a U+FEFF is text (a zero-width no-break space), not a second
    // mark: what is saved reads back whole.
    if (aBytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        // The flag makes the decoder keep a leading U+FEFF, so the mark's own three bytes are cut
        // off here.
        return decoder.decode(QByteArrayView(aBytes).sliced(3));
    }
    return DecodeText(aBytes, TTextDefaultEncoding::Ansi);
}

QByteArray NamingFieldBytesOfText(const QString& aText) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : SplitTextLines(aText)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QString FixLineBreaks(const QString& aText) {
    QString fixed;
    fixed.reserve(aText.size() + aText.size() / 8);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText.at(i);
        if (c == u'\r' || c == u'\n') {
            // A CR LF pair counts as one break; LF CR counts as two.
            if (c == u'\r' && i + 1 < aText.size() && aText.at(i + 1) == u'\n') ++i;
            fixed += QStringLiteral("\r\n");
        } else {
            fixed += c;
        }
    }
    return fixed;
}

bool FixLineBreaksEnabled(const QString& aText) { return FixLineBreaks(aText) != aText; }

} // namespace vellumite
