/*
 * Encodes a text in one pass over its UTF-8 bytes, so a character outside ASCII yields one escape
 * for each byte.
 */
#include "foundation/url_encode.h"

namespace vellumite {

QString EncodeURLValue(const QString& aText) {
    static const QByteArray kReserved = QByteArrayLiteral(" !\"#$%&'()*+,/:;<=>?@[\\]^`{|}~");
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = aText.toUtf8();
    QString result;
    result.reserve(utf8.size());
    for (char ch : utf8) {
        // Without the cast, a signed char from 0x80 up would be negative and give kHex a wrong
        // index.
        const auto b = static_cast<unsigned char>(ch);
        if (b < '!' || b > '~' || kReserved.contains(ch)) {
            result.append(QLatin1Char('%'));
            result.append(QLatin1Char(kHex[b >> 4]));
            result.append(QLatin1Char(kHex[b & 0x0F]));
        } else {
            result.append(QLatin1Char(ch));
        }
    }
    return result;
}

} // namespace vellumite
