/*
 * Holds the parts of a font document together: it creates and destroys them in dependency order,
 * fills a new document, copies one from another, and keeps the glyph list, the code point map and
 * the design space in step. The list owns the glyphs, while mappings, features and variation
 * sequences refer to them and are therefore cleared first; the glyphs in turn go before the
 * masters their layers are bound to. Glyph numbers are renewed lazily, by UpdateIndexes ahead of a
 * lookup by code point. Design space changes end in AxesChanged or MastersChanged, which
 * invalidate interpolated results and refresh the axis values.
 */
#include "font/font_container.h"

#include "font/character_ranges.h"
#include "font/glyph_naming.h"
#include "font/metrics_commands.h"
#include "fontdata/font_data_types.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/unicode_names.h"
#include "foundation/update_scope.h"
#include "glyph/layer_outline.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/numeric.h"
#include "variations/glyph_interpolators.h"
#include "variations/metrics_interpolators.h"

#include <optional>

namespace vellumite {

namespace {

// The layer stacks of every font interpolate their layers with the outline
// interpolator, and the master lists their font-wide metrics with the metric
// interpolators. The hooks are process-wide, so they are set once while the program
// starts, before any font exists or any worker thread runs, and never written again.
[[maybe_unused]] const bool gGlyphLayerInterpolatorInstalled = [] {
    InstallGlyphLayerInterpolator();
    InstallFontMetricsInterpolators();
    return true;
}();

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

TFontContainer::TFontContainer() : TGlyphListEx(true)
{
    // A tick count taken at creation. AssignZX14 overwrites it, so a copy carries the id of its
    // source.
    fFontId = GetTickCount();
    fEvents = std::make_unique<TFontContainerEventManager>(this);
    fCharacters = std::make_unique<TCharacterList>(this);
    fUniVarSequences = std::make_unique<TUniVarSequences>(this);
    fPalettes = std::make_unique<TPalettesList>();
    fGlobalMetrics = std::make_unique<TGlobalMetrics>();
    fGaspRanges = std::make_unique<TGaspRanges>();
    fUnknownTables = std::make_unique<TUnknownTables>();
    fHintingTables = std::make_unique<THintingTables>();
    fIsUpdating = false;
    // The feature set is handed a font whose tags, axes, masters and instances do not exist yet,
    // so creating it must not reach for them.
    fFeatureSet = TCustomFontFeatureSet::Create(*this);
    fTags = std::make_unique<TTagSettings>();
    fLayerInstance = std::make_unique<TBaseLayerInstance>();
    // The masters, instances and style attributes below keep working with this object through a
    // plain pointer, so it has to be created before them and destroyed after them.
    fVariationAxes = std::make_unique<TVariationAxes>();
    fFontMasters = std::make_unique<TFontMasters>(fVariationAxes.get());
    fVarInstances = std::make_unique<TVarInstances>(fVariationAxes.get());
    fStyleAttributes = std::make_unique<TStyleAttributes>(fVariationAxes.get());
    fItemVariationStore = std::make_unique<TItemVariationStore>();
    fVariableFonts = std::make_unique<TVFVariableFonts>();
    fGlyphNames.reset(new TFontGlyphNames(*this));
    fAutoUpdateLinkedMetrics = true;
}

TFontContainer::~TFontContainer()
{
    // What refers to glyphs goes before the glyphs, and the glyphs before the tags and
    // the design space their layers are bound to.
    fGlyphNames.reset();
    fFeatureSet.reset();
    fDeletedCharacters.reset();
    // The glyphs go below: their code point lists need not follow the mappings out.
    if (fCharacters) fCharacters->DiscardAll();
    fCharacters.reset();
    fUniVarSequences.reset();
    fDeletedGlyphList.reset();
    Clear();
    // The layer instance may point at a master, so it is released ahead of the masters.
    fLayerInstance.reset();
    fVariableFonts.reset();
    fFontMasters.reset();
    fVarInstances.reset();
    fStyleAttributes.reset();
    fVariationAxes.reset();
    fItemVariationStore.reset();
    fHintingTables.reset();
    fUnknownTables.reset();
    fGaspRanges.reset();
    fGlobalMetrics.reset();
    fPalettes.reset();
    fTags.reset();
    fEvents.reset();
}

// Null when the glyph belongs to no container or to one that is not a font document.
TFontContainer* FontContainerOf(const TGlyphContainer& aGlyph)
{
    return dynamic_cast<TFontContainer*>(aGlyph.FontContainer());
}

// ---------------------------------------------------------------------------
// Whole document

namespace {

// Runs aCall inside an update bracket that is closed also when aCall raises; the
// first error passes on.
template <typename F> void InBracket(TFontContainer& aFont, bool aDispatch, F aCall)
{
    const TUpdateScope update(aFont, aDispatch);
    aCall();
}

} // namespace

TPanose TFontContainer::SymbolPanose()
{
    TPanose p;
    p.FamilyType = 5;
    p.Weight = 1;
    p.Contrast = 1;
    return p;
}

TPanose TFontContainer::UnicodePanose()
{
    TPanose p;
    p.FamilyType = 2;
    return p;
}

void TFontContainer::Init(bool aIsSymbol, int32_t aFontEmbedding)
{
    InBracket(*this, true, [&] {
        ClearAll();
        fIsSymbol = aIsSymbol;
        // The default master has to stand before the first AddGlyph: InsertGlyph gives a new glyph
        // a layer only when there is one. The end of this method also uses DefaultMaster() without
        // a check.
        ForceDefaultInstance();

        TGlobalMetrics& gm = *fGlobalMetrics;
        gm.SetUnitsPerEm(2048);
        // A 16.16 fixed-point number: 0x00010000 is revision 1.0.
        gm.SetFontRevision(0x00010000);
        // One clock reading in UTC serves both dates, so a new font is created and modified at the
        // same moment.
        const int64_t now = DateTimeToLongDateTime(LocalTimeToUTC(Now()));
        gm.SetCreated(now);
        gm.SetModified(now);
        gm.SetFontEmbedding(aFontEmbedding);

        TVarInstance* instance = GetDefaultVarInstance();
        instance->SetPanose(aIsSymbol ? SymbolPanose() : UnicodePanose());
        if (aIsSymbol) gm.SetCodePageRange1(0x80000000u);
        gm.SetVendID(TTag("QZ  "));

        // ClearAll has emptied the list, so .notdef becomes glyph 0, where OpenType expects it,
        // and space becomes glyph 1.
        TGlyphContainer* notdef = AddGlyph();
        notdef->SetName(QStringLiteral(".notdef"));
        if (TGlyphLayerMaster* layer = notdef->Layers().DefaultMaster())
            layer->AddMissingGlyphOutlines(1024, 1280, 32, 180);

        TGlyphContainer* space = AddGlyph();
        space->SetName(QStringLiteral("space"));
        if (TOutlineMetrics* metrics = space->DefaultMetrics()) metrics->InitMetrics(0, 550, false);

        // A symbol font has its characters in the private use area, so the space moves from 0x20
        // to 0xF020. Other fonts map both the space and the no-break space to the one glyph.
        if (aIsSymbol) {
            AddCharacter(0xF020, space->GlyphIndex());
        } else {
            AddCharacter(0x0020, space->GlyphIndex());
            AddCharacter(0x00A0, space->GlyphIndex());
        }

        gm.FontName().ForceName(QStringLiteral("New Font"));
        instance->NameTypographicSubfamily().ForceName(QStringLiteral("Regular"));

        // A single range up to 65535, the largest 16-bit value, covers every size. The default
        // master's gsp0 metric gets the same limit.
        fGaspRanges->AddGaspRange(65535, 10);
        fFontMasters->DefaultMaster()->Metrics().f_gsp0 = 65535;
    });
}

// Follows the order of the destructor but keeps the parts themselves. The global metrics and the
// symbol flag are not reset here; Init and AssignZX14 set them afterwards.
void TFontContainer::ClearAll()
{
    fFeatureSet->Clear(true);
    fPalettes->Clear();
    fCharacters->Clear();
    fUniVarSequences->Clear();
    fGaspRanges->Clear();
    fHintingTables->Clear();
    fUnknownTables->Clear();
    // The glyphs go before the design space their layers are bound to.
    Clear();
    // Let go of the layer in use before the master behind it is freed.
    fLayerInstance->SetLayer(nullptr);
    fFontMasters->Clear();
    fVarInstances->Clear();
    fStyleAttributes->Clear();
    fVariationAxes->Clear();
    fVariableFonts->Clear();
    fTags->Reset();
}

// Narrower than ClearAll: the glyphs, the design space, the metrics and the tags stay.
void TFontContainer::Empty()
{
    fFeatureSet->Clear(true);
    fPalettes->Clear();
    fCharacters->Clear();
    fUniVarSequences->Clear();
}

// The caller owns the glyph. It knows this font but is not in the glyph list, so it has no place
// in the numbering and counts in no walk over the font's glyphs.
std::unique_ptr<TGlyphContainer> TFontContainer::CreateTempGlyph()
{
    return std::make_unique<TGlyphContainer>(this, true);
}

void TFontContainer::AssignZX14(const TFontContainer& aSource)
{
    // Without this test ClearAll would wipe the source before it is copied.
    if (&aSource == this) return;
    InBracket(*this, false, [&] {
        ClearAll();
        fPalettes->Assign(*aSource.fPalettes);
        fFontId = aSource.fFontId;
        fIncludesVertical = aSource.fIncludesVertical;
        fIsSymbol = aSource.fIsSymbol;
        fColorPaletteIndex = aSource.fColorPaletteIndex;
        fColorPaletteEntryIndex = aSource.fColorPaletteEntryIndex;

        // The axes come first because masters, instances and style attributes describe locations
        // on them, and the whole design space comes before the glyphs, whose layers are bound to
        // it.
        fVariationAxes->Assign(*aSource.fVariationAxes);
        fFontMasters->Assign(*aSource.fFontMasters);
        fVarInstances->Assign(*aSource.fVarInstances);
        fStyleAttributes->Assign(*aSource.fStyleAttributes);
        fVariableFonts->Assign(*aSource.fVariableFonts);

        // A master in use stays a master of the copy (found by its name); any other
        // location is taken over by its tuple.
        if (TBaseLayer* layer = aSource.fLayerInstance->Layer()) {
            const int32_t masterIndex = aSource.fFontMasters->IndexOf(dynamic_cast<TFontMaster*>(layer));
            TFontMaster* master = nullptr;
            if (masterIndex >= 0) {
                const QString name = layer->GetName();
                for (int32_t i = 0; i < fFontMasters->Count() && !master; ++i)
                    if (fFontMasters->Items(i)->GetName() == name) master = fFontMasters->Items(i);
                // With no master of that name, the one at the same position is taken. If that
                // fails too, the location is taken over by its tuple below.
                if (!master && masterIndex < fFontMasters->Count()) master = fFontMasters->Items(masterIndex);
            }
            if (master)
                fLayerInstance->SetLayer(master);
            else
                fLayerInstance->SetInstance(layer->GetTuple());
        }

        fTags->Assign(*aSource.fTags);
        fGlobalMetrics->Assign(*aSource.fGlobalMetrics);

        // The list is empty after ClearAll, so this adds as many fresh glyphs as the source has,
        // numbered from 0, and the next call fills them pair by pair.
        SetGlyphCount(aSource.Count());
        AssignGlyphsZX14(aSource);

        // Mappings, variation sequences and features refer to glyphs, so they are copied only now
        // that the glyphs stand.
        fCharacters->Assign(*aSource.fCharacters);
        fUnknownTables->Assign(*aSource.fUnknownTables);
        fHintingTables->Assign(*aSource.fHintingTables);
        fGaspRanges->Assign(*aSource.fGaspRanges);
        fUniVarSequences->Assign(*aSource.fUniVarSequences);
        fFeatureSet->AssignZX14(*aSource.fFeatureSet);
    });
}

// Pairs glyphs by position, so aSource must have at least as many glyphs as this font.
void TFontContainer::AssignGlyphsZX14(const TFontContainer& aSource)
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->AssignZX14(*aSource.Items(i));
}

void TFontContainer::AssignOtherFields(const TFontContainer& aSource)
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetOTTypeCalc(aSource.Items(i)->OTTypeCalc());
}

