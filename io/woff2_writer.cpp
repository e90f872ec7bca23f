// WOFF2 as written: the 48-byte header; the directory in tag-byte order, each entry a
// flags byte (the known-tag index, or 63 followed by the tag; transformation version
// 3 in bits 6-7 for glyf and loca stored as they are), origLength and, for a
// transformed glyf and loca, transformLength, all as UIntBase128; then the tables'
// data in directory order as one brotli stream (quality 11, told it is font data),
// padded with zeros to a multiple of 4. No collection directory, metadata or private block.
//
// glyf and loca are transformed when the font has both, their bytes have an exact
// transformed form, and that form is not larger than the two tables together; the
// transformed glyf is built from the glyf and loca bytes of the font, so the file
// decodes to the glyphs of the font it was made from. The origLength of a transformed
// glyf and totalSfntSize describe the font a decoder rebuilds (glyphs in the usual
// packing, each padded to a multiple of 4), as decoders expect.

#include <algorithm>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "io/woff2_glyf_transform.h"
#include "io/woff_records.h"
#include "io/woff_exporter.h"
#include "platform/brotli_stream.h"
#include "tables/table_head.h"
#include "tables/table_loca.h"

namespace vellumite {

namespace {

constexpr int32_t kGlyfIndex = 10;
constexpr int32_t kLocaIndex = 11;
// Transformation version 3 in bits 6 and 7: glyf and loca stored as they are.
constexpr uint8_t kNullTransformOfGlyfAndLoca = 0xC0;
// The brotli window asked for; the encoder keeps it within its standard 24 bits.
constexpr int32_t kWOFF2WindowBits = 30;

QByteArray TableBytes(TTrueTypeTableInfo& aTable) {
    TMemoryStream& s = aTable.Stream();
    return QByteArray(reinterpret_cast<const char*>(s.Memory()), static_cast<qsizetype>(s.Size()));
}

} // namespace

void TWOFFExporter::SaveWOFFToFileWoff2(const QString& aFileName, const QString& aShownAs)
{
    SaveThroughMemory(aFileName, aShownAs, &TWOFFExporter::SaveWOFFToStreamWoff2);
}

void TWOFFExporter::SaveWOFFToStreamWoff2(TStream& aStream)
{
    fStreamStartPos = aStream.Position();
    fWOFFStream = &aStream;
    TTrueTypeTableInfoList& tables = fFontLight->Tables();
    const int32_t numTables = tables.Count();
    if (numTables > 0xFFFF) RaiseError(QStringLiteral("Too many tables for a WOFF font"));
    TWOFFHeader header;
    header.signature = kWOFF2Signature;
    aStream.SetPosition(fStreamStartPos + RecordSize(header));
    tables.SortByWOFF2Order();

    // The transform decision.
    TTrueTypeTableInfo* glyf = tables.GetTableByTag("glyf");
    TTrueTypeTableInfo* loca = tables.GetTableByTag("loca");
    bool transform = false;
    uint32_t rebuiltGlyfLength = 0;
    fTransformGlyf->Clear();
    if (glyf && loca) {
        if (!fValidLoca)
            throw Exception(QStringLiteral("Input font does not contain a (valid) loca table"));
        TWOFF2GlyfSource source;
        source.Glyf = TableBytes(*glyf);
        source.Loca = TableBytes(*loca);
        source.NumGlyphs = fMaxp ? fMaxp->NumGlyphs() : -1;
        source.IndexFormat = fHead ? fHead->IndexToLocFormat : -1;
        transform = BuildWOFF2TransformedGlyf(source, *fTransformGlyf, rebuiltGlyfLength) &&
                    fTransformGlyf->Size() <= glyf->Stream().Size() + loca->Stream().Size();
    }

    // The directory, and the data it describes gathered for one brotli stream. The
    // size of the font a decoder rebuilds is added up on the way.
    TMemoryStream data;
    TStreamHelper out(aStream);
    TStreamByteWriter directory(aStream);
    uint64_t totalSfntSize = 12 + 16 * uint64_t(numTables);
    for (const auto& table : tables) {
        CheckAborted();
        const int32_t index = WOFF2KnownTagIndex(table->Entry.Tag);
        const bool glyfOrLoca = index == kGlyfIndex || index == kLocaIndex;
        uint8_t flags = static_cast<uint8_t>(index);
        if (glyfOrLoca && !transform) flags |= kNullTransformOfGlyfAndLoca;
        directory.U8(flags);
        if (index == kWOFF2UnknownTagIndex) directory.Tag(table->Entry.Tag);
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
        TBrotliCompressionStream brotli(aStream, bcMax, kWOFF2WindowBits, bkFont);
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
    header.flavor = fFlavor.Raw();
    header.length = end - fStreamStartPos;
    header.numTables = numTables;
    // A rebuilt font beyond 4 GB is named by the largest size the field holds.
    header.totalSfntSize = static_cast<int64_t>(std::min<uint64_t>(totalSfntSize, 0xFFFFFFFF));
    header.totalCompressedSize = totalCompressedSize;
    header.majorVersion = static_cast<uint16_t>(revision.Major);
    header.minorVersion = revision.Minor;
    WriteHeader(aStream, header);
    aStream.SetPosition(end);
}

} // namespace vellumite
