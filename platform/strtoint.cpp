/*
 * Reads decimal and hexadecimal integers from text into signed 32-bit or 64-bit values.
 * ParseInteger handles the shared syntax and yields a sign, a base and an unsigned magnitude; each
 * public reader then applies the range rule of its own width. On failure the caller's value is
 * left untouched.
 */
#include "platform/strtoint.h"

#include <limits>

namespace vellumite {

namespace {

struct TParsedInteger {
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
};

// Blanks, a sign, a hexadecimal prefix and the digits; false when the text is no
// number or its magnitude exceeds `maxMagnitude`.
bool ParseInteger(const QString& s, uint64_t maxMagnitude, TParsedInteger& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        out.negative = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i < n && s[i] == QLatin1Char('$')) {
        out.hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        out.hex = true;
        i += 2;
    } else if (i < n && (s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        out.hex = true;
        ++i;
    }
    // A sign or prefix with nothing after it is no number; empty and all-blank text ends here too.
    if (i >= n)
        return false;
    const uint64_t base = out.hex ? 16 : 10;
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        uint64_t digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (out.hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (out.hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // Tested before multiplying, so acc cannot wrap. With a limit of 4294967295, base 10 and
        // acc 429496729, digit 5 passes and digit 6 fails.
        if (acc > (maxMagnitude - digit) / base)
            return false;
        acc = acc * base + digit;
    }
    out.magnitude = acc;
    return true;
}

} // namespace

bool TryStrToInt(const QString& s, int32_t& value)
{
    TParsedInteger p;
    if (!ParseInteger(s, 0xFFFFFFFFull, p))
        return false;
    if (p.hex) {
        // Unsigned negation wraps modulo 2^32: "-$1" gives 0xFFFFFFFF, which reads as -1.
        const uint32_t bits = p.negative ? 0u - static_cast<uint32_t>(p.magnitude) : static_cast<uint32_t>(p.magnitude);
        value = static_cast<int32_t>(bits);
        return true;
    }
    if (p.negative) {
        // The negative range reaches one further than the positive: decimal 2147483648 is accepted
        // only with a minus sign.
        if (p.magnitude > 0x80000000ull)
            return false;
        value = static_cast<int32_t>(-static_cast<int64_t>(p.magnitude));
    } else {
        if (p.magnitude > 0x7FFFFFFFull)
            return false;
        value = static_cast<int32_t>(p.magnitude);
    }
    return true;
}

bool TryStrToInt64(const QString& s, int64_t& value)
{
    TParsedInteger p;
    if (!ParseInteger(s, std::numeric_limits<uint64_t>::max(), p))
        return false;
    if (p.hex) {
        value = static_cast<int64_t>(p.negative ? 0 - p.magnitude : p.magnitude);
        return true;
    }
    if (p.negative) {
        if (p.magnitude > 0x8000000000000000ull)
            return false;
        // Negated while unsigned because int64_t cannot hold positive 2^63; that magnitude negates
        // to itself and reads as the lowest value.
        value = static_cast<int64_t>(0 - p.magnitude);
    } else {
        if (p.magnitude > 0x7FFFFFFFFFFFFFFFull)
            return false;
        value = static_cast<int64_t>(p.magnitude);
    }
    return true;
}

} // namespace vellumite
