// The fast PNG reader, judged by Qt's own PNG decoder on the same bytes: every filter
// type, grey, grey with alpha and colour, image data split over many chunks, ancillary
// chunks; and every irregular or other kind of file declined and still read (or
// refused) exactly as the general decoder reads it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/images.h"
#include "platform/png_reader.h"
#include "support/qt_picture_reference.h"

using namespace vellumite;

namespace {

// Builds one PNG chunk: the data length with its high byte first, the four type letters, the data,
// then the checksum. A damage case that patches the data afterwards leaves the stored checksum
// wrong.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    const uint32_t n = uint32_t(data.size());
    for (int i = 3; i >= 0; --i) out.append(char(n >> (8 * i)));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    // The CRC covers the type and the data but not the length, which is why those two are joined
    // first.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    for (int i = 3; i >= 0; --i) out.append(char(crc >> (8 * i)));
    return out;
}

// PNG stores integers with the high byte first, so 37 becomes the bytes 0, 0, 0, 37.
QByteArray Be32(uint32_t v)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i) out.append(char(v >> (8 * i)));
    return out;
}

// The recipe for one test file. The defaults describe a regular 8-bit RGB picture that uses all
// five filters, so a case needs to set only what it is about.
struct TPngSpec {
    uint32_t Width = 37, Height = 23;
    uint8_t ColourType = 2;  // 0 grey, 2 RGB, 4 grey and alpha
    uint8_t BitDepth = 8;
    uint8_t Interlace = 0;
    // Filter of row y: Filters[y % size].
    std::vector<uint8_t> Filters = {0, 1, 2, 3, 4};
    // Image data chunk sizes, the rest in the last one.
    std::vector<int> Split;
    // Ready-made chunks, placed before the image data, after its first piece and after its last
    // piece. BetweenData is used only when Split has an entry.
    QByteArray BeforeData, BetweenData, AfterData;
    bool End = true;
    // Changes the compressed stream (for damaged cases).
    std::function<void(QByteArray&)> Damage;
    // Changes the raw filtered rows before compression.
    std::function<void(QByteArray&)> DamageRows;
};

int Channels(uint8_t colourType) { return colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 6 ? 4 : 3; }

// Pixels with edges, gradients and noise, so every filter predicts something.
uint8_t Sample(uint32_t x, uint32_t y, int c)
{
    // Unsigned arithmetic wraps, so the noise is the same on every run and a failure can be
    // repeated.
    uint32_t v = x * 2654435761u ^ (y + 7u * uint32_t(c)) * 40503u;
    v ^= v >> 13;
    // The cast keeps the low byte, so the gradient jumps back to small values in places: x = 30
    // with y and c at 0 gives 270, stored as 14.
    if ((x / 5 + y / 3) % 3 == 0) return uint8_t(x * 9 + y * 3 + uint32_t(c) * 50);
    // Few levels: the Paeth predictor's ties between its neighbours come often.
    if ((x / 4 + y / 2) % 3 == 1) return uint8_t(100 + (v % 3) * 2);
    if ((x / 6 + y / 4) % 3 == 2) return uint8_t(100 + ((x + 2 * y) % 3) * 2);
    return uint8_t(v);
}