// Moves every mapping to the other encoding. A mapping without a counterpart is removed through
// RemoveCharacter, which raises outside an update bracket, so the caller has to open one first.
void TFontContainer::SetIsSymbol(bool aValue)
{
    if (aValue == fIsSymbol) return;
    fIsSymbol = aValue;
    fHaveGlyphIndexesChanged = true;
    // Counts down because RemoveCharacter takes the entry out of the list being walked.
    for (int32_t i = fCharacters->Count() - 1; i >= 0; --i) {
        TCharacterContainer* c = fCharacters->GetItem(i);
        const int64_t cp = c->Codepoint();
        // Stays -1 for a code point outside 0 to 0x10FFFF. Such a mapping is dropped, as is one
        // that converts to 0.
        int32_t converted = -1;
        if (cp >= 0 && cp <= 0x10FFFF)
            converted = aValue ? UnicodeToSymbolCode(static_cast<int32_t>(cp))
                               : AnsiCodeToUnicode(static_cast<int32_t>(cp));
        if (converted <= 0)
            RemoveCharacter(c);
        else
            c->SetCodepoint(converted);
    }
    for (int32_t i = 0; i < fCharacters->Count(); ++i) fCharacters->GetItem(i)->InvalidateStates();
    fHaveEncodingChanged = true;
    // The new code points no longer follow the old order, and two old ones may have landed on the
    // same new one. Lookups need a sorted list without doubles.
    fCharacters->SetSortedByCodepoint(false);
    fCharacters->RemoveDuplicates();
}

