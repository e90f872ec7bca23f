/*
 * Encodes page bitmaps as image files, packs pages in memory and parks pages in temporary PNG
 * files. Resolutions are patched into the encoded bytes afterwards, and only where the expected
 * header is found. A packed page gives each row the smallest pixel size that loses nothing, and
 * its table of row starts must stay in step with the bytes, since reading, copying and turning all
 * go through it. A parked page owns its temporary file from a successful save until it is cleared
 * or destroyed.
 */
#include "generator/page_images.h"

#include <algorithm>
#include <cstring>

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
    // Four length bytes must precede the type, and 17 bytes start at it: 4 of type, 9 of data and
    // 4 of checksum.
    if (type < 12 || type + 17 > aPng.size()) return;
    auto* data = reinterpret_cast<uint8_t*>(aPng.data());
    // A chunk of this type has a big-endian length of 9; anything else means the letters were
    // found elsewhere.
    if (data[type - 4] != 0 || data[type - 3] != 0 || data[type - 2] != 0 || data[type - 1] != 9) return;
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < 4; ++i) data[type + 4 + 4 * axis + i] = uint8_t(aPixelsPerMetre >> (24 - 8 * i));
    data[type + 12] = 1;  // the unit is the metre
    // The checksum covers type and data, 4 + 9 = 13 bytes, but not the length, and has to be made
    // after the data is final.
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), data + type, 13));
    for (int i = 0; i < 4; ++i) data[type + 13 + i] = uint8_t(crc >> (24 - 8 * i));
}

} // namespace

