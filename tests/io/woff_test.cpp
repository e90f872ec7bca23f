// WOFF 1.0 as written: the header, the directory in the source's directory order, the
// data in the source's data order with each table zlib-compressed unless that does not
// make it smaller, 4-byte padding, the version from head. Real fonts are judged by OTS,
// fontTools (every table decompresses to the source's bytes) and FreeType.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "font/font_container.h"
#include "io/font_bytes.h"
#include "io/opentype_importer.h"
#include "io/woff_exporter.h"
#include "support/file_size_limit.h"
#include "tables/sfnt_fixture.h"

using namespace vellumite;
using namespace vellumite::fontbytes;
using vellumite::sfnt::BE16;
using vellumite::sfnt::BE32;

namespace {

struct TPlaced {
    QByteArray Tag;
    QByteArray Data;
    uint32_t CheckSum;
};

// A font whose directory lists aEntries in the order given and whose data lies in
// aDataOrder (indexes into aEntries), each table 4-byte aligned.
QByteArray FontWithDataOrder(const std::vector<TPlaced>& aEntries, const std::vector<int>& aDataOrder)
{
    const int count = static_cast<int>(aEntries.size());
    std::vector<uint32_t> offsets(aEntries.size());
    QByteArray data;
    for (int i : aDataOrder) {
        offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(12 + 16 * count + data.size());
        data += aEntries[static_cast<size_t>(i)].Data;
        while (data.size() % 4) data.append('\0');
    }
    QByteArray font = U32(0x00010000) + U16(count) + U16(0) + U16(0) + U16(0);
    for (int i = 0; i < count; ++i) {
        const TPlaced& e = aEntries[static_cast<size_t>(i)];
        font += e.Tag + U32(e.CheckSum) + U32(offsets[static_cast<size_t>(i)]) + U32(e.Data.size());
    }
    return font + data;
}

// head with fontRevision 1.5.
QByteArray HeadRevision(uint32_t aRevision)
{
    QByteArray head = Head();
    head.replace(4, 4, U32(aRevision));
    return head;
}

// Five bytes zlib cannot shrink; 400 bytes it can.
const QByteArray kFive("\x01\x02\x03\x04\x05", 5);
const QByteArray kCompressible = QByteArray(400, 'z');

// Directory DATA, ZERO, head, maxp; data head, DATA, maxp, ZERO.
QByteArray OutOfOrderFont()
{
    return FontWithDataOrder({{"DATA", kFive, 0x11111111},
                              {"ZERO", kCompressible, 0x22222222},
                              {"head", HeadRevision(0x00018000), 0x33333333},
                              {"maxp", Maxp(1), 0x44444444}},
                             {2, 0, 3, 1});
}

bool WriteFile(const QString& aPath, const QByteArray& aBytes)
{
    QFile f(aPath);
    return f.open(QIODevice::WriteOnly) && f.write(aBytes) == aBytes.size();
}

QByteArray ReadFile(const QString& aPath)
{
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The WOFF of a font file, through the file interface the exporter offers.
QByteArray WoffOf(const QByteArray& aFont)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("font.ttf"), out = dir.filePath("font.woff");
    if (!WriteFile(in, aFont)) return {};
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(in);
    exporter.SaveWOFFToFileWoff(out);
    return ReadFile(out);
}

QByteArray Inflate(const QByteArray& aData, uint32_t aSize)
{
    QByteArray out(static_cast<qsizetype>(aSize), '\0');
    uLongf size = aSize;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(aData.constData()),
                   static_cast<uLong>(aData.size())) != Z_OK || size != aSize)
        return QByteArray("inflate failed");
    return out;
}

struct TWoffEntry {
    QByteArray Tag;
    uint32_t Offset, CompLength, OrigLength, OrigChecksum;
};

