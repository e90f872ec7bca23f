// PNG files read by the fast page reader; where it reads one, the general decoder must
// read the same pixels.
#include <QByteArray>
#include <QImage>

#include <cstdlib>

#include "fuzz_input.h"
#include "platform/png_reader.h"

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::Quietly([&] {
        TBitmap32 page;
        if (!DecodeCommonPng(aData, aSize, page)) return;
        // Small pictures only: the general decoder's judgement costs time.
        if (int64_t(page.Width()) * page.Height() > 512 * 512) return;
        QImage image = QImage::fromData(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)), "PNG");
        if (image.isNull() || image.width() != page.Width() || image.height() != page.Height()) std::abort();
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int32_t y = 0; y < page.Height(); ++y)
            for (int32_t x = 0; x < page.Width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const uint32_t a = uint32_t(qAlpha(p));
                auto on = [a](uint32_t c) { return uint8_t((c * a + 255u * (255u - a) + 127u) / 255u); };
                if (page.Pixel(x, y) != Color32(on(uint32_t(qRed(p))), on(uint32_t(qGreen(p))), on(uint32_t(qBlue(p)))))
                    std::abort();
            }
    });
    return 0;
}
