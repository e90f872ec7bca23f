#pragma once
// The judge of the picture readers: Qt's own decoding of the bytes, converted whole to
// 32-bit ARGB and laid on white (alpha blended and rounded to nearest).

#include <QByteArray>
#include <QImage>

#include "platform/bitmap32.h"

namespace vellumite::testing {

// False, out untouched, when Qt cannot read the bytes. aFormat: a format name, or null
// for Qt's guess from the content.
inline bool QtPictureOnWhite(const QByteArray& aBytes, TBitmap32& aOut, const char* aFormat = nullptr)
{
    QImage image = QImage::fromData(aBytes, aFormat);
    if (image.isNull()) return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    aOut.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const uint32_t a = uint32_t(qAlpha(p));
            auto on = [a](uint32_t c) { return uint8_t((c * a + 255u * (255u - a) + 127u) / 255u); };
            aOut.SetPixel(x, y, Color32(on(uint32_t(qRed(p))), on(uint32_t(qGreen(p))), on(uint32_t(qBlue(p)))));
        }
    return true;
}

} // namespace vellumite::testing
