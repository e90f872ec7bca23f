/*
 * Keeps one glyph's properties, code point list, colour data and layer stack, and answers
 * questions about them. Setters store a value and record what changed as bits in fStates, through
 * DoStateChange, while outline and curve work is passed on to fLayers and code point lookups to
 * the font. Data that few glyphs carry sits in the block behind fRare: the makers create it on
 * demand, and the queries look without creating it. Some state bits also act as visited marks that
 * end walks through composites which refer to each other, so ResetStates has to run before such a
 * walk can give a new answer.
 */
#include "font/glyph_container.h"

#include "font/color_glyphs.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/unicode_names.h"
#include "glyph/glyph_anchor_store.h"
#include "glyph/layer_kinds.h"
#include "glyph/outline_elements.h"
#include "platform/format.h"

#include <algorithm>

namespace vellumite {

namespace {

TGlyphContainerStates StatesOf(std::initializer_list<TGlyphContainerState> aStates)
{
    TGlyphContainerStates s;
    for (TGlyphContainerState e : aStates) s.Include(e);
    return s;
}

// Covers only the private use area of the Basic Multilingual Plane. A code point such as U+F0000
// counts as an ordinary one here, so PreferredCodePoint stops at it.
bool IsPrivateUse(int32_t aCodepoint) { return aCodepoint >= 0xE000 && aCodepoint <= 0xF8FF; }

} // namespace

TGlyphContainer::TGlyphContainer(TCustomMetricsFont* aFontContainerList, bool aTemp)
    : fFontContainer(aFontContainerList),
      fLayers(this, aFontContainerList ? aFontContainerList->TagSettings() : nullptr)
{
    // Set directly and not through SetExportOptions, so a new glyph does not start out in
    // gsPropertyChanged.
    fExportOptions.Include(eoAll);
    if (!aTemp) fStates.Include(gsNew);
}

TGlyphContainer::~TGlyphContainer()
{
    if (!fRare) return;
    fRare->TagObject.reset();
    fRare->ColorSVGDocument.reset();
    // The handlers capture this glyph. They are cut before their owners are freed, so that a
    // notification raised during teardown cannot call back into a glyph that is going away.
    if (fRare->AnchorSelection) fRare->AnchorSelection->OnNotify = nullptr;
    fRare->AnchorSelection.reset();
    if (fRare->ColorGlyphs) {
        fRare->ColorGlyphs->OnChange = nullptr;
        fRare->ColorGlyphs->OnSelectionChange = nullptr;
    }
    fRare->ColorGlyphs.reset();
}

const QString& TGlyphContainer::NoText()
{
    // A static string lets the getters return a reference that stays valid when the glyph holds no
    // text of its own.
    static const QString empty;
    return empty;
}

TGlyphContainer::TRare& TGlyphContainer::Rare() const
{
    // fRare is mutable, so even a const caller can make the block here. Plain reads should go
    // through ColorLayers, TagIfMade, Expressions and SVGIfMade, or each glyph that is merely
    // looked at would gain a block.
    if (!fRare) fRare = std::make_unique<TRare>();
    return *fRare;
}

void TGlyphContainer::SetGlyphNote(const QString& Value)
{
    // Without a block the note already reads as empty, so storing an empty one would change
    // nothing. Once the block exists the empty value must be written, or the old note would
    // remain. No state is entered; a caller that wants the change noticed marks it.
    if (fRare || !Value.isEmpty()) Rare().GlyphNote = Value;
}

void TGlyphContainer::SetSortName(const QString& Value)
{
    if (fRare || !Value.isEmpty()) Rare().SortName = Value;
}

// The setters are used where there are any, so this glyph's own states record what differs from
// before. The name counts as assigned even when it is equal.
void TGlyphContainer::AssignZX14(const TGlyphContainer& aSource)
{
    fLastChange = aSource.fLastChange;
    SetName(aSource.fName);
    SetGlyphNote(aSource.GlyphNote());
    // Either side having a tag is enough. If only this glyph has one, it is assigned the shared
    // untagged value and so loses its old tag.
    if (aSource.TagIfMade() || TagIfMade()) TagObject().Assign(aSource.Tag());
    SetOTType(aSource.fOTType);
    SetLigaCompCount(aSource.fLigaCompCount);
    SetExportOptions(aSource.fExportOptions);
    SetAutoAttach(aSource.fAutoAttach);
    if (aSource.Expressions())
        Rare().Expressions = std::make_unique<std::array<QString, 6>>(*aSource.Expressions());
    else if (fRare)
        fRare->Expressions.reset();

    fLayers.CopyRecordsFrom(aSource.fLayers);

    // The old entries go first because the loop only appends.
    ClearColorLayers();
    for (int32_t i = 0; i < aSource.ColorGlyphCount(); ++i) {
        const TColorGlyph* c = aSource.ColorLayers()->Items(i);
        // A colour layer is matched by position: one that used glyph 7 in the source's font uses
        // glyph 7 of this font. Layers without a glyph, or whose index this font does not have,
        // are dropped, so the copy can hold fewer layers than the source.
        TGlyphContainer* g = c->Glyph() ? FontGlyph(c->Glyph()->GlyphIndex()) : nullptr;
        if (g) ColorGlyphs().Add(g, c->PaletteEntryIndex());
    }

    if (TMemoryStream* svg = SVGIfMade()) svg->Clear();
    if (aSource.ColorSVGDocumentSize() > 0) {
        TMemoryStream& source = *aSource.SVGIfMade();
        // The copy starts at the stream's current position, so the source is rewound first. This
        // moves the position of the source's stream although the source itself is const.
        source.SetPosition(0);
        ColorSVGDocumentStream().CopyFrom(source, source.Size());
    }
}

// --- states and flags -------------------------------------------------------

void TGlyphContainer::DoStateChange(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave)
{
    // Leaving is applied last, so a state named in both sets ends up cleared.
    fStates = (fStates + aEnter) - aLeave;
}

// Only marks the glyph. RemoveDeletedGlyphsFromColor reads gsDeletePending on the glyphs that
// colour layers use.
void TGlyphContainer::MarkForDeletion() { DoStateChange(StatesOf({gsDeletePending, gsStoreDataForUndo}), {}); }
void TGlyphContainer::MarkChanging() { DoStateChange(StatesOf({gsChanging}), {}); }
void TGlyphContainer::MarkChanged() { DoStateChange(StatesOf({gsChanged}), StatesOf({gsChanging})); }
void TGlyphContainer::MarkAnchors() { DoStateChange(StatesOf({gsProcessedAnchors}), {}); }
void TGlyphContainer::AnchorsChanged() { DoStateChange(StatesOf({gsAnchorChanged}), {}); }
void TGlyphContainer::AnchorSelectionChanged(TObjectEx*) { DoStateChange(StatesOf({gsAnchorSelectionChanged}), {}); }
// Enters the same state as AnchorSelectionChanged, so a reader of the states cannot tell the two
// apart.
void TGlyphContainer::SelectionChanged(TObjectEx*) { DoStateChange(StatesOf({gsAnchorSelectionChanged}), {}); }
void TGlyphContainer::TagPropertyChanged() { DoStateChange(StatesOf({gsTagChanged}), {}); }
void TGlyphContainer::TypePropertyChanged() { DoStateChange(StatesOf({gsPropertyChanged}), {}); }
// Colour has no state of its own here and shows up as a property change.
void TGlyphContainer::ColorChanged() { DoStateChange(StatesOf({gsPropertyChanged}), {}); }

void TGlyphContainer::MarkGeneric(TBaseLayer* aLayer)
{
    // Entered before the components are visited, which is what ends a cycle: if A uses B and B
    // uses A, the walk comes back to A, finds gsGeneric set and stops. A component that is already
    // generic is not descended into again.
    DoStateChange(StatesOf({gsGeneric}), {});
    std::unique_ptr<TCustomLayerInstance> instance = fLayers.InstanceNeededEx(aLayer);
    TOutlineElements* elements = instance ? instance->Elements() : nullptr;
    if (!elements) return;
    TOutlineComponents& components = elements->OutlineComponents();
    for (int32_t i = 0; i < components.Count(); ++i) {
        auto* g = dynamic_cast<TGlyphContainer*>(components[i]->fGlyph);
        if (g && !g->fStates.Contains(gsGeneric)) g->MarkGeneric(aLayer);
    }
}

void TGlyphContainer::ResetStates()
{
    // This also drops the processed marks of HasMemberChanges, HasChangedDependancy and
    // DoPositionGlyphMembers. Until then they repeat their earlier answer or do nothing.
    fStates.Clear();
    if (TColorGlyphs* colors = ColorLayers()) colors->ResetStates();
    fLayers.ResetStates();
}

void TGlyphContainer::DoFlagChange(TGlyphContainerFlags aEnter, TGlyphContainerFlags aLeave)
{
    fFlags = (fFlags + aEnter) - aLeave;
}

// Flags are only added, and only on the glyphs used, not on this one. To rebuild them, clear the
// flags of all glyphs first and then run this for each; clearing and updating glyph by glyph would
// wipe flags that an earlier glyph had just set. Components of layers other than the main one are
// not considered.
void TGlyphContainer::UpdateGlyphMemberFlags()
{
    TGlyphContainerFlags member;
    if (TOutlineBase* main = MainOutline()) {
        member.Include(gfIsCompositeGlyphMember);
        TOutlineComponents& components = main->Elements().OutlineComponents();
        for (int32_t i = 0; i < components.Count(); ++i)
            if (auto* g = dynamic_cast<TGlyphContainer*>(components[i]->fGlyph)) g->DoFlagChange(member, {});
    }
    TGlyphContainerFlags color;
    color.Include(gfIsColorGlyphMember);
    for (int32_t i = 0; i < ColorGlyphCount(); ++i)
        if (TGlyphContainer* g = ColorLayers()->Items(i)->Glyph()) g->DoFlagChange(color, {});
}

// --- properties -------------------------------------------------------------

namespace {

// A glyph name ends before the first NUL, line feed or carriage return.
QString CutGlyphName(const QString& aValue)
{
    const auto stop = std::find_if(aValue.cbegin(), aValue.cend(), [](QChar c) {
        // The first comparison dismisses ordinary characters with one test; the three exact ones
        // run only for code units up to carriage return.
        return c.unicode() <= u'\r' && (c.unicode() == u'\0' || c.unicode() == u'\n' || c.unicode() == u'\r');
    });
    QString name = aValue;
    // The distance to the stop character is the number of code units kept: for "A", line feed, "B"
    // it is 1, which leaves "A".
    if (stop != aValue.cend()) name.truncate(stop - aValue.cbegin());
    return name;
}

} // namespace

void TGlyphContainer::SetName(const QString& Value)
{
    const QString name = CutGlyphName(Value);
    fNameChanged = true;
    // The cut name is compared, so assigning "A", line feed, "B" to a glyph named "A" sets
    // fNameChanged but enters no state.
    if (name != fName) {
        DoStateChange(StatesOf({gsPropertyChanged}), {});
        fName = name;
    }
}

void TGlyphContainer::SetNameSilently(const QString& Value)
{
    fName = CutGlyphName(Value);
    fNameChanged = true;
}

void TGlyphContainer::SetOTType(TGlyphOpenTypeType Value)
{
    if (Value == fOTType) return;
    fOTType = Value;
    DoStateChange(StatesOf({gsPropertyChanged}), {});
    // The glyph class and the ligature component count are the two properties here that make the
    // layers' compatibility result stale. The early return above keeps that result when nothing
    // changed.
    fLayers.InvalidateCompatibility();
}

void TGlyphContainer::SetLigaCompCount(int32_t Value)
{
    if (Value == fLigaCompCount) return;
    fLigaCompCount = Value;
    DoStateChange(StatesOf({gsPropertyChanged}), {});
    fLayers.InvalidateCompatibility();
}

void TGlyphContainer::SetExportOptions(TGlyphExportOptions Value)
{
    if (Value == fExportOptions) return;
    fExportOptions = Value;
    DoStateChange(StatesOf({gsPropertyChanged}), {});
}

void TGlyphContainer::SetAutoAttach(bool Value)
{
    if (Value == fAutoAttach) return;
    fAutoAttach = Value;
    DoStateChange(StatesOf({gsPropertyChanged}), {});
}

void TGlyphContainer::SetExpression(TExpressionDestination aDestination, const QString& aValue)
{
    StoreExpression(aDestination, aValue.trimmed());
    DoStateChange(StatesOf({gsPropertyChanged}), {});
}

void TGlyphContainer::SetExpressionLSB(const QString& Value) { SetExpression(edLSB, Value); }
void TGlyphContainer::SetExpressionRSB(const QString& Value) { SetExpression(edRSB, Value); }
void TGlyphContainer::SetExpressionAW(const QString& Value) { SetExpression(edAW, Value); }
void TGlyphContainer::SetExpressionTSB(const QString& Value) { SetExpression(edTSB, Value); }
void TGlyphContainer::SetExpressionBSB(const QString& Value) { SetExpression(edBSB, Value); }
void TGlyphContainer::SetExpressionAH(const QString& Value) { SetExpression(edAH, Value); }

void TGlyphContainer::ClearExpressions()
{
    // Going through the setters marks the glyph changed even if it had no expressions. An array
    // that exists stays in place with six empty texts.
    SetExpressionLSB(QString());
    SetExpressionRSB(QString());
    SetExpressionAW(QString());
    SetExpressionTSB(QString());
    SetExpressionBSB(QString());
    SetExpressionAH(QString());
}

const QString& TGlyphContainer::Expression(TExpressionDestination aDestination) const
{
    // The reference points into the array when there is one, so it must not be kept across a call
    // that replaces the expressions, such as AssignZX14.
    return Expressions() ? (*Expressions())[aDestination] : NoText();
}

void TGlyphContainer::StoreExpression(TExpressionDestination aDestination, const QString& aValue)
{
    if (!Expressions()) {
        if (aValue.isEmpty()) return;
        // Rare() makes the block if needed, and an existing array implies an existing block, so
        // fRare can be dereferenced below on both paths.
        Rare().Expressions = std::make_unique<std::array<QString, 6>>();
    }
    (*fRare->Expressions)[aDestination] = aValue;
}

TTagObject& TGlyphContainer::TagObject() const
{
    std::unique_ptr<TTagObject>& tag = Rare().TagObject;
    if (!tag) {
        tag = std::make_unique<TTagObject>(fFontContainer ? fFontContainer->TagSettings() : nullptr);
        // Reading the tag is const, but a later change to it must update this glyph's states, so
        // the handler needs a non-const pointer. It is installed once, when the tag is made.
        auto* self = const_cast<TGlyphContainer*>(this);
        tag->SetOnChange([self](TTagObject*) { self->TagPropertyChanged(); });
    }
    return *tag;
}

TAnchorSelection& TGlyphContainer::ForceAnchorSelection()
{
    std::unique_ptr<TAnchorSelection>& selection = Rare().AnchorSelection;
    if (!selection) {
        selection = std::make_unique<TAnchorSelection>();
        // The item and the kind of notification are ignored: selecting and deselecting both end in
        // gsAnchorSelectionChanged. The destructor removes this handler again.
        selection->OnNotify = [this](const TAnchorSelectionItem&, TSelectionNotification) {
            AnchorSelectionChanged(nullptr);
        };
    }
    return *selection;
}

QString TGlyphContainer::GlyphExpression(TExpressionDestination aDestination) const
{
    return Expression(aDestination);
}

void TGlyphContainer::SetGlyphExpression(TExpressionDestination aDestination, const QString& aExpression)
{
    // Unlike SetExpression, this neither trims the text nor enters a state, so the caller has to
    // report the change itself.
    StoreExpression(aDestination, aExpression);
}

// --- read-only properties ---------------------------------------------------

TOutlineMetrics* TGlyphContainer::DefaultMetrics() const
{
    TGlyphLayerMaster* l = fLayers.DefaultMaster();
    return l ? &l->Metrics() : nullptr;
}

QString TGlyphContainer::DisplayName() const
{
    QString s = QStringLiteral("#");
    // A glyph not yet placed in a font has index -1 and gets no number, so one named "A" reads "#
    // A".
    if (fGlyphIndex >= 0) s += QString::number(fGlyphIndex);
    if (!fName.isEmpty()) s += QLatin1Char(' ') + fName;
    return s;
}

int32_t TGlyphContainer::FirstCodePoint() const
{
    if (fCodepoints.Count() == 0) return -1;
    int32_t m = fCodepoints.Items(0);
    // The list is not assumed to be sorted, hence the full scan. An unmapped glyph answers -1.
    for (int32_t i = 1; i < fCodepoints.Count(); ++i) m = std::min(m, fCodepoints.Items(i));
    return m;
}

int32_t TGlyphContainer::PreferredCodePoint() const
{
    // Sorts the glyph's own list in place, although the method is const, so positions in the list
    // can change under a caller that is iterating over it. The choice below depends on ascending
    // order.
    fCodepoints.SortByValue();
    int32_t c = -1;
    for (int32_t i = 0; i < fCodepoints.Count(); ++i) {
        const int32_t cp = fCodepoints.Items(i);
        if (cp >= 0x20) {
            c = cp;
            // The lowest ordinary character wins and ends the search. A private use one is only
            // provisional: U+E000 with U+FB01 gives U+FB01, while U+E000 with U+E001 gives U+E001,
            // the last one seen.
            if (!IsPrivateUse(cp)) break;
        } else if (c != 0x00 && c != 0x09 && c != 0x0A && c != 0x0D) {
            // Control characters count only until something from U+0020 upwards appears. Among
            // them a later one replaces an earlier one, except that NUL, tab, line feed and
            // carriage return are kept once found: U+0001 with U+0009 gives U+0009, and adding
            // U+000B does not change that.
            c = cp;
        }
    }
    return c;
}

bool TGlyphContainer::MappedToUnicodeCodepoint() const
{
    for (int32_t i = 0; i < fCodepoints.Count(); ++i)
        if (!IsExcludedCodepoint(fCodepoints.Items(i))) return true;
    return false;
}

bool TGlyphContainer::IsIncomplete() const
{
    // A glyph outside any font counts as complete, and so does an unmapped one; otherwise a single
    // incomplete character is enough.
    if (!fFontContainer) return false;
    for (int32_t i = 0; i < fCodepoints.Count(); ++i)
        if (fFontContainer->CharacterIsIncomplete(fCodepoints.Items(i))) return true;
    return false;
}

bool TGlyphContainer::MissingOutlines()
{
    // Cleared on each call, so FallbackCodePoint reflects the latest call and stays -1 for a
    // mapped glyph.
    fFallbackCodePoint = -1;
    if (IsMapped()) {
        if (!fFontContainer) return false;
        for (int32_t i = 0; i < fCodepoints.Count(); ++i)
            if (fFontContainer->CharacterMissingOutlines(fCodepoints.Items(i))) return true;
        return false;
    }
    // An unmapped glyph is judged by the base part of its name alone. True then means that the
    // name stands for a character that is not blank; the outlines are not looked at. The code
    // point found is kept even when the answer is false.
    TGlyphNameBaseSuffix parts;
    parts.FromGlyphName(fName);
    fFallbackCodePoint = GlyphNameToCodepoint(parts.Base);
    return fFallbackCodePoint > 0 && !IsBlankCodepoint(fFallbackCodePoint);
}

bool TGlyphContainer::IsUsed() const
{
    // These flags are set from outside the glyph, the two member flags by UpdateGlyphMemberFlags
    // of the glyphs that use it, so they must be up to date before this is asked.
    if (fFlags.Contains(gfOTLFGSUB) || fFlags.Contains(gfIsCompositeGlyphMember) ||
        fFlags.Contains(gfIsColorGlyphMember) || fFlags.Contains(gfUVS))
        return true;
    if (IsMapped()) {
        // U+0000 does not count, so a glyph mapped to nothing else is unused, even at index 0.
        for (int32_t i = 0; i < fCodepoints.Count(); ++i)
            if (fCodepoints.Items(i) > 0) return true;
        return false;
    }
    // With no mapping and no flag, only the first glyph passes, and only if it is named .notdef or
    // has no name.
    return fGlyphIndex == 0 && (fName == QLatin1String(".notdef") || fName.isEmpty());
}

bool TGlyphContainer::IsAccessible() const
{
    // Differs from IsUsed in both directions: serving only as a component or colour layer is not
    // enough here, while a mapping to U+0000 alone is.
    return IsMapped() || fFlags.Contains(gfUVS) || fFlags.Contains(gfOTLFGSUB);
}

bool TGlyphContainer::CanAutoAttach() const
{
    TOutlineBase* main = MainOutline();
    return main && fAutoAttach && main->Elements().OutlineComponents().Count() > 0;
}

bool TGlyphContainer::HasColorMetricsIssues() const
{
    // The layers report no colour metrics issues of their own yet.
    return false;
}

bool TGlyphContainer::HasOutlineMetricsIssues() const
{
    if (!IsUsed()) return false;
    // Only the glyph of the no-break space is checked. Its advance width should equal that of the
    // space: 250 against 260 is reported, equal widths are not. Whenever either glyph or its
    // default metrics cannot be found, the answer is no issue.
    if (!fFontContainer || !fCodepoints.Contains(0x00A0)) return false;
    TCustomGlyphContainer* space = nullptr;
    if (!fFontContainer->GlyphByCodepoint(0x0020, space) || !space) return false;
    auto* spaceGlyph = dynamic_cast<TGlyphContainer*>(space);
    if (!spaceGlyph) return false;
    TOutlineMetrics* mine = DefaultMetrics();
    TOutlineMetrics* theirs = spaceGlyph->DefaultMetrics();
    return mine && theirs && mine->IntValueAW() != theirs->IntValueAW();
}

// --- layer stack conveniences ----------------------------------------------

TCustomLayerSelection* TGlyphContainer::MainSelection() const
{
    TGlyphLayerMaster* l = fLayers.DefaultMaster();
    return l ? l->Selection() : nullptr;
}

TDoubleRect TGlyphContainer::BoundingBoxInk(TBaseLayer* aLayer)
{
    std::unique_ptr<TLayerInstance> instance = fLayers.InstanceNeededEx(aLayer);
    TCustomGlyphLayer* layer = instance ? instance->Layer() : nullptr;
    if (!layer || !layer->Outline()) return TDoubleRect{};
    return layer->Outline()->BoundingBoxInk();
}

void TGlyphContainer::ClearMask()
{
    for (int32_t i = 0; i < fLayers.Count(); ++i) fLayers.Items(i)->ClearMask();
}

void TGlyphContainer::CopyToMask()
{
    for (int32_t i = 0; i < fLayers.Count(); ++i) fLayers.Items(i)->CopyToMask(false);
}

void TGlyphContainer::SwapWithMask()
{
    for (int32_t i = 0; i < fLayers.Count(); ++i) fLayers.Items(i)->SwapWithMask();
}

void TGlyphContainer::RemoveAllOutlines()
{
    // The outlines are emptied in place; the layers and their outline objects remain.
    for (int32_t i = 0; i < fLayers.Count(); ++i)
        if (TOutlineBase* o = fLayers.Items(i)->Outline()) o->Clear();
}

void TGlyphContainer::FixCompositeRecursion()
{
    for (int32_t i = 0; i < fLayers.Count(); ++i) fLayers.Items(i)->FixCompositeRecursion();
}

void TGlyphContainer::InitCompositeConnections()
{
    for (int32_t i = 0; i < fLayers.Count(); ++i) fLayers.Items(i)->InitCompositeConnections();
}

void TGlyphContainer::PerformSingleStroke()
{
    // Works on the main outline alone, whereas PerformDoubleStroke goes through every layer that
    // has an outline.
    if (TOutlineBase* main = MainOutline()) main->Elements().PerformSingleStroke();
}

void TGlyphContainer::PerformDoubleStroke()
{
    for (int32_t i = 0; i < fLayers.Count(); ++i)
        if (TOutlineBase* o = fLayers.Items(i)->Outline()) o->Elements().PerformDoubleStroke();
}

void TGlyphContainer::SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance, bool aKeepCompatible)
{
    if (aKeepCompatible) {
        // The layer stack converts its layers together here. In the loop below each layer is
        // converted on its own, and nothing keeps their point structures alike.
        fLayers.ForceCompatibleCurves(aBezierCurve, aTolerance);
        return;
    }
    for (int32_t i = 0; i < fLayers.Count(); ++i) {
        TOutlineBase* o = fLayers.Items(i)->Outline();
        if (!o) continue;
        TOutlineElements& elements = o->Elements();
        for (int32_t e = 0; e < elements.Count(); ++e) elements[e]->SetBezierCurve(aBezierCurve, aTolerance);
        // This tolerance is fixed and does not follow aTolerance.
        elements.OptimizeContours(0.5);
    }
}

