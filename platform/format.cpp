/*
 * Builds text from numbers and from patterns with arguments. Floating-point values are first split
 * into a string of decimal digits and an exponent, then rounded on those digits, and only then
 * laid out as fixed, general or scientific text, so all three layouts share one rounding rule.
 * Format walks the pattern once, keeps a running argument position, and sends each argument to the
 * layout its type letter asks for. Errors leave it as EConvertError, which SafeFormat turns into
 * text.
 */
#include "platform/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vellumite {

namespace {

// A finite double as decimal digits: value = 0.d1d2d3... x 10^exponent.
struct TDecimal {
    bool negative = false;
    std::string digits;  // no leading zeros unless the value is zero ("0")
    // The place of the decimal point counted from the first digit: 1234.5 has exponent 4, 0.5 has
    // 0 and 0.05 has -1.
    int exponent = 0;
    bool zero() const { return digits.empty() || digits == "0"; }
};

TDecimal ToDecimal(double value) {
    TDecimal d;
    // Negative zero loses its sign here, so it prints as plain zero.
    d.negative = std::signbit(value) && value != 0.0;
    if (value == 0.0) {
        d.digits.assign(1, '0');
        d.exponent = 1;
        return d;
    }
    char buf[64];
    // Gives 17 significant digits. The sign is dropped because it is already kept in the negative
    // flag.
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(value));
    // "d.dddddddddddddddde+XX"
    const char* e = std::strchr(buf, 'e');
    d.digits.push_back(buf[0]);
    // Starts at buf + 2 to skip the separator without looking at it, so a decimal comma from the C
    // locale does no harm.
    d.digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    // One is added because the point moves in front of the first digit: 1234.5 prints as e+03 and
    // gets exponent 4.
    d.exponent = std::atoi(e + 1) + 1;
    return d;
}

// Keeps `count` significant digits, rounding the rest half away from zero.
// A count of 0 or less keeps nothing but may round up to one digit.
void RoundDigits(TDecimal& d, int count) {
    if (count >= static_cast<int>(d.digits.size())) return;
    // A negative count means the first digit lies more than one place beyond the last one kept, so
    // it cannot round up: 0.004 to one decimal has exponent -2 and count -1, which gives zero.
    if (count < 0) {
        d.digits.assign(1, '0');
        d.exponent = 1;
        return;
    }
    // Only the first dropped digit decides, which is what rounds halves away from zero.
    bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // Every kept digit was 9, or none was kept. Digits "99" become "100" with the exponent
            // one higher, so 9.99 to two digits is 10. With count 0, 0.05 to one decimal becomes
            // digit "1" with exponent 0, which is 0.1. The string is then one digit longer than
            // count.
            d.digits.insert(0, 1, '1');
            ++d.exponent;
        }
    }
    // Reached when count is 0 and the value rounds down. The digit string must not stay empty,
    // since callers read its first digit.
    if (d.digits.empty()) {
        d.digits.assign(1, '0');
        d.exponent = 1;
    }
}

