#include "platform/localeformat.h"

#include <QLocale>

namespace vellumite {

QString FloatToStrFixedLocal(double value, int decimals) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QChar LocaleDecimalSeparator() {
    const QString sep = QLocale::system().decimalPoint();
    return sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
}

} // namespace vellumite
