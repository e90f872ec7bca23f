#include "platform/images.h"

#include "platform/png_reader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace vellumite {

namespace {

[[noreturn]] void InvalidImage(const QString& reason = QString())
{
    if (reason.isEmpty()) throw EInvalidGraphic(QStringLiteral("Invalid image"));
    throw EInvalidGraphic(QStringLiteral("Invalid image (%1)").arg(reason));
}

inline TColor32 OnWhite(QRgb p)
{
    return Color32OnWhite(uint32_t(qRed(p)), uint32_t(qGreen(p)), uint32_t(qBlue(p)), uint32_t(qAlpha(p)));
}

// One row of 32-bit pixels into the bitmap's row; src and dst may be the same row.
void RowOnWhite(const QRgb* src, TColor32* dst, int32_t width, bool hasAlpha)
{
    if (!hasAlpha) {
        // Opaque pixels whatever the decoder left in the fourth byte.
        for (int32_t x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
        return;
    }
    for (int32_t x = 0; x < width; ++x) dst[x] = OnWhite(src[x]);
}

// A decoded picture of any format into the bitmap, transparent parts on white. Other
// formats than 32-bit ones are converted a band of rows at a time, so no second copy of
// the whole picture is made.
void CopyImage(const QImage& image, TBitmap32& bitmap)
{
    const int32_t w = image.width(), h = image.height();
    bitmap.SetSizeForOverwrite(w, h);
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        for (int32_t y = 0; y < h; ++y)
            RowOnWhite(reinterpret_cast<const QRgb*>(image.constScanLine(y)), bitmap.ScanLine(y), w,
                       format == QImage::Format_ARGB32);
        return;
    }
    constexpr int32_t kBandRows = 32;
    const QList<QRgb> colours = image.colorTable();
    for (int32_t y = 0; y < h; y += kBandRows) {
        const int32_t rows = std::min(kBandRows, h - y);
        QImage band(image.constScanLine(y), w, rows, image.bytesPerLine(), format);
        if (!colours.isEmpty()) band.setColorTable(colours);
        const QImage converted = band.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull()) InvalidImage();
        for (int32_t r = 0; r < rows; ++r)
            RowOnWhite(reinterpret_cast<const QRgb*>(converted.constScanLine(r)), bitmap.ScanLine(y + r), w, true);
    }
}

// Checks the announced size, then decodes the current picture of the reader. Where the
// decoder makes 32-bit pixels, it writes them straight into the bitmap's storage. A
// failed decoding leaves the bitmap empty.
void ReadCurrent(QImageReader& reader, TBitmap32& bitmap)
{
    const QSize size = reader.size();
    if (size.isValid()) TBitmap32::CheckSize(size.width(), size.height());
    const QImage::Format format = reader.imageFormat();
    try {
        if (size.isValid() && size.width() > 0 && size.height() > 0 &&
            (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
            bitmap.SetSizeForOverwrite(size.width(), size.height());
            uchar* storage = reinterpret_cast<uchar*>(bitmap.Bits());
            QImage target(storage, size.width(), size.height(), qsizetype(size.width()) * 4, format);
            if (!reader.read(&target) || target.isNull()) InvalidImage(reader.errorString());
            if (target.constBits() == storage && target.size() == size && target.format() == format) {
                for (int32_t y = 0; y < bitmap.Height(); ++y)
                    RowOnWhite(bitmap.ScanLine(y), bitmap.ScanLine(y), bitmap.Width(),
                               format == QImage::Format_ARGB32);
                return;
            }
            // The decoder made a picture of its own.
            TBitmap32::CheckSize(target.width(), target.height());
            if (target.width() <= 0 || target.height() <= 0) InvalidImage();
            const QImage own = target;
            target = QImage();
            CopyImage(own, bitmap);
            return;
        }
        QImage image;
        if (!reader.read(&image) || image.isNull()) InvalidImage(reader.errorString());
        TBitmap32::CheckSize(image.width(), image.height());
        if (image.width() <= 0 || image.height() <= 0) InvalidImage();
        CopyImage(image, bitmap);
    } catch (...) {
        bitmap.SetSize(0, 0);
        throw;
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

// The common PNG pages are read by the fast reader; false when it declined them.
bool DecodeCommon(const QByteArray& bytes, TBitmap32& bitmap)
{
    try {
        return DecodeCommonPng(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), bitmap);
    } catch (...) {
        bitmap.SetSize(0, 0);
        throw;
    }
}

// Files beyond this size are left to the general decoder, which reads them in parts.
constexpr qint64 kMaxWholeFile = qint64(256) << 20;

} // namespace

void LoadBitmapFromFile(const QString& fileName, TBitmap32& bitmap)
{
    {
        // A PNG file is read whole once: the fast reader or, when it declines the
        // picture, the general decoder takes it from the same bytes.
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxWholeFile) {
            const QByteArray head = file.peek(8);
            if (IsPngSignature(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()))) {
                LoadBitmapFromBytes(file.readAll(), bitmap);
                return;
            }
        }
    }
    QImageReader reader(fileName);
    PrepareReader(reader);
    if (!reader.canRead()) InvalidImage(reader.errorString());
    ReadCurrent(reader, bitmap);
}

void LoadBitmapFromBytes(const QByteArray& bytes, TBitmap32& bitmap)
{
    if (DecodeCommon(bytes, bitmap)) return;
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
