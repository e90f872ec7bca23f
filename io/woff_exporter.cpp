#include "io/woff_exporter.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fontdata/stream_helper.h"
#include "foundation/compression.h"
#include "io/woff_records.h"
#include "platform/files.h"
#include "tables/table_head.h"
#include "tables/table_loca.h"

namespace vellumite {

namespace {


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
    : fFontLight(std::make_unique<TSimpleTrueTypeFont>()),
      fTableStream(std::make_unique<TMemoryStream>()),
      fTransformGlyf(std::make_unique<TMemoryStream>())
{
}

TWOFFExporter::~TWOFFExporter() = default;

void TWOFFExporter::LoadFromBytes(const QByteArray& aFont)
{
    TTableWindow stream(aFont);
    fFontLight->LoadFromStream(stream);
    fFlavor = fFontLight->Header().SFNTVersion;
    ReadTables();
}

namespace {

// The table of aTag read from its raw bytes by aTable; false when the font has none or
// it does not read.
bool ReadRawTable(const TSimpleTrueTypeFont& aFont, const TTag& aTag, TFontTable& aTable)
{
    TTrueTypeTableInfo* raw = aFont.Tables().GetTableByTag(aTag);
    if (!raw) return false;
    try {
        aTable.LoadFromStream(raw->Stream());
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

void TWOFFExporter::ReadTables()
{
    fHead = std::make_unique<TTableHead>();
    if (!ReadRawTable(*fFontLight, TTag("head"), *fHead)) fHead.reset();
    fMaxp = std::make_unique<TTableMaxp>();
    if (!ReadRawTable(*fFontLight, TTag("maxp"), *fMaxp)) fMaxp.reset();
    // loca as the importer reads it: head's offset format, one offset more than the
    // glyphs its length holds.
    fValidLoca = false;
    if (TTrueTypeTableInfo* raw = fFontLight->Tables().GetTableByTag(TTag("loca"))) {
        TTableLoca loca;
        if (fHead) {
            loca.indexToLocFormat = fHead->IndexToLocFormat;
            const int64_t entries = raw->Stream().Size() / (fHead->IndexToLocFormat == 0 ? 2 : 4);
            loca.NumGlyphs = static_cast<uint16_t>(std::clamp<int64_t>(entries - 1, 0, 0xFFFF));
        }
        fValidLoca = ReadRawTable(*fFontLight, TTag("loca"), loca);
    }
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
    if (!fHead) throw Exception(QStringLiteral("Input font does not contain a (valid) HEAD table"));
    return fHead->FontRevision();
}

void TWOFFExporter::WriteHeader(TStream& aStream, const TWOFFHeader& aHeader) const
{
    aStream.SetPosition(fStreamStartPos);
    TStreamByteWriter out(aStream);
    WriteRecord(aHeader, out);
}

void TWOFFExporter::SaveThroughMemory(const QString& aFileName, const QString& aShownAs,
                                      void (TWOFFExporter::*aSave)(TStream&))
{
    TMemoryStream stream;
    (this->*aSave)(stream);
    // A file already there is replaced in one step, by a rename, once its successor is
    // written whole beside it; a new file that could not be written whole is removed.
    QString sibling;
    if (QFileInfo::exists(aFileName)) {
        QTemporaryFile reserved(aFileName + QStringLiteral(".XXXXXX"));
        if (reserved.open()) {
            reserved.setAutoRemove(false);
            sibling = reserved.fileName();
        }
    }
    const QString written = sibling.isEmpty() ? aFileName : sibling;
    try {
        const QString shown = aShownAs.isEmpty() ? aFileName : aShownAs;
        stream.SaveToFile(written, shown);
        if (!sibling.isEmpty()) {
            if (std::rename(QFile::encodeName(sibling).constData(), QFile::encodeName(aFileName).constData()) != 0)
                throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2")
                                      .arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
            GiveDefaultFilePermissions(aFileName);
        }
    } catch (...) {
        QFile::remove(written);
        throw;
    }
}

void TWOFFExporter::SaveWOFFToFileWoff(const QString& aFileName, const QString& aShownAs)
{
    SaveThroughMemory(aFileName, aShownAs, &TWOFFExporter::SaveWOFFToStreamWoff);
}

void TWOFFExporter::SaveWOFFToStreamWoff(TStream& aStream)
{
    fStreamStartPos = aStream.Position();
    fWOFFStream = &aStream;
    TTrueTypeTableInfoList& tables = fFontLight->Tables();
    const int32_t numTables = tables.Count();
    if (numTables > 0xFFFF) RaiseError(QStringLiteral("Too many tables for a WOFF font"));

    const int64_t entrySize = RecordSize<TWOFFTableEntry>();
    aStream.SetPosition(fStreamStartPos + RecordSize<TWOFFHeader>() + entrySize * numTables);

    // The directory keeps the source's directory order (each entry at its creation
    // number's place), the data the source's data order.
    fTableStream->Clear();
    fTableStream->SetSize(entrySize * numTables);
    const int32_t firstId = tables.LastId() - numTables + 1;
    tables.SortByOffset();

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

        fTableStream->SetPosition(entrySize * (table->Id() - firstId));
        TStreamByteWriter directory(*fTableStream);
        WriteRecord(TWOFFTableEntry{entry.Tag, offset, compLength, origLength, entry.CheckSum}, directory);
    }

    CheckAborted();
    const TFixedRec revision = HeadFontRevision();

    const int64_t end = aStream.Size();
    TWOFFHeader header;
    header.flavor = fFlavor.Raw();
    header.length = end - fStreamStartPos;
    header.numTables = numTables;
    header.totalSfntSize = sfntSize;
    // The version is the fontRevision's two halves.
    header.majorVersion = static_cast<uint16_t>(revision.Major);
    header.minorVersion = revision.Minor;
    WriteHeader(aStream, header);
    aStream.CopyFrom(*fTableStream, 0);
    aStream.SetPosition(end);
}

} // namespace vellumite
