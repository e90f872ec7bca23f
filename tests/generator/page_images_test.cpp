/*
 * Checks how page pictures are saved, read, held in memory and kept in a list of temporary files.
 * Saved files are judged three ways: by bytes at fixed header offsets, by reading them back, and
 * by the external program identify where it is installed. Damaged, oversized and transparent PNGs
 * are built by hand from chunks, since the encoder would not write them. The packed page is
 * compared pixel by pixel with the bitmap it came from, and its size with a byte count worked out
 * per row. For the page list the random source is replaced, so that the names of the temporary
 * files are known beforehand.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>
#include <zlib.h>

#include "generator/font_template.h"
#include "generator/page_images.h"
#include "page_generator.h"
#include "platform/images.h"
#include "platform/random.h"

namespace vellumite {
namespace {

// The black line at row h / 2 gives the plain picture a second colour at a known place: in a 50 x
// 30 sample it is row 15.
TBitmap32 Sample(int32_t w, int32_t h, TColor32 c)
{
    TBitmap32 b(w, h);
    b.Clear(c);
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, h / 2, clBlack32);
    return b;
}

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison in the calling test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "command" is built into the shell, hence the detour through sh. If sh itself cannot be started,
// execute returns a negative code, which also counts as not installed.
bool HaveIdentify()
{
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v identify >/dev/null")}) == 0;
}

// The arguments go to the program without a shell, so percent signs and blanks in the format need
// no quoting. Trimming removes the line end after the last field.
QString Identify(const QString& format, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("identify"), {QStringLiteral("-format"), format, path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
// otherwise be sign-extended and set all the higher bits.
uint32_t Le32(const QByteArray& b, int at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(PageImageSavers, ResolutionFields)
{
    QTemporaryDir dir;
    const TBitmap32 image = Sample(64, 40, Color32(200, 220, 240));
    const QString bmp = dir.filePath(QStringLiteral("p.bmp")), jpg = dir.filePath(QStringLiteral("p.jpg"));
    SaveBitmap32As(image, bmp, ifBMP, 300);
    SaveBitmap32As(image, jpg, ifJPEG, 600);
    const QByteArray b = ReadAll(bmp), j = ReadAll(jpg);
    // A BMP keeps pixels per metre, horizontally at byte 38 and vertically at byte 42: 300 /
    // 0.0254 = 11811.02, stored as 11811.
    EXPECT_EQ(Le32(b, 38), 11811u);
    EXPECT_EQ(Le32(b, 42), 11811u);
    // In the JFIF header byte 13 is the unit, 1 for dots per inch, followed by two big-endian
    // densities: 0x0258 is 600.
    EXPECT_EQ(j.mid(13, 5), QByteArray::fromHex("0102580258"));
    // PNG keeps pixels per metre: 300 dpi is 11811, as Qt reads it back.
    const QString png = dir.filePath(QStringLiteral("p.png"));
    SaveBitmap32As(image, png, ifPNG, 300);
    const QImage read = QImage::fromData(ReadAll(png));
    EXPECT_EQ(read.dotsPerMeterX(), 11811);
    EXPECT_EQ(read.dotsPerMeterY(), 11811);
    // 72 / 0.0254 is 2834.65, so unlike 300 dpi this case tells rounding from cutting off.
    EXPECT_EQ(QImage::fromData(EncodeBitmapAs(image, ifPNG, 72)).dotsPerMeterX(), 2835);
    // Other resolutions and none.
    EXPECT_EQ(Le32(EncodeBitmapAs(image, ifBMP, 72), 38), 2835u);
    EXPECT_EQ(EncodeBitmapAs(image, ifJPEG, 72).mid(13, 5), QByteArray::fromHex("0100480048"));
    // A resolution of -1 means none is written: the bytes must equal those of the plain encoder,
    // for JPEG at quality 85.
    EXPECT_EQ(EncodeBitmapAs(image, ifBMP, -1), EncodeBitmap(image, "bmp"));
    EXPECT_EQ(EncodeBitmapAs(image, ifJPEG, -1), EncodeBitmap(image, "jpeg", 85));
    // An unknown format writes nothing at all.
    const QString other = dir.filePath(QStringLiteral("p.xyz"));
    SaveBitmap32As(image, other, 4, 300);
    EXPECT_FALSE(QFileInfo::exists(other));
    // The skip leaves the test here, so it stands after all checks that do without the program.
    if (!HaveIdentify()) GTEST_SKIP() << "identify missing";
    EXPECT_EQ(Identify(QStringLiteral("%m %w %h %U"), bmp), QStringLiteral("BMP3 64 40 PixelsPerCentimeter"));
    EXPECT_EQ(Identify(QStringLiteral("%x"), bmp).toDouble(), 118.11);
    EXPECT_EQ(Identify(QStringLiteral("%m %w %h %x %y %U"), jpg), QStringLiteral("JPEG 64 40 600 600 PixelsPerInch"));
    // identify checks the PNG chunk's checksum too.
    EXPECT_EQ(Identify(QStringLiteral("%m %w %h %U"), png), QStringLiteral("PNG 64 40 PixelsPerCentimeter"));
    EXPECT_NEAR(Identify(QStringLiteral("%x"), png).toDouble(), 118.11, 0.005);
    EXPECT_NEAR(Identify(QStringLiteral("%y"), png).toDouble(), 118.11, 0.005);
}

TEST(PageImageSavers, GifAndPngReadBack)
{
    QTemporaryDir dir;
    TBitmap32 image = Sample(50, 30, Color32(250, 250, 250));
    image.SetPixel(3, 3, Color32(255, 0, 0));
    const QString gif = dir.filePath(QStringLiteral("p.gif")), png = dir.filePath(QStringLiteral("p.png"));
    SaveBitmap32As(image, gif, ifGIF, 300);
    SaveBitmap32As(image, png, ifPNG, 300);
    TBitmap32 back;
    LoadBitmapFromFile(gif, back);
    EXPECT_EQ(back.Width(), 50);
    EXPECT_EQ(back.Height(), 30);
    // The mask drops the alpha byte, so only the colour of the black line counts.
    EXPECT_EQ(back.Pixel(0, 15) & 0xFFFFFF, 0u);
    // Colour reduction keeps red red.
    EXPECT_GE(RedComponent(back.Pixel(3, 3)), 240);
    EXPECT_LE(GreenComponent(back.Pixel(3, 3)), 10);
    LoadBitmapFromFile(png, back);
    // PNG is lossless, so here every pixel must match, alpha included, where the GIF above is only
    // held to a tolerance.
    for (int32_t i = 0; i < 50 * 30; ++i) ASSERT_EQ(back.Bits()[i], image.Bits()[i]) << i;
    // GIF stores a comment uncompressed in blocks of up to 255 bytes, so this short text appears
    // in the file in one piece.
    EXPECT_TRUE(ReadAll(gif).contains("Vellumite Template"));
    if (!HaveIdentify()) GTEST_SKIP() << "identify missing";
    EXPECT_EQ(Identify(QStringLiteral("%m %w %h"), gif), QStringLiteral("GIF 50 30"));
    EXPECT_EQ(Identify(QStringLiteral("%c"), gif), QStringLiteral("Vellumite Template"));
    EXPECT_EQ(Identify(QStringLiteral("%m %w %h"), png), QStringLiteral("PNG 50 30"));
}

TEST(MultiPageImages, ThreeFramesAndTheThird)
{
    QTemporaryDir dir;
    // Size and colour differ from frame to frame, so a reader that returns the wrong frame is
    // caught. The frames are then fetched in the order 2, 0, 1, which a reader going only forwards
    // would not manage.
    const TBitmap32 a = Sample(40, 30, Color32(255, 0, 0)), b = Sample(41, 31, Color32(0, 255, 0)),
                    c = Sample(42, 32, Color32(0, 0, 255));
    const QString tif = dir.filePath(QStringLiteral("pages.TIF"));
    testing::WriteMultiPageTiff({&a, &b, &c}, tif, 300);
    TWICImageEx reader;
    ASSERT_TRUE(reader.IsSupported());
    reader.LoadFromFile(tif);
    EXPECT_EQ(reader.FrameCount(), 3u);
    TBitmap32 frame;
    reader.GetFrame(frame, 2);
    EXPECT_EQ(frame.Width(), 42);
    EXPECT_EQ(frame.Height(), 32);
    EXPECT_EQ(frame.Pixel(0, 0), Color32(0, 0, 255));
    reader.GetFrame(frame, 0);
    EXPECT_EQ(frame.Pixel(0, 0), Color32(255, 0, 0));
    reader.GetFrame(frame, 1);
    EXPECT_EQ(frame.Width(), 41);
    EXPECT_THROW(reader.GetFrame(frame, 3), EInvalidGraphic);
    // A single picture has one frame.
    const QString png = dir.filePath(QStringLiteral("one.png"));
    SaveBitmap32As(a, png, ifPNG, -1);
    // The same reader takes a second file: the count must drop from 3 to 1, with nothing left of
    // the TIFF.
    reader.LoadFromFile(png);
    EXPECT_EQ(reader.FrameCount(), 1u);
    if (!HaveIdentify()) GTEST_SKIP() << "identify missing";
    // The doubled backslash hands identify the two characters \n, which it turns into a line end
    // itself after each frame.
    EXPECT_EQ(Identify(QStringLiteral("%p %w\\n"), tif), QStringLiteral("0 40\n1 41\n2 42"));
}

// Builds one PNG chunk: length, type, data, checksum, with the numbers big-endian. The length
// counts the data alone, while the checksum covers type and data; an empty IEND therefore has
// length 0 but still a checksum over its four letters.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    const uint32_t n = uint32_t(data.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    QByteArray body = QByteArray(type, 4) + data;
    out += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return out;
}

// Gives the signature, an IHDR for 8-bit RGB without interlacing and a short IDAT; the caller adds
// IEND. The sizes are only claimed: 64 bytes of image data stand behind even 50000 x 50000, so a
// huge picture costs the test nothing.
QByteArray PngHeader(uint32_t w, uint32_t h)
{
    QByteArray ihdr;
    for (uint32_t v : {w, h}) ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    ihdr.append(char(8)).append(char(2)).append('\0').append('\0').append('\0');
    // A little image data, so that the header reads as a whole.
    const QByteArray raw(64, '\0');
    // compressBound gives the largest size the result can have; compress then sets len to the real
    // one, to which the buffer is cut.
    uLongf len = compressBound(uLong(raw.size()));
    QByteArray z(int(len), '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    z.resize(int(len));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z);
}

TEST(PageImageReading, DamagedAndOversizedFiles)
{
    QTemporaryDir dir;
    const TBitmap32 image = Sample(30, 20, clWhite32);
    const QByteArray png = EncodeBitmap(image, "png");
    // The oversized cases differ in kind: 20000 x 10000 makes 200 million pixels, while 1 x 40001
    // has fewer pixels than a small page and can only be refused for the length of its side.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"garbage", QByteArray("this is not a picture at all"), "Invalid image"},
        {"empty", QByteArray(), "Invalid image"},
        {"truncated PNG", png.left(png.size() / 2), "Invalid image"},
        {"PNG of 50000 x 50000", PngHeader(50000, 50000) + Chunk("IEND", {}), "The image is too large"},
        {"PNG of 20000 x 10000", PngHeader(20000, 10000) + Chunk("IEND", {}), "The image is too large"},
        {"PNG of 1 x 40001", PngHeader(1, 40001) + Chunk("IEND", {}), "The image is too large"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.png"));
        QFile f(path);
        // All cases share one file name, so Truncate is needed: a short case must not keep the
        // tail of a longer one before it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        TBitmap32 out;
        try {
            LoadBitmapFromFile(path, out);
            ADD_FAILURE() << c.what;
        } catch (const EInvalidGraphic& e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromLatin1(c.message))) << c.what << ": " << e.Message().toStdString();
        }
        TWICImageEx reader;
        // Loading and fetching share one try block, because either step may be the one that
        // reports the damage; a case fails only if both go through.
        try {
            reader.LoadFromFile(path);
            reader.GetFrame(out, 0);
            ADD_FAILURE() << c.what;
        } catch (const EInvalidGraphic& e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    TWICImageEx reader;
    EXPECT_THROW(reader.LoadFromFile(dir.filePath(QStringLiteral("missing.tif"))), EInvalidGraphic);
    TBitmap32 out;
    EXPECT_THROW(reader.GetFrame(out, 0), EInvalidGraphic);
}

TEST(PageImageReading, TransparentPartsOnWhite)
{
    QTemporaryDir dir;
    // A PNG with alpha through the codec directly: half-transparent black becomes grey.
    TBitmap32 bmp(2, 1);
    bmp.SetPixel(0, 0, 0x00000000u);
    bmp.SetPixel(1, 0, 0x80000000u);
    QByteArray bytes;
    {
        // The encoder drops alpha, so write the pixels through the 32-bit reader's inverse:
        // a hand-made RGBA PNG.
        QByteArray ihdr;
        for (uint32_t v : {2u, 1u}) ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
        ihdr.append(char(8)).append(char(6)).append('\0').append('\0').append('\0');
        // One row: the filter byte 0, then two RGBA pixels, both black, with alpha 0 and 0x80.
        // Over white the second becomes 255 - 128 = 127 in each channel.
        const QByteArray raw = QByteArray::fromHex("00" "00000000" "00000080");
        uLongf len = compressBound(uLong(raw.size()));
        QByteArray z(int(len), '\0');
        compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
        z.resize(int(len));
        bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z) + Chunk("IEND", {});
    }
    TBitmap32 out;
    LoadBitmapFromBytes(bytes, out);
    EXPECT_EQ(out.Pixel(0, 0), clWhite32);
    EXPECT_EQ(out.Pixel(1, 0), Color32(127, 127, 127));
}

TEST(ColourHelpers, BytesAndBrightness)
{
    int32_t r = 0, g = 0, b = 0;
    // Red sits in the lowest byte of these colour values and blue in the third, the reverse of
    // TColor32.
    ColorToRGBBytes(0x00336699, r, g, b);
    EXPECT_EQ(r, 0x99);
    EXPECT_EQ(g, 0x66);
    EXPECT_EQ(b, 0x33);
    EXPECT_EQ(AdjustColorBrightness(0x00336699, 0x70), 0x00A3D6FF);
    EXPECT_EQ(AdjustColorBrightness(0x00336699, -0x40), 0x00002659);
    EXPECT_EQ(AdjustColorBrightness(0x7F336699, 0), 0x00336699);  // upper byte cleared
}

// ---------------------------------------------------------------------------
// The page held packed

// Every pixel of two bitmaps, and their outer colours, alike.
bool SameBitmap(const TBitmap32& a, const TBitmap32& b)
{
    // The sizes are compared first, so std::equal never runs past the end of the second bitmap.
    return a.Width() == b.Width() && a.Height() == b.Height() && a.OuterColor() == b.OuterColor() &&
           std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * size_t(a.Height()), b.Bits());
}

TEST(PackedPage, EachRowHeldInTheBytesItNeedsAndGivenBackAsItCame)
{
    // A width of 301 is no multiple of 4, so rows padded to whole words would give another byte
    // count. The table has one 8-byte entry per row and one more, 64 bytes here.
    constexpr int32_t W = 301, H = 7;
    const size_t table = (H + 1) * sizeof(uint64_t);
    // Rows of every grey level; one pixel of colour, or one not opaque, takes its row
    // to three or four bytes a pixel, and only its row.
    auto page = [&](TColor32 aOdd, int32_t aRow) {
        TBitmap32 b(W, H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) b.SetPixel(x, y, 0xFF000000u | 0x010101u * uint32_t((x * 7 + y) % 256));
        // The odd pixel goes into the last column, so a row has to be examined to its very end
        // before its width is settled. A negative row leaves the page all grey.
        if (aRow >= 0) b.SetPixel(W - 1, aRow, aOdd);
        b.SetOuterColor(0x12345678u);
        return b;
    };
    // In numbers: all grey takes 7 * 301 + 64 = 2171 bytes, one coloured row 2773, one row with
    // alpha 3074. Clear black has equal channels, yet it needs four bytes because of its alpha.
    const struct {
        const char* Name;
        TColor32 Odd;
        int32_t Row;
        size_t Held;
    } cases[] = {
        {"grey", 0, -1, size_t(W) * H + table},
        {"one red pixel", 0xFFFF0000u, 3, size_t(W) * (H - 1) + 3 * size_t(W) + table},
        {"one green-grey pixel", 0xFF808180u, 0, size_t(W) * (H - 1) + 3 * size_t(W) + table},
        {"one half-clear pixel", 0x80808080u, H - 1, size_t(W) * (H - 1) + 4 * size_t(W) + table},
        {"one clear black pixel", 0x00000000u, 2, size_t(W) * (H - 1) + 4 * size_t(W) + table},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBitmap32 original = page(c.Odd, c.Row);
        TPackedPage packed(original);
        EXPECT_EQ(packed.HeldBytes(), c.Held);
        // Only the cases with a four-byte row reach 3074 bytes, so a smaller count stands for an
        // opaque page.
        EXPECT_EQ(packed.Opaque(), c.Held < size_t(4) * W + size_t(W) * (H - 1) + table);
        EXPECT_EQ(packed.Width(), W);
        EXPECT_EQ(packed.Height(), H);
        EXPECT_TRUE(SameBitmap(packed.Unpacked(), original));
        // Pixel by pixel, and a band of rows from the middle.
        bool same = true;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) same = same && packed.Pixel(x, y) == original.Pixel(x, y);
        EXPECT_TRUE(same);
        std::vector<TColor32> band(size_t(W) * 3);
        // Rows 2 to 4. In the red case row 3 is the wide one, so the band runs across a change of
        // row width.
        packed.UnpackRows(2, 3, band.data());
        EXPECT_TRUE(std::equal(band.begin(), band.end(), original.ScanLine(2)));
        // Turned as the generation turns a page, in the same bytes; twice: as it came.
        TBitmap32 turned;
        TurnBitmapHalfway(original, turned);
        packed.TurnHalfway();
        EXPECT_EQ(packed.HeldBytes(), c.Held);
        EXPECT_TRUE(SameBitmap(packed.Unpacked(), turned));
        // The copy must own its rows: turning the original back afterwards may not turn the copy.
        const TPackedPage copy = packed;
        packed.TurnHalfway();
        EXPECT_TRUE(SameBitmap(packed.Unpacked(), original));
        EXPECT_TRUE(SameBitmap(copy.Unpacked(), turned));
    }
    // With round brackets this line would declare a function; the braces make it an object. An
    // empty page holds no table either, hence 0 bytes rather than 8.
    const TPackedPage none{TBitmap32()};
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.HeldBytes(), 0u);
    EXPECT_TRUE(none.Unpacked().Empty());
}

// A page written in black over every cell, at 300 dpi: its rows are all grey, so it is
// held in a byte a pixel, a quarter of the bitmap it came as.
TEST(PackedPage, APageWrittenInBlackIsHeldInAQuarterOfItsBitmap)
{
    using namespace vellumite::testing;
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TFontTemplates list;
    list.AddBuiltInTemplates();
    TPageSetup setup;
    setup.WriteAll = true;
    // The default ink is blue and would take each row it touches to three bytes a pixel.
    setup.Ink = clBlack32;
    const TBitmap32 page = GeneratePage(*list.GetItem(0), setup).Image;
    ASSERT_GT(page.Width(), 2000);
    const TPackedPage packed(page);
    // At 300 dpi a Letter page is 2550 x 3300: about 8.4 million bytes with the row table, against
    // 33.7 million for the bitmap.
    EXPECT_EQ(packed.HeldBytes(), size_t(page.Width()) * size_t(page.Height()) + (size_t(page.Height()) + 1) * 8);
    EXPECT_TRUE(SameBitmap(packed.Unpacked(), page));
}

// ---------------------------------------------------------------------------
// The page list

class SequenceRandom {
public:
    // Installs a random source that hands out the given values in turn and starts over after the
    // last. The lambda holds a pointer to this object, so the object has to stay in place for as
    // long as the source is installed.
    explicit SequenceRandom(std::vector<uint32_t> values) : fValues(std::move(values))
    {
        SetRandomSource([this] { return fValues[fNext++ % fValues.size()]; });
    }
    // Takes the lambda out again before the members it reads are gone.
    ~SequenceRandom() { SetRandomSource({}); }

private:
    std::vector<uint32_t> fValues;
    size_t fNext = 0;
};

TEST(PageList, Lifecycle)
{
    const TBitmap32 image = Sample(20, 10, clWhite32);
    // Two names from the sequence; the first is taken beforehand and skipped.
    SequenceRandom random({11111, 11111, 22222, 33333});
    const QString taken = QDir::tempPath() + QStringLiteral("/VY21111.png");
    // Remembers whether the file was already there, so that the end of the test removes only a
    // file made here.
    const bool wasThere = QFileInfo::exists(taken);
    if (!wasThere) {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TMPPages pages;
    EXPECT_EQ(pages.ItemIndex, -1);
    EXPECT_FALSE(pages.Valid());
    // An empty list does not count as all valid, although it has no invalid page. Later one saved
    // page out of two is enough for Valid but not for AllValid.
    EXPECT_FALSE(pages.AllValid());
    pages.SetCount(2);
    EXPECT_EQ(pages.ItemIndex, 0);
    EXPECT_EQ(pages.Count(), 2);
    pages.GetItem(0)->SaveTemp(image);
    EXPECT_TRUE(pages.Valid());
    EXPECT_FALSE(pages.AllValid());
    const QString first = pages.GetItem(0)->TmpFilename();
    // 11111 leads to VY21111.png, which exists, so the page moves on to 22222. The next page gets
    // 10000 + 33333 = 43333.
    EXPECT_EQ(first, QDir::tempPath() + QStringLiteral("/VY32222.png"));  // 10000 + 22222 mod 80000
    EXPECT_EQ(pages.GetItem(0)->Width(), 20);
    EXPECT_EQ(pages.GetItem(0)->Height(), 10);
    EXPECT_FALSE(pages.GetItem(0)->Changed());
    pages.GetItem(0)->Modified();
    EXPECT_TRUE(pages.GetItem(0)->Changed());
    pages.GetItem(1)->SaveTemp(image);
    const QString second = pages.GetItem(1)->TmpFilename();
    EXPECT_EQ(second, QDir::tempPath() + QStringLiteral("/VY43333.png"));
    EXPECT_TRUE(pages.AllValid());
    TBitmap32 back;
    LoadBitmapFromFile(second, back);
    EXPECT_EQ(back.Width(), 20);
    // Count := 3 deletes both files and leaves three empty pages.
    pages.SetCount(3);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.ItemIndex, 0);
    EXPECT_FALSE(pages.Valid());
    pages.SetCount(0);
    EXPECT_EQ(pages.ItemIndex, -1);
    // An index outside the list raises an exception instead of returning null; here even 0 is
    // outside.
    EXPECT_THROW(pages.GetItem(0), EArgumentOutOfRangeException);
    if (!wasThere) QFile::remove(taken);
    // Clear on a page keeps its names but deletes the file.
    TMPPage page;
    page.SetOrgFilename(QStringLiteral("scan.jpg"));
    page.SaveTemp(image);
    const QString name = page.TmpFilename();
    EXPECT_TRUE(QFileInfo::exists(name));
    page.Clear();
    EXPECT_FALSE(page.Valid());
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(page.TmpFilename(), name);
    EXPECT_EQ(page.OrgFilename(), QStringLiteral("scan.jpg"));
}

} // namespace
} // namespace vellumite
