#include "platform/bitmap32.h"

#include <algorithm>

namespace vellumite {

void TBitmap32::CheckSize(int64_t width, int64_t height)
{
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide || width * height > MaxPixels)
        throw EInvalidGraphic(QStringLiteral("The image is too large (%1 x %2 pixels).").arg(width).arg(height));
}

void TBitmap32::SetSize(int32_t width, int32_t height)
{
    CheckSize(width, height);
    if (width == 0 || height == 0) width = height = 0;
    fBits.resize(size_t(width) * size_t(height));
    fBits.shrink_to_fit();
    fWidth = width;
    fHeight = height;
}

void TBitmap32::Clear(TColor32 color)
{
    std::fill(fBits.begin(), fBits.end(), color);
}

} // namespace vellumite
