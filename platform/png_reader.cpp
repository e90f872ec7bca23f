#include "platform/png_reader.h"

#include <QImage>
#include <libdeflate.h>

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

namespace {

struct TPngHeader {
    uint32_t Width = 0, Height = 0;
    uint8_t ColourType = 0;
};

size_t ChannelsOf(uint8_t aColourType) { return aColourType == 0 ? 1 : aColourType == 4 ? 2 : aColourType == 6 ? 4 : 3; }

// The chunks: IHDR first, one run of IDAT, IEND; every CRC checked. Takes 8-bit grey,
// grey with alpha and RGB, and RGB with alpha when aWithAlpha; gathers the image data.
bool ReadChunks(const uint8_t* aData, size_t aSize, bool aWithAlpha, TPngHeader& aHeader,
                std::vector<uint8_t>& aCompressed)
{
    if (!IsPngSignature(aData, aSize)) return false;
    size_t pos = sizeof(kSignature);
    bool header = false, sawData = false, dataEnded = false, end = false;
    while (!end) {
        if (aSize - pos < 12) return false;
        const uint32_t length = BigEndian32(aData + pos);
        const uint8_t* type = aData + pos + 4;
        if (length > 0x7FFFFFFFu || aSize - pos - 12 < length) return false;
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) return false;
        const uint8_t* data = type + 4;
        if (uint32_t(libdeflate_crc32(0, type, size_t(length) + 4)) != BigEndian32(data + length)) return false;
        const bool isData = TypeIs(type, "IDAT");
        if (sawData && !isData) dataEnded = true;
        if (!header) {
            if (!TypeIs(type, "IHDR") || length != 13) return false;
            aHeader.Width = BigEndian32(data);
            aHeader.Height = BigEndian32(data + 4);
            aHeader.ColourType = data[9];
            // Bit depth 8; compression, filter method 0; not interlaced.
            if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
            const uint8_t colourType = aHeader.ColourType;
            if (colourType != 0 && colourType != 2 && colourType != 4 && !(aWithAlpha && colourType == 6)) return false;
            if (aHeader.Width == 0 || aHeader.Height == 0 || aHeader.Width > 0x7FFFFFFFu || aHeader.Height > 0x7FFFFFFFu)
                return false;
            header = true;
        } else if (isData) {
            if (dataEnded) return false;
            sawData = true;
            aCompressed.insert(aCompressed.end(), data, data + length);
        } else if (TypeIs(type, "IEND")) {
            if (!sawData || length != 0) return false;
            end = true;
        } else if (TypeIs(type, "IHDR") || TypeIs(type, "tRNS")) {
            return false;
        } else if (TypeIs(type, "PLTE")) {
            // A suggested palette of a colour picture is ignored; it may not follow the data.
            if (sawData || (aHeader.ColourType != 2 && aHeader.ColourType != 6)) return false;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            return false;  // an unknown critical chunk
        }
        pos += size_t(length) + 12;
    }
    return true;
}

// Inflates the image data into aRows (each row its filter byte and aRowBytes bytes, the
// whole data exactly) and reverses every row's filter there.
bool InflateRows(const std::vector<uint8_t>& aCompressed, uint8_t* aRows, size_t aRowBytes, size_t aHeight,
                 size_t aChannels)
{
    const size_t stride = aRowBytes + 1;
    const size_t expected = stride * aHeight;
    std::unique_ptr<libdeflate_decompressor, TFreeDecompressor> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return false;
    size_t usedIn = 0, madeOut = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), aCompressed.data(), aCompressed.size(), aRows, expected, &usedIn,
                                      &madeOut) != LIBDEFLATE_SUCCESS ||
        usedIn != aCompressed.size() || madeOut != expected)
        return false;
    for (size_t y = 0; y < aHeight; ++y) {
        uint8_t* row = aRows + y * stride;
        if (!Unfilter(row[0], row + 1, y ? row + 1 - stride : nullptr, aRowBytes, aChannels)) return false;
    }
    return true;
}

} // namespace

bool DecodeCommonPng(const uint8_t* aData, size_t aSize, TBitmap32& aBitmap)
{
    TPngHeader header;
    std::vector<uint8_t> compressed;
    if (!ReadChunks(aData, aSize, false, header, compressed)) return false;
    TBitmap32::CheckSize(header.Width, header.Height);

    const size_t channels = ChannelsOf(header.ColourType);
    const size_t w = header.Width, h = header.Height;
    const size_t rowBytes = channels * w;
    const size_t stride = rowBytes + 1;
    // The filtered rows fit inside the bitmap's storage (at most 3 + 1/w bytes per pixel
    // of 4), unfiltered there and then spread into pixels from the last one back.
    aBitmap.SetSizeForOverwrite(int32_t(header.Width), int32_t(header.Height));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(aBitmap.Bits());
    if (!InflateRows(compressed, bytes, rowBytes, h, channels)) return false;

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

QImage DecodeCommonPngArgb(const uint8_t* aData, size_t aSize, uint32_t aLargestSide)
{
    TPngHeader header;
    std::vector<uint8_t> compressed;
    if (!ReadChunks(aData, aSize, true, header, compressed)) return QImage();
    if (header.Width > aLargestSide || header.Height > aLargestSide) return QImage();
    const size_t channels = ChannelsOf(header.ColourType);
    const size_t w = header.Width, h = header.Height;
    const size_t rowBytes = channels * w;
    std::vector<uint8_t> rows((rowBytes + 1) * h);
    if (!InflateRows(compressed, rows.data(), rowBytes, h, channels)) return QImage();
    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* from = rows.data() + y * (rowBytes + 1) + 1;
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (size_t x = 0; x < w; ++x, from += channels) {
            switch (channels) {
            case 1: to[x] = qRgb(from[0], from[0], from[0]); break;
            case 2: to[x] = qRgba(from[0], from[0], from[0], from[1]); break;
            case 3: to[x] = qRgb(from[0], from[1], from[2]); break;
            default: to[x] = qRgba(from[0], from[1], from[2], from[3]); break;
            }
        }
    }
    return image;
}

} // namespace vellumite