void TGlyphContainer::SetAllBezierCurvesSel(const TElementSelection& aElementSelection, TBezierCurve aBezierCurve)
{
    fLayers.KeepCompatibleCurves(aElementSelection, aBezierCurve);
}

void TGlyphContainer::ForceQuadraticBezierCurves() { SetAllBezierCurves(bcQuadraticTTF, 0.5, true); }

void TGlyphContainer::ForceCubicBezierCurves()
{
    // Components are decomposed before the conversion, so the glyph no longer refers to other
    // glyphs for its shape. Single-point contours are removed last, which also catches any the
    // earlier steps leave. The quadratic counterpart keeps components.
    fLayers.Decompose();
    SetAllBezierCurves(bcCubicCFF, 0.5, true);
    fLayers.DeleteSinglePointContours();
}

void TGlyphContainer::ConvertVariableComposites()
{
    // Composites are broken up only when the layers report this one interpolation issue; otherwise
    // the components stay.
    if (fLayers.InterpolationIssues().Contains(lciOutlineGlyphMatrix)) fLayers.Decompose();
}

// --- dependencies and automatic attachment ---------------------------------

bool TGlyphContainer::UsesGlyph(int32_t aGlyphIndex)
{
    // A glyph counts as using itself.
    return aGlyphIndex == fGlyphIndex || fLayers.UsesGlyph(aGlyphIndex);
}

