#include "platform/strtoint.h"

namespace vellumite {

bool TryStrToInt(const QString& s, int32_t& value)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    } else if (i < n && (s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    }
    if (i >= n)
        return false;
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        acc = acc * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (acc > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        const uint32_t bits = negative ? 0u - static_cast<uint32_t>(acc) : static_cast<uint32_t>(acc);
        value = static_cast<int32_t>(bits);
        return true;
    }
    if (negative) {
        if (acc > 0x80000000ull)
            return false;
        value = static_cast<int32_t>(-static_cast<int64_t>(acc));
    } else {
        if (acc > 0x7FFFFFFFull)
            return false;
        value = static_cast<int32_t>(acc);
    }
    return true;
}

} // namespace vellumite