std::vector<TWoffEntry> Entries(const QByteArray& aWoff)
{
    std::vector<TWoffEntry> entries;
    for (int i = 0; i < BE16(aWoff, 12); ++i) {
        const int at = 44 + 20 * i;
        entries.push_back({aWoff.mid(at, 4), BE32(aWoff, at + 4), BE32(aWoff, at + 8), BE32(aWoff, at + 12),
                           BE32(aWoff, at + 16)});
    }
    return entries;
}

} // namespace

TEST(WOFFExporter, HeaderDirectoryAndDataLayout)
{
    const QByteArray source = OutOfOrderFont();
    const QByteArray woff = WoffOf(source);
    ASSERT_GE(woff.size(), 44 + 4 * 20);

    EXPECT_EQ(woff.left(4), QByteArray("wOFF"));
    EXPECT_EQ(BE32(woff, 4), 0x00010000u);                     // flavor
    EXPECT_EQ(BE32(woff, 8), static_cast<uint32_t>(woff.size()));  // length
    EXPECT_EQ(woff.size() % 4, 0);
    EXPECT_EQ(BE16(woff, 12), 4);                              // numTables
    EXPECT_EQ(BE16(woff, 14), 0);                              // reserved
    EXPECT_EQ(BE32(woff, 16), static_cast<uint32_t>(source.size()));  // totalSfntSize
    EXPECT_EQ(BE16(woff, 20), 1);                              // fontRevision 1.5
    EXPECT_EQ(BE16(woff, 22), 0x8000);
    EXPECT_EQ(woff.mid(24, 20), QByteArray(20, '\0'));          // no metadata, no private data

    // The directory in the source's directory order, the data in its data order:
    // head (54 bytes, compressed), DATA, maxp, ZERO.
    const std::vector<TWoffEntry> e = Entries(woff);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].Tag, "DATA");
    EXPECT_EQ(e[1].Tag, "ZERO");
    EXPECT_EQ(e[2].Tag, "head");
    EXPECT_EQ(e[3].Tag, "maxp");
    EXPECT_EQ(e[2].Offset, 124u);  // 44 + 4 * 20
    EXPECT_LT(e[2].Offset, e[0].Offset);
    EXPECT_LT(e[0].Offset, e[3].Offset);
    EXPECT_LT(e[3].Offset, e[1].Offset);
    const uint32_t checksums[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    const QByteArray originals[] = {kFive, kCompressible, HeadRevision(0x00018000), Maxp(1)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i].Offset % 4, 0u) << i;
        EXPECT_EQ(e[i].OrigChecksum, checksums[i]) << i;  // the source's, not recomputed
        EXPECT_EQ(e[i].OrigLength, static_cast<uint32_t>(originals[i].size())) << i;
        const QByteArray stored = woff.mid(static_cast<int>(e[i].Offset), static_cast<int>(e[i].CompLength));
        const QByteArray data = e[i].CompLength < e[i].OrigLength ? Inflate(stored, e[i].OrigLength) : stored;
        EXPECT_EQ(data.toHex(), originals[i].toHex()) << i;
    }
    // Five bytes are stored raw, followed by three zero bytes and then maxp.
    EXPECT_EQ(e[0].CompLength, 5u);
    EXPECT_EQ(woff.mid(static_cast<int>(e[0].Offset) + 5, 3), QByteArray(3, '\0'));
    EXPECT_EQ(e[3].Offset, e[0].Offset + 8);
    // maxp's six bytes do not shrink either; head's 54 and the 400 bytes do.
    EXPECT_EQ(e[3].CompLength, 6u);
    EXPECT_LT(e[2].CompLength, 54u);
    EXPECT_LT(e[1].CompLength, 40u);
    // The last block ends the file, padded.
    EXPECT_EQ(static_cast<int>(e[1].Offset + e[1].CompLength + 3) / 4 * 4, woff.size());
}