// The instances get the symbol classification even when the font was a symbol font already and
// SetIsSymbol returns at once. The character ranges come last because they depend on the converted
// code points.
void TFontContainer::ConvertToSymbolEx()
{
    SetIsSymbol(true);
    for (int32_t i = 0; i < fVarInstances->Count(); ++i) {
        fVarInstances->Items(i)->SetPanose(SymbolPanose());
        fVarInstances->Items(i)->SetFamilyClass(0x0C00);
    }
    TFontCharacterRanges(*this).AutoCalcCharRanges();
}

void TFontContainer::ConvertToUnicodeEx()
{
    SetIsSymbol(false);
    for (int32_t i = 0; i < fVarInstances->Count(); ++i) {
        fVarInstances->Items(i)->SetPanose(UnicodePanose());
        fVarInstances->Items(i)->SetFamilyClass(0);
    }
    TFontCharacterRanges(*this).AutoCalcCharRanges();
}

void TFontContainer::DoProgress(int32_t aPercentage)
{
    if (fOnProgress) fOnProgress(this, QString(), aPercentage, false);
}

// An open-contour stroke mode wins over the fill mode: ocSingleStroke with fill mode 1 still gives
// gomFMX_OpenContours. Otherwise 0 means winding and any other value alternate.
TGlyphOutlineMode TFontContainer::OutlineMode(TOpenContours aOpenContours, int32_t aGlyphOutlineFillMode)
{
    if (aOpenContours == ocSingleStroke || aOpenContours == ocDoubleStroke) return gomFMX_OpenContours;
    return aGlyphOutlineFillMode != 0 ? gomFMX_Alternate : gomFMX_Winding;
}

