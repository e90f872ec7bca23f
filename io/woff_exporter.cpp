#include "io/woff_exporter.h"

#include <zlib.h>

#include <vector>

#include "font/font_container.h"
#include "fontdata/stream_helper.h"
#include "foundation/compression.h"
#include "io/opentype_importer.h"
#include "tables/table_head.h"

namespace vellumite {

namespace {

constexpr int64_t kWOFFHeaderSize = 44;
constexpr int64_t kWOFFDirectoryEntrySize = 20;
constexpr uint32_t kWOFFSignature = 0x774F4646; // 'wOFF'

// The table's bytes as one zlib stream (RFC 1950) at the strongest level.
std::vector<uint8_t> ZLibCompress(const uint8_t* aData, int64_t aSize)
{
    uLongf size = compressBound(static_cast<uLong>(aSize));
    std::vector<uint8_t> out(size);
    const int code = compress2(out.data(), &size, aData, static_cast<uLong>(aSize), Z_BEST_COMPRESSION);
    if (code != Z_OK) throw EZCompressionError(QStringLiteral("zlib compression failed (%1)").arg(code));
    out.resize(size);
    return out;
}

} // namespace

TWOFFExporter::TWOFFExporter()
    : fFontContainer(std::make_unique<TFontContainer>()),
      fImporter(std::make_unique<TOpenTypeImporter>(fFontContainer.get())),
      fFontLight(std::make_unique<TSimpleTrueTypeFont>()),
      fTableStream(std::make_unique<TMemoryStream>()),
      fTransformGlyf(std::make_unique<TMemoryStream>())
{
}

// The importer refers to the document: it goes first.
TWOFFExporter::~TWOFFExporter()
{
    fImporter.reset();
    fFontContainer.reset();
}

void TWOFFExporter::LoadTTFFromFile(const QString& aFileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(aFileName);
    stream.SetPosition(0);
    fImporter->ImportFromStream(stream, false);
    stream.SetPosition(0);
    fFontLight->LoadFromStream(stream);
}

void TWOFFExporter::PadStream(TStream& aStream, uint8_t aBoundary)
{
    // The position is the end of the stream wherever this is used.
    TStreamHelper(aStream).PadToBoundary(aBoundary);
}

void TWOFFExporter::CheckAborted() const
{
    if (fAborted) throw EWOFFExportAborted(QString());
}

TFixedRec TWOFFExporter::HeadFontRevision() const
{
    const TTableHead* head = fImporter->FontTableHead();
    if (!head) throw Exception(QStringLiteral("Input font does not contain a (valid) HEAD table"));
    return head->FontRevision();
}

void TWOFFExporter::SaveThroughMemory(const QString& aFileName, void (TWOFFExporter::*aSave)(TStream&))
{
    TMemoryStream stream;
    (this->*aSave)(stream);
    stream.SaveToFile(aFileName);
}

void TWOFFExporter::SaveWOFFToFileWoff(const QString& aFileName)
{
    SaveThroughMemory(aFileName, &TWOFFExporter::SaveWOFFToStreamWoff);
}

void TWOFFExporter::SaveWOFFToStreamWoff(TStream& aStream)
{
    fStreamStartPos = aStream.Position();
    fWOFFStream = &aStream;
    TTrueTypeTableInfoList& tables = fFontLight->Tables();
    const int32_t numTables = tables.Count();
    if (numTables > 0xFFFF) RaiseError(QStringLiteral("Too many tables for a WOFF font"));

    aStream.SetPosition(fStreamStartPos + kWOFFHeaderSize + kWOFFDirectoryEntrySize * numTables);

    // The directory keeps the source's directory order (each entry at its creation
    // number's place), the data the source's data order.
    fTableStream->Clear();
    fTableStream->SetSize(kWOFFDirectoryEntrySize * numTables);
    const int32_t firstId = tables.LastId() - numTables + 1;
    tables.SortByOffset();
    TStreamHelper out(aStream);
    TStreamHelper directory(*fTableStream);
    // The size of the font a reader rebuilds: offset table, directory and every table
    // padded to 4 bytes. It is the loaded file's size unless that file has bytes beyond
    // its tables or an unpadded last table, which readers would reject as a mismatch.
    int64_t sfntSize = 12 + 16 * int64_t(numTables);
    for (const auto& table : tables) {
        sfntSize += (table->Stream().Size() + 3) / 4 * 4;
        const TTrueTypeTableEntry& entry = table->Entry;
        const int64_t offset = aStream.Position() - fStreamStartPos;
        const uint8_t* data = table->Stream().Memory();
        const int64_t origLength = table->Stream().Size();
        int64_t compLength = origLength;
        if (origLength > 0) {
            const std::vector<uint8_t> packed = ZLibCompress(data, origLength);
            if (static_cast<int64_t>(packed.size()) < origLength) {
                compLength = static_cast<int64_t>(packed.size());
                aStream.WriteBuffer(packed.data(), compLength);
            } else {
                aStream.WriteBuffer(data, origLength);
            }
        }
        PadStream(aStream, 4);
        if (aStream.Position() - fStreamStartPos > int64_t(0xFFFFFFFF) || sfntSize > int64_t(0xFFFFFFFF))
            RaiseError(QStringLiteral("The font is too large for a WOFF file"));

        fTableStream->SetPosition(kWOFFDirectoryEntrySize * (table->Id() - firstId));
        directory.WriteTag(entry.Tag);
        directory.WriteUInt32BE(static_cast<uint32_t>(offset));
        directory.WriteUInt32BE(static_cast<uint32_t>(compLength));
        directory.WriteUInt32BE(static_cast<uint32_t>(origLength));
        directory.WriteUInt32BE(entry.CheckSum);
    }

    CheckAborted();
    const TFixedRec revision = HeadFontRevision();

    const int64_t end = aStream.Size();
    aStream.SetPosition(fStreamStartPos);
    out.WriteUInt32BE(kWOFFSignature);
    out.WriteUInt32BE(fImporter->Version().Raw());
    out.WriteUInt32BE(static_cast<uint32_t>(end - fStreamStartPos));
    out.WriteUInt16BE(static_cast<uint32_t>(numTables));
    out.WriteUInt16BE(0);
    out.WriteUInt32BE(static_cast<uint32_t>(sfntSize));
    out.WriteUInt16BE(static_cast<uint16_t>(revision.Major));
    out.WriteUInt16BE(revision.Minor);
    for (int i = 0; i < 5; ++i) out.WriteUInt32BE(0); // metadata and private block: none
    aStream.CopyFrom(*fTableStream, 0);
    aStream.SetPosition(end);
}

} // namespace vellumite
