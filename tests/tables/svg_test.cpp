// The SVG table: its directory, gzip detection and the bounds on inflating, the id
// stamped into a glyph's document, and fontTools reading what we write.
#include <gtest/gtest.h>

#include "foundation/foundation_test_util.h"
#include "platform/exception.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_svg.h"

namespace vellumite {
namespace {

using sfnt::BE16;
using sfnt::BE32;
using sfnt::Bytes16;
using sfnt::Bytes32;

using test::MessageOf;

// A version 0 table of the given documents' bytes, as they are to stand in the file.
QByteArray Table(const std::vector<std::pair<std::pair<int, int>, QByteArray>>& aDocuments)
{
    QByteArray b = Bytes16(0) + Bytes32(10) + Bytes32(0) + Bytes16(static_cast<uint32_t>(aDocuments.size()));
    uint32_t offset = 2 + 12 * static_cast<uint32_t>(aDocuments.size());
    QByteArray data;
    for (const auto& [range, bytes] : aDocuments) {
        b += Bytes16(range.first) + Bytes16(range.second) + Bytes32(offset) + Bytes32(bytes.size());
        offset += bytes.size();
        data += bytes;
    }
    return b + data;
}

TEST(TableSVG, OneDocumentLayout)
{
    TTableSVG svg;
    EXPECT_TRUE(svg.IsEmpty());
    auto doc = std::make_unique<TSVGDocument>();
    doc->StartGlyphID = 3;
    doc->EndGlyphID = 4;
    doc->Document = QByteArray(100, 'x');
    svg.SVGDocuments.push_back(std::move(doc));
    const QByteArray b = svg.SavedBytes();
    EXPECT_EQ(b.left(10).toHex(), "00000000000a00000000");
    EXPECT_EQ(BE16(b, 10), 1);
    EXPECT_EQ(BE16(b, 12), 3);
    EXPECT_EQ(BE16(b, 14), 4);
    EXPECT_EQ(BE32(b, 16), 14u);
    EXPECT_EQ(BE32(b, 20), static_cast<uint32_t>(b.size() - 24));
    // The document is a gzip stream at the highest level (XFL 2).
    EXPECT_EQ(b.mid(24, 3).toHex(), "1f8b08");
    EXPECT_EQ(static_cast<uint8_t>(b[24 + 8]), 2);
    TTableSVG back;
    back.LoadFromBytes(b);
    ASSERT_EQ(back.SVGDocuments.size(), 1u);
    EXPECT_EQ(back.SVGDocuments[0]->Document, QByteArray(100, 'x'));
    EXPECT_EQ(back.SVGDocuments[0]->StartGlyphID, 3);
    EXPECT_EQ(back.SVGDocuments[0]->EndGlyphID, 4);
}

TEST(TableSVG, GzipIsDetectedByItsHeader)
{
    const QByteArray plain = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    const QByteArray notDeflate = QByteArray::fromHex("1F8B00") + "rest";
    TTableSVG svg;
    svg.LoadFromBytes(Table({{{1, 1}, plain}, {{2, 2}, GZipCompress(plain)}, {{3, 3}, notDeflate}, {{4, 4}, {}}}));
    ASSERT_EQ(svg.SVGDocuments.size(), 4u);
    EXPECT_EQ(svg.SVGDocuments[0]->Document, plain);
    EXPECT_EQ(svg.SVGDocuments[1]->Document, plain);
    EXPECT_EQ(svg.SVGDocuments[2]->Document, notDeflate);
    EXPECT_TRUE(svg.SVGDocuments[3]->Document.isEmpty());
    // Written back, every document is compressed, even the one stored plain.
    const QByteArray b = svg.SavedBytes();
    for (int i = 0; i < 4; ++i) {
        const uint32_t at = 10 + BE32(b, 10 + 2 + 12 * i + 4);
        EXPECT_EQ(b.mid(at, 3).toHex(), "1f8b08") << i;
    }
}

TEST(TableSVG, DamagedAndOversizedDocuments)
{
    TTableSVG svg;
    EXPECT_EQ(MessageOf([&] { svg.LoadFromBytes(Bytes16(1) + Bytes32(10)); }), "Unknown SVG table version (1)");
    // A document beyond the table's end.
    QByteArray b = Table({{{1, 1}, "abc"}});
    b.replace(10 + 2 + 8, 4, Bytes32(4000));
    EXPECT_TRUE(MessageOf([&] { svg.LoadFromBytes(b); }).startsWith("The SVG  table is too short")) << MessageOf([&] { svg.LoadFromBytes(b); }).toStdString();
    // A broken gzip stream.
    QByteArray broken = GZipCompress(QByteArray(1000, 'a'));
    broken.truncate(broken.size() / 2);
    EXPECT_TRUE(MessageOf([&] { svg.LoadFromBytes(Table({{{1, 1}, broken}})); }).startsWith("gzip"));
    // A bomb: 40 MB of zeros in a few kilobytes.
    const QByteArray bomb = GZipCompress(QByteArray(40 << 20, '\0'));
    ASSERT_LT(bomb.size(), 100000);
    EXPECT_TRUE(MessageOf([&] { svg.LoadFromBytes(Table({{{1, 1}, bomb}})); }).startsWith("An SVG document inflates beyond"));
    EXPECT_TRUE(svg.SVGDocuments.empty());
    // A stream that inflates to more than kSvgInflateRatio times its size fails too.
    const QByteArray dense = GZipCompress(QByteArray(1 << 20, 'z'));
    ASSERT_GT(dense.size() * kSvgInflateRatio, 0);
    ASSERT_LT(dense.size() * kSvgInflateRatio, 1 << 20);
    EXPECT_TRUE(MessageOf([&] { svg.LoadFromBytes(Table({{{1, 1}, dense}})); }).startsWith("An SVG document inflates beyond"));
    // Within the ratio it reads.
    const QByteArray text = QByteArray("<svg><rect width=\"10\"/><circle r=\"4\"/></svg>").repeated(50);
    svg.LoadFromBytes(Table({{{1, 1}, GZipCompress(text)}}));
    EXPECT_EQ(svg.SVGDocuments[0]->Document, text);
}

TEST(TableSVG, EntriesNamingTheSameBytesShareThem)
{
    // 5000 entries all naming one 1 MB document: read once, shared by every entry.
    const QByteArray doc(1 << 20, 'd');
    QByteArray b = Bytes16(0) + Bytes32(10) + Bytes32(0) + Bytes16(5000);
    for (int i = 0; i < 5000; ++i) b += Bytes16(i) + Bytes16(i) + Bytes32(2 + 12 * 5000) + Bytes32(doc.size());
    b += doc;
    TTableSVG svg;
    svg.LoadFromBytes(b);
    ASSERT_EQ(svg.SVGDocuments.size(), 5000u);
    EXPECT_EQ(svg.SVGDocuments[4999]->Document.size(), doc.size());
    EXPECT_EQ(svg.SVGDocuments[0]->Document.constData(), svg.SVGDocuments[4999]->Document.constData());
}

TEST(TableSVG, AddDocumentStampsTheGlyphId)
{
    TTableSVG svg;
    svg.AddDocument(5, "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" id=\"old\"><path d=\"M0 0\"/></svg>");
    const QByteArray stamped = svg.SVGDocuments[0]->Document;
    EXPECT_TRUE(stamped.contains("id=\"glyph5\"")) << stamped.toStdString();
    EXPECT_FALSE(stamped.contains("old"));
    EXPECT_TRUE(stamped.contains("<path d=\"M0 0\"/>")) << stamped.toStdString();
    EXPECT_EQ(svg.SVGDocuments[0]->StartGlyphID, 5);
    EXPECT_EQ(svg.SVGDocuments[0]->EndGlyphID, 5);
    // Not XML: kept as given.
    svg.AddDocument(6, "not < xml");
    EXPECT_EQ(svg.SVGDocuments[1]->Document, "not < xml");
    // A document type with entities is never expanded or fetched: kept as given.
    const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">"
                                "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><svg>&b;&ext;</svg>";
    svg.AddDocument(7, entities);
    EXPECT_EQ(svg.SVGDocuments[2]->Document, entities);
}

// fontTools reads our table: ranges, compression and every document.
const char* kRead = R"(
import sys
from fontTools.ttLib import TTFont, newTable
t = newTable('SVG '); t.decompile(bytes.fromhex(sys.stdin.read().strip()), TTFont())
for d in t.docList:
    print(d.startGlyphID, d.endGlyphID, d.compressed, d.data)
)";

TEST(TableSVG, FontToolsReadsWhatWeWrite)
{
    TTableSVG svg;
    svg.AddDocument(2, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>");
    svg.AddDocument(9, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    const QString out = PythonOutput(kRead, QString::fromLatin1(svg.SavedBytes().toHex()));
    QStringList expected;
    for (const auto& d : svg.SVGDocuments)
        expected << QStringLiteral("%1 %2 True %3").arg(d->StartGlyphID).arg(d->EndGlyphID).arg(QString::fromUtf8(d->Document));
    EXPECT_EQ(out.trimmed().toStdString(), expected.join('\n').toStdString());
    EXPECT_TRUE(out.contains("2 2 True <svg") && out.contains("id=\"glyph2\"")) << out.toStdString();
}

} // namespace
} // namespace vellumite