bool TGlyphContainer::HasMemberChanges()
{
    if (fStates.Contains(gsOutlineChanged)) return true;
    if (fStates.Contains(gsProcessedOutlineChanged)) return false;
    // Marked before descending, so a cycle of composites that comes back to this glyph gets false
    // and ends. Afterwards the two states hold the answer: processed with gsOutlineChanged is
    // true, processed without it is false, until ResetStates.
    fStates.Include(gsProcessedOutlineChanged);
    const bool changed = fLayers.HasMemberChanges();
    if (changed) fStates.Include(gsOutlineChanged);
    return changed;
}

bool TGlyphContainer::HasChangedDependancy()
{
    if (fStates.Contains(gsChanged)) return true;
    if (fStates.Contains(gsProcessedChanged)) return false;
    fStates.Include(gsProcessedChanged);
    const bool changed = fLayers.HasChangedDependancy();
    // A glyph that depends on a changed one becomes changed itself, which spares later calls the
    // descent. Since gsChanged is tested before the processed mark, a later MarkChanged still
    // takes effect.
    if (changed) fStates.Include(gsChanged);
    return changed;
}

void TGlyphContainer::DoPositionGlyphMembers()
{
    if (fStates.Contains(gsAutoAttachProcessed)) return;
    // Both states are entered before the work, so a nested call for this glyph returns at once and
    // the positioning runs once until the states are reset. gsPropertyChanged is entered whether
    // or not anything moves.
    DoStateChange(StatesOf({gsPropertyChanged, gsAutoAttachProcessed}), {});
    TCustomGlyphAnchors* anchors = fFontContainer ? fFontContainer->GlyphAnchors() : nullptr;
    LockAnchors(anchors, this, true);
    try {
        PositionGlyphMembers(anchors, this);
        // Runs after the members have been positioned and still under the lock.
        UpdateLinkedMetrics(false);
    } catch (...) {
        // The lock has to be released on the failing path too, or the anchors would stay locked
        // after the exception has passed.
        LockAnchors(anchors, this, false);
        throw;
    }
    LockAnchors(anchors, this, false);
}

