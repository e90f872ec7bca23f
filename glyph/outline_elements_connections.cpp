// The element list: the glyphs its components refer to, as a whole.

#include "glyph/outline_elements.h"

#include <cmath>

#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_names_of_code_points.h"

namespace vellumite {

namespace {

// Hands each component's element index and member to aStep and passes over the other elements. The
// walk has no early exit: a caller that wants to stop sets a flag that its step tests, as
// ReachesGlyph does, or writes its own loop.
template <typename F>
void ForEachComponent(const TOutlineElements& aElements, F&& aStep) {
    for (int32_t i = 0; i < aElements.Count(); ++i)
        if (TOutlineComponent* c = aElements[i]->AsComponent()) aStep(i, c->Component());
}

// Walks the lists reachable from aPending without recursion; every glyph is looked
// into at most once.
bool ReachesGlyph(std::vector<const TOutlineElements*> aPending, int32_t aGlyphIndex,
                  std::unordered_set<const TCustomGlyphContainer*>& aVisited) {
    while (!aPending.empty()) {
        const TOutlineElements* list = aPending.back();
        aPending.pop_back();
        // The step cannot break out of ForEachComponent, so once this is set the remaining calls
        // return at once.
        bool found = false;
        ForEachComponent(*list, [&](int32_t, TCompositeMember& m) {
            TCustomGlyphContainer* g = m.fGlyph;
            if (found || !g) return;
            // The index is compared before the visited set is consulted, so a glyph already
            // entered there can still be the match. With glyph 5 made of glyph 7, and 7 made of 5,
            // the list of glyph 5 answers true for index 5.
            if (g->GetGlyphIndex() == aGlyphIndex) {
                found = true;
                return;
            }
            if (!aVisited.insert(g).second) return;
            if (const TOutlineElements* main = g->MainOutlineElements()) aPending.push_back(main);
        });
        if (found) return true;
    }
    return false;
}

} // namespace

// A glyph counts as using itself here, whereas UsesGlyph reports the owner's index only if a
// component leads back to it. A null glyph uses nothing.
bool GlyphUsesGlyph(TCustomGlyphContainer* aGlyph, int32_t aGlyphIndex) {
    if (!aGlyph) return false;
    if (aGlyph->GetGlyphIndex() == aGlyphIndex) return true;
    std::unordered_set<const TCustomGlyphContainer*> visited{aGlyph};
    const TOutlineElements* main = aGlyph->MainOutlineElements();
    return main && ReachesGlyph({main}, aGlyphIndex, visited);
}

bool TOutlineElements::UsesGlyph(int32_t aGlyphIndex) const {
    std::unordered_set<const TCustomGlyphContainer*> visited;
    // The owner is entered up front so that a cycle back to it does not queue its main list again.
    if (const TCustomGlyphContainer* own = OwningGlyph()) visited.insert(own);
    return ReachesGlyph({this}, aGlyphIndex, visited);
}

// Turns the stored glyph indexes into glyph pointers. Without an owning font no pointer is set,
// but DeleteInvalidElements runs all the same, and it has to come last so that it judges the
// members after they are connected.
void TOutlineElements::InitCompositeConnections() {
    if (TCustomFontContainer* font = OwningFont()) {
        ForEachComponent(*this, [&](int32_t, TCompositeMember& m) {
            if (font->ValidGlyphId(m.GlyphIndexOrg)) m.SetGlyph(font->GetGlyph(m.GlyphIndexOrg));
        });
    }
    DeleteInvalidElements();
}

// Loops by hand rather than through ForEachComponent, so that the first changed glyph ends the
// search.
bool TOutlineElements::HasChangedDependancy() const {
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineComponent* c = Items(i)->AsComponent();
        if (c && c->Component().fGlyph && c->Component().fGlyph->HasChangedDependancy()) return true;
    }
    return false;
}

