#pragma once
// A fast reader for the PNG files that scanned pages usually are: 8-bit grey, grey
// with alpha or RGB, not interlaced, without a transparency chunk (and, for small
// pictures kept with their transparency, RGB with alpha too). It inflates the
// whole image data at once and unfilters it inside the bitmap's own storage.
// Anything else, and anything irregular (a CRC error, a chunk out of order, image data
// too short or too long, trailing compressed data), it declines: the general decoder
// then reads the file and gives its own answer, so this reader changes no result.

#include <cstddef>
#include <cstdint>

#include "platform/bitmap32.h"

class QImage;

namespace vellumite {

// True when the bytes start with the PNG signature.
bool IsPngSignature(const uint8_t* aData, size_t aSize);

// Decodes the PNG into the bitmap (transparent parts laid on white, as the general
// decoder does). False when declined; the bitmap's size and pixels are then undefined.
// Raises EInvalidGraphic for a picture beyond the bitmap's size limits.
bool DecodeCommonPng(const uint8_t* aData, size_t aSize, TBitmap32& aBitmap);

// Decodes the PNG, RGB with alpha among the kinds taken, into a picture of straight
// (not premultiplied) ARGB32 pixels, as Qt's own PNG reader gives them: for pictures
// wanted without loading Qt's image plugins. A null picture when declined, or when a
// side is longer than aLargestSide.
QImage DecodeCommonPngArgb(const uint8_t* aData, size_t aSize, uint32_t aLargestSide);

} // namespace vellumite