void StripTrailingZeros(TDecimal& d) {
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// The digit at position `i` (0 = the first significant), '0' past the end.
char DigitAt(const TDecimal& d, int i) {
    // Zeros on both sides let callers loop over places without bounds checks: 1e20 has 17 stored
    // digits but 21 integer places, and 0.05 to two decimals asks for position -1 before its 5.
    return (i >= 0 && i < static_cast<int>(d.digits.size())) ? d.digits[i] : '0';
}

QString SpecialText(double value) {
    // NaN must be tested first, because every comparison with it is false and it would come out as
    // "INF".
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString FixedText(double value, int decimals, bool thousands) {
    if (!std::isfinite(value)) return SpecialText(value);
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    TDecimal d = ToDecimal(value);
    // The integer places plus the decimals give the significant digits to keep: 1234.567 with 2
    // decimals keeps 4 + 2 = 6 and becomes 1234.57.
    RoundDigits(d, d.exponent + decimals);
    bool allZero = d.zero() || d.digits.find_first_not_of('0') == std::string::npos;
    QString out;
    // The sign is decided after rounding, so -0.001 with 2 decimals prints "0.00" and not "-0.00".
    if (d.negative && !allZero) out += QLatin1Char('-');
    QString intPart;
    if (d.exponent <= 0 || allZero) {
        intPart = QStringLiteral("0");
    } else {
        for (int i = 0; i < d.exponent; ++i) intPart += QLatin1Char(DigitAt(d, i));
    }
    if (thousands && intPart.size() > 3) {
        QString grouped;
        // The size of the short first group. For 1234567 it is 1, so commas go before positions 1
        // and 4: "1,234,567". When it is 0, the i > 0 test keeps a comma from coming first.
        int lead = intPart.size() % 3;
        for (int i = 0; i < intPart.size(); ++i) {
            if (i > 0 && (i - lead) % 3 == 0) grouped += QLatin1Char(',');
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    out += intPart;
    if (decimals > 0) {
        out += QLatin1Char('.');
        for (int i = 0; i < decimals; ++i)
            out += allZero ? QLatin1Char('0') : QLatin1Char(DigitAt(d, d.exponent + i));
    }
    return out;
}

QString ScientificText(double value, int precision) {
    // "%e": precision significant digits (default 15), "E", sign and at least three
    // exponent digits.
    if (!std::isfinite(value)) return SpecialText(value);
    // A precision out of range falls back to 15 rather than to the nearest limit.
    if (precision <= 0 || precision > 18) precision = 15;
    TDecimal d = ToDecimal(value);
    RoundDigits(d, precision);
    QString out;
    if (d.negative) out += QLatin1Char('-');
    out += QLatin1Char(DigitAt(d, 0));
    if (precision > 1) {
        out += QLatin1Char('.');
        for (int i = 1; i < precision; ++i) out += QLatin1Char(DigitAt(d, i));
    }
    // The mantissa has one digit before the point, so the exponent is one less than the stored
    // one: 1234.5 gives "1.23450000000000E+003".
    int exp = d.zero() ? 0 : d.exponent - 1;
    out += QLatin1Char('E');
    out += exp < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += QStringLiteral("%1").arg(std::abs(exp), 3, 10, QLatin1Char('0'));
    return out;
}

// Since this never returns, callers can go on to use values that a failed conversion would have
// left unset.
[[noreturn]] void InvalidFormat(const QString& format) {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

[[noreturn]] void NoArgument(const QString& format) {
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
}

// Unsigned values travel as the same 64 bits in out, and isUnsigned tells the caller to cast them
// back. Booleans count as 0 or 1; the remaining kinds are refused.
bool AsInteger(const TVarRec& a, int64_t& out, bool& isUnsigned) {
    switch (a.kind) {
    case TVarRec::Kind::Int:
    case TVarRec::Kind::Int64:
        out = a.i;
        isUnsigned = false;
        return true;
    case TVarRec::Kind::UInt:
        out = static_cast<int64_t>(a.u);
        isUnsigned = true;
        return true;
    case TVarRec::Kind::Bool:
        out = a.i;
        isUnsigned = false;
        return true;
    default:
        return false;
    }
}

bool AsDouble(const TVarRec& a, double& out) {
    switch (a.kind) {
    case TVarRec::Kind::Double: out = a.d; return true;
    case TVarRec::Kind::Int:
    case TVarRec::Kind::Int64: out = static_cast<double>(a.i); return true;
    case TVarRec::Kind::UInt: out = static_cast<double>(a.u); return true;
    default: return false;
    }
}

} // namespace

QString FloatToStrGeneral(double value, int precision) {
    if (!std::isfinite(value)) return SpecialText(value);
    if (precision <= 0 || precision > 18) precision = 15;
    TDecimal d = ToDecimal(value);
    RoundDigits(d, precision);
    // Stripping must follow rounding: 0.1 expands to 17 digits ending in 1, rounds to 15 digits,
    // and only then shrinks to "1".
    StripTrailingZeros(d);
    if (d.zero()) return QStringLiteral("0");
    QString out;
    if (d.negative) out += QLatin1Char('-');
    const int n = static_cast<int>(d.digits.size());
    // With precision 15, 1e14 has 15 integer digits and stays fixed, while 1e15 has 16 and becomes
    // "1E15". The lower limit is tested on the value before rounding.
    if (d.exponent <= precision && std::fabs(value) >= 0.00001) {
        if (d.exponent <= 0) {
            out += QStringLiteral("0.");
            // Fills the places between the point and the first digit: exponent -1 adds one zero,
            // so 0.05 prints "0.05".
            for (int i = d.exponent; i < 0; ++i) out += QLatin1Char('0');
            out += QString::fromLatin1(d.digits.data(), n);
        } else {
            for (int i = 0; i < d.exponent; ++i) out += QLatin1Char(DigitAt(d, i));
            if (n > d.exponent) {
                out += QLatin1Char('.');
                out += QString::fromLatin1(d.digits.data() + d.exponent, n - d.exponent);
            }
        }
        return out;
    }
    out += QLatin1Char(d.digits[0]);
    if (n > 1) {
        out += QLatin1Char('.');
        out += QString::fromLatin1(d.digits.data() + 1, n - 1);
    }
    out += QLatin1Char('E');
    out += QString::number(d.exponent - 1);
    return out;
}

QString FloatToStrFixed(double value, int decimals) { return FixedText(value, decimals, false); }
QString FloatToStrNumber(double value, int decimals) { return FixedText(value, decimals, true); }

QString IntToHex(uint64_t value, int digits) {
    QString s = QString::number(value, 16).toUpper();
    // The width is a minimum; longer values are not cut.
    if (s.size() < digits) s = QString(digits - s.size(), QLatin1Char('0')) + s;
    return s;
}

QString Format(const QString& format, std::span<const TVarRec> args) {
    QString out;
    out.reserve(format.size() + 16 * static_cast<int>(args.size()));
    // The position of the next argument. An explicit index moves it and later specifiers go on
    // from there, so "%1:s %s" takes arguments 1 and 2, counted from 0.
    size_t next = 0;
    const int len = format.size();
    int i = 0;
    while (i < len) {
        QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= len) InvalidFormat(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Reads a number or "*". A "*" uses up an argument, so width and precision come before the
        // value they apply to. When neither is present, value is left as it was and the caller's
        // default stands.
        auto readNumber = [&](int& value) -> bool {
            if (i < len && format[i] == QLatin1Char('*')) {
                if (next >= args.size()) NoArgument(format);
                int64_t v;
                bool uns;
                if (!AsInteger(args[next], v, uns)) InvalidFormat(format);
                ++next;
                value = static_cast<int>(v);
                ++i;
                return true;
            }
            if (i < len && format[i].isDigit()) {
                int64_t v = 0;
                while (i < len && format[i].isDigit()) {
                    v = v * 10 + (format[i].unicode() - '0');
                    // Stops long digit runs before they can overflow.
                    if (v > 1000000) InvalidFormat(format);
                    ++i;
                }
                value = static_cast<int>(v);
                return true;
            }
            return false;
        };
        // [index ":"] ["-"] [width] ["." precision] type
        int number = -1;
        // This number may be an index or a width; only a following ":" tells which. As an index it
        // is used up here, and the width is read afresh below.
        bool haveNumber = readNumber(number);
        if (haveNumber && i < len && format[i] == QLatin1Char(':')) {
            if (number < 0) InvalidFormat(format);
            next = static_cast<size_t>(number);
            ++i;
            haveNumber = false;
            number = -1;
        }
        bool leftAlign = false;
        if (!haveNumber && i < len && format[i] == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        int width = -1;
        if (haveNumber) {
            width = number;
        } else {
            readNumber(width);
        }
        if (width < 0 && haveNumber) width = -1;
        int precision = -1;
        if (i < len && format[i] == QLatin1Char('.')) {
            ++i;
            // A bare "." means precision 0, so "%.f" prints no decimals, while no "." leaves -1
            // and the type's own default.
            precision = 0;
            readNumber(precision);
        }
        if (i >= len) InvalidFormat(format);
        const char16_t type = QChar::toLower(format[i].unicode());
        ++i;
        // Checked only now, because "*" or an index may have moved the position past the end.
        if (next >= args.size()) NoArgument(format);
        const TVarRec& arg = args[next++];
        QString text;
        switch (type) {
        case u'd':
        case u'u': {
            int64_t v;
            bool uns;
            if (!AsInteger(arg, v, uns)) InvalidFormat(format);
            bool negative = false;
            QString digits;
            if (type == u'u' && !uns) {
                digits = QString::number(static_cast<uint32_t>(v));  // Cardinal view of an Integer
            } else if (uns) {
                digits = QString::number(static_cast<uint64_t>(v));
            } else {
                negative = v < 0;
                // Negating in unsigned arithmetic keeps the smallest 64-bit value from
                // overflowing.
                digits = negative ? QString::number(static_cast<uint64_t>(0) - static_cast<uint64_t>(v))
                                  : QString::number(v);
            }
            // The zeros are added before the sign, so -5 with "%.3d" gives "-005".
            if (precision > digits.size()) digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
            text = negative ? QLatin1Char('-') + digits : digits;
            break;
        }
        case u'x': {
            int64_t v;
            bool uns;
            if (!AsInteger(arg, v, uns)) InvalidFormat(format);
            uint64_t bits = static_cast<uint64_t>(v);
            // Integers print as their 32-bit pattern, 64-bit values as 64 bits.
            if (!uns && arg.kind == TVarRec::Kind::Int) bits &= 0xFFFFFFFFull;
            text = IntToHex(bits, precision < 0 ? 0 : precision);
            break;
        }
        case u'f':
        case u'n':
        case u'm': {
            double v;
            // Integers are refused here although AsDouble converts them: "%f" needs a
            // floating-point argument.
            if (!AsDouble(arg, v) || arg.kind != TVarRec::Kind::Double) InvalidFormat(format);
            // "%n" and "%m" share the grouped layout: 1234.5 gives "1,234.50", and "%f" gives
            // "1234.50".
            text = FixedText(v, precision < 0 ? 2 : precision, type != u'f');
            break;
        }
        case u'g': {
            double v;
            if (!AsDouble(arg, v) || arg.kind != TVarRec::Kind::Double) InvalidFormat(format);
            text = FloatToStrGeneral(v, precision < 0 ? 15 : precision);
            break;
        }
        case u'e': {
            double v;
            if (!AsDouble(arg, v) || arg.kind != TVarRec::Kind::Double) InvalidFormat(format);
            text = ScientificText(v, precision < 0 ? 15 : precision);
            break;
        }
        case u's': {
            if (arg.kind != TVarRec::Kind::String && arg.kind != TVarRec::Kind::Char) InvalidFormat(format);
            text = arg.s;
            // For strings the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0 && text.size() > precision) text.truncate(precision);
            break;
        }
        case u'c': {
            if (arg.kind != TVarRec::Kind::Char) InvalidFormat(format);
            text = arg.s;
            break;
        }
        case u'p': {
            if (arg.kind != TVarRec::Kind::Pointer) InvalidFormat(format);
            text = IntToHex(reinterpret_cast<uintptr_t>(arg.p), 16);
            break;
        }
        default:
            InvalidFormat(format);
        }
        // Width only pads and never cuts: 42 with "%5d" gets three spaces in front, or behind with
        // "-". A negative width adds none.
        if (width > text.size()) {
            QString pad(width - text.size(), QLatin1Char(' '));
            text = leftAlign ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

QString SafeFormat(const QString& format, std::span<const TVarRec> args) {
    // EConvertError must be caught before its base class Exception, or the general handler would
    // take it.
    try {
        return Format(format, args);
    } catch (const EConvertError& e) {
        return QStringLiteral("Format raised an EConvertError exception for ") + format +
               QStringLiteral(" Message: ") + e.Message();
    } catch (const Exception& e) {
        return QStringLiteral("Format raised an Exception for ") + format + QStringLiteral(" Message: ") +
               e.Message();
    }
}

} // namespace vellumite
