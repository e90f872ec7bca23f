// The importer's steps that give the glyphs their code points, outlines, names and
// metrics, and fill the default master's font-wide metrics and the instances' style
// values.
#include <QString>

#include <algorithm>

#include "designspace/font_masters.h"
#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "font/font_figures.h"
#include "fontdata/warning_collector.h"
#include "foundation/exception_handler.h"
#include "foundation/update_scope.h"
#include "glyph/layer_kinds.h"
#include "io/opentype_importer.h"
#include "io/var_importer.h"
#include "platform/numeric.h"
#include "tables/table_cff.h"
#include "tables/table_cmap.h"
#include "tables/table_gasp.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_post.h"
#include "tables/table_raw.h"

namespace vellumite {

namespace {

constexpr uint32_t kVersionOTTO = 0x4F54544F;
// The signature reads the same with its four bytes reversed; this value is the one with its two
// 16-bit halves swapped, 4F54 544F becoming 544F 4F54.
constexpr uint32_t kVersionOTTOReversed = 0x544F4F54;
// head flags: the left side bearing point sits at x = 0.
constexpr int32_t kFlagLeftSideBearingAtZero = 1 << 1;

// Dereferences without a check, so the glyph must already have a layer for the default master.
// ImportOutlines adds those layers before it reads any outline.
TGlyphLayerMaster& DefaultLayer(TGlyphContainer& aGlyph) { return *aGlyph.Layers().DefaultMaster(); }

} // namespace

// --- character map ----------------------------------------------------------------------

void TOpenTypeImporter::ImportCharacterMap()
{
    // Subtables are tried from the most to the least preferred. The first mapping of a code point
    // wins, so the order of the calls below decides between subtables that disagree.
    const TTableCmap* cmap = FontTableCmap();
    if (!cmap) return;
    TFontContainer& fc = *fFontContainer;
    TCharacterList& characters = fc.Characters();
    characters.Clear();

    // Glyph 0 stands for missing characters when it is unnamed or named .notdef; a
    // mapping to it is no mapping.
    const bool skipGlyphZero =
        fc.Count() > 0 && (fc.Items(0)->Name().isEmpty() || fc.Items(0)->Name() == QStringLiteral(".notdef"));
    auto add = [&](int64_t aCodepoint, int32_t aGlyphIndex) {
        // Glyph indices come from the file and may lie outside the font; such mappings are
        // dropped.
        if (aGlyphIndex < 0 || aGlyphIndex >= fc.Count()) return;
        if (skipGlyphZero && aGlyphIndex == 0) return;
        int32_t index = 0;
        // The search uses the full 64-bit value, and a code point already present keeps its glyph.
        if (characters.Find(aCodepoint, index)) return;
        fc.AddCharacter(static_cast<int32_t>(aCodepoint), aGlyphIndex);
    };
    auto addAll = [&](const TCmapEncodingSubTable& aSubTable) {
        for (int i = 0; i < aSubTable.Count(); ++i) add(aSubTable.Get(i).Character, aSubTable.Get(i).GlyphIndex);
    };
    // Every record of a platform, in record order, but for some encodings.
    auto addPlatform = [&](uint16_t aPlatform, std::initializer_list<uint16_t> aSkipped) {
        for (int r = 0; r < cmap->GetNumberOfEncodingTables(); ++r) {
            const TCmapEncodingTableEntry* entry = cmap->GetCmapEncodingTableEntry(r);
            if (entry->PlatFormID != aPlatform) continue;
            if (std::find(aSkipped.begin(), aSkipped.end(), entry->PlatformSpecificEncodingID) != aSkipped.end())
                continue;
            addAll(*entry->CmapEncodingSubTable);
        }
    };

    // The Windows BMP subtable goes first and the full Unicode one then adds what it lacks, such
    // as code points above U+FFFF.
    if (const TCmapEncodingSubTable* bmp = cmap->GetCmapEncodingSubTable(3, 1)) addAll(*bmp);
    if (const TCmapEncodingSubTable* full = cmap->GetCmapEncodingSubTable(3, 10)) {
        // Format 13 maps whole ranges of characters to one glyph, as last-resort fonts do.
        fLastResort = full->SubTableFormat() == 13;
        addAll(*full);
    }
    // The symbol subtable counts only when the Unicode ones gave no character. Its presence alone
    // marks the font as symbol, which also shuts off the Macintosh and Unicode platform fallbacks
    // below.
    if (characters.Count() == 0) {
        if (const TCmapEncodingSubTable* symbol = cmap->GetCmapEncodingSubTable(3, 0)) {
            fc.SetIsSymbol(true);
            addAll(*symbol);
        }
    }
    if (!fc.IsSymbol()) {
        // Encodings 0, 1 and 10 have had their turn above, so only the other Windows encodings are
        // left to try.
        if (characters.Count() == 0) addPlatform(3, {0, 1, 10});
        if (const TCmapEncodingSubTable* mac = cmap->GetCmapEncodingSubTable(1, 0)) {
            // Taken before the loop, because the loop itself adds characters. Reading the count
            // inside would end the Mac Roman fallback after its first mapping.
            const int32_t before = characters.Count();
            for (int i = 0; i < mac->Count(); ++i) {
                const int32_t code = mac->Get(i).Character;
                const int32_t glyph = mac->Get(i).GlyphIndex;
                // These control codes are taken over unchanged even when Windows mappings exist,
                // as long as they are not mapped yet. Other codes need an empty map and go through
                // Mac Roman: code 128 becomes U+00C4.
                if (code == 0 || code == 8 || code == 9 || code == 13 || code == 29) {
                    add(code, glyph);
                } else if (before == 0) {
                    const int32_t unicode = MacRomanToUnicode(code);
                    if (unicode != -1) add(unicode, glyph);
                }
            }
        }
        // The last resort: the Unicode platform is read only if nothing before it gave a
        // character.
        if (characters.Count() == 0) addPlatform(0, {});
    }

    // Subtable (0, 5) holds the variation sequences. It has to come after the ordinary mappings,
    // because a sequence may refer to them.
    if (const TCmapEncodingSubTable* uvs = cmap->GetCmapEncodingSubTable(0, 5)) {
        const TUnicodeVariationSequences& sequences = uvs->UnicodeVariationSequences();
        for (int i = 0; i < sequences.Count(); ++i) {
            const TVariationSequence& s = sequences.Get(i);
            TGlyphContainer* glyph = nullptr;
            // A negative index means the sequence shows the base character's usual glyph; if the
            // base is not mapped, the sequence is dropped.
            if (s.GlyphIndex < 0) {
                if (!fc.GlyphByCodepoint(s.Base, glyph)) continue;
            } else {
                if (s.GlyphIndex >= fc.Count()) continue;
                glyph = fc.Items(s.GlyphIndex);
            }
            fc.UniVarSequences().AddSequence(s.Base, s.Selector, glyph);
        }
    }
}

// --- instance values --------------------------------------------------------------------

void TOpenTypeImporter::ImportVarInstances()
{
    // The OS/2 table describes only the default instance. The others start from its values, and
    // the axis values are updated last, when the classes of all instances are set.
    TFontContainer& fc = *fFontContainer;
    TVarInstance* defaultInstance = fc.GetDefaultVarInstance();
    if (!defaultInstance) return;
    if (const TTableOS_2* os2 = FontTableOS_2()) {
        defaultInstance->SetWidthClass(os2->usWidthClass);
        defaultInstance->SetWeightClass(os2->usWeightClass);
        defaultInstance->SetPanose(os2->panose);
        defaultInstance->SetFamilyClass(os2->sFamilyClass);
        defaultInstance->SetSelection(os2->fsSelection);
    }
    for (int32_t i = 0; i < fc.VarInstances().Count(); ++i) {
        TVarInstance* instance = fc.VarInstances().Items(i);
        if (instance == defaultInstance) continue;
        // The selection flags are not copied: they stay with the default instance.
        instance->SetWeightClass(defaultInstance->WeightClass());
        instance->SetWidthClass(defaultInstance->WidthClass());
        instance->SetFamilyClass(defaultInstance->FamilyClass());
        instance->SetPanose(defaultInstance->Panose());
    }
    for (int32_t i = 0; i < fc.VarInstances().Count(); ++i) fc.UpdateAxisValues(*fc.VarInstances().Items(i));
}

// --- variations -------------------------------------------------------------------------

void TOpenTypeImporter::ImportVariations(TVarImporter& aVarImporter)
{
    // A table the font lacks is skipped. The masters are instantiated last, after the variation
    // data has been loaded.
    if (TMemoryStream* gvar = RawTableStream("gvar")) aVarImporter.LoadFromStreamGvar(*gvar);
    if (TMemoryStream* avar = RawTableStream("avar")) aVarImporter.LoadFromStreamAvar(*avar);
    if (TMemoryStream* stat = RawTableStream("STAT")) aVarImporter.LoadFromStreamSTAT(*stat);
    if (TMemoryStream* mvar = RawTableStream("MVAR")) aVarImporter.LoadFromStreamMVAR(*mvar);
    aVarImporter.InstantiateMasters();
}

void TOpenTypeImporter::ImportItalicAngles()
{
    TFontContainer& fc = *fFontContainer;
    TFontMasters& masters = *fc.FontMasters();
    const TVariationAxes& axes = fc.VariationAxes();
    for (int32_t m = 0; m < masters.Count(); ++m) {
        TFontMaster* master = masters.Items(m);
        // Masters that are not primary keep the angle they have.
        if (!master->IsPrimary()) continue;
        for (int32_t a = 0; a < axes.Count(); ++a) {
            const TVariationAxis* axis = axes.Items(a);
            if (!axis->axisUsed || axis->AxisTag != TTag("slnt")) continue;
            // The axis position is used as the angle without conversion, since both count degrees
            // counter-clockwise: a master at slnt -12 gets an italic angle of -12. The test guards
            // against a master with fewer coordinates than axes.
            if (axis->LocationIndex() < master->Coordinates().Count())
                master->MetricsEx().SetItalicAngle(master->Coordinates()[axis->LocationIndex()]);
        }
    }
    // The caret of italic masters is measured on their "I".
    TFontFigures(fc).CalcCaretOffsets();
}

// --- outlines ---------------------------------------------------------------------------

void TOpenTypeImporter::ImportOutlines()
{
    TFontContainer& fc = *fFontContainer;
    TFontMaster* master = fc.FontMasters()->DefaultMaster();
    // Gives each glyph the layer that DefaultLayer dereferences later; the outline readers rely on
    // it.
    for (TGlyphContainer* glyph : fc) glyph->Layers().AddMaster(master);

    // The tables decide before the signature: a font with both loca and glyf is read as TrueType
    // whatever its version says. If neither branch applies, no outlines are read.
    if (FontTableLoca() && FontTableGlyf()) {
        if (fVersion.Raw() != 0x00010000) fVersion.Major = 1;
        RetrieveOutlinesFromGlyfTable();
    } else if (fVersion.Raw() == kVersionOTTO || fVersion.Raw() == kVersionOTTOReversed) {
        fVersion = TFixedRec::FromRaw(kVersionOTTO);
        RetrieveOutlinesFromCFFTable();
        fFontWasCFF = true;
    }

    // A composite may refer to a glyph with a higher index, so connections wait until the outlines
    // of the whole font are read. The fix-up after it runs in a loop of its own, once all
    // connections exist.
    for (TGlyphContainer* glyph : fc) glyph->InitCompositeConnections();
    for (TGlyphContainer* glyph : fc) DefaultLayer(*glyph).Outline()->FixAllNotAreXYValues();
}

void TOpenTypeImporter::RetrieveOutlinesFromGlyfTable()
{
    TExceptionHandler::StoreInfo(QStringLiteral("RetrieveOutlines"), QStringLiteral("GLYF"));
    const TTableLoca* loca = FontTableLoca();
    TTableGlyf* glyf = FontTableGlyf();
    const TTableMaxp* maxp = FontTableMaxp();
    const TTablePost* post = FontTablePost();
    if (!loca || !glyf || !maxp || !FontTableHmtx())
        RaiseFontException(
            QStringLiteral("The font is not valid, as maxp, glyf, loca, post and/ or hmtx table(s) are missing!"));

    TFontContainer& fc = *fFontContainer;
    TMemoryStream& glyfBytes = glyf->MemoryStream();
    const int64_t glyfSize = glyfBytes.Size();
    const int32_t numGlyphs = fc.Count();
    for (int32_t i = 0; i < numGlyphs; ++i) {
        TGlyphContainer& glyph = *fc.Items(i);
        int64_t begin = 0;
        int64_t end = 0;
        // A glyph's data runs from its own loca entry to the next one. Offsets 0, 120, 120 give
        // glyph 0 the first 120 bytes and leave glyph 1 empty. Without a next entry both ends stay
        // 0, which also means empty.
        if (i + 1 < loca->Count()) {
            begin = loca->Items(i)->Offset;
            end = loca->Items(i + 1)->Offset;
        }
        if (begin != end) {
            TOutlineBase& outline = *DefaultLayer(glyph).Outline();
            // Offsets that run backwards or past the end of glyf are not read: the glyph stays
            // empty with a warning, and the import goes on.
            if (end >= begin && end <= glyfSize) {
                try {
                    outline.LoadFromGlyfStream(glyfBytes, i, begin, end);
                } catch (const Exception&) {
                    // Reading may have stopped halfway; clearing drops the partial outline, so one
                    // damaged glyph does not end the import.
                    outline.Clear();
                }
            } else {
                TWarningCollector::AddFmt(
                    QStringLiteral("[fixed] Glyph index %d offsets not correct: GlyphOffsetBegin %d GlyphOffsetEnd %d"),
                    {i, begin, end});
            }
        }
        if (post) glyph.SetName(post->GetPostScriptName(i));
        // Runs from 20 towards 100: glyph 50 of 100 gives 60. The cast to double comes before the
        // division, which would otherwise yield 0 for each glyph.
        DoProgress(20 + static_cast<int32_t>(Round(static_cast<double>(i) / numGlyphs * 80)));
    }
}

void TOpenTypeImporter::RetrieveOutlinesFromCFFTable()
{
    TExceptionHandler::StoreInfo(QStringLiteral("RetrieveOutlines"), QStringLiteral("CFF"));
    const TTableCmap* cmap = FontTableCmap();
    TTableCFF* cff = FontTableCFF();
    const TTablePost* post = FontTablePost();
    if (!cmap || !cff || !post || !FontTableHmtx()) {
        // Asked first, so that a CFF2 font gets its own message rather than being called invalid.
        if (fFontTables->TableByName("CFF2"))
            RaiseFontException(QStringLiteral("The font contains an unsupported CFF2 table. Do visit our website to see "
                                              "if a more recent version supports it."));
        RaiseFontException(QStringLiteral("The font is not valid, as maxp, CFF, post and/ or hmtx table(s) are missing!"));
    }

    TFontContainer& fc = *fFontContainer;
    // A Type 2 charstring can build an accented glyph from two others, named by their Adobe
    // standard encoding codes. This lookup turns such a code into a glyph index through the cmap,
    // which is why cmap is required here.
    const TStandardCodeToGlyphIndex standardCode = [cmap](int32_t aCode) {
        return cmap->GetGlyphIndexFromAdobeStandardEncodingVector(aCode);
    };
    // The document and the CFF table may disagree on the number of glyphs; glyphs beyond the
    // smaller count get neither outline nor name here.
    const int32_t n = std::min(fc.Count(), cff->GetGlyphCount());
    const TUpdateScope update(fc, true);
    for (int32_t i = 0; i < n; ++i) {
        TGlyphContainer& glyph = *fc.Items(i);
        TGlyphLayerMaster& layer = DefaultLayer(glyph);
        try {
            cff->GetGlyphOutlines(i, standardCode, layer);
        } catch (const Exception&) {
            layer.Outline()->Clear();
        }
        QString name = post->GetPostScriptName(i);
        // A post table of format 3 carries no names, so the CFF table's own name steps in.
        if (name.isEmpty()) name = cff->GetGlyphName(i);
        glyph.SetName(name);
        DoProgress(20 + static_cast<int32_t>(Round(static_cast<double>(i) / n * 80)));
    }
}

// --- metrics ----------------------------------------------------------------------------

void TOpenTypeImporter::ImportVariationMetrics()
{
    TFontContainer& fc = *fFontContainer;
    TFontMaster* master = fc.FontMasters()->DefaultMaster();
    TVariationMetrics& m = master->Metrics();
    TMetricsExtended& x = master->MetricsEx();
    const int32_t unitsPerEm = fc.GlobalMetrics().UnitsPerEm();

    // The order matters: later steps fill only what earlier ones left at 0, or copy from x. The
    // x-height and cap height also need outlines and the character map to be imported already.
    if (const TTableHhea* hhea = FontTableHhea()) hhea->VariationMetricsImport(m, x);
    const TTablePost* post = FontTablePost();
    if (post) post->GlobalMetricsImport(x);
    if (const TTableVhea* vhea = FontTableVhea()) {
        fc.SetIncludesVertical(true);
        vhea->VariationMetricsImport(m);
    } else {
        // Without vhea the em is split evenly about the baseline: 1000 units give 500 and -500.
        // Values other than 0 are kept.
        if (m.f_vasc == 0) m.f_vasc = static_cast<int32_t>(RoundValue(unitsPerEm * 0.5));
        if (m.f_vdsc == 0) m.f_vdsc = -static_cast<int32_t>(RoundValue(unitsPerEm * 0.5));
    }
    if (const TTableOS_2* os2 = FontTableOS_2()) {
        os2->VariationMetricsImport(m);
    } else {
        // Without OS/2 the ascender, descender and line gap come from x, so hhea has to be
        // imported before this point. The clipping values take the same figures.
        m.f_hasc = x.fAscender;
        m.f_hcla = x.fAscender;
        m.f_hdsc = x.fDescender;
        m.f_hcld = x.fDescender;
        m.f_hlgp = x.fLineGap;
    }
    // The top of a reference letter's ink, else a share of the em.
    auto measured = [&](int32_t aCodepoint, double aShare) {
        TGlyphContainer* glyph = nullptr;
        int32_t value = 0;
        // The box's Bottom is its highest y, so this is the top of the letter. A missing letter or
        // one without ink leaves 0 and takes the share: 0.7 of 2048 units rounds to 1434.
        if (fc.GlyphByCodepoint(aCodepoint, glyph))
            value = static_cast<int32_t>(RoundValue(DefaultLayer(*glyph).Outline()->BoundingBoxInk().Bottom));
        if (value == 0) value = static_cast<int32_t>(RoundValue(unitsPerEm * aShare));
        return value;
    };
    if (m.f_xhgt == 0) m.f_xhgt = measured(0x0078, 0.5);
    if (m.f_cpht == 0) m.f_cpht = measured(0x0048, 0.7);
    if (post) post->VariationMetricsImport(m);
    if (const TTableGasp* gasp = FontTableGasp()) gasp->VariationMetricsImport(m);
}

void TOpenTypeImporter::ImportGlyphMetrics(bool aKeepOffset)
{
    const TTableHmtx* hmtx = FontTableHmtx();
    // A font without outline tables may lack hmtx: its glyphs keep empty metrics.
    if (!hmtx) return;
    const TTableVmtx* vmtx = FontTableVmtx();
    TFontContainer& fc = *fFontContainer;
    // With this flag set, hmtx's left side bearings are not used and the glyph gets only its
    // width. aKeepOffset comes first in the choice below and overrides the flag.
    const bool widthOnly = (fc.GlobalMetrics().Flags() & kFlagLeftSideBearingAtZero) != 0;
    for (int32_t i = 0; i < fc.Count(); ++i) {
        TGlyphLayerMaster& layer = DefaultLayer(*fc.Items(i));
        TOutlineMetrics& metrics = layer.Metrics();
        const int32_t width = hmtx->GetHorizontalMetricsWidth(i);
        if (aKeepOffset)
            metrics.InitMetricsZX13(hmtx->GetHorizontalMetricsLeftSide(i), width);
        else if (widthOnly)
            metrics.InitAW(width);
        else
            metrics.InitHmtxMetrics(hmtx->GetHorizontalMetricsLeftSide(i), width);
        if (vmtx) metrics.InitVerticalMetrics(vmtx->GetVerticalMetricsTopSide(i), vmtx->GetVerticalMetricsHeight(i));
    }
    // Callers that keep the offsets stop here. For the others the adjustment runs in a second
    // loop, when all default layers have their metrics.
    if (aKeepOffset) return;
    for (TGlyphContainer* glyph : fc) DefaultLayer(*glyph).ProcessHorDiff();
}

} // namespace vellumite