// Filters, compresses and wraps a sample picture the way a PNG writer does. The damage hooks run
// at different stages, so each case breaks one layer and leaves the layers built after it
// consistent.
QByteArray MakePng(const TPngSpec& s)
{
    // Filters look back by whole bytes: 3 for 8-bit RGB and 6 for 16-bit RGB. The fallback of 1
    // keeps the step from becoming 0 at depths below 8.
    const int bpp = Channels(s.ColourType) * (s.BitDepth / 8 ? s.BitDepth / 8 : 1);
    const size_t rowBytes = size_t(s.Width) * size_t(Channels(s.ColourType)) * s.BitDepth / 8;
    QByteArray raw;
    // The row above the first one counts as zeros, as the PNG filters require.
    std::vector<uint8_t> prior(rowBytes, 0), row(rowBytes);
    for (uint32_t y = 0; y < s.Height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) row[i] = Sample(uint32_t(i) / uint32_t(bpp), y, int(i % bpp));
        const uint8_t f = s.Filters[y % s.Filters.size()];
        raw.append(char(f));
        for (size_t i = 0; i < rowBytes; ++i) {
            // Left, above and upper left. Neighbours outside the picture count as 0.
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = prior[i], c = i >= size_t(bpp) ? prior[i - bpp] : 0;
            int predicted = 0;
            if (f == 1) predicted = a;
            if (f == 2) predicted = b;
            // The sum is taken in int: 200 and 100 give 150, while a byte would have wrapped at
            // 300.
            if (f == 3) predicted = (a + b) / 2;
            if (f == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // On equal distances the order is left, above, upper left, and a reader must use
                // the same order. With a = 100, b = 104 and c = 102, p is 102 and the distances
                // are 2, 2 and 0, so c is chosen.
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The difference is kept modulo 256: a byte of 5 predicted as 10 is stored as 251, and
            // the reader's addition wraps back to 5.
            raw.append(char(uint8_t(row[i] - predicted)));
        }
        // Prediction uses the true bytes of the row above, not its filtered ones.
        prior = row;
    }
    // Runs before compression, so the zlib stream and the chunk checksums stay valid and only the
    // rows are wrong.
    if (s.DamageRows) s.DamageRows(raw);
    uLongf len = compressBound(uLong(raw.size()));
    QByteArray z(int(len), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 6);
    // compress2 has replaced the upper bound in len with the length really used.
    z.resize(int(len));
    // Runs before the chunks are made, so their CRCs match the damaged bytes and only the zlib
    // layer can notice.
    if (s.Damage) s.Damage(z);
    QByteArray ihdr = Be32(s.Width) + Be32(s.Height);
    // The two zero bytes are the compression and filter methods, for which PNG defines no other
    // value.
    ihdr.append(char(s.BitDepth)).append(char(s.ColourType)).append('\0').append('\0').append(char(s.Interlace));
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + s.BeforeData;
    int at = 0;
    // Stops when the data runs out. Without Split the loop is skipped and a single IDAT holds
    // everything.
    for (size_t k = 0; k < s.Split.size() && at < z.size(); ++k) {
        png += Chunk("IDAT", z.mid(at, s.Split[k]));
        at += s.Split[k];
        if (k == 0) png += s.BetweenData;
    }
    png += Chunk("IDAT", z.mid(at));
    png += s.AfterData;
    if (s.End) png += Chunk("IEND", {});
    return png;
}

// Qt's decoding converted whole and laid on white; false when Qt cannot read it.
bool Reference(const QByteArray& bytes, TBitmap32& out)
{
    return vellumite::testing::QtPictureOnWhite(bytes, out, "PNG");
}

bool Same(const TBitmap32& a, const TBitmap32& b)
{
    // The sizes are compared first, so the memcmp stays within both buffers. The alpha byte is
    // compared too.
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::memcmp(a.Bits(), b.Bits(), size_t(a.Width()) * size_t(a.Height()) * 4) == 0;
}

bool Decode(const QByteArray& png, TBitmap32& out)
{
    // False means that the fast reader declines the file, not that the file is unreadable. A
    // picture over the size limit throws instead.
    return DecodeCommonPng(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), out);
}

} // namespace

TEST(PngReader, ReadsWhatQtReadsForEveryFilterAndKind)
{
    // The length is passed explicitly because the text holds a zero byte, at which a plain C
    // string would end.
    const QByteArray text = Chunk("tEXt", QByteArray("Comment\0scanned", 15));
    const QByteArray phys = Chunk("pHYs", Be32(11811) + Be32(11811) + QByteArray(1, '\1'));
    const QByteArray gamma = Chunk("gAMA", Be32(45455));
    const QByteArray srgb = Chunk("sRGB", QByteArray(1, '\0'));
    QByteArray palette;
    for (int i = 0; i < 9; ++i) palette.append(char(i * 20)).append(char(255 - i)).append(char(i));
    int checked = 0;
    for (uint8_t colourType : {0, 2, 4})
        for (const std::vector<uint8_t>& filters :
             {std::vector<uint8_t>{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}, {3, 1, 4}})
            for (const QSize size : {QSize(37, 23), QSize(1, 9), QSize(5, 1), QSize(300, 4)}) {
                // The sizes aim at the edges: width 1 has no pixel to the left and height 1 has no
                // row above.
                TPngSpec s;
                s.Width = uint32_t(size.width());
                s.Height = uint32_t(size.height());
                s.ColourType = colourType;
                s.Filters = filters;
                // The first piece ends one byte after the two-byte zlib header, so the reader has
                // to carry its inflate state across chunks.
                s.Split = {3, 1, 17};
                // A palette in an RGB file is only a suggestion and must not change the pixels.
                // PNG forbids it in grey files, so only colour type 2 gets one.
                s.BeforeData = phys + gamma + srgb + (colourType == 2 ? Chunk("PLTE", palette) : QByteArray());
                s.AfterData = text;
                const QByteArray png = MakePng(s);
                TBitmap32 ours(3, 3), theirs;
                // Qt has to accept the file first; otherwise the generator would be at fault, not
                // the reader.
                ASSERT_TRUE(Reference(png, theirs));
                ASSERT_TRUE(Decode(png, ours)) << int(colourType) << " " << size.width() << "x" << size.height();
                EXPECT_TRUE(Same(ours, theirs)) << int(colourType) << " filters " << int(filters[0]) << " "
                                                << size.width() << "x" << size.height();
                ++checked;
            }
    // Confirms that all 84 combinations were really compared.
    EXPECT_EQ(checked, 3 * 7 * 4);

    // Qt's own PNG files of a colour and a grey picture.
    QImage picture(64, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 6, (x * y) & 255));
    // Kept across both pictures, so the second decoding must overwrite what the first one left.
    TBitmap32 page;
    for (const QImage& image : {picture, picture.convertToFormat(QImage::Format_Grayscale8)}) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
        TBitmap32 theirs;
        ASSERT_TRUE(Reference(png, theirs));
        ASSERT_TRUE(Decode(png, page));
        EXPECT_TRUE(Same(page, theirs));
    }
}

