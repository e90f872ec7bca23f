// WOFF2 as written: the 48-byte header; the directory in tag-byte order, each entry a
// flags byte (the known-tag index, or 63 followed by the tag; transformation version
// 3 in bits 6-7 for glyf and loca stored as they are), origLength and, for a
// transformed glyf and loca, transformLength, all as UIntBase128; then the tables'
// data in directory order as one brotli stream (quality 11), padded with zeros to a
// multiple of 4. No collection directory, metadata or private block.
//
// glyf and loca are transformed when the font has both, their bytes have an exact
// transformed form, and that form is not larger than the two tables together; the
// transformed glyf is built from the glyf and loca bytes of the font, so the file
// decodes to the glyphs of the font it was made from. The origLength of a transformed
// glyf and totalSfntSize describe the font a decoder rebuilds (glyphs in the usual
// packing, each padded to a multiple of 4), as decoders expect.

#include <algorithm>

#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "io/opentype_importer.h"
#include "io/woff2_glyf_transform.h"
#include "io/woff_exporter.h"
#include "platform/brotli_stream.h"

namespace vellumite {

namespace {

constexpr int64_t kWOFF2HeaderSize = 48;
constexpr uint32_t kWOFF2Signature = 0x774F4632; // 'wOF2'
constexpr int32_t kGlyfIndex = 10;
constexpr int32_t kLocaIndex = 11;
// Transformation version 3 in bits 6 and 7: glyf and loca stored as they are.
constexpr uint8_t kNullTransformOfGlyfAndLoca = 0xC0;
// The brotli window asked for; the encoder keeps it within its standard 24 bits.
constexpr int32_t kWOFF2WindowBits = 30;

// head.indexToLocFormat of the raw head table; -1 when it has none.
int32_t RawIndexToLocFormat(TTrueTypeTableInfo* aHead) {
    if (!aHead || aHead->Stream().Size() < 54) return -1;
    const uint8_t* p = aHead->Stream().Memory() + 50;
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

// maxp.numGlyphs of the raw maxp table; -1 when it has none.
int32_t RawNumGlyphs(TTrueTypeTableInfo* aMaxp) {
    if (!aMaxp || aMaxp->Stream().Size() < 6) return -1;
    const uint8_t* p = aMaxp->Stream().Memory() + 4;
    return (p[0] << 8) | p[1];
}

QByteArray TableBytes(TTrueTypeTableInfo& aTable) {
    TMemoryStream& s = aTable.Stream();
    return QByteArray(reinterpret_cast<const char*>(s.Memory()), static_cast<qsizetype>(s.Size()));
}

} // namespace

void TWOFFExporter::SaveWOFFToFileWoff2(const QString& aFileName)
{
    SaveThroughMemory(aFileName, &TWOFFExporter::SaveWOFFToStreamWoff2);
}

void TWOFFExporter::SaveWOFFToStreamWoff2(TStream& aStream)
{
    fStreamStartPos = aStream.Position();
    fWOFFStream = &aStream;
    TTrueTypeTableInfoList& tables = fFontLight->Tables();
    const int32_t numTables = tables.Count();
    if (numTables > 0xFFFF) RaiseError(QStringLiteral("Too many tables for a WOFF font"));
    aStream.SetPosition(fStreamStartPos + kWOFF2HeaderSize);
    tables.SortByWOFF2Order();

    // The transform decision.
    TTrueTypeTableInfo* glyf = tables.GetTableByTag("glyf");
    TTrueTypeTableInfo* loca = tables.GetTableByTag("loca");
    bool transform = false;
    uint32_t rebuiltGlyfLength = 0;
    fTransformGlyf->Clear();
    if (glyf && loca) {
        if (!fImporter->FontTableLoca())
            throw Exception(QStringLiteral("Input font does not contain a (valid) loca table"));
        TWOFF2GlyfSource source;
        source.Glyf = TableBytes(*glyf);
        source.Loca = TableBytes(*loca);
        source.NumGlyphs = RawNumGlyphs(tables.GetTableByTag("maxp"));
        source.IndexFormat = RawIndexToLocFormat(tables.GetTableByTag("head"));
        transform = BuildWOFF2TransformedGlyf(source, *fTransformGlyf, rebuiltGlyfLength) &&
                    fTransformGlyf->Size() <= glyf->Stream().Size() + loca->Stream().Size();
    }

    // The directory, and the data it describes gathered for one brotli stream. The
    // size of the font a decoder rebuilds is added up on the way.
    TMemoryStream data;
    TStreamHelper out(aStream);
    uint64_t totalSfntSize = 12 + 16 * uint64_t(numTables);
    for (const auto& table : tables) {
        CheckAborted();
        const int32_t index = WOFF2KnownTagIndex(table->Entry.Tag);
        const bool glyfOrLoca = index == kGlyfIndex || index == kLocaIndex;
        uint8_t flags = static_cast<uint8_t>(index);
        if (glyfOrLoca && !transform) flags |= kNullTransformOfGlyfAndLoca;
        out.WriteUInt8(flags);
        if (index == kWOFF2UnknownTagIndex) out.WriteTag(table->Entry.Tag);
        // A transformed glyf comes back in the decoder's packing: its origLength is
        // the length of that table, which decoders take as the rebuilt table's length.
        const uint32_t origLength = transform && index == kGlyfIndex
                                        ? rebuiltGlyfLength
                                        : static_cast<uint32_t>(table->Stream().Size());
        out.WriteUIntBase128(origLength);
        totalSfntSize += (uint64_t(origLength) + 3) & ~uint64_t(3);
        if (!glyfOrLoca || !transform) {
            data.WriteBuffer(table->Stream().Memory(), table->Stream().Size());
        } else if (index == kGlyfIndex) {
            out.WriteUIntBase128(static_cast<uint32_t>(fTransformGlyf->Size()));
            data.WriteBuffer(fTransformGlyf->Memory(), fTransformGlyf->Size());
        } else {
            out.WriteUIntBase128(0);
        }
    }

    // The compressed data follows the directory directly.
    const int64_t compressedStart = aStream.Position();
    {
        TBrotliCompressionStream brotli(aStream, bcMax, kWOFF2WindowBits);
        brotli.WriteBuffer(data.Memory(), data.Size());
        brotli.Finish();
    }
    const int64_t totalCompressedSize = aStream.Position() - compressedStart;
    PadStream(aStream, 4);
    const int64_t end = aStream.Position();
    if (end - fStreamStartPos > int64_t(0xFFFFFFFF))
        RaiseError(QStringLiteral("The font is too large for a WOFF file"));

    CheckAborted();
    const TFixedRec revision = HeadFontRevision();
    aStream.SetPosition(fStreamStartPos);
    out.WriteUInt32BE(kWOFF2Signature);
    out.WriteUInt32BE(fImporter->Version().Raw());
    out.WriteUInt32BE(static_cast<uint32_t>(end - fStreamStartPos));
    out.WriteUInt16BE(static_cast<uint32_t>(numTables));
    out.WriteUInt16BE(0);
    out.WriteUInt32BE(static_cast<uint32_t>(std::min<uint64_t>(totalSfntSize, 0xFFFFFFFF)));
    out.WriteUInt32BE(static_cast<uint32_t>(totalCompressedSize));
    out.WriteUInt16BE(static_cast<uint16_t>(revision.Major));
    out.WriteUInt16BE(revision.Minor);
    for (int i = 0; i < 5; ++i) out.WriteUInt32BE(0); // metadata and private block: none
    aStream.SetPosition(end);
}

} // namespace vellumite
