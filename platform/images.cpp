#include "platform/images.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gif_lib.h>
#include <vector>

namespace vellumite {

namespace {

[[noreturn]] void InvalidImage(const QString& reason = QString())
{
    if (reason.isEmpty()) throw EInvalidGraphic(QStringLiteral("Invalid image"));
    throw EInvalidGraphic(QStringLiteral("Invalid image (%1)").arg(reason));
}

// Checks the announced size, then decodes the current picture of the reader.
void ReadCurrent(QImageReader& reader, TBitmap32& bitmap)
{
    const QSize size = reader.size();
    if (size.isValid()) TBitmap32::CheckSize(size.width(), size.height());
    QImage image;
    if (!reader.read(&image) || image.isNull()) InvalidImage(reader.errorString());
    TBitmap32::CheckSize(image.width(), image.height());
    if (image.width() <= 0 || image.height() <= 0) InvalidImage();
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) InvalidImage();
    bitmap.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        TColor32* dst = bitmap.ScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = src[x];
            const uint32_t a = uint32_t(qAlpha(p));
            if (a == 255) {
                dst[x] = p;
            } else {
                // On white.
                auto blend = [a](uint32_t c) { return uint8_t((c * a + 255u * (255u - a) + 127u) / 255u); };
                dst[x] = Color32(blend(uint32_t(qRed(p))), blend(uint32_t(qGreen(p))), blend(uint32_t(qBlue(p))));
            }
        }
    }
}

void PrepareReader(QImageReader& reader)
{
    // The decoders' own allocation guard, in megabytes, above our pixel limit.
    reader.setAllocationLimit(int(TBitmap32::MaxPixels * 4 / (1024 * 1024)) + 64);
    reader.setAutoTransform(false);
}

QImage ToImage(const TBitmap32& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    if (image.isNull() && !bitmap.Empty()) throw EOutOfMemory(QStringLiteral("Out of memory"));
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const TColor32* src = bitmap.ScanLine(y);
        uchar* dst = image.scanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            dst[3 * x] = RedComponent(src[x]);
            dst[3 * x + 1] = GreenComponent(src[x]);
            dst[3 * x + 2] = BlueComponent(src[x]);
        }
    }
    return image;
}

} // namespace

void LoadBitmapFromFile(const QString& fileName, TBitmap32& bitmap)
{
    QImageReader reader(fileName);
    PrepareReader(reader);
    if (!reader.canRead()) InvalidImage(reader.errorString());
    ReadCurrent(reader, bitmap);
}

void LoadBitmapFromBytes(const QByteArray& bytes, TBitmap32& bitmap)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PrepareReader(reader);
    if (!reader.canRead()) InvalidImage(reader.errorString());
    ReadCurrent(reader, bitmap);
}

// ---------------------------------------------------------------------------

struct TWICImageEx::TDecoder {
    QFile file;
    QImageReader reader;
};

TWICImageEx::TWICImageEx() = default;
TWICImageEx::~TWICImageEx() = default;

bool TWICImageEx::IsSupported() const
{
    return QImageReader::supportedImageFormats().contains("tiff");
}

void TWICImageEx::LoadFromFile(const QString& aFileName)
{
    fDecoder.reset();
    fFrameCount = 0;
    auto decoder = std::make_unique<TDecoder>();
    decoder->file.setFileName(aFileName);
    if (!decoder->file.open(QIODevice::ReadOnly)) InvalidImage(decoder->file.errorString());
    decoder->reader.setDevice(&decoder->file);
    PrepareReader(decoder->reader);
    if (!decoder->reader.canRead()) InvalidImage(decoder->reader.errorString());
    const int count = decoder->reader.imageCount();
    fFrameCount = count > 0 ? uint32_t(count) : 1u;
    fDecoder = std::move(decoder);
}

void TWICImageEx::GetFrame(TBitmap32& aBitmap, int32_t aIndex)
{
    if (!fDecoder || aIndex < 0 || uint32_t(aIndex) >= fFrameCount) InvalidImage();
    // Each frame is read by a fresh reader on the same file, so frames can be taken in
    // any order.
    fDecoder->file.seek(0);
    QImageReader reader(&fDecoder->file, fDecoder->reader.format());
    PrepareReader(reader);
    if (aIndex > 0 && !reader.jumpToImage(aIndex)) InvalidImage(reader.errorString());
    ReadCurrent(reader, aBitmap);
}

// ---------------------------------------------------------------------------

QByteArray EncodeBitmap(const TBitmap32& bitmap, const char* format, int quality)
{
    if (bitmap.Empty()) throw EInvalidGraphic(QStringLiteral("Invalid image"));
    const QImage image = ToImage(bitmap);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) throw EInvalidGraphic(QStringLiteral("Cannot encode the image: %1").arg(writer.errorString()));
    return bytes;
}

namespace {
int WriteToByteArray(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}
} // namespace

QByteArray EncodeGif(const TBitmap32& bitmap, const QByteArray& comment)
{
    if (bitmap.Empty()) throw EInvalidGraphic(QStringLiteral("Invalid image"));
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w > 65535 || h > 65535) throw EInvalidGraphic(QStringLiteral("The image is too large for GIF."));
    const size_t n = size_t(w) * size_t(h);
    std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
    for (size_t i = 0; i < n; ++i) {
        const TColor32 c = bitmap.Bits()[i];
        red[i] = RedComponent(c);
        green[i] = GreenComponent(c);
        blue[i] = BlueComponent(c);
    }
    int colorCount = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colorCount, red.data(), green.data(), blue.data(), indices.data(),
                          palette.data()) == GIF_ERROR)
        throw EInvalidGraphic(QStringLiteral("Cannot reduce the image's colours."));

    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    if (!map) throw EOutOfMemory(QStringLiteral("Out of memory"));
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToByteArray, &error);
    bool ok = gif != nullptr;
    // Screen, the comment (an extension before the image belongs to it), the image.
    QByteArray text = comment.left(255);
    ok = ok && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    ok = ok && EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, int(text.size()), text.constData()) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(w), w) == GIF_OK;
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    if (!ok) throw EInvalidGraphic(QStringLiteral("Cannot encode the image as GIF."));
    return out;
}

} // namespace vellumite
