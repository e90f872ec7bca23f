// The layout model kept in step with the rest of the font: masters, glyph deletion,
// usage flags, glyph and anchor classes, names, glyph-name suffixes and the fixed
// moments before and after reading and writing font files. Most operations hand the
// work on, in a fixed order, to the lists the model owns.
#include <QStringList>

#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "font/glyph_renaming.h"
#include "fontdata/anchor_class_list.h"
#include "fontdata/opentype_feature_tags.h"
#include "foundation/update_scope.h"
#include "layout/feature_set.h"
#include "layout/feature_set_optimizer.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"

namespace vellumite {

// --- masters ---------------------------------------------------------------------------

void TOpenTypeFeatureSet::ForceDefault(TFontMaster* aMaster)
{
    fLookups->ForceDefault(aMaster);
    fAnchors->ForceDefault(aMaster);
}

void TOpenTypeFeatureSet::ForceIntersections()
{
    fLookups->ForceIntersections();
    fAnchors->ForceIntersections();
}

// The cast is needed because the lookups take a non-const master while the anchors accept a const
// one.
void TOpenTypeFeatureSet::DeleteMaster(const TFontMaster* aFontMaster)
{
    fAnchors->DeleteMaster(aFontMaster);
    fLookups->DeleteMaster(const_cast<TFontMaster*>(aFontMaster));
}

// Anchors and lookups drop only their variation layers, while the feature variations are emptied
// as a whole.
void TOpenTypeFeatureSet::DeleteVarLayers()
{
    fAnchors->DeleteVarLayers();
    fLookups->DeleteVarLayers();
    fVariations->Clear();
}

void TOpenTypeFeatureSet::Reinterpolate(TFontMaster* aFontMaster)
{
    fAnchors->Reinterpolate(aFontMaster);
    for (TAbstractFeatureSetLookup* lookup : *fLookups) lookup->Reinterpolate(aFontMaster);
}

// Does nothing when aSource is another kind of feature set or aSrcMaster is null. Lookups are
// paired by name, not by position, and a pair of different kinds is passed over, so a source
// lookup without a counterpart here is left out rather than created.
void TOpenTypeFeatureSet::ImportMaster(TFontMaster* aDstMaster, const TCustomFontFeatureSet& aSource,
                                       const TFontMaster* aSrcMaster)
{
    const auto* source = dynamic_cast<const TOpenTypeFeatureSet*>(&aSource);
    if (!source || !aSrcMaster) return;
    fAnchors->ImportMaster(aDstMaster, *source->fAnchors, *aSrcMaster);
    for (const TAbstractFeatureSetLookup* from : *source->fLookups) {
        TAbstractFeatureSetLookup* to = fLookups->FindByName(from->Name());
        if (to && to->GetLookupKind() == from->GetLookupKind())
            to->ImportMaster(aDstMaster, *from, const_cast<TFontMaster*>(aSrcMaster));
    }
}

// The variations know an axis by its position in the font's axis list, so this has to run while
// aAxis is still in that list. Once it is gone no position can be found and the variations stay as
// they are.
void TOpenTypeFeatureSet::DeleteVariationAxis(const TVariationAxis* aAxis)
{
    TFontContainer* font = FontContainer();
    if (!font || !aAxis) return;
    const int32_t index = font->VariationAxes().IndexOf(aAxis);
    if (index >= 0) fVariations->DeleteVariationAxis(index);
}

void TOpenTypeFeatureSet::SaveToUndoStreamAxis(TStream& aStream) const { fVariations->SaveToUndoStreamAxis(aStream); }

void TOpenTypeFeatureSet::LoadFromUndoStreamAxis(TStream& aStream) { fVariations->LoadFromUndoStreamAxis(aStream); }

// --- glyph deletion and usage ----------------------------------------------------------

void TOpenTypeFeatureSet::PrepareForGlyphDeletion()
{
    // Inserting, deleting or sorting list items does not renumber them, so the ids are brought
    // back in line with the positions before any flags are calculated.
    UpdateIds();
    fGlyphClasses->CalculateClassDeletionFlags();
    fLookups->CalculateDeletionFlags();
}

void TOpenTypeFeatureSet::DeleteMarkedGlyphs()
{
    for (TAbstractFeatureSetLookup* lookup : *fLookups) lookup->DeleteMarkedGlyphs();
    fGlyphClasses->CleanClasses({gcfDeleteMarked});
    fAnchors->DeleteMarkedGlyphs();
}

void TOpenTypeFeatureSet::MarkGlyphFlags(bool aRecalcOTType)
{
    TCustomFontFeatureSet::MarkGlyphFlags(aRecalcOTType);
    // The counts are rebuilt from zero, so that afterwards they reflect only what the scripts and
    // the feature variations refer to, not what an earlier count left behind.
    fLookups->ClearReferences();
    fScripts->ReferenceLookups();
    fVariations->ReferenceLookups();
    // Each pass marks what the output of the passes before reaches; every pass that
    // answers more than 0 has set at least one flag that was clear, so this ends.
    while (fLookups->MarkGlyphFlags() > 0) {
    }
}

void TOpenTypeFeatureSet::ClearAnchorInternalFlags() { fAnchors->ClearInternalFlags(); }

// --- glyph classes ---------------------------------------------------------------------

void TOpenTypeFeatureSet::BreakClass(TGlyphClass* aClass)
{
    if (!aClass->IsSingleClass()) fLookups->BreakClass(aClass);
}

void TOpenTypeFeatureSet::BreakReferencedClasses()
{
    // Walks backwards and tests the bound again, since breaking one class may shorten the list by
    // several. If the count falls from 5 to 2 while i is 4, then 3 and 2 are skipped and the walk
    // goes on at 1.
    for (int32_t i = fGlyphClasses->Count() - 1; i >= 0; --i)
        if (i < fGlyphClasses->Count()) BreakClass(fGlyphClasses->Items(i));
}

void TOpenTypeFeatureSet::DropClass(TGlyphClass* aClass)
{
    fLookups->RemoveClass(aClass);
    // The GDEF class lists refer to it too: they must not keep a freed class.
    fAttachClasses->RemoveAll(aClass);
    fFilterClasses->RemoveAll(aClass);
    // Comes last because it frees the class: aClass must not be used after this line, by the
    // caller either.
    fGlyphClasses->Remove(aClass);
}

// Single classes are left alone here; DeleteEmptyGlyphClasses calls DropClass directly and so
// removes empty ones of that kind too.
void TOpenTypeFeatureSet::RemoveClass(TGlyphClass* aClass)
{
    if (!aClass->IsSingleClass()) DropClass(aClass);
}

void TOpenTypeFeatureSet::DeleteEmptyGlyphClasses()
{
    for (int32_t i = fGlyphClasses->Count() - 1; i >= 0; --i)
        if (i < fGlyphClasses->Count() && fGlyphClasses->Items(i)->GetEmpty()) DropClass(fGlyphClasses->Items(i));
}

// --- anchor classes --------------------------------------------------------------------

void TOpenTypeFeatureSet::RemoveAnchorClass(TAnchorClass* aClass) { fLookups->RemoveAnchorClass(aClass); }

// Lookups and glyph anchors let go of the class before it leaves the list. A class the list does
// not hold still loses those references, but nothing is deleted.
void TOpenTypeFeatureSet::DeleteAnchorClass(TAnchorClass* aClass)
{
    RemoveAnchorClass(aClass);
    fAnchors->DeleteClassReferences(aClass);
    const int32_t at = fAnchorClasses->IndexOf(aClass);
    if (at >= 0) fAnchorClasses->Delete(at);
}

// Leaves aOld in the anchor class list; taking it out is the work of DeleteAnchorClass.
void TOpenTypeFeatureSet::ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew)
{
    fLookups->ReplaceAnchorClass(aOld, aNew);
}

