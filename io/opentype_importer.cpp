#include "io/opentype_importer.h"

#include <algorithm>
#include <set>

#include "font/font_container.h"
#include "font/glyph_naming.h"
#include "fontdata/anchor_class_list.h"
#include "fontdata/byte_cursor.h"
#include "fontdata/table_name.h"
#include "fontdata/table_hinting.h"
#include "fontdata/table_unknown.h"
#include "fontdata/warning_collector.h"
#include "foundation/exception_handler.h"
#include "foundation/update_scope.h"
#include "io/kerning_converter.h"
#include "io/var_importer.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/feature_array.h"
#include "layout/feature_params.h"
#include "layout/feature_params_tables.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/gdef_reader.h"
#include "layoutio/layout_table_reader.h"
#include "lookups/lookup_classes.h"
#include "platform/numeric.h"
#include "tables/table_cff.h"
#include "tables/table_cmap.h"
#include "tables/table_colr.h"
#include "tables/table_cpal.h"
#include "tables/table_factory.h"
#include "tables/table_gasp.h"
#include "tables/table_head.h"
#include "tables/table_kern.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_post.h"
#include "tables/table_raw.h"
#include "tables/table_svg.h"

namespace vellumite {

namespace {

constexpr int64_t kOffsetTableSize = 12;
constexpr int64_t kDirectoryEntrySize = 16;
// Tables before this offset cannot follow even the smallest usual directory.
constexpr int64_t kLowestTableOffset = 96;

constexpr uint32_t kVersionOTTO = 0x4F54544F;          // "OTTO"
constexpr uint32_t kVersionOTTOReversed = 0x544F4F54;  // "TOOT"
constexpr uint32_t kVersionTrue = 0x74727565;          // "true"
constexpr uint32_t kVersionTyp1 = 0x74797031;          // "typ1"
constexpr uint32_t kSignatureWOFF = 0x774F4646;        // "wOFF"
constexpr uint32_t kSignatureWOFF2 = 0x774F4632;       // "wOF2"
constexpr uint32_t kSignatureCollection = 0x74746366;  // "ttcf"

// The tables the first pass loads, so that the others can be set up from them.
bool IsFirstPassTable(const TTag& aTag)
{
    return aTag == TTag("head") || aTag == TTag("hhea") || aTag == TTag("maxp") || aTag == TTag("vhea");
}

// Tables that are read for nothing and written by nobody: signatures, device metrics,
// tables of other tools. They leave no trace.
bool IsDroppedTable(const TTag& aTag)
{
    static const std::set<TTag> dropped = {
        "JSTF", "DSIG", "hdmx", "LTSH", "PCLT", "VDMX", "VORG", "cvar", "PfEd", "TeX ", "BDF ",
        "FFTM", "TSI0", "TSI1", "TSI2", "TSI3", "TSI4", "TSI5", "TSIB", "TSID", "TSIJ", "TSIP",
        "TSIS", "TSI\xA9", "Silf", "Sile", "Sill", "Silt", "Gloc", "Glat", "Feat",
    };
    return dropped.count(aTag) > 0;
}

// A GDEF table of the version the model reads with a glyph class definition.
bool HasGlyphClassDef(const QByteArray& aGDEF)
{
    auto word = [&](int aAt) {
        return static_cast<uint16_t>(static_cast<uint8_t>(aGDEF[aAt]) << 8 | static_cast<uint8_t>(aGDEF[aAt + 1]));
    };
    return aGDEF.size() >= 6 && word(0) == 1 && word(4) != 0;
}

// The variation tables a project file brings along itself.
const TTag kVariationTables[] = {"avar", "cvar", "fvar", "gvar", "HVAR", "MVAR", "STAT", "VVAR"};

} // namespace

TOpenTypeImporter::TOpenTypeImporter(TFontContainer* aFontContainer)
    : fFontContainer(aFontContainer), fFontTables(std::make_unique<TFontTables>())
{
}

TOpenTypeImporter::~TOpenTypeImporter() = default;

// --- table getters ----------------------------------------------------------------------

TTableCOLR* TOpenTypeImporter::FontTableCOLR() const { return fFontTables->TableOf<TTableCOLR>("COLR"); }
TTableCPAL* TOpenTypeImporter::FontTableCPAL() const { return fFontTables->TableOf<TTableCPAL>("CPAL"); }
TTableSVG* TOpenTypeImporter::FontTableSVG() const { return fFontTables->TableOf<TTableSVG>("SVG "); }
TTableName* TOpenTypeImporter::FontTableName() const { return fFontTables->TableOf<TTableName>("name"); }
TTableHead* TOpenTypeImporter::FontTableHead() const { return fFontTables->TableOf<TTableHead>("head"); }
TTableLoca* TOpenTypeImporter::FontTableLoca() const { return fFontTables->TableOf<TTableLoca>("loca"); }
TTableCmap* TOpenTypeImporter::FontTableCmap() const { return fFontTables->TableOf<TTableCmap>("cmap"); }
TTableMaxp* TOpenTypeImporter::FontTableMaxp() const { return fFontTables->TableOf<TTableMaxp>("maxp"); }
TTableHhea* TOpenTypeImporter::FontTableHhea() const { return fFontTables->TableOf<TTableHhea>("hhea"); }
TTableHmtx* TOpenTypeImporter::FontTableHmtx() const { return fFontTables->TableOf<TTableHmtx>("hmtx"); }
TTableVhea* TOpenTypeImporter::FontTableVhea() const { return fFontTables->TableOf<TTableVhea>("vhea"); }
TTableVmtx* TOpenTypeImporter::FontTableVmtx() const { return fFontTables->TableOf<TTableVmtx>("vmtx"); }
TTableOS_2* TOpenTypeImporter::FontTableOS_2() const { return fFontTables->TableOf<TTableOS_2>("OS/2"); }
TTablePost* TOpenTypeImporter::FontTablePost() const { return fFontTables->TableOf<TTablePost>("post"); }
TTableGlyf* TOpenTypeImporter::FontTableGlyf() const { return fFontTables->TableOf<TTableGlyf>("glyf"); }
TTableCFF* TOpenTypeImporter::FontTableCFF() const { return fFontTables->TableOf<TTableCFF>("CFF "); }
TTableGasp* TOpenTypeImporter::FontTableGasp() const { return fFontTables->TableOf<TTableGasp>("gasp"); }
TTableMeta* TOpenTypeImporter::FontTableMeta() const { return fFontTables->TableOf<TTableMeta>("meta"); }

TMemoryStream* TOpenTypeImporter::RawTableStream(const TTag& aTag) const
{
    auto* table = dynamic_cast<TStreamTable*>(fFontTables->TableByName(aTag));
    if (!table) return nullptr;
    table->MemoryStream().SetPosition(0);
    return &table->MemoryStream();
}

bool TOpenTypeImporter::HasPostscriptNames() const
{
    const TTablePost* post = FontTablePost();
    return post && post->NumberOfEntries() != 0;
}

void TOpenTypeImporter::DoProgress(int32_t aPercentage)
{
    if (fOnProgress) fOnProgress(this, fProgressActivity, aPercentage, false);
}

// --- validity test ----------------------------------------------------------------------

bool TOpenTypeImporter::IsValidTrueType(const QString& Filename)
{
    try {
        // Any read past the end of the file makes it no font (the cursors raise).
        TFileStream file(Filename, fmOpenRead);
        const int64_t size = file.Size();
        const QByteArray header = file.ReadBytes(kOffsetTableSize);
        TByteCursor in(header);
        in.Skip(4);
        const uint16_t count = in.U16();
        if (count == 0) return false;
        const QByteArray directory = file.ReadBytes(kDirectoryEntrySize * count);
        TByteCursor entries(directory);
        for (uint16_t k = 0; k < count; ++k) {
            const TTag tag = entries.Tag();
            entries.Skip(4);
            const uint32_t offset = entries.U32();
            const uint32_t length = entries.U32();
            if (static_cast<int64_t>(offset) + length > size) return false;
            if (tag == TTag("head")) {
                file.SetPosition(static_cast<int64_t>(offset) + 12);
                const QByteArray magic = file.ReadBytes(4);
                return TByteCursor(magic).U32() == TTableHead::kMagicNumber;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

// --- table directory --------------------------------------------------------------------

std::unique_ptr<TFontTable> TOpenTypeImporter::CreateTable(const TTag& aTag, int64_t aLength) const
{
    if (IsDroppedTable(aTag)) return nullptr;
    // The second CFF flavour is only looked at to explain why a font cannot be read.
    if (aTag == TTag("CFF2")) return std::make_unique<TStreamTable>(aTag);
    std::unique_ptr<TFontTable> table = CreateFontTable(aTag);
    if (dynamic_cast<TTableUnknown*>(table.get()) && !fOptionAllowUnknownTables) return nullptr;

    const TTableMaxp* maxp = FontTableMaxp();
    if (auto* cmap = dynamic_cast<TTableCmap*>(table.get())) {
        if (maxp) cmap->InitializeNumGlyphs(maxp->NumGlyphs());
    } else if (auto* hmtx = dynamic_cast<TTableHmtx*>(table.get())) {
        if (const TTableHhea* hhea = FontTableHhea()) hmtx->SetnumberOfHMetrics(hhea->NumberOfHMetrics);
        if (maxp) hmtx->InitializeNumGlyphs(maxp->NumGlyphs());
    } else if (auto* vmtx = dynamic_cast<TTableVmtx*>(table.get())) {
        if (const TTableVhea* vhea = FontTableVhea()) vmtx->SetNumOfLongVerMetrics(vhea->NumOfLongVerMetrics);
        if (maxp) vmtx->InitializeNumGlyphs(maxp->NumGlyphs());
    } else if (auto* loca = dynamic_cast<TTableLoca*>(table.get())) {
        if (const TTableHead* head = FontTableHead()) {
            loca->indexToLocFormat = head->IndexToLocFormat;
            // One offset more than glyphs; what the length cannot hold is not asked for.
            const int64_t entries = head->IndexToLocFormat == 0 ? aLength / 2 : aLength / 4;
            loca->NumGlyphs = static_cast<uint16_t>(std::clamp<int64_t>(entries - 1, 0, 0xFFFF));
        }
    } else if (auto* cff = dynamic_cast<TTableCFF*>(table.get())) {
        if (const TTableHead* head = FontTableHead()) cff->SetUnitsPerEm(head->UnitsPerEm());
    }
    return table;
}

void TOpenTypeImporter::LoadTable(TStream& aStream, const TTag& aTag, int64_t aOffset, int64_t aLength)
{
    std::unique_ptr<TFontTable> table = CreateTable(aTag, aLength);
    if (!table) return;
    if (fFontTables->TableByName(aTag)) {
        TWarningCollector::AddFmt(QStringLiteral("Duplicate font table: %s"), {aTag.ToQString()});
        return;
    }
    TFontTable* added = fFontTables->Add(std::move(table));
    // The table stays in the list even when its reader fails; the import fails with it.
    added->LoadFromStream(aStream, aOffset, aLength);
}

void TOpenTypeImporter::CheckSfntVersion(uint32_t aVersion)
{
    switch (aVersion) {
    case kVersionOTTO:
    case kVersionOTTOReversed:
    case kVersionTrue:
    case kVersionTyp1:
        return;
    case kSignatureWOFF:
        RaiseFontException(QStringLiteral("The file is a WOFF web font, which cannot be opened: only TrueType and "
                                          "OpenType font files can be read."));
    case kSignatureWOFF2:
        RaiseFontException(QStringLiteral("The file is a WOFF2 web font, which cannot be opened: only TrueType and "
                                          "OpenType font files can be read."));
    case kSignatureCollection:
        RaiseFontException(QStringLiteral("The file is a font collection, which cannot be opened: only single "
                                          "TrueType and OpenType font files can be read."));
    default:
        // A numbered version: 1.0 as a rule, later ones read as 1.0.
        if (aVersion >= 0x00010000 && aVersion < 0x01000000) return;
        RaiseFontException(QStringLiteral("The file is not a TrueType or OpenType font."));
    }
}

void TOpenTypeImporter::ReadTables(TStream& aStream)
{
    const int64_t directoryStart = aStream.Position();
    const int64_t size = aStream.Size();
    // A directory cut short reads as zeros (CheckSfntVersion refuses a missing version);
    // an entry that is not whole is refused below as one that points nowhere.
    const QByteArray header = aStream.ReadBytes(kOffsetTableSize);
    TByteCursor in = TByteCursor::Zeroing(header);
    const uint32_t version = in.U32();
    CheckSfntVersion(version);
    fVersion = TFixedRec::FromRaw(version);
    const uint16_t count = in.U16();
    aStream.SetPosition(directoryStart + kOffsetTableSize);
    const QByteArray directory = aStream.ReadBytes(kDirectoryEntrySize * count);
    // A table may not start inside the offset table and directory. Fonts with few tables
    // put their first table below the usual lowest offset.
    const int64_t lowest = std::min(kLowestTableOffset, directoryStart + kOffsetTableSize + kDirectoryEntrySize * count);

    int32_t handedOn = 0;
    int64_t kept = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int32_t k = 0; k < count; ++k) {
            TByteCursor entry = TByteCursor::Zeroing(directory).From(kDirectoryEntrySize * k);
            const TTag tag = entry.Tag();
            entry.Skip(4);
            const int64_t offset = entry.U32();
            int64_t length = entry.U32();
            if (entry.Overran() || offset < lowest || offset > size) {
                TWarningCollector::AddFmt(QStringLiteral("Invalid table offset: %d"), {offset});
                continue;
            }
            length = std::min(length, size - offset);
            if (IsFirstPassTable(tag) != (pass == 1)) continue;
            // Tables that do not overlap add up to no more than the file: entries that
            // point at the same bytes again and again are not copied past that.
            if (length > size - kept) {
                TWarningCollector::AddFmt(QStringLiteral("Table %s repeats the bytes of other tables and is skipped."),
                                          {tag.ToQString()});
                continue;
            }
            kept += length;
            LoadTable(aStream, tag, offset, length);
            ++handedOn;
            DoProgress(static_cast<int32_t>(Round(static_cast<double>(handedOn) / count * 20)));
        }
    }
    fFontTables->RemoveEmptyTables();
}

// --- import -----------------------------------------------------------------------------

void TOpenTypeImporter::ImportFromFile(const QString& aFilename)
{
    TExceptionHandler::StoreInfo(QStringLiteral("FileOpen.Font"), aFilename);
    TMemoryStream stream;
    stream.LoadFromFile(aFilename);
    ImportFromStream(stream, false);
}

void TOpenTypeImporter::ImportFromStream(TStream& aStream, bool aFromProject)
{
    if (aStream.Position() == aStream.Size()) RaiseFontException(QStringLiteral("Stream is empty!"));
    fProgressActivity = QStringLiteral("Loading Font...");
    DoProgress(1);
    const TUpdateScope update(*fFontContainer, true);
    ImportSteps(aStream, aFromProject);
}

void TOpenTypeImporter::ImportSteps(TStream& aStream, bool aFromProject)
{
    TFontContainer& fc = *fFontContainer;
    bool regenerateNames = fFixGlyphNames == fgnAlways;
    TWarningCollector::Clear();
    fc.ClearAll();
    fFontTables->Clear();
    fFontWasCFF = false;
    fLegacyKern = false;
    fLastResort = false;

    ReadTables(aStream);
    if (!FontTableHead()) RaiseFontException(QStringLiteral("The font is not valid, as the head table is missing."));
    if (!FontTableMaxp()) RaiseFontException(QStringLiteral("The font is not valid, as the maxp table is missing."));

    fc.SetGlyphCount(FontTableMaxp()->NumGlyphs());
    ImportCharacterMap();
    ImportGlobalValues();
    if (aFromProject)
        for (const TTag& tag : kVariationTables) fFontTables->DeleteTableByName(tag);
    MoveRawTables();
    ImportGaspRanges();

    TVarImporter varImporter(&fc);
    if (TMemoryStream* fvar = RawTableStream("fvar")) varImporter.LoadFromStreamFvar(*fvar);
    fc.ForceDefaultInstance();
    ImportVarInstances();
    ImportOutlines();
    ImportVariationMetrics();
    if (!fAllowNonZeroOffset) ImportGlyphMetrics(false);
    ImportVariations(varImporter);
    ImportItalicAngles();
    ImportColor();

    fc.UpdateIndexes();
    ImportOpenTypeFeatures();
    if (!aFromProject) ImportFeatureParamNames();

    if (fFixGlyphNames == fgnAuto && !aFromProject && !fFontWasCFF && !HasPostscriptNames()) regenerateNames = true;
    if (regenerateNames) fc.GlyphNames().AutoNameGlyphs();
    for (TGlyphContainer* glyph : fc) glyph->SetUseMetricsExpressions();

    if (!aFromProject) {
        ImportNames();
        ImportKernTable();
        AttachKernFeature();
    }
    fLegacyKern = fFontTables->TableByName("kern") != nullptr;
    if (fAllowNonZeroOffset) ImportGlyphMetrics(true);

    fc.ProcessFontMasters();
}

void TOpenTypeImporter::ImportGlobalValues()
{
    TGlobalMetrics& gm = fFontContainer->GlobalMetrics();
    FontTableHead()->GlobalMetricsImport(gm);
    if (const TTableOS_2* os2 = FontTableOS_2()) os2->GlobalMetricsImport(gm);
    FontTableMaxp()->GlobalMetricsImport(gm);
    if (const TTableMeta* meta = FontTableMeta()) meta->GlobalMetricsImport(gm);
    if (fLastResort) gm.SetLastResort(true);
}

void TOpenTypeImporter::MoveRawTables()
{
    // From the end of the list, so each document list receives its tables in
    // descending tag order.
    for (int32_t i = fFontTables->Count() - 1; i >= 0; --i) {
        if (!dynamic_cast<TTableUnknown*>(fFontTables->Items(i))) continue;
        std::unique_ptr<TFontTable> table = fFontTables->Extract(i);
        fFontContainer->UnknownTables().Add(std::unique_ptr<TTableUnknown>(static_cast<TTableUnknown*>(table.release())));
    }
    for (int32_t i = fFontTables->Count() - 1; i >= 0; --i) {
        if (!dynamic_cast<TTableHinting*>(fFontTables->Items(i))) continue;
        std::unique_ptr<TFontTable> table = fFontTables->Extract(i);
        fFontContainer->HintingTables().Add(std::unique_ptr<TTableHinting>(static_cast<TTableHinting*>(table.release())));
    }
}

void TOpenTypeImporter::ImportGaspRanges()
{
    const TTableGasp* gasp = FontTableGasp();
    if (!gasp) return;
    for (int i = 0; i < gasp->Count(); ++i)
        fFontContainer->GaspRanges().AddGaspRange(gasp->Get(i)->RangeMaxPPEM, gasp->Get(i)->RangeGaspBehavior);
}

void TOpenTypeImporter::ImportOpenTypeFeatures()
{
    TOpenTypeFeatureSet& model = FeatureSetOf(*fFontContainer);
    model.Clear(true);
    model.SetIsReadOnly(fIsReadOnly);
    auto bytesOf = [&](const char* aTag) {
        const auto* table = dynamic_cast<const TTableOTBase*>(fFontTables->TableByName(TTag(aTag)));
        return table && !table->IsEmpty() ? table->Data().Bytes() : QByteArray();
    };
    const QByteArray gdef = bytesOf("GDEF"), gsub = bytesOf("GSUB"), gpos = bytesOf("GPOS");
    if (gdef.isEmpty() && gsub.isEmpty() && gpos.isEmpty()) return;
    RegisterLookupClasses();

    // GDEF first: the lookups refer to its classes and sets by number.
    std::vector<TGlyphOpenTypeType> types;
    for (const TGlyphContainer* glyph : *fFontContainer) types.push_back(glyph->OTType());
    int32_t lost = 0;
    try {
        if (!gdef.isEmpty()) {
            TGDEFOpenTypeFeatureSetReader reader(&model);
            reader.Load(gdef);
            lost += reader.LostCount();
            // A variation subtable it could not read stays empty in the store.
            lost += static_cast<int32_t>(fFontContainer->ItemVariationStore().Warnings().size());
            if (HasGlyphClassDef(gdef)) {
                // Shapers take a font's glyph class definition as the whole truth: a glyph
                // it leaves out is unclassified, whatever its character. Left automatic, it
                // would be classified anew on export (a combining mark the font classes as
                // a base, or a glyph with an ogonek, would become a mark), and a font saved
                // twice would shape differently.
                for (TGlyphContainer* glyph : *fFontContainer)
                    if (glyph->OTType() == gotAuto) glyph->SetOTType(gotUnassigned);
            }
        }
        if (!gsub.isEmpty()) {
            TGSUBOpenTypeFeatureSetReader reader(&model);
            reader.Load(gsub);
            lost += reader.LostCount();
        }
        if (!gpos.isEmpty()) {
            TGPOSOpenTypeFeatureSetReader reader(&model);
            reader.Load(gpos);
            lost += reader.LostCount();
        }
    } catch (const std::exception&) {
        ++lost;  // damaged: the font's own bytes are kept as they are
    }
    if (lost > 0) {
        // Something the model cannot hold (a lookup kind it does not know, a subtable it
        // could not read, attachment points, a table version it does not read, damaged
        // bytes): the document keeps the three tables as they came instead, and the
        // glyphs their types from before.
        model.Clear(true);
        model.FeatureParams().Assign(TFeatureParams());  // read again from the bytes, as new
        model.SetIsReadOnly(fIsReadOnly);
        for (size_t i = 0; i < types.size(); ++i) fFontContainer->Items(static_cast<int32_t>(i))->SetOTType(types[i]);
        TItemVariationStore& store = fFontContainer->ItemVariationStore();
        store.ItemVariationDataSubtables().Clear();
        store.VariationRegionList().Clear();
        CarryLayoutTables();
        return;
    }
    if (fIsReadOnly) return;
    model.PrepareAfterLoad();
    model.AnchorClasses().RebuildIds();
    {
        const TUpdateScope update(model);
        model.CreatePrettyNamesEx(true, true);
    }
    model.MarkGlyphFlags(true);
    for (TGlyphContainer* glyph : *fFontContainer)
        if (glyph->OTType() == gotLigature) glyph->SetLigaCompCount(glyph->LigaCompCountCalc());
}

void TOpenTypeImporter::ImportFeatureParamNames()
{
    const TTableName* name = fFontTables->TableOf<TTableName>(TTag("name"));
    if (!name) return;
    const TNamePlatformList* windows = name->NameList->GetNamePlatformList(3, fFontContainer->IsSymbol() ? 0 : 1);
    if (!windows) return;
    TFeatureParams& params = FeatureSetOf(*fFontContainer).FeatureParams();
    for (const TTag tag : {TTag("GSUB"), TTag("GPOS")}) {
        const TTableUnknown* raw = fFontContainer->UnknownTables().TableByTag(tag);
        if (!raw) continue;
        TMemoryStream& bytes = raw->Stream();
        ReadFeatureParams(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.Memory()),
                                                  static_cast<qsizetype>(bytes.Size())),
                          params);
    }
    for (const auto& language : windows->NameLanguageList)
        for (const auto& field : language->NameLanguageList)
            params.ProcessNaming(language->LanguageID, field->NameID, field->NameString);
}

void TOpenTypeImporter::ImportKernTable()
{
    const auto* kern = dynamic_cast<const TTableKern*>(fFontTables->TableByName(TTag("kern")));
    if (!kern) return;
    fLegacyKern = true;
    if (fFontContainer->UnknownTables().TableByTag(TTag("GPOS")) ||
        fFontContainer->UnknownTables().TableByTag(TTag("GSUB")) ||
        fFontContainer->UnknownTables().TableByTag(TTag("GDEF"))) {
        // The layout travels as the font's own bytes, which a GPOS written from the model
        // would stand beside: the kern table travels beside them as a table too.
        auto raw = std::make_unique<TTableUnknown>(TTag("kern"));
        raw->Assign(*kern);
        fFontContainer->UnknownTables().Add(std::move(raw));
        return;
    }
    TKerningConverter().KernToGPOS(FeatureSetOf(*fFontContainer), *kern);
}

void TOpenTypeImporter::AttachKernFeature()
{
    TOpenTypeFeatureSet& model = FeatureSetOf(*fFontContainer);
    TAbstractFeatureSetLookup* fromKern = model.Lookups().FindByName(QStringLiteral("KerningFromKernTable"));
    if (!fromKern) return;
    // Pair lookups some language system already reaches through 'kern'.
    TOpenTypeFeatureArray reached(&model);
    reached.RemoveGSUB();
    reached.RemoveAllFeaturesExcept(TTag("kern"));
    reached.RemoveAllGPOSLookupsExcept(TLookupKind(2));
    if (!reached.Entries().empty()) {
        // The font's own GPOS kerning wins over its kern table.
        model.DeleteLookup(fromKern);
        return;
    }
    TOpenTypeFeatureLanguage* language = model.Scripts().ForceByEnum(TTag("latn"))->ForceLanguage(DEFAULT_LANGUAGE_TAG);
    TOpenTypeFeature* feature = model.AddFeature(TTag("kern"));
    feature->SetName(QStringLiteral("KerningFromKernTable"));
    language->Features().AddReference(feature);
    feature->Lookups().AddReference(fromKern);
}

void TOpenTypeImporter::CarryLayoutTables()
{
    // The document carries the bytes of the layout tables the model could not read whole.
    for (const TTag tag : {TTag("GDEF"), TTag("GPOS"), TTag("GSUB")}) {
        const TFontTable* table = fFontTables->TableByName(tag);
        if (!table) continue;
        auto raw = std::make_unique<TTableUnknown>(tag);
        raw->Assign(*table);
        fFontContainer->UnknownTables().Add(std::move(raw));
    }
}

} // namespace vellumite
