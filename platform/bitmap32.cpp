/*
 * Manages the pixel storage of a bitmap as one flat block whose capacity may exceed the pixels in
 * use. Both sizing methods check the limits, turn a size with a zero side into 0 x 0 without
 * storage, and reallocate only when the block is too small or more than twice what is needed.
 * Copies go through the overwriting variant, while moves hand the block over and leave the source
 * empty.
 */
#include "platform/bitmap32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/large_pages.h"

namespace vellumite {

namespace {

// Storage of this many bytes or more is aligned to large pages.
constexpr size_t kLargePageThreshold = size_t(4) << 20;

} // namespace

void TBitmap32::TFreePixels::operator()(TColor32* p) const
{
    // Both allocation routes in AllocatePixels end here, so each must return memory that free
    // accepts.
    std::free(p);
}

std::unique_ptr<TColor32[], TBitmap32::TFreePixels> TBitmap32::AllocatePixels(size_t aCount)
{
    const size_t bytes = aCount * sizeof(TColor32);
    void* p = bytes >= kLargePageThreshold ? AllocateOnLargePages(bytes) : std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return std::unique_ptr<TColor32[], TFreePixels>(static_cast<TColor32*>(p));
}

TBitmap32::TBitmap32(const TBitmap32& other) : fOuterColor(other.fOuterColor)
{
    SetSizeForOverwrite(other.fWidth, other.fHeight);
    if (PixelCount()) std::memcpy(fBits.get(), other.fBits.get(), PixelCount() * sizeof(TColor32));
}

// The old pixels may be gone before new storage is obtained, so a failed allocation can leave this
// bitmap empty.
TBitmap32& TBitmap32::operator=(const TBitmap32& other)
{
    if (this == &other) return *this;
    SetSizeForOverwrite(other.fWidth, other.fHeight);
    if (PixelCount()) std::memcpy(fBits.get(), other.fBits.get(), PixelCount() * sizeof(TColor32));
    fOuterColor = other.fOuterColor;
    return *this;
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : fWidth(std::exchange(other.fWidth, 0)), fHeight(std::exchange(other.fHeight, 0)),
      fOuterColor(other.fOuterColor), fBits(std::move(other.fBits)), fCapacity(std::exchange(other.fCapacity, 0))
{
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept
{
    if (this == &other) return *this;
    fWidth = std::exchange(other.fWidth, 0);
    fHeight = std::exchange(other.fHeight, 0);
    fOuterColor = other.fOuterColor;
    fBits = std::move(other.fBits);
    fCapacity = std::exchange(other.fCapacity, 0);
    return *this;
}

void TBitmap32::CheckSize(int64_t width, int64_t height)
{
    // The sides are tested before the product, which therefore cannot overflow; 15000 x 10000 is
    // exactly 150,000,000 and passes.
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide || width * height > MaxPixels)
        throw EInvalidGraphic(QStringLiteral("The image is too large (%1 x %2 pixels).").arg(width).arg(height));
}

// Pixels keep their place in the flat array, not their coordinates: going from 4 x 2 to 2 x 4
// moves the pixel at (0, 1), index 4, to (0, 2).
void TBitmap32::SetSize(int32_t width, int32_t height)
{
    CheckSize(width, height);
    if (width == 0 || height == 0) width = height = 0;
    // Like a resized array: the pixels up to the smaller count stay, the new ones are 0.
    const size_t before = PixelCount(), after = size_t(width) * size_t(height);
    if (after == 0) {
        fBits.reset();
        fCapacity = 0;
    } else if (after > fCapacity || after < fCapacity / 2) {
        // The new block is filled before the old one is released, so a failed allocation leaves
        // the bitmap as it was.
        auto bits = AllocatePixels(after);
        if (before) std::memcpy(bits.get(), fBits.get(), std::min(before, after) * sizeof(TColor32));
        fBits = std::move(bits);
        fCapacity = after;
    }
    if (after > before) std::fill(fBits.get() + before, fBits.get() + after, TColor32(0));
    fWidth = width;
    fHeight = height;
}

void TBitmap32::SetSizeForOverwrite(int32_t width, int32_t height)
{
    CheckSize(width, height);
    if (width == 0 || height == 0) width = height = 0;
    const size_t after = size_t(width) * size_t(height);
    if (after == 0) {
        fBits.reset();
        fCapacity = 0;
    } else if (after > fCapacity || after < fCapacity / 2) {
        // Nothing to keep: free first, so two page-sized blocks are never held at once.
        fBits.reset();
        fCapacity = 0;
        // With the storage gone the size must be 0 too, or a throw from AllocatePixels would leave
        // dimensions without pixels behind them.
        fWidth = fHeight = 0;
        fBits = AllocatePixels(after);
        fCapacity = after;
    }
    fWidth = width;
    fHeight = height;
}

void TBitmap32::Clear(TColor32 color)
{
    std::fill(fBits.get(), fBits.get() + PixelCount(), color);
}

} // namespace vellumite