TEST(WOFFExporter, TotalSfntSizeIsTheSizeOfTheRebuiltFont)
{
    // A last table of five bytes left unpadded: the rebuilt font pads it.
    QByteArray font = FontWithDataOrder({{"head", Head(), 0}, {"maxp", Maxp(1), 0}, {"DATA", kFive, 0}}, {0, 1, 2});
    font.chop(3);
    EXPECT_EQ(BE32(WoffOf(font), 16), static_cast<uint32_t>(font.size() + 3));
    // Bytes beyond the last table are not part of it.
    font += QByteArray(3, '\0') + QByteArray(9, 'x');
    EXPECT_EQ(BE32(WoffOf(font), 16), static_cast<uint32_t>(font.size() - 9));
}

TEST(WOFFExporter, CompressedTablesAreZlibStreamsAtTheStrongestLevel)
{
    const QByteArray woff = WoffOf(OutOfOrderFont());
    const std::vector<TWoffEntry> e = Entries(woff);
    ASSERT_EQ(e.size(), 4u);
    // zlib header: deflate with a 32K window (0x78), maximum compression (0xDA).
    EXPECT_EQ(woff.mid(static_cast<int>(e[1].Offset), 2).toHex(), QByteArray("78da"));
    EXPECT_EQ(woff.mid(static_cast<int>(e[2].Offset), 2).toHex(), QByteArray("78da"));
}

TEST(WOFFExporter, TableSizesAroundTheCompressionBreakEven)
{
    // A table is stored compressed only when that is strictly smaller.
    for (int size : {1, 2, 3, 4, 7, 8, 11, 12, 13, 16, 20, 64}) {
        const QByteArray table(size, 'a');
        const QByteArray font = FontWithDataOrder(
            {{"TEST", table, 0}, {"head", Head(), 0}, {"maxp", Maxp(1), 0}}, {0, 1, 2});
        const QByteArray woff = WoffOf(font);
        const std::vector<TWoffEntry> e = Entries(woff);
        ASSERT_EQ(e.size(), 3u);
        uLongf packed = compressBound(static_cast<uLong>(size));
        QByteArray z(static_cast<qsizetype>(packed), '\0');
        compress2(reinterpret_cast<Bytef*>(z.data()), &packed, reinterpret_cast<const Bytef*>(table.constData()),
                  static_cast<uLong>(size), 9);
        const uint32_t expected = packed < static_cast<uLong>(size) ? static_cast<uint32_t>(packed) : static_cast<uint32_t>(size);
        EXPECT_EQ(e[0].CompLength, expected) << size;
        EXPECT_EQ(e[0].OrigLength, static_cast<uint32_t>(size));
        EXPECT_EQ(e[1].Offset, 44u + 60u + (expected + 3) / 4 * 4) << size;
    }
}

TEST(WOFFExporter, PaddingRoutine)
{
    struct TCase {
        int Size;
        uint8_t Boundary;
        int Expected;
    } cases[] = {{0, 4, 0}, {1, 4, 4}, {3, 4, 4}, {4, 4, 4}, {5, 4, 8}, {8, 4, 8}, {5, 1, 5}, {5, 0, 5}, {9, 8, 16}};
    for (const TCase& c : cases) {
        TMemoryStream s;
        s.WriteBuffer(QByteArray(c.Size, '\x7F'));
        TWOFFExporter::PadStream(s, c.Boundary);
        EXPECT_EQ(s.Size(), c.Expected) << c.Size << "/" << int(c.Boundary);
        EXPECT_EQ(s.Bytes().mid(c.Size), QByteArray(c.Expected - c.Size, '\0'));
    }
}

TEST(WOFFExporter, SecondSaveOfOneInstanceGivesTheSameBytes)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("font.ttf");
    ASSERT_TRUE(WriteFile(in, OutOfOrderFont()));
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(in);
    TMemoryStream first, second;
    exporter.SaveWOFFToStreamWoff(first);
    exporter.SaveWOFFToStreamWoff(second);
    EXPECT_TRUE(first.Bytes() == second.Bytes());
    // A save into a stream that already holds bytes counts its offsets and length
    // from where the WOFF data starts.
    TMemoryStream shifted;
    shifted.WriteBuffer(QByteArray(8, '#'));
    exporter.SaveWOFFToStreamWoff(shifted);
    EXPECT_TRUE(shifted.Bytes().mid(8) == first.Bytes());
}