// A negative dpi leaves the encoder's own resolution in place, and for PNG so does 0. An unknown
// format gives an empty array.
QByteArray EncodeBitmapAs(const TBitmap32& bitmap, int32_t format, int32_t dpi)
{
    QByteArray bytes;
    switch (format) {
    case ifBMP:
        bytes = EncodeBitmap(bitmap, "bmp");
        // The resolution fields of the information header, in pixels per metre.
        if (dpi >= 0 && bytes.size() >= 46) {
            // 300 dpi becomes 300 / 2.54 * 100 = 11811 pixels per metre.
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
            // Each density field has 16 bits, high byte first, hence the cap; 300 is stored as
            // 0x01, 0x2C. Unit 1 stands for dots per inch.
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
    // Encoding comes before the file is opened, so an exception from the encoder leaves a file of
    // that name untouched.
    const QByteArray bytes = EncodeBitmapAs(bitmap, format, dpi);
    TFileStream stream(fileName, fmCreate);
    stream.WriteBuffer(bytes);
}

// Pixel (x, y) goes to (w - 1 - x, h - 1 - y). The two bitmaps must be different objects, because
// rows are written before their opposites have been read.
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

// ---------------------------------------------------------------------------

TPackedPage::TPackedPage(const TBitmap32& aPage)
    : fWidth(aPage.Empty() ? 0 : aPage.Width()), fHeight(aPage.Empty() ? 0 : aPage.Height()),
      fOuterColor(aPage.OuterColor())
{
    if (Empty()) return;
    // How much of each row is needed, then the rows packed.
    fRowStarts.resize(size_t(fHeight) + 1);
    const size_t w = size_t(fWidth);
    for (int32_t y = 0; y < fHeight; ++y) {
        const TColor32* row = aPage.ScanLine(y);
        uint32_t notOpaque = 0, notGrey = 0;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t c = row[x];
            // Gathers every alpha bit that is clear somewhere in the row; the next line gathers
            // every difference between red, green and blue, so 0 means all pixels are grey.
            notOpaque |= ~c & 0xFF000000u;
            notGrey |= (((c >> 16) ^ (c >> 8)) | ((c >> 8) ^ c)) & 0xFFu;
        }
        // One pixel that is not opaque makes its whole row take four bytes per pixel, even if the
        // row is grey. At a width of 100 a row costs 100, 300 or 400 bytes.
        const size_t bytes = notOpaque ? 4 : notGrey ? 3 : 1;
        fRowStarts[size_t(y) + 1] = fRowStarts[size_t(y)] + bytes * w;
    }
    fBytes = std::make_unique_for_overwrite<uint8_t[]>(RowStart(fHeight));
    for (int32_t y = 0; y < fHeight; ++y) {
        const TColor32* row = aPage.ScanLine(y);
        uint8_t* to = fBytes.get() + RowStart(y);
        switch (PixelBytes(y)) {
        case 1:
            for (size_t x = 0; x < w; ++x) to[x] = uint8_t(row[x]);
            break;
        case 3:
            for (size_t x = 0; x < w; ++x) {
                // Stored lowest byte first, so blue leads; the readers pass the three bytes to
                // Color32 in reverse.
                to[3 * x] = uint8_t(row[x]);
                to[3 * x + 1] = uint8_t(row[x] >> 8);
                to[3 * x + 2] = uint8_t(row[x] >> 16);
            }
            break;
        default:
            std::memcpy(to, row, 4 * w);
            break;
        }
    }
}

TPackedPage::TPackedPage(const TPackedPage& aOther)
    : fWidth(aOther.fWidth), fHeight(aOther.fHeight), fOuterColor(aOther.fOuterColor), fRowStarts(aOther.fRowStarts)
{
    if (Empty()) return;
    fBytes = std::make_unique_for_overwrite<uint8_t[]>(RowStart(fHeight));
    std::memcpy(fBytes.get(), aOther.fBytes.get(), RowStart(fHeight));
}

TPackedPage& TPackedPage::operator=(const TPackedPage& aOther)
{
    // The copy is complete before this object changes, so a failed allocation leaves it as it was.
    // It relies on the class having a move assignment; without one this line would call itself
    // endlessly.
    if (this != &aOther) *this = TPackedPage(aOther);
    return *this;
}

bool TPackedPage::Opaque() const
{
    // Checking rows is enough, since four bytes are chosen only for a row with a pixel that is not
    // opaque. An empty page counts as opaque.
    for (int32_t y = 0; y < fHeight; ++y)
        if (PixelBytes(y) == 4) return false;
    return true;
}

TColor32 TPackedPage::Pixel(int32_t x, int32_t y) const
{
    TColor32 c;
    const uint8_t* p = fBytes.get() + RowStart(y);
    switch (PixelBytes(y)) {
    case 1:
        // The multiplication repeats the grey byte in all three channels: 0x80 becomes 0xFF808080.
        c = 0xFF000000u | 0x010101u * p[x];
        break;
    case 3:
        p += 3 * size_t(x);
        c = Color32(p[2], p[1], p[0]);
        break;
    default:
        // Copied bytewise because a row may start at any offset after narrower rows, not just at a
        // multiple of four.
        std::memcpy(&c, p + 4 * size_t(x), 4);
        break;
    }
    return c;
}

// aTo needs room for aCount full rows without gaps, and the requested rows must lie within the
// page; neither is checked.
void TPackedPage::UnpackRows(int32_t aTop, int32_t aCount, TColor32* aTo) const
{
    const size_t w = size_t(fWidth);
    for (int32_t y = aTop; y < aTop + aCount; ++y, aTo += w) {
        const uint8_t* from = fBytes.get() + RowStart(y);
        switch (PixelBytes(y)) {
        case 1:
            for (size_t x = 0; x < w; ++x) aTo[x] = 0xFF000000u | 0x010101u * from[x];
            break;
        case 3:
            for (size_t x = 0; x < w; ++x) aTo[x] = Color32(from[3 * x + 2], from[3 * x + 1], from[3 * x]);
            break;
        default:
            std::memcpy(aTo, from, 4 * w);
            break;
        }
    }
}

void TPackedPage::Unpack(TBitmap32& aTo) const
{
    aTo.SetSizeForOverwrite(fWidth, fHeight);
    if (!Empty()) UnpackRows(0, fHeight, aTo.Bits());
    aTo.SetOuterColor(fOuterColor);
}

TBitmap32 TPackedPage::Unpacked() const
{
    TBitmap32 page;
    Unpack(page);
    return page;
}

void TPackedPage::TurnHalfway()
{
    if (Empty()) return;
    // Every byte reversed puts the rows in reverse order, each read backwards: the page
    // turned, with the bytes of each pixel of three or four bytes reversed too.
    const size_t end = RowStart(fHeight);
    std::reverse(fBytes.get(), fBytes.get() + end);
    std::vector<uint64_t> starts(fRowStarts.size());
    // New row y takes the length of old row fHeight - 1 - y: starts 0, 100, 400, 800 become 0,
    // 400, 700, 800. The old table is read throughout, so it is replaced only afterwards.
    for (int32_t y = 0; y < fHeight; ++y)
        starts[size_t(y) + 1] = starts[size_t(y)] + (RowStart(fHeight - y) - RowStart(fHeight - 1 - y));
    fRowStarts = std::move(starts);
    for (int32_t y = 0; y < fHeight; ++y) {
        // Uses the new table, so this loop must follow the move.
        const size_t bytes = PixelBytes(y);
        if (bytes == 1) continue;
        for (uint8_t *p = fBytes.get() + RowStart(y), *rowEnd = fBytes.get() + RowStart(y + 1); p < rowEnd; p += bytes)
            std::reverse(p, p + bytes);
    }
}

// ---------------------------------------------------------------------------

void ColorToRGBBytes(TColor color, int32_t& R, int32_t& G, int32_t& B)
{
    // A TColor keeps red in the lowest byte, the opposite of the TColor32 pixels above.
    const uint32_t c = static_cast<uint32_t>(ColorToRGBValue(color));
    R = int32_t(c & 0xFF);
    G = int32_t((c >> 8) & 0xFF);
    B = int32_t((c >> 16) & 0xFF);
}

TColor AdjustColorBrightness(TColor color, int32_t amount)
{
    int32_t r, g, b;
    ColorToRGBBytes(color, r, g, b);
    // Added in 64 bits so that an extreme amount cannot overflow; 200 + 100 gives 255 and 20 - 50
    // gives 0.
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
    // FValid says that this page has a file to delete, so a second call, or the destructor after a
    // Clear, does nothing.
    if (!FValid) return;
    FValid = false;
    RemoveFile(FTmpFilename);
}

void TMPPage::SaveTemp(const TBitmap32& TheImage)
{
    const QString folder = TempFolder();
    QString name;
    for (int attempt = 0;; ++attempt) {
        // Without a limit, a folder in which no file can be created would keep the loop running
        // forever.
        if (attempt >= kMaxTempNameAttempts)
            throw EFCreateError(QStringLiteral("Cannot create a temporary file in \"%1\".").arg(folder));
        name = folder + QStringLiteral("/VY%1.png").arg(10000 + Random32() % 80000);
        // Exclusive creation: a name taken by anyone, even between test and use, is skipped.
        if (CreateFileExclusive(name)) break;
    }
    // The empty file already exists here, so a failed save has to remove it. The fields change
    // only after success, so they never name a half-written image.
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
    // Destroying the pages also deletes their temporary files.
    ThePages.clear();
    ItemIndex = -1;
}

void TMPPages::SetCount(int32_t n)
{
    // No page survives a change of count, even to the same number; with n at 0 or below, the list
    // stays empty and ItemIndex remains -1.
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
    // Looks at the first page only; AllValid checks the whole list.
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
