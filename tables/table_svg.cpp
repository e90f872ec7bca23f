/*
 * Turns an SVG table into a list of uncompressed documents and back. Loading walks a directory of
 * 12-byte entries, checks each stretch of bytes against the table and passes those with a gzip
 * signature through GZipDecompress, under a limit that also depends on what the table has already
 * yielded. Saving runs every document through GZipCompress before it writes anything, because the
 * directory comes first and needs the compressed sizes. AddDocument appends to the same list.
 */
#include "tables/table_svg.h"

#include <QDomDocument>
#include <algorithm>
#include <map>
#include <zlib.h>

#include "foundation/compression.h"
#include "foundation/platform_wrappers.h"
#include "platform/xml_document.h"
#include "tables/table_records.h"

namespace vellumite {

namespace {

constexpr uInt kChunk = 1 << 16;

} // namespace

QByteArray GZipCompress(const QByteArray& aData)
{
    z_stream z{};
    // 16 + 15 window bits: the gzip wrapper around a full window.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZCompressionError(QStringLiteral("zlib initialisation failed"));
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // the stream, and any result but Z_STREAM_END counts as failure. The array is cut to the bytes
    // written at the end.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(aData.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData.constData()));
    z.avail_in = static_cast<uInt>(aData.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int code = deflate(&z, Z_FINISH);
    const uLong written = z.total_out;
    deflateEnd(&z);
    if (code != Z_STREAM_END)
        throw EZCompressionError(QStringLiteral("gzip compression failed"));
    out.resize(static_cast<qsizetype>(written));
    return out;
}

QByteArray GZipDecompress(const QByteArray& aData, int64_t aMaxSize)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        throw EZDecompressionError(QStringLiteral("zlib initialisation failed"));
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData.constData()));
    z.avail_in = static_cast<uInt>(aData.size());
    char buffer[kChunk];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = kChunk;
        const int code = inflate(&z, Z_NO_FLUSH);
        const int64_t produced = kChunk - z.avail_out;
        // Tested before the append, so out never grows past aMaxSize. With a limit of 100000, a
        // first full chunk of 65536 bytes passes and a second, making 131072, raises. zlib's state
        // has to be released by hand before each throw.
        if (out.size() + produced > aMaxSize) {
            inflateEnd(&z);
            RaiseFontExceptionFmt(QStringLiteral("An SVG document inflates beyond %d bytes"), {aMaxSize});
        }
        out.append(buffer, static_cast<qsizetype>(produced));
        if (code == Z_STREAM_END)
            break;
        // zlib may still hold output after taking the last input, so an empty avail_in alone is no
        // error; a call that also produces nothing is. When the input just stops, zlib sets no
        // message, hence the fallback text.
        if (code != Z_OK || (produced == 0 && z.avail_in == 0)) {
            const QString message = z.msg != nullptr ? QString::fromLatin1(z.msg) : QStringLiteral("truncated data");
            inflateEnd(&z);
            throw EZDecompressionError(QStringLiteral("gzip: %1").arg(message));
        }
    }
    inflateEnd(&z);
    return out;
}

TTableSVG::TTableSVG(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("SVG "), "TTableSVG");
}

// The returned reference survives later additions, because the vector holds pointers to the
// documents; Clear or a new load ends it.
TSVGDocument& TTableSVG::AddDocument(int32_t aGlyphIndex, const QByteArray& aColorSVGDocument)
{
    auto document = std::make_unique<TSVGDocument>();
    document->StartGlyphID = document->EndGlyphID = static_cast<uint16_t>(aGlyphIndex);
    document->Document = aColorSVGDocument;
    try {
        // The safe reader decides first: no document type, no entities, bounded depth.
        TXmlDocument check;
        check.Parse(aColorSVGDocument);
        std::shared_ptr<QDomDocument> xml = CreateXMLDocument();
        // When this parser fails without an exception, the bytes assigned above stay in place.
        if (xml->setContent(aColorSVGDocument)) {
            QDomElement root = xml->documentElement();
            if (!root.isNull()) {
                // Replaces an id the root already has; index 37 gives "glyph37".
                root.setAttribute(QStringLiteral("id"), QStringLiteral("glyph%1").arg(aGlyphIndex));
                // An indent of -1 adds no white space between the elements.
                document->Document = xml->toByteArray(-1);
            }
        }
    } catch (const Exception&) {
        document->Document = aColorSVGDocument;
    }
    SVGDocuments.push_back(std::move(document));
    return *SVGDocuments.back();
}

