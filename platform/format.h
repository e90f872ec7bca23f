#pragma once
// Text formatting with the program's rules: "%d %u %x %s %f %g %e %n %p %c", optional
// "index:", "-", width and ".precision" (either may be "*"). "%x" prints upper-case
// hexadecimal, a precision on "%d"/"%x" zero-pads, and decimals always use "."
// whatever the locale. A bad pattern or a mismatched argument raises EConvertError.

#include <QString>
#include <QChar>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

// One format argument.
struct TVarRec {
    enum class Kind { Int, UInt, Int64, Double, String, Char, Pointer, Bool };
    Kind kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    QString s;
    const void* p = nullptr;

    TVarRec(int v) : kind(Kind::Int), i(v) {}
    TVarRec(long v) : kind(Kind::Int64), i(v) {}
    TVarRec(long long v) : kind(Kind::Int64), i(v) {}
    TVarRec(unsigned v) : kind(Kind::UInt), u(v) {}
    TVarRec(unsigned long v) : kind(Kind::UInt), u(v) {}
    TVarRec(unsigned long long v) : kind(Kind::UInt), u(v) {}
    TVarRec(short v) : kind(Kind::Int), i(v) {}
    TVarRec(unsigned short v) : kind(Kind::UInt), u(v) {}
    TVarRec(signed char v) : kind(Kind::Int), i(v) {}
    TVarRec(unsigned char v) : kind(Kind::UInt), u(v) {}
    TVarRec(bool v) : kind(Kind::Bool), i(v ? 1 : 0) {}
    TVarRec(double v) : kind(Kind::Double), d(v) {}
    TVarRec(float v) : kind(Kind::Double), d(v) {}
    TVarRec(const QString& v) : kind(Kind::String), s(v) {}
    TVarRec(const char* v) : kind(Kind::String), s(QString::fromUtf8(v)) {}
    TVarRec(const std::string& v) : kind(Kind::String), s(QString::fromStdString(v)) {}
    TVarRec(QChar v) : kind(Kind::Char), s(v) {}
    TVarRec(char16_t v) : kind(Kind::Char), s(QChar(v)) {}
    TVarRec(const void* v) : kind(Kind::Pointer), p(v) {}
    TVarRec(std::nullptr_t) : kind(Kind::Pointer), p(nullptr) {}
};

using TVarRecs = std::vector<TVarRec>;

// Formats with the program's rules. Raises EConvertError on a bad pattern or argument.
QString Format(const QString& format, std::span<const TVarRec> args);
inline QString Format(const QString& format, std::initializer_list<TVarRec> args) {
    return Format(format, std::span<const TVarRec>(args.begin(), args.size()));
}
inline QString Format(const QString& format, const TVarRecs& args) {
    return Format(format, std::span<const TVarRec>(args.data(), args.size()));
}

// Like Format, but never raises: a failure becomes a text that names the format
// and the error.
QString SafeFormat(const QString& format, std::span<const TVarRec> args);
inline QString SafeFormat(const QString& format, std::initializer_list<TVarRec> args) {
    return SafeFormat(format, std::span<const TVarRec>(args.begin(), args.size()));
}
inline QString SafeFormat(const QString& format, const TVarRecs& args) {
    return SafeFormat(format, std::span<const TVarRec>(args.data(), args.size()));
}

// Floating-point texts with "." as the decimal separator.
// General format: at most `precision` significant digits, fixed notation when the
// value is at least 0.00001 and has at most `precision` integer digits, otherwise a
// mantissa, "E" and the exponent ("E-" when negative, never "+").
QString FloatToStrGeneral(double value, int precision = 15);
// Fixed notation with `decimals` decimals; the 17-digit decimal expansion of the
// value is rounded half away from zero.
QString FloatToStrFixed(double value, int decimals);
// Fixed notation with "," between thousands.
QString FloatToStrNumber(double value, int decimals);
// The shortest general text of a value (as FloatToStr does).
inline QString FloatToStr(double value) { return FloatToStrGeneral(value, 15); }

// Upper-case hexadecimal with at least `digits` digits.
QString IntToHex(uint64_t value, int digits);
inline QString IntToStr(int64_t value) { return QString::number(value); }

} // namespace vellumite
