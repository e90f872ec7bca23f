#include "platform/strutils.h"

#include "platform/strtoint.h"

namespace vellumite {

namespace {
bool IsBlank(QChar c) { return c.unicode() <= 32; }
} // namespace

QString Trim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s.at(b))) ++b;
    while (e > b && IsBlank(s.at(e - 1))) --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && IsBlank(s.at(b))) ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && IsBlank(s.at(e - 1))) --e;
    return s.left(e);
}

int32_t HexToIntDef(const QString& s, int32_t def) {
    if (s.isEmpty() || s.size() > 8) return def;
    uint32_t value = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        uint32_t digit;
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        else return def;
        value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
}

int32_t DecToIntDef(const QString& s, int32_t def) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    if (i >= s.size()) return def;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < u'0' || u > u'9') return def;
        value = value * 10 + (u - u'0');
        if (value > 2147483648LL) return def;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return def;
    return static_cast<int32_t>(value);
}

int32_t StrToIntDef(const QString& s, int32_t def) {
    int32_t value = 0;
    return TryStrToInt(s, value) ? value : def;
}

} // namespace vellumite
