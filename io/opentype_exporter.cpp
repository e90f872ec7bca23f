/*
 * Turns a source font document into a prepared working copy and drives the export of one font into
 * a stream. An operation resets its per-call state, settles the options, prepares the copy for
 * either one static location or a variable font, and then builds and writes the tables. Both
 * preparation paths start with a fresh copy and end in PrepareForExport, which settles design
 * space, components and colour before it selects glyphs, and then works on contours, metrics and
 * names of the glyphs that are left. The target master and the saved glyph identities belong to
 * the current copy, so they are renewed with it. The table getters look into the table set of the
 * last export.
 */
#include "io/opentype_exporter.h"

#include "font/character_ranges.h"
#include "font/font_figures.h"
#include "font/font_document_names.h"
#include "font/metrics_commands.h"
#include "layout/feature_set.h"
#include "layout/features.h"
#include "glyph/layer_stack.h"
#include "platform/datetime.h"
#include "platform/format.h"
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
#include "fontdata/table_name.h"
#include "fontdata/table_unknown.h"

namespace vellumite {

TOpenTypeExporter::TOpenTypeExporter(TFontContainer* aFontContainer, TAbstractTTFExportOptions* aOptions,
                                     TBaseLayer* aLayer)
    : fFontContainerOrg(aFontContainer),
      fFontContainer(std::make_unique<TFontContainer>()),
      fVariableFonts(std::make_unique<TVFVariableFonts>()),
      fOptions(aOptions),
      fLayerInstanceSrc(std::make_unique<TBaseLayerInstance>()),
      fFontTables(std::make_unique<TFontTables>())
{
    // The layer may be null: PrepareSingleInstance checks for that and falls back to the default
    // master.
    fLayerInstanceSrc->SetLayer(aLayer);
}

TOpenTypeExporter::~TOpenTypeExporter() = default;

QString TOpenTypeExporter::InstalledFileMessage(const QString& aFileName)
{
    return Format(QStringLiteral("You can't rename a font file that is currently installed. Uninstall the currently "
                                 "installed file\n\n\"%s\"\n\nor try to save the font file under a different name."),
                  {aFileName});
}

bool TOpenTypeExporter::DidHintingFail() const
{
    // The exit code starts at 0, so this stays false until a hinter run has stored another value.
    // A leftover code does not count once IncludeHinting is something other than tsvAlways.
    return fOptions->IncludeHinting == tsvAlways && fHintExitCode != 0;
}

// --- progress and abort ---

void TOpenTypeExporter::CheckAbort() const
{
    // Leaves by exception, so an abort raised inside InUpdate still closes the update bracket on
    // the way out.
    if (fAborted) throw ETTFExportAborted();
}

void TOpenTypeExporter::DoProgress(const QString& aActivity, int32_t aPercentage, bool aForced)
{
    // Kept so that the overload that takes only a percentage can repeat the activity text.
    fLastActivity = aActivity;
    int32_t p = aPercentage;
    // Maps the progress of one font onto the whole operation: 50 percent of the second of four
    // exports (fCurrentExport 1) gives (100 + 50) / 4 = 37.
    if (fNumberOfExports > 1) p = (fCurrentExport * 100 + aPercentage) / fNumberOfExports;
    if (fOnProgress) fOnProgress(this, fLastActivity, p, aForced);
}

void TOpenTypeExporter::DoProgress(int32_t aPercentage) { DoProgress(fLastActivity, aPercentage, true); }

void TOpenTypeExporter::DoProgressRange(int32_t aFrom, int32_t aTo, int32_t aFraction)
{
    // aFraction is a percentage of the span from aFrom to aTo: 20 to 60 at 50 reports 20 + 40 * 50
    // * 0.01 = 40.
    DoProgress(aFrom + RoundValue((aTo - aFrom) * aFraction * 0.01));
}

// --- options and design-space definitions ---

void TOpenTypeExporter::PrepareVariableFonts()
{
    fVariableFonts->Assign(fFontContainerOrg->VariableFonts());
    // Definitions in the document win. Without them one is made up, but only if a used axis is
    // discrete: with a continuous weight axis and a discrete italic axis it gets a single subset,
    // named after the weight axis.
    if (fVariableFonts->Count() > 0) return;
    auto font = std::make_unique<TVFVariableFont>();
    font->SetFileName(fFontContainerOrg->GlobalMetrics().FontName().DefaultName());
    bool discrete = false;
    TVariationAxes& axes = fFontContainerOrg->VariationAxes();
    for (int32_t i = 0; i < axes.Count(); ++i) {
        TVariationAxis* axis = axes[i];
        if (!axis->axisUsed) continue;
        if (axis->axisDiscrete)
            discrete = true;
        else
            font->AddSubset()->SetName(axis->Names->DefaultName());
    }
    // With no used discrete axis the list stays empty, and ExportToStream then passes -1 to
    // PrepareVariableFont.
    if (discrete) fVariableFonts->Add(std::move(font));
}

void TOpenTypeExporter::NormalizeOptions()
{
    // Must come before the ExportAsCFF line, which tests the settled value: a document that is not
    // variable but asks for evVariable becomes a single instance and keeps its CFF choice. The
    // changes go into the caller's options object.
    if (!fFontContainerOrg->IsVariable()) fOptions->ExportVar = evSingleInstance;
    if (fFontContainerOrg->IsSymbol()) fOptions->IncludeHinting = tsvNever;
    if (fOptions->ExportVar == evVariable) fOptions->ExportAsCFF = false;
}

// --- the working document ---

void TOpenTypeExporter::CopyDocument()
{
    CheckAbort();
    DoProgress(QStringLiteral("Preparing font for export..."), 1);
    // Points into the copy that is about to be replaced; the Prepare methods set it again from the
    // new one.
    fMasterDst = nullptr;
    fFontTables->Clear();
    // A fresh document each time: a copy does not reach everything of the target (the
    // stand-in instance of a default location without one keeps its names), and names
    // of the last font must not reach the next one.
    fFontContainer = std::make_unique<TFontContainer>();
    fFontContainer->AssignZX14(*fFontContainerOrg);
    // Taken before ForceNotdef, so that a .notdef moved to or inserted at index 0 already counts
    // as glyphs having moved.
    fIdentities = GlyphIdentities();
    ForceNotdef();
}

std::vector<const TGlyphContainer*> TOpenTypeExporter::GlyphIdentities() const
{
    // The pointers serve as identities only. Glyphs can be deleted after the list was saved, so
    // compare the entries but do not dereference them.
    std::vector<const TGlyphContainer*> result;
    result.reserve(static_cast<size_t>(fFontContainer->Count()));
    for (const TGlyphContainer* g : *fFontContainer) result.push_back(g);
    return result;
}

bool TOpenTypeExporter::IsIncluded(const TGlyphContainer& aGlyph) const
{
    const TGlyphExportOptions options = aGlyph.ExportOptions();
    // A glyph marked eoAll is part of the export whatever option is chosen. An option value above
    // 15 is never looked up in the set, so with one of those only eoAll glyphs are included.
    if (options.Contains(eoAll)) return true;
    if (static_cast<int>(fOptions->ExportOption) > 15) return false;
    return options.Contains(fOptions->ExportOption);
}

void TOpenTypeExporter::ForceNotdef()
{
    TFontContainer& font = *fFontContainer;
    InUpdate(font, [&] {
        // The indexes must be current here, because GlyphIndex() decides below whether and from
        // where a glyph is moved.
        font.UpdateIndexes();
        TGlyphContainer* chosen = nullptr;
        TCustomGlyphContainer* named = font.GlyphByName(QStringLiteral(".notdef"));
        auto* notdef = dynamic_cast<TGlyphContainer*>(named);
        // Three choices in order: an included .notdef is moved to the front, so A, .notdef, B
        // becomes .notdef, A, B; otherwise an included, unmapped glyph 0 is taken over and
        // renamed; otherwise a new glyph is inserted. A mapped glyph 0 is not reused, as its
        // character would then show .notdef.
        if (notdef && IsIncluded(*notdef)) {
            if (notdef->GlyphIndex() != 0) font.MoveGlyph(notdef->GlyphIndex(), 0);
            chosen = notdef;
        } else if (font.Count() > 0 && !font[0]->IsMapped() && IsIncluded(*font[0])) {
            chosen = font[0];
        } else {
            chosen = font.InsertGlyph(0);
        }
        chosen->SetName(QStringLiteral(".notdef"));
        font.ForceNotdefOutline(*chosen);
        // Moving or inserting a glyph shifts the ones after it, so the indexes are renewed before
        // other steps read them.
        font.UpdateIndexes();
    });
}

void TOpenTypeExporter::PrepareSingleInstance()
{
    CopyDocument();
    fNumberOfExports = 1;
    TVarTuple tuple;
    // The location is carried over as a tuple, and ForceMaster uses it to get the matching master
    // of the working copy.
    if (fLayerInstanceSrc->Layer()) tuple.Assign(fLayerInstanceSrc->Layer()->Tuple());
    TFontMasters& masters = *fFontContainer->FontMasters();
    if (masters.Count() == 0 || !fLayerInstanceSrc->Layer())
        fMasterDst = masters.DefaultMaster() ? masters.DefaultMaster() : masters.AddDefault();
    else
        fMasterDst = masters.ForceMaster(tuple, false);
    if (fMasterDst->Name().isEmpty()) fMasterDst->SetNameFromCoordinates();
    PrepareForExport();
}

void TOpenTypeExporter::PrepareVariableFont(int32_t aIndex)
{
    CopyDocument();
    // A negative index means that there is no definition to subset by; any other value must be a
    // valid index into fVariableFonts.
    if (aIndex < 0)
        fFontContainer->TruncateVariableFont();
    else
        fFontContainer->SubSet(*(*fVariableFonts)[aIndex]);
    fFontContainer->FontMasters()->SortByTags();
    fFontContainer->VarInstances().SortByTags();
    TFontMasters& masters = *fFontContainer->FontMasters();
    // Looked up only after the subsetting and sorting, which work on the same master list.
    fMasterDst = masters.DefaultMaster() ? masters.DefaultMaster() : masters.AddDefault();
    PrepareForExport();
}

void TOpenTypeExporter::SelectGlyphs()
{
    TFontContainer& font = *fFontContainer;
    // Raw tables that count glyphs by index cannot follow a glyph the layout model does
    // not know of: while the document carries one, every glyph counts as used.
    bool rawLayout = false;
    const bool colr = fOptions->ColorFormat == cfBoth || fOptions->ColorFormat == cfCOLR;
    for (int32_t i = 0; i < font.UnknownTables().Count(); ++i) {
        const TTag tag = font.UnknownTables()[i]->TableTag();
        // A carried COLR that the colour format leaves out keeps no glyph.
        if (CountsGlyphsByIndex(tag) && (colr || tag != TTag("COLR"))) rawLayout = true;
    }
    for (;;) {
        // Repeats because deleting one glyph can leave another unused. A count going from 10 to 8
        // to 7 needs a third pass, which removes nothing and ends the loop. The count is compared
        // after the update bracket has closed.
        const int32_t before = font.Count();
        InUpdate(font, [&] {
            font.UpdateUsageFlags(false);
            // rawLayout suspends only the test for use; a glyph the export options exclude is
            // marked even then.
            for (TGlyphContainer* g : font)
                if (!IsIncluded(*g) || (!rawLayout && !g->IsUsed())) g->MarkForDeletion();
            // A separate loop, since the surviving glyphs' components can only be checked against
            // the marks once all glyphs have been judged.
            for (TGlyphContainer* g : font)
                if (!g->States().Contains(gsDeletePending)) g->Layers().DecomposedComponentsMarkedForDeletion();
            font.RemoveDeletedGlyphsFromColor();
            font.PrepareForGlyphDeletion();
            font.DataForUndoStored();
        });
        if (font.Count() == before) break;
    }
}

void TOpenTypeExporter::PrepareForExport()
{
    TFontContainer& font = *fFontContainer;
    InUpdate(font, [&] {
        CheckAbort();
        DoProgress(QStringLiteral("Preparing font for export..."), 3);
        font.VariationAxes().FixOrder();
        // The chosen master becomes the default before anything is applied or reduced, so both
        // output kinds start from it.
        font.ForceDefault(fMasterDst);
        if (fOptions->ExportVar != evVariable) {
            // The variations have to be applied before ForceSingleInstance reduces the design
            // space. FindByTag yields one feature per call, hence the loop until no rvrn is left.
            font.ApplyVariations(fMasterDst);
            // A static font keeps no feature that only selects variation substitutions.
            TOpenTypeFeatureSet& model = FeatureSetOf(font);
            while (TOpenTypeFeature* rvrn = model.Features().FindByTag(TTag("rvrn"))) model.DeleteFeature(rvrn);
            font.ForceSingleInstance();
        }
        DoProgress(QStringLiteral("Flatten components..."), 4);
        font.FlattenComponents();
        // The glyf format stores component references in a limited set of forms, so this
        // adjustment is needed only when the outlines are not written as CFF.
        if (!fOptions->ExportAsCFF) font.ForceSupportedComponents();

        // The SVG glyphs are made from the colour layers, so the conversion has to come before the
        // clearing. cfBoth keeps both forms, cfSVG and cfSVGCPAL convert and then clear, and
        // cfCOLR does neither.
        const TColorFormat cf = fOptions->ColorFormat;
        if (cf == cfBoth || cf == cfSVGCPAL || cf == cfSVG)
            font.ConvertCOLRtoSVG(cf == cfSVGCPAL,
                                  fOptions->OpenContours == ocSingleStroke || fOptions->OpenContours == ocDoubleStroke);
        if (cf != cfBoth && cf != cfCOLR) font.ClearColorGlyphs();
    });

    // Stands between the two update brackets because each of its passes opens a bracket of its own
    // and reads the count after closing it.
    SelectGlyphs();
    if (font.Count() == 0)
        throw FontException(
            QStringLiteral("There are no glyphs included for this export. Can't save font files without glyphs."));
    // The font format stores the glyph count in 16 bits: 65535 glyphs still pass, 65536 do not.
    // The check follows the selection, so a larger document can be exported if enough glyphs drop
    // out.
    if (font.Count() > 65535)
        throw FontException(QStringLiteral("Can't save font files with more than 65535 glyphs."));

    InUpdate(font, [&] {
        CheckAbort();
        switch (fOptions->OpenContours) {
        case ocExclude: font.DeleteOpenContours(); break;
        case ocSingleStroke: font.PerformSingleStroke(); break;
        case ocDoubleStroke: font.PerformDoubleStroke(); break;
        // Nothing to change: the outline formats treat a contour as closed anyway.
        case ocClose: break;
        }
        DoProgress(QStringLiteral("Processing components..."), 6);
        // Runs before the overlap removal, so that outlines a component action brings into a glyph
        // are merged too.
        font.ProcessComponentAction(fOptions->ComponentAction);
        if (fOptions->ContourAction == conRemoveOverlap) {
            for (TGlyphContainer* g : font) {
                // Checked per glyph, so an abort does not have to wait for the whole loop.
                CheckAbort();
                DoProgress(Format(QStringLiteral("Removing overlap glyph %d (%s)"), {g->GlyphIndex(), g->Name()}), 8,
                           false);
                g->Layers().RemoveOverlap();
            }
        }
        // The automatic values are computed only now, from the glyphs and outlines that will
        // really be written.
        if (fOptions->AutoCalcs.Contains(eacCharRanges)) TFontCharacterRanges(font).AutoCalcCharRanges();
        if (fOptions->AutoCalcs.Contains(eacMetrics)) TFontMetricsCommands(font).AutoCalcAdditionalMetrics();
        // The font's modified stamp counts in UTC, hence the conversion from local time.
        if (fOptions->AutoCalcs.Contains(eacModified))
            font.GlobalMetrics().SetModified(DateTimeToLongDateTime(LocalTimeToUTC(Now())));
        const TFontNameLists names = FontNameLists(font);
        // The family override goes in first, so that the variable replacement and the automatic
        // naming both work from it.
        if (!fOptions->FontFamily.isEmpty()) names.SetFontTestName(fOptions->FontFamily);
        names.ReplaceNameVariables();
        names.AutoCalcNaming(fOptions->ExportVar == evVariable, fOptions->AutoCalcs.Contains(eacFamilyNames),
                             fOptions->AutoCalcs.Contains(eacExtendedNames));
    });
    // True as soon as a glyph was inserted, moved or removed: A, B, C without B leaves A, C, which
    // differs from the saved list.
    fGlyphIndexesMoved = GlyphIdentities() != fIdentities;
    DoProgress(9);
}

// --- the export operations ---

void TOpenTypeExporter::StartOperation()
{
    // fAborted is deliberately not among the values reset here: an aborted exporter stays aborted.
    fWrittenFiles.clear();
    fCurrentExport = 0;
    fNumberOfExports = 1;
    PrepareVariableFonts();
}

void TOpenTypeExporter::ExportToStream(TStream& aStream)
{
    StartOperation();
    // Has to precede the switch, as it can change ExportVar. A document that is not variable
    // therefore always takes the single-instance branch and never reaches the exception.
    NormalizeOptions();
    switch (fOptions->ExportVar) {
    case evSingleInstance: PrepareSingleInstance(); break;
    // The stream receives one font, so only the first definition is used, however many there are.
    case evVariable: PrepareVariableFont(fVariableFonts->Count() > 0 ? 0 : -1); break;
    default: throw Exception(QStringLiteral("This ExportVar is not supported!"));
    }
    SaveToStream(aStream);
    DoProgress(100);
}

// --- table access ---

TTableOS_2* TOpenTypeExporter::FontTableOS_2() const { return fFontTables->TableOf<TTableOS_2>(TTag("OS/2")); }
// Table tags are exactly four characters long, so shorter names are padded with a trailing space,
// as in "CFF ", "SVG " and "cvt ".
TTableCFF* TOpenTypeExporter::FontTableCFF() const { return fFontTables->TableOf<TTableCFF>(TTag("CFF ")); }
TTableCOLR* TOpenTypeExporter::FontTableCOLR() const { return fFontTables->TableOf<TTableCOLR>(TTag("COLR")); }
TTableCPAL* TOpenTypeExporter::FontTableCPAL() const { return fFontTables->TableOf<TTableCPAL>(TTag("CPAL")); }
TTableGSUB* TOpenTypeExporter::FontTableGSUB() const { return fFontTables->TableOf<TTableGSUB>(TTag("GSUB")); }
TTableGPOS* TOpenTypeExporter::FontTableGPOS() const { return fFontTables->TableOf<TTableGPOS>(TTag("GPOS")); }
TTableGDEF* TOpenTypeExporter::FontTableGDEF() const { return fFontTables->TableOf<TTableGDEF>(TTag("GDEF")); }
// Looked up by tag alone and returned as the base class, like the variation tables, STAT and kern
// further down; the other getters ask for a specific table class.
TFontTable* TOpenTypeExporter::FontTableCvt() const { return fFontTables->TableByName(TTag("cvt ")); }
TFontTable* TOpenTypeExporter::FontTableFpgm() const { return fFontTables->TableByName(TTag("fpgm")); }
TFontTable* TOpenTypeExporter::FontTablePrep() const { return fFontTables->TableByName(TTag("prep")); }
TTableGasp* TOpenTypeExporter::FontTableGasp() const { return fFontTables->TableOf<TTableGasp>(TTag("gasp")); }
TTableGlyf* TOpenTypeExporter::FontTableGlyf() const { return fFontTables->TableOf<TTableGlyf>(TTag("glyf")); }
TTableHead* TOpenTypeExporter::FontTableHead() const { return fFontTables->TableOf<TTableHead>(TTag("head")); }
TTableHhea* TOpenTypeExporter::FontTableHhea() const { return fFontTables->TableOf<TTableHhea>(TTag("hhea")); }
TTableHmtx* TOpenTypeExporter::FontTableHmtx() const { return fFontTables->TableOf<TTableHmtx>(TTag("hmtx")); }
TTableLoca* TOpenTypeExporter::FontTableLoca() const { return fFontTables->TableOf<TTableLoca>(TTag("loca")); }
TTableMaxp* TOpenTypeExporter::FontTableMaxp() const { return fFontTables->TableOf<TTableMaxp>(TTag("maxp")); }
TTableMeta* TOpenTypeExporter::FontTableMeta() const { return fFontTables->TableOf<TTableMeta>(TTag("meta")); }
TTableName* TOpenTypeExporter::FontTableName() const { return fFontTables->TableOf<TTableName>(TTag("name")); }
TTablePost* TOpenTypeExporter::FontTablePost() const { return fFontTables->TableOf<TTablePost>(TTag("post")); }
TTableSVG* TOpenTypeExporter::FontTableSVG() const { return fFontTables->TableOf<TTableSVG>(TTag("SVG ")); }
TTableVhea* TOpenTypeExporter::FontTableVhea() const { return fFontTables->TableOf<TTableVhea>(TTag("vhea")); }
TTableVmtx* TOpenTypeExporter::FontTableVmtx() const { return fFontTables->TableOf<TTableVmtx>(TTag("vmtx")); }
TTableCmap* TOpenTypeExporter::FontTableCmap() const { return fFontTables->TableOf<TTableCmap>(TTag("cmap")); }
TFontTable* TOpenTypeExporter::FontTableAvar() const { return fFontTables->TableByName(TTag("avar")); }
TFontTable* TOpenTypeExporter::FontTableFvar() const { return fFontTables->TableByName(TTag("fvar")); }
TFontTable* TOpenTypeExporter::FontTableGvar() const { return fFontTables->TableByName(TTag("gvar")); }
TFontTable* TOpenTypeExporter::FontTableHVAR() const { return fFontTables->TableByName(TTag("HVAR")); }
TFontTable* TOpenTypeExporter::FontTableMVAR() const { return fFontTables->TableByName(TTag("MVAR")); }
TFontTable* TOpenTypeExporter::FontTableSTAT() const { return fFontTables->TableByName(TTag("STAT")); }
TFontTable* TOpenTypeExporter::FontTableKern() const { return fFontTables->TableByName(TTag("kern")); }

} // namespace vellumite