double TGlyphContainer::DefaultMasterHorDiff() const
{
    TOutlineMetrics* m = DefaultMetrics();
    return m ? m->HorDiff() : 0;
}

std::unique_ptr<TCustomLayerInstance> TGlyphContainer::InstanceNeededEx(TBaseLayer* aLayer)
{
    return fLayers.InstanceNeededEx(aLayer);
}

TOutlineElements* TGlyphContainer::MainOutlineElements()
{
    TOutlineBase* o = MainOutline();
    return o ? &o->Elements() : nullptr;
}

// --- code points and colour ------------------------------------------------

void TGlyphContainer::ClearCodePoints()
{
    if (fFontContainer) fFontContainer->DeleteByGlyph(this);
}

bool TGlyphContainer::HasColor() const { return ColorGlyphCount() > 0 || ColorSVGDocumentSize() > 0; }

TColorGlyphs& TGlyphContainer::ColorGlyphs() const
{
    std::unique_ptr<TColorGlyphs>& colors = Rare().ColorGlyphs;
    if (!colors) {
        auto* self = const_cast<TGlyphContainer*>(this);
        colors = std::make_unique<TColorGlyphs>();
        colors->OnChange = [self](TObjectEx*) { self->ColorChanged(); };
        // Selecting a colour layer enters no state on the glyph; it only makes the layers'
        // selection boxes stale.
        colors->OnSelectionChange = [self](TObjectEx*) { self->fLayers.InvalidateSelectionBoxes(); };
    }
    return *colors;
}

