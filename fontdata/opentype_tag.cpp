#include "fontdata/opentype_tag.h"

#include <algorithm>

#include "platform/strutils.h"

namespace vellumite {

TTag::TTag(const QByteArray& s) {
    Length = static_cast<uint8_t>(std::min<qsizetype>(s.size(), 4));
    for (int i = 0; i < Length; ++i) Chars[i] = static_cast<uint8_t>(s[i]);
}

TTag::TTag(const QString& s) {
    Length = static_cast<uint8_t>(std::min<qsizetype>(s.size(), 4));
    for (int i = 0; i < Length; ++i) Chars[i] = static_cast<uint8_t>(s[i].unicode() & 0xFF);
}

QByteArray TTag::ToBytes() const {
    uint8_t b[4];
    WriteBytes(b);
    return QByteArray(reinterpret_cast<const char*>(b), 4);
}

QString TTag::ToQString() const {
    QString s;
    for (int i = 0; i < Length; ++i) s.append(QChar(char16_t(Chars[i])));
    return s;
}

QString TTag::ToString() const { return Trim(Padded(*this).ToQString()); }

TTag CardinalToTag(uint32_t v) {
    TTag t;
    t.Length = 4;
    for (int i = 0; i < 4; ++i) t.Chars[i] = static_cast<uint8_t>(v >> (8 * i));
    return t;
}

} // namespace vellumite
