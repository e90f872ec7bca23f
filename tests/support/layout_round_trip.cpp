// layout_round_trip IN OUT: reads the font IN, builds the layout model from its GDEF, GSUB
// and GPOS tables, writes those tables again from the model and saves the font as OUT with
// every other table as it was. As an import does, a font whose tables hold something the
// model cannot (a glyph id the font lacks, a subtable it could not read, attachment points)
// keeps the three tables as they came, and a note on standard error says so. Exit code 0 on success; 1 with a message on standard error
// when the font cannot be read or written; 2 for a wrong command line. The tests and the
// benchmark run it; its command line stays as it is.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "font/font_container.h"
#include "fontdata/byte_cursor.h"
#include "io/simple_sfnt_container.h"
#include "io/var_importer.h"
#include "layout/feature_set.h"
#include "layout/scripts.h"
#include "layoutio/gdef_reader.h"
#include "layoutio/gdef_writer.h"
#include "layoutio/layout_splitter.h"
#include "layoutio/layout_table_reader.h"
#include "layoutio/layout_table_writer.h"
#include "lookups/lookup_classes.h"
#include "platform/exception.h"
#include "platform/streams.h"

using namespace vellumite;

namespace {

uint32_t Checksum(const TMemoryStream& aBytes)
{
    uint32_t sum = 0;
    const uint8_t* p = aBytes.Memory();
    const int64_t size = const_cast<TMemoryStream&>(aBytes).Size();
    for (int64_t i = 0; i < size; i += 4) {
        uint32_t word = 0;
        for (int64_t k = 0; k < 4; ++k) word = word << 8 | (i + k < size ? p[i + k] : 0);
        sum += word;
    }
    return sum;
}

// The bytes of the first table tagged aTag in the font file aFile, read in place (they
// stay the file's); empty when the font has none. Only the directory is read here: the
// whole font is loaded, and checked, when it is written.
QByteArray TableBytes(const QByteArray& aFile, const char* aTag)
{
    static const TNamedShortReadReport kDirectory("The font's table directory");
    TByteCursor c(aFile, kDirectory);
    c.Skip(4);
    const uint16_t count = c.U16();
    c.Skip(6);
    c.CheckRange(count, 16);
    for (uint16_t i = 0; i < count; ++i) {
        const TTag tag = c.Tag();
        c.Skip(4);
        const uint32_t offset = c.U32();
        const uint32_t length = c.U32();
        if (tag != TTag(aTag)) continue;
        c.CheckRangeAt(offset, length);
        return QByteArray::fromRawData(aFile.constData() + offset, length);
    }
    return {};
}

void RoundTrip(const QString& aIn, const QString& aOut)
{
    // Every lookup kind is modelled; none is carried along as an unknown lookup.
    RegisterLookupClasses();
    // The file is mapped, not read: the model is built from the layout tables where they
    // lie, and the other tables are copied once, when the font is written, into memory the
    // writing of the layout tables has given back.
    QFile file(aIn);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(aIn, file.errorString()));
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped)
        throw Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(aIn, file.errorString()));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);

    const QByteArray maxp = TableBytes(bytes, "maxp");
    if (maxp.size() < 6) throw Exception(QStringLiteral("The font has no maxp table"));
    auto fontOwner = std::make_unique<TFontContainer>();
    TFontContainer& font = *fontOwner;
    font.SetGlyphCount(uint8_t(maxp[4]) << 8 | uint8_t(maxp[5]));
    // The axes, so that the variation store of GDEF keeps its regions.
    if (const QByteArray fvar = TableBytes(bytes, "fvar"); !fvar.isEmpty()) {
        TPointerStream stream(fvar.constData(), fvar.size());
        TVarImporter(&font).LoadFromStreamFvar(stream);
    }
    TOpenTypeFeatureSet& model = FeatureSetOf(font);

    const QByteArray gdef = TableBytes(bytes, "GDEF");
    int32_t lost = 0;
    if (!gdef.isEmpty()) {
        TGDEFOpenTypeFeatureSetReader reader(&model);
        reader.Load(gdef);
        lost += reader.LostCount();
    }
    // As an import does: a glyph the font's glyph class definition leaves out is unclassified.
    if (model.KeepsAllGlyphClasses())
        for (TGlyphContainer* glyph : font)
            if (glyph->OTType() == gotAuto) glyph->SetOTType(gotUnassigned);
    const QByteArray gsub = TableBytes(bytes, "GSUB");
    if (!gsub.isEmpty()) {
        TGSUBOpenTypeFeatureSetReader reader(&model);
        reader.Load(gsub);
        lost += reader.LostCount();
    }
    const QByteArray gpos = TableBytes(bytes, "GPOS");
    if (!gpos.isEmpty()) {
        TGPOSOpenTypeFeatureSetReader reader(&model);
        reader.Load(gpos);
        lost += reader.LostCount();
    }
    if (lost > 0) {
        std::fprintf(stderr, "layout_round_trip: the layout tables hold what the model cannot (%d lost); kept as they came\n", lost);
        QFile out(aOut);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            throw Exception(QStringLiteral("Cannot write file \"%1\"").arg(aOut));
        return;
    }

    // As an export does: reverse chaining lookups take in their substitutions, duplicate
    // features are merged and what nothing uses is dropped.
    model.PrepareBeforeSplit();
    auto splitterOwner = std::make_unique<TOpenTypeFeatureSplitter>(&model);
    TOpenTypeFeatureSplitter& splitter = *splitterOwner;
    splitter.Split();
    TMemoryStream gsubOut, gposOut, gdefOut;
    const bool hasGSUB = !splitter.GSUBSet().Scripts().IsEmpty();
    const bool hasGPOS = !splitter.GPOSSet().Scripts().IsEmpty();
    if (hasGSUB) TOpenTypeFeatureSetWriter(&splitter.GSUBSet()).SaveToStream(gsubOut);
    if (hasGPOS) TOpenTypeFeatureSetWriter(&splitter.GPOSSet()).SaveToStream(gposOut);
    const bool hasGDEF = hasGSUB || hasGPOS || !gdef.isEmpty();
    if (hasGDEF) TGDEFOpenTypeFeatureSetWriter(&model).SaveToStream(gdefOut);
    auto sfntOwner = std::make_unique<TSimpleTrueTypeFont>();
    TSimpleTrueTypeFont& sfnt = *sfntOwner;
    TPointerStream fontBytes(bytes.constData(), bytes.size());
    sfnt.LoadFromStream(fontBytes);
    TTrueTypeTableInfoList& tables = sfnt.Tables();
    // The tables written from the model take the place of the font's (or are added).
    auto put = [&](const char* aTag, const TMemoryStream* aBytes) {
        TTrueTypeTableInfo* table = tables.GetTableByTag(TTag(aTag));
        if (!aBytes) {
            for (int32_t i = 0; table && i < tables.Count(); ++i)
                if (tables[i] == table) tables.Delete(i);
            return;
        }
        if (!table) {
            table = TTrueTypeTableInfo::Create(tables);
            table->Entry.Tag = TTag(aTag);
        }
        table->Stream().Clear();
        table->Stream().WriteBuffer(const_cast<TMemoryStream*>(aBytes)->Memory(), const_cast<TMemoryStream*>(aBytes)->Size());
        table->Entry.Length = static_cast<uint32_t>(table->Stream().Size());
        table->Entry.CheckSum = Checksum(table->Stream());
    };
    put("GSUB", hasGSUB ? &gsubOut : nullptr);
    put("GPOS", hasGPOS ? &gposOut : nullptr);
    put("GDEF", hasGDEF ? &gdefOut : nullptr);
    tables.SortByWOFF2Order();
    sfnt.SetHeaderFields(sfnt.Header().SFNTVersion, static_cast<uint16_t>(tables.Count()));
    // Written straight into the file: a buffer of the whole font would be the one block of
    // memory touched for the first time at the end. A write the disk refused shows at the
    // latest when the file is closed, as a file shorter than the font.
    int64_t written = 0;
    {
        TFileStream out(aOut, fmCreate);
        sfnt.SaveToStream(out);
        written = out.Position();
    }
    if (QFileInfo(aOut).size() != written)
        throw Exception(QStringLiteral("Cannot write file \"%1\"").arg(aOut));
    // Written: the process ends now (main), and the operating system takes back the
    // model at once, where freeing its tens of thousands of objects one by one would add
    // work that serves nothing.
    splitterOwner.release();
    fontOwner.release();
    sfntOwner.release();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: layout_round_trip IN OUT\n");
        return 2;
    }
    try {
        RoundTrip(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "layout_round_trip: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "layout_round_trip: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    std::_Exit(0);
}