void TTableSVG::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    TTableReader reader(aTable, fTableTag);
    fVersion = reader.UInt16();
    if (fVersion != 0)
        RaiseFontExceptionFmt(QStringLiteral("Unknown SVG table version (%d)"), {static_cast<int>(fVersion)});
    // Held in 64 bits, so that adding a 32-bit document offset below cannot wrap round before the
    // range check.
    const int64_t list = reader.UInt32();
    reader.Need(list, 2);
    reader.SetPosition(list);
    const uint16_t numEntries = reader.UInt16();
    // Covers the whole directory at once, so a count the table has no room for raises before
    // memory is reserved or an entry is built.
    reader.Need(12 * static_cast<int64_t>(numEntries));
    const QByteArray& bytes = aTable.Bytes();
    // One copy per distinct stretch of bytes, however many entries name it.
    std::map<std::pair<int64_t, int64_t>, QByteArray> documents;
    int64_t content = 0;
    SVGDocuments.reserve(numEntries);
    for (int i = 0; i < numEntries; ++i) {
        reader.SetPosition(list + 2 + 12 * static_cast<int64_t>(i));
        auto document = std::make_unique<TSVGDocument>();
        document->StartGlyphID = reader.UInt16();
        document->EndGlyphID = reader.UInt16();
        // Document offsets count from the start of the list, not of the table.
        const int64_t offset = list + reader.UInt32();
        const int64_t length = reader.UInt32();
        // An entry of length 0 keeps its glyph range with an empty document, and its offset is not
        // checked.
        if (length > 0) {
            reader.Need(offset, length);
            auto found = documents.find({offset, length});
            if (found == documents.end()) {
                QByteArray data = bytes.mid(offset, length);
                // The smallest limit wins: 1000 compressed bytes may inflate to 100000, and from
                // 335545 bytes on the 32 MiB document limit takes over from the ratio, unless the
                // table has less than that left.
                if (data.size() >= 3 && static_cast<uint8_t>(data[0]) == 0x1F && static_cast<uint8_t>(data[1]) == 0x8B &&
                    static_cast<uint8_t>(data[2]) == 0x08)
                    data = GZipDecompress(data, std::min({kSvgInflateRatio * length, kMaxSvgDocumentSize,
                                                          kMaxSvgTableContent - content}));
                content += data.size();
                // This catches documents stored uncompressed, which no inflate limit has bounded.
                // It also keeps the remainder computed for the next document from going negative.
                if (content > kMaxSvgTableContent)
                    RaiseFontExceptionFmt(QStringLiteral("The SVG table's documents hold more than %d bytes"),
                                          {kMaxSvgTableContent});
                found = documents.emplace(std::make_pair(offset, length), data).first;
            }
            document->Document = found->second;
        }
        SVGDocuments.push_back(std::move(document));
    }
}

void TTableSVG::SaveToStream(TStream& aStream) const
{
    if (SVGDocuments.size() > 0xFFFF)
        RaiseFontExceptionFmt(QStringLiteral("The SVG table cannot hold %d documents"), {SVGDocuments.size()});
    std::vector<QByteArray> compressed;
    compressed.reserve(SVGDocuments.size());
    // Counted from the list, whose count and entries precede the data. Two documents of 300 and
    // 200 compressed bytes lie at 26 and 326 and end at 526; the 10-byte header before the list
    // makes the table 536 bytes.
    int64_t offset = 2 + 12 * static_cast<int64_t>(SVGDocuments.size());
    for (const auto& document : SVGDocuments) {
        compressed.push_back(GZipCompress(document->Document));
        offset += compressed.back().size();
    }
    if (10 + offset > 0xFFFFFFFFll)
        RaiseFontExceptionFmt(QStringLiteral("The SVG table cannot hold %d bytes of documents"), {offset});
    TTableWriter writer(aStream);
    writer(static_cast<uint16_t>(0));
    writer(static_cast<uint32_t>(10));
    writer(static_cast<uint32_t>(0));
    writer(static_cast<uint16_t>(SVGDocuments.size()));
    offset = 2 + 12 * static_cast<int64_t>(SVGDocuments.size());
    for (size_t i = 0; i < SVGDocuments.size(); ++i) {
        writer(SVGDocuments[i]->StartGlyphID);
        writer(SVGDocuments[i]->EndGlyphID);
        writer(static_cast<uint32_t>(offset));
        writer(static_cast<uint32_t>(compressed[i].size()));
        offset += compressed[i].size();
    }
    // Must follow the directory's order for the offsets to hold. Entries that shared bytes when
    // loaded each get their own copy here.
    for (const QByteArray& data : compressed)
        writer(data);
}

} // namespace vellumite