// ---------------------------------------------------------------------------
// Every glyph

void TFontContainer::ClearAnchorSelections()
{
    ForEachGlyph([](TGlyphContainer& g) {
        if (TAnchorSelection* selection = g.AnchorSelection()) selection->Clear();
    });
}

void TFontContainer::CalcCombinedStates()
{
    ForEachGlyph([](TGlyphContainer& g) { g.Layers().CalcCombinedStates(); });
}

// An empty set does not mean "nothing": it takes the glyph's own ClearFlags(), since DoFlagChange
// would have no flag to remove.
void TFontContainer::ClearFlags(TGlyphContainerFlags aFlags)
{
    ForEachGlyph([&](TGlyphContainer& g) {
        if (aFlags.Empty())
            g.ClearFlags();
        else
            g.DoFlagChange({}, aFlags);
    });
}

void TFontContainer::ClearReferences()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ClearReferences(); });
}

// Sets the mark on the glyphs without checking anything and records the change.
// InvalidateValidationIssues works on the layers instead and leaves fHaveValidationChanged alone.
void TFontContainer::ClearValidationIssues()
{
    fHaveValidationChanged = true;
    ForEachGlyph([](TGlyphContainer& g) { g.SetHasValidationIssues(false); });
}

void TFontContainer::InvalidateValidationIssues()
{
    ForEachGlyph([](TGlyphContainer& g) { g.Layers().InvalidateValidationIssues(); });
}

