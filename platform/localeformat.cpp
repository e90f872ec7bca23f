#include "platform/localeformat.h"

#include <QLocale>

#include "platform/format.h"

namespace vellumite {

QString FloatToStrFixedLocal(double value, int decimals) {
    // The program's fixed-point rule, with the locale's decimal separator.
    QString text = FloatToStrFixed(value, decimals);
    text.replace(QLatin1Char('.'), LocaleDecimalSeparator());
    return text;
}

QChar LocaleDecimalSeparator() {
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
}

} // namespace vellumite
