#include "platform/png_reader.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vellumite {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool TypeIs(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct TFreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

inline uint8_t Paeth(int32_t a, int32_t b, int32_t c)
{
    const int32_t p = b - c, q = a - c;
    const int32_t pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = (p + q) < 0 ? -(p + q) : p + q;
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// row += prior, byte by byte, in runs of fixed length (vector code) and the rest; the
// rows do not overlap.
void AddUp(uint8_t* __restrict row, const uint8_t* __restrict prior, size_t length)
{
    size_t i = 0;
    for (; i + 32 <= length; i += 32)
        for (size_t k = 0; k < 32; ++k) row[i + k] = uint8_t(row[i + k] + prior[i + k]);
    for (; i < length; ++i) row[i] = uint8_t(row[i] + prior[i]);
}

// One row of pixels from unfiltered bytes held apart from the row's place.
template <size_t Channels>
void SpreadRow(const uint8_t* __restrict from, TColor32* __restrict to, size_t width)
{
    auto pixel = [](const uint8_t* p) -> TColor32 {
        if constexpr (Channels == 1) return 0xFF000000u | uint32_t(p[0]) * 0x010101u;
        if constexpr (Channels == 2) return Color32OnWhite(p[0], p[0], p[0], p[1]);
        return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
    };
    size_t x = 0;
    for (; x + 16 <= width; x += 16)
        for (size_t k = 0; k < 16; ++k) to[x + k] = pixel(from + Channels * (x + k));
    for (; x < width; ++x) to[x] = pixel(from + Channels * x);
}

// Reverses one row's filter in place; prior is the row above, already unfiltered, or
// null for the first row. False for an unknown filter type.
bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        if (prior) AddUp(row, prior, length);
        return true;
    case 3:
        if (prior) {
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
            for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prior[i]) >> 1));
        } else {
            for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + (row[i - bpp] >> 1));
        }
        return true;
    case 4:
        if (prior) {
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + prior[i]);
            for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
        } else {
            // With no row above, Paeth picks the left neighbour: the Sub filter.
            for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        }
        return true;
    default:
        return false;
    }
}


} // namespace

bool IsPngSignature(const uint8_t* aData, size_t aSize)
{
    return aSize >= sizeof(kSignature) && std::memcmp(aData, kSignature, sizeof(kSignature)) == 0;
}

bool DecodeCommonPng(const uint8_t* aData, size_t aSize, TBitmap32& aBitmap)
{
    if (!IsPngSignature(aData, aSize)) return false;
    // The chunks: IHDR first, one run of IDAT, IEND; every CRC checked.
    size_t pos = sizeof(kSignature);
    uint32_t width = 0, height = 0;
    uint8_t colourType = 0;
    bool header = false, sawData = false, dataEnded = false, end = false;
    std::vector<uint8_t> compressed;
    while (!end) {
        if (aSize - pos < 12) return false;
        const uint32_t length = BigEndian32(aData + pos);
        const uint8_t* type = aData + pos + 4;
        if (length > 0x7FFFFFFFu || aSize - pos - 12 < length) return false;
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) return false;
        const uint8_t* data = type + 4;
        const uint32_t crc = uint32_t(crc32(crc32(0L, nullptr, 0), type, uInt(length) + 4));
        if (crc != BigEndian32(data + length)) return false;
        const bool isData = TypeIs(type, "IDAT");
        if (sawData && !isData) dataEnded = true;
        if (!header) {
            if (!TypeIs(type, "IHDR") || length != 13) return false;
            width = BigEndian32(data);
            height = BigEndian32(data + 4);
            colourType = data[9];
            // Bit depth 8; compression, filter method 0; not interlaced.
            if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
            if (colourType != 0 && colourType != 2 && colourType != 4) return false;
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
            header = true;
        } else if (isData) {
            if (dataEnded) return false;
            sawData = true;
            compressed.insert(compressed.end(), data, data + length);
        } else if (TypeIs(type, "IEND")) {
            if (!sawData || length != 0) return false;
            end = true;
        } else if (TypeIs(type, "IHDR") || TypeIs(type, "tRNS")) {
            return false;
        } else if (TypeIs(type, "PLTE")) {
            // A suggested palette of a colour picture is ignored; it may not follow the data.
            if (sawData || colourType != 2) return false;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            return false;  // an unknown critical chunk
        }
        pos += size_t(length) + 12;
    }
    TBitmap32::CheckSize(width, height);

    const size_t channels = colourType == 0 ? 1 : colourType == 4 ? 2 : 3;
    const size_t w = width, h = height;
    const size_t rowBytes = channels * w;
    const size_t stride = rowBytes + 1;
    // The filtered rows fit inside the bitmap's storage (at most 3 + 1/w bytes per pixel
    // of 4), unfiltered there and then spread into pixels from the last one back.
    aBitmap.SetSizeForOverwrite(int32_t(width), int32_t(height));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(aBitmap.Bits());
    const size_t expected = stride * h;

    std::unique_ptr<libdeflate_decompressor, TFreeDecompressor> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return false;
    size_t usedIn = 0, madeOut = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), compressed.data(), compressed.size(), bytes, expected, &usedIn,
                                      &madeOut) != LIBDEFLATE_SUCCESS ||
        usedIn != compressed.size() || madeOut != expected)
        return false;

    for (size_t y = 0; y < h; ++y) {
        uint8_t* row = bytes + y * stride;
        if (!Unfilter(row[0], row + 1, y ? row + 1 - stride : nullptr, rowBytes, channels)) return false;
    }

    // From the last row back, each row's bytes copied aside first: a row's pixels lie
    // beyond the bytes of every row above it.
    TColor32* pixels = aBitmap.Bits();
    std::vector<uint8_t> aside(rowBytes);
    for (size_t y = h; y-- > 0;) {
        std::memcpy(aside.data(), bytes + y * stride + 1, rowBytes);
        TColor32* to = pixels + y * w;
        if (channels == 1)
            SpreadRow<1>(aside.data(), to, w);
        else if (channels == 2)
            SpreadRow<2>(aside.data(), to, w);
        else
            SpreadRow<3>(aside.data(), to, w);
    }
    return true;
}

} // namespace vellumite