TMemoryStream& TGlyphContainer::ColorSVGDocumentStream() const
{
    std::unique_ptr<TMemoryStream>& svg = Rare().ColorSVGDocument;
    if (!svg) svg = std::make_unique<TMemoryStream>();
    return *svg;
}

void TGlyphContainer::ClearColorLayers()
{
    if (TColorGlyphs* colors = ColorLayers())
        colors->Clear();
    else
        ColorChanged();
}

bool TGlyphContainer::UsesColor(int32_t aIndex) const
{
    for (int32_t i = 0; i < ColorGlyphCount(); ++i)
        if (ColorLayers()->Items(i)->PaletteEntryIndex() == aIndex) return true;
    return false;
}

void TGlyphContainer::ClearColor()
{
    ClearColorLayers();
    // The stream is emptied but kept. Its size is then 0, so HasColor no longer counts it.
    // ClearColorGlyphs, by contrast, leaves the SVG document alone.
    if (TMemoryStream* svg = SVGIfMade()) svg->Clear();
}

void TGlyphContainer::ClearColorGlyphs() { ClearColorLayers(); }

void TGlyphContainer::RemoveDeletedGlyphsFromColor()
{
    // Runs backwards so that deleting an entry does not shift those still to be visited. It reads
    // the states of the glyphs used, so it must run after they are marked and before they are
    // freed. Layers without a glyph are kept.
    for (int32_t i = ColorGlyphCount() - 1; i >= 0; --i) {
        TGlyphContainer* g = ColorLayers()->Items(i)->Glyph();
        if (g && g->States().Contains(gsDeletePending)) ColorLayers()->Delete(i);
    }
}