TEST(WOFFExporter, AbortAndFailuresWriteNoFile)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("font.ttf"), out = dir.filePath("font.woff");
    ASSERT_TRUE(WriteFile(in, OutOfOrderFont()));
    {
        TWOFFExporter exporter;
        exporter.LoadTTFFromFile(in);
        exporter.Abort();
        EXPECT_THROW(exporter.SaveWOFFToFileWoff(out), EWOFFExportAborted);
        EXPECT_FALSE(QFile::exists(out));
    }
    {
        // Nothing loaded: no head table.
        TWOFFExporter exporter;
        try {
            exporter.SaveWOFFToFileWoff(out);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Input font does not contain a (valid) HEAD table");
        }
        EXPECT_FALSE(QFile::exists(out));
    }
    {
        // A file that cannot be created: the platform's error.
        TWOFFExporter exporter;
        exporter.LoadTTFFromFile(in);
        const QString nowhere = dir.filePath("missing/font.woff");
        EXPECT_THROW(exporter.SaveWOFFToFileWoff(nowhere), EFCreateError);
        EXPECT_FALSE(QFile::exists(nowhere));
    }
    {
        // Writes the disk refuses: an earlier file keeps its bytes and a new one is not
        // left half written.
        const QString earlier = dir.filePath("earlier.woff");
        ASSERT_TRUE(WriteFile(earlier, QByteArrayLiteral("yesterday's")));
        TWOFFExporter exporter;
        exporter.LoadTTFFromFile(in);
        {
            const TFileSizeLimit limit(64);
            ASSERT_TRUE(limit.Set());
            EXPECT_THROW(exporter.SaveWOFFToFileWoff(earlier), EWriteError);
            EXPECT_THROW(exporter.SaveWOFFToFileWoff(out), EWriteError);
        }
        QFile kept(earlier);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArrayLiteral("yesterday's"));
        EXPECT_FALSE(QFile::exists(out));
        exporter.SaveWOFFToFileWoff(earlier);
        EXPECT_GT(QFileInfo(earlier).size(), 64);
    }
    {
        // Import failures pass out of the load unchanged.
        const QString bad = dir.filePath("bad.ttf");
        ASSERT_TRUE(WriteFile(bad, BuildFont({{"maxp", Maxp(1)}})));
        TWOFFExporter exporter;
        QString importError;
        try {
            TFontContainer font;
            TOpenTypeImporter importer(&font);
            importer.ImportFromFile(bad);
        } catch (const Exception& e) {
            importError = e.Message();
        }
        ASSERT_FALSE(importError.isEmpty());
        try {
            exporter.LoadTTFFromFile(bad);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), importError);
        }
    }
}

namespace {

// Glyph count and the points of a sample of glyphs, as FreeType reads the font.
QString FreeTypeOutlines(const QByteArray& aFont, QString& aError)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return aError = "FT_Init_FreeType", QString();
    FT_Face face = nullptr;
    QString out;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(aFont.constData()),
                           static_cast<FT_Long>(aFont.size()), 0, &face)) {
        aError = "FT_New_Memory_Face failed";
    } else {
        out += QStringLiteral("glyphs %1\n").arg(face->num_glyphs);
        for (FT_Long g = 0; g < face->num_glyphs; g += 37) {
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) {
                out += QStringLiteral("%1 failed\n").arg(g);
                continue;
            }
            const FT_Outline& o = face->glyph->outline;
            out += QStringLiteral("%1 %2 %3:").arg(g).arg(o.n_contours).arg(o.n_points);
            for (int p = 0; p < o.n_points; ++p) out += QStringLiteral(" %1,%2").arg(o.points[p].x).arg(o.points[p].y);
            out += '\n';
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

// Every table of the WOFF decompresses to the source's bytes, the checksums verify
// and the flavor is "woff"; prints the tags compared.
const char* kFontToolsCompare = R"PY(
import sys
from fontTools.ttLib import TTFont
woff = TTFont(woff_path, checkChecksums=2, lazy=True)
ttf = TTFont(ttf_path, lazy=True)
assert woff.flavor == 'woff', woff.flavor
assert sorted(woff.reader.keys()) == sorted(ttf.reader.keys())
for tag in ttf.reader.keys():
    assert woff.reader[tag] == ttf.reader[tag], tag
print(len(ttf.reader.keys()), woff.reader.flavorData.majorVersion, woff.reader.flavorData.minorVersion)
)PY";

