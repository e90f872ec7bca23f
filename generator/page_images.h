#pragma once
// The pages of a completed template while the user collects them, each kept as a
// temporary PNG file, and the saving of page images as BMP, GIF, JPEG or PNG with the
// print resolution written into BMP and JPEG files.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/colors.h"
#include "platform/bitmap32.h"

namespace vellumite {

// Image file formats.
enum : int32_t {
    ifBMP = 0,
    ifGIF = 1,
    ifJPEG = 2,
    ifPNG = 3,
};

// Writes the bitmap (as 24-bit colour) in the format; dpi >= 0 is written into BMP and
// JPEG files, -1 leaves the encoder's own resolution. Another format writes nothing.
// File errors raise the stream exceptions.
void SaveBitmap32As(const TBitmap32& bitmap, const QString& fileName, int32_t format, int32_t dpi);
// The encoded bytes that SaveBitmap32As writes; empty for an unknown format.
QByteArray EncodeBitmapAs(const TBitmap32& bitmap, int32_t format, int32_t dpi);

// aTo := aFrom turned by 180 degrees (a page scanned upside down, the right way up).
void TurnBitmapHalfway(const TBitmap32& aFrom, TBitmap32& aTo);

// A page image held in the least memory that gives back every pixel as it came: each
// row as grey (one byte a pixel) when all its pixels are opaque grey, as red, green and
// blue (three) when all are opaque, else whole (four). A scanned page is held so for as
// long as it is loaded; whatever reads it unpacks it, whole or a band of rows at a time.
class TPackedPage {
public:
    TPackedPage() = default;
    explicit TPackedPage(const TBitmap32& aPage);
    TPackedPage(const TPackedPage& aOther);
    TPackedPage& operator=(const TPackedPage& aOther);
    TPackedPage(TPackedPage&& aOther) noexcept = default;
    TPackedPage& operator=(TPackedPage&& aOther) noexcept = default;
    virtual ~TPackedPage() = default;

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    bool Empty() const { return fWidth <= 0 || fHeight <= 0; }
    TColor32 OuterColor() const { return fOuterColor; }
    // Every pixel is opaque.
    bool Opaque() const;
    // No bounds check.
    TColor32 Pixel(int32_t x, int32_t y) const;
    // The rows aTop .. aTop + aCount - 1, Width() pixels a row, into aTo.
    void UnpackRows(int32_t aTop, int32_t aCount, TColor32* aTo) const;
    // The page as the bitmap it was packed from (its outer colour too).
    void Unpack(TBitmap32& aTo) const;
    TBitmap32 Unpacked() const;
    // Turned by 180 degrees in place (a page scanned upside down, the right way up).
    void TurnHalfway();
    // The bytes held: the pixels' and the table of where each row starts.
    size_t HeldBytes() const { return RowStart(fHeight) + fRowStarts.size() * sizeof(uint64_t); }

private:
    size_t RowStart(int32_t y) const { return fRowStarts.empty() ? 0 : size_t(fRowStarts[size_t(y)]); }
    // Bytes a pixel of row y: 1, 3 or 4.
    size_t PixelBytes(int32_t y) const { return (RowStart(y + 1) - RowStart(y)) / size_t(fWidth); }

    int32_t fWidth = 0;
    int32_t fHeight = 0;
    TColor32 fOuterColor = 0;
    // Where each row starts in fBytes, and where the last one ends.
    std::vector<uint64_t> fRowStarts;
    std::unique_ptr<uint8_t[]> fBytes;
};

// A window-system colour (a system colour resolved first) split into its bytes:
// R = bits 0-7, G = 8-15, B = 16-23.
void ColorToRGBBytes(TColor color, int32_t& R, int32_t& G, int32_t& B);
// The colour with `amount` added to each of R, G, B, each clamped to 0..255.
TColor AdjustColorBrightness(TColor color, int32_t amount);

class TMPPage {
public:
    TMPPage() = default;
    virtual ~TMPPage();
    TMPPage(const TMPPage&) = delete;
    TMPPage& operator=(const TMPPage&) = delete;

    // Deletes the temporary file of a valid page; the other fields stay.
    void Clear();
    void Modified() { FChanged = true; }
    // Stores the image in a new temporary PNG file, created exclusively under a name
    // not yet taken.
    void SaveTemp(const TBitmap32& TheImage);

    const QString& OrgFilename() const { return FOrgFilename; }
    void SetOrgFilename(const QString& value) { FOrgFilename = value; }
    const QString& TmpFilename() const { return FTmpFilename; }
    bool Changed() const { return FChanged; }
    bool Valid() const { return FValid; }
    int32_t Height() const { return FHeight; }
    int32_t Width() const { return FWidth; }

private:
    QString FOrgFilename;
    QString FTmpFilename;
    bool FChanged = false;
    bool FValid = false;
    int32_t FHeight = 0;
    int32_t FWidth = 0;
};

class TMPPages {
public:
    TMPPages() = default;
    virtual ~TMPPages() = default;
    TMPPages(const TMPPages&) = delete;
    TMPPages& operator=(const TMPPages&) = delete;

    void Clear();
    int32_t Count() const { return static_cast<int32_t>(ThePages.size()); }
    // Clears, then appends n empty pages; ItemIndex 0 when there is one.
    void SetCount(int32_t n);
    // Raises EArgumentOutOfRangeException outside 0..Count-1.
    TMPPage* GetItem(int32_t Index) const;
    TMPPage* Pages(int32_t Index) const { return GetItem(Index); }
    bool Valid() const;
    bool AllValid() const;

    int32_t ItemIndex = -1;

private:
    std::vector<std::unique_ptr<TMPPage>> ThePages;
};

} // namespace vellumite
