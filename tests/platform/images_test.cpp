// Decoding pictures into bitmaps: every format a decoder can hand over gives the same
// pixels as the decoder's whole picture converted by Qt to 32-bit ARGB and laid on
// white, whether the decoder writes straight into the bitmap or is converted in bands.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>

#include "platform/images.h"
#include "support/qt_picture_reference.h"

using namespace vellumite;

namespace {

// A picture with gradients, noise and (for formats that have it) every alpha level.
QImage Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 26);
            image.setPixel(x, y, qRgba((x * 5 + noise) & 255, (y * 3) & 255, (x + y + noise * 3) & 255, (x * 7 + y) & 255));
        }
    return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << " " << writer.errorString().toStdString();
    return bytes;
}

// The decoder's own picture, converted whole and laid on white.
TBitmap32 Reference(const QByteArray& bytes)
{
    TBitmap32 out;
    EXPECT_TRUE(vellumite::testing::QtPictureOnWhite(bytes, out));
    return out;
}

} // namespace

TEST(PictureDecoding, EveryFormatGivesTheWholePictureConversion)
{
    // 61 rows: more than one band of rows, the last one short.
    const QImage picture = Picture(157, 61);
    QImage palette = picture.convertToFormat(QImage::Format_Indexed8);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"PNG, RGB", Encode(picture.convertToFormat(QImage::Format_RGB32), "png")},
        {"PNG, RGBA", Encode(picture, "png")},
        {"PNG, grey", Encode(picture.convertToFormat(QImage::Format_Grayscale8), "png")},
        {"PNG, 16-bit grey", Encode(picture.convertToFormat(QImage::Format_Grayscale16), "png")},
        {"PNG, 16-bit RGBA", Encode(picture.convertToFormat(QImage::Format_RGBA64), "png")},
        {"PNG, palette", Encode(palette, "png")},
        {"PNG, one bit", Encode(picture.convertToFormat(QImage::Format_Mono), "png")},
        {"JPEG, colour", Encode(picture.convertToFormat(QImage::Format_RGB32), "jpeg", 80)},
        {"JPEG, grey", Encode(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg", 80)},
        {"BMP", Encode(picture.convertToFormat(QImage::Format_RGB32), "bmp")},
        {"BMP, palette", Encode(palette, "bmp")},
        {"GIF", EncodeGif(Reference(Encode(picture, "png")), QByteArray("x"))},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.what;
        TBitmap32 ours;
        LoadBitmapFromBytes(c.bytes, ours);
        const TBitmap32 theirs = Reference(c.bytes);
        ASSERT_EQ(ours.Width(), 157) << c.what;
        ASSERT_EQ(ours.Height(), 61) << c.what;
        EXPECT_EQ(0, std::memcmp(ours.Bits(), theirs.Bits(), size_t(157) * 61 * 4)) << c.what;
    }
}

TEST(PictureDecoding, TiffFramesAndPageSizedPictures)
{
    // A page-sized picture (its storage above the large-page size) decoded into a
    // bitmap that held a smaller one, then a smaller one into the same bitmap.
    TBitmap32 ours(20, 20);
    for (const QSize size : {QSize(1100, 1000), QSize(300, 200)}) {
        const QByteArray png = Encode(Picture(size.width(), size.height()).convertToFormat(QImage::Format_RGB32), "png");
        LoadBitmapFromBytes(png, ours);
        const TBitmap32 theirs = Reference(png);
        ASSERT_EQ(ours.Width(), size.width());
        ASSERT_EQ(ours.Height(), size.height());
        EXPECT_EQ(0, std::memcmp(ours.Bits(), theirs.Bits(), size_t(size.width()) * size.height() * 4));
    }
    if (!QImageReader::supportedImageFormats().contains("tiff")) GTEST_SKIP() << "no TIFF codec";
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        const QByteArray tiff = Encode(Picture(157, 61).convertToFormat(format), "tiff");
        LoadBitmapFromBytes(tiff, ours);
        const TBitmap32 theirs = Reference(tiff);
        ASSERT_EQ(ours.Width(), 157);
        EXPECT_EQ(0, std::memcmp(ours.Bits(), theirs.Bits(), size_t(157) * 61 * 4)) << int(format);
    }
}

TEST(PictureDecoding, AFailedDecodingLeavesTheBitmapEmpty)
{
    const QByteArray png = Encode(Picture(120, 90).convertToFormat(QImage::Format_RGB32), "png");
    TBitmap32 out(5, 5);
    EXPECT_THROW(LoadBitmapFromBytes(png.left(png.size() / 2), out), EInvalidGraphic);
    EXPECT_TRUE(out.Empty());
    LoadBitmapFromBytes(png, out);
    EXPECT_EQ(out.Width(), 120);
}