TEST(PngReader, DeclinesOtherKindsAndIrregularFilesWhichLoadAsBefore)
{
    // Changes one bit. A negative position counts from the end, so -1 hits the last byte of the
    // checksum that closes the zlib stream.
    const auto flip = [](int at) { return [at](QByteArray& z) { z[at < 0 ? z.size() + at : at] = char(z[at < 0 ? z.size() + at : at] ^ 0x10); }; };
    struct TCase {
        const char* What;
        // Change edits the recipe before the file is built, while AfterMaking patches the finished
        // bytes and so leaves the chunk checksums stale. Either may be null.
        std::function<void(TPngSpec&)> Change;
        std::function<void(QByteArray&)> AfterMaking;
    };
    const std::vector<TCase> cases = {
        {"16-bit", [](TPngSpec& s) { s.BitDepth = 16; }, nullptr},
        {"RGBA", [](TPngSpec& s) { s.ColourType = 6; }, nullptr},
        {"palette", [](TPngSpec& s) {
             // All 256 entries are present, so no index byte can point past the palette.
             s.ColourType = 3;
             s.Filters = {0};
             QByteArray plte;
             for (int i = 0; i < 256; ++i) plte.append(char(i)).append(char(255 - i)).append(char(i / 2));
             s.BeforeData = Chunk("PLTE", plte);
         }, nullptr},
        {"interlaced", [](TPngSpec& s) { s.Interlace = 1; }, nullptr},
        {"transparent colour", [](TPngSpec& s) { s.BeforeData = Chunk("tRNS", QByteArray("\0\1\0\2\0\3", 6)); }, nullptr},
        {"data split by another chunk", [](TPngSpec& s) {
             // Ten bytes of image data, then a text chunk, then the rest. PNG wants the IDAT
             // chunks to follow one another directly.
             s.Split = {10};
             s.BetweenData = Chunk("tEXt", QByteArray("a\0b", 3));
         }, nullptr},
        {"no end chunk", [](TPngSpec& s) { s.End = false; }, nullptr},
        {"unknown critical chunk", [](TPngSpec& s) { s.AfterData = Chunk("ABCD", QByteArray("x")); }, nullptr},
        {"palette after the data", [](TPngSpec& s) { s.AfterData = Chunk("PLTE", QByteArray(9, '\1')); }, nullptr},
        {"bad filter type", [](TPngSpec& s) { s.DamageRows = [](QByteArray& r) { r[0] = char(5); }; }, nullptr},
        {"short data", [](TPngSpec& s) { s.DamageRows = [](QByteArray& r) { r.chop(40); }; }, nullptr},
        {"long data", [](TPngSpec& s) { s.DamageRows = [](QByteArray& r) { r.append(QByteArray(40, '\0')); }; }, nullptr},
        {"damaged stream", [&](TPngSpec& s) { s.Damage = flip(20); }, nullptr},
        {"damaged checksum", [&](TPngSpec& s) { s.Damage = flip(-1); }, nullptr},
        {"trailing compressed bytes", [](TPngSpec& s) { s.Damage = [](QByteArray& z) { z.append("junk"); }; }, nullptr},
        {"bad CRC of image data", nullptr, [](QByteArray& png) { png[png.indexOf("IDAT") + 6] ^= 0x01; }},
        {"bad CRC of an ancillary chunk", [](TPngSpec& s) { s.AfterData = Chunk("tEXt", QByteArray("a\0b", 3)); },
         [](QByteArray& png) { png[png.indexOf("tEXt") + 5] ^= 0x01; }},
        {"truncated", nullptr, [](QByteArray& png) { png.chop(png.size() / 3); }},
        {"not a PNG", nullptr, [](QByteArray& png) { png[1] = 'Q'; }},
    };
    for (const TCase& c : cases) {
        TPngSpec s;
        if (c.Change) c.Change(s);
        QByteArray png = MakePng(s);
        if (c.AfterMaking) c.AfterMaking(png);
        TBitmap32 scratch;
        EXPECT_FALSE(Decode(png, scratch)) << c.What;
        // Loading gives the general decoder's answer: its pixels, or a refusal.
        TBitmap32 theirs, loaded;
        // Not asserted, since Qt may read some of these files and refuse others. Its answer is
        // what the loader has to match.
        const bool qtReads = Reference(png, theirs);
        bool read = true;
        try {
            LoadBitmapFromBytes(png, loaded);
        } catch (const EInvalidGraphic&) {
            read = false;
        }
        EXPECT_EQ(read, qtReads) << c.What;
        if (read && qtReads) {
            EXPECT_TRUE(Same(loaded, theirs)) << c.What;
        }
    }
}

