// layout_round_trip IN OUT: reads the font IN, builds the layout model from its GDEF, GSUB
// and GPOS tables, writes those tables again from the model and saves the font as OUT with
// every other table as it was. Exit code 0 on success; 1 with a message on standard error
// when the font cannot be read or written; 2 for a wrong command line. The tests and the
// benchmark run it; its command line stays as it is.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "font/font_container.h"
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

void RoundTrip(const QString& aIn, const QString& aOut)
{
    // Every lookup kind is modelled; none is carried along as an unknown lookup.
    RegisterLookupClasses();
    auto sfntOwner = std::make_unique<TSimpleTrueTypeFont>();
    TSimpleTrueTypeFont& sfnt = *sfntOwner;
    sfnt.LoadFromFile(aIn);
    TTrueTypeTableInfoList& tables = sfnt.Tables();
    TTrueTypeTableInfo* maxp = tables.GetTableByTag(TTag("maxp"));
    if (!maxp || maxp->Stream().Size() < 6) throw Exception(QStringLiteral("The font has no maxp table"));
    const uint8_t* m = maxp->Stream().Memory();
    auto fontOwner = std::make_unique<TFontContainer>();
    TFontContainer& font = *fontOwner;
    font.SetGlyphCount(m[4] << 8 | m[5]);
    // The axes, so that the variation store of GDEF keeps its regions.
    if (TTrueTypeTableInfo* fvar = tables.GetTableByTag(TTag("fvar"))) {
        fvar->Stream().SetPosition(0);
        TVarImporter(&font).LoadFromStreamFvar(fvar->Stream());
    }
    TOpenTypeFeatureSet& model = FeatureSetOf(font);

    auto bytesOf = [&](const char* aTag) -> QByteArray {
        TTrueTypeTableInfo* table = tables.GetTableByTag(TTag(aTag));
        return table ? table->Stream().Bytes() : QByteArray();
    };
    const QByteArray gdef = bytesOf("GDEF");
    if (!gdef.isEmpty()) TGDEFOpenTypeFeatureSetReader(&model).Load(gdef);
    const QByteArray gsub = bytesOf("GSUB");
    if (!gsub.isEmpty()) TGSUBOpenTypeFeatureSetReader(&model).Load(gsub);
    const QByteArray gpos = bytesOf("GPOS");
    if (!gpos.isEmpty()) TGPOSOpenTypeFeatureSetReader(&model).Load(gpos);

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
    put("GSUB", hasGSUB ? &gsubOut : nullptr);
    put("GPOS", hasGPOS ? &gposOut : nullptr);
    put("GDEF", hasGDEF ? &gdefOut : nullptr);
    tables.SortByWOFF2Order();
    sfnt.SetHeaderFields(sfnt.Header().SFNTVersion, static_cast<uint16_t>(tables.Count()));
    sfnt.SaveToFile(aOut);
    // Written: the process ends now (main), and the operating system takes back the
    // model at once; freeing its tens of thousands of objects one by one would cost about
    // a tenth of the run.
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