void TFontContainer::InitOTTypeCalc(bool aRecalcOTType)
{
    // A suffixed name takes its base's class: names are looked up, and none changes here.
    std::optional<TFastGlyphNameSearchScope> window;
    // Held in an optional of the whole method, so the fast name search stays open during the walk
    // below and is not opened when no type is recalculated.
    if (aRecalcOTType) window.emplace(GlyphNames());
    ForEachGlyph([&](TGlyphContainer& g) { g.InitOTTypeCalc(aRecalcOTType); });
}

void TFontContainer::UpdateUsageFlags(bool aRecalcOTType)
{
    fFeatureSet->MarkGlyphFlags(aRecalcOTType);
    UpdateGlyphMemberFlags();
}

void TFontContainer::UpdateGlyphMemberFlags()
{
    // The flags are cleared on the whole font before any is set, so that clearing one glyph cannot
    // wipe a flag set while another was handled.
    ClearFlags({gfIsCompositeGlyphMember, gfIsColorGlyphMember, gfUVS});
    ForEachGlyph([](TGlyphContainer& g) { g.UpdateGlyphMemberFlags(); });
    for (int32_t i = 0; i < fUniVarSequences->Count(); ++i)
        if (TGlyphContainer* g = fUniVarSequences->Items(i)->Glyph) g->DoFlagChange({gfUVS}, {});
}

// ---------------------------------------------------------------------------
// Glyphs and the code point map

TGlyphContainer* TFontContainer::AddGlyph()
{
    return InsertGlyph(Count());
}

