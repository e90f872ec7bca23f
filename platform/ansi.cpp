/*
 * Converts between bytes and UTF-16 one unit at a time, with kHigh serving both directions:
 * indexed directly when decoding, searched when encoding.
 */
#include "platform/ansi.h"

namespace vellumite {

namespace {
// Code units of the bytes 0x80 to 0x9F; the rest of Windows-1252 equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QChar AnsiCharToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return QChar(kHigh[c - 0x80]);
    return QChar(char16_t(c));
}

QString AnsiToUnicode(const QByteArray& bytes) {
    QString result;
    result.reserve(bytes.size());
    // Where char is signed, a byte such as 0xE9 is negative; the cast makes it 233 before the
    // range test.
    for (char c : bytes) result.append(AnsiCharToUnicode(static_cast<unsigned char>(c)));
    return result;
}

QByteArray UnicodeToAnsi(const QString& text) {
    QByteArray result;
    result.reserve(text.size());
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            result.append(char(u));
            continue;
        }
        char out = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) {
                out = char(0x80 + i);
                break;
            }
        result.append(out);
    }
    return result;
}

} // namespace vellumite