void TOpenTypeFeatureSet::UpdateReferenceAnchorCounters()
{
    // Without this reset a second call would add its counts to those of the first.
    fAnchors->ClearReferences();
    fLookups->ReferenceAnchors();
}

// --- lookups ---------------------------------------------------------------------------

void TOpenTypeFeatureSet::RemoveEmptyLookups()
{
    // Subtables go first, so that a lookup whose last subtable is removed here can count as empty
    // in the next step.
    fLookups->DeleteEmptySubTables();
    fLookups->DeleteEmptyLookups();
}

void TOpenTypeFeatureSet::Optimize()
{
    fLookups->Optimize();
    Changed();
}

void TOpenTypeFeatureSet::SortLookupItems() { fLookups->SortItems(); }

void TOpenTypeFeatureSet::ForceFeatureLookupOrder()
{
    for (TOpenTypeFeature* feature : *fFeatures) feature->Lookups().ForceFeatureLookupOrder(*fLookups);
}

void TOpenTypeFeatureSet::ResolveReferences(const TLookupList* aLookupList) { fLookups->ResolveReferences(aLookupList); }

void TOpenTypeFeatureSet::AutoClass() { fLookups->AutoClass(); }

// --- names -----------------------------------------------------------------------------

void TOpenTypeFeatureSet::ForceValidNames()
{
    fFeatures->ForceValidNames();
    fLookups->ForceValidNames();
    fAnchorClasses->ForceValidNames();
    fGlyphClasses->ForceValidNames();
}

void TOpenTypeFeatureSet::CreatePrettyNamesEx(bool aForce, bool aSort)
{
    // This reorders the model's own lists, not a copy, and happens before the names are made.
    if (aSort) {
        fScripts->SortByName();
        fScripts->SortScriptLanguagesByName();
        fFeatures->SortByNaturalName();
    }
    fFeatures->CreatePrettyNames(aForce);
    fLookups->CreatePrettyNames(aForce);
}