class WOFFRealFonts : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(WOFFRealFonts, PeersAcceptTheWOFF)
{
    const QString path = QString::fromLatin1(GetParam());
    if (!QFile::exists(path)) GTEST_SKIP() << "missing " << GetParam();
    const QByteArray source = ReadFile(path);
    QTemporaryDir dir;
    const QString woffPath = dir.filePath("font.woff");
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(path);
    exporter.SaveWOFFToFileWoff(woffPath);
    const QByteArray woff = ReadFile(woffPath);
    ASSERT_FALSE(woff.isEmpty());
    EXPECT_EQ(BE32(woff, 8), static_cast<uint32_t>(woff.size()));
    EXPECT_EQ(BE32(woff, 4), BE32(source, 0));
    EXPECT_LT(woff.size(), source.size());

    // The directory in the source's order, with its checksums.
    sfnt::TFontFile parsed;
    ASSERT_TRUE(sfnt::ReadFontFile(path, parsed));
    const std::vector<TWoffEntry> e = Entries(woff);
    ASSERT_EQ(static_cast<int>(e.size()), BE16(source, 4));
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].Tag, source.mid(12 + 16 * static_cast<int>(i), 4));
        EXPECT_EQ(e[i].OrigChecksum, BE32(source, 12 + 16 * static_cast<int>(i) + 4));
    }

    EXPECT_EQ(BE32(woff, 16), static_cast<uint32_t>(source.size()));  // totalSfntSize
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(woff, ots)) << ots.toStdString();

    const QString ttfPath = dir.filePath("font.ttf");
    ASSERT_TRUE(WriteFile(ttfPath, source));
    QString output;
    const QString program = QStringLiteral("woff_path = '%1'\nttf_path = '%2'\n").arg(woffPath, ttfPath) +
                            QString::fromLatin1(kFontToolsCompare);
    ASSERT_TRUE(RunPython(program, output)) << output.toStdString();
    const QStringList fields = output.split(' ');
    ASSERT_EQ(fields.size(), 3) << output.toStdString();
    EXPECT_EQ(fields[0].toInt(), BE16(source, 4));
    // majorVersion.minorVersion is head's fontRevision.
    const QByteArray head = parsed.Tables.value("head");
    EXPECT_EQ(fields[1].toUInt(), BE16(head, 4));
    EXPECT_EQ(fields[2].toUInt(), BE16(head, 6));

    QString error, errorSource;
    const QString fromWoff = FreeTypeOutlines(woff, error);
    const QString fromSource = FreeTypeOutlines(source, errorSource);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(fromWoff.isEmpty());
    EXPECT_TRUE(fromWoff == fromSource);
}

TEST(WOFFExporter, FileWithTrailingBytesGivesAWOFFThatOTSAccepts)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(path)) GTEST_SKIP() << "missing DejaVu Sans";
    const QByteArray source = ReadFile(path);
    ASSERT_EQ(source.size() % 4, 0);
    const QByteArray woff = WoffOf(source + QByteArray(3, '\0'));
    ASSERT_GE(woff.size(), 44);
    EXPECT_EQ(BE32(woff, 16), static_cast<uint32_t>(source.size()));
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(woff, ots)) << ots.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, WOFFRealFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                         "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                         "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"));
