/*
 * Tells listeners what changed in a font, and gathers the changes made between BeginUpdate and
 * EndUpdate into one round of events. While a bracket is open, edits leave states on the glyphs
 * and marks on the font. The outermost EndUpdate takes the pending glyphs out, renumbers the rest,
 * has ProcessChanges turn states and marks into events, resets the states and only then frees what
 * was removed. The event manager counts its own nested brackets, so listeners get one begin and
 * one end around the whole round. Errors are held back until the brackets are closed, and the
 * first one is then passed on.
 */
#include "font/font_updates.h"

#include <algorithm>
#include <exception>

#include "font/color_glyphs.h"
#include "font/font_container.h"

namespace vellumite {

// An empty reference is ignored. There is no test for duplicates: a listener added twice is called
// twice for each event and has to be removed twice.
void TFontContainerEventManager::AddListener(IFontContainerEventListenerRef aListener)
{
    if (aListener) fListeners.push_back(std::move(aListener));
}

// Found by identity; just the first matching entry goes, and an unknown listener changes nothing.
void TFontContainerEventManager::RemoveListener(const IFontContainerEventListener* aListener)
{
    const auto it = std::find_if(fListeners.begin(), fListeners.end(),
                                 [&](const IFontContainerEventListenerRef& l) { return l.get() == aListener; });
    if (it != fListeners.end()) fListeners.erase(it);
}

// Calls the listeners from the last added to the first. A listener may remove itself during its
// call without another being skipped, and one added meanwhile goes to the end, behind the walk,
// and waits for the next event.
template <typename F> void TFontContainerEventManager::ForEachListener(F aCall)
{
    for (size_t i = fListeners.size(); i-- > 0;) {
        // If the call at index 2 of three listeners removes two of them, one is left: index 1 is
        // passed over here and index 0 is still called.
        if (i >= fListeners.size()) continue;  // listeners removed during an earlier call
        // A copy of the reference, so a listener that removes itself stays alive until its call
        // returns.
        const IFontContainerEventListenerRef listener = fListeners[i];
        aCall(*listener);
    }
}

void TFontContainerEventManager::BeginDispatch()
{
    // Counted up before the calls, so events sent by a listener from within its BeginDispatch nest
    // in this bracket and do not announce another one.
    if (fUpdateCount++ == 0)
        ForEachListener([this](IFontContainerEventListener& l) { l.BeginDispatch(*this); });
}

void TFontContainerEventManager::EndDispatch()
{
    // An end without a begin is ignored and the count held at 0; a negative count would keep the
    // next BeginDispatch from being seen as the outermost.
    if (fUpdateCount <= 0) {
        fUpdateCount = 0;
        return;
    }
    // The count is already down when the listeners are called, so an event sent from there opens a
    // bracket of its own.
    if (fUpdateCount-- == 1)
        ForEachListener([this](IFontContainerEventListener& l) { l.EndDispatch(*this); });
}

// Puts each event in its own bracket. Within a bracket that is already open this only nests, so
// several events in a row still show the listeners a single begin and end.
template <typename F> void TFontContainerEventManager::Dispatch(F aCall)
{
    BeginDispatch();
    try {
        ForEachListener(aCall);
    } catch (...) {
        // The bracket has to be closed on this path too, or the count would stay raised and later
        // rounds would never be announced.
        try {
            EndDispatch();
        } catch (...) {
            // the first error is the one that passes on
        }
        throw;
    }
    EndDispatch();
}

void TFontContainerEventManager::DispatchFontChanged(TFontChangeStates aFontChangeStates)
{
    Dispatch([&](IFontContainerEventListener& l) { l.FontChanged(*this, aFontChangeStates); });
}

void TFontContainerEventManager::DispatchGlyphsInserted(const TGlyphListEx& aGlyphs)
{
    Dispatch([&](IFontContainerEventListener& l) { l.GlyphsInserted(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphsChanged(const TGlyphListEx& aGlyphs)
{
    Dispatch([&](IFontContainerEventListener& l) { l.GlyphsChanged(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphsDeleted(const TGlyphListEx& aGlyphs)
{
    Dispatch([&](IFontContainerEventListener& l) { l.GlyphsDeleted(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphPropertiesChanged(const TGlyphListEx& aGlyphs)
{
    Dispatch([&](IFontContainerEventListener& l) { l.GlyphPropertiesChanged(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphOutlineSelectionChanged(const TGlyphListEx& aGlyphs)
{
    Dispatch([&](IFontContainerEventListener& l) { l.GlyphOutlineSelectionChanged(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphSyncSelection()
{
    Dispatch([&](IFontContainerEventListener& l) { l.GlyphSyncSelection(*this); });
}

} // namespace vellumite

// ---------------------------------------------------------------------------
// The update bracket of the font document

namespace vellumite {

namespace {

// Runs aCall; an error it raises is kept in aError unless one is kept already.
template <typename F> void Guarded(std::exception_ptr& aError, F aCall)
{
    try {
        aCall();
    } catch (...) {
        if (!aError) aError = std::current_exception();
    }
}

} // namespace

void TFontContainer::BeginUpdate()
{
    // Only the outermost bracket makes the lists; nested ones collect into the same pair.
    if (fUpdateCount == 0) {
        fDeletedGlyphList = std::make_unique<TGlyphListEx>(true);
        fDeletedCharacters = std::make_unique<TCharacterList>(this);
    }
    ++fUpdateCount;
    fIsUpdating = true;
}

// Only the outermost end does any work, so its aDispatch alone decides whether listeners are told;
// the value given to a nested end has no effect.
void TFontContainer::EndUpdate(bool aDispatch)
{
    if (fUpdateCount == 0) return;  // no bracket is open
    if (--fUpdateCount > 0) return;

    std::unique_ptr<TGlyphListEx> deletedGlyphs;
    std::unique_ptr<TCharacterList> deletedCharacters;
    std::exception_ptr error;
    Guarded(error, [&] {
        ProcessDeletePending();
        UpdateIndexes();
        // Moved to locals before any listener runs: the count is 0 by now, so a listener that
        // opens a bracket makes new lists, which would otherwise replace these and free the glyphs
        // being reported.
        deletedGlyphs = std::move(fDeletedGlyphList);
        deletedCharacters = std::move(fDeletedCharacters);
        // Without dispatch the removal and renumbering are done, but ProcessChanges, which clears
        // the font's change marks, does not run.
        if (!aDispatch) return;
        fEvents->BeginDispatch();
        std::exception_ptr dispatchError;
        Guarded(dispatchError, [&] { ProcessChanges(deletedGlyphs, deletedCharacters); });
        // Guarded apart from the changes, so the listeners get their end even when one of them
        // failed.
        Guarded(dispatchError, [&] { fEvents->EndDispatch(); });
        if (dispatchError) std::rethrow_exception(dispatchError);
    });
    // Also after an error: the states are reset, what was removed is freed here,
    // where nothing else can reach it any more, and the bracket is over.
    Guarded(error, [&] { ResetStates(); });
    // An error before the move above leaves the lists in the members, and they are fetched here.
    // With the count above 0 they belong to a bracket opened in the meantime and must stay.
    if (!deletedGlyphs && fUpdateCount == 0) {
        deletedGlyphs = std::move(fDeletedGlyphList);
        deletedCharacters = std::move(fDeletedCharacters);
    }
    // The mappings go before the glyphs, since a mapping can still point to one of them.
    Guarded(error, [&] { deletedCharacters.reset(); });
    Guarded(error, [&] { deletedGlyphs.reset(); });
    fIsUpdating = fUpdateCount > 0;
    if (error) std::rethrow_exception(error);
}

// Takes every glyph marked gsDeletePending out of the font into the deleted list, where it stays
// alive until the end of the bracket so that listeners can still be given it.
void TFontContainer::ProcessDeletePending()
{
    std::vector<TGlyphContainer*>& items = RawItems();
    const bool any = std::any_of(items.begin(), items.end(),
                                 [](const TGlyphContainer* g) { return g->States().Contains(gsDeletePending); });
    if (!any) return;
    // Nothing of the font may point at a glyph once it has left the list: mappings,
    // sequences and colour layers that still do (the glyph was marked without the
    // rest of the deletion protocol, or mapped again after it) go now. The layout
    // model is asked again only when the protocol was not finished.
    const bool unfinished = std::any_of(items.begin(), items.end(), [](const TGlyphContainer* g) {
        // DataForUndoStored takes gsStoreDataForUndo away, so a glyph that still has both marks
        // has not been through that step.
        return g->States().Contains(gsDeletePending) && g->States().Contains(gsStoreDataForUndo);
    });
    fCharacters->DeleteMarkedGlyphs();
    fUniVarSequences->DeleteMarkedGlyphs();
    if (unfinished) fFeatureSet->DeleteMarkedGlyphs();
    ForEachGlyph([](TGlyphContainer& g) {
        if (!g.States().Contains(gsDeletePending)) g.RemoveDeletedGlyphsFromColor();
    });
    // The list is missing when no bracket has made one, and the extracted glyphs need an owner.
    if (!fDeletedGlyphList) fDeletedGlyphList = std::make_unique<TGlyphListEx>(true);
    // From the back, so that taking one out does not shift those still to be visited. With glyphs
    // 2 and 4 of five pending, 4 goes first and 2 is still at its index; the deleted list then
    // holds them in that order.
    for (size_t i = items.size(); i-- > 0;) {
        if (!items[i]->States().Contains(gsDeletePending)) continue;
        fDeletedGlyphList->Add(Extract(static_cast<int32_t>(i)));
    }
    fDirtyGlyphIndexes = true;
}

void TFontContainer::ResetStates()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ResetStates(); });
}

// The glyph selection mark is not among these; ProcessChanges clears it after its own event.
void TFontContainer::ClearChangeMarks()
{
    fHaveOptionsChanged = false;
    fHaveSettingsChanged = false;
    fHaveGlyphIndexesChanged = false;
    fHaveEncodingChanged = false;
    fHaveOpenTypeFeaturesChanged = false;
    fHaveMastersChanged = false;
    fHaveAxesChanged = false;
    fHaveValidationChanged = false;
}

// Goes over the glyphs twice. The first pass finds out which derived data must be renewed; the
// second sorts the glyphs into event lists, after that renewal, so that states it sets are
// reported in the same round.
void TFontContainer::ProcessChanges(std::unique_ptr<TGlyphListEx>& aDeletedGlyphs,
                                    std::unique_ptr<TCharacterList>& aDeletedCharacters)
{
    const bool anyDeleted = aDeletedGlyphs && !aDeletedGlyphs->IsEmpty();
    // Sent before all others: the glyphs have left the font and its numbering, but are still alive
    // in the list.
    if (anyDeleted) fEvents->DispatchGlyphsDeleted(*aDeletedGlyphs);

    // These lists only refer to glyphs the font owns; freeing them at the end of the method leaves
    // the glyphs alone.
    TGlyphListEx inserted(false);
    TGlyphListEx changed(false);
    TGlyphListEx properties(false);
    TGlyphListEx selection(false);

    bool needUsage = anyDeleted || fHaveEncodingChanged || fHaveValidationChanged || fHaveOpenTypeFeaturesChanged;
    bool needAttach = anyDeleted || fHaveOpenTypeFeaturesChanged;
    bool recalcClass = false;
    ForEachGlyph([&](TGlyphContainer& g) {
        const TLayerStates layers = g.Layers().CalcCombinedStates();
        const TGlyphContainerStates states = g.States();
        // A new glyph by itself calls for usage flags and classes, but not for the automatic
        // attachment.
        if (states.Contains(gsNew)) {
            needUsage = true;
            recalcClass = true;
        }
        if (states.Contains(gsPropertyChanged) || states.Contains(gsAnchorChanged)) {
            needUsage = true;
            needAttach = true;
            recalcClass = true;
        }
        // A changed outline renews usage and attachment but not the classes, which depend here on
        // new glyphs, properties and anchors.
        if (layers.Contains(lsOutlineChanged)) {
            needUsage = true;
            needAttach = true;
        }
    });

    if (needUsage) {
        UpdateUsageFlags(recalcClass);
        ForEachGlyph([](TGlyphContainer& g) { (void)g.Layers().HasChangedDependancy(); });
        if (needAttach) {
            // Brackets opened by the pass nest in this one and do not process; they
            // collect into this bracket's deleted lists.
            ++fUpdateCount;
            // The pass has to find the lists in the members, because a bracket opened while the
            // count is above 0 makes none of its own.
            fDeletedGlyphList = std::move(aDeletedGlyphs);
            fDeletedCharacters = std::move(aDeletedCharacters);
            std::exception_ptr error;
            Guarded(error, [&] { ProcessAutoAttach(); });
            // Lowered by hand and not through EndUpdate, which would start the processing again
            // from inside itself. The guard above makes sure that the count and both lists are
            // restored before an error goes on.
            --fUpdateCount;
            aDeletedGlyphs = std::move(fDeletedGlyphList);
            aDeletedCharacters = std::move(fDeletedCharacters);
            if (error) std::rethrow_exception(error);
        }
    }

    ForEachGlyph([&](TGlyphContainer& g) {
        const TLayerStates layers = g.Layers().CalcCombinedStates();
        const TGlyphContainerStates states = g.States();
        const bool colorMembers = g.ColorGlyphCount() > 0 && g.ColorGlyphs().HasMemberChanges();
        const bool layerMembers = g.Layers().HasMemberChanges();
        const bool members = colorMembers || layerMembers;
        // A new glyph is reported as inserted and not also as changed or with new properties; its
        // selection can still be reported below.
        if (states.Contains(gsNew)) {
            inserted.AddReference(&g);
        } else {
            if (members || layers.Contains(lsOutlineChanged)) {
                // An outline or member change makes the interpolated instance stale. A change of
                // anchors alone reports the glyph but keeps the instance.
                g.Layers().InvalidateInstance();
                changed.AddReference(&g);
            } else if (states.Contains(gsAnchorChanged)) {
                changed.AddReference(&g);
            }
            // Independent of the test above, so a glyph with a new outline and a new tag is in
            // both lists.
            if (states.Contains(gsPropertyChanged) || states.Contains(gsTagChanged)) properties.AddReference(&g);
        }
        if (layers.Contains(lsSelectionChanged) || states.Contains(gsAnchorSelectionChanged))
            selection.AddReference(&g);
    });

    TFontChangeStates fontChanges;
    if (fHaveOptionsChanged) fontChanges += fsOptions;
    if (fHaveSettingsChanged) fontChanges += fsSettings;
    if (fHaveGlyphIndexesChanged) fontChanges += fsIndexes;
    if (fHaveEncodingChanged) fontChanges += fsEncoding;
    if (fHaveOpenTypeFeaturesChanged) fontChanges += fsOpenTypeFeatures;
    if (fHaveValidationChanged) fontChanges += fsValidation;
    // Masters and axes count as settings too. If both changed, the one event carries fsSettings,
    // fsMasters and fsAxes.
    if (fHaveMastersChanged) fontChanges += TFontChangeStates{fsSettings, fsMasters};
    if (fHaveAxesChanged) fontChanges += TFontChangeStates{fsSettings, fsAxes};
    if (!fontChanges.Empty()) fEvents->DispatchFontChanged(fontChanges);
    // Cleared before the glyph events, so a mark that a listener sets during those is kept for the
    // next round.
    ClearChangeMarks();

    if (!inserted.IsEmpty()) fEvents->DispatchGlyphsInserted(inserted);
    if (!changed.IsEmpty()) fEvents->DispatchGlyphsChanged(changed);
    if (!properties.IsEmpty()) fEvents->DispatchGlyphPropertiesChanged(properties);
    if (!selection.IsEmpty()) fEvents->DispatchGlyphOutlineSelectionChanged(selection);
    if (fHaveGlyphSelectionChanged) {
        fEvents->DispatchGlyphSyncSelection();
        fHaveGlyphSelectionChanged = false;
    }
}

// Within a bracket this only leaves marks for the outermost EndUpdate; outside one it renumbers
// and reports at once.
void TFontContainer::GlyphIndexesChanged()
{
    fDirtyGlyphIndexes = true;
    fHaveGlyphIndexesChanged = true;
    if (fUpdateCount > 0) return;
    UpdateIndexes();
    // Empty lists rather than null ones, since ProcessChanges may lend them to the attachment pass
    // to collect into.
    std::unique_ptr<TGlyphListEx> noGlyphs = std::make_unique<TGlyphListEx>(true);
    std::unique_ptr<TCharacterList> noCharacters = std::make_unique<TCharacterList>(this);
    fEvents->BeginDispatch();
    std::exception_ptr error;
    // Guarded so that the dispatch begun above is ended even after an error, which is passed on
    // last.
    Guarded(error, [&] { ProcessChanges(noGlyphs, noCharacters); });
    Guarded(error, [&] { fEvents->EndDispatch(); });
    if (error) std::rethrow_exception(error);
}

} // namespace vellumite
