#include "generator/page_images.h"

#include <algorithm>

#include <zlib.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/images.h"
#include "platform/numeric.h"
#include "platform/random.h"
#include "platform/streams.h"

namespace vellumite {

namespace {

void PutLittleEndian32(QByteArray& bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = char(uint8_t(value >> (8 * i)));
}

// Attempts at a free temporary name before giving up.
constexpr int kMaxTempNameAttempts = 100000;

} // namespace

namespace {

// The physical pixel size chunk (pHYs) the encoder writes, which says 96 dpi whatever
// the page was drawn at: aPixelsPerMetre on both axes, its checksum made again.
void SetPngResolution(QByteArray& aPng, uint32_t aPixelsPerMetre)
{
    const qsizetype type = aPng.indexOf("pHYs");
    if (type < 12 || type + 17 > aPng.size()) return;
    auto* data = reinterpret_cast<uint8_t*>(aPng.data());
    if (data[type - 4] != 0 || data[type - 3] != 0 || data[type - 2] != 0 || data[type - 1] != 9) return;
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < 4; ++i) data[type + 4 + 4 * axis + i] = uint8_t(aPixelsPerMetre >> (24 - 8 * i));
    data[type + 12] = 1;  // the unit is the metre
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), data + type, 13));
    for (int i = 0; i < 4; ++i) data[type + 13 + i] = uint8_t(crc >> (24 - 8 * i));
}

} // namespace

QByteArray EncodeBitmapAs(const TBitmap32& bitmap, int32_t format, int32_t dpi)
{
    QByteArray bytes;
    switch (format) {
    case ifBMP:
        bytes = EncodeBitmap(bitmap, "bmp");
        // The resolution fields of the information header, in pixels per metre.
        if (dpi >= 0 && bytes.size() >= 46) {
            const uint32_t ppm = uint32_t(Round(dpi / 2.54 * 100));
            PutLittleEndian32(bytes, 38, ppm);
            PutLittleEndian32(bytes, 42, ppm);
        }
        break;
    case ifGIF:
        bytes = EncodeGif(bitmap, QByteArray("Vellumite Template"));
        break;
    case ifJPEG:
        bytes = EncodeBitmap(bitmap, "jpeg", 85);
        // The unit and densities of the JFIF header the encoder writes first.
        if (dpi >= 0 && bytes.size() >= 18 && bytes.mid(6, 5) == QByteArray("JFIF\0", 5)) {
            const uint16_t d = uint16_t(std::min(dpi, 65535));
            bytes[13] = 1;
            bytes[14] = char(d >> 8);
            bytes[15] = char(d & 0xFF);
            bytes[16] = char(d >> 8);
            bytes[17] = char(d & 0xFF);
        }
        break;
    case ifPNG:
        bytes = EncodeBitmap(bitmap, "png");
        if (dpi > 0) SetPngResolution(bytes, uint32_t(Round(dpi / 2.54 * 100)));
        break;
    default:
        break;
    }
    return bytes;
}

void SaveBitmap32As(const TBitmap32& bitmap, const QString& fileName, int32_t format, int32_t dpi)
{
    if (format < ifBMP || format > ifPNG) return;
    const QByteArray bytes = EncodeBitmapAs(bitmap, format, dpi);
    TFileStream stream(fileName, fmCreate);
    stream.WriteBuffer(bytes);
}

void TurnBitmapHalfway(const TBitmap32& aFrom, TBitmap32& aTo)
{
    const int32_t w = aFrom.Width(), h = aFrom.Height();
    aTo.SetSizeForOverwrite(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const TColor32* from = aFrom.ScanLine(y);
        std::reverse_copy(from, from + w, aTo.ScanLine(h - 1 - y));
    }
    aTo.SetOuterColor(aFrom.OuterColor());
}

void ColorToRGBBytes(TColor color, int32_t& R, int32_t& G, int32_t& B)
{
    const uint32_t c = static_cast<uint32_t>(ColorToRGBValue(color));
    R = int32_t(c & 0xFF);
    G = int32_t((c >> 8) & 0xFF);
    B = int32_t((c >> 16) & 0xFF);
}

TColor AdjustColorBrightness(TColor color, int32_t amount)
{
    int32_t r, g, b;
    ColorToRGBBytes(color, r, g, b);
    auto adjust = [amount](int32_t v) { return uint32_t(std::clamp<int64_t>(int64_t(v) + amount, 0, 255)); };
    return static_cast<TColor>(adjust(r) | (adjust(g) << 8) | (adjust(b) << 16));
}

// ---------------------------------------------------------------------------

TMPPage::~TMPPage()
{
    Clear();
}

void TMPPage::Clear()
{
    if (!FValid) return;
    FValid = false;
    RemoveFile(FTmpFilename);
}

void TMPPage::SaveTemp(const TBitmap32& TheImage)
{
    const QString folder = TempFolder();
    QString name;
    for (int attempt = 0;; ++attempt) {
        if (attempt >= kMaxTempNameAttempts)
            throw EFCreateError(QStringLiteral("Cannot create a temporary file in \"%1\".").arg(folder));
        name = folder + QStringLiteral("/VY%1.png").arg(10000 + Random32() % 80000);
        // Exclusive creation: a name taken by anyone, even between test and use, is skipped.
        if (CreateFileExclusive(name)) break;
    }
    try {
        SaveBitmap32As(TheImage, name, ifPNG, -1);
    } catch (...) {
        RemoveFile(name);
        throw;
    }
    FTmpFilename = name;
    FChanged = false;
    FValid = true;
    FWidth = TheImage.Width();
    FHeight = TheImage.Height();
}

// ---------------------------------------------------------------------------

void TMPPages::Clear()
{
    ThePages.clear();
    ItemIndex = -1;
}

void TMPPages::SetCount(int32_t n)
{
    Clear();
    for (int32_t i = 0; i < n; ++i) ThePages.push_back(std::make_unique<TMPPage>());
    if (!ThePages.empty()) ItemIndex = 0;
}

TMPPage* TMPPages::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return ThePages[size_t(Index)].get();
}

bool TMPPages::Valid() const
{
    return !ThePages.empty() && ThePages.front()->Valid();
}

bool TMPPages::AllValid() const
{
    if (ThePages.empty()) return false;
    for (const auto& page : ThePages)
        if (!page->Valid()) return false;
    return true;
}

} // namespace vellumite