std::vector<int32_t> TGlyphContainer::CodePoints() const
{
    return std::vector<int32_t>(fCodepoints.begin(), fCodepoints.end());
}

int32_t TGlyphContainer::ColorGlyphCount() const { return ColorLayers() ? ColorLayers()->Count() : 0; }

TCustomGlyphContainer* TGlyphContainer::ColorGlyph(int32_t aIndex) const
{
    const TColorGlyphs* colors = ColorLayers();
    // Null stands both for an index out of range and for a layer that has no glyph.
    return colors && colors->ValidIndex(aIndex) ? colors->Items(aIndex)->Glyph() : nullptr;
}

int32_t TGlyphContainer::ColorGlyphPaletteEntry(int32_t aIndex) const
{
    const TColorGlyphs* colors = ColorLayers();
    return colors && colors->ValidIndex(aIndex) ? colors->Items(aIndex)->PaletteEntryIndex() : kForegroundPaletteEntry;
}

// None while the glyph has never had colour layers: there is nothing to select.
TElementSelection* TGlyphContainer::ColorGlyphSelection() const
{
    return ColorLayers() ? &ColorLayers()->Selection() : nullptr;
}

QByteArray TGlyphContainer::ColorSVGDocument() const
{
    TMemoryStream* svg = SVGIfMade();
    if (!svg) return {};
    // QByteArray copies the bytes, so the result stays valid when the stream changes later.
    return QByteArray(reinterpret_cast<const char*>(svg->Memory()), static_cast<qsizetype>(svg->Size()));
}

bool TGlyphContainer::HasTag(int32_t aTagIndex) const
{
    // The type is tested first because the index counts only for a tag of type ttIndex.
    return Tag().TagType() == ttIndex && Tag().TagIndex() == aTagIndex;
}

// --- helpers ---------------------------------------------------------------

TGlyphContainer* TGlyphContainer::FontGlyph(int32_t aIndex) const
{
    // The index is checked before the font is asked, so -1 or an index from a larger font gives
    // null, as does a glyph of another class.
    if (!fFontContainer || !fFontContainer->ValidGlyphId(aIndex)) return nullptr;
    return dynamic_cast<TGlyphContainer*>(fFontContainer->GetGlyph(aIndex));
}

TGlyphContainer* TGlyphContainer::GlyphNamed(const QString& aName) const
{
    // An empty name finds nothing, even though glyphs without a name can exist.
    if (!fFontContainer || aName.isEmpty()) return nullptr;
    return dynamic_cast<TGlyphContainer*>(fFontContainer->GlyphByName(aName));
}

} // namespace vellumite