TGlyphContainerStates TOutlineElements::HasChangingDependancy() const {
    TGlyphContainerStates states;
    ForEachComponent(*this, [&](int32_t, TCompositeMember& m) {
        if (!m.fGlyph) return;
        // The glyph's own states are added ahead of the cycle test, so they count even where the
        // walk goes no deeper.
        states += m.fGlyph->GetStates();
        // A glyph already being looked into further up (a component cycle) has given
        // its states there; the walk ends instead of going round.
        const TComponentExpansion expansion(m.fGlyph);
        if (expansion.Allowed()) states += m.fGlyph->LayersHasChangingDependancy();
    });
    return states;
}

bool TOutlineElements::UsesChangingGlyph() const {
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineComponent* c = Items(i)->AsComponent();
        TCustomGlyphContainer* g = c ? c->Component().fGlyph : nullptr;
        if (!g) continue;
        if (g->GetStates().Contains(gsChanging)) return true;
        // The expansion object lives until the end of this pass, so it covers the nested call into
        // the glyph's layers.
        const TComponentExpansion expansion(g);
        if (expansion.Allowed() && g->LayersUseChangingGlyph()) return true;
    }
    return false;
}

bool TOutlineElements::HasMemberChanges() {
    bool changed = false;
    // Every glyph is asked, so each records its answer.
    ForEachComponent(*this, [&](int32_t, TCompositeMember& m) {
        if (m.fGlyph && m.fGlyph->HasMemberChanges()) changed = true;
    });
    // One notification covers the whole list, however many glyphs reported a change.
    if (changed) NotifyChange();
    return changed;
}

// Only reads gfUsedBy from the glyphs referred to directly, so the flags must have been set before
// the call.
bool TOutlineElements::ContainsMarkedComponent() const {
    bool marked = false;
    ForEachComponent(*this, [&](int32_t, TCompositeMember& m) {
        if (m.fGlyph && m.fGlyph->GetFlags().Contains(gfUsedBy)) marked = true;
    });
    return marked;
}

// Positions the members inside each referenced glyph that has auto attach on; the components of
// this list are not moved by this code.
void TOutlineElements::ComponentsAutoAttach() {
    ForEachComponent(*this, [&](int32_t, TCompositeMember& m) {
        if (m.fGlyph && m.fGlyph->GetAutoAttach()) m.fGlyph->DoPositionGlyphMembers();
    });
}

void TOutlineElements::ResetComposites() {
    ForEachComponent(*this, [&](int32_t, TCompositeMember& m) { m.Reset(); });
}

// Shifts each component back by the horizontal difference its glyph reports: a difference of 12
// moves the component by -12. Differences up to 0.0001 either way count as none, which avoids
// change notices for rounding noise.
void TOutlineElements::ProcessMemberHorDiff() {
    ForEachComponent(*this, [&](int32_t, TCompositeMember& m) {
        if (!m.fGlyph) return;
        const double d = m.fGlyph->DefaultMasterHorDiff();
        if (std::fabs(d) <= 1e-4) return;
        m.Move(-d, 0);
        NotifyChange();
    });
}

// Builds one name from the component glyphs in list order; paths and components without a glyph
// add nothing. The result is empty if no part was found or if AddGlyph turns a part down, so a
// partial name is never returned.
QString TOutlineElements::GenerateGlyphName() const {
    std::unique_ptr<TComplexGlyphName> name;
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineComponent* c = Items(i)->AsComponent();
        if (!c || !c->Component().fGlyph) continue;
        const TCustomGlyphContainer& g = *c->Component().fGlyph;
        const int32_t cp = g.GetPreferredCodePoint();
        // A negative code point means the glyph has none, and its own name is used as it stands.
        const QString part = cp >= 0 ? GlyphNameForCodepoint(cp, g.GetName()) : g.GetName();
        if (!name)
            name = std::make_unique<TComplexGlyphName>(part);
        else if (!name->AddGlyph(part))
            return QString();
    }
    return name ? name->GlyphName() : QString();
}

} // namespace vellumite
