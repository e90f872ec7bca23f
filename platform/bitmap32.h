#pragma once
// A 32-bit ARGB bitmap (0xAARRGGBB, rows top to bottom, no padding) with the size
// limits that pictures from outside are held to.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

using TColor32 = uint32_t;

constexpr TColor32 clBlack32 = 0xFF000000u;
constexpr TColor32 clWhite32 = 0xFFFFFFFFu;

VELLUMITE_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

inline uint8_t RedComponent(TColor32 c) { return uint8_t(c >> 16); }
inline uint8_t GreenComponent(TColor32 c) { return uint8_t(c >> 8); }
inline uint8_t BlueComponent(TColor32 c) { return uint8_t(c); }
inline TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
{
    return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
// A colour with alpha laid on opaque white, each channel rounded to nearest.
inline TColor32 Color32OnWhite(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (a == 255) return Color32(uint8_t(r), uint8_t(g), uint8_t(b));
    auto blend = [a](uint32_t c) { return uint8_t((c * a + 255u * (255u - a) + 127u) / 255u); };
    return Color32(blend(r), blend(g), blend(b));
}

class TBitmap32 {
public:
    // The largest bitmap made: about a Letter page scanned at 1200 dpi.
    static constexpr int64_t MaxPixels = 150'000'000;
    static constexpr int32_t MaxSide = 40'000;

    TBitmap32() = default;
    TBitmap32(int32_t width, int32_t height) { SetSize(width, height); }
    TBitmap32(const TBitmap32& other);
    TBitmap32& operator=(const TBitmap32& other);
    TBitmap32(TBitmap32&& other) noexcept;
    TBitmap32& operator=(TBitmap32&& other) noexcept;
    virtual ~TBitmap32() = default;

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    bool Empty() const { return fWidth <= 0 || fHeight <= 0; }
    // Raises EInvalidGraphic for a negative size or one beyond the limits; contents
    // are undefined until Clear.
    void SetSize(int32_t width, int32_t height);
    // The same for a caller about to write every pixel: the storage is kept when it is
    // large enough and nothing is filled.
    void SetSizeForOverwrite(int32_t width, int32_t height);
    void Clear(TColor32 color);

    TColor32 OuterColor() const { return fOuterColor; }
    void SetOuterColor(TColor32 color) { fOuterColor = color; }

    // No bounds check.
    TColor32 Pixel(int32_t x, int32_t y) const { return fBits[size_t(y) * size_t(fWidth) + size_t(x)]; }
    void SetPixel(int32_t x, int32_t y, TColor32 c) { fBits[size_t(y) * size_t(fWidth) + size_t(x)] = c; }
    // The outer colour outside the bitmap; writes outside do nothing.
    TColor32 PixelS(int32_t x, int32_t y) const
    {
        return x < 0 || y < 0 || x >= fWidth || y >= fHeight ? fOuterColor : Pixel(x, y);
    }
    void SetPixelS(int32_t x, int32_t y, TColor32 c)
    {
        if (x >= 0 && y >= 0 && x < fWidth && y < fHeight) SetPixel(x, y, c);
    }
    TColor32* ScanLine(int32_t y) { return fBits.get() + size_t(y) * size_t(fWidth); }
    const TColor32* ScanLine(int32_t y) const { return fBits.get() + size_t(y) * size_t(fWidth); }
    TColor32* Bits() { return fBits.get(); }
    const TColor32* Bits() const { return fBits.get(); }

    // Throws EInvalidGraphic when a bitmap of that size may not be made.
    static void CheckSize(int64_t width, int64_t height);

private:
    struct TFreePixels {
        void operator()(TColor32* p) const;
    };
    // Storage for at least aCount pixels; page-sized storage asks for large memory
    // pages, so that first touching it costs a few faults instead of thousands.
    static std::unique_ptr<TColor32[], TFreePixels> AllocatePixels(size_t aCount);
    size_t PixelCount() const { return size_t(fWidth) * size_t(fHeight); }

    int32_t fWidth = 0;
    int32_t fHeight = 0;
    TColor32 fOuterColor = 0;
    std::unique_ptr<TColor32[], TFreePixels> fBits;
    size_t fCapacity = 0;
};

} // namespace vellumite
