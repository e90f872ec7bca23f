/*
 * Writes code points and numbers as text and reads code points back. One atomic, process-wide
 * format decides both the prefix and digits written and how a text without a prefix is read. The
 * decimal functions leave that format aside and share one routine that trims zeros.
 */
#include "foundation/value_format.h"

#include <QLocale>
#include <atomic>

#include "platform/format.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {
std::atomic<TValueFormat> gValueFormat{vfHexDollar};
} // namespace

TValueFormat GetValueFormat() { return gValueFormat.load(); }
void SetValueFormat(TValueFormat aFormat) { gValueFormat = aFormat; }

bool IsHexValueFormat() { return GetValueFormat() != vfDecimal; }

QString GetValueFormatPrefix() {
    switch (GetValueFormat()) {
    case vfHexDollar: return QStringLiteral("$");
    case vfHex0x: return QStringLiteral("0x");
    default: return QString();
    }
}

QString CodePointToText(int32_t aCodePoint) {
    if (!IsHexValueFormat()) return QString::number(aCodePoint);
    const int digits = (aCodePoint >= 0 && aCodePoint < 256) ? 2 : 4;
    return GetValueFormatPrefix() + IntToHex(static_cast<uint32_t>(aCodePoint), digits);
}

QString CodePointRangeToText(int32_t a, int32_t b) {
    if (a < b) return CodePointToText(a) + u'-' + CodePointToText(b);
    return CodePointToText(a);
}

QString NonNegativeIntToStr(int64_t aValue) { return aValue < 0 ? QString() : QString::number(aValue); }

QString FormatOptionalDecimals(double aValue, int aMaxDecimals, QChar aSeparator) {
    QString text = FloatToStrFixed(aValue, aMaxDecimals);
    const int dot = text.indexOf(u'.');
    if (dot >= 0) {
        // With two decimals "2.50" becomes "2.5"; "3.00" loses both zeros and then the dot as
        // well, giving "3".
        int end = text.size();
        while (end > dot + 1 && text.at(end - 1) == u'0') --end;
        if (end == dot + 1) end = dot;
        text.truncate(end);
        // If the dot was cut off, its index equals the new length, so there is no character left
        // to replace.
        if (end > dot) text[dot] = aSeparator;
    }
    // A value such as -0.001 rounds to "-0.00", which the trimming above leaves as "-0".
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

QString FloatToValueText(double aValue, bool aPrecise) {
    return FormatOptionalDecimals(aValue, aPrecise ? 5 : 2, u'.');
}

QString FloatToLocalValueText(double aValue, bool aPrecise) {
    const QString point = QLocale().decimalPoint();
    return FormatOptionalDecimals(aValue, aPrecise ? 5 : 2, point.isEmpty() ? QChar(u'.') : point.at(0));
}

int32_t TextToCodePoint(const QString& aText) {
    QString text = Trim(aText);
    if (text.isEmpty()) return -1;
    // In the plain hexadecimal format "41" is read as "$41", that is 65, so what CodePointToText
    // writes there reads back as the same number.
    if (GetValueFormat() == vfHexPlain && !text.startsWith(u'$') && !text.startsWith(QStringLiteral("0x")))
        text.prepend(u'$');
    // Two defaults tell a failure from a text that reads as one of them.
    const int32_t a = StrToIntDef(text, -1);
    const int32_t b = StrToIntDef(text, -2);
    return a == b ? a : -1;
}

} // namespace vellumite
