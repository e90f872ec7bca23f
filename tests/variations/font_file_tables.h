#pragma once
// The bytes of one table of a font file on disk, found through the table directory,
// for tests that read real fonts' variation data.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace vellumite::testfonts {

inline const char* kInterRoman = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
inline const char* kInterTwoAxes = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

inline uint32_t BE32(const QByteArray& b, qsizetype at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
           uint8_t(b[at + 3]);
}
inline uint16_t BE16(const QByteArray& b, qsizetype at) { return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])); }

// Empty when the file or the table is missing.
inline QByteArray FontTable(const QString& aPath, const char* aTag)
{
    QFile f(aPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray font = f.readAll();
    if (font.size() < 12)
        return {};
    const int n = BE16(font, 4);
    for (int i = 0; i < n && 12 + 16 * i + 16 <= font.size(); ++i) {
        const qsizetype rec = 12 + 16 * i;
        if (font.mid(rec, 4) == QByteArray(aTag)) {
            const uint32_t offset = BE32(font, rec + 8), length = BE32(font, rec + 12);
            if (int64_t(offset) + length <= font.size())
                return font.mid(offset, length);
        }
    }
    return {};
}

} // namespace vellumite::testfonts