// The tag that stands earlier in the list wins, whichever argument it came in: smcp and liga give
// liga, kern and ss01 give ss01. When neither is listed, as with kern and mark, the first argument
// is returned.
QString TOpenTypeFeatureSet::PreferredFeatureSuffix(const QString& aFirst, const QString& aSecond)
{
    static const QStringList kPreferred = [] {
        QStringList tags{QStringLiteral("liga"), QStringLiteral("dlig"), QStringLiteral("hlig"),
                         QStringLiteral("rlig"), QStringLiteral("smcp"), QStringLiteral("pcap"),
                         QStringLiteral("c2sc"), QStringLiteral("c2pc"), QStringLiteral("sups"),
                         QStringLiteral("subs"), QStringLiteral("tnum"), QStringLiteral("onum"),
                         QStringLiteral("numr"), QStringLiteral("case"), QStringLiteral("lnum"),
                         QStringLiteral("pnum"), QStringLiteral("dnom"), QStringLiteral("frac"),
                         QStringLiteral("salt"), QStringLiteral("init"), QStringLiteral("fina"),
                         QStringLiteral("medi"), QStringLiteral("isol"), QStringLiteral("locl")};
        // Numbers are padded to two digits, 7 giving ss07, because the search below compares whole
        // strings. All ss tags precede the cv tags, so ss20 wins over cv01.
        for (int i = 0; i <= 99; ++i) tags << QStringLiteral("ss%1").arg(i, 2, 10, QLatin1Char('0'));
        for (int i = 1; i <= 99; ++i) tags << QStringLiteral("cv%1").arg(i, 2, 10, QLatin1Char('0'));
        return tags;
    }();
    for (const QString& tag : kPreferred)
        if (tag == aFirst || tag == aSecond) return tag;
    return aFirst;
}

// Overwrites the reference counts of the lookups: afterwards they describe the last feature tried,
// so code that relies on them must count again.
bool TOpenTypeFeatureSet::GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData)
{
    bool produced = false;
    // Kept across the lookups, so a tag found for one lookup competes with those found for later
    // ones.
    QString suffix;
    for (TAbstractFeatureSetLookup* lookup : *fLookups) {
        if (!lookup->GetSuggestedGlyphNameInfo(aGlyphNameData)) continue;
        produced = true;
        for (TOpenTypeFeature* feature : *fFeatures) {
            // Clearing before each feature makes a count above 0 mean that this very feature uses
            // the lookup; otherwise the references of the previous feature would show too.
            fLookups->ClearReferences();
            feature->ReferenceLookups(true);
            if (lookup->RefCount() <= 0) continue;
            const QString tag = FeatureTagToTrimmedString(feature->Tag());
            // With features smcp, liga and kern in turn, the suffix becomes smcp, then liga, and
            // stays liga.
            if (suffix.isEmpty())
                suffix = tag;
            else if (suffix != tag)
                suffix = PreferredFeatureSuffix(suffix, tag);
        }
        aGlyphNameData.SetSuffix(suffix);
    }
    aGlyphNameData.SortByPreferredPrefix();
    return produced;
}

// --- fixed moments ---------------------------------------------------------------------

void TOpenTypeFeatureSet::RunOptimizer(void (TOpenTypeFeatureSetOptimizer::*aPass)())
{
    // Declared before the optimizer and therefore destroyed after it, so the update scope also
    // covers the optimizer's destruction.
    const TUpdateScope update(*this);
    TOpenTypeFeatureSetOptimizer optimizer(this);
    (optimizer.*aPass)();
}

void TOpenTypeFeatureSet::PrepareAfterLoad() { RunOptimizer(&TOpenTypeFeatureSetOptimizer::OptimizeAfterFontLoad); }

void TOpenTypeFeatureSet::PrepareAfterCompile()
{
    RunOptimizer(&TOpenTypeFeatureSetOptimizer::OptimizeAfterFontCompile);
}

void TOpenTypeFeatureSet::PrepareBeforeSplit() { RunOptimizer(&TOpenTypeFeatureSetOptimizer::OptimizeBeforeSplit); }

void TOpenTypeFeatureSet::PrepareForSave()
{
    const TUpdateScope update(*this);
    fFeatures->SortByTag();
    fScripts->SortByTag();
    TOpenTypeFeatureSetOptimizer(this).OptimizeForSave();
    fVariations->PrepareForFontSave();
    // Ids are list positions, and a class removed by the optimizer shifts those behind it: with
    // class 2 gone, the class with id 3 sits at position 2. They are renumbered before the lookups
    // prepare themselves.
    fGlyphClasses->UpdateIds();
    fLookups->PrepareForFontSave();
    fLookups->SplitSubTables();
    // Renumbers once more at the very end, as the steps above may have changed the lists; a step
    // that alters them must not be added after this line.
    UpdateIds();
}

void TOpenTypeFeatureSet::CleanUp() { TOpenTypeFeatureSetOptimizer(this).OptimizeGeneric(); }

} // namespace vellumite
