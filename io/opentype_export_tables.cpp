// The tables of an export, built from the prepared working document.
#include <QSet>

#include <set>

#include "font/color_glyphs.h"
#include "font/font_figures.h"
#include "font/glyph_naming.h"
#include "font/metrics_commands.h"
#include "fontdata/table_hinting.h"
#include "fontdata/table_name.h"
#include "fontdata/table_unknown.h"
#include "fontdata/warning_collector.h"
#include "glyph/layer_stack.h"
#include "io/opentype_exporter.h"
#include "io/var_exporter.h"
#include "layout/feature_params_tables.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/scripts.h"
#include "layoutio/gdef_writer.h"
#include "layoutio/layout_splitter.h"
#include "layoutio/layout_table_writer.h"
#include "platform/numeric.h"
#include "tables/cff_document_conversion.h"
#include "tables/table_cff.h"
#include "tables/table_cmap.h"
#include "tables/table_colr.h"
#include "tables/table_cpal.h"
#include "tables/table_gasp.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_post.h"
#include "tables/table_raw.h"
#include "tables/table_svg.h"

namespace vellumite {

namespace {

// Short loca offsets are stored halved in 16 bits, so the largest one is 65535 * 2 = 131070. An
// even total below 0x20000 (131072) is at most that.
constexpr int64_t kShortLocaLimit = 0x20000;

// Looks at the default name alone: a list whose default is only spaces counts as blank, whatever
// its other entries hold.
bool IsBlank(const TSingleNameList& aNames) { return aNames.DefaultName().trimmed().isEmpty(); }

} // namespace

// fFontTables takes ownership. The returned pointer is only borrowed and goes stale once the table
// is deleted from the list or the list is cleared. It is fetched before the move because aTable is
// empty afterwards.
template <class T>
T* TOpenTypeExporter::AddTable(std::unique_ptr<T> aTable)
{
    T* table = aTable.get();
    fFontTables->Add(std::move(aTable));
    return table;
}

// aEnds holds the running end of each glyph's record in aRecords, so a record's length is its end
// minus the one before. A first pass sums the lengths rounded up to even, a second copies the
// records and notes the offsets. Ends 11, 11, 20 mean lengths 11, 0, 9: the padded total is 22 and
// the offsets are 0, 12, 12, 22.
void WriteGlyphRecords(const TMemoryStream& aRecords, const std::vector<int64_t>& aEnds, TTableGlyf& aGlyf,
                       TTableLoca& aLoca)
{
    int64_t padded = 0;
    int64_t start = 0;
    for (const int64_t end : aEnds) {
        padded += (end - start) + ((end - start) & 1);
        start = end;
    }
    // Halved offsets can only point to even positions, so records are padded when the short form
    // is within reach. Beyond the limit the long form is needed anyway, and odd lengths are kept
    // as they are.
    const bool pad = padded < kShortLocaLimit;
    TMemoryStream& glyf = aGlyf.MemoryStream();
    glyf.Clear();
    // The table's size is known: its buffer is made that large at once rather than
    // grown record by record.
    glyf.SetSize(pad ? padded : start);
    // The size goes back to 0 because the offsets below are read from it.
    glyf.SetSize(0);
    const uint8_t zero = 0;
    start = 0;
    for (const int64_t end : aEnds) {
        aLoca.AddOffset(static_cast<uint32_t>(glyf.Size()));
        const int64_t length = end - start;
        // An empty record writes nothing, so its offset equals the next one. That is how loca
        // marks a glyph without an outline.
        if (length > 0) glyf.WriteBuffer(aRecords.Memory() + start, length);
        if (pad && (length & 1)) glyf.WriteBuffer(&zero, 1);
        start = end;
    }
    // One offset more than there are glyphs: the length of the last glyph is this offset minus its
    // own.
    aLoca.AddOffset(static_cast<uint32_t>(glyf.Size()));
    // A font whose glyphs are all empty still gets a table of one byte. It is written after the
    // offsets, which therefore all stay 0.
    if (glyf.Size() == 0) glyf.WriteBuffer(&zero, 1);
}

// --- the whole font ---

void TOpenTypeExporter::SaveToStream(TStream& aStream)
{
    // Resets what an earlier save left behind, so that the same exporter can run again. The steps
    // below share fFontTables: the two stages fill it, the colour rule and the raw tables settle
    // what it holds, and only then are the offset table and the tables written.
    fStream = &aStream;
    fStreamStartPos = aStream.Position();
    fNextTableOffset = 0;
    fChecksumAdjust = 0;
    fTotalChecksum = 0;
    fFontTables->Clear();
    InUpdate(*fFontContainer, [this] { BuildTables(); });
    BuildSecondStage();
    // Has to run before the raw tables are copied. It removes the COLR built from the layers when
    // a carried one takes its place; run later, it would find the carried table under the same tag
    // and delete that.
    ApplyColorRule();
    // Runs after the second stage because it looks at which layout tables were written from the
    // model and uses the bytes NameFeatureParams rewrote.
    CopyRawTables();
    WriteOffsetTable();
    SetTableOrder();
    WriteTables();
    // Comes last: the adjustment in head depends on the checksum of the whole font, which is known
    // only when every table is out.
    WriteChecksumAdjustment();
}

// --- first stage ---

void TOpenTypeExporter::BuildTables()
{
    // The tables are added empty and filled further down, where the build steps fetch them by
    // their FontTable accessors. The outlines must reach their final form before the glyph
    // records, the records before the figures, and the figures before the header tables.
    TFontContainer& font = *fFontContainer;
    const bool asCFF = fOptions->ExportAsCFF;
    CheckAbort();
    DoProgress(QStringLiteral("Prepare for save"), 10);
    if (asCFF) {
        AddTable(std::make_unique<TTableCFF>());
    } else {
        AddTable(std::make_unique<TTableGlyf>());
        AddTable(std::make_unique<TTableLoca>())->NumGlyphs = static_cast<uint16_t>(font.Count());
    }
    AddTable(std::make_unique<TTableCmap>());
    // The three colour tables are added whatever the options say; ApplyColorRule takes out those
    // that stay unused.
    AddTable(std::make_unique<TTableCOLR>());
    AddTable(std::make_unique<TTableCPAL>());
    AddTable(std::make_unique<TTableSVG>());
    AddTable(std::make_unique<TTableHead>());
    AddTable(std::make_unique<TTableHhea>());
    AddTable(std::make_unique<TTableHmtx>());
    AddTable(std::make_unique<TTableMaxp>());
    AddTable(std::make_unique<TTableOS_2>());
    AddTable(std::make_unique<TTablePost>());
    if (font.IncludesVertical()) {
        AddTable(std::make_unique<TTableVhea>());
        AddTable(std::make_unique<TTableVmtx>());
    }
    const TGlobalMetrics& gm = font.GlobalMetrics();
    if (!gm.DataDlng().isEmpty() || !gm.DataSlng().isEmpty()) AddTable(std::make_unique<TTableMeta>());

    // Names are made valid before anything writes them. With gnsProduction and TrueType outlines
    // this is skipped, and post receives the names as they stand.
    if (fOptions->IncludeGlyphNames == gnsRelease || asCFF) font.GlyphNames().ForceValidPostScriptNames(asCFF);

    font.DecomposeHybrids();
    if (asCFF) {
        DoProgress(QStringLiteral("Force cubic bezier curves"), 15);
        font.ForceCubicBezierCurves();
        // The CFF table takes two of the figures; all of them are worked out below, once
        // the outlines are final.
        const TFontFigures fontFigures(font);
        TCalculatedProperties figures;
        figures.Init();
        figures.AvgCharWidth = fontFigures.CalculateAvgCharWidth(fMasterDst);
        figures.BoundingBoxInfo = fontFigures.CalculateFontBoundingBox(fMasterDst);
        ConvertFontToCFF(font, fMasterDst, figures, *FontTableCFF());
    } else {
        DoProgress(QStringLiteral("Force quadratic bezier curves"), 15);
        font.ForceQuadraticBezierCurves();
    }
    font.ProcessElementsOutOfBounds();
    if (fOptions->ExportVar == evVariable) font.ConvertVariableComposites();

    ApplyStyleBits();

    CheckAbort();
    TTableCPAL& cpal = *FontTableCPAL();
    cpal.Clear();
    TPalettesList& palettes = font.Palettes();
    // A palette is recorded by the index of its first colour in the common colour list: two
    // palettes of 3 colours start at 0 and 3. The entry count comes from the first palette, so the
    // palettes are expected to be of equal length.
    if (palettes.Count() > 0) {
        cpal.NumPaletteEntries = static_cast<uint16_t>(palettes[0]->Count());
        int32_t colors = 0;
        for (int32_t p = 0; p < palettes.Count(); ++p) {
            cpal.AddPalette(colors);
            for (int32_t c = 0; c < palettes[p]->Count(); ++c) {
                cpal.AddColor((*palettes[p])[c]->Color());
                ++colors;
            }
        }
    }

    // The records before the figures: a composite's record measures the point box the
    // figures read.
    BuildGlyphData();
    fCalculatedProperties = TFontFigures(font).CalcCalculatedProperties(fMasterDst);
    CheckAbort();
    BuildCmap();
    if (font.GaspRanges().Count() > 0) {
        TTableGasp* gasp = AddTable(std::make_unique<TTableGasp>());
        for (int32_t i = 0; i < font.GaspRanges().Count(); ++i)
            gasp->AddRange(font.GaspRanges()[i]->RangeMaxPPEM, font.GaspRanges()[i]->RangeGaspBehavior);
    }
    // Needs all of the above: the calculated figures, the finished loca offsets, the glyph
    // metrics, and gasp if there is one.
    BuildHeaderTables();
    DoProgress(20);
}

void TOpenTypeExporter::ApplyStyleBits()
{
    // Derives the style bits from the default instance's style name. The space put in front lets a
    // suffix test match whole words: "Bold" becomes " Bold" and matches, while "SemiBold" does not
    // end in " Bold". Without a default instance nothing is changed, the global flags included.
    TFontContainer& font = *fFontContainer;
    TVarInstance* instance = font.GetDefaultVarInstance();
    if (!instance) return;
    const QString s = QLatin1Char(' ') + instance->StyleName().DefaultName();
    bool bold = false, italic = false, regular = false;
    // An oblique style counts as italic: fonts name their slanted styles either way.
    if (s.endsWith(QLatin1String(" Bold Italic")) || s.endsWith(QLatin1String(" Bold Oblique"))) {
        bold = italic = true;
    } else if (s.endsWith(QLatin1String(" Bold"))) {
        bold = true;
    } else if (s.endsWith(QLatin1String(" Italic")) || s.endsWith(QLatin1String(" Oblique"))) {
        // Reached only after the combined names were ruled out. "Bold Italic" also ends in "
        // Italic" and would lose its bold bit if this test came first.
        italic = true;
    } else if (s == QLatin1String(" Regular")) {
        // Regular of another family than the typographic one (a weight named for the
        // style map) is not the family's regular. Without a family name of its own the
        // instance's name ID 1 is written from the typographic family, which is then the
        // same family (an imported font's family name is held as the typographic one).
        const QString typographic = instance->NameTypographicFamily().DefaultName();
        const QString family = instance->NameFontFamily().DefaultName();
        regular = typographic.isEmpty() || family.isEmpty() || typographic == family;
    }
    // Bits 0, 5 and 6 are italic, bold and regular, and bit 8 says that the family follows the
    // weight, width and slope model. Other bits keep their value. A selection of 0x40 (regular) on
    // a style named "Bold Italic" becomes 0x21, or 0x121 when bit 8 is set as well.
    uint32_t selection = static_cast<uint32_t>(instance->Selection());
    selection = ChangeBit(selection, 0, italic);
    selection = ChangeBit(selection, 5, bold);
    selection = ChangeBit(selection, 6, regular);
    // Cleared first so that a value set earlier does not survive. It comes back only for a font
    // that is not a symbol font and has neither WWS name, as those names exist for families
    // outside that model.
    selection = ChangeBit(selection, 8, false);
    if (!font.IsSymbol() && IsBlank(instance->NameWWSFamily()) && IsBlank(instance->NameWWSSubfamily()))
        selection = ChangeBit(selection, 8, true);
    instance->SetSelection(static_cast<int32_t>(selection));
    TGlobalMetrics& gm = font.GlobalMetrics();
    // Sets the two lowest bits and keeps the others: 8 becomes 11.
    gm.SetFlags(gm.Flags() | 3);
}

void TOpenTypeExporter::BuildGlyphData()
{
    // Makes one pass over the glyphs in font order. Each glyph adds exactly one entry to hmtx, to
    // ends and, where they are used, to vmtx and post. Those entries are found by position alone,
    // so a branch that skipped one would shift the data of all later glyphs.
    TFontContainer& font = *fFontContainer;
    const bool asCFF = fOptions->ExportAsCFF;
    const bool includeHinting = fOptions->IncludeHinting == tsvDefault;
    const TColorFormat cf = fOptions->ColorFormat;
    // With cfNone both this and svg are false, so the two tables stay empty.
    const bool colr = cf == cfBoth || cf == cfCOLR;
    const bool svg = cf == cfBoth || cf == cfSVGCPAL || cf == cfSVG;
    const bool names = !asCFF && (fOptions->IncludeGlyphNames == gnsRelease ||
                                  fOptions->IncludeGlyphNames == gnsProduction);
    TTableCOLR& colrTable = *FontTableCOLR();
    TTableSVG& svgTable = *FontTableSVG();
    TTableHmtx& hmtx = *FontTableHmtx();
    TTableVmtx* vmtx = FontTableVmtx();
    TTablePost& post = *FontTablePost();

    // Has to come before the records are written, because the choice of component whose metrics
    // are used is a flag inside a composite's record.
    if (!asCFF) TFontMetricsCommands(font).UpdateUseMyMetrics();

    // The records are gathered here first. Whether they get padded depends on their total size,
    // which is known only after the last glyph.
    TMemoryStream scratch;
    std::vector<int64_t> ends;
    ends.reserve(static_cast<size_t>(font.Count()));
    for (TGlyphContainer* g : font) {
        const int32_t index = g->GlyphIndex();
        if (colr && g->ColorGlyphCount() > 0) {
            TColorGlyphs& layers = g->ColorGlyphs();
            // The first layer's index is the number of layers stored so far, so it must be read
            // before this glyph's own layers are added. A glyph with 3 layers starts at 0 and the
            // next coloured glyph at 3.
            colrTable.AddBaseGlyph(index, static_cast<int32_t>(colrTable.GlyphLayers.size()), layers.Count());
            for (int32_t i = 0; i < layers.Count(); ++i)
                colrTable.AddGlyphLayer(layers.Items(i)->Glyph()->GlyphIndex(), layers.Items(i)->PaletteEntryIndex());
        }
        if (svg) {
            const QByteArray document = g->ColorSVGDocument();
            if (!document.isEmpty()) svgTable.AddDocument(index, document);
        }
        TGlyphLayerAt at(*g, fMasterDst);
        if (TBaseGlyphLayer* layer = at.Layer()) {
            // A simple record takes the point box of the glyph's own outline where it is
            // whole, as the figures measure it: it is measured first. A composite's record
            // measures the box itself.
            if (TOutlineBase* outline = at.Outline(); outline && !at.OwnsLayer() && outline->GlyphType() != gtComposite)
                outline->BoundingBox();
            // The difference to the position after writing tells whether a record was written at
            // all. For CFF none is, and the bearing from the layer's metrics stands.
            const int64_t recordStart = scratch.Position();
            if (!asCFF) layer->SaveToStreamTTF(scratch, includeHinting);
            const TOutlineMetrics& m = layer->Metrics();
            int32_t lsb = m.IntValueHmxtLSB();
            // The left side bearing is the xMin of the record written (head says so), not
            // a rounding of its own of the same edge.
            if (scratch.Position() - recordStart >= 10) {
                // A glyph record opens with a 10-byte header: the contour count in 2 bytes, then
                // xMin, yMin, xMax and yMax. xMin is big-endian and signed, so the cast to int16_t
                // is essential: bytes FF F6 are -10, not 65526. The address is taken after the
                // write, since the buffer may have moved while growing.
                const uint8_t* xMin = scratch.Memory() + recordStart + 2;
                lsb = static_cast<int16_t>((xMin[0] << 8) | xMin[1]) - static_cast<int32_t>(Round(m.HorizontalOffset()));
            }
            hmtx.AddHorizontalMetrics(lsb, m.IntValueAW());
            if (vmtx) vmtx->AddVerticalMetrics(m.IntValueHmxtTSB(), m.IntValueAH());
        } else {
            // A glyph without a layer for this master still takes its place, with zero metrics.
            hmtx.AddHorizontalMetrics(0, 0);
            if (vmtx) vmtx->AddVerticalMetrics(0, 0);
        }
        // Pushed for glyphs without a record too. The end then repeats the one before, which
        // WriteGlyphRecords reads as length 0.
        ends.push_back(scratch.Position());
        if (names) post.AddPostScriptName(g->Name());
    }
    hmtx.InitializeNumGlyphs(static_cast<uint16_t>(font.Count()));
    if (vmtx) vmtx->InitializeNumGlyphs(static_cast<uint16_t>(font.Count()));
    // A CFF export has neither glyf nor loca, so there is nothing to fill beyond this point.
    if (asCFF) return;

    WriteGlyphRecords(scratch, ends, *FontTableGlyf(), *FontTableLoca());
}

void TOpenTypeExporter::BuildCmap()
{
    TFontContainer& font = *fFontContainer;
    // Picks the subtables first, then hands each character to the table as a whole. The numbers
    // are platform and encoding: (1, 0) is Mac Roman, (3, 0) Windows symbol, (3, 1) and (0, 3) the
    // Basic Multilingual Plane, (3, 10) and (0, 4) all of Unicode.
    TTableCmap& cmap = *FontTableCmap();
    cmap.Clear();
    TCharacterList& characters = font.Characters();
    // The subtables are written in code point order, and the highest code point decides
    // whether the full-repertoire ones are needed.
    characters.CheckSorted();
    if (characters.Count() == 0) {
        // A cmap needs a subtable to be read at all: a font that maps nothing gets an
        // empty one of its encoding.
        cmap.AddNewPlatform(3, font.IsSymbol() ? 0 : 1);
        // Leaves before the variation sequences, so a font without characters gets none of them.
        return;
    }
    const bool legacy = !fOptions->ExcludeLegacyFontData;
    if (font.IsSymbol()) {
        if (legacy) cmap.AddNewPlatform(1, 0);
        cmap.AddNewPlatform(3, 0);
    } else if (font.GlobalMetrics().GetLastResort()) {
        cmap.AddForLastResort();
    } else {
        if (legacy) cmap.AddNewPlatform(1, 0);
        cmap.AddNewPlatform(3, 1);
        cmap.AddNewPlatform(0, 3);
        // Looking at the last character is enough because the list is sorted. A font ending at
        // U+FFFD stays with the 16-bit subtables; one that reaches U+1F600 gets the two larger
        // ones as well.
        if (characters[characters.Count() - 1]->Codepoint() > 0xFFFF) {
            cmap.AddNewPlatform(3, 10);
            cmap.AddNewPlatform(0, 4);
        }
    }
    for (int32_t i = 0; i < characters.Count(); ++i) {
        const TCharacterContainer& c = *characters[i];
        cmap.AddCharacterEx(static_cast<uint16_t>(c.Glyph()->GlyphIndex()), static_cast<int32_t>(c.Codepoint()),
                            !font.IsSymbol());
    }
    TUniVarSequences& sequences = font.UniVarSequences();
    if (sequences.Count() > 0) {
        TCmapEncodingSubTable* subtable = cmap.AddNewPlatform(0, 5);
        // AddNewPlatform may return null; the subtable is then looked up among those already in
        // the table.
        if (!subtable) subtable = cmap.GetCmapEncodingSubTable(0, 5);
        for (int32_t i = 0; i < sequences.Count(); ++i) {
            const TUniVarSequence& s = *sequences[i];
            const std::vector<int32_t> own = s.Glyph->CodePoints();
            // A sequence is a default one when its glyph is also what the base character maps to
            // by itself. The sign carries that on: base U+2764 is passed as -10084 if it is
            // default, and otherwise the glyph index is passed.
            const bool isDefault = std::find(own.begin(), own.end(), s.Base) != own.end();
            subtable->UnicodeVariationSequences().AddSequence(s.Base, s.Selector,
                                                              isDefault ? -s.Base : s.Glyph->GlyphIndex());
        }
    }
}

void TOpenTypeExporter::BuildHeaderTables()
{
    TFontContainer& font = *fFontContainer;
    const bool asCFF = fOptions->ExportAsCFF;
    const TGlobalMetrics& gm = font.GlobalMetrics();
    const TVarInstance& instance = *font.GetDefaultVarInstance();
    // metrics owns the object that m and mx refer to, so it has to live until the last export call
    // below. The default instance is dereferenced without a test and must exist by now.
    std::unique_ptr<TMetricsInstance> metrics = font.FontMasters()->MetricsNeeded(*fMasterDst);
    const TVariationMetrics& m = metrics->Metrics();
    const TMetricsExtended& mx = metrics->MetricsEx();

    TTableHead& head = *FontTableHead();
    if (asCFF) {
        fVersion = TFixedRec::FromRaw(0x4F54544F);  // "OTTO"
    } else {
        fVersion = TFixedRec::FromRaw(0x00010000);
        // The format follows from the offsets, so BuildGlyphData must have filled loca. head
        // copies the result below; if the two disagreed, readers would misread every glyph
        // position.
        FontTableLoca()->UpdateIndexToLocFormat();
    }
    head.MetricsExport(gm, instance, fCalculatedProperties);
    if (!asCFF) head.IndexToLocFormat = FontTableLoca()->indexToLocFormat;
    FontTableHhea()->MetricsExport(gm, m, mx, fCalculatedProperties, 0);
    FontTableMaxp()->ExportData(gm, fCalculatedProperties, font.Count(), asCFF,
                                fOptions->IncludeHinting == tsvDefault);
    FontTableOS_2()->ExportData(gm, m, instance, fCalculatedProperties, font.IsSymbol());
    FontTablePost()->ExportData(m, mx, instance);
    if (TTableGasp* gasp = FontTableGasp()) gasp->MetricsExport(m);
    TTableHmtx& hmtx = *FontTableHmtx();
    // hmtx may leave out the advances of a run of equal widths at its end: widths 500, 600, 600,
    // 600 need just 2 full entries. This is permitted for TrueType outlines only. The setting must
    // precede the count, and the count must precede its copy into hhea, by which readers split the
    // table.
    hmtx.SetAllowRepeatLastWidth(!asCFF);
    hmtx.UpdateNumberOfHMetrics();
    FontTableHhea()->NumberOfHMetrics = hmtx.numberOfHMetrics();
    if (TTableVmtx* vmtx = FontTableVmtx()) {
        vmtx->UpdateNumberOfVMetrics();
        // Needs no test of its own: BuildTables adds vhea and vmtx together.
        TTableVhea& vhea = *FontTableVhea();
        vhea.NumOfLongVerMetrics = vmtx->NumOfLongVerMetrics();
        vhea.MetricsExport(m, fCalculatedProperties);
    }
    if (TTableMeta* meta = FontTableMeta()) meta->GlobalMetricsExport(gm);
}

// --- second stage ---

void TOpenTypeExporter::BuildSecondStage()
{
    // The name table comes first, since feature parameters and variation data both add names to
    // it. Feature parameters get their name IDs before the layout tables that refer to them are
    // written. Settling comes last, as it judges the finished layout tables.
    TFontContainer& font = *fFontContainer;
    CheckAbort();
    DoProgress(21);
    if (fOptions->IncludeHinting == tsvDefault && !fOptions->ExportAsCFF) {
        THintingTables& hinting = font.HintingTables();
        for (int32_t i = 0; i < hinting.Count(); ++i) {
            auto table = std::make_unique<TTableHinting>(hinting[i]->TableTag());
            table->Assign(*hinting[i]);
            AddTable(std::move(table));
        }
    }
    BuildNames();
    CheckAbort();
    NameFeatureParams();
    BuildLayoutTables();
    CheckAbort();
    BuildVariationTables();
    SettleLayoutTables();
    DoProgress(66);
}

void TOpenTypeExporter::BuildNames()
{
    TFontContainer& font = *fFontContainer;
    TTableName& name = *AddTable(std::make_unique<TTableName>());
    name.Clear();
    // The platforms are set up before any name is put in, and follow the same rule as in
    // BuildCmap: Mac Roman only with legacy data, and the Windows symbol encoding for symbol
    // fonts.
    if (!fOptions->ExcludeLegacyFontData) name.AddPlatform(1, 0);
    name.AddPlatform(3, font.IsSymbol() ? 0 : 1);

    const TGlobalMetrics& g = font.GlobalMetrics();
    const TVarInstance& i = *font.GetDefaultVarInstance();
    TNameList& list = *name.NameList;
    // With aAlways set, a name is written even when blank; that is used for IDs 1 to 6. The others
    // are left out when blank.
    auto put = [&](const TSingleNameList& aNames, uint16_t aNameID, bool aAlways) {
        if (aAlways || !IsBlank(aNames)) list.FromSingleNameList(aNames, aNameID);
    };
    put(g.NameCopyright(), 0, false);
    // The typographic family moves to ID 16 only when a style-map family takes ID 1 and the two
    // differ. "Foo Light" with typographic "Foo" gives 1 = "Foo Light" and 16 = "Foo"; with no
    // style-map family, 1 = "Foo" and there is no 16. The subfamily does the same with IDs 2 and
    // 17.
    if (!i.NameFontFamily().DefaultName().isEmpty()) {
        put(i.NameFontFamily(), 1, true);
        if (!i.NameTypographicFamily().Same(i.NameFontFamily())) put(i.NameTypographicFamily(), 16, false);
    } else {
        put(i.NameTypographicFamily(), 1, true);
    }
    if (!i.NameFontSubfamily().DefaultName().isEmpty()) {
        put(i.NameFontSubfamily(), 2, true);
        if (!i.NameTypographicSubfamily().Same(i.NameFontSubfamily())) put(i.NameTypographicSubfamily(), 17, false);
    } else {
        put(i.NameTypographicSubfamily(), 2, true);
    }
    put(i.NameUniqueFontID(), 3, true);
    put(i.NameFullFontName(), 4, true);
    put(i.NameVersion(), 5, true);
    put(i.NamePostScript(), 6, true);
    put(g.NameTrademark(), 7, false);
    put(g.NameVendor(), 8, false);
    put(g.NameDesigner(), 9, false);
    put(g.NameDescription(), 10, false);
    put(g.NameVendorURL(), 11, false);
    put(g.NameDesignerURL(), 12, false);
    put(g.NameLicense(), 13, false);
    put(g.NameLicenseURL(), 14, false);
    put(i.NameCompatibleFull(), 18, false);
    put(g.NameSample(), 19, false);
    put(i.NamePostScriptCIDFindfontName(), 20, false);
    put(i.NameWWSFamily(), 21, false);
    put(i.NameWWSSubfamily(), 22, false);
    put(g.NamePaletteBackgroundLight(), 23, false);
    put(g.NamePaletteBackgroundDark(), 24, false);
    if (font.IsVariable()) put(g.NameVarPostScriptPrefix(), 25, false);
}

void TOpenTypeExporter::NameFeatureParams()
{
    // The model's features and those of the layout tables the font carries as bytes get
    // their parameter names under fresh name IDs; the carried tables are written with
    // their FeatureParams tables refilled.
    TOpenTypeFeatureSet& model = FeatureSetOf(*fFontContainer);
    // One list for the model's and the carried features, so that a single AddToName call numbers
    // them all and no two sources are given the same ID.
    TOpenTypeFeatureList features(&model, false);
    for (TOpenTypeFeature* feature : model.Features()) features.AddReference(feature);
    // Has to outlive the AddToName call, because features points into it. The tables are held by
    // pointer, so they stay in place when the vector grows.
    std::vector<std::pair<TTag, std::unique_ptr<TCarriedFeatureParams>>> carried;
    fRenamedLayoutTables.clear();
    // When glyph indexes have moved, CopyRawTables leaves the carried GSUB and GPOS behind, and
    // names for them would belong to nothing.
    if (!fGlyphIndexesMoved) {
        for (const TTag tag : {TTag("GSUB"), TTag("GPOS")}) {
            const TTableUnknown* raw = fFontContainer->UnknownTables().TableByTag(tag);
            if (!raw) continue;
            TMemoryStream& bytes = raw->Stream();
            carried.emplace_back(tag, std::make_unique<TCarriedFeatureParams>(
                                          model, QByteArray(reinterpret_cast<const char*>(bytes.Memory()),
                                                            static_cast<qsizetype>(bytes.Size()))));
            for (const auto& feature : carried.back().second->Features()) features.AddReference(feature.get());
        }
    }
    model.FeatureParams().AddToName(*FontTableName()->NameList, features);
    // Writes back only after AddToName has assigned the new IDs. CopyRawTables puts these bytes in
    // place of the carried ones; a table without such features is not listed and is copied
    // unchanged.
    for (const auto& [tag, table] : carried)
        if (!table->Features().empty()) fRenamedLayoutTables.emplace_back(tag, table->WriteBack());
}

void TOpenTypeExporter::BuildLayoutTables()
{
    // The model is split into its GSUB and GPOS halves; each half with a script is written
    // as its table, and GDEF from the whole model after them (their writers add the mark
    // filtering sets GDEF carries). A model without scripts writes no layout table; the
    // layout tables a document carries as bytes are then written with the other raw tables.
    DoProgress(QStringLiteral("Collecting OpenType layout features"), 22);
    TOpenTypeFeatureSet& model = FeatureSetOf(*fFontContainer);
    fFeatureTags.clear();
    // On the export's own copy: reverse chaining lookups gather their substitutions,
    // duplicate features merge, and what nothing reaches goes.
    model.PrepareBeforeSplit();
    if (!model.Scripts().IsEmpty()) {
        TOpenTypeFeatureSplitter splitter(&model);
        splitter.Split();
        bool written = false;
        // Fills one half's table and hands it over. A half without scripts adds nothing. The
        // maximum context is stored on the table for SettleLayoutTables, and each feature tag is
        // recorded once even if both halves or several features use it. The move into AddTable has
        // to stay behind every use of aTable.
        auto save = [&](TVirtualOpenTypeFeatureSet& aSet, auto aTable) {
            if (aSet.Scripts().IsEmpty()) return;
            TOpenTypeFeatureSetWriter(&aSet).SaveToStream(aTable->Data());
            aTable->SetMaxContext(aSet.GetMaxContext());
            for (const TOpenTypeFeature* feature : aSet.Features())
                if (!fFeatureTags.contains(feature->Tag().ToQString())) fFeatureTags << feature->Tag().ToQString();
            AddTable(std::move(aTable));
            written = true;
        };
        save(splitter.GSUBSet(), std::make_unique<TTableGSUB>());
        save(splitter.GPOSSet(), std::make_unique<TTableGPOS>());
        if (written) {
            auto gdef = std::make_unique<TTableGDEF>();
            TGDEFOpenTypeFeatureSetWriter(&model).SaveToStream(gdef->Data());
            AddTable(std::move(gdef));
        }
        fFeatureTags.sort();
    }
    DoProgress(46);
}

void TOpenTypeExporter::BuildVariationTables()
{
    TFontContainer& font = *fFontContainer;
    DoProgress(QStringLiteral("Collecting variable font data"), 47);
    // A static export drops the variation data before the writer is made. STAT depends only on
    // whether axes are present, not on the export mode.
    if (fOptions->ExportVar != evVariable) font.RemoveVar();
    TVarExporter writer(font);
    TNameList& names = *FontTableName()->NameList;
    // Writes one variation table through the writer.
    auto addTable = [&](auto aTable, void (TVarExporter::*aSave)(TStream&)) {
        (writer.*aSave)(aTable->MemoryStream());
        AddTable(std::move(aTable));
    };
    if (font.VariationAxes().Count() > 0) {
        // Names go into the name table before the table that refers to them is written, here for
        // STAT and below for the instances in fvar.
        font.VariationAxes().AddToName(names);
        font.StyleAttributes().AddToName(names);
        addTable(std::make_unique<TTableSTAT>(), &TVarExporter::SaveToStreamSTAT);
    }
    if (fOptions->ExportVar == evVariable && font.IsVariable()) {
        font.VarInstances().AddToName(names);
        font.VariationAxes().Optimize();
        DoProgress(QStringLiteral("Collecting variable font data."), 50);
        if (font.VariationAxes().HasAxisValueMaps())
            addTable(std::make_unique<TTableAvar>(), &TVarExporter::SaveToStreamAvar);
        DoProgress(QStringLiteral("Collecting variable font data.."), 54);
        addTable(std::make_unique<TTableFvar>(), &TVarExporter::SaveToStreamFvar);
        DoProgress(QStringLiteral("Collecting variable font data..."), 58);
        addTable(std::make_unique<TTableGvar>(), &TVarExporter::SaveToStreamGvar);
        DoProgress(QStringLiteral("Collecting variable font data...."), 62);
        addTable(std::make_unique<TTableHVAR>(), &TVarExporter::SaveToStreamHVAR);
        // Done ahead of the test, so that the test and MVAR both see the masters' caret values in
        // their normalized form.
        font.FontMasters()->NormalizeCaret();
        if (font.FontMasters()->HasVariableMetrics())
            addTable(std::make_unique<TTableMVAR>(), &TVarExporter::SaveToStreamMVAR);
    }
    DoProgress(65);
}

void TOpenTypeExporter::SettleLayoutTables()
{
    // An empty layout table is removed before anything below asks for it, so it neither counts
    // towards the maximum context nor passes for layout data.
    for (const char* tag : {"GPOS", "GSUB"}) {
        TFontTable* table = fFontTables->TableByName(TTag(tag));
        if (table && table->IsEmpty()) fFontTables->DeleteTableByName(TTag(tag));
    }
    int32_t maxContext = 0;
    if (TTableGPOS* gpos = FontTableGPOS()) maxContext = std::max(maxContext, gpos->MaxContext());
    if (TTableGSUB* gsub = FontTableGSUB()) maxContext = std::max(maxContext, gsub->MaxContext());
    // OS/2 was filled in the first stage, before any layout table existed, so this field is set
    // here. It takes the larger value: 3 from GSUB and 2 from GPOS give 3.
    FontTableOS_2()->usMaxContext = static_cast<uint16_t>(maxContext);

    // The layout tables carried raw count as kept when they will be written.
    TUnknownTables& raw = fFontContainer->UnknownTables();
    const bool rawLayout = !fGlyphIndexesMoved && (raw.TableByTag(TTag("GSUB")) || raw.TableByTag(TTag("GPOS")));
    const bool layout = FontTableGSUB() || FontTableGPOS() || rawLayout;
    if (!fOptions->ExcludeLegacyFontData && layout && !fOptions->ExcludeDSIG &&
        !fFontTables->TableByName(TTag("DSIG")))
        AddTable(std::make_unique<TTableDSIG>());
}

void TOpenTypeExporter::ApplyColorRule()
{
    // Decides which colour tables stay, in two steps: a carried COLR displaces the built one, then
    // the colour format picks among the rest. When no glyph has colour data, CPAL goes too, as
    // nothing would refer to its colours.
    TTableCOLR* colr = FontTableCOLR();
    TTableSVG* svg = FontTableSVG();
    // A carried COLR (paint graphs the document cannot hold) stands for the one built
    // from the colour layers, and uses the CPAL built from the palettes.
    const bool carried = fFontContainer->UnknownTables().TableByTag(TTag("COLR")) && WritesCarriedCOLR();
    const bool empty = (!colr || colr->IsEmpty()) && (!svg || svg->IsEmpty()) && !carried;
    auto drop = [&](const char* aTag) {
        if (fFontTables->TableByName(TTag(aTag))) fFontTables->DeleteTableByName(TTag(aTag));
    };
    if (carried) drop("COLR");
    if (empty || fOptions->ColorFormat == cfNone) {
        drop("COLR");
        drop("CPAL");
        drop("SVG ");
        return;
    }
    switch (fOptions->ColorFormat) {
    case cfCOLR: drop("SVG "); break;
    // CPAL stays here because SVG documents can take their colours from the palettes.
    case cfSVGCPAL: drop("COLR"); break;
    case cfSVG:
        drop("COLR");
        drop("CPAL");
        break;
    default: break;
    }
}

bool TOpenTypeExporter::WritesCarriedCOLR() const
{
    // Asked by both ApplyColorRule and CopyRawTables. They have to agree, or the font could end up
    // with two COLR tables or with none.
    return !fGlyphIndexesMoved && (fOptions->ColorFormat == cfBoth || fOptions->ColorFormat == cfCOLR);
}

// Tells which raw tables become wrong once glyph indexes change. Tags are four characters long, so
// the space in "SVG " belongs to it. A tag not listed is copied even when glyphs moved, so any
// further table that refers to glyphs by index has to be added.
bool TOpenTypeExporter::CountsGlyphsByIndex(const TTag& aTag)
{
    // Layout, bitmaps, metrics by glyph, variations by glyph, the AAT tables and the
    // sources of hinting and shaping tools: all of them name glyphs by their index.
    static const std::set<TTag> indexed = {
        "BASE", "GDEF", "GPOS", "GSUB", "JSTF", "MATH", "EBDT", "EBLC", "EBSC", "CBDT", "CBLC", "sbix",
        "kern", "hdmx", "LTSH", "VORG", "HVAR", "VVAR", "gvar", "COLR", "SVG ", "MERG", "acnt", "ankr",
        "bdat", "bloc", "bsln", "fmtx", "gcid", "just", "kerx", "lcar", "mort", "morx", "opbd", "prop",
        "Zapf", "Silf", "Sill", "Glat", "Gloc", "TSI0", "TSI1", "TSI2", "TSI3", "TSI5", "TSIV",
    };
    return indexed.count(aTag) > 0;
}

void TOpenTypeExporter::CopyRawTables()
{
    // When the export moved or dropped glyphs, raw tables that count glyphs by index no
    // longer fit: they stay behind, and the caller learns which.
    fDroppedTables.clear();
    TUnknownTables& raw = fFontContainer->UnknownTables();
    for (int32_t i = 0; i < raw.Count(); ++i) {
        const TTag tag = raw[i]->TableTag();
        // Tested apart from the other indexed tables because COLR can also be left out over the
        // colour format, with all glyphs in place. The warning names moved glyphs as the reason
        // when both apply.
        if (tag == TTag("COLR") && !WritesCarriedCOLR()) {
            fDroppedTables << tag.ToQString();
            TWarningCollector::AddFmt(
                fGlyphIndexesMoved
                    ? QStringLiteral("Table %s is left out: it counts glyphs by index and the export moved glyphs.")
                    : QStringLiteral("Table %s is left out: the colour format of the export leaves it out."),
                {tag.ToQString()});
            continue;
        }
        if (fGlyphIndexesMoved && CountsGlyphsByIndex(tag)) {
            fDroppedTables << tag.ToQString();
            TWarningCollector::AddFmt(
                QStringLiteral("Table %s is left out: it counts glyphs by index and the export moved glyphs."),
                {tag.ToQString()});
            continue;
        }
        // Layout tables written from the model replace the carried ones.
        if (fFontTables->TableByName(tag) && (tag == TTag("GSUB") || tag == TTag("GPOS") || tag == TTag("GDEF")))
            continue;
        auto table = std::make_unique<TTableUnknown>(tag);
        table->Assign(*raw[i]);
        // Inside this loop tag is the entry's own tag and hides the outer one, which is why the
        // comparison asks the table for its tag.
        for (const auto& [tag, bytes] : fRenamedLayoutTables)
            if (tag == table->TableTag()) {
                TMemoryStream& stream = table->Stream();
                // Cleared before writing, since the rewritten bytes may be shorter than the
                // carried ones and an old tail would otherwise remain.
                stream.Clear();
                stream.Write(bytes.constData(), bytes.size());
            }
        AddTable(std::move(table));
    }
}

} // namespace vellumite