// aGlyphIndex may equal Count(), which appends. The list takes ownership; the returned pointer is
// for use only.
TGlyphContainer* TFontContainer::InsertGlyph(int32_t aGlyphIndex)
{
    if (aGlyphIndex < 0 || aGlyphIndex > Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    auto glyph = std::make_unique<TGlyphContainer>(this, false);
    TGlyphContainer* g = glyph.get();
    Insert(aGlyphIndex, std::move(glyph));
    if (TFontMaster* master = fFontMasters->DefaultMaster()) g->Layers().AddMaster(master);
    // The glyph is already in the list here. Appended to five glyphs it is number 5 and no other
    // number changes; inserted at 2 it pushes the later ones up, so the numbers have to be
    // renewed.
    if (aGlyphIndex == Count() - 1)
        g->SetGlyphIndex(aGlyphIndex);
    else
        GlyphIndexesChanged();
    return g;
}

TGlyphContainer* TFontContainer::InsertGlyphEx(int32_t aGlyphIndex)
{
    TGlyphContainer* g = InsertGlyph(aGlyphIndex);
    g->SetName(Format(QStringLiteral("_%d"), {aGlyphIndex}));
    // The width is six tenths of the em, rounded: 1229 for 2048 units, 600 for 1000.
    if (TOutlineMetrics* metrics = g->DefaultMetrics())
        metrics->InitAW(static_cast<double>(Round(fGlobalMetrics->UnitsPerEm() * 0.6)));
    return g;
}

TGlyphContainer* TFontContainer::AddCharacterEx(int32_t aCodepoint)
{
    TGlyphContainer* g = AddGlyph();
    if (fIsSymbol) {
        g->SetName(QStringLiteral("u") + Format(QStringLiteral("%.4x"), {aCodepoint}));
    } else {
        QString name = GlyphNameForCodepoint(aCodepoint, QString());
        // At least four lower-case hex digits: 0x41 gives u0041 and 0x1F600 gives u1f600.
        if (name.isEmpty()) name = QStringLiteral("u") + Format(QStringLiteral("%.4x"), {aCodepoint});
        g->SetName(name);
        const TUnicodeMapping* info =
            GlobalUnicodeNames ? GlobalUnicodeNames->GetUnicodeCodePointInfo(aCodepoint) : nullptr;
        // A code point without Unicode data, or a run without the name table, leaves the glyph
        // type and width as they were. A nonspacing mark gets its type but not the default width.
        if (info) {
            if (info->GeneralCategory == gcNonspacingMark) {
                g->SetOTType(gotMark);
            } else {
                g->SetOTType(gotBase);
                if (TOutlineMetrics* metrics = g->DefaultMetrics())
                    metrics->InitAW(static_cast<double>(Round(fGlobalMetrics->UnitsPerEm() * 0.6)));
            }
        }
    }
    // AddGlyph has just appended the glyph, so it is the last one.
    AddCharacter(aCodepoint, Count() - 1);
    return g;
}

void TFontContainer::AddCharacter(int32_t aCodepoint, int32_t aGlyphIndex)
{
    fCharacters->Add(aCodepoint, aGlyphIndex);
}

void TFontContainer::AddCharacters(const TIntegerList& aCodepoints, int32_t aGlyphIndex)
{
    for (int32_t cp : aCodepoints) AddCharacter(cp, aGlyphIndex);
}

// Removes the mappings that lead to the glyph, not the glyph. They are marked first and deleted
// together, so the list does not shrink under the loop. A null or foreign glyph is ignored.
void TFontContainer::DeleteByGlyph(TCustomGlyphContainer* aGlyph)
{
    auto* glyph = dynamic_cast<TGlyphContainer*>(aGlyph);
    if (!glyph) return;
    for (int32_t i = 0; i < fCharacters->Count(); ++i) {
        TCharacterContainer* c = fCharacters->GetItem(i);
        if (c->Glyph() == glyph) c->MarkForDeletion();
    }
    glyph->CodePointList().Clear();
    fCharacters->DeleteMarkedForDeletion();
}

void TFontContainer::DeleteCharactersByCodepoint(const TIntegerList& aCodepoints)
{
    for (int32_t cp : aCodepoints) {
        int32_t index = 0;
        if (fCharacters->Find(cp, index)) RemoveCharacter(fCharacters->GetItem(index));
    }
}

// The mapping is not freed but moves to fDeletedCharacters with code point -1. One that is not in
// the list is left alone.
void TFontContainer::RemoveCharacter(TCharacterContainer* aCharacterContainer)
{
    if (!fDeletedCharacters) throw EListError(QStringLiteral("A mapping can only be removed inside an update bracket"));
    std::unique_ptr<TCharacterContainer> c = fCharacters->Extract(aCharacterContainer);
    if (!c) return;
    c->SetCodepoint(-1);
    fDeletedCharacters->Append(std::move(c));
}

// Clears the references to marked glyphs out of the mappings, features and variation sequences;
// the glyph list itself is not changed here.
void TFontContainer::DeleteMarkedGlyphs()
{
    fCharacters->DeleteMarkedGlyphs();
    fFeatureSet->DeleteMarkedGlyphs();
    fUniVarSequences->DeleteMarkedGlyphs();
}

void TFontContainer::MoveGlyph(int32_t CurIndex, int32_t NewIndex)
{
    Move(CurIndex, NewIndex);
    GlyphIndexesChanged();
}

void TFontContainer::SetGlyphCount(int32_t aCount)
{
    // A negative count is taken as 0. Surplus glyphs go from the end, so the numbers of the
    // remaining ones hold.
    if (aCount < 0) aCount = 0;
    // Nothing may keep referring to a surplus glyph once it is freed.
    while (Count() > aCount) {
        TGlyphContainer* surplus = Items(Count() - 1);
        DeleteByGlyph(surplus);
        for (int32_t i = fUniVarSequences->Count() - 1; i >= 0; --i)
            if (fUniVarSequences->Items(i)->Glyph == surplus) fUniVarSequences->Delete(i);
        Delete(Count() - 1);
    }
    for (int32_t k = 0; k < aCount; ++k) {
        auto glyph = std::make_unique<TGlyphContainer>(this, false);
        glyph->SetGlyphIndex(k);
        Add(std::move(glyph));
    }
    fDirtyGlyphIndexes = false;
}

void TFontContainer::RemoveGlyphsWithoutLayer(TBaseLayer* aLayer)
{
    InBracket(*this, false, [&] {
        ForEachGlyph([&](TGlyphContainer& g) {
            if (g.Layers().FindByLayer(aLayer)) g.MarkGeneric(aLayer);
        });
        // A separate pass, so that deletion is decided only after every MarkGeneric call has been
        // made. The colour layers follow in a third pass, once all marks for deletion are set.
        ForEachGlyph([](TGlyphContainer& g) {
            if (!g.States().Contains(gsGeneric)) g.MarkForDeletion();
        });
        ForEachGlyph([](TGlyphContainer& g) { g.RemoveDeletedGlyphsFromColor(); });
        PrepareForGlyphDeletion();
        DataForUndoStored();
    });
}

TCustomGlyphAnchors* TFontContainer::GlyphAnchors() const { return fFeatureSet ? fFeatureSet->GlyphAnchors() : nullptr; }

bool TFontContainer::GlyphByCodepoint(int32_t aCodePoint, TGlyphContainer*& aGlyph)
{
    aGlyph = nullptr;
    // Renumbers first if needed, because callers such as GlyphIndexByCodepoint read the glyph's
    // index straight after the lookup.
    UpdateIndexes();
    int32_t index = 0;
    if (!fCharacters->Find(aCodePoint, index)) return false;
    aGlyph = fCharacters->GetItem(index)->Glyph();
    return true;
}

bool TFontContainer::GlyphByCodepoint(int32_t aCodePoint, TCustomGlyphContainer*& aGlyph) const
{
    TGlyphContainer* g = nullptr;
    // The cast is needed because the lookup may renumber glyphs, so even this const call can write
    // to the font.
    const bool found = const_cast<TFontContainer*>(this)->GlyphByCodepoint(aCodePoint, g);
    aGlyph = g;
    return found;
}

int32_t TFontContainer::GlyphIndexByCodepoint(int32_t aCodepoint)
{
    TGlyphContainer* g = nullptr;
    return GlyphByCodepoint(aCodepoint, g) ? g->GlyphIndex() : -1;
}

bool TFontContainer::CharacterIsIncomplete(int32_t aCodepoint) const
{
    // False also for a code point without a mapping, so false does not prove that the character
    // exists.
    int32_t index = 0;
    if (!fCharacters->Find(aCodepoint, index)) return false;
    return fCharacters->GetItem(index)->IsIncomplete();
}

bool TFontContainer::CharacterMissingOutlines(int32_t aCodepoint) const
{
    int32_t index = 0;
    if (!fCharacters->Find(aCodepoint, index)) return false;
    return fCharacters->GetItem(index)->MissingOutlines();
}

void TFontContainer::UpdateIndexes()
{
    // Costs nothing while the numbers are current, so it can be called ahead of each lookup.
    if (!fDirtyGlyphIndexes) return;
    fDirtyGlyphIndexes = false;
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetGlyphIndex(i);
}

// ---------------------------------------------------------------------------
// The outline model's and the metrics' view

TCustomGlyphContainer* TFontContainer::GlyphByName(const QString& aName) const
{
    TGlyphContainer* glyph = nullptr;
    return fGlyphNames->GlyphByName(aName, glyph) ? glyph : nullptr;
}

void TFontContainer::BeginFastGlyphNameSearch() { fGlyphNames->BeginFastGlyphNameSearch(); }

void TFontContainer::EndFastGlyphNameSearch() { fGlyphNames->EndFastGlyphNameSearch(); }

double TFontContainer::ItalicAngle(const TBaseLayer* aLayer) const
{
    return TFontMetricsCommands(const_cast<TFontContainer&>(*this)).ItalicAngle(aLayer);
}

// Every glyph is asked because any of them may hold aMember. Glyphs without a main outline are
// skipped, and the shift is horizontal only.
void TFontContainer::MoveCompositeMembers(TCustomGlyphContainer* aMember, double aDiffX)
{
    ForEachGlyph([&](TGlyphContainer& g) {
        if (TOutlineBase* outline = g.Layers().MainOutline()) outline->MoveGlyph(aMember, aDiffX, 0);
    });
}

bool TFontContainer::ValidPaletteId(int64_t aPaletteEntryIndex) const
{
    // The text colour is valid even in a font without palettes. Otherwise palette 0 decides: with
    // 19 colours, 0 to 18 are valid.
    if (aPaletteEntryIndex == 0xFFFF) return true;
    if (fPalettes->Count() == 0) return false;
    return aPaletteEntryIndex >= 0 && aPaletteEntryIndex < fPalettes->Items(0)->Count();
}

bool TFontContainer::ValidPaletteIndex(int32_t aPaletteIndex) const
{
    return aPaletteIndex >= 0 && aPaletteIndex < fPalettes->Count();
}

TAlphaColor TFontContainer::PaletteColor(int32_t aPaletteIndex, int32_t aEntry) const
{
    // The palette is checked before the entry, so the foreground entry of a palette that does not
    // exist gives opaque black, as does an entry out of range.
    if (!ValidPaletteIndex(aPaletteIndex)) return 0xFF000000;
    const TFontPalette* palette = fPalettes->Items(aPaletteIndex);
    if (aEntry == 0xFFFF) return palette->ForegroundColor();
    if (aEntry < 0 || aEntry >= palette->Count()) return 0xFF000000;
    return palette->Items(aEntry)->Color();
}

// ---------------------------------------------------------------------------
// Design space

void TFontContainer::ForceDefaultInstance()
{
    TFontMaster* master = fFontMasters->AddDefault();
    TVarInstance* instance = nullptr;
    if (!fVarInstances->FindByCoordinates(master->Coordinates(), instance)) {
        instance = fVarInstances->AddInstance();
        // A new instance is marked for inclusion only while no axis is in use. Its names come from
        // name table entries 17, the typographic subfamily, and 6, the PostScript name.
        instance->SetInclude(fVariationAxes->Used() == 0);
        instance->SubfamilyNameID = 17;
        instance->PostScriptNameID = 6;
        fVariationAxes->DefaultCoordinates(instance->Coordinates());
    }
    instance->SetSelected(true);
    fLayerInstance->SetLayer(master);
}

// Never null: without an instance at the default master's location the caller gets the spare one,
// and what it writes then goes there.
TVarInstance* TFontContainer::GetDefaultVarInstance() const
{
    TVarInstance* instance = nullptr;
    const TFontMaster* master = fFontMasters->DefaultMaster();
    if (master && fVarInstances->FindByCoordinates(master->Coordinates(), instance)) return instance;
    return &fVarInstances->Dummy();
}

void TFontContainer::InvalidateVariations()
{
    fFontMasters->InvalidateInstance();
    ForEachGlyph([](TGlyphContainer& g) {
        g.Layers().InvalidateInstance();
        g.Layers().InvalidateCompatibility();
    });
}

void TFontContainer::AxesChanged()
{
    fHaveAxesChanged = true;
    InvalidateVariations();
    UpdateAxesValues();
}

void TFontContainer::MastersChanged()
{
    fHaveMastersChanged = true;
    // The layer in use may be a master that has just been deleted, so the font returns to the
    // default master before anything is recalculated. AxesChanged keeps the layer in use.
    fLayerInstance->SetLayer(fFontMasters->DefaultMaster());
    InvalidateVariations();
    UpdateAxesValues();
}

void TFontContainer::OpenTypeFeaturesChanged()
{
    // Also reports changed axes, because it goes through AxesChanged.
    fHaveOpenTypeFeaturesChanged = true;
    AxesChanged();
}

void TFontContainer::ProcessAutoAttach()
{
    fFeatureSet->ClearAnchorInternalFlags();
    bool attaching = false;
    ForEachGlyph([&](TGlyphContainer& g) {
        // Marks left from an earlier run are removed on every glyph before the first one is
        // positioned.
        g.DoStateChange({gsChanging}, {gsAutoAttachProcessed, gsProcessedLinkedMetrics});
        attaching = attaching || g.AutoAttach();
    });
    // The name index is built only when some glyph places its members: an imported
    // font often has none, and the index then costs a pass over every name for nothing.
    if (attaching) {
        const TFastGlyphNameSearchScope window(GlyphNames());
        ForEachGlyph([](TGlyphContainer& g) {
            if (g.AutoAttach()) g.DoPositionGlyphMembers();
        });
    }
    // Runs after the positioning and also when no glyph places its members. The switch is on in a
    // new font.
    if (fAutoUpdateLinkedMetrics) ProcessLinkedMetrics();
}

} // namespace vellumite