TEST(PngReader, SizeLimitsBeforeDecoding)
{
    // A picture beyond the bitmap's limits is refused with the limit's text.
    TPngSpec s;
    s.Width = 50000;
    s.Height = 1;
    s.Filters = {0};
    const QByteArray png = MakePng(s);
    TBitmap32 out;
    try {
        // Returning false would also be a failure here: the limit must raise, so that the caller
        // learns the reason.
        Decode(png, out);
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
        // Only the beginning is compared, which leaves the rest of the message free to change.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The image is too large"))) << e.Message().toStdString();
    }
}

TEST(PngReader, StraightPicturesAreQtsPixelsWithTheirAlpha)
{
    const QByteArray phys = Chunk("pHYs", Be32(3780) + Be32(3780) + QByteArray(1, '\1'));
    QByteArray palette;
    for (int i = 0; i < 9; ++i) palette.append(char(i * 20)).append(char(255 - i)).append(char(i));
    // Colour type 6 is expected to succeed here, although the reader that lays pictures on white
    // declines it.
    for (uint8_t colourType : {0, 2, 4, 6})
        for (const std::vector<uint8_t>& filters : {std::vector<uint8_t>{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}})
            for (const QSize size : {QSize(98, 38), QSize(1, 9), QSize(5, 1)}) {
                TPngSpec s;
                s.Width = uint32_t(size.width());
                s.Height = uint32_t(size.height());
                s.ColourType = colourType;
                s.Filters = filters;
                s.Split = {5, 2};
                s.BeforeData = phys + (colourType == 2 || colourType == 6 ? Chunk("PLTE", palette) : QByteArray());
                const QByteArray png = MakePng(s);
                // ARGB32 keeps the colours unmultiplied by alpha, so they can be compared exactly.
                // A failed load stays null through the conversion and is caught by the next check.
                const QImage theirs = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
                ASSERT_FALSE(theirs.isNull());
                const QImage ours = DecodeCommonPngArgb(reinterpret_cast<const uint8_t*>(png.constData()),
                                                        size_t(png.size()), 4096);
                EXPECT_EQ(ours, theirs) << int(colourType) << " filters " << int(filters[0]) << " " << size.width()
                                        << "x" << size.height();
            }

    // Other kinds, irregular files and pictures beyond the limit are declined.
    const std::vector<std::pair<const char*, std::function<void(TPngSpec&)>>> declined = {
        {"16-bit", [](TPngSpec& s) { s.BitDepth = 16; }},
        {"palette", [](TPngSpec& s) {
             s.ColourType = 3;
             s.Filters = {0};
             s.BeforeData = Chunk("PLTE", QByteArray(768, '\1'));
         }},
        {"interlaced", [](TPngSpec& s) { s.Interlace = 1; }},
        {"transparent colour", [](TPngSpec& s) { s.BeforeData = Chunk("tRNS", QByteArray("\0\1\0\2\0\3", 6)); }},
        {"short data", [](TPngSpec& s) { s.DamageRows = [](QByteArray& r) { r.chop(40); }; }},
        {"damaged checksum", [](TPngSpec& s) { s.Damage = [](QByteArray& z) { z[z.size() - 1] = char(z[z.size() - 1] ^ 0x10); }; }},
        {"wider than the limit", [](TPngSpec& s) { s.Width = 65; }},
        {"taller than the limit", [](TPngSpec& s) { s.Width = 5; s.Height = 65; }},
    };
    for (const auto& [what, change] : declined) {
        TPngSpec s;
        // An unchanged 40 x 30 RGBA file is of an accepted kind and within the limit of 64, so the
        // decline comes from the single change. The values of 65 are one past that limit.
        s.ColourType = 6;
        s.Width = 40;
        s.Height = 30;
        change(s);
        const QByteArray png = MakePng(s);
        EXPECT_TRUE(DecodeCommonPngArgb(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), 64).isNull())
            << what;
    }
}
