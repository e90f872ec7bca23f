#include "platform/naming_field_text.h"

#include "platform/textlines.h"

namespace vellumite {

QString NamingFieldTextOfBytes(const QByteArray& aBytes) { return DecodeText(aBytes, TTextDefaultEncoding::Ansi); }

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
